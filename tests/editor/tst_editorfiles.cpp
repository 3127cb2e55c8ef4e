// Loading and saving documents byte for byte and in place, failed saves, the
// close question and the questions at the navigator's exit.
#include "editorfixture.h"

#include "editor/backupfiles.h"
#include "navigator/navshell.h"
#include "recordinglauncher.h"
#include "textview/keys.h"

#include <sys/resource.h>
#include <unistd.h>

namespace {

// The child process finds the documents folder through this environment variable; when it is empty
// or unset, the *AsOtherUser functions were not started by their parent test, so they skip.
const char childVariable[] = "VELMORAND_EDITOR_CHILD";

// Returns the inode number of the file the path leads to, or 0 when stat fails. Because stat
// follows symlinks, saveWritesInPlace can compare the number before and after a save to show that
// the same file was rewritten.
ino_t inodeOf(const QString &path)
{
    struct stat info;
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : 0;
}

// Returns the mode of the name itself, or 0 on failure. Because lstat does not follow a symlink,
// S_ISLNK can show a link survived a save; callers mask with 07777 to keep only the permission
// bits.
mode_t modeOf(const QByteArray &name)
{
    struct stat info;
    return ::lstat(name.constData(), &info) == 0 ? info.st_mode : 0;
}

// The process's file size limit, lowered for the life of the object.
class FileSizeLimit
{
public:
    // Copies the current limits and lowers only the soft limit, rlim_cur, so the hard limit is
    // untouched and the destructor can restore the old values. With 2048, as saveFailure uses, a
    // write past 2048 bytes goes over the limit.
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &old);
        rlimit limit = old;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    // Restores the limits saved by the constructor, so in saveFailure the lowered limit lasts only
    // until the unique_ptr holding the object is destroyed at the end of the test function.
    ~FileSizeLimit() { ::setrlimit(RLIMIT_FSIZE, &old); }

private:
    // The soft and hard file size limits in force before construction.
    rlimit old;
};

} // namespace

// Each test function runs with a fresh editor from init and is torn down in cleanup; every _data
// function feeds the test of the same name one row at a time.
class TestEditorFiles : public EditorFixture
{
    Q_OBJECT
    // Runs the test function as another user, with locked.txt ("text\n",
    // mode 0644, owned by root) in the documents folder of that mode.
    bool runOnLockedFileAsNobody(const char *function, mode_t folderMode)
    {
        // The steps run in order: the folder gets folderMode, locked.txt is written and made 0644,
        // and only then is the named function run as another user with the folder path in
        // childVariable. The && chain stops at the first failure, which fails the test. With 0755
        // the other user can neither write the file nor create files in the folder; with 0777 the
        // folder is writable but the file still is not.
        const QByteArray file = QFile::encodeName(doc("locked.txt"));
        return ::chmod(QFile::encodeName(docs->path()).constData(), folderMode) == 0
                && writeFile(doc("locked.txt"), "text\n") && ::chmod(file.constData(), 0644) == 0
                && runTestFunctionAsNobody(function, childVariable, docs->path());
    }

private Q_SLOTS:
    // Runs before every test function and every data row, so each row starts from its own editor
    // setup.
    void init() { setUpEditor(); }
    void cleanup() { tearDownEditor(); }

    void loadAndSaveByteForByte_data();
    void loadAndSaveByteForByte();
    void unreadableFileLeavesWindowUntitled();
    void readOnlyFile();
    void readOnlyFileAsOtherUser();
    void failedRestoreOfReadOnlyFile();
    void failedRestoreOfReadOnlyFileAsOtherUser();
    void saveWritesInPlace();
    void saveFailure_data();
    void saveFailure();
    void closeQuestion_data();
    void closeQuestion();
    void exitAsksEveryWindow();
    void exitWithFailedSaveKeepsBackups_data();
    void exitWithFailedSaveKeepsBackups();
    void openIntoThisOrNewWindow();
    void saveAsKeepsOldBackups();
    void revert();
    void printCommandThatCannotStart();
};

