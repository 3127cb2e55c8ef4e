// Find and replace: the search over lines without a window, then Find, Find
// Again, Replace, Replace All and Replace Again of a widget through their
// dialogs (driven by keys), the questions they ask, the histories, and the
// commands a learned macro receives.
#include "scriptedprompter.h"
#include "textviewutil.h"
#include "textview/colortextwidget.h"
#include "textview/linestore.h"
#include "textview/macrorecorder.h"
#include "textview/regexp.h"
#include "textview/search.h"
#include "textview/searchreplace.h"
#include "textview/textmodel.h"
#include "textview/xselection.h"

#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QRadioButton>
#include <QtTest>

#include <functional>

namespace {

// A list of Latin-1 texts.
QStringList texts(std::initializer_list<const char *> list)
{
    QStringList out;
    for (const char *text : list)
        out << QString::fromLatin1(text);
    return out;
}

QString hitText(const SearchHit &hit)
{
    if (!hit.found())
        return QStringLiteral("-");
    return QStringLiteral("%1.%2+%3").arg(hit.line).arg(hit.col).arg(hit.length);
}

// Fills a Find or Replace dialog and accepts it with Return. Options: "r"
// reverse, "a" all, "c" case-sensitive, "e" regular expression.
void fill(QDialog *dialog, const QString &pattern, const QString &replacement,
          const QString &options)
{
    // The edit is cleared first because a Find dialog can open with the last found match already
    // in it.
    auto *search = dialog->findChild<QLineEdit *>(QStringLiteral("search"));
    search->clear();
    QTest::keyClicks(search, pattern);
    // Only the Replace dialog has this edit; in Find the lookup gives null and typing is skipped.
    if (auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("replacement")))
        QTest::keyClicks(edit, replacement);
    auto button = [&](const char *name) {
        return dialog->findChild<QAbstractButton *>(QLatin1String(name));
    };
    // Reverse and all are only ever checked here, so the dialog's own choice stays when a row
    // names neither; case and regex are set both ways, so the row alone decides them.
    if (options.contains(QLatin1Char('r')))
        button("reverse")->setChecked(true);
    if (options.contains(QLatin1Char('a')))
        button("all")->setChecked(true);
    button("case")->setChecked(options.contains(QLatin1Char('c')));
    button("regex")->setChecked(options.contains(QLatin1Char('e')));
    // Return in the search edit accepts the dialog, which then runs the search or replace.
    QTest::keyClick(search, Qt::Key_Return);
}

// Keeps one line of text per macro call, so a test can compare a whole run as one list. A find
// becomes "5", the pattern, then the direction, case and regex as digits; a replace becomes "7",
// both texts and the same digits; other commands give their code, followed by the text when there
// is one.
class Recorder : public MacroRecorder
{
public:
    void addKeystroke(int key, int, int) override { log << QStringLiteral("key %1").arg(key); }
    void addCommand(int code) override { log << QString::number(code); }
    void addCommand(int code, const QString &text) override
    {
        log << QStringLiteral("%1 %2").arg(code).arg(text);
    }
    void addFindCommand(const FindRequest &r) override
    {
        log << QStringLiteral("5 %1 %2%3%4")
                        .arg(r.pattern)
                        .arg(r.direction)
                        .arg(int(r.caseSensitive))
                        .arg(int(r.regularExpression));
    }
    void addReplaceCommand(const ReplaceRequest &r) override
    {
        // The two-string arg fills %1 and %2 in one pass; direction, case and regex then fill %3
        // to %5.
        log << QStringLiteral("7 %1 %2 %3%4%5")
                        .arg(r.pattern, r.replacement)
                        .arg(r.direction)
                        .arg(int(r.caseSensitive))
                        .arg(int(r.regularExpression));
    }
    QStringList log;
};

// A column of a line whose run of "a" is `run` long: a sum of numbers, "R"
// (the run) and "M" (half of it), such as "R+1-M".
int column(const QString &spec, int run)
{
    // Appending '+' to spec closes the last term too. Trace with run 10 and "R+1-M": R adds 10, 1
    // adds 1, and the minus before M subtracts 5, giving 6.
    int value = 0;
    int sign = 1;
    QString term;
    for (const QChar c : spec + QLatin1Char('+')) {
        if (c != QLatin1Char('+') && c != QLatin1Char('-')) {
            term += c;
            continue;
        }
        // Any other term goes through toInt: a number, or 0 for an empty term.
        const int n = term == QLatin1String("R") ? run
                : term == QLatin1String("M")     ? run / 2
                                                 : term.toInt();
        value += sign * n;
        // The operator just read gives the sign of the term that follows it.
        sign = c == QLatin1Char('-') ? -1 : 1;
        term.clear();
    }
    return value;
}

} // namespace

class TestSearch : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void searchLines_data();
    void searchLines();
    void reverseRegexOverALongLine();
    void regexOverALineOfMillions();
    void manyStarsOverLongLines_data();
    void manyStarsOverLongLines();

    void throughTheDialogs_data();
    void throughTheDialogs();
    void replaceAllIsUndoneOneReplacementAtATime();
    void replaceAllOfEmptyMatchesByNothingLeavesNoEmptySteps();
    void replaceAllInAReadOnlyPaneEnds();
    void findInOutputLeavesItPacked();
    void historyRecall();
    void acceleratorsWinOverTheSearchEdit();
    void learnedMacroGetsTheCommands();

