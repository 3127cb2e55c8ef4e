// The captured-command window driven directly: real /bin/sh commands run in a
// temporary folder, and the pane's text is compared whole.
#include "capture/capturedialog.h"
#include "capture/child.h"
#include "capture/commandhistory.h"
#include "common/globals.h"
#include "common/pixmaps.h"
#include "common/print.h"
#include "common/windowlist.h"
#include "modules/actionblock.h"
#include "recordinglauncher.h"
#include "scriptedprompter.h"
#include "testutil.h"
#include "textview/colortextwidget.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

#include <dirent.h>
#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

QString paneText(const CaptureDialog &dialog)
{
    return QString::fromLatin1(dialog.outputPane()->textBytes());
}

// The commands of an action as the window gets them: folder and command.
struct Queued
{
    // May hold "F" for the temporary folder, replaced in paneText() before the run; it can arrive
    // already quoted for the shell.
    QString folder;
    QString command;
};

// Both sides are rendered at 16x16 so that an icon and a named picture compare pixel by pixel with
// QImage's ==.
QImage iconImage(const QIcon &icon)
{
    return icon.pixmap(16, 16).toImage();
}

// Takes the picture from the global pixmaps store, which initTestCase() creates, and renders it as
// iconImage() renders a button's icon.
QImage pictureImage(const QString &name)
{
    QPixmap picture;
    pixmaps->get(name, &picture);
    return iconImage(QIcon(picture));
}

// "." and ".." give atoi() 0, so they never lower the floor of 2; if /proc cannot be opened, 2
// comes back. The directory stream's own descriptor is open during the scan and is counted too.
int highestDescriptor()
{
    int highest = 2;
    DIR *dir = opendir("/proc/self/fd");
    if (!dir)
        return highest;
    while (dirent *entry = readdir(dir))
        highest = qMax(highest, atoi(entry->d_name));
    closedir(dir);
    return highest;
}

// Only compared with another count taken the same way, so whatever this listing itself holds open
// counts on both sides.
int descriptorCount()
{
    return int(QDir(u"/proc/self/fd"_s).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size());
}

// Takes every free file descriptor (so that no socket pair can be made) until
// release().
class DescriptorDrought
{
public:
    // The soft limit drops to eight above the highest open descriptor before the dup() loop, so
    // the loop fills only those few slots and not the whole default limit. For example, with
    // descriptor 40 the highest, the limit becomes 48 and dup() succeeds until 47 is taken, then
    // fails.
    void begin()
    {
        // Opened first so that dup() has a source, and so that highestDescriptor() already counts
        // it.
        const int open = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        taken.push_back(open);
        getrlimit(RLIMIT_NOFILE, &saved);
        rlimit low = saved;
        low.rlim_cur = rlim_t(highestDescriptor() + 8);
        setrlimit(RLIMIT_NOFILE, &low);
        for (int fd = ::dup(open); fd >= 0; fd = ::dup(open))
            taken.push_back(fd);
        active = true;
    }
    // Safe to call twice: the flag stops a second pass, so the lambda in failedStartEndsTheRun()
    // and the destructor can both call it. The descriptors are closed before the old limit comes
    // back.
    void release()
    {
        if (!active)
            return;
        for (int fd : taken)
            ::close(fd);
        taken.clear();
        setrlimit(RLIMIT_NOFILE, &saved);
        active = false;
    }
    ~DescriptorDrought() { release(); }

private:
    // Filled by begin(); release() writes it back only while active, so a drought never begun
    // leaves the limit alone.
    rlimit saved{};
    std::vector<int> taken;
    bool active = false;
};

} // namespace

class TestCaptureDialog : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void construction();
    void paneText_data();
    void paneText();
    void rerunWhileRunning();
    void input();
    void pauseThenAbort();
    void hideWhileIdle();
    void failedStartEndsTheRun();
    void historyRowsRunAgain();
    void save_data();
    void save();
    void saveBeyondFileSizeLimit();
    void print();
    void windowMenuAndHelp();
    void closingDoesNotQuit();
    void deletedWhileRunning();
    void streamKeepsTheLeftEdge();

private:
    std::unique_ptr<QTemporaryDir> tempDir;
    QString folder;
    QString savedCwd;
    ScriptedPrompter *prompter = nullptr;
};

// Created once for the whole run; the dialog's icons and pictureImage() both read from it.
void TestCaptureDialog::initTestCase()
{
    pixmaps = new Pixmaps(9973);
}

