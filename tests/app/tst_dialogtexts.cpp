// Every dialog of the program at the platform's default font (wider than the
// one its sizes were chosen for): each label, button and field shows its
// whole text, every part lies inside the frame that holds it, texts do not
// run into each other, and no dialog is smaller than placed.
#include "everydialog.h"

#include <QtTest>

#include <QAbstractButton>
#include <QCheckBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOption>

namespace {

// The frames that hold parts of a dialog (a list or a combo box is one part).
bool holdsParts(const QWidget *widget)
{
    const QMetaObject *type = widget->metaObject();
    return type == &QWidget::staticMetaObject || type == &QFrame::staticMetaObject
            || qobject_cast<const QGroupBox *>(widget) || qobject_cast<const QDialog *>(widget);
}

bool showsText(const QWidget *part)
{
    if (const auto *label = qobject_cast<const QLabel *>(part))
        return !label->text().isEmpty();
    return qobject_cast<const QAbstractButton *>(part) || qobject_cast<const QLineEdit *>(part);
}

QString describe(const QWidget *part)
{
    QString text;
    if (const auto *label = qobject_cast<const QLabel *>(part))
        text = label->text();
    else if (const auto *button = qobject_cast<const QAbstractButton *>(part))
        text = button->text();
    else if (qobject_cast<const QLineEdit *>(part))
        text = QStringLiteral("field ") + part->objectName();
    return QStringLiteral("%1 \"%2\" at %3,%4 %5x%6")
            .arg(QLatin1String(part->metaObject()->className()), text)
            .arg(part->x())
            .arg(part->y())
            .arg(part->width())
            .arg(part->height());
}

// What is wrong with the text of one part; "" when it shows whole. A push
// button's text needs the style's margin inside its frame; a field needs its
// longest value (widest, when it has one) and a line of text inside its
// frame and margins, with room for the cursor.
QString textFault(const QWidget *part, const QString &widest)
{
    const QFontMetrics metrics = part->fontMetrics();
    const QStyle *style = part->style();
    QSize need;
    QSize room = part->size();
    if (qobject_cast<const QLabel *>(part) || qobject_cast<const QCheckBox *>(part)
        || qobject_cast<const QRadioButton *>(part)) {
        need = part->sizeHint();
    } else if (const auto *button = qobject_cast<const QPushButton *>(part)) {
        QStyleOptionButton option;
        option.initFrom(button);
        const int margin = style->pixelMetric(QStyle::PM_ButtonMargin, &option, button);
        need = metrics.size(Qt::TextShowMnemonic, button->text()) + QSize(margin, margin);
        room = style->subElementRect(QStyle::SE_PushButtonContents, &option, button).size();
    } else if (const auto *edit = qobject_cast<const QLineEdit *>(part)) {
        QStyleOptionFrame option;
        option.initFrom(edit);
        option.lineWidth = style->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit);
        const int cursor = style->pixelMetric(QStyle::PM_TextCursorWidth, &option, edit);
        need = QSize(widest.isEmpty() ? 0 : metrics.horizontalAdvance(widest) + 4 + cursor,
                     metrics.height());
        room = style->subElementRect(QStyle::SE_LineEditContents, &option, edit).size();
    }
    if (room.width() >= need.width() && room.height() >= need.height())
        return QString();
    return describe(part)
            + QStringLiteral(" needs %1x%2, has %3x%4")
                      .arg(need.width())
                      .arg(need.height())
                      .arg(room.width())
                      .arg(room.height());
}

// Where a part draws: a label its text by its alignment (labels are often
// placed higher than their text, reaching into the row below), any other
// part all of itself.
QRect inkRect(const QWidget *part)
{
    const auto *label = qobject_cast<const QLabel *>(part);
    if (!label)
        return part->geometry();
    return QStyle::alignedRect(label->layoutDirection(), label->alignment(),
                               label->sizeHint().boundedTo(label->size()), label->geometry());
}

// The faults of the parts below holder, each named with the dialog.
void checkParts(const QWidget *holder, const QString &widest, QStringList &faults)
{
    QList<const QWidget *> texts;
    const QRect inside(QPoint(0, 0), holder->size());
    for (const QWidget *part : holder->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        // A hidden panel shows in another state of its dialog, met there.
        if (part->isWindow() || part->isHidden())
            continue;
        if (!inside.contains(part->geometry()))
            faults.append(describe(part) + QStringLiteral(" lies outside its %1x%2 frame")
                                  .arg(holder->width())
                                  .arg(holder->height()));
        if (holdsParts(part))
            checkParts(part, widest, faults);
        if (!showsText(part))
            continue;
        const QString fault = textFault(part, widest);
        if (!fault.isEmpty())
            faults.append(fault);
        for (const QWidget *other : std::as_const(texts)) {
            if (inkRect(other).intersects(inkRect(part)))
                faults.append(describe(part) + QStringLiteral(" runs into ") + describe(other));
        }
        texts.append(part);
    }
}

} // namespace

class TestDialogTexts : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void everyDialog();
};

void TestDialogTexts::everyDialog()
{
    // The longest valid value of the dialogs' number fields: tab widths up to
    // 1000, character codes up to 255.
    const QHash<QString, QString> widest{{QStringLiteral("Tabs"), QStringLiteral("1000")},
                                         {QStringLiteral("Insert Control Char"),
                                          QStringLiteral("255")}};
    QStringList faults;
    const QStringList met = visitEveryDialog([&](const DialogVisit &visit) {
        QStringList found;
        const QSize size = visit.dialog->size();
        if (size.width() < visit.placed.width() || size.height() < visit.placed.height())
            found.append(QStringLiteral("%1x%2, smaller than placed")
                                 .arg(size.width())
                                 .arg(size.height()));
        checkParts(visit.dialog, widest.value(visit.name), found);
        for (const QString &fault : std::as_const(found))
            faults.append(visit.name + QStringLiteral(": ") + fault);
    });
    for (const QString &fault : std::as_const(faults))
        qWarning("%s", qPrintable(fault));
    QVERIFY2(faults.isEmpty(), "parts that do not show their texts whole (above)");
    // Four states of the project manager among them.
    QCOMPARE(met.size(), 18);
}

QTEST_MAIN(TestDialogTexts)
#include "tst_dialogtexts.moc"
