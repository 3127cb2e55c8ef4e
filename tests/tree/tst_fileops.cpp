// The builtin file operations in a temporary folder: imports, removals (links
// never followed), creating and renaming, and the drag-and-drop moves, with
// the questions and reports they show through a scripted prompter.
#include "scriptedprompter.h"
#include "tree/fileops.h"
#include "treefixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

// Registers MoveResult with Qt's metatype system, so that move_data can use it as a data column
// and move can read it back with QFETCH.
Q_DECLARE_METATYPE(MoveResult)

namespace {

// Names the environment variable that passes the temporary folder's path from
// moveWithoutPermission to the child run. In an ordinary run it is unset, and moveAsOtherUser then
// skips.
const char childVariable[] = "VELMORAND_FILEOPS_CHILD";

// A file that cannot be read reads as a text that no file here holds.
QByteArray readBytes(const QString &path)
{
    return readFile(path, "<unreadable>");
}

// Uses lstat, not stat, so a symbolic link counts as present even when its target is missing. This
// separates "the link was removed" from "the link was followed".
bool linkExists(const QString &path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

// Creates `link` pointing at `target`, and the target need not exist; init relies on this to make
// links to "nowhere", which is never created. Returns false when symlink fails, for example
// because the link path is already taken.
bool makeLink(const QString &target, const QString &link)
{
    return ::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData())
            == 0;
}

// Lets one shared test function prepare or check extra state for a single data row, matched by its
// tag.
bool isRow(const char *tag)
{
    return qstrcmp(QTest::currentDataTag(), tag) == 0;
}

// Byte i is (7i + i/251) mod 256; for example, i = 251 gives 1757 + 1 = 1758, which mod 256 is
// 222. The bytes therefore vary across the whole buffer, and a block copied twice, dropped or
// shifted fails the comparison in import. A size of 0 yields an empty array.
QByteArray pattern(int size)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 7 + i / 251) & 0xff);
    return bytes;
}

} // namespace

// Each test function runs against a fresh tree: init builds it before every data row and cleanup
// closes it afterwards. Answers are queued on the scripted prompter before an operation runs, and
// its records (asked, messageLog) are checked afterwards.
class TestFileOps : public treefixture::TreeTest
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void import_data();
    void import();
    void importRefused_data();
    void importRefused();
    void remove_data();
    void remove();
    void createAndRename_data();
    void createAndRename();
    void move_data();
    void move();
    void moveWithoutPermission();
    void moveAsOtherUser();

private:
    // "%D" stands for the temporary folder in expected texts.
    QStringList expanded(const QStringList &texts) const
    {
        // Returns copies and leaves the inputs as they are. Every occurrence of "%D" is replaced,
        // so expected message texts can name full paths that exist only at run time.
        QStringList result;
        for (const QString &text : texts)
            result.append(QString(text).replace(QStringLiteral("%D"), dir->path()));
        return result;
    }
    // Used after each removal to show that a link inside work was removed as a link, and that the
    // files it leads to kept their content.
    void checkOutsideIntact();
};