// Each case gets a fresh folder. The working directory is saved because save() moves into the
// folder for its relative answers.
void TestCaptureDialog::init()
{
    tempDir = std::make_unique<QTemporaryDir>();
    QVERIFY(tempDir->isValid());
    folder = tempDir->path();
    savedCwd = QDir::currentPath();
    prompter = new ScriptedPrompter;
}

// The scripted answers are checked before the prompter goes, and the working directory is restored
// before the next case replaces the temporary folder.
void TestCaptureDialog::cleanup()
{
    verifyAllAnswered(*prompter);
    delete prompter;
    prompter = nullptr;
    QDir::setCurrent(savedCwd);
}

void TestCaptureDialog::construction()
{
    CaptureDialog dialog;
    QCOMPARE(dialog.windowTitle(), u"Captured Commands"_s);
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.size(), QSize(600, 400));
    QVERIFY(dialog.outputPane()->isReadOnly());
    QVERIFY(dialog.outputPane()->syntaxHighlighting());
    QCOMPARE(dialog.outputPane()->objectName(), u"Capture Dialog Widget"_s);
    QCOMPARE(actionTexts(dialog.menuBar()->actions()),
             (QStringList{u"&File"_s, u"&Command"_s, u"&History"_s, u"&Window"_s, u"---"_s}));
    QCOMPARE(actionTexts(dialog.fileMenu()->actions()),
             (QStringList{u"Save Output"_s, u"Print Output"_s, u"Clear Output"_s, u"---"_s,
                          u"Hide Dialog"_s}));
    QCOMPARE(actionTexts(dialog.commandMenu()->actions()),
             (QStringList{u"Abort"_s, u"Pause"_s, u"Rerun"_s, u"---"_s, u"Copy"_s, u"Find"_s,
                          u"Find Again"_s}));
    QCOMPARE(menuEntry(dialog.commandMenu(), u"Abort"_s)->shortcut(),
             QKeySequence(Qt::CTRL | Qt::Key_A));
    // Idle, the command keys do nothing.
    dialog.pausePressed();
    dialog.abortPressed();
    // Pause pressed while idle did not switch the entry to "Resume", and abort did not start
    // anything.
    QCOMPARE(dialog.pauseEntry()->text(), u"Pause"_s);
    QVERIFY(!dialog.isBusy());
}

// Every row's pane holds, for each run, "> cd FOLDER;\n", the command, a line break, the merged
// output and "--complete!\n", with nothing between runs.
void TestCaptureDialog::paneText_data()
{
    QTest::addColumn<QList<Queued>>("actions");
    QTest::addColumn<QString>("expected"); // "F" stands for the folder

    QTest::newRow("one action") << QList<Queued>{{u"F"_s, u"echo hi"_s}}
                                << u"> cd F;\necho hi\nhi\n--complete!\n"_s;
    QTest::newRow("two queued run in turn")
            << QList<Queued>{{u"F"_s, u"echo one; sleep 0.2; echo one more"_s},
                             {u"F"_s, u"echo two"_s}}
            << u"> cd F;\necho one; sleep 0.2; echo one more\none\none more\n--complete!\n"
               "> cd F;\necho two\ntwo\n--complete!\n"_s;
    // The second identical command is dropped while the first still waits or runs, so only one
    // block shows.
    QTest::newRow("identical waiting commands run once")
            << QList<Queued>{{u"F"_s, u"echo same"_s}, {u"F"_s, u"echo same"_s}}
            << u"> cd F;\necho same\nsame\n--complete!\n"_s;
    // The folder comes quoted for the shell and goes in as given.
    QTest::newRow("quoted folder") << QList<Queued>{{u"'F/a b'"_s, u"pwd"_s}}
                                   << u"> cd 'F/a b';\npwd\nF/a b\n--complete!\n"_s;
    // The line break follows the folder, whatever ";" it holds.
    QTest::newRow("quoted folder with a semicolon")
            << QList<Queued>{{u"'F/a;b'"_s, u"pwd; echo 'c;d'"_s}}
            << u"> cd 'F/a;b';\npwd; echo 'c;d'\nF/a;b\nc;d\n--complete!\n"_s;
    // Both streams reach the pane through one channel, in the order written.
    QTest::newRow("stderr merged") << QList<Queued>{{u"F"_s, u"echo out; echo err >&2"_s}}
                                   << u"> cd F;\necho out; echo err >&2\nout\nerr\n--complete!\n"_s;
    QTest::newRow("bytes above 0x7f") << QList<Queued>{{u"F"_s, u"printf '\\351\\377\\n'"_s}}
                                      << u"> cd F;\nprintf '\\351\\377\\n'\n\u00e9\u00ff\n"
                                         "--complete!\n"_s;
    // Binary output loses nothing: what follows a NUL byte still arrives.
    QTest::newRow("NUL byte in the output")
            << QList<Queued>{{u"F"_s, u"printf 'a\\000b\\n'; echo END"_s}}
            << u"> cd F;\nprintf 'a\\000b\\n'; echo END\na"_s + QChar(0)
                       + u"b\nEND\n--complete!\n"_s;
    // The pane holds bytes: the echo shows the command as the shell got it,
    // the same bytes as the output that prints it.
    const QByteArray word = "\xd0\xbf\xd1\x80\xd0\xbe"; // Cyrillic, UTF-8
    // The QString command is turned back into these UTF-8 bytes for the shell, so the echo and the
    // output both show the same three-times-two bytes.
    QTest::newRow("command in UTF-8")
            << QList<Queued>{{u"F"_s, u"echo "_s + QString::fromUtf8(word)}}
            << QString::fromLatin1("> cd F;\necho " + word + "\n" + word + "\n--complete!\n");
}