void TestEditorFiles::loadAndSaveByteForByte_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("lines");

    // high holds the 128 byte values 0x80 through 0xff in order; the last row writes them twice
    // around a newline, so every non-ASCII byte must survive a load and a save.
    QByteArray high;
    for (int c = 0x80; c <= 0xff; ++c)
        high += char(c);
    // lines counts lines as the text widget sees them: an empty file still has one line, and a
    // final newline opens an empty last line, so "one\ntwo\n" has 3 and "one\ntwo" has 2.
    QTest::newRow("empty") << QByteArray() << 1;
    QTest::newRow("final newline") << QByteArray("one\ntwo\n") << 3;
    QTest::newRow("no final newline") << QByteArray("one\ntwo") << 2;
    // "a\r\nb\r\n\r" has two newlines, so 3 lines. The carriage returns, including the lone final
    // one, must come back as bytes rather than being taken as line ends.
    QTest::newRow("carriage returns") << QByteArray("a\r\nb\r\n\r") << 3;
    // 60,000 'x' bytes, then "\nend", make one very long line and one short one: 2 lines.
    QTest::newRow("60,000 characters") << QByteArray(60000, 'x') + "\nend" << 2;
    // The explicit length 9 is needed because, without it, the constructor stops at the first NUL
    // and keeps only "a". The 9 bytes hold two newlines, so 3 lines.
    QTest::newRow("NUL bytes") << QByteArray("a\0b\n\0\0c\n", 9) << 3;
    QTest::newRow("bytes above 0x7f") << high + '\n' + high << 2;
}

// Lines of any length stay one line, NUL bytes stay, and a save after an edit
// that was taken back writes the very bytes that were read.
void TestEditorFiles::loadAndSaveByteForByte()
{
    QFETCH(QByteArray, content);
    QFETCH(int, lines);
    const QString path = doc("file.txt");
    QVERIFY(writeFile(path, content));
    QuorShell *window = open(path);
    ColorTextWidget *text = window->textWidget();
    QCOMPARE(text->lineCount(), lines);
    QCOMPARE(text->textBytes(), content);
    QVERIFY(window->isSaved());
    QCOMPARE(window->windowTitle(), QStringLiteral("file.txt"));

    // Changing the file on disk after loading shows that the save writes the window's text. The
    // final compare expects the loaded content, not "changed on disk".
    QVERIFY(writeFile(path, "changed on disk"));
    // Typing "x" and then Backspace leaves the bytes as they were loaded, yet the window counts as
    // modified, so the save that follows really writes.
    type(window, "x");
    text->handleKey(TextKey::Backspace, 8, 0);
    QVERIFY(!window->isSaved());
    QVERIFY(window->saveFile());
    QVERIFY(window->isSaved());
    QCOMPARE(readFile(path), content);
}

void TestEditorFiles::unreadableFileLeavesWindowUntitled()
{
    QVERIFY(QDir(docs->path()).mkdir(QStringLiteral("folder")));
    // Both a path that does not exist and a path to a folder must give an untitled, writable
    // window.
    for (const QString &path : {doc("missing.txt"), doc("folder")}) {
        QuorShell *window = open(path);
        QCOMPARE(window->fileName(), QString());
        QCOMPARE(window->filePath(), QString());
        QCOMPARE(window->windowTitle(), QStringLiteral("Untitled"));
        QVERIFY(!window->textWidget()->isReadOnly());
    }
}

// A file the user may not write opens read-only; run as another user.
void TestEditorFiles::readOnlyFile()
{
    // cannotRunAsNobody returns a reason when the test cannot switch to another user, and the test
    // is skipped with that reason.
    if (const char *why = cannotRunAsNobody())
        QSKIP(why);
    QVERIFY(runOnLockedFileAsNobody("readOnlyFileAsOtherUser", 0755));
}

