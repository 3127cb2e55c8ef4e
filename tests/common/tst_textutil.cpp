/*
 * Tests the text helpers from common/textutil.h with Qt Test tables. The helpers are nextToken,
 * which cuts the next token off the front of a string in place; sectionText and
 * SectionIndex::taggedValue, which find the value after a keyword up to a terminator;
 * lineSectionText, which accepts a keyword only at a line start; and the white-space helpers. Each
 * *_data slot fills rows that Qt Test passes one at a time to the slot of the same name, which
 * fetches the columns by name. The index is checked against the plain search on fixed and on
 * random texts, without an application object.
 */
#include "common/textutil.h"

#include <QtTest>

#include <random>

class TestTextUtil : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void nextTokenCall_data();
    void nextTokenCall();
    void nextTokenSequence_data();
    void nextTokenSequence();
    void sectionTextValue_data();
    void sectionTextValue();
    void sectionIndexAgreesWithSearch();
    void lineKeys_data();
    void lineKeys();
    void whiteSpace_data();
    void whiteSpace();
};

// Reads the bytes as Latin-1, so escapes such as \xa0 and \x85 each become the one character
// U+00A0 or U+0085, whatever the source encoding.
static QString s(const char *latin1)
{
    return QString::fromLatin1(latin1);
}

// Each row gives the text passed in, the separator and terminator, the token expected back, and
// what must be left in the text after the call.
void TestTextUtil::nextTokenCall_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("separator");
    QTest::addColumn<QString>("terminator");
    QTest::addColumn<QString>("token");
    QTest::addColumn<QString>("rest");

    // With no separator anywhere in the text, the whole text is the token, stripped at both ends,
    // even if a terminator stands inside it.
    QTest::newRow("no separator: whole text, stripped")
            << s(" ab cd \n") << s(",") << s("\n") << s("ab cd") << s("");
    QTest::newRow("no separator: terminator inside stays in the token")
            << s(" a\nb ") << s(",") << s("\n") << s("a\nb") << s("");
    QTest::newRow("empty text") << s("") << s(",") << s("\n") << s("") << s("");
    // An empty separator or terminator gives an empty token and leaves the text as it was.
    QTest::newRow("empty separator leaves the text")
            << s("a,b") << s("") << s("\n") << s("") << s("a,b");
    QTest::newRow("empty terminator leaves the text")
            << s("a,b") << s(",") << s("") << s("") << s("a,b");
    // After a token, blanks and repeats of a one-character separator are removed. A tab is not
    // removed (next rows), and neither is a separator longer than one character.
    QTest::newRow("blanks and separator after the token are eaten")
            << s("  a ,b") << s(",") << s("\n") << s("a") << s("b");
    QTest::newRow("run of separators and spaces eaten")
            << s("a, ,, b") << s(",") << s("\n") << s("a") << s("b");
    QTest::newRow("tab is not eaten") << s("a,\tb") << s(",") << s("\n") << s("a") << s("\tb");
    // The empty-token case removes exactly one character and eats nothing more.
    QTest::newRow("leading separator: one character removed")
            << s(",a") << s(",") << s("\n") << s("") << s("a");
    QTest::newRow("leading separators: only the first goes")
            << s(",,a") << s(",") << s("\n") << s("") << s(",a");
    QTest::newRow("leading separator: following space stays")
            << s(", a") << s(",") << s("\n") << s("") << s(" a");
    // A terminator that comes before the separator ends the token and stays at the front of the
    // rest. The next call then returns an empty token and removes just that one character.
    QTest::newRow("line end before the separator stays in front")
            << s("a\nb,c") << s(",") << s("\n") << s("a") << s("\nb,c");
    QTest::newRow("leading line end: removed alone")
            << s("\nb,c") << s(",") << s("\n") << s("") << s("b,c");
    // With a two-character terminator at the front, only its first character goes, so "\n\n"
    // leaves "\n" in front of "b".
    QTest::newRow("leading two-character terminator: one character removed")
            << s("\n\nb\nc") << s("\n") << s("\n\n") << s("") << s("\nb\nc");
    // With "\n" as separator and "\n\n" as terminator, a run of blank lines after a token is eaten
    // as a run of separators.
    QTest::newRow("line separator walks over blank lines")
            << s("a\n\n\nb") << s("\n") << s("\n\n") << s("a") << s("b");
    // Only the space is a separator here, so the tab keeps "*.c\t*.h" together as one token.
    QTest::newRow("space separator: tab joins two patterns")
            << s("*.c\t*.h *.o") << s(" ") << s("\n") << s("*.c\t*.h") << s("*.o");
    QTest::newRow("terminator found ignoring case")
            << s("ab END cd,e") << s(",") << s("end") << s("ab") << s("END cd,e");
    QTest::newRow("long separator is not eaten after the token")
            << s("a::b") << s("::") << s("\n") << s("a") << s("::b");
    QTest::newRow("long separator at the front: one character removed")
            << s("::b") << s("::") << s("\n") << s("") << s(":b");
    QTest::newRow("trailing separator eaten") << s("a,") << s(",") << s("\n") << s("a") << s("");
    // The strip removes U+00A0 but not U+0085 (next row), matching the white-space set checked in
    // whiteSpace.
    QTest::newRow("strip takes the no-break space")
            << s("\xa0x\xa0,y") << s(",") << s("\n") << s("x") << s("y");
    QTest::newRow("strip keeps U+0085")
            << s("x\x85,y") << s(",") << s("\n") << s("x\x85") << s("y");
}