// The fixture: a work folder (the working directory, as for the runner's
// bare names) and an outside folder that links point into.
void TestFileOps::init()
{
    // Must come first, because every later step uses dir, and the tests use prompter.
    openCase(WithPrompter);
    QVERIFY(dir->isValid());
    QDir d(dir->path());
    // mkpath also creates the missing parents, so "work/nested/a/b" also makes work and
    // work/nested.
    for (const char *folder : {"outside/sub", "work/empty", "work/hidden", "work/nested/a/b",
                               "work/withlink", "work/dangling", "work/fifo", "work/dest/x"}) {
        QVERIFY(d.mkpath(QLatin1String(folder)));
    }
    // Each file holds a distinct short text, so a single read shows which file ended up where.
    QVERIFY(writeFile(path(QStringLiteral("outside/keep.txt")), "keep"));
    QVERIFY(writeFile(path(QStringLiteral("outside/sub/inner.txt")), "inner"));
    QVERIFY(writeFile(path(QStringLiteral("work/hidden/.hidden")), "h"));
    QVERIFY(writeFile(path(QStringLiteral("work/nested/a/b/c.txt")), "c"));
    QVERIFY(writeFile(path(QStringLiteral("work/nested/.x")), "x"));
    QVERIFY(writeFile(path(QStringLiteral("work/file.txt")), "file"));
    QVERIFY(writeFile(path(QStringLiteral("work/other.txt")), "other"));
    // A file "x" in work next to a non-empty folder "dest/x" sets up move's failing replace row.
    QVERIFY(writeFile(path(QStringLiteral("work/x")), "moving x"));
    QVERIFY(writeFile(path(QStringLiteral("work/dest/x/full.txt")), "full"));
    QVERIFY(writeFile(path(QStringLiteral("work/dest/file.txt")), "old"));
    // The links are: withlink/out, a link to a folder inside a folder; dangling/gone and broken,
    // which point at nothing; and lnkdir and lnkfile, which are links in work itself to a folder
    // and to a file.
    QVERIFY(makeLink(path(QStringLiteral("outside")), path(QStringLiteral("work/withlink/out"))));
    QVERIFY(makeLink(path(QStringLiteral("nowhere")), path(QStringLiteral("work/dangling/gone"))));
    QVERIFY(makeLink(path(QStringLiteral("nowhere")), path(QStringLiteral("work/broken"))));
    QVERIFY(makeLink(path(QStringLiteral("outside")), path(QStringLiteral("work/lnkdir"))));
    QVERIFY(makeLink(path(QStringLiteral("outside/keep.txt")),
                     path(QStringLiteral("work/lnkfile"))));
    // Creates a named pipe in work/fifo. The remove row "pipe inside stays" expects that folder to
    // survive.
    QCOMPARE(::mkfifo(QFile::encodeName(path(QStringLiteral("work/fifo/pipe"))).constData(), 0600),
             0);
    // Bare names such as "empty" or "file.txt", given to the operations, resolve against this
    // directory. The chooser's expected start "empty/" is relative to it as well.
    QVERIFY(QDir::setCurrent(path(QStringLiteral("work"))));
}

void TestFileOps::cleanup()
{
    closeCase();
}

void TestFileOps::checkOutsideIntact()
{
    QCOMPARE(readBytes(path(QStringLiteral("outside/keep.txt"))), QByteArray("keep"));
    QCOMPARE(readBytes(path(QStringLiteral("outside/sub/inner.txt"))), QByteArray("inner"));
}

void TestFileOps::import_data()
{
    QTest::addColumn<int>("size");
    // Three blocks of the copy buffer, the last one short.
    QTest::newRow("120000 bytes") << 120000;
    QTest::newRow("empty") << 0;
}

void TestFileOps::import()
{
    QFETCH(int, size);
    // For the "empty" row, size 0 writes an empty source, so the copy must produce an empty file.
    const QByteArray content = pattern(size);
    QVERIFY(writeFile(path(QStringLiteral("outside/data.bin")), content));
    // Queues the chooser's answer: the file picked is the one in outside.
    prompter->answerFile(path(QStringLiteral("outside/data.bin")));

    // Starts from a non-empty value, so the comparison shows that importFile wrote the new path
    // rather than leaving the old one.
    QString newPath = QStringLiteral("stale");
    QVERIFY(importFile(QStringLiteral("empty"), newPath));
    // The copy lands in the target folder and keeps the source's file name.
    QCOMPARE(newPath, path(QStringLiteral("work/empty/data.bin")));
    QCOMPARE(readBytes(newPath), content);
    // Exactly one question is expected. It is an open-file chooser that starts in the target
    // folder, given with a trailing slash, and no message box follows.
    QCOMPARE(prompter->asked.size(), 1);
    QCOMPARE(prompter->asked.at(0).request.mode, Prompter::OpenFile);
    QCOMPARE(prompter->asked.at(0).request.start, QStringLiteral("empty/"));
    QVERIFY(prompter->messageLog().isEmpty());
}