void TestEditorFiles::readOnlyFileAsOtherUser()
{
    const QString base = QFile::decodeName(qgetenv(childVariable));
    if (base.isEmpty())
        QSKIP("run by readOnlyFile as another user");
    // The child must not be root, or mode 0644 would not stop it writing and the read-only checks
    // would prove nothing.
    QVERIFY(::geteuid() != 0);
    QuorShell *window = open(base + QStringLiteral("/locked.txt"));
    QVERIFY(window->textWidget()->isReadOnly());
    QCOMPARE(window->windowTitle(), QStringLiteral("locked.txt (Read Only)"));
    QVERIFY(window->statusText().contains(QStringLiteral(" (Read Only) ")));
    // A key typed into the read-only widget leaves the text unchanged.
    type(window, "x");
    QCOMPARE(window->textWidget()->textBytes(), QByteArray("text\n"));
    // Close and Revert ask nothing.
    window->revertFile();
    QVERIFY(window->closeEditor());
}

// A backup that cannot be restored into a file the user may not write is
// shown for saving elsewhere, and closing the window does not remove it
// unasked; run as another user.
void TestEditorFiles::failedRestoreOfReadOnlyFile()
{
    if (const char *why = cannotRunAsNobody())
        QSKIP(why);
    QVERIFY(runOnLockedFileAsNobody("failedRestoreOfReadOnlyFileAsOtherUser", 0777));
}

void TestEditorFiles::failedRestoreOfReadOnlyFileAsOtherUser()
{
    const QString base = QFile::decodeName(qgetenv(childVariable));
    if (base.isEmpty())
        QSKIP("run by failedRestoreOfReadOnlyFile as another user");
    QVERIFY(::geteuid() != 0);
    const QString path = base + QStringLiteral("/locked.txt");
    // The backup is written before opening, so opening offers to restore it. The answers are
    // queued in order: "Restore" for the offer, then "Ok" for the "Restore Failed" notice. That
    // notice comes because this user may not write locked.txt, even though the folder is 0777.
    const QByteArray backup = DocumentFile::backupName(path);
    QVERIFY(writeFile(QFile::decodeName(backup), "recovered\n"));
    prompter->answerMessage(QStringLiteral("Restore"));
    prompter->answerMessage(QStringLiteral("Ok"));
    QuorShell *window = open(path);
    QCOMPARE(prompter->asked.size(), 2);
    QCOMPARE(prompter->asked.at(1).message.caption, QStringLiteral("Restore Failed"));
    // The file keeps "text\n" while the window holds the backup's text, unsaved and writable, so
    // it can be saved under another name.
    QCOMPARE(readFile(path), QByteArray("text\n"));
    QCOMPARE(window->textWidget()->textBytes(), QByteArray("recovered\n"));
    QVERIFY(!window->textWidget()->isReadOnly());
    QVERIFY(!window->isSaved());
    // "Cancel" at the close question keeps the window, and the backup still holds the recovered
    // text.
    prompter->answerMessage(QStringLiteral("Cancel"));
    QVERIFY(!window->closeEditor());
    QCOMPARE(readFile(QFile::decodeName(backup)), QByteArray("recovered\n"));
    prompter->answerFile(base + QStringLiteral("/elsewhere.txt"));
    QVERIFY(window->saveFileAs());
    QCOMPARE(readFile(base + QStringLiteral("/elsewhere.txt")), QByteArray("recovered\n"));
}

