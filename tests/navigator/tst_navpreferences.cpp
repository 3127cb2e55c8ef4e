/*
 * Tests NavPreferences against a preferences file named Velmorand in a .velmorand folder under a
 * temporary home. Each test function and data row gets a fresh TemporaryHome from init, so every
 * one starts without that folder. The tests pin down the exact written format and round trips that
 * keep values even when a value holds another key's words. They also cover lenient reading of the
 * geometry and background keys, the folders made at first start, and the help browser search. The
 * rest move an old "user commands:" block into the OpenWith file and, under a FileSizeLimit, check
 * that failed writes leave the old files as they were.
 */
#include "navigator/navpreferences.h"
#include "testutil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QWidget>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>

namespace {

// QFileInfo follows links here, and the result is false both for a missing path and for a plain
// file.
bool isDir(const QString &path)
{
    return QFileInfo(path).isDir();
}

// Every value that reading the file gives, to compare two readings.
QStringList valuesOf(const NavPreferences &p)
{
    // The colour goes in as its #rrggbb name, so two readings compare as plain string lists,
    // including the unmoved user commands that only a failed migration fills.
    return {QString::number(p.x),      QString::number(p.y), QString::number(p.width),
            QString::number(p.height), p.columnText,         p.helpBrowser,
            p.background.name(),       p.unmovedUserCommands};
}

// While this lives no file may grow beyond the given size; a write past it
// fails (with SIGXFSZ ignored) instead of ending the test.
class FileSizeLimit
{
public:
    // Only the soft limit is lowered; the hard limit stays as saved. SIGXFSZ is ignored before the
    // limit takes effect, so a write past it returns an error instead of the signal's default
    // action ending the process. active records whether setrlimit succeeded, and the tests check
    // it before relying on the limit.
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &saved);
        struct rlimit small = saved;
        small.rlim_cur = bytes;
        oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        active = setrlimit(RLIMIT_FSIZE, &small) == 0;
    }
    // Restores the saved limits and the earlier signal action, so cleanup and later tests write
    // without a limit.
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, oldHandler);
    }
    // Copies are deleted, since each copy would restore the same saved state again when destroyed.
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

    bool isActive() const { return active; }

private:
    // Both soft and hard limits as they were before; only rlim_cur is changed for the lifetime of
    // the object.
    struct rlimit saved = {};
    void (*oldHandler)(int) = nullptr;
    bool active = false;
};

} // namespace

class TestNavPreferences : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void writtenFormat_data();
    void writtenFormat();
    void roundTrip();
    void keysInValues_data();
    void keysInValues();
    void handEditedFileReadsBack_data();
    void handEditedFileReadsBack();
    void geometryKeys_data();
    void geometryKeys();
    void backgroundComponents_data();
    void backgroundComponents();
    void firstStart();
    void existingDirectoryWithoutSubfolders();
    void homeWithTrailingSlash();
    void helpBrowserSearch_data();
    void helpBrowserSearch();
    void helpBrowserFromFile();
    void userCommandsMigration();
    void migrationKeepsExistingOpenWith_data();
    void migrationKeepsExistingOpenWith();
    void failedMigrationKeepsUserCommands_data();
    void failedMigrationKeepsUserCommands();
    void failedWriteKeepsOldFile();
    void applyAndStoreGeometry();

private:
    // The user folder the preferences code is expected to use; prefsFile is the file named
    // Velmorand inside it.
    QString dir() const { return home->path() + QStringLiteral("/.velmorand"); }
    QString prefsFile() const { return dir() + QStringLiteral("/Velmorand"); }
    // Writes a preferences file and reads it into a fresh record.
    NavPreferences readText(const QByteArray &text);

    TemporaryHome *home = nullptr;
};

void TestNavPreferences::init()
{
    home = new TemporaryHome;
    QVERIFY(home->isValid());
}

void TestNavPreferences::cleanup()
{
    delete home;
    home = nullptr;
}

