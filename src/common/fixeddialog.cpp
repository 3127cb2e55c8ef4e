#include "common/fixeddialog.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QStyle>
#include <QStyleOption>

#include <algorithm>
#include <vector>

namespace {

const char widestProperty[] = "widestText";

// The margins a line edit keeps between its frame and its text, and the text
// cursor after it.
constexpr int lineEditMargin = 2;
constexpr int lineEditVerticalMargin = 1;

QString widestText(const QWidget *part)
{
    return part->property(widestProperty).toString();
}

// A push button: its text inside the style's margins and frame, without the
// least width that some styles give every button (80 pixels in Fusion).
QSize pushButtonSize(const QPushButton *button)
{
    QStyleOptionButton option;
    option.initFrom(button);
    const QStyle *style = button->style();
    // The text as the button draws it, mnemonic shown.
    const QFontMetrics metrics = button->fontMetrics();
    QSize size = metrics.size(Qt::TextShowMnemonic, button->text())
                         .expandedTo(metrics.size(Qt::TextShowMnemonic, widestText(button)));
    if (!button->icon().isNull()) {
        const QSize icon = button->iconSize();
        size = QSize(size.width() + icon.width() + 4, qMax(size.height(), icon.height()));
    }
    int extra = style->pixelMetric(QStyle::PM_ButtonMargin, &option, button)
            + 2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, button);
    if (button->autoDefault() || button->isDefault())
        extra += 2 * style->pixelMetric(QStyle::PM_ButtonDefaultIndicator, &option, button);
    return size + QSize(extra, extra);
}

// A line edit: its longest value (when one is given) and a line of text
// inside the frame, the margins and the cursor.
QSize lineEditSize(const QLineEdit *edit)
{
    QStyleOptionFrame option;
    option.initFrom(edit);
    option.rect = QRect(0, 0, 100, 100);
    option.lineWidth = edit->hasFrame()
            ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit)
            : 0;
    const QRect inside = edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit);
    const QMargins text = edit->textMargins();
    const int cursor = edit->style()->pixelMetric(QStyle::PM_TextCursorWidth, &option, edit);
    const QFontMetrics metrics = edit->fontMetrics();
    const QString widest = widestText(edit);
    const int width = widest.isEmpty()
            ? edit->width()
            : metrics.horizontalAdvance(widest) + 2 * lineEditMargin + cursor + text.left()
                    + text.right() + option.rect.width() - inside.width();
    const int height = metrics.height() + 2 * lineEditVerticalMargin + text.top() + text.bottom()
            + option.rect.height() - inside.height();
    return QSize(width, height);
}

// Plain frames and group boxes hold parts of the dialog; every other widget
// with children (lists, combo boxes...) is one part.
bool isContainer(const QWidget *widget)
{
    const QMetaObject *type = widget->metaObject();
    return (type == &QWidget::staticMetaObject || type == &QFrame::staticMetaObject
            || qobject_cast<const QGroupBox *>(widget))
            && !widget->layout();
}

struct Part
{
    QWidget *widget;
    QRect placed; // where it stood
    QSize size; // what it grows to
    int dx = 0; // how far it moves
    int dy = 0;
};

bool overlap(int start1, int length1, int start2, int length2)
{
    return start1 < start2 + length2 && start2 < start1 + length1;
}

// Moves each part past the growth of the parts before it along one axis: a
// part that ends where another starts (or before), and shares a row with it
// (a column for the vertical axis), pushes it by the growth and move of its
// own. Parts that start at the same place move alike.
void push(std::vector<Part> &parts, bool horizontal)
{
    auto start = [horizontal](const Part &p) { return horizontal ? p.placed.x() : p.placed.y(); };
    auto length = [horizontal](const Part &p) {
        return horizontal ? p.placed.width() : p.placed.height();
    };
    auto across = [horizontal](const Part &p) { return horizontal ? p.placed.y() : p.placed.x(); };
    auto acrossLength = [horizontal](const Part &p) {
        return horizontal ? p.placed.height() : p.placed.width();
    };
    auto growth = [horizontal](const Part &p) {
        return horizontal ? p.size.width() - p.placed.width() : p.size.height() - p.placed.height();
    };
    auto move = [horizontal](Part &p) -> int & { return horizontal ? p.dx : p.dy; };

    std::vector<Part *> order;
    for (Part &part : parts)
        order.push_back(&part);
    std::stable_sort(order.begin(), order.end(),
                     [&](const Part *a, const Part *b) { return start(*a) < start(*b); });
    for (size_t first = 0; first < order.size();) {
        size_t end = first;
        int shift = 0;
        while (end < order.size() && start(*order[end]) == start(*order[first])) {
            const Part &part = *order[end];
            for (size_t before = 0; before < first; ++before) {
                Part &other = *order[before];
                if (start(other) + length(other) <= start(part)
                    && overlap(across(other), acrossLength(other), across(part),
                               acrossLength(part)))
                    shift = qMax(shift, move(other) + qMax(0, growth(other)));
            }
            ++end;
        }
        for (size_t i = first; i < end; ++i)
            move(*order[i]) = shift;
        first = end;
    }
}