// The document keeps its inode, mode and links; a link is written through.
void TestEditorFiles::saveWritesInPlace()
{
    const QString path = doc("doc.c");
    QVERIFY(writeFile(path, "old\n"));
    // Mode 0640, the hard link hard.c and the relative symlink soft.c are set up first, so the
    // save can be checked for keeping each of them.
    QCOMPARE(::chmod(QFile::encodeName(path).constData(), 0640), 0);
    QCOMPARE(::link(QFile::encodeName(path).constData(),
                    QFile::encodeName(doc("hard.c")).constData()),
             0);
    QCOMPARE(::symlink("doc.c", QFile::encodeName(doc("soft.c")).constData()), 0);
    const ino_t inode = inodeOf(path);

    QuorShell *window = open(path);
    type(window, "new ");
    QVERIFY(window->saveFile());
    // Reading through hard.c shows the new text reached the shared inode. A save that wrote a new
    // file and renamed it over doc.c would leave hard.c at "old\n" and change the inode compared
    // next.
    QCOMPARE(readFile(doc("hard.c")), QByteArray("new old\n"));
    QCOMPARE(inodeOf(path), inode);
    QCOMPARE(modeOf(QFile::encodeName(path)) & 07777, mode_t(0640));

    QuorShell *viaLink = open(doc("soft.c"));
    type(viaLink, "via ");
    QVERIFY(viaLink->saveFile());
    // soft.c must still be a link after a save through it, and its text lands in doc.c, as read
    // through hard.c: "via " ahead of "new old\n".
    QVERIFY(S_ISLNK(modeOf(QFile::encodeName(doc("soft.c")))));
    QCOMPARE(readFile(doc("hard.c")), QByteArray("via new old\n"));
}

void TestEditorFiles::saveFailure_data()
{
    // sizeLimit picks how the save is made to fail: true lowers the process file size limit below
    // the text's size, and false puts a folder where the file was.
    QTest::addColumn<bool>("sizeLimit");
    QTest::newRow("file size limit") << true;
    QTest::newRow("no file can be written there") << false;
}

// A failed save says so, keeps the text, the state, the backups and the file
// as last saved, and a close answered "Yes" keeps the window.
void TestEditorFiles::saveFailure()
{
    QFETCH(bool, sizeLimit);
    const QString path = doc("big.txt");
    // The text is 3000 bytes plus the 11 typed below, larger than the 2048-byte limit, so writing
    // it cannot finish.
    QVERIFY(writeFile(path, QByteArray(3000, 'a')));
    QuorShell *window = open(path);
    type(window, QByteArray(11, 'b'));
    // The backup is flushed and checked here, so the later exists check shows the failed save left
    // it in place.
    window->flushBackups();
    const QByteArray backup = DocumentFile::backupName(path);
    QVERIFY(exists(backup));
    const QByteArray text = window->textWidget()->textBytes();

    std::unique_ptr<FileSizeLimit> limit;
    if (sizeLimit) {
        limit.reset(new FileSizeLimit(2048));
    } else {
        QVERIFY(QFile::remove(path));
        QVERIFY(QDir(docs->path()).mkdir(QStringLiteral("big.txt")));
    }
    prompter->answerMessage(QStringLiteral("Ok"));
    QVERIFY(!window->saveFile());
    QCOMPARE(prompter->messageLog(),
             QStringList{QStringLiteral("Critical|Save Failed|Internal save error.  Either you are "
                                        "not able to write to this file\nor there is a problem "
                                        "with the mount partition that it resides in.|Ok")});
    QVERIFY(!window->isSaved());
    QCOMPARE(window->windowTitle(), QStringLiteral("big.txt (Modified)"));
    QCOMPARE(window->textWidget()->textBytes(), text);
    QVERIFY(exists(backup));
    // The file keeps what was last saved, whole: nothing of it was cut.
    if (sizeLimit)
        QCOMPARE(readFile(path), QByteArray(3000, 'a'));

    // "Yes" answers the close question and "Ok" the second "Save Failed" notice; since the save it
    // asked for failed, closeEditor returns false and the window stays visible and not closing.
    prompter->answerMessage(QStringLiteral("Yes"));
    prompter->answerMessage(QStringLiteral("Ok"));
    QVERIFY(!window->closeEditor());
    QVERIFY(!window->isClosing());
    QVERIFY(window->isVisible());
    QVERIFY(exists(backup));
}