// The folder is made first because the file goes inside it. The fresh record then reads exactly
// the given text, with defaults for every key the text leaves out.
NavPreferences TestNavPreferences::readText(const QByteArray &text)
{
    QDir().mkpath(dir());
    writeFile(prefsFile(), text);
    NavPreferences preferences;
    preferences.read();
    return preferences;
}

// The written order is SIZE, POSITION and a blank line, then an optional column block under its
// syntax comment, then help browser, then the three background components and a closing blank
// line. An empty column text leaves out the whole block, including its comment.
void TestNavPreferences::writtenFormat_data()
{
    QTest::addColumn<QString>("columns");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("without columns")
            << QString()
            << QByteArray("SIZE: 800, 600\nPOSITION: 10, 20\n\n"
                          "help browser: kdehelp -x\n\n"
                          "background red: 1\nbackground green: 22\nbackground blue: 255\n\n");
    QTest::newRow("tree's column text")
            << QStringLiteral("Name=250,yes\nSize=80,no\n")
            << QByteArray("SIZE: 800, 600\nPOSITION: 10, 20\n\n"
                          "\n#syntax:column=width,visibity(yes/no)\ncolumn widths:\n"
                          "Name=250,yes\nSize=80,no\n\n"
                          "help browser: kdehelp -x\n\n"
                          "background red: 1\nbackground green: 22\nbackground blue: 255\n\n");
    // A column text as read back from the file has lost its final line end.
    QTest::newRow("column text read back")
            << QStringLiteral("Name=250,yes\nSize=80,no")
            << QByteArray("SIZE: 800, 600\nPOSITION: 10, 20\n\n"
                          "\n#syntax:column=width,visibity(yes/no)\ncolumn widths:\n"
                          "Name=250,yes\nSize=80,no\n\n"
                          "help browser: kdehelp -x\n\n"
                          "background red: 1\nbackground green: 22\nbackground blue: 255\n\n");
}

// read() comes first because it sets fileName and makes the folder, as firstStart shows. Every
// field that is written is then set, so the expected bytes depend on nothing else.
void TestNavPreferences::writtenFormat()
{
    QFETCH(QString, columns);
    QFETCH(QByteArray, expected);
    NavPreferences preferences;
    preferences.read();
    preferences.width = 800;
    preferences.height = 600;
    preferences.x = 10;
    preferences.y = 20;
    preferences.columnText = columns;
    preferences.helpBrowser = QStringLiteral("kdehelp -x");
    preferences.background = QColor(1, 22, 255);
    QVERIFY(preferences.write());
    QCOMPARE(readFile(prefsFile()), expected);
}

// The column text is written with a final line end, but it comes back without one. Writing that
// shorter text gives the same file, as the third row of writtenFormat shows, so the loop's second
// round must still read the same values.
void TestNavPreferences::roundTrip()
{
    NavPreferences first;
    first.read();
    first.width = 1024;
    first.height = 700;
    first.x = 0;
    first.y = 35;
    first.columnText = QStringLiteral("Name=250,yes\nSize=80,no\nType=60,yes\n");
    first.helpBrowser = QStringLiteral("firefox --new-window");
    first.background = QColor(0, 0, 0);
    QVERIFY(first.write());

    // Twice: what was read back is written and read again unchanged.
    for (int round = 0; round < 2; ++round) {
        NavPreferences second;
        second.read();
        QCOMPARE(second.width, 1024);
        QCOMPARE(second.height, 700);
        QCOMPARE(second.x, 0);
        QCOMPARE(second.y, 35);
        QCOMPARE(second.columnText, QStringLiteral("Name=250,yes\nSize=80,no\nType=60,yes"));
        QCOMPARE(second.helpBrowser, QStringLiteral("firefox --new-window"));
        QCOMPARE(second.background, QColor(0, 0, 0));
        QVERIFY(second.write());
    }
}

