/*
 * Tests the path helpers. wildcardMatch is checked against a table and, by exhaustive search,
 * against the C library's fnmatch. listPathEntries and findInPath are checked over colon-separated
 * folder lists, along with readWholeFile and newStringFromFile, the warnObsolete text,
 * expandVariables, and the file modes left by writeFileReplacing. initTestCase builds every
 * fixture once under the home folder the test runs with. Table rows write "@" for that folder, and
 * atHome substitutes it before each call, so the data rows depend on initTestCase having run
 * first.
 */
#include "common/pathutil.h"
#include "testutil.h"

#include <QtTest>

#include <fnmatch.h>
#include <sys/stat.h>

class TestPathUtil : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void wildcard_data();
    void wildcard();
    void wildcardClassesAgreeWithLibrary();
    void wildcardBracketsAgreeWithLibrary();
    void listEntries_data();
    void listEntries();
    void find_data();
    void find();
    void readFile_data();
    void readFile();
    void readFileFailures();
    void obsoleteWarning();
    void expand_data();
    void expand();
    void replacingKeepsModes();

private:
    // Set once in initTestCase; every fixture path and every "@" in the tables resolve against it.
    QString home;
};

// Latin-1 maps each byte to the code point of the same value, which suits the ASCII patterns and
// names fed to fnmatch.
static QString s(const char *latin1)
{
    return QString::fromLatin1(latin1);
}