void TestEditorFiles::closeQuestion_data()
{
    QTest::addColumn<QByteArray>("typed"); // into an untitled window when no file
    QTest::addColumn<bool>("titled");
    QTest::addColumn<QString>("answer"); // "" when nothing is asked
    QTest::addColumn<bool>("closes");
    QTest::addColumn<QByteArray>("onDisk");

    // onDisk is the file's content after the close; only "Yes" writes, with the typed "x" ahead of
    // "text".
    QTest::newRow("unchanged file asks nothing")
            << QByteArray() << true << QString() << true << QByteArray("text");
    QTest::newRow("empty untitled asks nothing")
            << QByteArray() << false << QString() << true << QByteArray();
    QTest::newRow("Cancel keeps the window")
            << QByteArray("x") << true << QStringLiteral("Cancel") << false << QByteArray("text");
    QTest::newRow("No closes unsaved")
            << QByteArray("x") << true << QStringLiteral("No") << true << QByteArray("text");
    QTest::newRow("Yes saves and closes")
            << QByteArray("x") << true << QStringLiteral("Yes") << true << QByteArray("xtext");
}

void TestEditorFiles::closeQuestion()
{
    QFETCH(QByteArray, typed);
    QFETCH(bool, titled);
    QFETCH(QString, answer);
    QFETCH(bool, closes);
    QFETCH(QByteArray, onDisk);
    const QString path = doc("t.txt");
    QVERIFY(writeFile(path, "text"));
    // An empty path opens an untitled window. typed is empty in both rows that ask nothing, so
    // those windows stay unmodified.
    QuorShell *window = open(titled ? path : QString());
    type(window, typed);
    window->flushBackups();
    // An answer is queued only when a question is expected; rows with an empty answer then require
    // that nothing was asked.
    if (!answer.isEmpty())
        prompter->answerMessage(answer);
    QCOMPARE(window->closeEditor(), closes);
    if (!answer.isEmpty()) {
        const Prompter::Message asked = prompter->asked.value(0).message;
        QCOMPARE(asked.caption, QStringLiteral("File Not Saved"));
        QCOMPARE(asked.text,
                 QStringLiteral("The file t.txt has been modified.\nDo you wish to save "
                                "the changes before closing?"));
        QCOMPARE(asked.buttons,
                 (QStringList{QStringLiteral("Yes"), QStringLiteral("No"),
                              QStringLiteral("Cancel")}));
        // The button indexes point into buttons: default 0 is "Yes" and escape 2 is "Cancel".
        QCOMPARE(asked.defaultButton, 0);
        QCOMPARE(asked.escapeButton, 2);
    } else {
        QVERIFY(prompter->asked.isEmpty());
    }
    // The QPointer becomes null once the window is deleted, so after finishClosing it shows
    // whether the close really went through, which must match closes.
    QPointer<QuorShell> watch(window);
    finishClosing();
    QCOMPARE(watch.isNull(), closes);
    if (titled)
        QCOMPARE(readFile(path), onDisk);
    // Every row ends with no backup for t.txt, whether the window was saved, closed unsaved or
    // kept.
    QVERIFY(!exists(DocumentFile::backupName(path)));
}