void TestNavPreferences::keysInValues_data()
{
    QTest::addColumn<QString>("helpBrowser");
    QTest::addColumn<QString>("columnText");
    // Keys count at the start of a line only: a value holding another key's
    // words reads back as written and leaves that key alone.
    QTest::newRow("colour words in the command")
            << QStringLiteral("lynx --opt background red: 0 background blue: 9")
            << QStringLiteral("Name=250,yes");
    // An empty column text writes no column block, so the command is the only place where the
    // words "column widths:" appear.
    QTest::newRow("column words in the command, no column block")
            << QStringLiteral("browse column widths: Name=1,no") << QString();
    QTest::newRow("help browser words in the column block")
            << QStringLiteral("firefox")
            << QStringLiteral("Name=250,yes help browser: evil\nSize=80,no");
    // A column block holding whole lines of other keys goes after them.
    QTest::newRow("help browser line in the column block")
            << QStringLiteral("mybrowser")
            << QStringLiteral("Name=250,yes\nhelp browser: other\nSize=80,no");
    // Mixed case and leading blanks make these lines look as much like keys as possible, since
    // keys are read in any case. The background and size must still come from the real keys
    // written before the block.
    QTest::newRow("colour and size lines in the column block")
            << QStringLiteral("firefox")
            << QStringLiteral("Name=250,yes\n  Background Red: 7\nsize: 3, 4\nbackground blue: x");
}

// Writes every field, then reads into a fresh record. The colour and all four geometry numbers
// must be unchanged, which shows that no line inside a value was taken as another key.
void TestNavPreferences::keysInValues()
{
    QFETCH(QString, helpBrowser);
    QFETCH(QString, columnText);
    NavPreferences first;
    first.read();
    first.width = 800;
    first.height = 600;
    first.x = 1;
    first.y = 2;
    first.helpBrowser = helpBrowser;
    first.columnText = columnText;
    first.background = QColor(10, 20, 30);
    QVERIFY(first.write());

    NavPreferences second;
    second.read();
    QCOMPARE(second.helpBrowser, helpBrowser);
    QCOMPARE(second.columnText, columnText);
    QCOMPARE(second.background, QColor(10, 20, 30));
    QCOMPARE(QList<int>({second.width, second.height, second.x, second.y}),
             QList<int>({800, 600, 1, 2}));
}

// When a key appears more than once, the first line that holds it counts, even a line inside the
// column block. The block may begin on the key's own line and runs to the next blank line or the
// end of the file.
void TestNavPreferences::handEditedFileReadsBack_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("helpBrowser");
    QTest::addColumn<QString>("columnText");

    QTest::newRow("help browser line in the column block")
            << QByteArray("help browser: mybrowser\n\ncolumn widths:\nName=250,yes\n"
                          "help browser: other\n\n")
            << QStringLiteral("mybrowser") << QStringLiteral("Name=250,yes\nhelp browser: other");
    // Here the block's line is the first, so it is the one read.
    QTest::newRow("column block first")
            << QByteArray("column widths:\nName=250,yes\nhelp browser: other\n\n"
                          "help browser: mybrowser\n")
            << QStringLiteral("other") << QStringLiteral("Name=250,yes\nhelp browser: other");
    QTest::newRow("colour line in the column block")
            << QByteArray("background red: 1\nhelp browser: b\ncolumn widths: Name=9,no\n"
                          "background red: 2\n\n")
            << QStringLiteral("b") << QStringLiteral("Name=9,no\nbackground red: 2");
    // On a line of its own, the block's first line would read as the old
    // Open With list and be moved there at the next start.
    QTest::newRow("block beginning with another key")
            << QByteArray("help browser: b\ncolumn widths: user commands: a\nb\n")
            << QStringLiteral("b") << QStringLiteral("user commands: a\nb");
    // An empty key read first, before a line of the block that starts with it.
    QTest::newRow("empty key before a line of the block")
            << QByteArray("help browser: b\nuser commands:\n\ncolumn widths: Name=1,no\n"
                          "user commands: a\n\n")
            << QStringLiteral("b") << QStringLiteral("Name=1,no\nuser commands: a");
}