private:
    // Made in init and deleted in cleanup, so each test starts with a widget of its own.
    ColorTextWidget *w = nullptr;
    // Every test answers the questions it expects; any other one fails it.
    ScriptedPrompter *prompter = nullptr;
};

void TestSearch::init()
{
    // A fresh prompter per test: answers queued by one test are never taken by another, and
    // cleanup checks that none was left unused.
    prompter = new ScriptedPrompter;
    w = new ColorTextWidget(nullptr, "search", QStringLiteral("bgcolor white\n"), nullptr);
    w->resize(300, 160);
    w->show();
    // Active before a dialog comes, which must not lose the activation to it.
    QVERIFY(QTest::qWaitForWindowActive(w));
    // The X selection is emptied so a match from an earlier test cannot carry over into this one.
    XSelection::setText(QString());
}

void TestSearch::cleanup()
{
    // The widget is deleted first; then any answer that was queued but never asked fails the test,
    // before the prompter is freed.
    delete w;
    w = nullptr;
    verifyAllAnswered(*prompter);
    delete prompter;
    prompter = nullptr;
}

void TestSearch::searchLines_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("pattern");
    // "c" case-sensitive, "e" regular expression, "r" reverse, "s" pass over
    // an empty match at the start.
    QTest::addColumn<QString>("options");
    QTest::addColumn<QString>("start"); // line.column
    QTest::addColumn<QString>("skip"); // reverse: columns passed over on the start line
    QTest::addColumn<QString>("found"); // line.column+length, or "-"

    // Rows separate a text's lines with '|': "abc|xyz|one" has three lines, and its "one" is found
    // at 2.0+3.
    auto row = [](const char *tag, const char *text, const char *pattern, const char *options,
                  const char *start, const char *skip, const char *found) {
        QTest::newRow(tag) << QString::fromLatin1(text) << QString::fromLatin1(pattern)
                           << QString::fromLatin1(options) << QString::fromLatin1(start)
                           << QString::fromLatin1(skip) << QString::fromLatin1(found);
    };
    row("plain from the start", "one two one", "one", "", "0.0", "", "0.0+3");
    // From column 1 the "one" at column 0 lies behind, so the hit is the next one, at 8.
    row("plain at or after the column", "one two one", "one", "", "0.1", "", "0.8+3");
    row("on a later line", "abc|xyz|one", "one", "", "0.1", "", "2.0+3");
    row("letters fold", "x One", "oNE", "", "0.0", "", "0.2+3");
    row("Latin-1 letters fold", "caf\xe9!", "CAF\xc9", "", "0.0", "", "0.0+4");
    row("case-sensitive", "x One one", "one", "c", "0.0", "", "0.6+3");
    row("not there", "abc|def", "xyz", "", "0.0", "", "-");
    // An empty pattern finds nothing, although an empty RegExp matches the empty string.
    row("empty pattern", "abc", "", "", "0.0", "", "-");
    // Column 5 lies past the end of "abc", so the search goes on to the next line and finds "ab"
    // at 1.1.
    row("start beyond the line end", "abc|zab", "ab", "", "0.5", "", "1.1+2");
    // Reverse returns the greatest start at or before the column whose match fits in the line: in
    // "aaaa" from 4, that is 2.
    row("reverse: the last at or before", "aaaa", "aa", "r", "0.4", "", "0.2+2");
    // The match only has to start at or before the column; "abc" at 3 runs on to 6, past column 4.
    row("reverse: may reach past the column", "abcabc", "abc", "r", "0.4", "", "0.3+3");
    row("reverse: then the lines above", "xab|zz|cd", "ab", "r", "2.1", "", "0.1+2");
    row("reverse beyond the line end", "xab|ab", "ab", "r", "1.5", "", "0.1+2");
    // The skip range 2-4 is the selected match, so it is passed over and the next start down, 1,
    // is returned.
    row("reverse passes over the selected match", "aaaa", "aa", "r", "0.4", "2-4", "0.1+2");
    row("reverse pass at column 0", "ab ab|aa", "aa", "r", "1.2", "0-2", "-");
    row("reverse pass leaves the line", "ab|aa", "ab", "r", "1.2", "0-2", "0.0+2");
    row("regex: ^ matches at the start column", "axbx", "^x", "e", "0.1", "", "0.1+1");
    row("regex: ^ only there on the start line", "abxcx|xy", "^x", "e", "0.3", "", "1.0+1");
    row("regex: the length matched", "a12345b", "[0-9]+", "e", "0.0", "", "0.1+5");
    row("regex: case folds literals", "xabc", "A.C", "e", "0.0", "", "0.1+3");
    row("regex: groups and counts are literal", "x(ab){2}", "(ab){2}", "e", "0.0", "", "0.1+7");
    row("regex: invalid matches nothing", "*a", "*a", "e", "0.0", "", "-");
    // In reverse the match must begin at the column, so from 3 it is the last "b" alone, not the
    // run from 1.
    row("regex reverse: starting exactly there", "abbb", "b+", "er", "0.3", "", "0.3+1");
    row("regex reverse: from the last character", "abab|z", "ab", "er", "1.0", "", "0.2+2");
    row("regex reverse: ^ at the position", "xaxb", "^x", "er", "0.3", "", "0.2+1");
    // From 5, the start at 4 lacks the digit after "ab", so the search goes down to "ab1" at 0.
    row("regex reverse: not past the last run it needs", "ab12ab", "ab[0-9]", "er", "0.5", "",
        "0.0+3");
    row("regex reverse: nothing without that run", "a1b2", "ab[0-9]", "er", "0.4", "", "-");
    row("empty match", "ab", "x*", "e", "0.0", "", "0.0+0");
    // "s" passes over the empty match at the start, and the next empty match is at column 1.
    row("empty match passed over", "ab", "x*", "es", "0.0", "", "0.1+0");
    row("empty match at the end passed over", "ab|c", "x*", "es", "0.2", "", "1.0+0");
    row("empty match passed over in reverse", "ab", "x*", "ers", "0.1", "", "0.0+0");
    // Only an empty match is passed over; "x" has length 1 and is kept.
    row("a longer match is not passed over", "xa", "x*", "es", "0.0", "", "0.0+1");
}