// For rows that need characters beyond ASCII, such as the non-ASCII file name and the range tests.
static QString u8(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// On a failed write, QVERIFY2 records the failure with the path as its message and returns from
// this helper only; the calling test keeps running.
static void makeFile(const QString &path, const QByteArray &content = QByteArray())
{
    QVERIFY2(writeFile(path, content), qPrintable(path));
}

// "@" in a table entry stands for the test's home folder.
static QString atHome(QString text, const QString &home)
{
    // Every '@' is replaced, so table strings must not use '@' for anything else.
    return text.replace(QLatin1Char('@'), home);
}

void TestPathUtil::initTestCase()
{
    home = QDir::homePath();
    QVERIFY(!home.isEmpty());
    QDir h(home);
    // Listing fixture.
    for (const char *d : {"p1", "p2", "s1", "s2", "p3", "p1/sub.module", "p1/.hide.module"})
        QVERIFY(h.mkpath(s(d)));
    // p1 mixes case (B.module, Zed.module, x.MODULE) for the sorting and case-sensitive filter
    // rows. p3 holds both b and B for the same-name-but-case row. plainfile serves as a list entry
    // that is not a folder.
    for (const char *f :
         {"p1/c.module", "p1/B.module", "p1/Zed.module", "p1/a.txt", "p1/.hidden.module",
          "p1/x.MODULE", "p2/c.module", "p2/a.module", "s1/c.module", "s2/c.module", "s2/a.module",
          "p3/b", "p3/B", "p3/a", "plainfile"})
        makeFile(home + QLatin1Char('/') + s(f));
    // A name written in UTF-8, which the listing row expects after all the ASCII names.
    makeFile(home + u8("/p3/\xc3\xa9t\xc3\xa9"));
    // A named pipe that matches *.module but must not be listed; mkfifo returns 0 on success.
    QCOMPARE(::mkfifo(QFile::encodeName(home + s("/p2/fifo.module")).constData(), 0600), 0);
    // QFile::link takes the target first, so this creates dangling.module pointing at a path that
    // does not exist.
    QVERIFY(QFile::link(home + s("/p2/missing-target"), home + s("/p2/dangling.module")));
    // Search fixture.
    for (const char *d : {"a", "b", "c/x", "b/sub"})
        QVERIFY(h.mkpath(s(d)));
    for (const char *f : {"b/x", "a/y", "b/y", "b/sub/z"})
        makeFile(home + QLatin1Char('/') + s(f));
}

void TestPathUtil::wildcard_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("matches");

    QTest::newRow("suffix") << s("*.module") << s("c.module") << true;
    QTest::newRow("case counts") << s("*.module") << s("c.MODULE") << false;
    QTest::newRow("case counts in literals") << s("Makefile") << s("makefile") << false;
    QTest::newRow("whole name only") << s("*.c") << s("a.cc") << false;
    // With flags 0 there is no FNM_PERIOD, so a leading dot needs no explicit match.
    QTest::newRow("leading dot is ordinary") << s("*") << s(".profile") << true;
    // Without FNM_PATHNAME, '*' also crosses '/'.
    QTest::newRow("slash is ordinary") << s("a*b") << s("a/x/b") << true;
    QTest::newRow("question mark") << s("a?c") << s("abc") << true;
    QTest::newRow("question mark needs a character") << s("a?c") << s("ac") << false;
    // The first 'b' tried after 'a' leads to a dead end, so the match must back up and use the
    // later 'b'.
    QTest::newRow("several stars with backtracking") << s("a*b*c") << s("aXbYbZc") << true;
    QTest::newRow("several stars, no match") << s("a*b*c") << s("aXbYbZ") << false;
    QTest::newRow("star matches nothing") << s("*") << s("") << true;
    QTest::newRow("empty pattern") << s("") << s("a") << false;
    QTest::newRow("empty both") << s("") << s("") << true;
    QTest::newRow("range") << s("[a-c]x") << s("bx") << true;
    QTest::newRow("range miss") << s("[a-c]x") << s("dx") << false;
    QTest::newRow("set of two") << s("*.[ch]") << s("x.h") << true;
    QTest::newRow("negated with !") << s("[!a-c]x") << s("bx") << false;
    QTest::newRow("negated with ^") << s("[^a-c]x") << s("dx") << true;
    // A ']' right after '[' or '[!' is a set member, not the closing bracket.
    QTest::newRow("bracket first is literal") << s("[]]") << s("]") << true;
    QTest::newRow("negated bracket first is literal") << s("[!]]") << s("]") << false;
    QTest::newRow("dash at the end is literal") << s("[a-]") << s("-") << true;
    QTest::newRow("reversed range matches nothing") << s("[z-a]") << s("m") << false;
    QTest::newRow("class") << s("[[:digit:]]x") << s("5x") << true;
    QTest::newRow("class miss") << s("[[:digit:]]x") << s("ax") << false;
    QTest::newRow("class alpha") << s("[[:alpha:]]") << s("Q") << true;
    QTest::newRow("class alnum leaves out the underscore") << s("[[:alnum:]]") << s("_") << false;
    QTest::newRow("class upper") << s("[[:upper:]]") << s("q") << false;
    QTest::newRow("class lower") << s("[[:lower:]]") << s("q") << true;
    QTest::newRow("class xdigit") << s("[[:xdigit:]][[:xdigit:]]") << s("Fa") << true;
    QTest::newRow("class xdigit miss") << s("[[:xdigit:]]") << s("g") << false;
    QTest::newRow("class space takes the vertical tab") << s("[[:space:]]") << s("\v") << true;
    QTest::newRow("class blank leaves out the line feed") << s("[[:blank:]]") << s("\n") << false;
    QTest::newRow("class cntrl takes DEL") << s("[[:cntrl:]]") << s("\x7f") << true;
    QTest::newRow("class print takes the space") << s("[[:print:]]") << s(" ") << true;
    QTest::newRow("class graph leaves out the space") << s("[[:graph:]]") << s(" ") << false;
    QTest::newRow("class punct") << s("[[:punct:]]") << s("~") << true;
    QTest::newRow("negated class") << s("[![:punct:]]") << s("a") << true;
    QTest::newRow("classes take no non-ASCII character")
            << s("[[:alpha:]]") << u8("\xc3\xa9") << false;
    QTest::newRow("unknown class matches nothing") << s("[[:nosuch:]]") << s("a") << false;
    // A '[' with no closing ']' matches itself literally, along with the rest of the pattern.
    QTest::newRow("unterminated bracket is literal") << s("[ab") << s("[ab") << true;
    QTest::newRow("escaped star") << s("\\*") << s("*") << true;
    QTest::newRow("escaped star is no wildcard") << s("\\*") << s("a") << false;
    QTest::newRow("escape in brackets") << s("[\\]]") << s("]") << true;
    QTest::newRow("trailing backslash matches nothing") << s("a\\") << s("a\\") << false;
    // Blanks are literal characters; the pattern is never split into several patterns.
    QTest::newRow("blank is part of the pattern") << s("*.c *.h") << s("x.c *.h") << true;
    QTest::newRow("blank-separated patterns are not split") << s("*.c *.h") << s("x.h") << false;
    QTest::newRow("semicolon is ordinary") << s("*;x") << s("a;x") << true;
    // Collating symbols and equivalence classes are accepted only for a single character.
    QTest::newRow("collating symbol") << s("[[.a.]]") << s("a") << true;
    QTest::newRow("collating symbol is no set of its characters")
            << s("[[.a.]]") << s("a]") << false;
    QTest::newRow("collating symbol of two characters matches nothing")
            << s("[[.ab.]]") << s("a") << false;
    QTest::newRow("collating symbol ends a range") << s("[a-[.c.]]") << s("b") << true;
    QTest::newRow("equivalence class") << s("[[=a=]]") << s("a") << true;
    // "a1" is no class name, so the set is {'[', ':', 'a', '1'} followed by a literal ']', which
    // matches the name "[]".
    QTest::newRow("class name with a digit is no class") << s("[[:a1:]]") << s("[]") << true;
    // The set holds the digits, '-' and 'z'; no range is formed, so 'a' is outside it.
    QTest::newRow("dash after a class is a member") << s("[[:digit:]-z]") << s("a") << false;
    QTest::newRow("unterminated bracket that would match stays literal")
            << s("[[a") << s("[[a") << true;
    // These last rows are not ASCII, so they skip the fnmatch comparison and check characters
    // rather than bytes.
    QTest::newRow("non-ASCII literal") << u8("\xc3\xa9*") << u8("\xc3\xa9t\xc3\xa9") << true;
    QTest::newRow("question mark takes one non-ASCII character")
            << s("?") << u8("\xc3\xa9") << true;
    QTest::newRow("range over non-ASCII") << u8("[\xc3\xa0-\xc3\xbf]") << u8("\xc3\xa9") << true;
}