// Whatever a hand-edited file holds, what was read from it is written so that
// it reads back the same, again and again.
void TestNavPreferences::handEditedFileReadsBack()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, helpBrowser);
    QFETCH(QString, columnText);
    NavPreferences first = readText(text);
    QCOMPARE(first.helpBrowser, helpBrowser);
    QCOMPARE(first.columnText, columnText);
    // Two rounds. Each writes what was last read, reads it into a fresh record and compares every
    // value, so a second write of the read-back values must also be stable.
    for (int round = 0; round < 2; ++round) {
        QVERIFY(first.write());
        NavPreferences again;
        again.read();
        QCOMPARE(valuesOf(again), valuesOf(first));
        // A "user commands:" line inside the column block is part of the block and is never taken
        // as the old list, so no OpenWith file may appear.
        QVERIFY(!QFileInfo::exists(dir() + QStringLiteral("/OpenWith")));
        first = again;
    }
}

// A pair is read whole or not at all; -1 means unset. "SIZE: 800" with one number leaves both size
// values at -1, and "10, x" leaves both x and y at -1. Missing blanks, a doubled comma and a
// missing final line end still read.
void TestNavPreferences::geometryKeys_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QList<int>>("geometry"); // width, height, x, y

    QTest::newRow("as written") << QByteArray("SIZE: 800, 600\nPOSITION: 10, 20\n\n")
                                << QList<int>{800, 600, 10, 20};
    QTest::newRow("lower case") << QByteArray("size: 800, 600\nposition: 10, 20\n")
                                << QList<int>{800, 600, 10, 20};
    QTest::newRow("no blanks, doubled comma")
            << QByteArray("Size:640,,480\nPosition:1,2") << QList<int>{640, 480, 1, 2};
    QTest::newRow("one number") << QByteArray("SIZE: 800\nPOSITION: 10, 20\n")
                                << QList<int>{-1, -1, 10, 20};
    QTest::newRow("not a number") << QByteArray("SIZE: wide, 600\nPOSITION: 10, x\n")
                                  << QList<int>{-1, -1, -1, -1};
    QTest::newRow("missing") << QByteArray("help browser: x\n") << QList<int>{-1, -1, -1, -1};
}

// Compares all four numbers at once, in the row's width, height, x, y order.
void TestNavPreferences::geometryKeys()
{
    QFETCH(QByteArray, text);
    QFETCH(QList<int>, geometry);
    const NavPreferences preferences = readText(text);
    QCOMPARE((QList<int>{preferences.width, preferences.height, preferences.x, preferences.y}),
             geometry);
}

// Each component is read on its own and must lie in 0..255. A component that is unreadable, out of
// range or missing stays at 255, so "background green: 0" alone gives (255, 0, 255). Blanks around
// the number are allowed.
void TestNavPreferences::backgroundComponents_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QColor>("color");

    QTest::newRow("numbers") << QByteArray("background red: 0\nbackground green: 128\n"
                                           "background blue: 255\n")
                             << QColor(0, 128, 255);
    QTest::newRow("any case, blanks") << QByteArray("BACKGROUND RED:   17  \nBackground Green: 3\n"
                                                    "background blue:4")
                                      << QColor(17, 3, 4);
    QTest::newRow("not a number") << QByteArray("background red: abc\nbackground green: 1\n"
                                                "background blue: 2\n")
                                  << QColor(255, 1, 2);
    QTest::newRow("out of range") << QByteArray("background red: 300\nbackground green: -1\n"
                                                "background blue: 256\n")
                                  << QColor(255, 255, 255);
    QTest::newRow("missing") << QByteArray("background green: 0\n") << QColor(255, 0, 255);
}

void TestNavPreferences::backgroundComponents()
{
    QFETCH(QByteArray, text);
    QFETCH(QColor, color);
    QCOMPARE(readText(text).background, color);
}

