// Soft word wrap: the row rule, the record of the rows in view, and a widget
// in Continuous mode with a row width of ten cells (rows painted as lines would
// be, the wrap sign, the cursor and clicks in rows, lines moving when a line
// takes another row, scrolling a row into view, the mode switch), and long
// lines laid out again piece by piece as they are edited.
#include "textview/colortextwidget.h"
#include "textview/displaycolumns.h"
#include "textview/keys.h"
#include "textview/wraprows.h"

#include <QScrollBar>
#include <QtTest>

#include <random>

namespace {

QList<int> rowsOf(const QByteArray &display, int width)
{
    const std::vector<int> starts = wrapRowStarts(display, width);
    return QList<int>(starts.begin(), starts.end());
}

bool hasInk(const QImage &image, const QRect &area, const QColor &background)
{
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (QColor(image.pixel(x, y)) != background)
                return true;
    return false;
}

} // namespace

class TestWordWrap : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void rowRule_data();
    void rowRule();
    void rowRecord();

    void rowsPaintLikeLines();
    void cursorAndClicksInRows();
    void anotherRowMovesTheLinesBelow();
    void rowScrolledIntoView();
    void endOfTextReachable_data();
    void cursorRowOfALongLineShows();
    void endOfTextReachable();
    void narrowViewAndLongLine();
    void modeSwitch();
    void editsLayOutAsFresh_data();
    void editsLayOutAsFresh();

private:
    // A widget in Continuous mode whose rows hold `cells` cells.
    static void makeRowsOf(ColorTextWidget &w, int cells);
    static QImage rowImage(ColorTextWidget &w, int row)
    {
        const QImage &image = w.backingImage();
        return image.copy(0, row * w.lineHeight() - w.contentsY(), image.width(), w.lineHeight());
    }
};

void TestWordWrap::makeRowsOf(ColorTextWidget &w, int cells)
{
    w.resize(400, 200);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.setWordWrapping(2);
    const int frame = w.width() - w.visibleWidth();
    w.resize(frame + 4 + (cells + 1) * w.charWidth(), 200);
    QTRY_COMPARE(w.rowWidth(), cells);
}

void TestWordWrap::rowRule_data()
{
    QTest::addColumn<QByteArray>("display");
    QTest::addColumn<int>("width");
    QTest::addColumn<QList<int>>("starts");

    QTest::newRow("three words in 14 cells")
            << QByteArray("aaaa bbbb cccc") << 10 << QList<int>{0, 10};
    QTest::newRow("25 letters") << QByteArray(25, 'a') << 10 << QList<int>{0, 10, 20};
    QTest::newRow("exactly 10: an empty row after")
            << QByteArray(10, 'a') << 10 << QList<int>{0, 10};
    QTest::newRow("9 letters") << QByteArray(9, 'a') << 10 << QList<int>{0};
    QTest::newRow("a blank at the limit stays: 11 cells")
            << QByteArray("aaaaaaaaaa bbb") << 10 << QList<int>{0, 11};
    QTest::newRow("a row of its first blank alone")
            << QByteArray("aaaaaaaaaa  bbbbbbbbbbbbbbb") << 10 << QList<int>{0, 11, 12, 22};
    QTest::newRow("empty line") << QByteArray() << 10 << QList<int>{0};
    QTest::newRow("width below 1 counts as 1") << QByteArray("ab c") << 0 << QList<int>{0, 1, 3, 4};
}

void TestWordWrap::rowRule()
{
    QFETCH(QByteArray, display);
    QFETCH(int, width);
    QFETCH(QList<int>, starts);
    QCOMPARE(rowsOf(display, width), starts);
}