void TestCaptureDialog::paneText()
{
    QFETCH(QList<Queued>, actions);
    QFETCH(QString, expected);
    QVERIFY(QDir(folder).mkpath(u"a b"_s));
    QVERIFY(QDir(folder).mkpath(u"a;b"_s));
    // Only the expected text changes here; it holds no other capital F, so each F is a folder.
    expected.replace(u"F"_s, folder);

    CaptureDialog dialog;
    for (const Queued &action : std::as_const(actions)) {
        // A copy, because replace() works in place and the queued action is const.
        QString shellFolder = action.folder;
        dialog.runInDirectory(shellFolder.replace(u"F"_s, folder), action.command, u"x.c"_s,
                              u"Make"_s, QString(), true);
    }
    // Ten seconds leaves room for the 0.2 s sleep of the two-command row. Afterwards the window is
    // shown, the queue is drained and nothing runs.
    QTRY_COMPARE_WITH_TIMEOUT(::paneText(dialog), expected, 10000);
    QVERIFY(dialog.isVisible());
    QVERIFY(dialog.commandQueue().isEmpty());
    QVERIFY(!dialog.isBusy());
}

// Before any run, Rerun has an empty command and no folder, so the pane shows just ">
// \n--complete!\n".
void TestCaptureDialog::rerunWhileRunning()
{
    CaptureDialog dialog;
    // Rerun before any command runs the empty command.
    dialog.lastCommand();
    QTRY_COMPARE_WITH_TIMEOUT(::paneText(dialog), u"> \n--complete!\n"_s, 5000);
    dialog.clearPressed();

    const QString command = u"read x; echo got $x"_s;
    dialog.runInDirectory(folder, command, QString(), u"Read"_s, QString(), true);
    QTRY_VERIFY_WITH_TIMEOUT(dialog.isBusy(), 5000);
    // Three reruns during a run collapse to one waiting entry, as the later checks prove.
    for (int i = 0; i < 3; ++i)
        dialog.lastCommand();
    const QString echo = u"> cd "_s + folder + u";\n"_s + command + u"\n"_s;
    dialog.inputLine()->setText(u"a"_s);
    dialog.userInput();
    // Input "a" ends the first run; the single rerun starts at once and echoes its header, so the
    // queue is empty while it waits for its own line.
    QTRY_COMPARE_WITH_TIMEOUT(::paneText(dialog), echo + u"a\ngot a\n--complete!\n"_s + echo, 5000);
    QTRY_VERIFY_WITH_TIMEOUT(dialog.isBusy(), 5000);
    QVERIFY(dialog.commandQueue().isEmpty());
    dialog.inputLine()->setText(u"b"_s);
    dialog.userInput();
    const QString whole = echo + u"a\ngot a\n--complete!\n"_s + echo + u"b\ngot b\n--complete!\n"_s;
    QTRY_COMPARE_WITH_TIMEOUT(::paneText(dialog), whole, 5000);
    // The command ran once more, not three times: nothing is left to run.
    QTRY_VERIFY_WITH_TIMEOUT(!dialog.isBusy(), 5000);
    QVERIFY(dialog.commandQueue().isEmpty());
    QCOMPARE(::paneText(dialog), whole);
}