// Reading without a .velmorand folder makes the folder and its modules, macros and projects
// subfolders, but writes no preferences file. Geometry starts at -1, the column text is empty, the
// background is white and the help browser comes from the search.
void TestNavPreferences::firstStart()
{
    QVERIFY(!QFileInfo::exists(dir()));
    NavPreferences preferences;
    preferences.read();
    // The empty entry checks the .velmorand folder itself.
    for (const char *sub : {"", "/modules", "/macros", "/projects"})
        QVERIFY2(isDir(dir() + QLatin1String(sub)), sub);
    QCOMPARE(preferences.fileName, prefsFile());
    QCOMPARE(NavPreferences::userDir(), dir());
    QVERIFY(!QFileInfo::exists(prefsFile())); // reading writes nothing
    QCOMPARE(preferences.width, -1);
    QCOMPARE(preferences.x, -1);
    QVERIFY(preferences.columnText.isEmpty());
    QCOMPARE(preferences.background, QColor(255, 255, 255));
    QCOMPARE(preferences.helpBrowser, NavPreferences::searchHelpBrowser());
}

// When the folder already exists, reading adds only projects; modules and macros are made only
// together with a new folder.
void TestNavPreferences::existingDirectoryWithoutSubfolders()
{
    QVERIFY(QDir().mkdir(dir()));
    NavPreferences preferences;
    preferences.read();
    QVERIFY(isDir(dir() + QStringLiteral("/projects")));
    QVERIFY(!QFileInfo::exists(dir() + QStringLiteral("/modules")));
    QVERIFY(!QFileInfo::exists(dir() + QStringLiteral("/macros")));
}

// With HOME ending in a slash, the user folder and the file name still come out as dir() and
// prefsFile(), which have one slash before .velmorand.
void TestNavPreferences::homeWithTrailingSlash()
{
    qputenv("HOME", QFile::encodeName(home->path() + QStringLiteral("/")));
    QCOMPARE(NavPreferences::userDir(), dir());
    NavPreferences preferences;
    preferences.read();
    QCOMPARE(preferences.fileName, prefsFile());
}

// kdehelp is taken before gnome-help-browser whatever the folder order. For one name the first
// folder that holds it wins. Files that are not executable and folders with a browser's name are
// passed over, and finding nothing gives an empty string.
void TestNavPreferences::helpBrowserSearch_data()
{
    QTest::addColumn<QStringList>("entries"); // "folder/name:kind", kind x (executable), r, d
    QTest::addColumn<QString>("found");

    QTest::newRow("nothing") << QStringList() << QString();
    QTest::newRow("gnome only") << QStringList{QStringLiteral("b/gnome-help-browser:x")}
                                << QStringLiteral("b/gnome-help-browser");
    QTest::newRow("kdehelp wins over an earlier folder")
            << QStringList{QStringLiteral("a/gnome-help-browser:x"), QStringLiteral("b/kdehelp:x")}
            << QStringLiteral("b/kdehelp");
    QTest::newRow("first folder wins")
            << QStringList{QStringLiteral("a/kdehelp:x"), QStringLiteral("b/kdehelp:x")}
            << QStringLiteral("a/kdehelp");
    QTest::newRow("not executable, folder")
            << QStringList{QStringLiteral("a/kdehelp:r"), QStringLiteral("b/kdehelp:d"),
                           QStringLiteral("b/gnome-help-browser:x")}
            << QStringLiteral("b/gnome-help-browser");
}

void TestNavPreferences::helpBrowserSearch()
{
    QFETCH(QStringList, entries);
    QFETCH(QString, found);
    const QString base = home->path() + QStringLiteral("/bins/");
    // Both folders are always made, so the search gets existing folders even in rows that put
    // nothing in them.
    QDir().mkpath(base + QStringLiteral("a"));
    QDir().mkpath(base + QStringLiteral("b"));
    for (const QString &entry : entries) {
        const QString path = base + entry.section(u':', 0, 0);
        const QString kind = entry.section(u':', 1);
        if (kind == QLatin1String("d")) {
            QVERIFY(QDir().mkdir(path));
            continue;
        }
        QVERIFY(writeFile(path, "#!/bin/sh\n"));
        // "x" gives read and execute bits; any other kind of file gets the read bit only.
        QFile::setPermissions(path,
                              kind == QLatin1String("x") ? QFile::ReadOwner | QFile::ExeOwner
                                              | QFile::ExeUser | QFile::ExeGroup | QFile::ExeOther
                                                         : QFile::ReadOwner);
    }
    // The folders are passed with their final slash, and a result is folder plus name, which is
    // why the expected path is base plus the row's found.
    const QString result = NavPreferences::searchHelpBrowser(
            {base + QStringLiteral("a/"), base + QStringLiteral("b/")});
    QCOMPARE(result, found.isEmpty() ? QString() : base + found);
}