void TestWordWrap::rowRecord()
{
    WrapRowList rows;
    int row = 7;
    int column = -1;
    rows.rowToLine(row, column);
    QCOMPARE(row, 7); // an empty record: row r is line r
    QCOMPARE(column, 0);

    QVERIFY(!rows.setLineRows(5, 0, {0}));
    QVERIFY(!rows.setLineRows(3, 2, {0, 10, 20})); // lines 3 and 5 recorded
    QVERIFY(!rows.setLineRows(4, 1, {0, 8}));
    QCOMPARE(rows.extraRowsBefore(3), 0);
    QCOMPARE(rows.extraRowsBefore(4), 2);
    QCOMPARE(rows.extraRowsBefore(100), 3);
    // Line 3 takes rows 3-5, line 4 rows 6-7, line 5 row 8.
    const QList<QPair<int, QString>> expected
            = {{2, QStringLiteral("3.0")}, {3, QStringLiteral("3.0")}, {5, QStringLiteral("3.20")},
               {6, QStringLiteral("4.0")}, {7, QStringLiteral("4.8")}, {8, QStringLiteral("5.0")},
               {30, QStringLiteral("5.0")}};
    for (const auto &pair : expected) {
        row = pair.first;
        rows.rowToLine(row, column);
        QCOMPARE(QStringLiteral("%1.%2").arg(row).arg(column), pair.second);
    }
    // Lines between two records take a row each: with line 9 recorded too
    // (rows 12-13), rows 9, 10 and 11 are lines 6, 7 and 8.
    QVERIFY(!rows.setLineRows(9, 1, {0, 6}));
    const QList<QPair<int, QString>> acrossGap
            = {{8, QStringLiteral("5.0")},  {9, QStringLiteral("6.0")},
               {11, QStringLiteral("8.0")}, {12, QStringLiteral("9.0")},
               {13, QStringLiteral("9.6")}, {30, QStringLiteral("9.6")}};
    for (const auto &pair : acrossGap) {
        row = pair.first;
        rows.rowToLine(row, column);
        QCOMPARE(QStringLiteral("%1.%2").arg(row).arg(column), pair.second);
    }
    rows.clear();
    QVERIFY(!rows.setLineRows(3, 2, {0, 10, 20}));
    QVERIFY(!rows.setLineRows(4, 1, {0, 8}));
    QVERIFY(!rows.setLineRows(5, 0, {0}));
    // Only a changed number of rows of a known line counts as a change.
    QVERIFY(!rows.setLineRows(4, 1, {0, 9}));
    QVERIFY(rows.setLineRows(4, 0, {0}));
    QCOMPARE(rows.extraRowsBefore(5), 2);
    rows.clear();
    QVERIFY(rows.isEmpty());
}

void TestWordWrap::rowsPaintLikeLines()
{
    // The rows of a wrapped line look like lines holding the same cells, but
    // for the wrap sign in the rightmost cell.
    const QString syntax = QStringLiteral("bgcolor white\nfgcolor black\nkeyword bbbb blue\n");
    ColorTextWidget wrapped(nullptr, "wrapped", syntax, nullptr);
    makeRowsOf(wrapped, 10);
    ColorTextWidget plain(nullptr, "plain", syntax, nullptr);
    plain.resize(wrapped.size());
    plain.show();
    QVERIFY(QTest::qWaitForWindowExposed(&plain));
    for (ColorTextWidget *w : {&wrapped, &plain})
        w->setSyntaxHighlighting(true);
    wrapped.setLines({"aaaa bbbb cccc", "next", ""}, false);
    plain.setLines({"aaaa bbbb ", "cccc", "next", ""}, false);
    for (ColorTextWidget *w : {&wrapped, &plain})
        w->setCursorPosition(w->lineCount() - 1, 0);
    // A selection from the middle of the first row into the second (one
    // widget at a time: each takes the X selection from the other).
    auto rows = [](ColorTextWidget &w) {
        QList<QImage> images;
        for (int row = 0; row < 4; ++row)
            images << rowImage(w, row);
        return images;
    };
    wrapped.setSelection(0, 2, 0, 12);
    const QList<QImage> a = rows(wrapped);
    plain.setSelection(0, 2, 1, 2);
    const QList<QImage> b = rows(plain);

    const int signX = wrapped.visibleWidth() - wrapped.charWidth();
    QCOMPARE(wrapped.firstRowOf(1), 2);
    QCOMPARE(wrapped.contentsHeight(), 4 * wrapped.lineHeight());
    for (int row = 0; row < 4; ++row)
        QCOMPARE(a[row].copy(0, 0, signX - 1, a[row].height()),
                 b[row].copy(0, 0, signX - 1, b[row].height()));
    // The sign: red on the row that goes on, nothing on the last one.
    auto reddish = [&](int row) {
        const QImage &image = a[row];
        for (int y = 0; y < image.height(); ++y)
            for (int x = signX - 1; x < image.width(); ++x) {
                const QColor c(image.pixel(x, y));
                if (c.red() > 120 && c.green() < 80 && c.blue() < 80)
                    return true;
            }
        return false;
    };
    QVERIFY(reddish(0));
    QVERIFY(!reddish(1));
    QVERIFY(!reddish(2));
}

