// Crash backups with the real program, killed for real. The program runs in a
// child process (this test program started again in a child mode: the
// program's own start-up and event loop in its main thread, a small script in
// a second thread that opens documents from the project tree as a double
// click does, types into the editor and answers questions with keys sent
// through the X server, and reports what it saw on its standard output). The
// test watches the project folder and ends the child with SIGKILL. The
// program is given the file locks of a local disk, of NFS, or none at all
// (common/filelock.h); its backups hold in each.
// - Killed while the first backup of a large document is being written (as
//   soon as the temporary file appears, a few ms later, or once the backup is
//   whole), the next start loads either the saved text or the text with the
//   changes, never a backup cut short; no backup file is left after the load.
// - One document's backups are never taken for another's, whose names differ
//   by a leading "T" (blanks in the names too): loading, editing and saving
//   the other leaves the backup alone, and it restores its own document.
// - Killed while a large document is saved (as soon as the document on disk
//   starts to change, or a few ms later), with no backup before the save, with
//   a finished one of older text, or with one of the text being saved still
//   being written, the next start brings back the saved text, the text being
//   saved or the last finished backup; the text being saved once the document
//   had begun to change. Such kills are repeated until one finds the
//   document half written, so that they are known to strike mid-write.
// - A backup that a running copy of the program holds is not offered to a
//   second copy, which loads the saved file and leaves the file and the
//   backup alone (where there are locks to tell); once the first copy is
//   killed, its backup is offered.
#include "app/startup.h"
#include "capture/child.h"
#include "common/filelock.h"
#include "editor/backupfiles.h"
#include "editor/quorshell.h"
#include "navigator/navshell.h"
#include "textview/colortextwidget.h"
#include "tree/listitems.h"
#include "tree/listview.h"

#include "testutil.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QWindow>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <thread>
#include <utility>

#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

// Xlib last: its macros clash with Qt's names.
#include "x11util.h"

#include <X11/keysym.h>

namespace {

constexpr unsigned xControl = ControlMask;

} // namespace

#include "x11unmacro.h"

namespace {

using Clock = std::chrono::steady_clock;

const char childMode[] = "--crash-child";
const char projectName[] = "crash";
// The first count letters of the alphabet: what the script's "type:<count>"
// step types, one change each. Every eleventh change starts a backup.
QByteArray letters(int count)
{
    return QByteArray("abcdefghijklmnopqrstuvwxyz").left(count);
}

// What the script's "type" step types: eleven changes, the eleventh starts a
// backup.
const QByteArray typed = letters(11);
const char captionOfRestore[] = "Backup File Detected";

QByteArray sha1(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex();
}

bool exists(const QByteArray &name)
{
    struct stat info;
    return ::lstat(name.constData(), &info) == 0;
}

// Names sorted and joined by "/" (which no name holds).
QByteArray joined(QStringList names)
{
    names.sort();
    return names.join(QLatin1Char('/')).toUtf8();
}

// The names in a folder, joined.
QByteArray namesIn(const QString &folder)
{
    return joined(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System
                                         | QDir::NoDotAndDotDot));
}

// ---------------------------------------------------------------------------
// The child: the program and the script that drives it.

// Runs fn in the program's main thread and waits for it.
void inMain(const std::function<void()> &fn)
{
    QMetaObject::invokeMethod(QCoreApplication::instance(), fn, Qt::BlockingQueuedConnection);
}

// Polls test in the main thread until it holds; false when it did not within ms.
bool waitInMain(int ms, const std::function<bool()> &test)
{
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        bool done = false;
        inMain([&] { done = test(); });
        if (done)
            return true;
        if (timer.elapsed() > ms)
            return false;
        QThread::msleep(10);
    }
}

void say(const QByteArray &line)
{
    std::printf("crashrestore: %s\n", line.constData());
    std::fflush(stdout);
}

bool fail(const char *what)
{
    std::fprintf(stderr, "crashrestore child: %s\n", what);
    return false;
}

// The editor window of the document at path; null for none. Main thread.
QuorShell *editorOf(const QString &path)
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        auto *shell = qobject_cast<QuorShell *>(widget);
        if (shell && shell->filePath() == path && !shell->isClosing())
            return shell;
    }
    return nullptr;
}

bool exposed(QWidget *widget)
{
    return widget->isVisible() && widget->windowHandle() && widget->windowHandle()->isExposed();
}