void TestFileOps::importRefused_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("chosen"); // null: the chooser is cancelled; "-": not asked
    QTest::addColumn<QString>("expectedPath");
    QTest::addColumn<QStringList>("log");
    QTest::addColumn<QString>("mustNotExist");

    const QString exists = QStringLiteral(
            "Critical|Import Failed|A file by that name already exists in this directory.|OK");
    // The chosen outside/keep.txt clashes with work/keep.txt, which importRefused writes for this
    // row only. The expected path is null.
    QTest::newRow("name taken") << QStringLiteral(".") << QStringLiteral("%D/outside/keep.txt")
                                << QString() << QStringList{exists} << QString();
    // A null choice queues a null answer, which stands for the chooser being cancelled; nothing is
    // reported.
    QTest::newRow("cancelled") << QStringLiteral("empty") << QString() << QString() << QStringList{}
                               << QString();
    // "-" queues no chooser answer. An expected path of "untouched" means newPath must keep its
    // starting value.
    QTest::newRow("target is a file") << QStringLiteral("file.txt") << QStringLiteral("-")
                                      << QStringLiteral("untouched") << QStringList{} << QString();
    // A dangling link of the name is never written through.
    QTest::newRow("dangling link of the name")
            << QStringLiteral(".") << QStringLiteral("%D/outside/broken") << QString()
            << QStringList{exists} << QStringLiteral("%D/nowhere");
    // The source is a folder, outside/sub. The import must fail with a message and leave nothing
    // at work/empty/sub.
    QTest::newRow("source cannot be read")
            << QStringLiteral("empty") << QStringLiteral("%D/outside/sub") << QString()
            << QStringList{QStringLiteral("Critical|Import Failed|Import failed.|OK")}
            << QStringLiteral("%D/work/empty/sub");
    // A file that delivers less than its size: the part copied goes again.
    QTest::newRow("short copy") << QStringLiteral("empty")
                                << QStringLiteral("/sys/kernel/mm/transparent_hugepage/enabled")
                                << QString()
                                << QStringList{QStringLiteral(
                                           "Critical|Import Failed|Import failed.|OK")}
                                << QStringLiteral("%D/work/empty/enabled");
}

void TestFileOps::importRefused()
{
    QFETCH(QString, target);
    QFETCH(QString, chosen);
    QFETCH(QString, expectedPath);
    QFETCH(QStringList, log);
    QFETCH(QString, mustNotExist);
    // Expands "%D" in the path columns; the log texts here hold no "%D".
    chosen.replace(QStringLiteral("%D"), dir->path());
    mustNotExist.replace(QStringLiteral("%D"), dir->path());
    if (isRow("name taken"))
        QVERIFY(writeFile(path(QStringLiteral("work/keep.txt")), "mine"));
    if (isRow("dangling link of the name"))
        QVERIFY(writeFile(path(QStringLiteral("outside/broken")), "source"));
    // Runs the row only if the file reports more bytes than a read delivers. A missing file has
    // size 0, while readBytes gives the 12-byte fallback text; since 0 <= 12, the row is skipped
    // rather than failed.
    if (isRow("short copy") && QFileInfo(chosen).size() <= readBytes(chosen).size())
        QSKIP("no file here reports a size larger than its content");

    // The answers are queued in the order they are asked: first the chooser, then one OK for the
    // error message. No row expects more than one message.
    if (chosen != QLatin1String("-"))
        prompter->answerFile(chosen);
    if (!log.isEmpty())
        prompter->answerMessage(0);

    QString newPath = QStringLiteral("untouched");
    // Every row here must make importFile return false.
    QVERIFY(!importFile(target, newPath));
    // Rows with a null expected path require newPath to come back empty. The "target is a file"
    // row requires the starting value to survive.
    QCOMPARE(newPath, expectedPath.isNull() ? QString() : expectedPath);
    QCOMPARE(prompter->messageLog(), log);
    // Checked with lstat, so a link or file created there is caught even if it points at nothing.
    if (!mustNotExist.isEmpty())
        QVERIFY2(!linkExists(mustNotExist), qPrintable(mustNotExist));
    // The existing file of the clashing name keeps its own content.
    if (isRow("name taken"))
        QCOMPARE(readBytes(path(QStringLiteral("work/keep.txt"))), QByteArray("mine"));
}

