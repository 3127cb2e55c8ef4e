// The display of the text widget: the display form of lines, display columns
// and their inverse, the scroll geometry, and the pixels composed into the
// backing image (background, selection, cursor, syntax colours).
#include "textview/colortextwidget.h"
#include "textview/displaycolumns.h"
#include "textview/keys.h"
#include "textview/textmodel.h"

#include <QScrollBar>
#include <QtTest>

#include <random>

namespace {

QByteArray bytes(const char *text, int size = -1)
{
    return size < 0 ? QByteArray(text) : QByteArray(text, size);
}

} // namespace

class TestTextDisplay : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void expansion_data();
    void expansion();
    void columnsAndIndices_data();
    void columnsAndIndices();
    void controlNames();

    void contentsFollowLinesInView();
    void ensureCharVisibleScrollsLastLineIn();
    void floodBesideALongLine();
    void editsKeepColumns_data();
    void editsKeepColumns();
    void typingInALongLineWalksTheEdit();

    void pixels_data();
    void pixels();
    void selectionStartingAtLineEndShowsNothing();
    void controlCharactersDrawTheirNames();
    void syntaxColoursCells();
    void bracketCellsBlankWithFocusOnly();
    void scrolledViewShowsTheSamePixels();
    void widthChangeKeepsThePixels();
    void plainSyntaxWhitensTheWidget();

private:
    static QImage lineImage(ColorTextWidget &w, int line)
    {
        const QImage &image = w.backingImage();
        return image.copy(0, line * w.lineHeight() - w.contentsY(), image.width(), w.lineHeight());
    }
};

void TestTextDisplay::expansion_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<int>("tab");
    QTest::addColumn<QByteArray>("shown");

    QTest::newRow("tab to the next stop of 3") << bytes("abcde\tx") << 3 << bytes("abcde x");
    QTest::newRow("tab at column 0 of 4") << bytes("\tx") << 4 << bytes("    x");
    QTest::newRow("tab at column 2 of 4") << bytes("ab\tx") << 4 << bytes("ab  x");
    QTest::newRow("control names before tabs") << bytes("\x01\tx") << 4 << bytes("<soh>   x");
    QTest::newRow("delete") << bytes("a\x7f") << 2 << bytes("a<del>");
    QTest::newRow("nul") << bytes("\0b", 2) << 2 << bytes("<nul>b");
    QTest::newRow("high bytes as themselves") << bytes("\xe9\x80") << 2 << bytes("\xe9\x80");
    QTest::newRow("escape and unit separator") << bytes("\x1b\x1f") << 2 << bytes("<esc><us>");
}

void TestTextDisplay::expansion()
{
    QFETCH(QByteArray, line);
    QFETCH(int, tab);
    QFETCH(QByteArray, shown);
    QCOMPARE(expandLine(line, tab), shown);
    // The width of the whole line is the length of its display form.
    QCOMPARE(displayColumn(line, int(line.size()), tab), int(shown.size()));
}

void TestTextDisplay::columnsAndIndices_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<int>("tab");
    QTest::addColumn<QList<int>>("columns"); // displayColumn of index 0, 1, ...
    QTest::addColumn<QList<int>>("indices"); // charIndex of column 0, 1, ...

    QTest::newRow("soh then a letter")
            << bytes("\x01z") << 2 << QList<int>{0, 5, 6} << QList<int>{0, 1, 1, 1, 1, 1, 2, 2};
    QTest::newRow("delete") << bytes("\x7fz") << 2 << QList<int>{0, 5, 6}
                            << QList<int>{0, 1, 1, 1, 1, 1, 2};
    QTest::newRow("tab of 3 at column 5")
            << bytes("abcde\tz") << 3 << QList<int>{0, 1, 2, 3, 4, 5, 6, 7}
            << QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 7};
    QTest::newRow("tabs of 4") << bytes("\ta\tb") << 4 << QList<int>{0, 4, 5, 8, 9}
                               << QList<int>{0, 1, 1, 1, 1, 2, 3, 3, 3, 4, 4};
    QTest::newRow("empty line") << QByteArray() << 2 << QList<int>{0} << QList<int>{0, 0, 0};
}