void TestSearch::searchLines()
{
    QFETCH(QString, text);
    QFETCH(QString, pattern);
    QFETCH(QString, options);
    QFETCH(QString, start);
    QFETCH(QString, skip);
    QFETCH(QString, found);

    const TableLines lines(text);
    const TextSearch search(pattern, options.contains(QLatin1Char('c')),
                            options.contains(QLatin1Char('e')));
    // "2-4" gives a skipped range from 2 to 4; an empty skip gives -1 for both ends.
    const int skipFrom = skip.isEmpty() ? -1 : skip.section(QLatin1Char('-'), 0, 0).toInt();
    const int skipTo = skip.isEmpty() ? -1 : skip.section(QLatin1Char('-'), 1, 1).toInt();
    // The arguments are the lines, the start line and column, the direction, the range passed
    // over, and whether an empty match at the start is passed over.
    const SearchHit hit = search.find(lines, start.section(QLatin1Char('.'), 0, 0).toInt(),
                                      start.section(QLatin1Char('.'), 1, 1).toInt(),
                                      options.contains(QLatin1Char('r')), skipFrom, skipTo,
                                      options.contains(QLatin1Char('s')));
    QCOMPARE(hitText(hit), found);
}

// A reverse search must not look through the rest of the line again for
// each position it tries, or a long line freezes it: the work of the
// expression stays in proportion to the line.
void TestSearch::reverseRegexOverALongLine()
{
    const QByteArray text = "foo1" + QByteArray(20000, 'f') + "foo2";
    const TableLines lines(QString::fromLatin1(text));
    const TextSearch search(QStringLiteral("foo[0-9]"), true, true);
    const qint64 before = RegExp::workDone();
    // From column 10000 the only start at or before it is "foo1" at 0.
    QCOMPARE(hitText(search.find(lines, 0, 10000, true)), QStringLiteral("0.0+4"));
    QCOMPARE(hitText(search.find(lines, 0, int(text.size()), true)), QStringLiteral("0.20004+4"));
    const qint64 work = RegExp::workDone() - before;
    // Both searches together may cost at most four units per byte, about 80000 here.
    QVERIFY2(work <= 4 * text.size(), qPrintable(QString::number(work)));
}

// A regular expression walks a long line in a few steps a character and
// finds the match that stands at its end.
void TestSearch::regexOverALineOfMillions()
{
    // Two million "a" and then "foo": the line is 2000003 characters long.
    const TableLines lines(QString(2000000, QLatin1Char('a')) + QStringLiteral("foo"));
    for (const char *pattern : {"a+foo", ".*foo"}) {
        const TextSearch search(QString::fromLatin1(pattern), true, true);
        // Either pattern matches from column 0 to the end, length 2000003.
        QCOMPARE(hitText(search.find(lines, 0, 0, false)), QStringLiteral("0.0+2000003"));
    }
    const TextSearch search(QStringLiteral("a+foo"), true, true);
    // From the line end, the greatest start that still reaches "foo" is the last "a", at 1999999,
    // with length 4.
    QCOMPARE(hitText(search.find(lines, 0, 2000003, true)), QStringLiteral("0.1999999+4"));
    // From column 10 the match starts there and runs to the end: 2000003 - 10 = 1999993.
    QCOMPARE(hitText(search.find(lines, 0, 10, true)), QStringLiteral("0.10+1999993"));
}