void TestFileOps::remove_data()
{
    QTest::addColumn<bool>("asFolder"); // removeDirectory, else removeFile
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("answer"); // "" when no question is expected
    QTest::addColumn<bool>("result");
    QTest::addColumn<QString>("question"); // caption of the one question
    QTest::addColumn<bool>("gone");

    // The two captions separate the two kinds of question: one for a single entry and one for a
    // folder that holds something.
    const QString file = QStringLiteral("Confirm File Delete");
    const QString folder = QStringLiteral("Directory Not Empty");
    // An empty folder is removed without any question.
    QTest::newRow("empty folder") << true << u"empty"_s << u""_s << true << u""_s << true;
    QTest::newRow("hidden file, delete")
            << true << u"hidden"_s << u"Delete"_s << true << folder << true;
    QTest::newRow("hidden file, cancel")
            << true << u"hidden"_s << u"Cancel"_s << false << folder << false;
    QTest::newRow("nested tree") << true << u"nested"_s << u"Delete"_s << true << folder << true;
    QTest::newRow("link to an outside folder inside")
            << true << u"withlink"_s << u"Delete"_s << true << folder << true;
    QTest::newRow("dangling link inside")
            << true << u"dangling"_s << u"Delete"_s << true << folder << true;
    // The pipe row fails even after "Delete" is confirmed, and the folder remains.
    QTest::newRow("pipe inside stays")
            << true << u"fifo"_s << u"Delete"_s << false << folder << false;
    // A link to a folder gets the file question whichever function removes it. It is removed as a
    // link, and its target stays intact.
    QTest::newRow("link to a folder as folder")
            << true << u"lnkdir"_s << u"Delete"_s << true << file << true;
    QTest::newRow("link to a folder as file")
            << false << u"lnkdir"_s << u"Delete"_s << true << file << true;
    QTest::newRow("link to a folder, cancel")
            << true << u"lnkdir"_s << u"Cancel"_s << false << file << false;
    QTest::newRow("link to a file") << false << u"lnkfile"_s << u"Delete"_s << true << file << true;
    QTest::newRow("dangling link") << false << u"broken"_s << u"Delete"_s << true << file << true;
    QTest::newRow("file") << false << u"file.txt"_s << u"Delete"_s << true << file << true;
    QTest::newRow("file, cancel") << false << u"file.txt"_s << u"Cancel"_s << false << file
                                  << false;
    // When the kind does not match the function, nothing is asked, false is returned and the entry
    // remains.
    QTest::newRow("folder as file") << false << u"empty"_s << u""_s << false << u""_s << false;
    QTest::newRow("file as folder") << true << u"file.txt"_s << u""_s << false << u""_s << false;
}

