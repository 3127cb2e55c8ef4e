// Parenthesis matching: the partner of the bracket before the cursor over the
// whole text, and the blink of the pair in a widget (pixels of the backing
// image), which any cursor move and switching the matching off end.
#include "textviewutil.h"
#include "textview/colortextwidget.h"
#include "textview/keys.h"
#include "textview/parenmatch.h"
#include "textview/textmodel.h"

#include <QtTest>

class TestParenMatch : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void partner_data();
    void partner();
    void partnersInALoadedText();
    void pairBlinksUntilTheCursorMoves();
};

void TestParenMatch::partner_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("col");
    QTest::addColumn<QString>("pair"); // "open line.col close line.col", or "-"

    QTest::newRow("closer three lines below") << "x(|a|b|c)" << 0 << 2 << "0.1 3.1";
    QTest::newRow("nested: the outer pair") << "(a(bc))" << 0 << 1 << "0.0 0.6";
    QTest::newRow("other kinds are ignored") << "([)" << 0 << 1 << "0.0 0.2";
    QTest::newRow("backwards over nesting") << "{a{b}c}" << 0 << 7 << "0.0 0.6";
    QTest::newRow("backwards over lines") << "[|x[]|]" << 2 << 1 << "0.0 2.0";
    QTest::newRow("closer without opener") << "ab|c)" << 1 << 2 << "-";
    QTest::newRow("opener without closer") << "(|((|))" << 0 << 1 << "-";
    QTest::newRow("cursor at index 0: nothing tested") << "{|}" << 1 << 0 << "-";
    QTest::newRow("cursor past the line end") << "[x]" << 0 << 9 << "0.0 0.2";
    QTest::newRow("not a bracket") << "(ab)" << 0 << 2 << "-";
    // Long lines are scanned in blocks: pairs across and inside them.
    QTest::newRow("long line forwards") << QStringLiteral("(") + QString(30, QLatin1Char('x'))
                    + QStringLiteral("(") + QString(20, QLatin1Char('y')) + QStringLiteral(")")
                    + QString(5, QLatin1Char('z')) + QStringLiteral(")q")
                                        << 0 << 1 << "0.0 0.58";
    QTest::newRow("long line backwards") << QStringLiteral("q(") + QString(17, QLatin1Char('x'))
                    + QStringLiteral("()") + QString(33, QLatin1Char('y')) + QStringLiteral(")")
                                         << 0 << 55 << "0.1 0.54";
}

void TestParenMatch::partner()
{
    QFETCH(QString, text);
    QFETCH(int, line);
    QFETCH(int, col);
    QFETCH(QString, pair);
    const BracketPair found = matchBracket(TableLines(text), line, col);
    const QString shown = found.found() ? QStringLiteral("%1.%2 %3.%4")
                                                  .arg(found.openLine)
                                                  .arg(found.openCol)
                                                  .arg(found.closeLine)
                                                  .arg(found.closeCol)
                                        : QStringLiteral("-");
    QCOMPARE(shown, pair);

    // The same in a model whose lines share one loaded block.
    TextModel model;
    model.setText(unescape(text).toLatin1());
    const BracketPair again = matchBracket(model, line, col);
    QCOMPARE(again.openLine, found.openLine);
    QCOMPARE(again.openCol, found.openCol);
    QCOMPARE(again.closeLine, found.closeLine);
    QCOMPARE(again.closeCol, found.closeCol);
}