// Expressions whose starred atoms all match the long run of "a" that fills a
// line: a matcher that tries the ways to share the run among them one by one
// takes time beyond any bound. Each search finds what it finds on the same
// line with a short run, at the place that the run's length moves it to.
void TestSearch::manyStarsOverLongLines_data()
{
    QTest::addColumn<QByteArray>("pattern");
    QTest::addColumn<int>("run"); // the "a" that begin the line
    QTest::addColumn<QByteArray>("ending"); // what follows them
    QTest::addColumn<bool>("reverse");
    QTest::addColumn<QString>("from"); // the start column, as column() reads it
    QTest::addColumn<QString>("found"); // "column:length" so, or "-"

    QByteArray stars59;
    for (int i = 0; i < 59; ++i)
        stars59 += "a*";
    const QByteArray stars8 = "a*a*a*a*a*a*a*a*c";
    auto row = [](const char *name, const QByteArray &pattern, int run, const char *ending,
                  bool reverse, const char *from, const char *found) {
        QTest::newRow(name) << pattern << run << QByteArray(ending) << reverse
                            << QString::fromLatin1(from) << QString::fromLatin1(found);
    };
    // A run of 1.2 million is far beyond trying the ways to share it one by
    // one. The longer runs take their full length in an optimised build only:
    // instrumented builds run some ten times slower, and there they are as
    // long as the first one.
#ifdef NDEBUG
    const int mb7 = 7000000;
    const int mb17 = 17000000;
#else
    const int mb7 = 1200000;
    const int mb17 = 1200000;
#endif
    // This run length is the same in every build.
    const int mb1 = 1200000;
    // The "b" stops every start inside the run, so the only match is the "c" at R+1, with all
    // stars empty.
    row("59 stars, forward", stars59 + "c", mb1, "bc", false, "0", "R+1:1");
    row("59 stars, reverse from the end", stars59 + "c", mb1, "bc", true, "R+2", "R+1:1");
    // From the middle, no start at or before it can cross the "b", so nothing is found.
    row("59 stars, reverse from the middle", stars59 + "c", mb1, "bc", true, "M", "-");
    // With "c" straight after the run, the whole line matches, length R+1.
    row("8 stars, forward", stars8, mb7, "c", false, "0", "0:R+1");
    row("8 stars, forward from the middle", stars8, mb7, "c", false, "M", "M:R+1-M");
    // From the line end, the greatest start is the "c" itself, at R.
    row("8 stars, reverse from the end", stars8, mb7, "c", true, "R+1", "R:1");
    row("8 stars, reverse from the middle", stars8, mb7, "c", true, "M", "M:R+1-M");
    row("2 stars, forward", "a*a*c", mb17, "c", false, "0", "0:R+1");
    row("2 stars, reverse from the middle", "a*a*c", mb17, "c", true, "M", "M:R+1-M");
}

void TestSearch::manyStarsOverLongLines()
{
    QFETCH(QByteArray, pattern);
    QFETCH(int, run);
    QFETCH(QByteArray, ending);
    QFETCH(bool, reverse);
    QFETCH(QString, from);
    QFETCH(QString, found);

    const TextSearch search(QString::fromLatin1(pattern), true, true);
    // Each row runs twice: first on a run of 10, where the expected place is easy to check by
    // hand, then on the long run. For "8 stars, forward from the middle" with 10, the search
    // starts at 5 and wants "0.5+6".
    for (const int length : {10, run}) {
        TextModel line;
        // A one-line model holding the run and its ending is the text searched.
        line.setText(QByteArray(length, 'a') + ending);
        QString want = QStringLiteral("-");
        if (found != want) {
            want = QStringLiteral("0.%1+%2")
                           .arg(column(found.section(QLatin1Char(':'), 0, 0), length))
                           .arg(column(found.section(QLatin1Char(':'), 1), length));
        }
        QCOMPARE(hitText(search.find(line, 0, column(from, length), reverse)), want);
    }
}