// Gives the window the keyboard, and widget (when given) the focus in it;
// true once they have them. Main thread.
bool takeKeyboard(QWidget *window, QWidget *widget = nullptr)
{
    if (QGuiApplication::focusWindow() == window->windowHandle()
        && (!widget || QApplication::focusWidget() == widget))
        return true;
    window->activateWindow();
    if (widget)
        widget->setFocus();
    return false;
}

class Script
{
public:
    explicit Script(const QString &root)
        : root(root)
    { }

    // One step: "open:<name>", "type", "type:<count>", "backed-up", "save",
    // "close" or "hold".
    bool run(const QString &step)
    {
        if (step.startsWith(QLatin1String("open:")))
            return open(step.mid(5));
        if (step == QLatin1String("type"))
            return type(typed);
        if (step.startsWith(QLatin1String("type:")))
            return type(letters(step.mid(5).toInt()));
        if (step == QLatin1String("backed-up"))
            return backedUp();
        if (step == QLatin1String("save"))
            return save();
        if (step == QLatin1String("close"))
            return close();
        if (step == QLatin1String("hold")) {
            // Until the test kills the program.
            say("holding");
            std::this_thread::sleep_for(std::chrono::minutes(3));
            return fail("not killed");
        }
        return fail("unknown step");
    }

private:
    // Opens the document as a double click on its row does, answering each
    // question with Return (its default) through the X server; reports the
    // captions asked ("-" for none), the hash of the text shown and the names
    // in the folder once it is loaded.
    bool open(const QString &name)
    {
        path = root + QLatin1Char('/') + name;
        bool found = false;
        inMain([&] {
            // The row by its exact name (which may begin with a blank).
            const auto rowOf = [](ListView *tree, const QString &name) -> ListItem * {
                return tree->rootFolder() ? tree->rootFolder()->findChild(name) : nullptr;
            };
            ListView *tree = NavShell::shell()->projectTree();
            found = rowOf(tree, name) != nullptr;
            // Posted: the question runs a modal loop of its own.
            QMetaObject::invokeMethod(
                    tree,
                    [tree, name, rowOf] {
                        // The first click of a double click selects the row.
                        if (ListItem *row = rowOf(tree, name)) {
                            tree->clearSelection();
                            row->setSelected(true);
                            tree->launchDefaultAction(row);
                        }
                    },
                    Qt::QueuedConnection);
        });
        if (!found)
            return fail("the document has no row in the tree");
        QStringList asked;
        QPointer<QWidget> box;
        bool answered = false;
        const bool loaded = waitInMain(60000, [&] {
            if (QWidget *modal = QApplication::activeModalWidget()) {
                if (!exposed(modal))
                    return false;
                if (modal != box.data()) {
                    box = modal;
                    answered = false;
                    asked.append(modal->windowTitle());
                }
                if (!answered && takeKeyboard(modal)) {
                    sendXKey(modal, XK_Return);
                    answered = true;
                }
                return false;
            }
            QuorShell *editor = editorOf(path);
            return editor && exposed(editor);
        });
        if (!loaded)
            return fail("the document did not open");
        say("asked " + (asked.isEmpty() ? QByteArray("-") : asked.join(QLatin1Char(';')).toUtf8()));
        QByteArray shown;
        inMain([&] { shown = sha1(editorOf(path)->textWidget()->textBytes()); });
        say("shown " + shown);
        say("files " + namesIn(root));
        return true;
    }

    // Types the letters at the start of the text with keys through the X
    // server.
    bool type(const QByteArray &keys)
    {
        QuorShell *editor = nullptr;
        inMain([&] {
            editor = editorOf(path);
            editor->textWidget()->setCursorPosition(0, 0);
        });
        if (!waitInMain(20000, [&] { return takeKeyboard(editor, editor->textWidget()); }))
            return fail("the editor did not get the keyboard");
        for (char letter : keys)
            inMain([&] { sendXKey(editor, KeySym(XK_a + (letter - 'a'))); });
        if (!waitInMain(60000, [&] { return editor->textWidget()->line(0).startsWith(keys); }))
            return fail("the keys did not reach the text");
        say("typed");
        return true;
    }

