/*
 * Supplies the tree's column titles and default widths, widens the size, date and time columns to
 * fit their widest usual texts in a given font, converts a ColumnLayout to and from the settings
 * text, and builds the fixed-size Columns dialog. The settings functions work on a ColumnLayout
 * whose defaults array gives the width that a zero or negative setting falls back to.
 * columnSettingsText writes every column, so readColumnSettings can read its output back. The
 * dialog only lays out its boxes and buttons; the caller ticks and connects them.
 */
#include "tree/columndialog.h"

#include "common/fixeddialog.h"
#include "common/textutil.h"
#include "tree/listitems.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFontMetrics>
#include <QPushButton>
#include <QWidget>

namespace {

// Indexed by column number, in the order of columnTitles; its size is tied to treeColumnCount, so
// a new column needs an entry here.
const int defaultWidths[treeColumnCount] = {250, 65, 100, 70, 60, 60, 12, 12, 12, 80};

} // namespace

const QStringList &columnTitles()
{
    // Built once on the first call and shared; readColumnSettings looks each line's name up here,
    // so these texts are also the keys of the settings text and must stay unique.
    static const QStringList titles{QStringLiteral("Name"), QStringLiteral("Size"),
                                    QStringLiteral("Type"), QStringLiteral("Date"),
                                    QStringLiteral("Time"), QStringLiteral("Owner"),
                                    QStringLiteral("Read"), QStringLiteral("Write"),
                                    QStringLiteral("Exec"), QStringLiteral("Link")};
    return titles;
}

int defaultColumnWidth(int column)
{
    // A negative column, or one of treeColumnCount or more, gets 0 instead of a read past the
    // array.
    return column >= 0 && column < treeColumnCount ? defaultWidths[column] : 0;
}

QList<int> fittingColumnWidths(const QFontMetrics &metrics, int margin)
{
    // A text's width with each "9" as wide as the widest digit.
    int digit = 0;
    // digit ends as the widest advance among '0' to '9', so each '9' in a pattern stands for
    // whatever digit a size, date or time may show.
    for (char c = '0'; c <= '9'; ++c)
        digit = qMax(digit, metrics.horizontalAdvance(QLatin1Char(c)));
    auto widest = [&metrics, digit](const char *pattern) {
        int width = 0;
        for (const char *c = pattern; *c; ++c)
            width += *c == '9' ? digit : metrics.horizontalAdvance(QLatin1Char(*c));
        // Kerning and rounding of the whole text, whatever they add.
        return qMax(width, metrics.horizontalAdvance(QLatin1String(pattern)));
    };
    // The widest texts of the Size, Date and Time columns.
    const struct
    {
        int column;
        const char *texts[4];
    } usual[] = {
            {SizeColumn, {"9999 bytes", "9999.9 kb", "9999.9 mb", "9999.9 gb"}},
            {DateColumn, {"99/99/9999", nullptr, nullptr, nullptr}},
            {TimeColumn, {"99:99:99", nullptr, nullptr, nullptr}},
    };
    QList<int> widths;
    for (int i = 0; i < treeColumnCount; ++i)
        widths.append(defaultWidths[i]);
    // Only the Size, Date and Time columns are widened, and a width never shrinks: each starts at
    // its default and only takes larger values.
    for (const auto &column : usual) {
        for (const char *text : column.texts) {
            if (text)
                widths[column.column] = qMax(widths[column.column], widest(text) + 2 * margin + 1);
        }
    }
    return widths;
}

// defaults starts equal to widths, so a zero width read later restores the built-in default.
ColumnLayout::ColumnLayout()
{
    for (int i = 0; i < treeColumnCount; ++i) {
        widths[i] = defaultWidths[i];
        visible[i] = true;
        defaults[i] = defaultWidths[i];
    }
}