// Input goes to a running command only: idle or paused, the line keeps its text and the pane stays
// unchanged.
void TestCaptureDialog::input()
{
    CaptureDialog dialog;
    // Return while idle keeps the typed text.
    dialog.inputLine()->setText(u"kept"_s);
    QTest::keyClick(dialog.inputLine(), Qt::Key_Return);
    QCOMPARE(dialog.inputLine()->text(), u"kept"_s);
    QCOMPARE(::paneText(dialog), QString());

    dialog.runInDirectory(folder, u"cat"_s, QString(), u"Cat"_s, QString(), false);
    QTRY_VERIFY_WITH_TIMEOUT(dialog.isBusy(), 5000);
    dialog.inputLine()->setText(u"abc"_s);
    QTest::keyClick(dialog.inputLine(), Qt::Key_Return);
    // The line is cleared only after the text was sent.
    QCOMPARE(dialog.inputLine()->text(), QString());
    // The typed line shows where it was sent, then cat's answer.
    const QString echo = u"> cd "_s + folder + u";\ncat\n"_s;
    QTRY_COMPARE_WITH_TIMEOUT(::paneText(dialog), echo + u"abc\nabc\n"_s, 5000);
    // Typed text reaches the command as UTF-8, as the command line itself
    // does, and shows as those bytes: nothing becomes "?" or Latin-1.
    dialog.inputLine()->setText(u"\u00e9\u20ac\u0434"_s);
    QTest::keyClick(dialog.inputLine(), Qt::Key_Return);
    // é is c3 a9, € is e2 82 ac and д is d0 b4; the line appears twice, once as the echo of what
    // was sent and once as cat's copy.
    const QString typed = QString::fromLatin1("\xc3\xa9\xe2\x82\xac\xd0\xb4\n");
    const QString exchanged = echo + u"abc\nabc\n"_s + typed + typed;
    QTRY_COMPARE_WITH_TIMEOUT(::paneText(dialog), exchanged, 5000);

    // Paused, the input is refused and stays in the line.
    dialog.pausePressed();
    dialog.inputLine()->setText(u"later"_s);
    dialog.userInput();
    QCOMPARE(dialog.inputLine()->text(), u"later"_s);
    dialog.pausePressed();
    // Closing cat's input ends it: aborted, our ends close.
    dialog.abortPressed();
    QTRY_COMPARE_WITH_TIMEOUT(::paneText(dialog), exchanged + u"--abort!\n"_s, 5000);
    // No row was added to the history by this run.
    QVERIFY(dialog.history()->listView()->topLevelItemCount() == 0);
}