void TestFileOps::remove()
{
    QFETCH(bool, asFolder);
    QFETCH(QString, name);
    QFETCH(QString, answer);
    QFETCH(bool, result);
    QFETCH(QString, question);
    QFETCH(bool, gone);
    if (!answer.isEmpty())
        prompter->answerMessage(answer);

    QCOMPARE(asFolder ? removeDirectory(name) : removeFile(name), result);
    // Checked with lstat on work/name, so a removed link counts as gone even though its target
    // still exists.
    QCOMPARE(!linkExists(path(QStringLiteral("work/") + name)), gone);
    checkOutsideIntact();

    // Exactly one question is expected when a caption is given, and none otherwise.
    QCOMPARE(prompter->asked.size(), question.isEmpty() ? 0 : 1);
    if (question.isEmpty())
        return;
    const Prompter::Message &m = prompter->asked.at(0).message;
    QCOMPARE(m.caption, question);
    // Button 1, "Cancel", is the default, so accepting the box without choosing does not delete
    // anything.
    QCOMPARE(m.buttons, QStringList({QStringLiteral("Delete"), QStringLiteral("Cancel")}));
    QCOMPARE(m.defaultButton, 1);
    // The file question uses the Information icon, names the entry as it was passed and has no
    // escape button (-1). The folder question uses the Warning icon and fixed text, and Escape
    // maps to Cancel.
    if (question == QLatin1String("Confirm File Delete")) {
        QCOMPARE(m.icon, Prompter::Information);
        QCOMPARE(m.text,
                 QStringLiteral("Deleting the file ") + name
                         + QStringLiteral(" cannot be undone.  Delete the file?"));
        QCOMPARE(m.escapeButton, -1);
    } else {
        QCOMPARE(m.icon, Prompter::Warning);
        QCOMPARE(m.text,
                 QStringLiteral("This directory is not empty and deleting it will delete\nall "
                                "of it's contents as well.  Continue?"));
        QCOMPARE(m.escapeButton, 1);
    }
}

void TestFileOps::createAndRename_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("first"); // folder, or the full path to rename ("%D" expanded)
    QTest::addColumn<QString>("second"); // name, or the new name
    QTest::addColumn<bool>("result");
    QTest::addColumn<QStringList>("log");
    QTest::addColumn<QString>("exists"); // must exist afterwards
    QTest::addColumn<QString>("missing"); // must not exist afterwards

    const QStringList fileExists{
            QStringLiteral("Critical|File Exists|A file with that name already exists.|OK")};
    const QStringList dirExists{QStringLiteral(
            "Critical|Directory Exists|A directory with that name already exists.|OK")};
    const QStringList renameTaken{
            QStringLiteral("Critical|File Exists|Specified file already exists.|OK")};
    const QString work = QStringLiteral("%D/work");

    // "new file" also requires the created file to be empty, which is checked at the end of
    // createAndRename.
    QTest::newRow("new file") << u"file"_s << work << u"n.txt"_s << true << QStringList{}
                              << u"%D/work/n.txt"_s << u""_s;
    QTest::newRow("file over a file")
            << u"file"_s << work << u"file.txt"_s << false << fileExists << u""_s << u""_s;
    QTest::newRow("file over a folder")
            << u"file"_s << work << u"empty"_s << false << fileExists << u""_s << u""_s;
    // An empty name gets the same File Exists refusal as a taken name.
    QTest::newRow("file with no name")
            << u"file"_s << work << u""_s << false << fileExists << u""_s << u""_s;
    // A dangling link counts as a taken name. The missing "%D/nowhere" shows that nothing was
    // created through the link.
    QTest::newRow("file over a dangling link")
            << u"file"_s << work << u"broken"_s << false << fileExists << u""_s << u"%D/nowhere"_s;
    // With the parent folder absent, creation fails with its own message and leaves nothing
    // behind.
    QTest::newRow("file in a missing folder")
            << u"file"_s << u"%D/none"_s << u"n"_s << false
            << QStringList{QStringLiteral("Critical|Create Failed|Failed to create the file.|OK")}
            << u""_s << u"%D/none/n"_s;
    QTest::newRow("new folder") << u"folder"_s << work << u"nf"_s << true << QStringList{}
                                << u"%D/work/nf/"_s << u""_s;
    QTest::newRow("folder over a folder")
            << u"folder"_s << work << u"empty"_s << false << dirExists << u""_s << u""_s;
    QTest::newRow("folder with no name")
            << u"folder"_s << work << u""_s << false << dirExists << u""_s << u""_s;
    // A folder whose name is taken by a file is refused without any message, unlike the reverse
    // case.
    QTest::newRow("folder over a file")
            << u"folder"_s << work << u"file.txt"_s << false << QStringList{} << u""_s << u""_s;
    // Nothing on disk is looked at for an unchanged name.
    QTest::newRow("rename to the same name")
            << u"rename"_s << u"%D/work/absent.txt"_s << u"absent.txt"_s << true << QStringList{}
            << u""_s << u""_s;
    // Any existing entry blocks a rename, a dangling link included. The source keeps its name, and
    // no message box offers to replace.
    QTest::newRow("rename onto a folder") << u"rename"_s << u"%D/work/file.txt"_s << u"empty"_s
                                          << false << renameTaken << u"%D/work/file.txt"_s << u""_s;
    QTest::newRow("rename onto a file") << u"rename"_s << u"%D/work/file.txt"_s << u"other.txt"_s
                                        << false << renameTaken << u"%D/work/file.txt"_s << u""_s;
    QTest::newRow("rename onto a dangling link")
            << u"rename"_s << u"%D/work/file.txt"_s << u"broken"_s << false << renameTaken
            << u"%D/work/file.txt"_s << u"%D/nowhere"_s;
    QTest::newRow("rename a file") << u"rename"_s << u"%D/work/file.txt"_s << u"f2"_s << true
                                   << QStringList{} << u"%D/work/f2"_s << u"%D/work/file.txt"_s;
    // The trailing slash on the source is accepted. The contents move with the folder, and the old
    // name disappears.
    QTest::newRow("rename a folder given with a slash")
            << u"rename"_s << u"%D/work/nested/"_s << u"tree"_s << true << QStringList{}
            << u"%D/work/tree/a/b/c.txt"_s << u"%D/work/nested"_s;
    // A null new name fails without any message.
    QTest::newRow("rename to a null name")
            << u"rename"_s << u"%D/work/file.txt"_s << QString() << false << QStringList{}
            << u"%D/work/file.txt"_s << u""_s;
}