void TestPathUtil::wildcard()
{
    QFETCH(QString, pattern);
    QFETCH(QString, name);
    QFETCH(bool, matches);

    QCOMPARE(wildcardMatch(pattern, name), matches);

    // The expectation must agree with the C library wherever bytes and characters
    // are the same.
    bool ascii = true;
    // Any character at or above 128 turns the library check off, since toLatin1 and fnmatch's byte
    // handling would then differ from character matching.
    for (QChar c : pattern + name)
        ascii = ascii && c.unicode() < 128;
    if (ascii) {
        // fnmatch returns 0 on a match.
        QCOMPARE(::fnmatch(pattern.toLatin1().constData(), name.toLatin1().constData(), 0) == 0,
                 matches);
    }
}

// Each POSIX class is tried against every single character from 1 to 127, in agreement with
// fnmatch.
void TestPathUtil::wildcardClassesAgreeWithLibrary()
{
    for (const char *name : {"alpha", "digit", "alnum", "upper", "lower", "xdigit", "space",
                             "blank", "cntrl", "print", "graph", "punct"}) {
        const QByteArray pattern = QByteArray("[[:") + name + ":]]";
        for (char c = 1; c > 0; ++c) {
            // Zero is left out, since it would end the C string.
            const char text[] = {c, 0};
            QVERIFY2(wildcardMatch(QString::fromLatin1(pattern), QString::fromLatin1(text))
                             == (::fnmatch(pattern.constData(), text, 0) == 0),
                     qPrintable(QStringLiteral("%1 / %2").arg(QLatin1String(pattern)).arg(int(c))));
        }
    }
}