// Aborting a paused command clears the paused look at once, but the command is still winding up
// and is busy for at least 450 ms before "--abort!" shows.
void TestCaptureDialog::pauseThenAbort()
{
    CaptureDialog dialog;
    dialog.runInDirectory(folder, u"cat"_s, QString(), u"Cat"_s, QString(), true);
    QTRY_VERIFY_WITH_TIMEOUT(dialog.isBusy(), 5000);

    dialog.pausePressed();
    QCOMPARE(dialog.pauseEntry()->text(), u"Resume"_s);
    // The entry is renamed in place and stays second in the Command menu.
    QCOMPARE(dialog.commandMenu()->actions().indexOf(dialog.pauseEntry()), 1);
    QCOMPARE(iconImage(dialog.pauseButton()->icon()), pictureImage(u"velmorand-picResume"_s));
    QCOMPARE(iconImage(dialog.pauseEntry()->icon()), pictureImage(u"velmorand-picResume"_s));

    QElapsedTimer clock;
    clock.start();
    dialog.abortPressed();
    QCOMPARE(dialog.pauseEntry()->text(), u"Pause"_s);
    QCOMPARE(iconImage(dialog.pauseButton()->icon()), pictureImage(u"velmorand-picPause"_s));
    QCOMPARE(iconImage(dialog.pauseEntry()->icon()), pictureImage(u"velmorand-picPause"_s));
    QVERIFY(dialog.isBusy()); // winding up
    QTRY_VERIFY_WITH_TIMEOUT(::paneText(dialog).endsWith(u"--abort!\n"_s), 5000);
    // Timed from the abort press, so this bounds the wind-up from below.
    QVERIFY2(clock.elapsed() >= 450, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(!dialog.isBusy());
    QCOMPARE(::paneText(dialog), u"> cd "_s + folder + u";\ncat\n--abort!\n"_s);
}

// Hiding an idle window also empties its pane, and the window comes back with the next run.
void TestCaptureDialog::hideWhileIdle()
{
    CaptureDialog dialog;
    dialog.runInDirectory(folder, u"echo hi"_s, QString(), u"Echo"_s, QString(), true);
    QTRY_VERIFY_WITH_TIMEOUT(::paneText(dialog).endsWith(u"--complete!\n"_s), 5000);
    QVERIFY(dialog.isVisible());
    dialog.closePressed();
    QVERIFY(!dialog.isVisible());
    QCOMPARE(::paneText(dialog), QString());
    QVERIFY(!dialog.isBusy());
    QVERIFY(dialog.commandQueue().isEmpty());
    // The next command shows the window again.
    dialog.runInDirectory(folder, u"echo again"_s, QString(), u"Echo"_s, QString(), true);
    QTRY_VERIFY_WITH_TIMEOUT(dialog.isVisible(), 5000);
}

// The first start fails with EMFILE, its run ends with "--abort!", and the queued second command
// still runs once descriptors are free again.
void TestCaptureDialog::failedStartEndsTheRun()
{
    CaptureDialog dialog;
    // No descriptor is free while the first command starts, so its socket
    // pairs cannot be made; they are free again once it has ended.
    DescriptorDrought drought;
    const QString first = u"> cd "_s + folder + u";\necho first\n"_s;
    // The drought begins when the pane holds exactly the first echo, so the test relies on the
    // echo coming before the channels are made. It ends on "--abort!", and the destructor ends it
    // if the case fails first.
    connect(dialog.outputPane(), &ColorTextWidget::textChanged, this, [&] {
        const QString text = ::paneText(dialog);
        if (text == first)
            drought.begin();
        else if (text.endsWith(u"--abort!\n"_s))
            drought.release();
    });
    dialog.runInDirectory(folder, u"echo first"_s, QString(), u"Echo"_s, QString(), true);
    dialog.runInDirectory(folder, u"echo second"_s, QString(), u"Echo"_s, QString(), true);
    // The failure text and the errno message sit between the echo and "--abort!", and then the
    // second run follows in full.
    const QString expected = first + u"The command could not be started: "_s
            + QString::fromLocal8Bit(strerror(EMFILE)) + u"\n--abort!\n> cd "_s + folder
            + u";\necho second\nsecond\n--complete!\n"_s;
    QTRY_COMPARE_WITH_TIMEOUT(::paneText(dialog), expected, 5000);
    QVERIFY(!dialog.isBusy());
}

// The history row holds the folder and command joined as "cd FOLDER;COMMAND" with no line break,
// and the action's title in its own column.
void TestCaptureDialog::historyRowsRunAgain()
{
    CaptureDialog dialog;
    dialog.runInDirectory(folder, u"echo hi"_s, u"x.c"_s, u"Make"_s, QString(), true);
    const QString once = u"> cd "_s + folder + u";\necho hi\nhi\n--complete!\n"_s;
    QTRY_COMPARE_WITH_TIMEOUT(::paneText(dialog), once, 5000);
    QTreeWidget *list = dialog.history()->listView();
    QCOMPARE(list->topLevelItemCount(), 1);
    QCOMPARE(list->topLevelItem(0)->text(CommandHistory::CommandColumn),
             u"cd "_s + folder + u";echo hi"_s);
    QCOMPARE(list->topLevelItem(0)->text(CommandHistory::TitleColumn), u"Make"_s);

    list->setCurrentItem(list->topLevelItem(0));
    dialog.history()->runButton()->click();
    // Running the selected row gives the same pane block again without a second row.
    QTRY_COMPARE_WITH_TIMEOUT(::paneText(dialog), once + once, 5000);
    QCOMPARE(list->topLevelItemCount(), 1);
    QCOMPARE(dialog.history()->rowCount(), 1);
}

// Together with the file named in "written", the folder must then hold old.txt and nothing else.
void TestCaptureDialog::save_data()
{
    QTest::addColumn<QString>("answer"); // "T/" stands for the temporary folder
    QTest::addColumn<QString>("written"); // the file that then holds the output; "" for none
    QTest::addColumn<QString>("error"); // the reason in the box; "" for none

    QTest::newRow("absolute") << u"T/out.txt"_s << u"T/out.txt"_s << QString();
    QTest::newRow("relative to the working directory")
            << u"rel.txt"_s << u"T/rel.txt"_s << QString();
    QTest::newRow("replaces without asking") << u"T/old.txt"_s << u"T/old.txt"_s << QString();
    QTest::newRow("cancelled") << QString() << QString() << QString();
    QTest::newRow("a folder") << u"T/sub"_s << QString()
                              << QString::fromLocal8Bit(strerror(EISDIR));
    QTest::newRow("missing folder")
            << u"T/none/out.txt"_s << QString() << QString::fromLocal8Bit(strerror(ENOENT));
    QTest::newRow("device full") << u"/dev/full"_s << QString()
                                 << QString::fromLocal8Bit(strerror(ENOSPC));
}

void TestCaptureDialog::save()
{
    QFETCH(QString, answer);
    QFETCH(QString, written);
    QFETCH(QString, error);
    const QString t = folder + u"/"_s;
    answer.replace(u"T/"_s, t);
    written.replace(u"T/"_s, t);
    QVERIFY(QDir(folder).mkpath(u"sub"_s));
    // 100,000 bytes, longer than the output, so a replace that did not truncate would show in the
    // comparison.
    QVERIFY(writeFile(t + u"old.txt"_s, QByteArray(100000, 'o')));
    QVERIFY(QDir::setCurrent(folder));

    // A line of 60,000 characters and bytes above 0x7f, as the command wrote them.
    CaptureDialog dialog;
    // The 60,000-character line has no break inside it, and the last two bytes have no line break
    // after them, so "--complete!" follows them on the same line.
    dialog.runInDirectory(folder,
                          u"head -c 60000 /dev/zero | tr '\\000' x; printf '\\n\\351\\377'"_s,
                          QString(), u"Out"_s, QString(), false);
    QTRY_VERIFY_WITH_TIMEOUT(::paneText(dialog).endsWith(u"--complete!\n"_s), 5000);
    const QByteArray expected = "> cd " + folder.toUtf8()
            + ";\nhead -c 60000 /dev/zero | tr '\\000' x; printf '\\n\\351\\377'\n"
            + QByteArray(60000, 'x') + "\n\xe9\xff--complete!\n";
    QCOMPARE(dialog.outputPane()->textBytes(), expected);

    // The file prompt gets the answer; an error row also queues "OK" for the message box that
    // reports it.
    prompter->answerFile(answer);
    if (!error.isEmpty())
        prompter->answerMessage(u"OK"_s);
    dialog.savePressed();

    // The save prompt does not confirm replacing: the window replaces files itself, as the
    // "replaces without asking" row checks.
    QCOMPARE(prompter->asked.constFirst().request.mode, Prompter::SaveFile);
    QVERIFY(!prompter->asked.constFirst().request.confirmOverwrite);
    if (error.isEmpty()) {
        QCOMPARE(prompter->messageLog(), QStringList());
    } else {
        // The log gives each box as kind|title|text|button, with the reason after the path on its
        // own line.
        QCOMPARE(prompter->messageLog(),
                 QStringList{u"Critical|Save Failed|Cannot save the output to "_s + answer
                             + u":\n"_s + error + u"|OK"_s});
    }
    if (!written.isEmpty())
        QCOMPARE(readFile(written), expected);
    // Nothing else was written.
    QStringList files{u"old.txt"_s};
    const QString name = QFileInfo(written).fileName();
    if (written.startsWith(t) && !files.contains(name))
        files << name;
    files.sort();
    QCOMPARE(QDir(folder).entryList(QDir::Files, QDir::Name), files);
    // old.txt keeps its content unless it was the target.
    if (written != t + u"old.txt"_s)
        QCOMPARE(readFile(t + u"old.txt"_s), QByteArray(100000, 'o'));
    QVERIFY(QDir(t + u"sub"_s).isEmpty());
    // The wait cursor is gone after both saves and failures.
    QCOMPARE(dialog.cursor().shape(), Qt::ArrowCursor);
}

// Past the file size limit the save fails with its reason instead of ending
// the program.
void TestCaptureDialog::saveBeyondFileSizeLimit()
{
    CaptureDialog dialog;
    dialog.runInDirectory(folder, u"head -c 5000 /dev/zero | tr '\\000' x"_s, QString(), u"Out"_s,
                          QString(), false);
    QTRY_VERIFY_WITH_TIMEOUT(::paneText(dialog).endsWith(u"--complete!\n"_s), 5000);
    const QString path = folder + u"/out.txt"_s;
    prompter->answerFile(path);
    prompter->answerMessage(u"OK"_s);
    // Soft file size limit of 1000 bytes against 5000 bytes of output. Writing past the limit
    // raises SIGXFSZ, whose default action ends the process, so the case passes only if the save
    // reports EFBIG.
    rlimit saved;
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit low = saved;
    low.rlim_cur = 1000;
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &low), 0);
    dialog.savePressed();
    // Restored before any check, so a failed comparison cannot leave the limit low for later
    // cases.
    setrlimit(RLIMIT_FSIZE, &saved);
    QCOMPARE(prompter->messageLog(),
             QStringList{u"Critical|Save Failed|Cannot save the output to "_s + path + u":\n"_s
                         + QString::fromLocal8Bit(strerror(EFBIG)) + u"|OK"_s});
}