void TestTextDisplay::columnsAndIndices()
{
    QFETCH(QByteArray, line);
    QFETCH(int, tab);
    QFETCH(QList<int>, columns);
    QFETCH(QList<int>, indices);
    for (int i = 0; i < columns.size(); ++i)
        QCOMPARE(displayColumn(line, i, tab), columns.at(i));
    for (int c = 0; c < indices.size(); ++c)
        QCOMPARE(charIndex(line, c, tab), indices.at(c));
    // Beyond the line and before it.
    QCOMPARE(displayColumn(line, int(line.size()) + 5, tab), columns.last());
    QCOMPARE(displayColumn(line, -3, tab), -3);
    QCOMPARE(charIndex(line, 1000, tab), int(line.size()));
}

void TestTextDisplay::controlNames()
{
    QCOMPARE(QByteArray(controlName(0)), QByteArray("<nul>"));
    QCOMPARE(QByteArray(controlName(8)), QByteArray("<bs>"));
    QCOMPARE(QByteArray(controlName(31)), QByteArray("<us>"));
    QCOMPARE(QByteArray(controlName(127)), QByteArray("<del>"));
    QVERIFY(!controlName(9));
    QVERIFY(!controlName(10));
    QVERIFY(!controlName(' '));
    QVERIFY(!controlName(126));
    QVERIFY(!controlName(200));
    // The width of every byte agrees with its name.
    for (int code = 0; code < 256; ++code) {
        if (code == '\t')
            continue;
        const char *name = controlName(static_cast<unsigned char>(code));
        QCOMPARE(cellWidth(static_cast<unsigned char>(code), 0, 2), name ? int(strlen(name)) : 1);
    }
}

void TestTextDisplay::contentsFollowLinesInView()
{
    ColorTextWidget w(nullptr, "display", QString(), nullptr);
    w.resize(300, 200);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    const int cw = w.charWidth();
    const int lh = w.lineHeight();

    QList<QByteArray> lines;
    for (int i = 0; i < 200; ++i)
        lines << QByteArray(i == 150 ? 300 : 5, 'x');
    w.setLines(lines, false);
    QCOMPARE(w.contentsHeight(), 200 * lh);
    // Short lines: three pixels wider than the viewport.
    QCOMPARE(w.contentsWidth(), w.visibleWidth() + 3);
    // The long line counts once it is in view.
    w.setContentsPos(0, 145 * lh);
    QCOMPARE(w.contentsWidth(), 300 * cw + 7);
    QCOMPARE(w.horizontalScrollBar()->maximum(), 300 * cw + 7 - w.visibleWidth());
    w.setContentsPos(0, 0);
    QCOMPARE(w.contentsWidth(), w.visibleWidth() + 3);

    // A new font: the contents stay one line height per line.
    w.setEditorFont(QStringLiteral("Nonexistent Family"), 20, 7);
    QCOMPARE(w.fontId(), 7);
    QCOMPARE(w.fontPointSize(), 20);
    // A monospace fallback, one character to a cell (fontconfig does not mark
    // every monospace font fixed-pitch, and some hold wide symbols that are
    // never drawn here).
    const QFontMetrics metrics(w.editorFont());
    QCOMPARE(metrics.horizontalAdvance(QLatin1Char('i')),
             metrics.horizontalAdvance(QLatin1Char('W')));
    QCOMPARE(w.charWidth(), metrics.horizontalAdvance(QLatin1Char('W')));
    QCOMPARE(w.contentsHeight(), 200 * w.lineHeight());
}