    // Waits until the document's backup is whole on disk (the backup there,
    // its temporary file gone).
    bool backedUp()
    {
        const QByteArray backup = DocumentFile::backupName(path);
        const QByteArray temporary = DocumentFile::temporaryBackupName(path);
        QElapsedTimer timer;
        timer.start();
        while (!exists(backup) || exists(temporary)) {
            if (timer.elapsed() > 60000)
                return fail("no backup was written");
            QThread::msleep(10);
        }
        say("backed-up");
        return true;
    }

    bool save()
    {
        QuorShell *editor = nullptr;
        inMain([&] {
            editor = editorOf(path);
            sendXKey(editor, XK_s, xControl);
        });
        if (!waitInMain(60000, [&] { return editor->isSaved(); }))
            return fail("Ctrl+S did not save");
        say("saved");
        return true;
    }

    bool close()
    {
        bool closed = false;
        inMain([&] { closed = editorOf(path)->closeEditor(); });
        if (!closed)
            return fail("the editor did not close");
        return true;
    }

    const QString root;
    QString path;
};

// The child mode: argv holds the mode, the kind of file locks, the project's
// root folder and the script's steps. Runs the program with the project until
// the script ends (then it exits as from its menu) or the test kills it.
int runChild(int argc, char **argv)
{
    ensureStandardDescriptors();
    for (const auto &kind : lockings) {
        if (std::strcmp(argv[2], kind.name) == 0)
            setFileLocking(kind.locking);
    }
    const QString root = QFile::decodeName(argv[3]);
    QStringList steps;
    for (int i = 4; i < argc; ++i)
        steps.append(QFile::decodeName(argv[i]));

    std::atomic<int> status{1};
    std::thread driver([&] {
        for (int i = 0; i < 12000 && !QCoreApplication::instance(); ++i)
            QThread::msleep(10);
        const auto projectShown = [] {
            NavShell *shell = NavShell::shell();
            return shell && exposed(shell) && shell->projectTree()
                    && shell->projectTree()->rootFolder();
        };
        bool ok = (QCoreApplication::instance() && waitInMain(60000, projectShown))
                || fail("the program did not show the project");
        Script script(root);
        for (const QString &step : std::as_const(steps)) {
            if (!ok)
                break;
            ok = script.run(step);
        }
        status = ok ? 0 : 1;
        if (!QCoreApplication::instance())
            return;
        QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [ok] {
                    if (ok && NavShell::shell())
                        NavShell::shell()->exitShell();
                    else
                        QCoreApplication::exit(1);
                },
                Qt::QueuedConnection);
    });
    char program[] = "velmorand";
    char noSplash[] = "--no-splash";
    char project[sizeof projectName];
    std::memcpy(project, projectName, sizeof projectName);
    char *programArgv[] = {program, noSplash, project, nullptr};
    int programArgc = 3;
    runVelmorand(programArgc, programArgv);
    driver.join();
    return status;
}

// ---------------------------------------------------------------------------
// The test's side.

// The program in a child process with the project "crash" (the generic
// module) and a script.
class Program
{
public:
    Program(const QString &home, const QString &root, const QStringList &steps,
            FileLocking locking = FileLocking::Native)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("MODULEPATH"), QStringLiteral(VELMORAND_SOURCE_DIR "/modules"));
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(
                QCoreApplication::applicationFilePath(),
                QStringList{QLatin1String(childMode), QLatin1String(lockingName(locking)), root}
                        + steps);
    }
    ~Program()
    {
        if (process.state() != QProcess::NotRunning)
            kill();
    }
    Program(const Program &) = delete;
    Program &operator=(const Program &) = delete;

    bool started() { return process.waitForStarted(20000); }
    bool running() const { return process.state() != QProcess::NotRunning; }

    void kill()
    {
        ::kill(pid_t(process.processId()), SIGKILL);
        process.waitForFinished(20000);
    }

    // Whether the script ran to its end and the program exited by itself.
    bool finished()
    {
        return process.waitForFinished(90000) && process.exitStatus() == QProcess::NormalExit
                && process.exitCode() == 0;
    }

    // The child's report "name value"; null until it has come.
    QByteArray report(const QByteArray &name)
    {
        output += process.readAllStandardOutput();
        const QByteArray key = "crashrestore: " + name;
        for (const QByteArray &line : output.split('\n')) {
            if (line == key)
                return QByteArray(""); // a report without a value
            if (line.startsWith(key + ' '))
                return line.mid(key.size() + 1);
        }
        return QByteArray();
    }

    bool waitForReport(const QByteArray &name, int ms)
    {
        QElapsedTimer timer;
        timer.start();
        while (report(name).isNull()) {
            if (!running() || timer.elapsed() > ms)
                return false;
            process.waitForReadyRead(100);
        }
        return true;
    }

    QProcess process;