void TestTextUtil::nextTokenCall()
{
    QFETCH(QString, text);
    QFETCH(QString, separator);
    QFETCH(QString, terminator);
    QFETCH(QString, token);
    QFETCH(QString, rest);

    // The text is passed by reference and is shortened by the call, which is why it is compared
    // with the expected rest afterwards.
    const QString got = nextToken(text, separator, terminator);
    QCOMPARE(got, token);
    // QCOMPARE treats a null and an empty QString as equal, so a separate check is needed to
    // require a real, non-null empty token.
    QVERIFY(!got.isNull());
    QCOMPARE(text, rest);
}

void TestTextUtil::nextTokenSequence_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("separator");
    QTest::addColumn<QString>("terminator");
    QTest::addColumn<QStringList>("tokens");

    // Trace: "a" is taken and ", " eaten, leaving "b\nc,d\n". Then "b" stops before "\n", an empty
    // token removes that "\n", and "c" follows. "d\n" holds no separator, so it is taken whole and
    // stripped to "d".
    QTest::newRow("two lines of two fields: empty token marks the line end")
            << s("a, b\nc,d\n") << s(",") << s("\n")
            << QStringList{s("a"), s("b"), s(""), s("c"), s("d")};
    // The run ",," is eaten after "x", so the empty field between the commas never becomes a
    // token.
    QTest::newRow("empty field in the middle gives no token")
            << s("x,,y") << s(",") << s("\n") << QStringList{s("x"), s("y")};
    // After "a," the rest "b\nc\nd" has no comma, so it comes back as one token with its line
    // ends.
    QTest::newRow("rest without separator is one token")
            << s("a,b\nc\nd") << s(",") << s("\n") << QStringList{s("a"), s("b\nc\nd")};
    QTest::newRow("path list with an empty entry and blanks")
            << s("/a ::  /b/:") << s(":") << s("\n") << QStringList{s("/a"), s("/b/")};
    QTest::newRow("lines of a block") << s("one\n two \n\nthree") << s("\n") << s("\n\n")
                                      << QStringList{s("one"), s("two"), s("three")};
    // Trace: "a" stops at "\n". The next call sees "\n,b,c" and removes only the "\n". The call
    // after that removes only the leading ",", giving a second empty token before "b" and "c".
    QTest::newRow("line starting with the separator after a line end")
            << s("a\n,b,c") << s(",") << s("\n")
            << QStringList{s("a"), s(""), s(""), s("b"), s("c")};
}