void TestTextDisplay::ensureCharVisibleScrollsLastLineIn()
{
    ColorTextWidget w(nullptr, "display", QString(), nullptr);
    w.resize(300, 200);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    const int lh = w.lineHeight();
    QList<QByteArray> lines;
    for (int i = 0; i < 100; ++i)
        lines << QByteArray::number(i);
    w.setLines(lines, false);
    QVERIFY(w.ensureCharVisible(99, 0));
    QCOMPARE(w.contentsY(), 100 * lh - w.visibleHeight());
    QVERIFY(!w.ensureCharVisible(99, 0));
    // Going up: the line comes in one line height below the top edge.
    QVERIFY(w.ensureCharVisible(50, 0));
    QCOMPARE(w.contentsY(), 50 * lh - lh);
    QVERIFY(w.ensureCharVisible(0, 0));
    QCOMPARE(w.contentsY(), 0);
    // Output appended to a read-only pane is scrolled into view, wherever the
    // cursor was.
    w.setReadOnly(true);
    w.appendText(QStringLiteral("\nmore\nlast"));
    QCOMPARE(w.cursorLine(), 101);
    QCOMPARE(w.cursorCol(), 4);
    QCOMPARE(w.contentsY(), 102 * lh - w.visibleHeight());
    QVERIFY(w.isReadOnly());
}

// Output that keeps one line growing, while another long line stays in view:
// the display columns of both come from checkpoints kept for each, so every
// append walks what it added and the lines' ends past their last checkpoints,
// never the whole growing line again.
void TestTextDisplay::floodBesideALongLine()
{
    ColorTextWidget w(nullptr, "pane", QString(), nullptr);
    w.resize(600, 300);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.setReadOnly(true);
    w.appendText(QString(200000, QLatin1Char('b')) + QLatin1Char('\n'));
    const QString chunk = QStringLiteral("\t") + QString(4095, QLatin1Char('x'));
    const int appends = 600;
    const qint64 before = w.model()->columnBytesWalked();
    for (int i = 0; i < appends; ++i) {
        w.appendText(chunk);
        if (i % 100 == 0)
            w.backingImage();
    }
    const qint64 walked = w.model()->columnBytesWalked() - before;
    QVERIFY2(walked <= 4 * appends * qint64(chunk.size()), qPrintable(QString::number(walked)));
    // The columns are those of a walk over the whole line.
    const int width = displayColumn(w.line(1), w.lineLength(1), w.tabWidth());
    QCOMPARE(width, appends * 4096 + 1);
    QCOMPARE(w.cursorColumn(), width);
    QCOMPARE(w.contentsWidth(), width * w.charWidth() + 7);
}

void TestTextDisplay::editsKeepColumns_data()
{
    QTest::addColumn<int>("tabs");
    QTest::addColumn<QByteArray>("letters");
    QTest::newRow("no tabs") << 2 << QByteArray("abc \x01");
    QTest::newRow("tabs, width 3") << 3 << QByteArray("abc \t\x01");
    QTest::newRow("few tabs, width 8")
            << 8 << (QByteArray(60, 'x') + '\t' + QByteArray(60, ' ') + '\x7f');
}

// Long lines keep their display-column checkpoints through insertions and
// removals anywhere, of lines too: every column and every next tab asked for
// afterwards is that of a walk over the line as it now is.
void TestTextDisplay::editsKeepColumns()
{
    QFETCH(int, tabs);
    QFETCH(QByteArray, letters);
    std::mt19937 random{uint(tabs)};
    auto pick = [&](int n) { return int(random() % uint(n)); };
    auto someText = [&](int length, bool feeds) {
        QByteArray text;
        for (int i = 0; i < length; ++i)
            text += feeds && pick(40) == 0 ? '\n' : letters.at(pick(int(letters.size())));
        return text;
    };
    TextModel m;
    m.tabColumns = tabs;
    m.setLines({someText(300, false), someText(30000, false), someText(20000, false), "end"},
               false);
    auto check = [&](const QString &where) {
        for (int l = 0; l < m.lineCount(); ++l) {
            const QByteArray &line = m.line(l);
            for (int k = 0; k < 6; ++k) {
                const int index = pick(int(line.size()) + 1);
                QVERIFY2(m.displayColumnOf(l, index) == displayColumn(line, index, tabs),
                         qPrintable(where + QStringLiteral(" line %1 index %2").arg(l).arg(index)));
                QVERIFY2(m.nextTab(l, index) == line.indexOf('\t', index),
                         qPrintable(where + QStringLiteral(" tab from %1.%2").arg(l).arg(index)));
            }
        }
    };
    check(QStringLiteral("loaded"));
    for (int round = 0; round < 300; ++round) {
        int line = pick(m.lineCount());
        if (m.lineLength(line) < 1000)
            line = pick(m.lineCount());
        const int col = pick(m.lineLength(line) + 1);
        if (pick(2) == 0) {
            m.setCursor(line, col);
            m.insertBytes(someText(1 + pick(pick(8) == 0 ? 9000 : 6), pick(6) == 0), true);
        } else if (pick(8) == 0 && line + 1 < m.lineCount()) {
            m.removeText(line, col, line + 1, pick(m.lineLength(line + 1) + 1), true);
        } else {
            m.removeText(line, col, line,
                         qMin(m.lineLength(line), col + 1 + pick(pick(8) == 0 ? 9000 : 6)), true);
        }
        check(QStringLiteral("round %1").arg(round));
    }
}

