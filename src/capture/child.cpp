#include "capture/child.h"

#include "common/encoding.h"
#include "common/filesys.h"

#include <QSocketNotifier>
#include <QTimer>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The children reaped last, with their wait statuses, in a ring that only the
// SIGCHLD handler writes (lock-free atomics are safe in a handler, which may
// run on any thread and even on two at once). A slot holds the number of the
// reaping it records, written last, so that a reader can tell a slot being
// written or written again from the one it looks for.
struct ReapedChild
{
    std::atomic<quint64> reaping{~quint64(0)};
    std::atomic<int> pid{0};
    std::atomic<int> status{0};
};
static_assert(std::atomic<quint64>::is_always_lock_free && std::atomic<int>::is_always_lock_free,
              "the SIGCHLD handler may use only lock-free atomics");
constexpr quint64 reapedKept = 64;
ReapedChild reapedChildren[reapedKept];
std::atomic<quint64> reapings{0};

// Installed before the first fork of any kind, so that no child, captured or
// detached, is ever left a zombie.
void installReaper()
{
    static bool installed = false;
    if (installed)
        return;
    struct sigaction action = {};
    action.sa_handler = reapChildren;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_NOCLDSTOP | SA_RESTART;
    if (sigaction(SIGCHLD, &action, nullptr) == 0)
        installed = true;
}

// Moves a fresh descriptor above the standard ones, so that the dup2 calls in
// the new process never overwrite one channel end with another.
bool raiseAboveStandard(int &fd)
{
    if (fd > 2)
        return true;
    int raised = fcntl(fd, F_DUPFD_CLOEXEC, 3);
    ::close(fd);
    fd = raised;
    return raised >= 0;
}

void closeDescriptor(int &fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

// Runs in the new process: only async-signal-safe calls from here to exec.
[[noreturn]] void runCommandSide(const int inputChannel[2], const int outputChannel[2],
                                 char *const argv[])
{
    if (::close(inputChannel[1]) != 0 || ::close(outputChannel[0]) != 0)
        _exit(255);
    if (::dup2(inputChannel[0], 0) < 0 || ::dup2(outputChannel[1], 1) < 0
        || ::dup2(outputChannel[1], 2) < 0)
        _exit(255);
    // No lingering on close: what the command wrote stays readable after it ends.
    struct linger noLinger = {0, 0};
    if (::setsockopt(1, SOL_SOCKET, SO_LINGER, &noLinger, sizeof noLinger) != 0)
        _exit(255);
    if (::close(inputChannel[0]) != 0 || ::close(outputChannel[1]) != 0)
        _exit(255);
    ::execv("/bin/sh", argv);
    _exit(255);
}

bool setNonBlocking(int fd)
{
    int flags = fcntl(fd, F_GETFL);
    return flags >= 0 && fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

} // namespace

void reapChildren(int)
{
    const int savedErrno = errno;
    int status = 0;
    pid_t pid = 0;
    while ((pid = waitpid(-1, &status, WNOHANG)) > 0) {
        const quint64 reaping = reapings.fetch_add(1);
        ReapedChild &slot = reapedChildren[reaping % reapedKept];
        slot.reaping.store(~quint64(0));
        slot.pid.store(int(pid));
        slot.status.store(status);
        slot.reaping.store(reaping);
    }
    errno = savedErrno;
}

void ensureStandardDescriptors()
{
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        // The lowest free descriptor is fd itself, as those below are open.
        int opened = ::open("/dev/null", O_RDWR);
        if (opened >= 0 && opened != fd) {
            ::dup2(opened, fd);
            ::close(opened);
        }
    }
}

Child::Child() = default;

Child::~Child()
{
    // The notifiers go with the object; the program's ends go with them, so a
    // run deleted without its wind-up leaks no descriptors. The process is
    // not signalled.
    delete inputNotifier;
    delete outputNotifier;
    closeChannels();
}

void Child::closeChannels()
{
    closeDescriptor(inputChannel[0]);
    closeDescriptor(inputChannel[1]);
    closeDescriptor(outputChannel[0]);
    closeDescriptor(outputChannel[1]);
}

bool Child::start(const QString &command)
{
    notifyExit = true;
    paused = false;
    stopped = false;
    outputEnded = false;
    startErrno = 0;

    // Everything the new process needs is made before the fork.
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, inputChannel) != 0) {
        startErrno = errno;
        inputChannel[0] = inputChannel[1] = -1;
        return false;
    }
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, outputChannel) != 0) {
        startErrno = errno;
        outputChannel[0] = outputChannel[1] = -1;
        closeChannels();
        return false;
    }
    if (!raiseAboveStandard(inputChannel[0]) || !raiseAboveStandard(inputChannel[1])
        || !raiseAboveStandard(outputChannel[0]) || !raiseAboveStandard(outputChannel[1])) {
        startErrno = errno;
        closeChannels();
        return false;
    }
    QByteArray commandBytes = toBytes(command);
    char sh[] = "sh";
    char dashC[] = "-c";
    char *argv[] = {sh, dashC, commandBytes.data(), nullptr};

    installReaper();
    pid = fork();
    if (pid < 0) {
        startErrno = errno;
        pid = -1;
        closeChannels();
        return false;
    }
    if (pid == 0)
        runCommandSide(inputChannel, outputChannel, argv);

    bool closed = ::close(inputChannel[0]) == 0;
    closed = ::close(outputChannel[1]) == 0 && closed;
    inputChannel[0] = outputChannel[1] = -1;
    if (!closed || !setNonBlocking(inputChannel[1]) || !setNonBlocking(outputChannel[0])) {
        startErrno = errno;
        // The process runs on, unwatched; it sees its channels closed.
        closeChannels();
        return false;
    }

    inputNotifier = new QSocketNotifier(inputChannel[1], QSocketNotifier::Write, this);
    outputNotifier = new QSocketNotifier(outputChannel[0], QSocketNotifier::Read, this);
    connect(inputNotifier, &QSocketNotifier::activated, this,
            [this](QSocketDescriptor fd) { stdinMonitor(int(fd)); });
    connect(outputNotifier, &QSocketNotifier::activated, this,
            [this](QSocketDescriptor fd) { stdoutMonitor(int(fd)); });
    inputNotifier->setEnabled(false);
    pendingInput.clear();
    return true;
}