void TestPathUtil::wildcardBracketsAgreeWithLibrary()
{
    // Every pattern of up to four characters made of the bracket syntax,
    // against every name of up to two characters: the same answers.
    const QByteArray patternCharacters = "[]!-:.=\\a";
    const QByteArray nameCharacters = "a-]:.[=";
    // 57 names in all: the empty name, 7 of one character and 49 of two.
    QList<QByteArray> names{QByteArray()};
    for (char x : nameCharacters) {
        names.append(QByteArray(1, x));
        for (char y : nameCharacters)
            names.append(QByteArray(1, x) + y);
    }
    // The list grows while it is walked, in breadth-first order. Each pattern shorter than 4 adds
    // 9 longer ones, giving 1+9+81+729+6561 = 7381 patterns, each tried against the 57 names.
    QList<QByteArray> patterns{QByteArray()};
    for (qsizetype from = 0; from < patterns.size(); ++from) {
        // Copied, because appending below may move the list's storage, and a reference into it
        // would then dangle.
        const QByteArray pattern = patterns.at(from);
        for (const QByteArray &name : std::as_const(names)) {
            const bool ours
                    = wildcardMatch(QString::fromLatin1(pattern), QString::fromLatin1(name));
            // QFAIL stops at the first disagreement and names the pattern and name in its message.
            if (ours != (::fnmatch(pattern.constData(), name.constData(), 0) == 0))
                QFAIL(qPrintable(QStringLiteral("%1 / %2").arg(QLatin1String(pattern),
                                                               QLatin1String(name))));
        }
        if (pattern.size() < 4) {
            for (char x : patternCharacters)
                patterns.append(pattern + x);
        }
    }
}

void TestPathUtil::listEntries_data()
{
    QTest::addColumn<QString>("pathList");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("names");

    // Names follow the order of the folders in the list; a name already seen in an earlier folder
    // is dropped.
    QTest::newRow("name in both directories listed once, at its first place")
            << s("@/s1:@/s2") << s("*.module") << QStringList{s("c.module"), s("a.module")};
    // Sorting is per folder: p1 gives B, c, sub and Zed without regard to case. p2 then adds only
    // a.module, since its c.module repeats and its pipe and dangling link are skipped.
    QTest::newRow("sorted ignoring case; folders too; no hidden, pipes or dangling links")
            << s("@/p1:@/p2") << s("*.module")
            << QStringList{s("B.module"), s("c.module"), s("sub.module"), s("Zed.module"),
                           s("a.module")};
    QTest::newRow("filter is case-sensitive")
            << s("@/p1") << s("*.MODULE") << QStringList{s("x.MODULE")};
    // The blanks around " @/p2 " are stripped; the empty entries, the missing folder and the plain
    // file add nothing.
    QTest::newRow("empty, missing and non-directory entries skipped, blanks stripped")
            << s(" @/p2 ::@/nosuch:@/plainfile:") << s("*.module")
            << QStringList{s("a.module"), s("c.module")};
    // Names equal apart from case come with the upper-case one first, B before b, and the UTF-8
    // name sorts after the ASCII ones.
    QTest::newRow("names differing in case only: both, in a fixed order")
            << s("@/p3") << s("*") << QStringList{s("a"), s("B"), s("b"), u8("\xc3\xa9t\xc3\xa9")};
    // This row passes only when the working folder is the home folder, where s2 was made.
    QTest::newRow("relative entry from the working folder")
            << s("s2") << s("a*") << QStringList{s("a.module")};
    QTest::newRow("empty list") << s("") << s("*") << QStringList();
}

void TestPathUtil::listEntries()
{
    QFETCH(QString, pathList);
    QFETCH(QString, filter);
    QFETCH(QStringList, names);

    QCOMPARE(listPathEntries(atHome(pathList, home), filter), names);
}