// The value is trimmed at both ends. An empty value counts as no value and falls back to the
// search, just as at first start.
void TestNavPreferences::helpBrowserFromFile()
{
    QCOMPARE(readText("help browser:   lynx -force_html  \n").helpBrowser,
             QStringLiteral("lynx -force_html"));
    // An empty value searches again.
    QCOMPARE(readText("help browser: \n").helpBrowser, NavPreferences::searchHelpBrowser());
}

// Reading moves the lines between "user commands:" and the next blank line into OpenWith, without
// the final line end. Keys after the block are still read, and the next write leaves the old key
// out.
void TestNavPreferences::userCommandsMigration()
{
    NavPreferences preferences = readText("SIZE: 1, 2\nuser commands:\nGimp,gimp %s\nXV,xv %s\n\n"
                                          "help browser: b\n");
    const QString openWith = dir() + QStringLiteral("/OpenWith");
    QCOMPARE(readFile(openWith), QByteArray("Gimp,gimp %s\nXV,xv %s"));
    QVERIFY(preferences.write());
    QVERIFY(!readFile(prefsFile()).contains("user commands:"));
    QCOMPARE(preferences.helpBrowser, QStringLiteral("b"));
}

void TestNavPreferences::migrationKeepsExistingOpenWith_data()
{
    QTest::addColumn<bool>("danglingLink");
    QTest::newRow("file") << false;
    QTest::newRow("dangling link") << true;
}

// An existing OpenWith is never replaced by the migration. For a dangling link, the target still
// does not exist afterwards, so nothing was written through the link.
void TestNavPreferences::migrationKeepsExistingOpenWith()
{
    QFETCH(bool, danglingLink);
    QDir().mkpath(dir());
    const QString openWith = dir() + QStringLiteral("/OpenWith");
    const QString target = home->path() + QStringLiteral("/elsewhere");
    // Makes openWith a link to target, which does not exist.
    if (danglingLink)
        QVERIFY(QFile::link(target, openWith));
    else
        QVERIFY(writeFile(openWith, "Mine,mine %s\n"));

    readText("user commands:\nGimp,gimp %s\n\n");
    if (danglingLink) {
        QVERIFY(!QFileInfo::exists(target));
        QCOMPARE(QFileInfo(openWith).symLinkTarget(), target);
    } else {
        QCOMPARE(readFile(openWith), QByteArray("Mine,mine %s\n"));
    }
}

// The second column is what unmovedUserCommands holds after a failed move; the third is how the
// write puts the block back under its key.
void TestNavPreferences::failedMigrationKeepsUserCommands_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("block"); // what the block holds, read
    QTest::addColumn<QByteArray>("written"); // the block as it is written back

    QTest::newRow("lines of its own")
            << QByteArray("SIZE: 1, 2\nuser commands:\nGimp,gimp %s\nXV,xv %s\nEmacs,emacs %s\n\n")
            << QByteArray("Gimp,gimp %s\nXV,xv %s\nEmacs,emacs %s")
            << QByteArray("user commands:\nGimp,gimp %s\nXV,xv %s\nEmacs,emacs %s\n\n");
    // A first line that holds another key's words stays on the key's line,
    // where it is no key; on a line of its own it would be one.
    QTest::newRow("first line on the key's line")
            << QByteArray("user commands: column widths: a\nb\n")
            << QByteArray("column widths: a\nb")
            << QByteArray("user commands: column widths: a\nb\n\n");
}