void TestWordWrap::cursorAndClicksInRows()
{
    ColorTextWidget w(nullptr, "rows", QStringLiteral("bgcolor white\n"), nullptr);
    makeRowsOf(w, 10);
    const int cw = w.charWidth();
    const int lh = w.lineHeight();
    w.setLines({"abcdefghij", "aaaa bbbb cccc"}, false);
    // After the last letter of a full row the cursor stands at the start of the
    // empty second row.
    w.setCursorPosition(0, 10);
    const QImage &image = w.backingImage();
    QCOMPARE(QColor(image.pixel(4, lh + lh / 2)), QColor(Qt::black));

    auto click = [&](int row, int column) {
        const QPoint at(4 + column * cw + 1, row * lh + lh / 2);
        QTest::mouseClick(w.viewport(), Qt::LeftButton, Qt::NoModifier, at);
        return QStringLiteral("%1.%2").arg(w.cursorLine()).arg(w.cursorCol());
    };
    // Line 1 takes rows 2 ("aaaa bbbb ") and 3 ("cccc").
    QCOMPARE(click(3, 2), QStringLiteral("1.12"));
    QCOMPARE(click(2, 3), QStringLiteral("1.3"));
    QCOMPARE(click(1, 0), QStringLiteral("0.10"));
    // Below the last line in view: its last row, at the pointer's column.
    QCOMPARE(click(6, 1), QStringLiteral("1.11"));
    // A double-click in a row selects the word there.
    QTest::mouseDClick(w.viewport(), Qt::LeftButton, Qt::NoModifier,
                       QPoint(4 + 2 * cw + 1, 3 * lh + lh / 2));
    QCOMPARE(w.selectedText(), QStringLiteral("cccc"));
}

void TestWordWrap::anotherRowMovesTheLinesBelow()
{
    ColorTextWidget w(nullptr, "grow", QStringLiteral("bgcolor white\n"), nullptr);
    makeRowsOf(w, 10);
    w.setLines({"aaaaaaaaa", "next", "last"}, false);
    w.setCursorPosition(1, 0);
    const QImage next = rowImage(w, 1);
    const QImage last = rowImage(w, 2);
    QCOMPARE(w.firstRowOf(1), 1);
    w.setCursorPosition(0, 9);
    w.handleKey('A', 'a', 0);
    QCOMPARE(w.firstRowOf(1), 2);
    QCOMPARE(w.rowCountOf(0), 2);
    // The key alone shows the line that no cursor move repaints one row down.
    QCOMPARE(rowImage(w, 3), last);
    w.setCursorPosition(1, 0);
    QCOMPARE(rowImage(w, 2), next);
    // And back.
    w.setCursorPosition(0, 10);
    w.handleKey(0x1003, 8, 0); // Backspace
    QCOMPARE(w.firstRowOf(1), 1);
    QCOMPARE(rowImage(w, 2), last);
    w.setCursorPosition(1, 0);
    QCOMPARE(rowImage(w, 1), next);
}