void TestSearch::throughTheDialogs_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("cursor");
    // "find:PATTERN:OPTIONS", "again", "replace:PATTERN:REPLACEMENT:OPTIONS",
    // "replaceAgain"; options as in fill().
    QTest::addColumn<QStringList>("operations");
    QTest::addColumn<QStringList>("answers"); // to the boxes, in order
    QTest::addColumn<QString>("expectText");
    QTest::addColumn<QString>("expectCursor");
    // "line.column-line.column text": the range and text selected at the end, or empty when
    // nothing is selected.
    QTest::addColumn<QString>("expectSelection");
    QTest::addColumn<QStringList>("boxes"); // the captions asked

    // The captions of the two boxes a search can raise: whether to go on past the end, and that
    // nothing was found.
    const QString cont = QStringLiteral("Continue");
    const QString none = QStringLiteral("Text Not Found");
    QTest::newRow("find selects and moves to the end")
            << "x one y"
            << "0.0" << texts({"find:one:"}) << QStringList() << "x one y"
            << "0.5"
            << "0.2-0.5 one" << QStringList();
    // Again finds nothing after "one", asks whether to continue from the top, and with OK finds
    // the same "one" again.
    QTest::newRow("the only occurrence behind: continue from the top")
            << "x one y"
            << "0.0" << texts({"find:one:", "again"}) << texts({"OK"}) << "x one y"
            << "0.5"
            << "0.2-0.5 one" << QStringList{cont};
    QTest::newRow("continuing declined")
            << "x one y|two"
            << "1.1" << texts({"find:one:"}) << texts({"Cancel"}) << "x one y|two"
            << "1.1"
            << "" << QStringList{cont};
    // After the continue box is answered the rest of the text is searched too, and a single
    // not-found box follows.
    QTest::newRow("not found: said once")
            << "abc"
            << "0.0" << texts({"find:zzz:"}) << texts({"OK", "OK"}) << "abc"
            << "0.0"
            << "" << QStringList{cont, none};
    // The first reverse find selects 2-4; Again passes over that selection and takes the "aa" at
    // 1, leaving the cursor at its end, 3.
    QTest::newRow("reverse aa in aaaa, then again")
            << "aaaa"
            << "0.4" << texts({"find:aa:r", "again"}) << QStringList() << "aaaa"
            << "0.3"
            << "0.1-0.3 aa" << QStringList();
    QTest::newRow("reverse from beyond the line end")
            << "ab x|ab"
            << "1.5" << texts({"find:ab:r"}) << QStringList() << "ab x|ab"
            << "0.2"
            << "0.0-0.2 ab" << QStringList();
    QTest::newRow("reverse from the top: continue from the end")
            << "xab|ab"
            << "0.0" << texts({"find:ab:r"}) << texts({"OK"}) << "xab|ab"
            << "1.2"
            << "1.0-1.2 ab" << QStringList{cont};
    QTest::newRow("regex ^x at the cursor")
            << "axbx"
            << "0.1" << texts({"find:^x:e"}) << QStringList() << "axbx"
            << "0.2"
            << "0.1-0.2 x" << QStringList();
    QTest::newRow("case-sensitive find skips other cases")
            << "ONE one"
            << "0.0" << texts({"find:one:c"}) << QStringList() << "ONE one"
            << "0.7"
            << "0.4-0.7 one" << QStringList();
    // With an empty pattern, find, again and replace all do nothing and ask nothing.
    QTest::newRow("empty pattern: nothing, silently")
            << "abc"
            << "0.1" << texts({"find::", "again", "replace:::"}) << QStringList() << "abc"
            << "0.1"
            << "" << QStringList();
    // Empty matches lie at 0.0, 0.1, 0.2 and then 1.0; each Again steps past the last empty match
    // instead of finding it again.
    QTest::newRow("empty matches: again walks on")
            << "ab|c"
            << "0.0" << texts({"find:x*:e", "again", "again", "again"}) << QStringList() << "ab|c"
            << "1.0"
            << "" << QStringList();
    QTest::newRow("replace forward, then again")
            << "a b a"
            << "0.0" << texts({"replace:a:zz:", "replaceAgain"}) << QStringList() << "zz b zz"
            << "0.7"
            << "" << QStringList();
    // The find selects the first "a"; the replace then takes the next one, at 2.
    QTest::newRow("replace acts on the next occurrence after a find")
            << "a a a"
            << "0.0" << texts({"find:a:", "replace:a:z:"}) << QStringList() << "a z a"
            << "0.3"
            << "" << QStringList();
    QTest::newRow("replace reverse")
            << "a b a"
            << "0.5" << texts({"replace:a:z:r"}) << QStringList() << "a b z"
            << "0.5"
            << "" << QStringList();
    // Replace all starts from the top whatever the cursor, and inserted text is not searched
    // again: three "a" become six, not more.
    QTest::newRow("replace all a by aa in aaa")
            << "aaa"
            << "0.1" << texts({"replace:a:aa:a"}) << QStringList() << "aaaaaa"
            << "0.6"
            << "" << QStringList();
    QTest::newRow("replace all over lines, case folded")
            << "Ab x|y ab"
            << "1.0" << texts({"replace:ab:c:a"}) << QStringList() << "c x|y c"
            << "1.3"
            << "" << QStringList();
    QTest::newRow("replace all: not found, said once")
            << "abc"
            << "0.0" << texts({"replace:q:z:a"}) << texts({"OK"}) << "abc"
            << "0.0"
            << "" << QStringList{none};
    QTest::newRow("replace all with an empty pattern: not found")
            << "abc"
            << "0.0" << texts({"replace::z:a"}) << texts({"OK"}) << "abc"
            << "0.0"
            << "" << QStringList{none};
    // An empty match is replaced at every place, line ends included, and the search steps one
    // character on after each, so it ends.
    QTest::newRow("replace all of empty matches steps on")
            << "ab|c"
            << "0.0" << texts({"replace:x*:-:ae"}) << QStringList() << "-a-b-|-c-"
            << "1.3"
            << "" << QStringList();
    // "xx" is removed in one replacement, the empty matches left change nothing, and "a" remains.
    QTest::newRow("replace all of matches by nothing ends")
            << "xxa"
            << "0.0" << texts({"replace:x*::ae"}) << QStringList() << "a"
            << "0.1"
            << "" << QStringList();
    // Replace Again repeats the replace all from the top: "abb" has two "b", which become four.
    QTest::newRow("replace all again replaces from the top")
            << "ab"
            << "0.2" << texts({"replace:b:bb:a", "replaceAgain"}) << QStringList() << "abbbb"
            << "0.5"
            << "" << QStringList();
    // Each replacement of an empty match moves on by one character, so three steps put one "-"
    // before, between and after the letters.
    QTest::newRow("single replace of an empty match, again")
            << "ab"
            << "0.0" << texts({"replace:x*:-:e", "replaceAgain", "replaceAgain"}) << QStringList()
            << "-a-b-"
            << "0.5"
            << "" << QStringList();
}