void TestNavPreferences::failedMigrationKeepsUserCommands()
{
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, block);
    QFETCH(QByteArray, written);
    QDir().mkpath(dir());
    QVERIFY(writeFile(prefsFile(), file));
    const QString openWith = dir() + QStringLiteral("/OpenWith");

    // The Open With file can take only part of the list.
    NavPreferences preferences;
    {
        // The block is longer than 16 bytes: 36 bytes in the first row and 18 in the second, so
        // writing OpenWith fails. The scope lifts the limit before the write that follows.
        FileSizeLimit limit(16);
        QVERIFY(limit.isActive());
        preferences.read();
    }
    // A failed move leaves no partial OpenWith behind and keeps the whole block in the record.
    QVERIFY(!QFileInfo::exists(openWith));
    QCOMPARE(preferences.unmovedUserCommands, QString::fromUtf8(block));
    // The list is not lost at exit, and what was read reads back the same.
    QVERIFY(preferences.write());
    QVERIFY(readFile(prefsFile()).contains(written));
    {
        // Under the same limit, a second reading fails the move again and must read exactly what
        // the first reading gave.
        FileSizeLimit limit(16);
        NavPreferences again;
        again.read();
        QCOMPARE(valuesOf(again), valuesOf(preferences));
    }

    // A later start moves it.
    NavPreferences later;
    later.read();
    QCOMPARE(readFile(openWith), block);
    QVERIFY(later.write());
    QVERIFY(!readFile(prefsFile()).contains("user commands:"));
}

// The first write runs without a limit, so an old file of known contents exists before the limited
// write.
void TestNavPreferences::failedWriteKeepsOldFile()
{
    NavPreferences preferences;
    preferences.read();
    preferences.helpBrowser = QStringLiteral("old");
    preferences.background = QColor(1, 2, 3);
    QVERIFY(preferences.write());
    const QByteArray old = readFile(prefsFile());
    QVERIFY(!old.isEmpty());

    // No file may grow beyond 16 bytes: the new file cannot be written whole.
    preferences.helpBrowser = QStringLiteral("new and much longer than sixteen bytes");
    bool written = true;
    {
        // The new contents are more than 16 bytes, so the limited write cannot finish.
        FileSizeLimit limit(16);
        QVERIFY(limit.isActive());
        written = preferences.write();
    }

    // A write that fails returns false and leaves the old file byte for byte. The listing that
    // follows includes hidden files, so any other file left in the folder would show there.
    QVERIFY(!written);
    QCOMPARE(readFile(prefsFile()), old);
    // Nothing is left behind beside it.
    QCOMPARE(QDir(dir()).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("Velmorand")});

    // A file that cannot be created at all is not written either.
    preferences.fileName = home->path() + QStringLiteral("/missing/Velmorand");
    // A path whose folder does not exist makes write return false as well.
    QVERIFY(!preferences.write());
}

void TestNavPreferences::applyAndStoreGeometry()
{
    QWidget window;
    NavPreferences preferences;
    // A record that was never read still holds -1 everywhere, which gives the default 742 by 480
    // at the top-left corner.
    preferences.applyGeometry(&window);
    QCOMPARE(window.geometry(), QRect(0, 0, 742, 480));

    preferences.x = 37;
    preferences.y = 41;
    preferences.width = 600;
    preferences.height = 400;
    preferences.applyGeometry(&window);
    // The window is shown and exposed before its position is checked.
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(window.pos(), QPoint(37, 41));
    QCOMPARE(window.size(), QSize(600, 400));

    window.move(5, 6);
    window.resize(300, 200);
    NavPreferences stored;
    // storeGeometry copies the window's position and size back into x, y, width and height.
    stored.storeGeometry(&window);
    QCOMPARE((QList<int>{stored.x, stored.y, stored.width, stored.height}),
             (QList<int>{5, 6, 300, 200}));

    // Any negative number gives the default place and size: the frame at the
    // screen's corner.
    stored.x = -3;
    // Only x is negative, yet with y 6, width 300 and height 200 all valid, both the place and the
    // size go back to the default.
    stored.applyGeometry(&window);
    QCOMPARE(window.pos(), QPoint(0, 0));
    QCOMPARE(window.size(), QSize(742, 480));
}

QTEST_MAIN(TestNavPreferences)
#include "tst_navpreferences.moc"