void TestWordWrap::rowScrolledIntoView()
{
    ColorTextWidget w(nullptr, "scroll", QStringLiteral("bgcolor white\n"), nullptr);
    makeRowsOf(w, 10);
    QList<QByteArray> lines;
    for (int i = 0; i < 300; ++i)
        lines << (QByteArray::number(i) + " " + QByteArray(i % 3 == 0 ? 25 : 3, 'x'));
    w.setLines(lines, false);
    const int lh = w.lineHeight();
    for (int line : {150, 299, 7, 0, 201}) {
        const int end = w.lineLength(line);
        w.setCursorPosition(line, end);
        w.ensureCharVisible(line, end);
        w.drawContents();
        // The line's last row lies within the view.
        const int lastRow = w.firstRowOf(line) + w.rowCountOf(line) - 1;
        QVERIFY2(lastRow * lh >= w.contentsY()
                         && (lastRow + 1) * lh <= w.contentsY() + w.visibleHeight(),
                 qPrintable(QString::number(line)));
        QCOMPARE(w.lineAtRow(lastRow), line);
    }
}

void TestWordWrap::endOfTextReachable_data()
{
    QTest::addColumn<int>("rows");
    for (int rows = 5; rows <= 14; ++rows)
        QTest::addRow("%d rows in view", rows) << rows;
}

// However the view's height falls, the text's last row can be scrolled to and
// stays there: the scroll range does not shrink under a view at its end.
void TestWordWrap::endOfTextReachable()
{
    QFETCH(int, rows);
    ColorTextWidget w(nullptr, "end", QStringLiteral("bgcolor white\n"), nullptr);
    makeRowsOf(w, 10);
    const int lh = w.lineHeight();
    w.resize(w.width(), w.height() - w.visibleHeight() + rows * lh + lh / 2);
    QTRY_COMPARE(w.visibleHeight() / lh, rows);
    QList<QByteArray> lines;
    for (int i = 0; i < 300; ++i)
        lines << (QByteArray::number(i) + " " + QByteArray(i % 3 == 0 ? 25 : 3, 'x'));
    w.setLines(lines, false);
    const int last = 299;
    w.setCursorPosition(last, w.lineLength(last));
    w.ensureCharVisible(last, w.lineLength(last));
    w.drawContents();
    auto lastRowShows = [&] {
        const int lastRow = w.firstRowOf(last) + w.rowCountOf(last) - 1;
        return lastRow * lh >= w.contentsY()
                && (lastRow + 1) * lh <= w.contentsY() + w.visibleHeight();
    };
    QVERIFY(lastRowShows());
    // From the top, the row below the view is the line below it, whatever
    // rows the end of the text has.
    w.setCursorPosition(0, 0);
    w.ensureCharVisible(0, 0);
    w.drawContents();
    QCOMPARE(w.contentsY(), 0);
    const int below = w.lineAtRow(w.visibleHeight() / lh + 1);
    QVERIFY2(below > 0 && below <= w.visibleHeight() / lh + 1, qPrintable(QString::number(below)));
    // Dragged to the end of the bar: the view stays there and shows the end.
    QScrollBar *bar = w.verticalScrollBar();
    bar->setValue(bar->maximum());
    w.drawContents();
    QCOMPARE(w.contentsY(), bar->maximum());
    QVERIFY(lastRowShows());
}

// A line of more rows than the view holds: the cursor's row comes into view,
// at the start of the line as at its end, and as the cursor moves and types.
void TestWordWrap::cursorRowOfALongLineShows()
{
    ColorTextWidget w(nullptr, "long", QStringLiteral("bgcolor white\n"), nullptr);
    makeRowsOf(w, 10);
    const int lh = w.lineHeight();
    QByteArray paragraph;
    for (int i = 0; i < 60; ++i)
        paragraph += "word" + QByteArray::number(i % 10) + ' ';
    w.setLines({"top", paragraph, "bottom"}, false);
    QVERIFY(w.rowCountOf(1) * lh > w.visibleHeight());
    auto cursorRowShows = [&] {
        const int column = w.cursorColumn();
        const std::vector<int> &starts = w.wrapRowList().find(1)->rowStarts;
        int j = 0;
        while (j + 1 < int(starts.size()) && starts[size_t(j + 1)] <= column)
            ++j;
        const int row = w.firstRowOf(1) + j;
        return row * lh >= w.contentsY()
                && (row + 1) * lh <= w.contentsY() + w.visibleHeight();
    };
    w.setCursorPosition(1, int(paragraph.size()));
    w.ensureCharVisible(1, int(paragraph.size()));
    w.drawContents();
    QVERIFY(cursorRowShows());
    w.handleKey(TextKey::Home, 0, 0);
    w.drawContents();
    QVERIFY(cursorRowShows());
    w.handleKey('X', 'x', 0);
    w.drawContents();
    QVERIFY(cursorRowShows());
    w.setCursorPosition(1, 150);
    w.ensureCharVisible(1, 150);
    w.drawContents();
    QVERIFY(cursorRowShows());
}