void TestCaptureDialog::print()
{
    RecordingLauncher launcher;
    QVERIFY(QDir::home().mkpath(u".velmorand"_s));
    CaptureDialog dialog;
    dialog.runInDirectory(folder, u"printf 'a\\351\\n'"_s, QString(), u"Out"_s, QString(), false);
    QTRY_VERIFY_WITH_TIMEOUT(::paneText(dialog).endsWith(u"--complete!\n"_s), 5000);

    // The prompt is seeded with printCommand; the launcher records one start of the answer plus
    // the spool file's path, and the spool holds the pane's bytes exactly.
    prompter->answerText(u"lpr"_s);
    dialog.printPressed();
    QCOMPARE(prompter->asked.constFirst().initial, printCommand);
    QCOMPARE(launcher.starts, QStringList{u"D||lpr "_s + printSpoolFile()});
    QCOMPARE(readFile(printSpoolFile()), dialog.outputPane()->textBytes());
    QVERIFY(readFile(printSpoolFile()).contains("a\xe9\n--complete!\n"));

    // A print command whose shell finds no program is reported by the window.
    launcher.shellFails = true;
    prompter->answerText(u"lpr"_s);
    prompter->answerMessage(u"OK"_s);
    dialog.printPressed();
    QCOMPARE(prompter->messageLog(),
             QStringList{u"Critical|Start Failed|The command could not be started:\nlpr "_s
                         + printSpoolFile() + u"|OK"_s});
    QCOMPARE(prompter->asked.last().message.parent, &dialog);
}