void TestFileOps::createAndRename()
{
    QFETCH(QString, operation);
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(bool, result);
    QFETCH(QStringList, log);
    QFETCH(QString, exists);
    QFETCH(QString, missing);
    first.replace(QStringLiteral("%D"), dir->path());
    exists.replace(QStringLiteral("%D"), dir->path());
    missing.replace(QStringLiteral("%D"), dir->path());
    // One OK answer is queued for each expected message.
    for (int i = 0; i < log.size(); ++i)
        prompter->answerMessage(0);

    bool ok = false;
    // The operation column selects the call. Any value other than "file" or "folder" runs
    // renameEntry.
    if (operation == QLatin1String("file"))
        ok = createFile(first, second);
    else if (operation == QLatin1String("folder"))
        ok = createDirectory(first, second);
    else
        ok = renameEntry(first, second);
    QCOMPARE(ok, result);
    QCOMPARE(prompter->messageLog(), log);
    if (!exists.isEmpty())
        QVERIFY2(QFileInfo::exists(exists), qPrintable(exists));
    if (!missing.isEmpty())
        QVERIFY2(!linkExists(missing), qPrintable(missing));
    // A new file starts empty.
    if (isRow("new file"))
        QCOMPARE(QFileInfo(exists).size(), 0);
    // The existing entries are as they were.
    QCOMPARE(readBytes(path(QStringLiteral("work/other.txt"))), QByteArray("other"));
    QVERIFY(QFileInfo(path(QStringLiteral("work/empty"))).isDir());
}