void Child::stdoutMonitor(int fd)
{
    if (pid <= 0 || paused)
        return;
    char buffer[4096];
    ssize_t count = ::read(fd, buffer, sizeof buffer - 1);
    if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
        return;
    if (count <= 0) {
        // The end of the output, or a read error that would only repeat: a
        // socket in either state stays readable, so stop watching it.
        outputEnded = true;
        if (outputNotifier)
            outputNotifier->setEnabled(false);
        QTimer::singleShot(0, this, &Child::exitChild);
        return;
    }
    // Every byte read is passed on, NUL bytes included: cutting the chunk at
    // its first NUL would drop the output that follows it.
    Q_EMIT output(QString::fromLatin1(buffer, qsizetype(count)));
}

void Child::stdinMonitor(int fd)
{
    if (pid <= 0)
        return;
    if (pendingInput.isEmpty()) {
        if (inputNotifier)
            inputNotifier->setEnabled(false);
        return;
    }
    if (paused)
        return;
    // MSG_NOSIGNAL: a command that closed its input must not kill the program.
    ssize_t count = ::send(fd, pendingInput.constData(), size_t(pendingInput.size()), MSG_NOSIGNAL);
    if (count < 0) {
        if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)
            return;
        // The command no longer takes input (EPIPE): nothing will ever be
        // written, so drop it rather than retry on every notifier call.
        pendingInput.clear();
    } else {
        pendingInput.remove(0, int(count));
    }
    if (pendingInput.isEmpty() && inputNotifier)
        inputNotifier->setEnabled(false);
}

bool Child::write(const QString &text)
{
    if (pid <= 0)
        return false;
    // Input still pending from an earlier call goes first.
    pendingInput += text.toLatin1();
    stdinMonitor(inputChannel[1]);
    if (inputNotifier && !pendingInput.isEmpty() && !paused)
        inputNotifier->setEnabled(true);
    return true;
}

void Child::pause()
{
    paused = true;
    // A ready channel would otherwise fire its notifier over and over.
    if (inputNotifier)
        inputNotifier->setEnabled(false);
    if (outputNotifier)
        outputNotifier->setEnabled(false);
}

void Child::resume()
{
    paused = false;
    if (pid <= 0)
        return;
    if (inputNotifier && !pendingInput.isEmpty())
        inputNotifier->setEnabled(true);
    if (outputNotifier && !stopped && !outputEnded)
        outputNotifier->setEnabled(true);
}

bool Child::stop(bool notify)
{
    notifyExit = notify;
    if (pid <= 0)
        return false;
    stopped = true;
    if (outputNotifier)
        outputNotifier->setEnabled(false);
    // One last chunk, if any, is still delivered.
    stdoutMonitor(outputChannel[0]);
    QTimer::singleShot(500, this, &Child::exitChild);
    return true;
}

void Child::exitChild()
{
    if (pid <= 0)
        return;
    delete inputNotifier;
    inputNotifier = nullptr;
    delete outputNotifier;
    outputNotifier = nullptr;
    closeChannels();
    pid = 0;
    paused = false;
    // Last step: the receiver may delete this object.
    if (notifyExit)
        Q_EMIT exit(!stopped);
}

bool Child::startDetached(const QString &directory, const QString &command,
                          DetachedStart *started)
{
    if (!directory.isEmpty())
        setCurrentDirectory(directory);

    QByteArray commandBytes = toBytes(command);
    char sh[] = "sh";
    char dashC[] = "-c";
    char *argv[] = {sh, dashC, commandBytes.data(), nullptr};
    installReaper();
    // Taken before the fork: the new process cannot be reaped earlier.
    const quint64 reapedBefore = reapings.load();
    pid_t child = fork();
    if (child < 0)
        return false;
    if (child == 0) {
        ::execv("/bin/sh", argv);
        _exit(255);
    }
    if (started)
        *started = {int(child), reapedBefore};
    return true;
}

bool Child::detachedStartFailed(const DetachedStart &start)
{
    if (start.pid <= 0)
        return false;
    // Only reapings since the start count: a process id is used again once
    // its process has gone.
    const quint64 end = reapings.load();
    const quint64 first = qMax(start.reapedBefore, end > reapedKept ? end - reapedKept : 0);
    for (quint64 reaping = first; reaping < end; ++reaping) {
        const ReapedChild &slot = reapedChildren[reaping % reapedKept];
        if (slot.reaping.load() != reaping)
            continue;
        const int pid = slot.pid.load();
        const int status = slot.status.load();
        if (slot.reaping.load() != reaping || pid != start.pid)
            continue;
        return WIFEXITED(status) && (WEXITSTATUS(status) == 126 || WEXITSTATUS(status) == 127);
    }
    return false;
}

QString Child::startError() const
{
    return startErrno ? QString::fromLocal8Bit(std::strerror(startErrno)) : QString();
}