// Global pointers are aimed at locals and reset by the guard, so later cases see no dangling list
// or Help block.
void TestCaptureDialog::windowMenuAndHelp()
{
    QWidget navigator;
    navigator.setWindowTitle(u"Velmorand"_s);
    WindowList list;
    windowList = &list;
    windowList->append(&navigator, NavigatorWindow);
    ActionBlock help(u"Help"_s);
    help.addCommand(u"About"_s, QString(), u"$about"_s, -1, 0);
    helpActions = &help;
    auto restore = qScopeGuard([] {
        windowList = nullptr;
        helpActions = nullptr;
    });

    {
        CaptureDialog dialog;
        // Constructing the dialog adds it to the window list after the navigator, as a capture
        // window; destroying it removes the entry again.
        QCOMPARE(list.first()->next->window, &dialog);
        QCOMPARE(list.first()->next->kind, int(CaptureWindow));
        navigator.show();

        // Listed while shown, not while hidden.
        Q_EMIT dialog.windowMenu()->aboutToShow();
        QCOMPARE(actionTexts(dialog.windowMenu()->actions()), QStringList{u"Velmorand"_s});
        dialog.runInDirectory(folder, u"true"_s, QString(), u"True"_s, QString(), true);
        QTRY_VERIFY_WITH_TIMEOUT(dialog.isVisible(), 5000);
        Q_EMIT dialog.windowMenu()->aboutToShow();
        QCOMPARE(actionTexts(dialog.windowMenu()->actions()),
                 (QStringList{u"Velmorand"_s, u"Captured Commands"_s}));
        dialog.showMinimized();
        // Choosing its own entry restores the minimized window.
        dialog.windowMenu()->actions().at(1)->trigger();
        QTRY_VERIFY(!dialog.isMinimized());

        // The Help menu follows the navigator's Help block.
        QMenu *helpMenu = dialog.menuBar()->actions().last()->menu();
        QVERIFY(helpMenu);
        QCOMPARE(helpMenu->title(), u"&Help"_s);
        // A command added after construction shows in the Help menu, and triggering an entry emits
        // the block's action signal once.
        help.addCommand(u"Module Help"_s, QString(), u"(index.html)"_s, -1, 0);
        QCOMPARE(actionTexts(helpMenu->actions()), (QStringList{u"About"_s, u"Module Help"_s}));
        QSignalSpy chosen(&help, &ActionBlock::action);
        helpMenu->actions().at(1)->trigger();
        QCOMPARE(chosen.count(), 1);
    }
    QCOMPARE(list.first()->next, nullptr);
}