void TestParenMatch::partnersInALoadedText()
{
    // Every bracket of a generated text, against a plain scan over the lines:
    // long lines and runs of lines scanned in chunks, edited lines among them.
    QByteArray text;
    quint32 seed = 7;
    auto next = [&](quint32 n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % n;
    };
    const char pieces[] = "([{)]}xyz  ";
    for (int l = 0; l < 300; ++l) {
        const int length = l % 17 == 0 ? 0 : int(next(l % 5 == 0 ? 90 : 30));
        for (int k = 0; k < length; ++k)
            text += pieces[next(sizeof pieces - 1)];
        text += '\n';
    }
    TextModel model;
    model.setText(text);
    // Edited lines have bytes of their own.
    for (int l : {40, 41, 150}) {
        model.setCursor(l, 0);
        model.insertText(QStringLiteral("(x"), false);
    }
    auto plain = [&](int line, int p) {
        const char c = model.line(line).at(p);
        const bool forward = c == '(' || c == '[' || c == '{';
        const char partner = c == '(' ? ')'
                : c == '['            ? ']'
                : c == '{'            ? '}'
                : c == ')'            ? '('
                : c == ']'            ? '['
                                      : '{';
        int depth = 0;
        for (int l = line; l >= 0 && l < model.lineCount(); l += forward ? 1 : -1) {
            const QByteArray &s = model.line(l);
            int i = l == line ? p + (forward ? 1 : -1) : (forward ? 0 : int(s.size()) - 1);
            for (; i >= 0 && i < s.size(); i += forward ? 1 : -1) {
                if (s.at(i) == c)
                    ++depth;
                else if (s.at(i) == partner && depth-- == 0)
                    return QStringLiteral("%1.%2").arg(l).arg(i);
            }
        }
        return QStringLiteral("-");
    };
    int pairs = 0;
    for (int l = 0; l < model.lineCount(); ++l) {
        for (int p = 0; p < model.lineLength(l); ++p) {
            if (!QByteArray("([{)]}").contains(model.line(l).at(p)))
                continue;
            const BracketPair pair = matchBracket(model, l, p + 1);
            const bool opener = QByteArray("([{").contains(model.line(l).at(p));
            const QString found = !pair.found() ? QStringLiteral("-")
                    : opener ? QStringLiteral("%1.%2").arg(pair.closeLine).arg(pair.closeCol)
                             : QStringLiteral("%1.%2").arg(pair.openLine).arg(pair.openCol);
            QCOMPARE(found, plain(l, p));
            pairs += pair.found() ? 1 : 0;
        }
    }
    QVERIFY(pairs > 100);
}

void TestParenMatch::pairBlinksUntilTheCursorMoves()
{
    ColorTextWidget w(nullptr, "parens", QStringLiteral("bgcolor white\n"), nullptr);
    w.resize(300, 150);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.activateWindow();
    w.setFocus();
    QTRY_VERIFY(w.hasFocus());
    w.setLines({"f(", "  a", "b)"}, false);
    QVERIFY(!w.parenMatching()); // off in a new widget

    const int cw = w.charWidth();
    const int lh = w.lineHeight();
    // Whether the bracket cells of line 0 (column 1) and line 2 (column 1) show
    // (away from the arms of a cursor after them).
    auto shown = [&] {
        const QImage &image = w.backingImage();
        auto ink = [&](int line) {
            for (int y = line * lh; y < (line + 1) * lh; ++y)
                for (int x = 4 + cw + 2; x < 4 + 2 * cw - 2; ++x)
                    if (QColor(image.pixel(x, y)) != QColor(Qt::white))
                        return true;
            return false;
        };
        return QStringLiteral("%1%2").arg(int(ink(0))).arg(int(ink(2)));
    };
    const QString both = QStringLiteral("11");
    const QString none = QStringLiteral("00");

    w.setParenMatching(true);
    w.setCursorPosition(0, 1);
    w.handleKey(TextKey::Right, 0, 0); // now after "("
    QVERIFY(w.parenFound);
    QVERIFY(w.blinkTimer.isActive());
    QCOMPARE(w.blinkTimer.interval(), 500);
    // Drawn at the match and after the first tick, then blank and drawn in turn.
    QCOMPARE(shown(), both);
    w.paintMatchParen();
    QCOMPARE(shown(), both);
    w.paintMatchParen();
    QCOMPARE(shown(), none);
    w.paintMatchParen();
    QCOMPARE(shown(), both);
    w.paintMatchParen();
    QCOMPARE(shown(), none);

    // A move ends the blink and shows both brackets again.
    w.handleKey(TextKey::Left, 0, 0);
    QVERIFY(!w.parenFound);
    QVERIFY(!w.blinkTimer.isActive());
    QCOMPARE(shown(), both);

    // Typing the closer looks for its opener; switching off ends the blink.
    w.setCursorPosition(2, 2);
    w.handleKey(TextKey::Left, 0, 0);
    w.handleKey(TextKey::Right, 0, 0);
    QVERIFY(w.parenFound);
    QCOMPARE(w.openParenLine, 0);
    w.paintMatchParen();
    w.paintMatchParen();
    QCOMPARE(shown(), none);
    w.setParenMatching(false);
    QVERIFY(!w.parenFound);
    QVERIFY(!w.blinkTimer.isActive());
    QCOMPARE(shown(), both);
}

QTEST_MAIN(TestParenMatch)
#include "tst_parenmatch.moc"