void TestSearch::throughTheDialogs()
{
    QFETCH(QString, text);
    QFETCH(QString, cursor);
    QFETCH(QStringList, operations);
    QFETCH(QStringList, answers);
    QFETCH(QString, expectText);
    QFETCH(QString, expectCursor);
    QFETCH(QString, expectSelection);
    QFETCH(QStringList, boxes);

    // The answers are queued before any operation, because the boxes open inside the calls below.
    for (const QString &answer : answers)
        prompter->answerMessage(answer);
    w->setTextBytes(unescape(text).toLatin1());
    w->setCursorPosition(cursor.section(QLatin1Char('.'), 0, 0).toInt(),
                         cursor.section(QLatin1Char('.'), 1, 1).toInt());
    for (const QString &operation : operations) {
        // Parts are split on ':', so "find::" gives an empty pattern with no options, and
        // "replace:::" gives an empty pattern and an empty replacement.
        const QStringList part = operation.split(QLatin1Char(':'));
        if (part[0] == QLatin1String("find")) {
            // withDialog gets the call that opens the dialog and the code to run on it; QVERIFY
            // needs it to report success.
            QVERIFY(withDialog([&] { w->findText(); },
                               [&](QDialog *d) { fill(d, part[1], QString(), part[2]); }));
        } else if (part[0] == QLatin1String("replace")) {
            QVERIFY(withDialog([&] { w->replaceText(); },
                               [&](QDialog *d) { fill(d, part[1], part[2], part[3]); }));
        } else if (part[0] == QLatin1String("again")) {
            w->findAgain();
        } else {
            w->replaceAgain();
        }
    }
    QCOMPARE(w->text(), unescape(expectText));
    QCOMPARE(cursorOf(*w), expectCursor);
    QCOMPARE(selectionOf(*w->model()), expectSelection);
    QStringList captions;
    for (const ScriptedPrompter::Asked &asked : prompter->asked)
        captions << asked.message.caption;
    QCOMPARE(captions, boxes);
    // A found match is the X selection, and the next Find starts with it,
    // the cursor after it and nothing selected.
    if (!expectSelection.isEmpty()) {
        QCOMPARE(XSelection::text(), w->selectedText());
        QString prefilled;
        bool unselectedAtEnd = false;
        QVERIFY(withDialog([&] { w->findText(); },
                           [&](QDialog *d) {
                               const auto *edit
                                       = d->findChild<QLineEdit *>(QStringLiteral("search"));
                               prefilled = edit->text();
                               // The edit must hold the whole match, with nothing selected and its
                               // cursor at the end.
                               unselectedAtEnd = !edit->hasSelectedText()
                                       && edit->cursorPosition() == prefilled.size();
                               // The dialog is rejected, so this extra Find changes nothing that
                               // was checked above.
                               d->reject();
                           }));
        QCOMPARE(prefilled, w->selectedText());
        QVERIFY(unselectedAtEnd);
    }
}

void TestSearch::replaceAllIsUndoneOneReplacementAtATime()
{
    w->setTextBytes("ab ab\nab");
    w->setSyntaxHighlighting(true);
    ReplaceRequest request;
    request.pattern = QStringLiteral("ab");
    request.replacement = QStringLiteral("xyz");
    // Direction 2 is replace all, the value that historyRecall reads back from the dialog's "all"
    // button.
    request.direction = 2;
    w->replaceWith(&request);
    QCOMPARE(w->text(), QStringLiteral("xyz xyz\nxyz"));
    // The model counts 6 undo entries for the three replacements, while each undoLast below takes
    // back exactly one replacement, the last made going first.
    QCOMPARE(undoCount(*w->model()), 6);
    w->undoLast();
    QCOMPARE(w->text(), QStringLiteral("xyz xyz\nab"));
    w->undoLast();
    w->undoLast();
    QCOMPARE(w->text(), QStringLiteral("ab ab\nab"));
    // Redo restores only the first replacement.
    w->redoLast();
    QCOMPARE(w->text(), QStringLiteral("xyz ab\nab"));
}

// Replacing empty matches by nothing changes nothing there: no undo step may
// stand for it, or Undo seems to do nothing, once for every character of the
// text, and a big text's history fills the memory.
void TestSearch::replaceAllOfEmptyMatchesByNothingLeavesNoEmptySteps()
{
    w->setTextBytes("xxab\ncd");
    ReplaceRequest request;
    request.pattern = QStringLiteral("x*");
    // No replacement text is set, so each match is replaced by nothing.
    request.direction = 2;
    request.regularExpression = true;
    w->replaceWith(&request);
    QCOMPARE(w->text(), QStringLiteral("ab\ncd"));
    // Only the removal of "xx" leaves an undo entry; empty matches replaced by nothing leave none.
    QCOMPARE(undoCount(*w->model()), 1);
    w->undoLast();
    QCOMPARE(w->text(), QStringLiteral("xxab\ncd"));
}