private:
    QByteArray output;
};

// Watches a folder for events on the names in it: by default for names that
// come into being.
class FolderWatch
{
public:
    explicit FolderWatch(const QString &folder, uint32_t events = IN_CREATE | IN_MOVED_TO)
        : fd(inotify_init1(IN_CLOEXEC | IN_NONBLOCK))
    {
        if (fd >= 0)
            inotify_add_watch(fd, QFile::encodeName(folder).constData(), events);
    }
    ~FolderWatch()
    {
        if (fd >= 0)
            ::close(fd);
    }
    FolderWatch(const FolderWatch &) = delete;
    FolderWatch &operator=(const FolderWatch &) = delete;

    // Waits for the event on name (IN_CREATE: created in the folder,
    // IN_MOVED_TO: renamed into it, IN_MODIFY: its bytes or size changed) and
    // gives the moment the event was read; false when it did not come within
    // ms or the program ended before. With spin it never sleeps meanwhile: a
    // test that sleeps may wake some milliseconds after the event on a busy
    // machine, one that spins sees it within microseconds.
    bool waitFor(const QByteArray &name, uint32_t event, Program &program, int ms,
                 Clock::time_point *seen, bool spin = false)
    {
        QElapsedTimer timer;
        timer.start();
        qint64 lookedAtProgram = 0;
        alignas(inotify_event) char buffer[16384];
        while (fd >= 0 && timer.elapsed() < ms) {
            pollfd ready = {fd, POLLIN, 0};
            if (::poll(&ready, 1, spin ? 0 : 20) <= 0) {
                if (timer.elapsed() - lookedAtProgram >= 20) {
                    lookedAtProgram = timer.elapsed();
                    QCoreApplication::processEvents();
                    if (!program.running())
                        return false;
                }
                continue;
            }
            const ssize_t got = ::read(fd, buffer, sizeof buffer);
            const Clock::time_point now = Clock::now();
            for (ssize_t at = 0; at < got;) {
                const auto *happened = reinterpret_cast<const inotify_event *>(buffer + at);
                if ((happened->mask & event) && happened->len && name == happened->name) {
                    *seen = now;
                    return true;
                }
                at += ssize_t(sizeof(inotify_event) + happened->len);
            }
        }
        return false;
    }

private:
    const int fd;
};

QByteArray baseNameOf(const QByteArray &path)
{
    return path.mid(path.lastIndexOf('/') + 1);
}