// A key typed in the middle of a long line walks the display columns of what
// changed, not those of the whole line (the view asks for the line's width
// and the cursor's column at every key).
void TestTextDisplay::typingInALongLineWalksTheEdit()
{
    ColorTextWidget w(nullptr, "long", QString(), nullptr);
    w.resize(600, 300);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QByteArray line;
    for (int i = 0; i < 40000; ++i)
        line += i % 97 == 0 ? "\tword " : "word ";
    w.setLines({"above", line, "below"}, false);
    w.setCursorPosition(1, int(line.size()) / 2);
    w.handleKey('x', 'x', 0);
    w.backingImage();
    const qint64 before = w.model()->columnBytesWalked();
    const int keys = 50;
    for (int i = 0; i < keys; ++i) {
        w.handleKey(i % 3 ? 'y' : ' ', i % 3 ? 'y' : ' ', 0);
        w.backingImage();
    }
    w.handleKey(TextKey::Backspace, 8, 0);
    w.backingImage();
    const qint64 walked = w.model()->columnBytesWalked() - before;
    QVERIFY2(walked < keys * 40000, qPrintable(QString::number(walked)));
    QCOMPARE(w.cursorColumn(), displayColumn(w.line(1), w.cursorCol(), w.tabWidth()));
    QCOMPARE(w.contentsWidth(),
             displayColumn(w.line(1), w.lineLength(1), w.tabWidth()) * w.charWidth() + 7);
}

void TestTextDisplay::pixels_data()
{
    QTest::addColumn<QString>("syntax");
    QTest::addColumn<QColor>("background");
    QTest::addColumn<QColor>("selected");
    QTest::addColumn<QColor>("cursor");
    // The colour of the margin left of the lines and of the area below them:
    // a "bgcolor" colours them too; without one they keep the widget's own
    // background (invalid here).
    QTest::addColumn<QColor>("margins");

    // Qt::gray is #a0a0a4: ORed into black, ANDed into white and gray70.
    QTest::newRow("black") << QStringLiteral("bgcolor black\nfgcolor white\n") << QColor(0, 0, 0)
                           << QColor(0xa0, 0xa0, 0xa4) << QColor(Qt::white) << QColor(0, 0, 0);
    QTest::newRow("navy") << QStringLiteral("bgcolor navy\n") << QColor(0, 0, 0x80)
                          << QColor(0xa0, 0xa0, 0xa4) << QColor(Qt::white) << QColor(0, 0, 0x80);
    QTest::newRow("white") << QStringLiteral("bgcolor white\n") << QColor(255, 255, 255)
                           << QColor(0xa0, 0xa0, 0xa4) << QColor(Qt::black)
                           << QColor(255, 255, 255);
    QTest::newRow("gray70 by default") << QString() << QColor(179, 179, 179)
                                       << QColor(0xa0, 0xa0, 0xa0) << QColor(Qt::black) << QColor();
}