void TestSearch::replaceAllInAReadOnlyPaneEnds()
{
    w->setTextBytes("ab ab");
    w->setReadOnly(true);
    ReplaceRequest request;
    request.pattern = QStringLiteral("ab");
    request.replacement = QStringLiteral("x");
    // Replace all (2), then a single replace (0); neither may change a read-only text.
    for (int direction : {2, 0}) {
        request.direction = direction;
        w->replaceWith(&request);
        QCOMPARE(w->text(), QStringLiteral("ab ab"));
    }
    // A single replace still finds.
    QCOMPARE(selectionOf(*w->model()), QStringLiteral("0.0-0.2 ab"));
}

// Output appended to a read-only pane is kept packed; a find through it reads
// the lines where they lie and leaves them so.
void TestSearch::findInOutputLeavesItPacked()
{
    // Read-only is set before the output is appended, as the packing applies to output appended to
    // a read-only pane.
    w->setReadOnly(true);
    QString output;
    for (int i = 0; i < 200; ++i)
        output += QStringLiteral("line %1\n").arg(i);
    w->appendText(output + QStringLiteral("last\n"));
    const TextModel &m = *w->model();
    QVERIFY(m.isLinePacked(0) && m.isLinePacked(200));
    // searchText returns 0 on a hit, which it selects, and -1 when there is none; with all flags
    // off, "LAST" folds to "last".
    QCOMPARE(w->searchText(QStringLiteral("LAST"), 0, 0, false, false, false, false), 0);
    QCOMPARE(selectionOf(m), QStringLiteral("200.0-200.4 last"));
    QCOMPARE(w->searchText(QStringLiteral("^line 1$"), 200, 0, true, true, true, false), 0);
    QCOMPARE(selectionOf(m), QStringLiteral("1.0-1.6 line 1"));
    // This failed search reads through every line.
    QCOMPARE(w->searchText(QStringLiteral("absent"), 0, 0, false, false, false, false), -1);
    // Every line, read by all three searches, is still packed.
    for (int i = 0; i <= 200; ++i)
        QVERIFY2(m.isLinePacked(i), qPrintable(QString::number(i)));
}

void TestSearch::historyRecall()
{
    w->setTextBytes("three one two three");
    // Three finds: one with no options, one case-sensitive, one reverse with a regular expression;
    // "three" ends up the newest entry.
    const QStringList options = texts({"", "c", "re"});
    const QStringList patterns = texts({"one", "two", "three"});
    for (int i = 0; i < 3; ++i) {
        QVERIFY(withDialog([&] { w->findText(); },
                           [&](QDialog *d) { fill(d, patterns[i], QString(), options[i]); }));
    }
    QCOMPARE(w->searchReplace()->lastFind()->pattern, QStringLiteral("three"));

    // Up shows the newest, then older ones down to the oldest, which stays;
    // Down goes back and past the newest empties the dialog.
    QStringList seen;
    QVERIFY(withDialog(
            [&] { w->findText(); },
            [&](QDialog *d) {
                auto *edit = d->findChild<QLineEdit *>(QStringLiteral("search"));
                auto state = [&] {
                    QString s = edit->text();
                    if (d->findChild<QRadioButton *>(QStringLiteral("reverse"))->isChecked())
                        s += QLatin1String(" r");
                    if (d->findChild<QCheckBox *>(QStringLiteral("case"))->isChecked())
                        s += QLatin1String(" c");
                    if (d->findChild<QCheckBox *>(QStringLiteral("regex"))->isChecked())
                        s += QLatin1String(" e");
                    return s;
                };
                // Five Ups pass the three entries and then stay on the oldest twice; three Downs
                // return to "two c", then "three r e", then an empty dialog.
                for (Qt::Key key : {Qt::Key_Up, Qt::Key_Up, Qt::Key_Up, Qt::Key_Up, Qt::Key_Up,
                                    Qt::Key_Down, Qt::Key_Down, Qt::Key_Down}) {
                    QTest::keyClick(edit, key);
                    // Each recall also restores the options saved with its pattern, so state()
                    // records them too.
                    seen << state();
                }
                // Recalled entries stay in the history; accepting adds one more.
                QTest::keyClicks(edit, QStringLiteral("two"));
                QTest::keyClick(edit, Qt::Key_Return);
            }));
    QCOMPARE(seen, texts({"three r e", "two c", "one", "one", "one", "two c", "three r e", ""}));
    QCOMPARE(w->searchReplace()->lastFind()->pattern, QStringLiteral("two"));
    QCOMPARE(w->selectedText(), QStringLiteral("two"));

    // The Replace dialog keeps its own history and fills both texts.
    ReplaceRequest asked;
    QVERIFY(withDialog([&] { w->replaceText(); },
                       [&](QDialog *d) {
                           // Replace all of "one" by "1" becomes the newest Replace entry.
                           fill(d, QStringLiteral("one"), QStringLiteral("1"), QStringLiteral("a"));
                       }));
    QVERIFY(withDialog(
            [&] { w->replaceText(); },
            [&](QDialog *d) {
                auto *edit = d->findChild<QLineEdit *>(QStringLiteral("search"));
                // One Up recalls both texts and the all direction.
                QTest::keyClick(edit, Qt::Key_Up);
                asked.pattern = edit->text();
                asked.replacement
                        = d->findChild<QLineEdit *>(QStringLiteral("replacement"))->text();
                asked.direction
                        = d->findChild<QRadioButton *>(QStringLiteral("all"))->isChecked() ? 2 : 0;
                d->reject();
            }));
    QCOMPARE(asked.pattern, QStringLiteral("one"));
    QCOMPARE(asked.replacement, QStringLiteral("1"));
    QCOMPARE(asked.direction, 2);
}

