/*
 * Checks RegExp, a line matcher whose patterns keep groups, bars and braces as plain characters
 * and honour anchors only at the pattern's ends. table_data lists one case per row: the pattern,
 * the case flag, the line, the start index, a mode that picks match, matchAt or matchBackward, and
 * the expected validity, position and length. table builds a RegExp for each row and compares its
 * results. The other three tests measure cost through the optional budget argument of match and
 * the static workDone counter, which is read before and after calls.
 */
#include "textview/regexp.h"

#include <QTest>

// Each private slot is a QtTest test case; table runs once for each row that table_data adds.
class TestRegExp : public QObject
{
    Q_OBJECT

private slots:
    void table_data();
    void table();
    void budgetBoundsWork();
    void pathologicalPatternStaysBounded();
    void expensiveSearchStillFindsLaterMatch();
};

// Modes: "fwd" is search's forward call match(line, index, &len, true);
// "hl" the highlighter's match(line, index, &len, false); "at" search's reverse
// form matchAt(line, index, true) (pos is then index or -1); "at0" matchAt
// with indexIsStart false; "back" search's reverse call matchBackward(line,
// index, &len).
void TestRegExp::table_data()
{
    QTest::addColumn<QByteArray>("pattern");
    QTest::addColumn<bool>("caseSensitive");
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("mode");
    // Every row with an invalid pattern also expects pos -1, so an invalid RegExp is checked to
    // match nothing.
    QTest::addColumn<bool>("valid");
    // For the at modes only the sign of pos counts: a non-negative pos means matchAt must return
    // len.
    QTest::addColumn<int>("pos");
    QTest::addColumn<int>("len");

    // valid and cs default to true, so only invalid patterns and case-insensitive rows spell them
    // out.
    auto row = [](const char *name, const QByteArray &pattern, const QByteArray &line, int index,
                  const char *mode, int pos, int len, bool valid = true, bool cs = true) {
        QTest::newRow(name) << pattern << cs << line << index << QString::fromLatin1(mode) << valid
                            << pos << len;
    };
    // The explicit length keeps the NUL in the middle; built from the literal alone, the array
    // would end at it.
    const QByteArray nul("a\0c", 3);

    // Groups, bars and braces are plain characters.
    row("parens literal", "(a|b)", "x(a|b)y", 0, "fwd", 1, 5);
    // With the bar literal, "a|b" is one three-character sequence, so a lone "b" is no match.
    row("bar literal", "a|b", "b", 0, "fwd", -1, 0);
    row("bar matches itself", "a|b", "xa|b", 0, "fwd", 1, 3);
    row("braces literal", "a{2}", "aa a{2}", 0, "fwd", 3, 4);
    // Anchors only at the ends.
    row("caret at origin", "^ab", "abab", 2, "fwd", 2, 2);
    row("caret not at origin", "^ab", "xxab", 0, "fwd", -1, 0);
    // The highlighter form anchors the caret at column 0 only, so the same row fails from index 2.
    row("caret only at 0 for highlighter", "^ab", "abab", 2, "hl", -1, 0);
    row("caret at 0 for highlighter", "^#[a-z]*", "#define X", 0, "hl", 0, 7);
    row("caret no match later", "^#[a-z]*", "a #b", 0, "hl", -1, 0);
    row("forward ^x at cursor", "^x", "abxd", 2, "fwd", 2, 1);
    row("caret inside is literal", "a^b", "xa^b", 0, "fwd", 1, 3);
    row("dollar inside is literal", "a$b", "a$b", 0, "fwd", 0, 3);
    row("dollar at end anchors", "ab$", "abab", 0, "fwd", 2, 2);
    row("escaped dollar literal", "a\\$", "a$x", 0, "fwd", 0, 2);
    // The pattern is a, an escaped backslash and a final dollar; the only place "a\" ends the line
    // "a\a\" is 2, length 2.
    row("escaped backslash then anchor", "a\\\\$", "a\\a\\", 0, "fwd", 2, 2);
    row("dollar alone", "$", "abc", 0, "fwd", 3, 0);
    row("caret alone", "^", "abc", 2, "fwd", 2, 0);
    row("caret alone highlighter", "^", "abc", 2, "hl", -1, 0);
    row("empty line anchors", "^$", "", 0, "fwd", 0, 0);
    row("anchors need empty", "^$", "a", 0, "fwd", -1, 0);
    // Only the last dollar anchors; the first is a literal, so "a$" is matched up to the line's
    // end.
    row("double dollar", "a$$", "a$", 0, "fwd", 0, 2);
    // Escapes.
    row("\\b is backspace", "a\\bb", "a\bb", 0, "fwd", 0, 3);
    row("\\b no word boundary", "\\bx", "x", 0, "fwd", -1, 0);
    row("\\S means \\s", "\\S", "ab c", 0, "fwd", 2, 1);
    row("\\S no non-blank", "\\S", "ab", 0, "fwd", -1, 0);
    row("\\s set", "\\s+", "a \t\v\f\r\nb", 0, "fwd", 1, 6);
    row("\\D means \\d", "\\D", "x5", 0, "fwd", 1, 1);
    row("\\1 is the digit", "\\1", "a1", 0, "fwd", 1, 1);
    row("\\T is tab", "\\T", "a\tb", 0, "fwd", 1, 1);
    row("\\a bell", "\\a", "x\ay", 0, "fwd", 1, 1);
    row("\\x hex", "\\x41", "zA", 0, "fwd", 1, 1);
    row("\\x four digits", "\\x0041", "zA", 0, "fwd", 1, 1);
    // The escape reads hex digits, here all three, so 41B forms one code and the pattern never
    // matches "AB"; a non-hex letter ends the digits, as the next row shows.
    row("\\x takes up to four", "\\x41B", "AB", 0, "fwd", -1, 0);
    row("\\x stops at non-hex", "\\x41G", "AG", 0, "fwd", 0, 2);
    row("\\x alone is NUL", "a\\x", nul, 0, "fwd", 0, 2);
    row("\\0 octal", "\\0101", "zA", 0, "fwd", 1, 1);
    // "c" is not an octal digit, so the escape is a NUL followed by "c", found at 1 in "a", NUL,
    // "c".
    row("\\0 alone is NUL", "\\0c", nul, 0, "fwd", 1, 2);
    row("dot matches NUL", "a.c", nul, 0, "fwd", 0, 3);
    row("escaped dot", "a\\.c", "abc a.c", 0, "fwd", 4, 3);
    row("trailing backslash", "a\\", "a\\", 0, "fwd", 0, 2);
    // Sets.
    row("bracket first in set", "[]a]", "x]", 0, "fwd", 1, 1);
    row("negated bracket first", "[^]a]", "]ab", 0, "fwd", 2, 1);
    row("trailing dash", "[a-]", "x-", 0, "fwd", 1, 1);
    row("leading dash", "[-a]", "x-", 0, "fwd", 1, 1);
    // A reversed range adds nothing but leaves the set valid; other members of the set stay, as
    // the next row shows.
    row("reversed range empty", "[z-a]", "m", 0, "fwd", -1, 0);
    row("reversed range others kept", "[z-ax]", "mx", 0, "fwd", 1, 1);
    row("negated range", "[^a-z]", "ab1", 0, "fwd", 2, 1);
    row("escape in set", "[\\]]", "a]", 0, "fwd", 1, 1);
    row("class in set", "[x\\d]+", "a5x6", 0, "fwd", 1, 3);
    row("unterminated set", "[abc", "[abc", 0, "fwd", -1, 0, false);
    row("empty set invalid", "[]", "[]", 0, "fwd", -1, 0, false);
    row("negated empty invalid", "[^]", "[^]", 0, "fwd", -1, 0, false);
    // Misplaced quantifiers make the pattern invalid.
    row("star first", "*a", "*a", 0, "fwd", -1, 0, false);
    row("plus alone", "+", "+", 0, "fwd", -1, 0, false);
    row("double star", "a**", "aa", 0, "fwd", -1, 0, false);
    row("plus star", "a+*", "aa", 0, "fwd", -1, 0, false);
    row("star question", "a*?", "aa", 0, "fwd", -1, 0, false);
    // A star after a lone caret has nothing to repeat, while a dollar that is not at the end is a
    // literal that a star may follow.
    row("star after anchor", "^*", "*", 0, "fwd", -1, 0, false);
    row("escaped star fine", "\\*a", "*a", 0, "fwd", 0, 2);
    row("star after literal dollar", "$*x", "$$x", 0, "fwd", 0, 3);
    // Case folding of literals only.
    row("fold ascii", "abc", "xAbC", 0, "fwd", 1, 3, true, false);
    row("fold latin1", "\\xe9t\\xe9", "\xc9T\xc9", 0, "fwd", 0, 3, true, false);
    row("no fold when sensitive", "abc", "ABC", 0, "fwd", -1, 0);
    // Case folding reaches literals only: "[a-z]" still passes over "A" and "B" when
    // case-insensitive.
    row("set not folded", "[a-z]", "ABc", 0, "fwd", 2, 1, true, false);
    row("negated set not folded", "[^a]", "Ab", 0, "fwd", 0, 1, true, false);
    // Greedy matching with backtracking, leftmost.
    row("empty match leftmost", "a*", "baaa", 0, "fwd", 0, 0);
    row("plus", "a+", "baaa", 0, "fwd", 1, 3);
    row("optional", "ba?c", "bc", 0, "fwd", 0, 2);
    row("backtrack star", "a*ab", "aaab", 0, "fwd", 0, 4);
    // The star takes all it can and gives back to the last "y", at 4, so the match spans 5
    // characters.
    row("greedy dot star", "x.*y", "xaybyz", 0, "fwd", 0, 5);
    row("number", "[0-9]+\\.?[0-9]*", "v12.5x", 0, "fwd", 1, 4);
    row("empty pattern", "", "abc", 1, "fwd", 1, 0);
    // The index may equal the line length, where an empty match is still found; one past it finds
    // nothing.
    row("empty match at end", "a*", "bb", 2, "fwd", 2, 0);
    row("index past end", "a*", "bb", 3, "fwd", -1, 0);
    row("from index", "ab", "abab", 1, "fwd", 2, 2);
    // Search's reverse form: a match starting exactly at p.
    row("at: exact", "ab", "abab", 2, "at", 2, 2);
    row("at: not here", "ab", "abab", 1, "at", -1, 0);
    row("at: caret at p", "^a", "xxa", 2, "at", 2, 1);
    // With indexIsStart false the caret holds only at column 0, so the same place fails.
    row("at: caret only at 0", "^a", "xxa", 2, "at0", -1, 0);
    row("at: caret at 0", "^a", "ab", 0, "at0", 0, 1);
    row("at: greedy length", "a*", "baa", 1, "at", 1, 2);
    row("at: empty length", "a*", "baa", 0, "at", 0, 0);
    // Search's reverse call: the greatest start at or before the index.
    row("back: greatest start", "ab", "abab", 3, "back", 2, 2);
    row("back: not after the index", "ab", "abab", 1, "back", 0, 2);
    row("back: caret matches there", "^b", "abab", 3, "back", 3, 1);
    row("back: empty at the end", "a*$", "aab", 3, "back", 3, 0);
    // The empty match at 3 lies after the index, and no start at or before 2 can reach the end
    // across "b".
    row("back: the end is needed", "a*$", "aab", 2, "back", -1, 0);
    row("back: the match runs past the index", "a+b", "aab", 0, "back", 0, 3);
    // The start at 4 fails for lack of the digit after "xa", so the search goes on down to 0.
    row("back: before the needed run's last place", "xa[0-9]", "xa1 xa", 5, "back", 0, 3);
    row("back: nothing", "x", "abc", 3, "back", -1, 0);
    // Patterns of 64 atoms and more take the engine's other path.
    const QByteArray stars70 = QByteArray("a*").repeated(70);
    const QByteArray options70 = QByteArray("a?").repeated(70);
    // From 1 the stars take "aaa", then give back one "a" so that "ab" can match: length 4.
    row("long: stars give back to the last atom", stars70 + "ab", "xaaab", 0, "fwd", 1, 4);
    // From 1, "ba" is followed by "b", not "c"; from 3, "baa" then "c" matches, length 4.
    row("long: leftmost start", "b" + options70 + "c", "xbabaac", 0, "fwd", 3, 4);
    row("long: each option takes one", "b" + options70, "baaa", 0, "fwd", 0, 4);
    row("long: anchored at the end", stars70 + "$", "abaa", 0, "fwd", 2, 2);
    row("long: literal", QByteArray("xy").repeated(40), "x" + QByteArray("xy").repeated(41), 0,
        "fwd", 1, 80);
    row("long: highlighter's caret", "^" + stars70 + "b", "aab", 1, "hl", -1, 0);
    row("long: at", "b" + options70 + "c", "babaac", 2, "at", 2, 4);
    row("long: not at", "b" + options70 + "c", "babaac", 0, "at", -1, 0);
    row("long: back", "b" + options70 + "c", "babaac", 5, "back", 2, 4);
    // From 3 the pattern takes "aa" to the end; from 2 every start must cross the "b" before the
    // end, so nothing is found.
    row("long: back to the end", stars70 + "$", "aabaa", 3, "back", 3, 2);
    row("long: back, the end out of reach", stars70 + "$", "aabaa", 2, "back", -1, 0);
}