void TestTextDisplay::pixels()
{
    QFETCH(QString, syntax);
    QFETCH(QColor, background);
    QFETCH(QColor, selected);
    QFETCH(QColor, cursor);
    QFETCH(QColor, margins);

    ColorTextWidget w(nullptr, "display", syntax, nullptr);
    w.resize(400, 200);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    const int cw = w.charWidth();
    const int lh = w.lineHeight();
    const QColor viewportColor = w.viewport()->palette().color(w.viewport()->backgroundRole());
    if (!margins.isValid())
        margins = QApplication::palette().color(QPalette::Base);
    QCOMPARE(viewportColor, margins);

    w.setLines({"abc", "de", "", "fghij"}, false);
    w.setSelection(0, 1, 2, 0);
    w.setCursorPosition(3, 2);
    const QImage &image = w.backingImage();
    auto at = [&](int column, int line) {
        // The middle of a cell, on its top pixel row plus a few.
        return QColor(image.pixel(4 + column * cw + cw / 2, line * lh + 2));
    };
    auto pixelAt = [&](int x, int y) { return QColor(image.pixel(x, y)); };

    // Line 0: selected from column 1 to the right edge; column 0 plain.
    QCOMPARE(at(10, 0), selected);
    QCOMPARE(pixelAt(w.visibleWidth() - 1, 2), selected);
    // Line 1 (in the middle) and the empty line 2 (before its end: nothing).
    QCOMPARE(at(20, 1), selected);
    QCOMPARE(at(5, 2), background);
    // Line 3, not selected, holds the cursor at column 2.
    QCOMPARE(at(10, 3), background);
    const int cursorX = 4 + 2 * cw;
    QCOMPARE(pixelAt(cursorX, 3 * lh + lh / 2), cursor);
    QCOMPARE(pixelAt(cursorX - 2, 3 * lh), cursor);
    QCOMPARE(pixelAt(cursorX + 2, 4 * lh - 1), cursor);
    QCOMPARE(pixelAt(cursorX + 3, 4 * lh - 1), background);
    // The left margin and the area below the last line show the widget's colour.
    QCOMPARE(pixelAt(1, 3 * lh + 1), margins);
    QCOMPARE(pixelAt(50, 4 * lh + 3), margins);

    // Dropping the selection repaints its lines.
    w.model()->dropSelection(true);
    QCOMPARE(QColor(w.backingImage().pixel(4 + 10 * cw, 2)), background);
    QCOMPARE(QColor(w.backingImage().pixel(4 + 20 * cw, lh + 2)), background);
}

void TestTextDisplay::selectionStartingAtLineEndShowsNothing()
{
    ColorTextWidget w(nullptr, "display", QStringLiteral("bgcolor white\n"), nullptr);
    w.resize(400, 200);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.setLines({"abc", " e", ""}, false);
    w.setCursorPosition(2, 0);
    const QImage plain = lineImage(w, 0);
    w.setSelection(0, 3, 1, 1);
    QCOMPARE(lineImage(w, 0), plain);
    // The next line does show its part.
    QCOMPARE(QColor(w.backingImage().pixel(4 + 0 * w.charWidth() + 1, w.lineHeight() + 3)),
             QColor(0xa0, 0xa0, 0xa4));
}

void TestTextDisplay::controlCharactersDrawTheirNames()
{
    ColorTextWidget w(nullptr, "display", QStringLiteral("bgcolor white\n"), nullptr);
    w.resize(400, 200);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.setTabWidth(4);
    w.setLines({QByteArray("\x01"
                           "a\tb\x7f",
                           5),
                QByteArray("<soh>a  b<del>"), QByteArray("\0z", 2), QByteArray("<nul>z"),
                QByteArray()},
               false);
    w.setCursorPosition(4, 0); // away from the samples
    QCOMPARE(lineImage(w, 0), lineImage(w, 1));
    QCOMPARE(lineImage(w, 2), lineImage(w, 3));
    QVERIFY(lineImage(w, 0) != lineImage(w, 2));
}

