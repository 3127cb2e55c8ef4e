/*
 * File, output and environment helpers for the tests. capture redirects chosen descriptors into
 * temporary files around one call and restores them afterwards; the output helpers take stdout,
 * stderr or both from it. Other helpers run the event loop under a time guard, swap HOME for a
 * temporary folder and find menu entries. They also build data rows for locking kinds and rerun
 * one test function of this binary as another user through setpriv.
 */
#include "testutil.h"

#include "tree/listview.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QTest>
#include <QTimer>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

QByteArray readFile(const QString &path, const QByteArray &unreadable)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : unreadable;
}

bool writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    // True only when the file opened, every byte was written and the flush succeeded.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate)
            && file.write(content) == content.size() && file.flush();
}

bool writeFile(const QString &path, const QByteArray &content, QFile::Permissions permissions)
{
    return writeFile(path, content) && QFile::setPermissions(path, permissions);
}

namespace {

// What call writes to each of the descriptors, in their order; every entry
// reads "<cannot capture>" when a sink cannot be made.
QList<QByteArray> capture(const QList<int> &descriptors, const std::function<void()> &call)
{
    std::vector<std::unique_ptr<QTemporaryFile>> sinks;
    for (qsizetype i = 0; i < descriptors.size(); ++i) {
        sinks.push_back(std::make_unique<QTemporaryFile>());
        // A single sink that cannot open makes the whole result the marker, before any descriptor
        // is touched.
        if (!sinks.back()->open())
            return QList<QByteArray>(descriptors.size(), QByteArray("<cannot capture>"));
    }
    // What stdio holds back belongs to before and after the call.
    std::fflush(stdout);
    std::fflush(stderr);
    QList<int> saved;
    for (qsizetype i = 0; i < descriptors.size(); ++i) {
        // The original descriptor is duplicated so it can be put back; dup2 then points the
        // descriptor at its sink.
        saved.append(::dup(descriptors.at(i)));
        ::dup2(sinks[size_t(i)]->handle(), descriptors.at(i));
    }
    call();
    // Flushed again so that stdio output of the call reaches the sink before the descriptors are
    // restored.
    std::fflush(stdout);
    std::fflush(stderr);
    QList<QByteArray> caught;
    for (qsizetype i = 0; i < descriptors.size(); ++i) {
        ::dup2(saved.at(i), descriptors.at(i));
        ::close(saved.at(i));
        // Read back by name from the start, since the writes went through the descriptor rather
        // than through this QFile.
        QFile written(sinks[size_t(i)]->fileName());
        caught.append(written.open(QIODevice::ReadOnly) ? written.readAll() : QByteArray());
    }
    return caught;
}

} // namespace

CapturedOutput captureOutput(const std::function<void()> &call)
{
    const QList<QByteArray> caught = capture({1, 2}, call);
    return {caught.at(0), caught.at(1)};
}

QByteArray captureStdout(const std::function<void()> &call)
{
    return capture({1}, call).constFirst();
}

QByteArray captureStderr(const std::function<void()> &call)
{
    return capture({2}, call).constFirst();
}

int runUntilExit(const std::function<void()> &start, int guardMs)
{
    QTimer guard;
    guard.setSingleShot(true);
    // Should start never end the loop, the guard ends it with exit code 99 after guardMs.
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    guard.start(guardMs);
    // Queued, so start runs once exec has entered the loop.
    QTimer::singleShot(0, QCoreApplication::instance(), start);
    return QCoreApplication::exec();
}

TemporaryHome::TemporaryHome()
    : oldHome(qgetenv("HOME"))
{
    qputenv("HOME", QFile::encodeName(dir.path()));
}

TemporaryHome::~TemporaryHome()
{
    qputenv("HOME", oldHome);
}

QAction *menuEntry(const QMenu *menu, const QString &text)
{
    const QList<QAction *> entries = menu->actions();
    for (QAction *action : entries) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

QStringList actionTexts(const QList<QAction *> &entries)
{
    QStringList result;
    for (const QAction *action : entries)
        result.append(action->isSeparator() ? QStringLiteral("---") : action->text());
    return result;
}

QByteArray defaultColumnBlock()
{
    // The layout of a fresh tree: the default widths in this platform's font.
    const QString columns = ListView(nullptr).columnSettings();
    return "\n#syntax:column=width,visibity(yes/no)\ncolumn widths:\n" + columns.toUtf8() + "\n";
}

const char *cannotRunAsNobody()
{
    if (::geteuid() != 0)
        return "switching users needs root";
    if (QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty())
        return "setpriv is not installed";
    return nullptr;
}

bool runTestFunctionAsNobody(const char *function, const char *variable, const QString &folder)
{
    QByteArray self = QFile::encodeName(QCoreApplication::applicationFilePath());
    QByteArray setpriv("setpriv"), reuid("--reuid=65534"), regid("--regid=65534"),
            groups("--clear-groups"), name(function);
    // The binary runs again under setpriv with only the test function as argument, so just that
    // function runs, with new user and group ids and no supplementary groups.
    char *argv[] = {setpriv.data(), reuid.data(), regid.data(), groups.data(),
                    self.data(),    name.data(),  nullptr};
    QList<QByteArray> environment;
    // HOME is dropped from the inherited environment and set to folder, as is the variable named
    // by variable.
    for (char **e = environ; *e; ++e) {
        if (!QByteArray(*e).startsWith("HOME="))
            environment.append(QByteArray(*e));
    }
    environment.append(QByteArray(variable) + '=' + QFile::encodeName(folder));
    environment.append("HOME=" + QFile::encodeName(folder));
    QList<char *> envp;
    for (QByteArray &entry : environment)
        envp.append(entry.data());
    envp.append(nullptr);
    pid_t pid = -1;
    if (::posix_spawnp(&pid, "setpriv", nullptr, nullptr, argv, envp.data()) != 0)
        return false;
    int status = 0;
    // Waits again when a signal interrupts the wait.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) { }
    // True only for a normal exit with status 0, which a test binary gives when the function
    // passed.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

const char *lockingName(FileLocking locking)
{
    for (const LockingKind &kind : lockings) {
        if (kind.locking == locking)
            return kind.name;
    }
    // An empty name for a locking not in lockings.
    return "";
}

void addLockingRows()
{
    QTest::addColumn<int>("locking");
    for (const LockingKind &kind : lockings)
        QTest::addRow("%s", kind.name) << int(kind.locking);
}