void TestFileOps::move_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("targetIsFolder");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<MoveResult>("result");
    QTest::addColumn<QStringList>("log");
    QTest::addColumn<QString>("landed"); // where the source's content is afterwards

    // The "%D" in this text is expanded by move through expanded(). The question offers the
    // buttons "Replace" and "Cancel".
    const QString exists = QStringLiteral(
            "Warning|File Exists|The file %D/work/dest/file.txt already exists.\nDo you wish to "
            "replace this file?.|Replace/Cancel");
    // A folder target receives the source under the source's own name.
    QTest::newRow("onto a folder")
            << u"%D/work/file.txt"_s << u"%D/work/empty"_s << true << u""_s << MoveResult::Moved
            << QStringList{} << u"%D/work/empty/file.txt"_s;
    QTest::newRow("folder onto a folder")
            << u"%D/work/nested"_s << u"%D/work/empty/"_s << true << u""_s << MoveResult::Moved
            << QStringList{} << u"%D/work/empty/nested/a/b/c.txt"_s;
    // A file as the target stands for the folder that holds it, so the source lands in outside.
    QTest::newRow("onto a file elsewhere")
            << u"%D/work/file.txt"_s << u"%D/outside/keep.txt"_s << false << u""_s
            << MoveResult::Moved << QStringList{} << u"%D/outside/file.txt"_s;
    // A destination equal to the source's own folder gives SamePlace. Nothing is asked, and the
    // source stays where it was.
    QTest::newRow("onto its own folder")
            << u"%D/work/file.txt"_s << u"%D/work"_s << true << u""_s << MoveResult::SamePlace
            << QStringList{} << u"%D/work/file.txt"_s;
    QTest::newRow("onto a file of its own folder")
            << u"%D/work/file.txt"_s << u"%D/work/other.txt"_s << false << u""_s
            << MoveResult::SamePlace << QStringList{} << u"%D/work/file.txt"_s;
    // dest already holds a file.txt containing "old". Answering Replace gives Replaced, and the
    // moved content is checked against the source's.
    QTest::newRow("onto an existing file, replace")
            << u"%D/work/file.txt"_s << u"%D/work/dest"_s << true << u"Replace"_s
            << MoveResult::Replaced << QStringList{exists} << u"%D/work/dest/file.txt"_s;
    // Answering Cancel gives Declined. move checks that dest/file.txt still reads "old".
    QTest::newRow("onto an existing file, cancel")
            << u"%D/work/file.txt"_s << u"%D/work/dest/file.txt"_s << false << u"Cancel"_s
            << MoveResult::Declined << QStringList{exists} << u"%D/work/file.txt"_s;
    // rename(2) cannot put a file in place of a folder that holds something.
    QTest::newRow("replace that fails")
            << u"%D/work/x"_s << u"%D/work/dest"_s << true << u"Replace"_s << MoveResult::Failed
            << QStringList{QStringLiteral(
                                   "Warning|File Exists|The file %D/work/dest/x already "
                                   "exists.\nDo you wish to replace this file?.|Replace/Cancel"),
                           QStringLiteral("Critical|Error|Cannot move the file "
                                          "%D/work/x\nPremission denied.|OK")}
            << u"%D/work/x"_s;
}

void TestFileOps::move()
{
    QFETCH(QString, source);
    QFETCH(QString, target);
    QFETCH(bool, targetIsFolder);
    QFETCH(QString, answer);
    QFETCH(MoveResult, result);
    QFETCH(QStringList, log);
    QFETCH(QString, landed);
    source.replace(QStringLiteral("%D"), dir->path());
    target.replace(QStringLiteral("%D"), dir->path());
    landed.replace(QStringLiteral("%D"), dir->path());
    log = expanded(log);
    // The answers are queued in the order asked: the replace choice first, then the OK for the
    // error on a Failed row.
    if (!answer.isEmpty())
        prompter->answerMessage(answer);
    if (result == MoveResult::Failed)
        prompter->answerMessage(0);
    // The content is read before the move, because the source path may be gone afterwards. Folders
    // are checked only by their landing path existing.
    const bool sourceIsFile = QFileInfo(source).isFile();
    const QByteArray content = sourceIsFile ? readBytes(source) : QByteArray();

    const QString folder = dropDestinationFolder(target, targetIsFolder);
    // The destination folder must always end with a slash, whatever form the target takes.
    QVERIFY(folder.endsWith(u'/'));
    QCOMPARE(moveEntryInto(source, folder), result);
    QCOMPARE(prompter->messageLog(), log);
    QVERIFY2(QFileInfo::exists(landed), qPrintable(landed));
    if (sourceIsFile)
        QCOMPARE(readBytes(landed), content);
    // The source path must be gone, by lstat, exactly when the result is Moved or Replaced.
    // SamePlace, Declined and Failed leave it where it was.
    const bool moved = result == MoveResult::Moved || result == MoveResult::Replaced;
    QCOMPARE(linkExists(source), !moved);
    if (result == MoveResult::Declined)
        QCOMPARE(readBytes(path(QStringLiteral("work/dest/file.txt"))), QByteArray("old"));
    // A failed replace leaves the non-empty folder in the way with its content.
    if (result == MoveResult::Failed)
        QCOMPARE(readBytes(path(QStringLiteral("work/dest/x/full.txt"))), QByteArray("full"));
}