void TestPathUtil::find_data()
{
    QTest::addColumn<QString>("pathList");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("found");

    // The result is the folder entry as written, with its trailing slash, not the full file path;
    // the empty entry between the folders is skipped.
    QTest::newRow("skips a missing entry, keeps the trailing slash")
            << s("@/a::@/b/") << s("x") << s("@/b/");
    QTest::newRow("slash appended") << s("@/b") << s("x") << s("@/b/");
    // c/x exists but is a folder, so nothing is found and the result is empty.
    QTest::newRow("a folder of that name does not count") << s("@/a::@/c/") << s("x") << s("");
    QTest::newRow("first directory wins") << s("@/a:@/b") << s("y") << s("@/a/");
    QTest::newRow("file entry in the list skipped") << s("@/plainfile:@/b") << s("x") << s("@/b/");
    // A name with a folder part is looked up below each folder in turn.
    QTest::newRow("name with a folder part") << s("@/a:@/b") << s("sub/z") << s("@/b/");
    QTest::newRow("blanks around entries stripped") << s("  @/b  ") << s("x") << s("@/b/");
    QTest::newRow("not found") << s("@/a:@/b") << s("nosuch") << s("");
    QTest::newRow("empty list") << s("") << s("x") << s("");
}

void TestPathUtil::find()
{
    QFETCH(QString, pathList);
    QFETCH(QString, fileName);
    QFETCH(QString, found);

    QCOMPARE(findInPath(atHome(pathList, home), fileName), atHome(found, home));
}

void TestPathUtil::readFile_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("text");

    QTest::newRow("lines") << QByteArray("a\nb\n") << s("a\nb\n");
    QTest::newRow("UTF-8") << QByteArray("caf\xc3\xa9") << u8("caf\xc3\xa9");
    // Bytes that are not UTF-8 are kept, each as its escape.
    QTest::newRow("Latin-1 bytes")
            << QByteArray("caf\xe9 \xff")
            << (s("caf") + QChar(char16_t(0xDCE9)) + s(" ") + QChar(char16_t(0xDCFF)));
    QTest::newRow("ends at the first zero byte") << QByteArray("ab\0cd", 5) << s("ab");
    // Reading succeeds even though the text before the zero byte is empty; only a file with no
    // bytes at all fails.
    QTest::newRow("zero byte first: read, but empty") << QByteArray("\0x", 2) << s("");
}

void TestPathUtil::readFile()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, text);

    const QString path = home + s("/read.txt");
    makeFile(path, content);
    // Filled beforehand so the test shows readWholeFile replaces the text rather than appending to
    // it.
    QString got = s("old");
    QVERIFY(readWholeFile(path, got));
    QCOMPARE(got, text);

    const QString fresh = newStringFromFile(path);
    // On success newStringFromFile gives a non-null string even when its text is empty; on failure
    // it gives a null one.
    QVERIFY(!fresh.isNull());
    QCOMPARE(fresh, text);
}

void TestPathUtil::readFileFailures()
{
    const QString empty = home + s("/empty.txt");
    makeFile(empty);
    // An empty file, a missing file and a folder (a, from the search fixture) must all fail.
    for (const QString &path : {empty, home + s("/nosuch.txt"), home + s("/a")}) {
        QString text = s("old");
        QVERIFY2(!readWholeFile(path, text), qPrintable(path));
        // A failed read clears the output rather than leaving "old" in it.
        QVERIFY2(text.isEmpty(), qPrintable(path));
        QVERIFY2(newStringFromFile(path).isNull(), qPrintable(path));
    }
}

void TestPathUtil::obsoleteWarning()
{
    // The exact stderr text is checked, including the blank before the colon and the final
    // newline.
    QCOMPARE(captureStderr([] { warnObsolete(s("common:")); }), QByteArray("Obsolete : common:\n"));
}