void TestTextUtil::nextTokenSequence()
{
    QFETCH(QString, text);
    QFETCH(QString, separator);
    QFETCH(QString, terminator);
    QFETCH(QStringList, tokens);

    QStringList got;
    // The guard caps the loop at 100 calls, so a call that fails to shorten the text ends the loop
    // with a wrong list instead of hanging.
    for (int guard = 0; !text.isEmpty() && guard < 100; ++guard)
        got.append(nextToken(text, separator, terminator));
    QCOMPARE(got, tokens);
    // Once the text is used up every call gives an empty token.
    QCOMPARE(nextToken(text, separator, terminator), s(""));
}

// Each row gives the searched text, an optional tag, the keyword, the terminator, and the value
// expected from both sectionText and the index.
void TestTextUtil::sectionTextValue_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("tag");
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<QString>("terminator");
    QTest::addColumn<QString>("value");

    // The value is what follows the keyword up to the terminator, stripped, so "Module: c++ \n"
    // gives "c++".
    const QString project = s("#Velmorand Project File\nRoot: /src/x \nModule: c++ \n");
    QTest::newRow("rest of the line") << project << s("") << s("Module:") << s("\n") << s("c++");
    QTest::newRow("keyword in lower case")
            << s("module: c++\n") << s("") << s("Module:") << s("\n") << s("c++");
    QTest::newRow("keyword in upper case")
            << s("MODULE: c++\n") << s("") << s("Module:") << s("\n") << s("c++");
    // The keyword is found anywhere in the text, not only at a line start, and its first
    // occurrence decides.
    QTest::newRow("first occurrence wins, even inside a line")
            << s("a = 1 hide files: *.o core\nhide files: other\n") << s("") << s("hide files:")
            << s("\n") << s("*.o core");
    // A keyword may end a longer word: "myRoot:" already matches "Root:".
    QTest::newRow("keyword inside a longer word")
            << s("myRoot: a\nRoot: b\n") << s("") << s("Root:") << s("\n") << s("a");
    QTest::newRow("missing keyword") << project << s("") << s("hide files:") << s("\n") << s("");
    // A keyword followed at once by the terminator, or by the end of the text, gives an empty
    // value.
    QTest::newRow("keyword right before the terminator")
            << s("Root:\nModule: x\n") << s("") << s("Root:") << s("\n") << s("");
    QTest::newRow("keyword at the end of the text")
            << s("a\nRoot:") << s("") << s("Root:") << s("\n") << s("");
    QTest::newRow("no terminator: value runs to the end")
            << s("Root: /x ") << s("") << s("Root:") << s("\n") << s("/x");
    // Only the ends of the value are stripped. The inner lines keep their leading and trailing
    // blanks as written.
    QTest::newRow("block up to the blank line, inner lines unchanged")
            << s("types:\n  c, none, *.c\n   h, none, *.h \n\nafter: x\n") << s("") << s("types:")
            << s("\n\n") << s("c, none, *.c\n   h, none, *.h");
    // "\n  \n" is not the terminator "\n\n", so a line of spaces stays inside the block.
    QTest::newRow("a line of spaces does not end a block")
            << s("k: a\n  \nb\n\nc") << s("") << s("k:") << s("\n\n") << s("a\n  \nb");
    QTest::newRow("terminator found ignoring case")
            << s("k: a END b") << s("") << s("k:") << s("end") << s("a");
    // With a tag, the keyword counts only where the tag appears among the comma- or
    // blank-separated words in front of it on its line. The value then starts at the keyword
    // itself.
    QTest::newRow("tag: second of two names, value includes the keyword")
            << s("c, cpp syntax: words\nmore\n\nrest") << s("cpp") << s("syntax:") << s("\n\n")
            << s("syntax: words\nmore");
    QTest::newRow("tag compared exactly")
            << s("c, cpp syntax: words\n") << s("CPP") << s("syntax:") << s("\n\n") << s("");
    QTest::newRow("tag: earlier line without the tag skipped")
            << s("java syntax: j\nc, cpp syntax: k\n") << s("cpp") << s("syntax:") << s("\n")
            << s("syntax: k");
    // Keywords with no words in front of them, or with a line part that starts with a comma, never
    // match a tag, so these rows give empty values.
    QTest::newRow("tag: keyword at the start of the text has no words")
            << s("syntax: a\n") << s("c") << s("syntax:") << s("\n") << s("");
    QTest::newRow("tag: line part beginning with a comma never matches")
            << s(",cpp syntax: x\n") << s("cpp") << s("syntax:") << s("\n") << s("");
    QTest::newRow("tag: keyword found ignoring case")
            << s("cpp SYNTAX: x\n") << s("cpp") << s("syntax:") << s("\n") << s("SYNTAX: x");
    // The second "syntax:" directly after the first belongs to the skipped line too, so the search
    // goes on to the line tagged "cpp".
    QTest::newRow("tag: a keyword right after the one passed over is skipped too")
            << s("c syntax:syntax: x\ncpp syntax: y\n") << s("cpp") << s("syntax:") << s("\n")
            << s("syntax: y");
    // Case is folded for Cyrillic letters as well, not only for ASCII.
    QTest::newRow("keyword found ignoring case beyond Latin-1")
            << QStringLiteral("ПРОЕКТ: да\n") << s("") << QStringLiteral("проект:") << s("\n")
            << QStringLiteral("да");
    // A lone low surrogate is not folded to or equated with "é", so the first line is passed over
    // and the second gives "b".
    QTest::newRow("escaped bytes compared as they are")
            << (s("caf") + QChar(char16_t(0xDCE9)) + QStringLiteral(": a\ncafé: b\n")) << s("")
            << QStringLiteral("café:") << s("\n") << s("b");
    QTest::newRow("empty text") << s("") << s("") << s("Root:") << s("\n") << s("");
    QTest::newRow("empty keyword") << project << s("") << s("") << s("\n") << s("");
    QTest::newRow("empty terminator") << project << s("") << s("Root:") << s("") << s("");
}