// Fits the parts of container and places them; the size container needs.
QSize fit(QWidget *container)
{
    std::vector<Part> parts;
    const QList<QWidget *> children = container->findChildren<QWidget *>(
            QString(), Qt::FindDirectChildrenOnly);
    for (QWidget *child : children) {
        if (child->isWindow())
            continue;
        const QSize needed = isContainer(child) ? fit(child) : textSize(child);
        parts.push_back(Part{child, child->geometry(), needed.expandedTo(child->size())});
    }
    push(parts, true);
    push(parts, false);

    QSize size = container->size();
    int placedRight = 0, placedBottom = 0, right = 0, bottom = 0;
    for (const Part &part : parts) {
        placedRight = qMax(placedRight, part.placed.x() + part.placed.width());
        placedBottom = qMax(placedBottom, part.placed.y() + part.placed.height());
        right = qMax(right, part.placed.x() + part.dx + part.size.width());
        bottom = qMax(bottom, part.placed.y() + part.dy + part.size.height());
        part.widget->setGeometry(QRect(part.placed.topLeft() + QPoint(part.dx, part.dy), part.size));
    }
    // The margin that the parts left at the right and the bottom stays.
    size = size.expandedTo(QSize(right + qMax(0, size.width() - placedRight),
                                 bottom + qMax(0, size.height() - placedBottom)));
    return size;
}

// Lets the dialog's accelerators pass the focused part.
class AcceleratorPass : public QObject
{
public:
    explicit AcceleratorPass(QWidget *dialog)
        : QObject(dialog)
        , dialog(dialog)
    { }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::ShortcutOverride) {
            const auto *key = static_cast<QKeyEvent *>(event);
            if ((key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))
                && isAccelerator(QKeySequence(key->keyCombination()))) {
                // Left unaccepted, the key goes to the shortcut.
                event->ignore();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool isAccelerator(const QKeySequence &pressed) const
    {
        const QList<QAbstractButton *> buttons = dialog->findChildren<QAbstractButton *>();
        for (const QAbstractButton *button : buttons) {
            if (button->shortcut() == pressed && button->isEnabled()
                && button->isVisibleTo(dialog))
                return true;
        }
        const QList<QShortcut *> shortcuts = dialog->findChildren<QShortcut *>();
        for (const QShortcut *shortcut : shortcuts) {
            if (shortcut->isEnabled() && shortcut->keys().contains(pressed))
                return true;
        }
        return false;
    }

    QWidget *dialog;
};

// Fits a dialog and lets its accelerators pass as it first shows.
class ShowFinish : public QObject
{
public:
    using QObject::QObject;

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && watched == parent()) {
            auto *dialog = static_cast<QWidget *>(watched);
            dialog->removeEventFilter(this);
            finishFixedDialog(dialog);
            deleteLater();
        }
        return false;
    }
};

} // namespace

QSize textSize(const QWidget *part)
{
    if (const auto *label = qobject_cast<const QLabel *>(part))
        return label->text().isEmpty() ? label->size() : label->sizeHint();
    if (const auto *button = qobject_cast<const QPushButton *>(part))
        return pushButtonSize(button);
    if (qobject_cast<const QCheckBox *>(part) || qobject_cast<const QRadioButton *>(part))
        return part->sizeHint();
    if (const auto *edit = qobject_cast<const QLineEdit *>(part))
        return lineEditSize(edit);
    return part->size();
}

void fitToTexts(QWidget *widget)
{
    const bool fixed = widget->minimumSize() == widget->maximumSize();
    const QSize size = fit(widget);
    if (fixed && widget->isWindow())
        widget->setFixedSize(size);
    else
        widget->resize(size);
}

void setWidestText(QWidget *part, const QString &text)
{
    part->setProperty(widestProperty, text);
}

void passAccelerators(QWidget *dialog)
{
    auto *pass = new AcceleratorPass(dialog);
    const QList<QWidget *> parts = dialog->findChildren<QWidget *>();
    for (QWidget *part : parts) {
        if (part->focusPolicy() != Qt::NoFocus)
            part->installEventFilter(pass);
    }
}

void finishFixedDialog(QWidget *dialog)
{
    fitToTexts(dialog);
    passAccelerators(dialog);
}

void finishWhenShown(QWidget *dialog)
{
    dialog->installEventFilter(new ShowFinish(dialog));
}