void TestCaptureDialog::closingDoesNotQuit()
{
    // Quit on last window closed is on, so the case would notice if the close ended the event
    // loop.
    QVERIFY(QGuiApplication::quitOnLastWindowClosed());
    CaptureDialog dialog;
    // Closed as the window manager closes it, it hides and the event loop
    // goes on (the guard ends it with 99).
    QCOMPARE(runUntilExit(
                     [&] {
                         dialog.show();
                         dialog.close();
                     },
                     300),
             99);
    QVERIFY(!dialog.isVisible());
}

// The fifo blocks the child's read until the test writes, so the command is surely still running
// when the dialog is deleted.
void TestCaptureDialog::deletedWhileRunning()
{
    const QString fifo = folder + u"/go"_s;
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);

    auto *dialog = new CaptureDialog;
    // Counted after the dialog exists, so only the run's own descriptors are compared.
    const int descriptorsBefore = descriptorCount();
    dialog->runInDirectory(folder, u"echo $$; read x < go; echo done"_s, QString(), u"Wait"_s,
                           QString(), true);
    QTRY_VERIFY_WITH_TIMEOUT(::paneText(*dialog).count(u'\n') >= 3, 5000);
    // Pane lines are the cd line, the command line and then the shell's pid from "echo $$", at
    // index 2.
    const int pid = ::paneText(*dialog).section(u'\n', 2, 2).toInt();
    QVERIFY(pid > 0);
    delete dialog;

    // Not signalled: it still runs, and our ends of its channels are closed.
    QCOMPARE(::kill(pid, 0), 0);
    QCOMPARE(descriptorCount(), descriptorsBefore);
    // Let it go on: it ends, and the reaper leaves no zombie behind.
    const int fd = ::open(QFile::encodeName(fifo).constData(), O_WRONLY);
    QVERIFY(fd >= 0);
    QCOMPARE(::write(fd, "x\n", 2), ssize_t(2));
    ::close(fd);
    // /proc keeps an entry for a zombie, so its disappearance shows the child was reaped.
    QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(u"/proc/%1"_s.arg(pid)), 5000);
}

// Output of lines of varied lengths, in chunks that end inside lines as a
// command's output does: the pane scrolls sideways only to show the cursor,
// and is back at its left edge whenever the cursor stands at a line's start.
void TestCaptureDialog::streamKeepsTheLeftEdge()
{
    CaptureDialog dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    ColorTextWidget *pane = dialog.outputPane();
    const int cw = pane->charWidth();
    // The number of whole character cells in the visible width, less four pixels of margin.
    const int cells = (pane->visibleWidth() - 4) / cw;
    QByteArray stream;
    for (int i = 0; i < 120; ++i) {
        // Lines range from short to past the visible width. For example, with 80 cells and i = 5:
        // 185 % 92 = 1, plus 78 gives 79, so the line is "checking whether ", then 62 letters,
        // then "... no", 85 characters in all.
        const int length = (i * 37) % (cells + 12) + (i % 5 == 0 ? cells - 2 : 0);
        stream += "checking whether " + QByteArray(qMax(0, length - 17), char('a' + i % 26))
                + (i % 3 == 0 ? "... yes\n" : "... no\n");
    }
    QString trace;
    for (qsizetype at = 0; at < stream.size();) {
        // Chunks of 1 to 61 bytes, so most end inside a line: at 0 the chunk is 1, at 1 it is 8,
        // at 9 it is 3.
        const qsizetype chunk = 1 + (at * 7) % 61;
        dialog.output(QString::fromLatin1(stream.mid(at, chunk)));
        at += chunk;
        const int column = pane->cursorColumn();
        const int x = pane->contentsX();
        // The cursor shows, and so does the start of its line when it fits.
        QVERIFY2(column * cw >= x && column * cw <= x + pane->visibleWidth(),
                 qPrintable(QStringLiteral("at %1: x %2, column %3").arg(at).arg(x).arg(column)));
        // When the cursor and its margin fit inside the view, the pane must be scrolled fully
        // left.
        if ((column + 1) * cw + 4 < pane->visibleWidth())
            QVERIFY2(x == 0, qPrintable(QStringLiteral("at %1: x %2, column %3")
                                                .arg(at)
                                                .arg(x)
                                                .arg(column)));
    }
    // The stream ends with a line break, so the cursor stands at column 0 with no sideways scroll.
    QCOMPARE(pane->cursorColumn(), 0);
    QCOMPARE(pane->contentsX(), 0);
    QCOMPARE(pane->horizontalScrollBar()->value(), 0);
}

QTEST_MAIN(TestCaptureDialog)
#include "tst_capturedialog.moc"