void TestTextUtil::sectionTextValue()
{
    QFETCH(QString, text);
    QFETCH(QString, tag);
    QFETCH(QString, keyword);
    QFETCH(QString, terminator);
    QFETCH(QString, value);

    // A copy is kept to prove that sectionText, unlike nextToken, leaves its text unchanged.
    const QString original = text;
    QCOMPARE(sectionText(text, tag, keyword, terminator), value);
    QCOMPARE(text, original);
    // The index answers every question as the search does.
    const SectionIndex index(text);
    QCOMPARE(index.taggedValue(tag, keyword, terminator), value);
}

void TestTextUtil::sectionIndexAgreesWithSearch()
{
    // Texts and keywords of a few letters (both cases, blanks, commas, colons
    // and line ends), so that keys overlap, repeat and stand inside each
    // other; every key looked up several times and in every order.
    std::mt19937 random(1214);
    // The line end is listed twice, so it is drawn twice as often as any other character. The
    // accented pair brings case folding beyond ASCII into the comparison.
    const QString letters = QStringLiteral("aAbB:, \n\n\u00e9\u00c9");
    auto pick = [&](int length) {
        QString text;
        for (int i = 0; i < length; ++i)
            text += letters.at(
                    std::uniform_int_distribution<int>(0, int(letters.size()) - 1)(random));
        return text;
    };
    for (int round = 0; round < 300; ++round) {
        // Lengths run from 0 to 200, so empty texts are compared too.
        const QString text = pick(std::uniform_int_distribution<int>(0, 200)(random));
        const SectionIndex index(text);
        for (int query = 0; query < 40; ++query) {
            const QString keyword = pick(std::uniform_int_distribution<int>(1, 4)(random));
            // Every third query uses a one-character tag, and the others a null tag, so both the
            // tagged and the untagged search are compared.
            const QString tag = query % 3 == 0 ? pick(1) : QString();
            for (const QString &terminator : {s("\n"), s("\n\n")}) {
                QCOMPARE(index.taggedValue(tag, keyword, terminator),
                         sectionText(text, tag, keyword, terminator));
            }
        }
    }
}