QByteArray readBytes(const QByteArray &name)
{
    QFile file(QFile::decodeName(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

// A large document of that many lines (52 bytes each): writing it takes a
// while.
QByteArray largeText(int lines)
{
    QByteArray text;
    text.reserve(lines * 52);
    char line[64];
    for (int i = 0; i < lines; ++i) {
        std::snprintf(line, sizeof line, "%07d the quick brown fox jumps over the lazy dog\n", i);
        text.append(line);
    }
    return text;
}

// How many bytes at the start of a are those of b.
qsizetype sameStart(const QByteArray &a, const QByteArray &b)
{
    const char *const start = a.constData();
    return std::mismatch(start, start + qMin(a.size(), b.size()), b.constData()).first - start;
}

// Names for the texts a document may hold: the first whose hash matches;
// "another text" for none.
class KnownTexts
{
public:
    void add(const QByteArray &name, const QByteArray &text) { known.append({name, sha1(text)}); }
    QByteArray nameOfHash(const QByteArray &hash) const
    {
        for (const auto &[name, textHash] : known) {
            if (textHash == hash)
                return name;
        }
        return "another text";
    }
    QByteArray nameOf(const QByteArray &text) const { return nameOfHash(sha1(text)); }

private:
    QList<std::pair<QByteArray, QByteArray>> known;
};

// The saved document of the kills during a save: 26 MB, whose write in place
// takes long enough for a kill at its first change to strike mid-write.
const int savedLines = 500000;

} // namespace

class TestX11CrashRestore : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void killedWhileTheBackupIsWritten_data();
    void killedWhileTheBackupIsWritten();
    void backupsBelongToTheirOwnDocument_data();
    void backupsBelongToTheirOwnDocument();
    void killedWhileSaving_data();
    void killedWhileSaving();
    void aSaveIsKilledMidWrite();
    void aRunningCopysBackupIsNotOffered_data();
    void aRunningCopysBackupIsNotOffered();

private:
    // Types changes into a large document and saves it, kills the program
    // delayMs after the document on disk begins to change, and checks what the
    // next start brings back; midWrite (when given) tells whether the kill
    // found the document half written.
    void killSaving(FileLocking locking, int changes, bool backedUp, int delayMs,
                    bool *midWrite = nullptr);
    // Writes a document of the project's root; its path as the system's bytes.
    QByteArray writeDocument(const QString &name, const QByteArray &bytes);
    // Which text the hash is of: "saved", "edited" (the saved text after the
    // typed letters) or "another text".
    static QByteArray whichText(const QByteArray &hash, const QByteArray &saved);

    std::unique_ptr<QTemporaryDir> dir;
    QString home;
    QString root;
};

void TestX11CrashRestore::init()
{
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
    home = dir->path() + QStringLiteral("/home");
    root = dir->path() + QStringLiteral("/docs");
    QVERIFY(QDir().mkpath(home + QStringLiteral("/.velmorand/projects")));
    QVERIFY(QDir().mkpath(root));
    QFile project(home + QStringLiteral("/.velmorand/projects/") + QLatin1String(projectName)
                  + QStringLiteral(".velm"));
    QVERIFY(project.open(QIODevice::WriteOnly));
    const QByteArray text
            = "#Velmorand Project File\nRoot:" + QFile::encodeName(root) + "\nModule:generic\n";
    QCOMPARE(project.write(text), qint64(text.size()));
}

void TestX11CrashRestore::cleanup()
{
    dir.reset();
}

QByteArray TestX11CrashRestore::writeDocument(const QString &name, const QByteArray &bytes)
{
    const QString path = root + QLatin1Char('/') + name;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return QByteArray();
    return QFile::encodeName(path);
}

QByteArray TestX11CrashRestore::whichText(const QByteArray &hash, const QByteArray &saved)
{
    if (hash == sha1(saved))
        return "saved";
    if (hash == sha1(typed + saved))
        return "edited";
    return "another text";
}

void TestX11CrashRestore::killedWhileTheBackupIsWritten_data()
{
    QTest::addColumn<int>("locking");
    QTest::addColumn<int>("delayMs");
    QTest::addColumn<bool>("afterTheRename");
    const int local = int(FileLocking::Native);
    QTest::newRow("as the temporary file appears") << local << 0 << false;
    QTest::newRow("2 ms after it appears") << local << 2 << false;
    QTest::newRow("5 ms after it appears") << local << 5 << false;
    QTest::newRow("10 ms after it appears") << local << 10 << false;
    QTest::newRow("once the backup is whole") << local << 0 << true;
    for (FileLocking locking : {FileLocking::Records, FileLocking::None}) {
        QTest::addRow("%s: 5 ms after it appears", lockingName(locking))
                << int(locking) << 5 << false;
        QTest::addRow("%s: once the backup is whole", lockingName(locking))
                << int(locking) << 0 << true;
    }
}

void TestX11CrashRestore::killedWhileTheBackupIsWritten()
{
    QFETCH(int, locking);
    QFETCH(int, delayMs);
    QFETCH(bool, afterTheRename);
    const QByteArray saved = largeText(240000);
    const QByteArray edited = typed + saved;
    const QByteArray path = writeDocument(QStringLiteral("big.txt"), saved);
    QVERIFY(!path.isEmpty());
    const QByteArray backup = DocumentFile::backupName(QFile::decodeName(path));
    const QByteArray temporary = DocumentFile::temporaryBackupName(QFile::decodeName(path));

    {
        FolderWatch watch(root);
        Program editing(
                home, root,
                {QStringLiteral("open:big.txt"), QStringLiteral("type"), QStringLiteral("hold")},
                FileLocking(locking));
        QVERIFY(editing.started());
        Clock::time_point seen;
        QVERIFY2(afterTheRename
                         ? watch.waitFor(baseNameOf(backup), IN_MOVED_TO, editing, 90000, &seen)
                         : watch.waitFor(baseNameOf(temporary), IN_CREATE, editing, 90000, &seen),
                 "no backup was written");
        std::this_thread::sleep_until(seen + std::chrono::milliseconds(delayMs));
        editing.kill();
    }
    // A backup left behind is whole; after the rename no temporary file is left.
    const bool backupLeft = exists(backup);
    if (backupLeft)
        QVERIFY2(readBytes(backup) == edited, "the backup is not the edited text");
    if (afterTheRename)
        QVERIFY(backupLeft && !exists(temporary));

    // Opened again, with the default answer to any question: the document is
    // never anything but the saved text or the edited one, and the editor
    // shows it; edited exactly when a whole backup was left and offered. The
    // load leaves no backup file.
    Program reopening(home, root, {QStringLiteral("open:big.txt")}, FileLocking(locking));
    QVERIFY(reopening.started());
    QVERIFY(reopening.finished());
    const QByteArray onDisk = readBytes(path);
    const QByteArray text = whichText(sha1(onDisk), saved);
    QVERIFY2(text == "saved" || text == "edited",
             QByteArray("the document holds " + QByteArray::number(onDisk.size())
                        + " bytes of another text")
                     .constData());
    QCOMPARE(whichText(reopening.report("shown"), saved), text);
    QCOMPARE(text, QByteArray(backupLeft ? "edited" : "saved"));
    QCOMPARE(reopening.report("asked"), QByteArray(backupLeft ? captionOfRestore : "-"));
    QCOMPARE(reopening.report("files"), QByteArray("big.txt"));
}

void TestX11CrashRestore::backupsBelongToTheirOwnDocument_data()
{
    // In each pair one name is "T" followed by the other: the backup of the
    // one and the temporary file of the other must not share a name.
    QTest::addColumn<QString>("edited");
    QTest::addColumn<QString>("other");
    QTest::newRow("Test.txt, est.txt") << QStringLiteral("Test.txt") << QStringLiteral("est.txt");
    QTest::newRow("est.txt, Test.txt") << QStringLiteral("est.txt") << QStringLiteral("Test.txt");
    QTest::newRow("T my notes.txt, my notes.txt")
            << QStringLiteral("T my notes.txt") << QStringLiteral(" my notes.txt");
    QTest::newRow("my notes.txt, T my notes.txt")
            << QStringLiteral(" my notes.txt") << QStringLiteral("T my notes.txt");
}

void TestX11CrashRestore::backupsBelongToTheirOwnDocument()
{
    QFETCH(QString, edited);
    QFETCH(QString, other);
    const QByteArray editedText = "the edited document\nsecond line\n";
    const QByteArray otherText = "the other document\n";
    const QByteArray editedPath = writeDocument(edited, editedText);
    const QByteArray otherPath = writeDocument(other, otherText);
    QVERIFY(!editedPath.isEmpty() && !otherPath.isEmpty());
    const QByteArray backup = DocumentFile::backupName(QFile::decodeName(editedPath));
    const QByteArray temporary = DocumentFile::temporaryBackupName(QFile::decodeName(editedPath));
    const QStringList documents{edited, other};

    // Edited until its backup is on disk, then killed.
    {
        Program editing(
                home, root,
                {QStringLiteral("open:") + edited, QStringLiteral("type"), QStringLiteral("hold")});
        QVERIFY(editing.started());
        QVERIFY(editing.waitForReport("typed", 90000));
        QTRY_VERIFY_WITH_TIMEOUT(exists(backup) && !exists(temporary), 60000);
        editing.kill();
    }
    QCOMPARE(readBytes(backup), typed + editedText);

    // The other document: nothing asked, its own text shown; edited, saved,
    // closed, and the program exits.
    {
        Program editingOther(home, root,
                             {QStringLiteral("open:") + other, QStringLiteral("type"),
                              QStringLiteral("save"), QStringLiteral("close")});
        QVERIFY(editingOther.started());
        QVERIFY(editingOther.finished());
        QCOMPARE(editingOther.report("asked"), QByteArray("-"));
        QCOMPARE(whichText(editingOther.report("shown"), otherText), QByteArray("saved"));
    }
    QCOMPARE(readBytes(otherPath), typed + otherText);
    QCOMPARE(readBytes(editedPath), editedText);
    QCOMPARE(readBytes(backup), typed + editedText);
    QCOMPARE(namesIn(root), joined(documents + QStringList{QFile::decodeName(baseNameOf(backup))}));

    // The edited document restores its own backup.
    Program restoring(home, root, {QStringLiteral("open:") + edited});
    QVERIFY(restoring.started());
    QVERIFY(restoring.finished());
    QCOMPARE(restoring.report("asked"), QByteArray(captionOfRestore));
    QCOMPARE(whichText(restoring.report("shown"), editedText), QByteArray("edited"));
    QCOMPARE(readBytes(editedPath), typed + editedText);
    QCOMPARE(restoring.report("files"), joined(documents));
}

void TestX11CrashRestore::killedWhileSaving_data()
{
    // The changes typed before File > Save (the backup of the eleventh one
    // finished first, or maybe still being written as the save starts), and
    // when the program is killed after the document on disk begins to change.
    QTest::addColumn<int>("locking");
    QTest::addColumn<int>("changes");
    QTest::addColumn<bool>("backedUp");
    QTest::addColumn<int>("delayMs");
    const int local = int(FileLocking::Native);
    QTest::newRow("5 changes, killed as the document starts to change") << local << 5 << false << 0;
    QTest::newRow("5 changes, killed 5 ms later") << local << 5 << false << 5;
    QTest::newRow("11 changes, saved as their backup is written") << local << 11 << false << 0;
    QTest::newRow("14 changes after a backup, killed as the document starts to change")
            << local << 14 << true << 0;
    QTest::newRow("14 changes after a backup, killed 5 ms later") << local << 14 << true << 5;
    for (FileLocking locking : {FileLocking::Records, FileLocking::None}) {
        QTest::addRow("%s: 5 changes, killed as the document starts to change",
                      lockingName(locking))
                << int(locking) << 5 << false << 0;
        QTest::addRow("%s: 14 changes after a backup, killed 5 ms later", lockingName(locking))
                << int(locking) << 14 << true << 5;
    }
}

void TestX11CrashRestore::killedWhileSaving()
{
    QFETCH(int, locking);
    QFETCH(int, changes);
    QFETCH(bool, backedUp);
    QFETCH(int, delayMs);
    killSaving(FileLocking(locking), changes, backedUp, delayMs);
}

void TestX11CrashRestore::killSaving(FileLocking locking, int changes, bool backedUp, int delayMs,
                                     bool *midWrite)
{
    const QByteArray saved = largeText(savedLines);
    const QByteArray beingSaved = letters(changes) + saved;
    KnownTexts texts;
    texts.add("the saved text", saved);
    texts.add("the text being saved", beingSaved);
    // The finished backup before the save: the one of the eleventh change.
    const QByteArray lastBackup = backedUp ? letters(11) + saved : QByteArray();
    if (backedUp)
        texts.add("the last backup's text", lastBackup);
    const QByteArray path = writeDocument(QStringLiteral("big.txt"), saved);
    QVERIFY(!path.isEmpty());
    const QByteArray backup = DocumentFile::backupName(QFile::decodeName(path));

    QStringList steps{QStringLiteral("open:big.txt"), QStringLiteral("type:%1").arg(changes)};
    if (backedUp)
        steps.append(QStringLiteral("backed-up"));
    steps += QStringList{QStringLiteral("save"), QStringLiteral("hold")};
    {
        FolderWatch watch(root, IN_MODIFY);
        Program saving(home, root, steps, locking);
        QVERIFY(saving.started());
        // Ctrl+S follows the last report at once.
        QVERIFY(saving.waitForReport(backedUp ? "backed-up" : "typed", 90000));
        Clock::time_point seen;
        QVERIFY2(watch.waitFor(baseNameOf(path), IN_MODIFY, saving, 90000, &seen, true),
                 "the document was not written");
        std::this_thread::sleep_until(seen + std::chrono::milliseconds(delayMs));
        saving.kill();
    }

    // What the kill left: the document as it is on disk and the backup,
    // which is whole: of the text being saved, or the last finished one
    // before it.
    const QByteArray onDisk = readBytes(path);
    QByteArray state = texts.nameOf(onDisk);
    const bool neither = onDisk != saved && onDisk != beingSaved;
    if (midWrite)
        *midWrite = neither;
    if (neither)
        state = "neither text: its first " + QByteArray::number(sameStart(onDisk, beingSaved))
                + " of " + QByteArray::number(onDisk.size()) + " bytes are the text being saved";
    const bool backupLeft = exists(backup);
    const QByteArray backupText = backupLeft ? readBytes(backup) : QByteArray();
    if (backupLeft)
        QVERIFY2(backupText == beingSaved || (backedUp && backupText == lastBackup),
                 QByteArray("the backup holds " + texts.nameOf(backupText)).constData());

    // The next start brings back the backup left (Restore is the default
    // answer), else the document as it was left; once the document had begun
    // to change, that is the text being saved.
    const QByteArray expected = backupLeft ? backupText : onDisk;
    if (onDisk != saved)
        QVERIFY2(expected == beingSaved,
                 QByteArray("the document holds " + state + ", and "
                            + (backupLeft ? "the backup holds " + texts.nameOf(backupText)
                                          : QByteArray("no backup is left")))
                         .constData());
    const QByteArray expectedText = texts.nameOf(expected);
    Program reopening(home, root, {QStringLiteral("open:big.txt")}, locking);
    QVERIFY(reopening.started());
    QVERIFY(reopening.finished());
    QCOMPARE(reopening.report("asked"), QByteArray(backupLeft ? captionOfRestore : "-"));
    QCOMPARE(texts.nameOf(readBytes(path)), expectedText);
    QCOMPARE(texts.nameOfHash(reopening.report("shown")), expectedText);
    QCOMPARE(reopening.report("files"), QByteArray("big.txt"));
}

// The kills during a save prove something only if they strike while the
// document on disk is neither the saved text nor the text being saved: saves
// are killed as the document starts to change until one finds it so (each
// restoring whole, as above).
void TestX11CrashRestore::aSaveIsKilledMidWrite()
{
    for (int attempt = 0; attempt < 4; ++attempt) {
        bool midWrite = false;
        killSaving(FileLocking::Native, 5, false, 0, &midWrite);
        if (QTest::currentTestFailed() || midWrite)
            return;
    }
    QFAIL("none of 4 saves killed as the document started to change left it half written");
}

void TestX11CrashRestore::aRunningCopysBackupIsNotOffered_data()
{
    addLockingRows();
}

// A second copy of the program with the same home and project opens the
// document while the first copy holds a backup of its changes: asked nothing,
// it shows the saved text, and the document and the backup stay as they
// were. Without locks a running copy cannot be told from one that ended: its
// backup is offered (and restored by the default answer). Once the first copy
// is killed, its backup is offered.
void TestX11CrashRestore::aRunningCopysBackupIsNotOffered()
{
    QFETCH(int, locking);
    const FileLocking locks = FileLocking(locking);
    const bool told = locks != FileLocking::None;
    const QByteArray text = "the saved document\nsecond line\n";
    const QByteArray path = writeDocument(QStringLiteral("notes.txt"), text);
    QVERIFY(!path.isEmpty());
    const QByteArray backup = DocumentFile::backupName(QFile::decodeName(path));
    const QString opening = QStringLiteral("open:notes.txt");
    const QString holding = QStringLiteral("hold");

    Program first(home, root,
                  {opening, QStringLiteral("type"), QStringLiteral("backed-up"), holding}, locks);
    QVERIFY(first.started());
    QVERIFY(first.waitForReport("holding", 90000));
    QCOMPARE(readBytes(backup), typed + text);

    Program second(home, root, {opening, holding}, locks);
    QVERIFY(second.started());
    QVERIFY(second.waitForReport("holding", 90000));
    QCOMPARE(second.report("asked"), QByteArray(told ? "-" : captionOfRestore));
    QCOMPARE(whichText(second.report("shown"), text), QByteArray(told ? "saved" : "edited"));
    QCOMPARE(readBytes(path), told ? text : typed + text);
    QCOMPARE(exists(backup), told);
    if (told)
        QCOMPARE(readBytes(backup), typed + text);
    QVERIFY(first.running());

    // Killed, the first copy's lock goes with it: its backup is offered and
    // restored.
    second.kill();
    first.kill();
    if (!told)
        return;
    Program restoring(home, root, {opening}, locks);
    QVERIFY(restoring.started());
    QVERIFY(restoring.finished());
    QCOMPARE(restoring.report("asked"), QByteArray(captionOfRestore));
    QCOMPARE(whichText(restoring.report("shown"), text), QByteArray("edited"));
    QCOMPARE(readBytes(path), typed + text);
    QCOMPARE(restoring.report("files"), QByteArray("notes.txt"));
}

int main(int argc, char **argv)
{
    if (argc >= 4 && std::strcmp(argv[1], childMode) == 0)
        return runChild(argc, argv);
    QCoreApplication app(argc, argv);
    TestX11CrashRestore test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_x11_crashrestore.moc"