void TestWordWrap::narrowViewAndLongLine()
{
    ColorTextWidget w(nullptr, "narrow", QStringLiteral("bgcolor white\n"), nullptr);
    w.resize(300, 200);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.setWordWrapping(2);
    // Too narrow for two cells: one cell a row, and a line of 3000 rows is
    // shown whole.
    const int frame = w.width() - w.visibleWidth();
    w.resize(frame + 4 + w.charWidth(), 200);
    QTRY_COMPARE(w.rowWidth(), 1);
    w.setLines({QByteArray(2999, 'x'), "y"}, false);
    w.setCursorPosition(1, 0);
    QCOMPARE(w.rowCountOf(0), 3000);
    QCOMPARE(w.firstRowOf(1), 3000);
    // The last line, one full cell, takes its row and an empty one.
    QCOMPARE(w.rowCountOf(1), 2);
    QCOMPARE(w.contentsHeight(), 3002 * w.lineHeight());
    // One "x" in each row down the view.
    const QImage &image = w.backingImage();
    const int lh = w.lineHeight();
    for (int row = 0; (row + 1) * lh <= w.visibleHeight(); ++row)
        QVERIFY(hasInk(image, QRect(4, row * lh, w.charWidth(), lh), QColor(Qt::white)));
}

void TestWordWrap::modeSwitch()
{
    ColorTextWidget w(nullptr, "modes", QStringLiteral("bgcolor white\n"), nullptr);
    w.resize(300, 200);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.setLines({QByteArray(200, 'x'), "y"}, false);
    w.setContentsPos(40, 0);
    QCOMPARE(w.contentsX(), 40);

    w.setWordWrapping(2);
    QCOMPARE(w.wordWrapping(), 2);
    QCOMPARE(w.contentsX(), 0);
    QCOMPARE(w.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QVERIFY(w.rowCountOf(0) > 1);
    const int wrappedHeight = w.contentsHeight();

    for (int mode : {5, -1, 1, 0}) {
        w.setWordWrapping(2);
        w.setWordWrapping(mode);
        QCOMPARE(w.wordWrapping(), mode == 1 ? 1 : 0);
        QCOMPARE(w.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        QVERIFY(w.wrapRowList().isEmpty());
        QCOMPARE(w.rowCountOf(0), 1);
        QCOMPARE(w.contentsHeight(), 2 * w.lineHeight());
        // Nothing of the rows is left standing below the lines.
        const QImage &image = w.backingImage();
        QVERIFY(!hasInk(image, QRect(4, 2 * w.lineHeight(), 50, w.lineHeight()),
                        w.viewport()->palette().color(w.viewport()->backgroundRole())));
    }
    QVERIFY(wrappedHeight > 2 * w.lineHeight());
}

void TestWordWrap::editsLayOutAsFresh_data()
{
    QTest::addColumn<int>("cells");
    QTest::addColumn<int>("tabs");
    QTest::addColumn<QByteArray>("letters"); // what long lines and insertions are made of
    const QByteArray words = "abcdefgh      ";
    const QByteArray everything = QByteArrayLiteral("abcde    \t\x01\x7f");
    QTest::newRow("words, 10 cells") << 10 << 2 << words;
    QTest::newRow("words, 23 cells") << 23 << 2 << words;
    QTest::newRow("no blanks, 10 cells") << 10 << 2 << QByteArray("abcdefgh");
    QTest::newRow("tabs and names, tab width 3") << 13 << 3 << everything;
    QTest::newRow("tabs and names, tab width 4") << 17 << 4 << everything;
    QTest::newRow("tabs, tab width 1") << 11 << 1 << everything;
}

// Random insertions and removals, with and without blanks and line feeds, at
// random places of long wrapped lines in view: the rows of every line laid
// out are those of a fresh layout, and the view shows what a fresh widget
// with the same text, cursor and position shows.
void TestWordWrap::editsLayOutAsFresh()
{
    QFETCH(int, cells);
    QFETCH(int, tabs);
    QFETCH(QByteArray, letters);
    std::mt19937 random(uint(cells * 31 + tabs));
    auto pick = [&](int n) { return int(random() % uint(n)); };
    auto someText = [&](int length, bool feeds) {
        QByteArray text;
        for (int i = 0; i < length; ++i)
            text += feeds && pick(12) == 0 ? '\n' : letters.at(pick(int(letters.size())));
        return text;
    };
    QList<QByteArray> lines;
    for (int l = 0; l < 12; ++l)
        lines << someText(l % 3 == 1 ? 2000 + pick(3000) : pick(30), false);

    ColorTextWidget w(nullptr, "edited", QStringLiteral("bgcolor white\n"), nullptr);
    makeRowsOf(w, cells);
    w.setTabWidth(tabs);
    ColorTextWidget fresh(nullptr, "fresh", QStringLiteral("bgcolor white\n"), nullptr);
    fresh.resize(w.size());
    fresh.show();
    QVERIFY(QTest::qWaitForWindowExposed(&fresh));
    fresh.setWordWrapping(2);
    fresh.setTabWidth(tabs);
    QTRY_COMPARE(fresh.rowWidth(), cells);
    w.setLines(lines, false);

    for (int round = 0; round < 150; ++round) {
        const QString where = QStringLiteral("round %1").arg(round);
        // Mostly the long lines.
        int line = pick(w.lineCount());
        for (int tries = 0; tries < 4 && w.lineLength(line) < 100; ++tries)
            line = pick(w.lineCount());
        const int col = pick(w.lineLength(line) + 1);
        w.setCursorPosition(line, col);
        w.ensureCharVisible(line, col);
        w.drawContents();
        // Composed before the edit: the edit repaints what it changed.
        w.backingImage();
        if (pick(5) < 3) {
            w.insertText(QString::fromLatin1(someText(1 + pick(pick(4) == 0 ? 200 : 12),
                                                      pick(3) == 0)),
                         true);
        } else {
            int endLine = line;
            int endCol = qMin(w.lineLength(line), col + 1 + pick(pick(4) == 0 ? 300 : 10));
            if (pick(6) == 0 && line + 1 < w.lineCount()) {
                endLine = line + 1;
                endCol = pick(w.lineLength(endLine) + 1);
            }
            w.removeText(line, col, endLine, endCol, true);
        }
        for (const WrappedLine &record : w.wrapRowList().lines()) {
            const std::vector<int> want
                    = wrapRowStarts(expandLine(w.line(record.line), tabs), cells);
            QVERIFY2(record.rowStarts == want,
                     qPrintable(where + QStringLiteral(", line %1").arg(record.line)));
            QCOMPARE(record.extraRows + 1, int(want.size()));
        }
        fresh.setTextBytes(w.textBytes());
        fresh.setCursorPosition(w.cursorLine(), w.cursorCol());
        fresh.setContentsPos(0, w.contentsY());
        fresh.drawContents();
        QVERIFY2(fresh.contentsY() == w.contentsY(), qPrintable(where));
        QVERIFY2(fresh.backingImage() == w.backingImage(), qPrintable(where));
    }
}

QTEST_MAIN(TestWordWrap)
#include "tst_wordwrap.moc"