// Every editor window, the one opened as the tree opens it and the one made
// by its New, asks "Yes"/"No" at the exit and goes.
void TestEditorFiles::exitAsksEveryWindow()
{
    // A chooser that always returns false is installed for the NavShell made here; it is removed
    // again at the end so it does not reach later tests.
    NavShell::setProjectChooser([](bool, QString &) { return false; });
    auto *shell = new NavShell(qApp, "Velmorand", QByteArray());
    const QString path = doc("tree.c");
    QVERIFY(writeFile(path, "int x;\n"));
    QPointer<QuorShell> fromTree = open(path);
    type(fromTree, "y");
    // newEditor announces the new window through quorLaunched, and the spy's first argument of the
    // first emission is that window.
    QSignalSpy launched(fromTree.data(), &QuorShell::quorLaunched);
    fromTree->newEditor();
    QCOMPARE(launched.count(), 1);
    QPointer<QuorShell> fromNew = launched.at(0).at(0).value<QuorShell *>();
    QVERIFY(fromNew && fromNew != fromTree);
    windows.append(fromNew);
    type(fromNew, "z");

    // One "No" is queued for each of the two modified windows before exitShell runs; runUntilExit
    // must then return 0.
    prompter->answerMessage(QStringLiteral("No"));
    prompter->answerMessage(QStringLiteral("No"));
    QCOMPARE(runUntilExit([shell] { shell->exitShell(); }), 0);
    finishClosing();
    QVERIFY(fromTree.isNull());
    QVERIFY(fromNew.isNull());
    QCOMPARE(prompter->asked.size(), 2);
    for (const ScriptedPrompter::Asked &asked : std::as_const(prompter->asked)) {
        QCOMPARE(asked.message.caption, QStringLiteral("File Not Saved"));
        QCOMPARE(asked.message.buttons, (QStringList{QStringLiteral("Yes"), QStringLiteral("No")}));
        // At the exit only "Yes" and "No" are offered, with "No" (index 1) as the default and no
        // escape button (-1), unlike the close question's three buttons.
        QCOMPARE(asked.message.defaultButton, 1);
        QCOMPARE(asked.message.escapeButton, -1);
    }
    // Two blanks where an untitled window has no name.
    QVERIFY(prompter->asked.at(1).message.text.startsWith(QStringLiteral("The file  has been")));
    // Both answers were "No", so tree.c keeps its old text.
    QCOMPARE(readFile(path), QByteArray("int x;\n"));
    delete shell;
    NavShell::setProjectChooser(nullptr);
}

// At the exit a window whose save fails goes, and its backup holds the text
// for the next load to offer, also where backups are turned off.
void TestEditorFiles::exitWithFailedSaveKeepsBackups_data()
{
    QTest::addColumn<bool>("backupsOn");
    QTest::newRow("backups on") << true;
    QTest::newRow("backups off") << false;
}

void TestEditorFiles::exitWithFailedSaveKeepsBackups()
{
    QFETCH(bool, backupsOn);
    const QString path = doc("keep.c");
    QVERIFY(writeFile(path, "old\n"));
    QPointer<QuorShell> window = open(path);
    // Here 0 turns backups on and 1 turns them off, as the backupsOn check that follows confirms.
    window->maintainBackups(backupsOn ? 0 : 1);
    QCOMPARE(window->backupsOn(), backupsOn);
    type(window, "typed ");
    // Replacing keep.c with a folder makes the save asked for at the exit fail. "Yes" answers the
    // exit question and "Ok" the failure notice.
    QVERIFY(QFile::remove(path));
    QVERIFY(QDir(docs->path()).mkdir(QStringLiteral("keep.c")));
    prompter->answerMessage(QStringLiteral("Yes"));
    prompter->answerMessage(QStringLiteral("Ok"));
    window->closeQuor();
    finishClosing();
    // The window is gone, yet the backup holds "typed old\n" whether backups were on or off.
    QVERIFY(window.isNull());
    QCOMPARE(readFile(QFile::decodeName(DocumentFile::backupName(path))),
             QByteArray("typed old\n"));
}

void TestEditorFiles::openIntoThisOrNewWindow()
{
    QVERIFY(writeFile(doc("a.txt"), "a"));
    QVERIFY(writeFile(doc("b.txt"), "b"));
    // The first openFile, into an untitled and unmodified window, loads a.txt into that same
    // window.
    QuorShell *window = open(QString());
    prompter->answerFile(doc("a.txt"));
    window->openFile();
    QCOMPARE(window->filePath(), doc("a.txt"));
    QCOMPARE(window->textWidget()->textBytes(), QByteArray("a"));

    const int before = QApplication::topLevelWidgets().size();
    prompter->answerFile(doc("b.txt"));
    // Once the window has a file, a second openFile leaves it on a.txt and opens b.txt in another
    // top-level window, found by scanning topLevelWidgets.
    window->openFile();
    QCOMPARE(window->filePath(), doc("a.txt"));
    QuorShell *other = nullptr;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        auto *quor = qobject_cast<QuorShell *>(widget);
        if (quor && quor->filePath() == doc("b.txt"))
            other = quor;
    }
    QVERIFY(other);
    QVERIFY(QApplication::topLevelWidgets().size() > before);
    QCOMPARE(other->textWidget()->textBytes(), QByteArray("b"));
    windows.append(other);

    prompter->answerFile(QString());
    other->openFile();
    // The file request from the new window must start at that window's own file, b.txt.
    QCOMPARE(prompter->asked.last().request.start, doc("b.txt"));
}