// A move refused by the file system's permissions, as another user: the test
// runs itself again under setpriv for the one function moveAsOtherUser.
void TestFileOps::moveWithoutPermission()
{
    // cannotRunAsNobody gives a reason to skip, or null when the child run is possible.
    if (const char *why = cannotRunAsNobody())
        QSKIP(why);
    // Sets the temporary folder to 0705: other users may enter and list it but not write to it.
    QVERIFY(QFile::setPermissions(dir->path(),
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                          | QFileDevice::ExeOwner | QFileDevice::ReadOther
                                          | QFileDevice::ExeOther));
    QVERIFY(QDir(dir->path()).mkpath(QStringLiteral("mine")));
    QVERIFY(writeFile(path(QStringLiteral("mine/f")), "f"));
    // mine and f are writable by everyone, so the other user may take f out of mine. locked at
    // 0755 gives other users no write permission, so the move into it must be refused.
    QCOMPARE(::chmod(QFile::encodeName(path(QStringLiteral("mine"))).constData(), 0777), 0);
    QCOMPARE(::chmod(QFile::encodeName(path(QStringLiteral("mine/f"))).constData(), 0666), 0);
    QVERIFY(QDir(dir->path()).mkpath(QStringLiteral("locked")));
    QCOMPARE(::chmod(QFile::encodeName(path(QStringLiteral("locked"))).constData(), 0755), 0);
    // The child sees the temporary folder's path through childVariable and runs only
    // moveAsOtherUser.
    QVERIFY2(runTestFunctionAsNobody("moveAsOtherUser", childVariable, dir->path()),
             "the run as another user failed");
    // After the child run, f is still in mine and nothing has appeared in locked.
    QCOMPARE(readBytes(path(QStringLiteral("mine/f"))), QByteArray("f"));
    QVERIFY(!linkExists(path(QStringLiteral("locked/f"))));
}

void TestFileOps::moveAsOtherUser()
{
    // Empty in any run not started by moveWithoutPermission, so the checks below run only in the
    // child.
    const QString base = QFile::decodeName(qgetenv(childVariable));
    if (base.isEmpty())
        QSKIP("run by moveWithoutPermission as another user");
    // The child must not run as root, because root would pass the permission check and the move
    // would succeed.
    QVERIFY(::geteuid() != 0);
    // Queues the OK for the expected error message.
    prompter->answerMessage(0);
    QCOMPARE(moveEntryInto(base + QStringLiteral("/mine/f"), base + QStringLiteral("/locked")),
             MoveResult::Failed);
    QCOMPARE(prompter->messageLog(),
             QStringList{QStringLiteral("Critical|Error|Cannot move the file ") + base
                         + QStringLiteral("/mine/f\nPremission denied.|OK")});
}

// Builds the test's main function. The moc include is needed because a Q_OBJECT class is declared
// in this .cpp file.
QTEST_MAIN(TestFileOps)
#include "tst_fileops.moc"