void TestSearch::acceleratorsWinOverTheSearchEdit()
{
    w->setTextBytes("abc");
    QVERIFY(withDialog(
            [&] { w->replaceText(); },
            [&](QDialog *d) {
                auto *edit = d->findChild<QLineEdit *>(QStringLiteral("search"));
                // The typed "b" leaves the edit holding the focus, with its cursor after the
                // letter.
                QTest::keyClicks(edit, QStringLiteral("b"));
                QCOMPARE(d->focusWidget(), edit);
                auto checked = [&](const char *name) {
                    return d->findChild<QAbstractButton *>(QLatin1String(name))->isChecked();
                };
                // Ctrl with R, C, E, A and F sets reverse, case, regex, all and forward;
                // QTRY_VERIFY retries until the button shows the change or a timeout passes.
                QTest::keyClick(edit, Qt::Key_R, Qt::ControlModifier);
                QTRY_VERIFY(checked("reverse"));
                QTest::keyClick(edit, Qt::Key_C, Qt::ControlModifier);
                QTRY_VERIFY(checked("case"));
                QTest::keyClick(edit, Qt::Key_E, Qt::ControlModifier);
                QTRY_VERIFY(checked("regex"));
                QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
                QTRY_VERIFY(checked("all"));
                QTest::keyClick(edit, Qt::Key_F, Qt::ControlModifier);
                QTRY_VERIFY(checked("forward"));
                // The edit kept its text and its cursor: nothing was selected or moved.
                QTest::keyClicks(edit, QStringLiteral("c"));
                QCOMPARE(edit->text(), QStringLiteral("bc"));
                // Escape cancels, so no replace is kept as the last one.
                QTest::keyClick(edit, Qt::Key_Escape);
            }));
    QVERIFY(!w->searchReplace()->lastReplace());
}

void TestSearch::learnedMacroGetsTheCommands()
{
    Recorder recorder;
    w->setMacroRecorder(&recorder);
    w->setTextBytes("ab ab\nx");
    // Commands go to the recorder only while the model is learning.
    w->model()->learning = true;
    // With empty histories, Again records nothing; neither does a cancelled dialog.
    w->findAgain();
    w->replaceAgain();
    QVERIFY(withDialog([&] { w->findText(); }, [](QDialog *d) { d->reject(); }));
    QVERIFY(withDialog([&] { w->gotoLine(); }, [](QDialog *d) { d->reject(); }));
    QCOMPARE(recorder.log, QStringList());

    // Logged as "5 ab 001": direction 0, case off, regex on.
    QVERIFY(withDialog(
            [&] { w->findText(); },
            [&](QDialog *d) { fill(d, QStringLiteral("ab"), QString(), QStringLiteral("e")); }));
    // Find Again is logged as its code alone, 6.
    w->findAgain();
    QVERIFY(withDialog([&] { w->replaceText(); },
                       [&](QDialog *d) {
                           fill(d, QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("c"));
                       }));
    prompter->answerMessage(QStringLiteral("Cancel")); // nothing more to replace
    // Replace Again is logged as 8 even though the question it asks is cancelled.
    w->replaceAgain();
    QVERIFY(withDialog([&] { w->gotoLine(); },
                       [](QDialog *d) {
                           auto *edit = d->findChild<QLineEdit *>(QStringLiteral("line"));
                           // The typed " 2" is logged as it stands after code 9, giving "9  2"
                           // with two spaces.
                           QTest::keyClicks(edit, QStringLiteral(" 2"));
                           QTest::keyClick(edit, Qt::Key_Return);
                       }));
    QCOMPARE(recorder.log, texts({"5 ab 001", "6", "7 x y 010", "8", "9  2"}));
    // The recorder lives on this function's stack while the widget lasts until cleanup, so
    // learning stops here and the widget lets go of the recorder.
    w->model()->learning = false;
    w->setMacroRecorder(nullptr);
}

// QTEST_MAIN gives the widgets a full GUI application, unlike the GUI-less RegExp test.
QTEST_MAIN(TestSearch)
#include "tst_search.moc"