void TestTextDisplay::syntaxColoursCells()
{
    ColorTextWidget w(nullptr, "display",
                      QStringLiteral("bgcolor white\nfgcolor black\nkeyword if red3 bold\n"),
                      nullptr);
    w.resize(400, 200);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.setLines({"if x", "if x", "elif"}, false);
    w.setCursorPosition(2, 4);
    auto hasColour = [&](int line, int firstCol, int lastCol, auto test) {
        const QImage &image = w.backingImage();
        for (int y = line * w.lineHeight(); y < (line + 1) * w.lineHeight(); ++y)
            for (int x = 4 + firstCol * w.charWidth(); x < 4 + lastCol * w.charWidth(); ++x)
                if (test(QColor(image.pixel(x, y))))
                    return true;
        return false;
    };
    auto reddish = [](const QColor &c) { return c.red() > 120 && c.green() < 60 && c.blue() < 60; };
    QVERIFY(!hasColour(0, 0, 2, reddish));
    w.setSyntaxHighlighting(true);
    QVERIFY(hasColour(0, 0, 2, reddish));
    QVERIFY(hasColour(1, 0, 2, reddish));
    QVERIFY(!hasColour(0, 2, 4, reddish));
    QVERIFY(!hasColour(2, 0, 4, reddish));
    // Typing keeps the colours of the edited line current.
    w.setCursorPosition(2, 0);
    w.insertText(QStringLiteral("if "), true);
    QVERIFY(hasColour(2, 0, 2, reddish));
    w.setSyntaxHighlighting(false);
    QVERIFY(!hasColour(0, 0, 2, reddish));
}

void TestTextDisplay::bracketCellsBlankWithFocusOnly()
{
    ColorTextWidget w(nullptr, "display", QStringLiteral("bgcolor white\n"), nullptr);
    w.resize(400, 200);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.setLines({"(a)", "xyz", "(a)"}, false);
    w.setCursorPosition(1, 0);
    const QImage shown = lineImage(w, 0);
    w.parenMatchOn = true;
    w.parenFound = true;
    w.openParenLine = 0;
    w.openParenCol = 0;
    w.closeParenLine = 0;
    w.closeParenCol = 2;
    w.blinkOn = false;
    w.clearFocus();
    QVERIFY(!w.hasFocus());
    w.paintLine(0);
    // Without focus the brackets show.
    QCOMPARE(lineImage(w, 0), shown);

    w.activateWindow();
    w.setFocus();
    QTRY_VERIFY(w.hasFocus());
    w.paintLine(0);
    const QImage blank = lineImage(w, 0);
    QVERIFY(blank != shown);
    // Only the two bracket cells are blank: the letter between them shows.
    const int cw = w.charWidth();
    QCOMPARE(blank.copy(4 + cw, 0, cw, w.lineHeight()), shown.copy(4 + cw, 0, cw, w.lineHeight()));
    bool anyInk = false;
    for (int x = 4; x < 4 + cw; ++x)
        for (int y = 0; y < w.lineHeight(); ++y)
            anyInk = anyInk || QColor(blank.pixel(x, y)) != QColor(Qt::white);
    QVERIFY(!anyInk);
    w.blinkOn = true;
    w.paintLine(0);
    QCOMPARE(lineImage(w, 0), shown);
}

void TestTextDisplay::plainSyntaxWhitensTheWidget()
{
    QWidget holder;
    QPalette pal = holder.palette();
    pal.setColor(QPalette::Base, QColor(10, 20, 30));
    holder.setPalette(pal);
    ColorTextWidget plain(&holder, "plain", QStringLiteral(""), nullptr);
    QCOMPARE(plain.backgroundColor(), QColor(Qt::white));
    QCOMPARE(plain.textColor(), QColor(Qt::black));
    QCOMPARE(plain.viewport()->palette().color(QPalette::Base), QColor(Qt::white));

    ColorTextWidget fg(&holder, "fg", QStringLiteral("fgcolor red\n"), nullptr);
    QCOMPARE(fg.backgroundColor(), QColor(179, 179, 179));
    QCOMPARE(fg.textColor(), QColor(255, 0, 0));
    QCOMPARE(fg.viewport()->palette().color(QPalette::Base), QColor(10, 20, 30));

    ColorTextWidget null(&holder, "null", QString(), nullptr);
    QCOMPARE(null.backgroundColor(), QColor(179, 179, 179));
    QCOMPARE(null.textColor(), QColor(Qt::black));

    // A "bgcolor" stays the widget's background until another one (or the
    // plain syntax) replaces it.
    null.setSyntax(QStringLiteral("bgcolor navy\n"));
    QCOMPARE(null.viewport()->palette().color(QPalette::Base), QColor(0, 0, 0x80));
    QCOMPARE(null.palette().color(QPalette::Window), QColor(0, 0, 0x80));
    null.setSyntax(QString());
    QCOMPARE(null.backgroundColor(), QColor(179, 179, 179));
    QCOMPARE(null.viewport()->palette().color(QPalette::Base), QColor(0, 0, 0x80));
}