ColumnLayout::ColumnLayout(const QList<int> &defaultWidths)
    : ColumnLayout()
{
    // Takes as many widths as both the list and the column count allow: a short list leaves the
    // later columns at the built-in defaults, and extra entries are ignored.
    for (int i = 0; i < treeColumnCount && i < defaultWidths.size(); ++i) {
        widths[i] = defaultWidths.at(i);
        defaults[i] = defaultWidths.at(i);
    }
}

void readColumnSettings(const QString &text, ColumnLayout &layout)
{
    // A column whose title has no line in the text stays hidden, so an empty text hides every
    // column.
    for (bool &shown : layout.visible)
        shown = false;
    if (text.isEmpty())
        return;
    QString rest = text;
    for (;;) {
        QString line = nextToken(rest, u"\n", u"\n\n");
        // The loop ends on the first empty line that nextToken gives back.
        if (line.isEmpty())
            break;
        const QString name = nextToken(line, u"=", u"\n");
        const QString width = nextToken(line, u",", u"\n");
        const QString flag = nextToken(line, u",", u"\n");
        const int column = int(columnTitles().indexOf(name));
        // A line whose title is unknown changes nothing.
        if (column < 0)
            continue;
        // Any flag other than exactly "no", an empty one included, shows the column.
        layout.visible[column] = flag != QLatin1String("no");
        bool isNumber = false;
        int value = width.toInt(&isNumber, 10);
        if (isNumber) {
            // E.g. "Size=0,yes" shows Size at its defaults entry, while "Type=abc,yes" shows Type
            // and keeps its old width.
            if (value <= 0)
                value = layout.defaults[column];
            layout.widths[column] = value;
        }
    }
}

QString columnSettingsText(const ColumnLayout &layout)
{
    QString text;
    for (int i = 0; i < treeColumnCount; ++i) {
        // Hidden columns are written too, in column order, so reading the text back restores both
        // widths and visibility.
        text += columnTitles().at(i) + QLatin1Char('=') + QString::number(layout.widths[i])
                + QLatin1Char(',')
                + (layout.visible[i] ? QLatin1String("yes\n") : QLatin1String("no\n"));
    }
    return text;
}

ColumnDialog::ColumnDialog(QWidget *parent)
    : QDialog(parent)
    , group(new QButtonGroup(this))
{
    setObjectName(QStringLiteral("visibleColumns"));
    setWindowTitle(QStringLiteral("Columns"));
    setModal(true);
    // 145 by 170: 130 pixels for the check boxes above a 40-pixel strip for the buttons, matching
    // the geometries set below.
    setFixedSize(145, 170);

    // Five rows, filled top to bottom, then the next column.
    auto *boxArea = new QWidget(this);
    boxArea->setGeometry(0, 0, 145, 130);
    // Not exclusive, so any number of boxes can be ticked at once; each box's id in the group is
    // its column number.
    group->setExclusive(false);
    for (int i = 0; i < treeColumnCount; ++i) {
        auto *box = new QCheckBox(columnTitles().at(i), boxArea);
        box->setObjectName(columnTitles().at(i));
        // Column i goes to grid column i / 5 and row i % 5; e.g. column 7 lands at x 75, y 53, so
        // ten boxes fill two columns of five.
        box->setGeometry(5 + 70 * (i / 5), 5 + 24 * (i % 5), 65, 20);
        group->addButton(box, i);
        boxes[i] = box;
    }

    // The two buttons side by side below them.
    auto *buttonArea = new QWidget(this);
    buttonArea->setGeometry(0, 130, 145, 40);
    ok = new QPushButton(QStringLiteral("Ok"), buttonArea);
    ok->setObjectName(QStringLiteral("ok"));
    ok->setGeometry(10, 7, 60, 25);
    cancel = new QPushButton(QStringLiteral("Cancel"), buttonArea);
    cancel->setObjectName(QStringLiteral("cancel"));
    cancel->setGeometry(75, 7, 60, 25);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    finishFixedDialog(this);
}