void TestEditorFiles::saveAsKeepsOldBackups()
{
    const QString path = doc("old.txt");
    QVERIFY(writeFile(path, "text"));
    QuorShell *window = open(path);
    type(window, QByteArray(11, 'k'));
    // The backup under the old name exists before Save As, so the checks below show it is left
    // where it was.
    window->flushBackups();
    QVERIFY(exists(DocumentFile::backupName(path)));

    prompter->answerFile(doc("new.txt"));
    QVERIFY(window->saveFileAs());
    QCOMPARE(window->fileName(), QStringLiteral("new.txt"));
    QCOMPARE(window->windowTitle(), QStringLiteral("new.txt"));
    QCOMPARE(readFile(doc("new.txt")), QByteArray(11, 'k') + "text");
    // After Save As, old.txt keeps "text" and keeps its backup, while new.txt has none yet.
    QCOMPARE(readFile(path), QByteArray("text"));
    QVERIFY(exists(DocumentFile::backupName(path)));
    QVERIFY(!exists(DocumentFile::backupName(doc("new.txt"))));
}

void TestEditorFiles::revert()
{
    const QString path = doc("r.txt");
    QVERIFY(writeFile(path, "disk"));
    QuorShell *window = open(path);
    type(window, "x");
    // "Cancel" at the revert warning keeps the typed "x"; "OK" afterwards reloads "disk", and the
    // window counts as saved.
    prompter->answerMessage(QStringLiteral("Cancel"));
    window->revertFile();
    QCOMPARE(window->textWidget()->textBytes(), QByteArray("xdisk"));
    prompter->answerMessage(QStringLiteral("OK"));
    window->revertFile();
    // Each messageLog entry reads kind|caption|text|buttons, with the buttons joined by '/'.
    QCOMPARE(prompter->messageLog().last(),
             QStringLiteral("Warning|File Modified|This file has been modified.\nReverting to the "
                            "saved version will result in your changes being lost.\nDo you wish "
                            "to continue?|OK/Cancel"));
    QCOMPARE(window->textWidget()->textBytes(), QByteArray("disk"));
    QVERIFY(window->isSaved());
}

// Print and Print Selection report a print command that could not be started
// in a box of the window.
void TestEditorFiles::printCommandThatCannotStart()
{
    QVERIFY(QDir(home->path()).mkpath(QStringLiteral(".velmorand")));
    QuorShell *window = open(QString());
    type(window, "text");
    // A selection is set so printSelection has text to work on.
    window->textWidget()->setSelection(0, 0, 0, 4);
    RecordingLauncher printer;
    printer.shellFails = true;
    // For each of the two print actions, "lpr" answers the question for the command and "OK" the
    // failure box. The box must be "Start Failed" with this window as its parent.
    for (void (QuorShell::*print)() : {&QuorShell::printFile, &QuorShell::printSelection}) {
        prompter->answerText(QStringLiteral("lpr"));
        prompter->answerMessage(QStringLiteral("OK"));
        (window->*print)();
        QCOMPARE(prompter->asked.last().message.caption, QStringLiteral("Start Failed"));
        QCOMPARE(prompter->asked.last().message.parent, window);
    }
    // One launch is recorded for each of the two print actions.
    QCOMPARE(printer.detached.size(), 2);
}

QTEST_MAIN(TestEditorFiles)
#include "tst_editorfiles.moc"