// lineSectionText accepts a keyword only at the start of a line, after optional spaces or tabs.
// Matching ignores case, and the value is taken as in sectionText.
void TestTextUtil::lineKeys_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<QString>("terminator");
    QTest::addColumn<QString>("value");

    QTest::newRow("key at the start of a line")
            << s("Root:/r\nModule:m\n") << s("Module:") << s("\n") << s("m");
    // "Module:" inside the value of the Root line is not at a line start, so the next line's key
    // decides.
    QTest::newRow("key in a value is no key")
            << s("Root:/src/kernel Module: v2\nModule:m\n") << s("Module:") << s("\n") << s("m");
    QTest::newRow("no key at a line start: nothing")
            << s("Root:/src/kernel Module: v2\n") << s("Module:") << s("\n") << s("");
    QTest::newRow("blanks before the key")
            << s("x\n \t size: 1, 2\n") << s("size:") << s("\n") << s("1, 2");
    QTest::newRow("key ignoring case") << s("SIZE: 3, 4\n") << s("size:") << s("\n") << s("3, 4");
    // "size:" after "a " is mid-line and is skipped, so the first line-start key gives "2", not
    // "1" or "3".
    QTest::newRow("first key at a line start wins")
            << s("a size: 1\nsize: 2\nsize: 3\n") << s("size:") << s("\n") << s("2");
    QTest::newRow("key at the very start") << s("size: 5") << s("size:") << s("\n") << s("5");
    // "column widths:" on the first line is mid-line, so the block after the line-start key, up to
    // "\n\n", is taken.
    QTest::newRow("block value") << s(
            "help browser: x column widths: no\n\ncolumn widths:\nName=1,yes\n\nz")
                                 << s("column widths:") << s("\n\n") << s("Name=1,yes");
    QTest::newRow("empty text") << s("") << s("size:") << s("\n") << s("");
}

void TestTextUtil::lineKeys()
{
    QFETCH(QString, text);
    QFETCH(QString, keyword);
    QFETCH(QString, terminator);
    QFETCH(QString, value);
    QCOMPARE(lineSectionText(text, keyword, terminator), value);
}

// The white-space set is tab, line feed, vertical tab, form feed, carriage return, space and
// U+00A0. Stripping trims only the ends, while simplifying also turns each inner run into one
// space.
void TestTextUtil::whiteSpace_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("stripped");
    QTest::addColumn<QString>("simplified");

    QTest::newRow("all blanks of the set") << s("\t\n\v\f\r \xa0"
                                                "a \t b\xa0\r\n")
                                           << s("a \t b") << s("a b");
    // U+0085 is not in the set, so both calls return the text unchanged.
    QTest::newRow("U+0085 is not white space") << s("\x85 a\x85"
                                                    "b \x85")
                                               << s("\x85 a\x85"
                                                    "b \x85")
                                               << s("\x85 a\x85"
                                                    "b \x85");
    QTest::newRow("only blanks") << s(" \t\n ") << s("") << s("");
    QTest::newRow("empty") << s("") << s("") << s("");
    QTest::newRow("nothing to do") << s("a b") << s("a b") << s("a b");
}

void TestTextUtil::whiteSpace()
{
    QFETCH(QString, text);
    QFETCH(QString, stripped);
    QFETCH(QString, simplified);

    QCOMPARE(stripWhiteSpace(text), stripped);
    QCOMPARE(simplifyWhiteSpace(text), simplified);
}

QTEST_APPLESS_MAIN(TestTextUtil)
#include "tst_textutil.moc"