void TestTextDisplay::scrolledViewShowsTheSamePixels()
{
    // The same text in a wide view and in a narrow one scrolled sideways by a
    // part of a cell: what the narrow one shows is a slice of the wide one.
    const QString syntax = QStringLiteral("bgcolor black\nfgcolor white\nkeyword ab red\n");
    ColorTextWidget wide(nullptr, "wide", syntax, nullptr);
    ColorTextWidget narrow(nullptr, "narrow", syntax, nullptr);
    wide.resize(1200, 120);
    narrow.resize(300, 120);
    wide.show();
    narrow.show();
    QVERIFY(QTest::qWaitForWindowExposed(&wide));
    QVERIFY(QTest::qWaitForWindowExposed(&narrow));
    const QByteArray text = "x\tab \x01 ab " + QByteArray(150, 'y');
    for (ColorTextWidget *w : {&wide, &narrow}) {
        w->setTabWidth(4);
        w->setSyntaxHighlighting(true);
        w->setLines({text, "ab", ""}, false);
        w->setSelection(0, 2, 1, 1);
        w->setCursorPosition(2, 0);
    }
    const int shift = 6 * narrow.charWidth() + narrow.charWidth() / 2 + 4;
    narrow.setContentsPos(shift, 0);
    QCOMPARE(narrow.contentsX(), shift);
    const QImage &a = wide.backingImage();
    const QImage &b = narrow.backingImage();
    QVERIFY(wide.visibleWidth() >= shift + narrow.visibleWidth());
    for (int y = 0; y < 2 * narrow.lineHeight(); ++y)
        for (int x = 0; x < narrow.visibleWidth(); ++x)
            QCOMPARE(QColor(b.pixel(x, y)), QColor(a.pixel(x + shift, y)));
}

// Typing that widens or narrows the contents recomposes the cursor's line
// only; every pixel in view is still what composing the whole view gives.
void TestTextDisplay::widthChangeKeepsThePixels()
{
    ColorTextWidget w(nullptr, "w", QStringLiteral("keyword ab red\n"), nullptr);
    w.resize(300, 120);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.setSyntaxHighlighting(true);
    const int columns = w.visibleWidth() / w.charWidth();
    w.setLines({"ab ab", QByteArray(columns - 4, 'y'), "\tab"}, false);
    w.setCursorPosition(1, 2);
    auto check = [&] {
        const QImage shown = w.backingImage().copy();
        w.drawContents();
        return shown == w.backingImage();
    };
    QVERIFY(check());
    const int before = w.contentsWidth();
    for (int i = 0; i < 8; ++i) {
        w.handleKey('X', 'x', 0);
        QVERIFY2(check(), qPrintable(QString::number(i)));
    }
    QVERIFY(w.contentsWidth() > before);
    QCOMPARE(w.contentsX(), 0);
    for (int i = 0; i < 8; ++i) {
        w.handleKey(TextKey::Backspace, 8, 0);
        QVERIFY2(check(), qPrintable(QString::number(i)));
    }
    QCOMPARE(w.contentsWidth(), before);
}

QTEST_MAIN(TestTextDisplay)
#include "tst_textdisplay.moc"