void TestPathUtil::expand_data()
{
    // The environment is set while the rows are built; expand runs later in the same process, so
    // the values are still there.
    qputenv("USER", "tester");
    qputenv("VELM_A", "/va");
    qputenv("VELM_DOLLAR", "$VELM_A");
    qputenv("VELM_UTF8", "/d\xc3\xa9");
    qunsetenv("NOSUCH");

    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expanded");

    QTest::newRow("home") << s("$HOME/src") << home + s("/src");
    QTest::newRow("in the middle") << s("/data/$USER/x") << s("/data/tester/x");
    QTest::newRow("unset variable expands to nothing") << s("$NOSUCH/x") << s("/x");
    // With no slash after it, the name runs to the end: "/a/" plus "/va" gives "/a//va".
    QTest::newRow("name runs to the end without a slash") << s("/a/$VELM_A") << s("/a//va");
    QTest::newRow("several") << s("$VELM_A/$USER/$VELM_A") << s("/va/tester//va");
    // The inserted value "$VELM_A" is left as it is and not expanded a second time.
    QTest::newRow("inserted value not expanded again") << s("$VELM_DOLLAR/x") << s("$VELM_A/x");
    // Everything up to the slash, "VELM_A$VELM_A", is read as one name; no variable has that name,
    // so only "/x" is left.
    QTest::newRow("two dollars before a slash make one name") << s("$VELM_A$VELM_A/x") << s("/x");
    // A dollar with an empty name expands to nothing, so "/a/" plus "/x" gives "/a//x".
    QTest::newRow("lone dollar") << s("/a/$/x") << s("/a//x");
    QTest::newRow("value decoded from UTF-8") << s("$VELM_UTF8/x") << u8("/d\xc3\xa9/x");
    QTest::newRow("no variables") << s("/plain/path") << s("/plain/path");
    QTest::newRow("empty") << s("") << s("");
    // Set after the other rows, which is enough, since no row is expanded until expand runs.
    qputenv("VELM_LATIN1", "/caf\xe9");
    QTest::newRow("value that is not UTF-8 kept")
            << s("$VELM_LATIN1/x") << (s("/caf") + QChar(char16_t(0xDCE9)) + s("/x"));
}

void TestPathUtil::expand()
{
    QFETCH(QString, path);
    QFETCH(QString, expanded);

    expandVariables(path);
    QCOMPARE(path, expanded);
}

void TestPathUtil::replacingKeepsModes()
{
    // umask returns the previous mask, which is kept so it can be put back.
    const mode_t old = ::umask(027);
    const QString fresh = home + s("/fresh.txt");
    const QString kept = home + s("/kept.txt");
    makeFile(kept, "old");
    QVERIFY(QFile::setPermissions(kept, QFile::ReadOwner | QFile::WriteOwner));
    // Both writes happen while the mask is 027, before it is restored.
    const bool written = writeFileReplacing(fresh, "new") && writeFileReplacing(kept, "new");
    // Putting the old mask back returns the one in force during the writes, so this also shows
    // writeFileReplacing left the mask unchanged.
    const mode_t afterwards = ::umask(old);
    QVERIFY(written);
    // A new file: 0666 less the umask, which stays as it was.
    QCOMPARE(afterwards, mode_t(027));
    // 0666 less 027 gives 0640: owner read and write, group read. The 0x7777 mask keeps Qt's
    // owner, user, group and other nibbles, and user mirrors owner here.
    QCOMPARE(QFileInfo(fresh).permissions() & 0x7777,
             QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser
                     | QFile::ReadGroup);
    // A replaced file keeps its mode.
    QCOMPARE(QFileInfo(kept).permissions() & 0x7777,
             QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
    // The content is replaced even though the file's mode is kept.
    QCOMPARE(::readFile(kept), QByteArray("new"));
}

QTEST_GUILESS_MAIN(TestPathUtil)
#include "tst_pathutil.moc"