void TestRegExp::table()
{
    QFETCH(QByteArray, pattern);
    QFETCH(bool, caseSensitive);
    QFETCH(QByteArray, line);
    QFETCH(int, index);
    QFETCH(QString, mode);
    QFETCH(bool, valid);
    QFETCH(int, pos);
    QFETCH(int, len);

    const RegExp rx(pattern, caseSensitive);
    QCOMPARE(rx.isValid(), valid);
    // "at" passes indexIsStart true and "at0" false; either way the result is a length or -1.
    if (mode.startsWith(QLatin1String("at"))) {
        const int got = rx.matchAt(line, index, mode == QLatin1String("at"));
        QCOMPARE(got, pos < 0 ? -1 : len);
        return;
    }
    // -7 is no length that any row expects, so a match that leaves the length unwritten fails the
    // compare.
    int gotLen = -7;
    const int got = mode == QLatin1String("back")
            ? rx.matchBackward(line, index, &gotLen)
            : rx.match(line, index, &gotLen, mode == QLatin1String("fwd"));
    QCOMPARE(got, pos);
    if (pos >= 0)
        QCOMPARE(gotLen, len);
}

void TestRegExp::budgetBoundsWork()
{
    const RegExp rx("a*a*a*a*b");
    // 400 "a", then "c" at 400, "a" at 401 and "b" at 402: the only match is "ab" at 401.
    const QByteArray line = QByteArray(400, 'a') + 'c' + "ab";
    int len = 0;
    QCOMPARE(rx.match(line, 0, &len), 401);
    QCOMPARE(len, 2);
    // A budget of 100 is spent long before the 400 failing starts are through, so the call gives
    // up with -1 and the budget ends negative.
    qint64 budget = 100;
    QCOMPARE(rx.match(line, 0, &len, true, &budget), -1);
    QVERIFY(budget < 0);
    // With no budget at all even the single "c" at 400 is not reached.
    qint64 none = 0;
    QCOMPARE(RegExp("c").match(line, 0, &len, true, &none), -1);
}

// A pattern that backtracking would take forever over on a long line costs a
// call work in proportion to the line and the pattern: the work done is
// counted, whatever the machine's speed.
void TestRegExp::pathologicalPatternStaysBounded()
{
    const QByteArray line(200000, 'a');
    // Ending in a plain "b", the pattern is rejected by the scan for it; ending
    // in a set, it is run over the whole line.
    for (const char *last : {"b", "[bc]"}) {
        QByteArray pattern;
        for (int i = 0; i < 20; ++i)
            pattern += "a*";
        pattern += last;
        const RegExp rx(pattern);
        // workDone is a running total over all RegExp calls, so each call's work is the difference
        // of two readings.
        const qint64 start = RegExp::workDone();
        QCOMPARE(rx.match(line, 0, nullptr, false), -1);
        const qint64 middle = RegExp::workDone();
        // matchAt tries the one start at 5 and must fail within the same bound.
        QCOMPARE(rx.matchAt(line, 5, true), -1);
        const qint64 matchWork = middle - start;
        const qint64 atWork = RegExp::workDone() - middle;
        // Two units of work per character: 400000 for this line.
        const qint64 bound = 2 * line.size();
        QVERIFY2(matchWork <= bound && atWork <= bound,
                 qPrintable(QStringLiteral("%1: match %2, matchAt %3")
                                    .arg(QLatin1String(last))
                                    .arg(matchWork)
                                    .arg(atWork)));
    }
}

// Fails from the first start take long without remembered states; the match
// further on must still be found.
void TestRegExp::expensiveSearchStillFindsLaterMatch()
{
    const RegExp rx("a*a*a*b");
    // Index 3000 is "x", so every start from 0 to 2999 fails there; the match is "aab" at 3001.
    const QByteArray line = QByteArray(3000, 'a') + "xaab";
    int len = 0;
    QCOMPARE(rx.match(line, 0, &len), 3001);
    QCOMPARE(len, 3);
}

// Only RegExp is exercised, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(TestRegExp)
#include "tst_regexp.moc"
