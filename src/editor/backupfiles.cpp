#include "editor/backupfiles.h"

#include "common/encoding.h"
#include "common/filelock.h"
#include "common/filesys.h"
#include "common/pathutil.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// How long a writer waits for another that has the temporary backup.
constexpr auto waitForOtherWriter = std::chrono::seconds(10);

// How often a name is looked at again when what it names keeps changing
// between a look and the next step.
constexpr int looks = 100;

struct FileId
{
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const FileId &other) const
    {
        return device == other.device && inode == other.inode;
    }
};

FileId idOf(const struct stat &info)
{
    return {info.st_dev, info.st_ino};
}

// Closes fd; true with the file's id in *id when it could be told.
bool closeFile(int fd, FileId *id)
{
    struct stat info;
    const bool known = ::fstat(fd, &info) == 0;
    ::close(fd);
    if (known)
        *id = idOf(info);
    return known;
}

// The backup files that this program's windows hold or are writing, and the
// program's lock on backup names (see backupfiles.h).
class OwnFiles
{
public:
    std::mutex mutex;
    // Told when one of them is let go or leaves the temporary name.
    std::condition_variable changed;

    // The rest needs the mutex.
    bool contains(FileId id) const
    {
        return std::find(files.begin(), files.end(), id) != files.end();
    }
    void add(FileId id) { files.push_back(id); }
    // Closes fd, one of the files, and forgets it.
    void close(int fd)
    {
        FileId id;
        if (closeFile(fd, &id))
            forget(id);
    }
    // Forgets one of the files, closed already, and any other descriptor of
    // it that a look came upon.
    void forget(FileId id)
    {
        const auto at = std::find(files.begin(), files.end(), id);
        if (at != files.end())
            files.erase(at);
        // (A file of that id may still be held: its inode freed and made anew.)
        if (!contains(id)) {
            for (auto kept = strays.begin(); kept != strays.end();) {
                if (kept->first == id) {
                    ::close(kept->second);
                    kept = strays.erase(kept);
                } else {
                    ++kept;
                }
            }
        }
        changed.notify_all();
    }
    // A descriptor of one of the files that a look opened after another
    // program had put the file back at a name: closing it would drop the
    // file's record locks, so it stays open as long as the file is held.
    void keep(FileId id, int fd) { strays.emplace_back(id, fd); }

    std::function<void(BackupStep, const QByteArray &)> stepHook;

private:
    std::vector<FileId> files;
    std::vector<std::pair<FileId, int>> strays;
};

// Never destroyed: a window's writing thread may still use it as the program
// ends.
OwnFiles &ownFiles()
{
    static OwnFiles *files = new OwnFiles;
    return *files;
}

// The caller holds the mutex of ownFiles().
void reach(BackupStep step, const QByteArray &name)
{
    if (ownFiles().stepHook)
        ownFiles().stepHook(step, name);
}

QByteArray prefixedName(const QString &path, const char *prefix)
{
    const QByteArray bytes = toBytes(path);
    const qsizetype slash = bytes.lastIndexOf('/');
    return bytes.left(slash + 1) + prefix + bytes.mid(slash + 1);
}

// Whether the file at name (a link not followed) is the one open on fd.
bool namesFile(const QByteArray &name, int fd)
{
    struct stat atName;
    struct stat open;
    return ::lstat(name.constData(), &atName) == 0 && ::fstat(fd, &open) == 0
            && idOf(atName) == idOf(open);
}

// The folder that holds name, synced, so that a rename in it is on the disk.
void syncFolderOf(const QByteArray &name)
{
    const qsizetype slash = name.lastIndexOf('/');
    const QByteArray folder = slash < 0 ? QByteArray(".")
            : slash == 0                ? QByteArray("/")
                                        : name.left(slash);
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    (void)::fsync(fd);
    ::close(fd);
}

// Sleeps a little longer each time, up to 50 ms.
void sleepAWhile(std::chrono::milliseconds *wait)
{
    std::this_thread::sleep_for(*wait);
    *wait = std::min(*wait * 2, std::chrono::milliseconds(50));
}

// What stands at a backup's name.
enum class Look {
    Gone,
    Own, // a file of this program's windows
    Held, // a regular file that a running window of another program holds
    Free, // left by a program that ended, or no regular file
    CannotTell
};

// Looks at what stands at name (its lstat in *info). For a free regular file,
// fd is left open on it, with a shared lock where locks exist, and name still
// names it. The caller holds the mutex of ownFiles().
Look lookAt(const QByteArray &name, int *fd, struct stat *info)
{
    OwnFiles &own = ownFiles();
    *fd = -1;
    for (int look = 0; look < looks; ++look) {
        if (::lstat(name.constData(), info) != 0)
            return errno == ENOENT ? Look::Gone : Look::CannotTell;
        if (own.contains(idOf(*info)))
            return Look::Own;
        if (!S_ISREG(info->st_mode))
            return Look::Free;
        const int opened = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (opened < 0) {
            // Replaced meanwhile (by a link, or by nothing).
            if (errno == ENOENT || errno == ELOOP)
                continue;
            return Look::CannotTell;
        }
        struct stat openedInfo;
        if (::fstat(opened, &openedInfo) != 0) {
            ::close(opened);
            return Look::CannotTell;
        }
        if (!(idOf(openedInfo) == idOf(*info))) {
            if (own.contains(idOf(openedInfo)))
                own.keep(idOf(openedInfo), opened);
            else
                ::close(opened);
            continue;
        }
        reach(BackupStep::Opened, name);
        const LockResult lock = tryLockFile(opened, false);
        // The holder may have put a new backup at the name and let go of
        // this file before it was locked: then the name is looked at again.
        if (lock == LockResult::Taken && !namesFile(name, opened)) {
            ::close(opened);
            continue;
        }
        if (lock == LockResult::Taken || lock == LockResult::NoLocks) {
            *fd = opened;
            return Look::Free;
        }
        ::close(opened);
        return lock == LockResult::Held ? Look::Held : Look::CannotTell;
    }
    return Look::CannotTell;
}

// A name of this program's own beside name, for a file taken away from it;
// hidden as the backups are.
QByteArray asideName(const QByteArray &name)
{
    static std::atomic<unsigned> count{0};
    return name.left(name.lastIndexOf('/') + 1) + backupPrefix + '#'
            + QByteArray::number(qint64(::getpid())) + '.' + QByteArray::number(++count) + '#';
}

// Deletes the file at name if it is the one looked at (its stat in info),
// and only that one: it is first moved to a name of this program's own, and
// what was moved is checked; a file that another program put at name
// meanwhile goes back to it. A folder is left where it is. True when name no
// longer names that file.
bool removeChecked(const QByteArray &name, const struct stat &info)
{
    if (S_ISDIR(info.st_mode))
        return false;
    reach(BackupStep::Checked, name);
    const QByteArray aside = asideName(name);
    if (::rename(name.constData(), aside.constData()) != 0)
        return errno == ENOENT;
    struct stat moved;
    if (::lstat(aside.constData(), &moved) != 0)
        return true;
    if (!(idOf(moved) == idOf(info))) {
        // Back where it was, unless a newer one stands there by now, which
        // would have replaced it anyway.
        if (renameWithoutReplacing(fromBytes(aside), fromBytes(name)))
            return true;
    }
    ::unlink(aside.constData());
    return true;
}

// Deletes what stands at name unless it is a file that a running window
// holds or that cannot be told from one. The caller holds the mutex of
// ownFiles().
void removeUnheld(const QByteArray &name)
{
    int fd = -1;
    struct stat info;
    if (lookAt(name, &fd, &info) == Look::Free)
        removeChecked(name, info);
    if (fd >= 0)
        ::close(fd);
}

// Creates the temporary backup afresh (never through a link), one of
// ownFiles(), and locks it: the descriptor, or -1. Whatever else stands at
// the name goes first, unless it is another writer's unfinished backup: then
// this waits until that one has become the backup. A writer keeps its own
// temporary file locked from creation until it has been renamed, and a file
// that anyone holds, or whose holder cannot be told, is never taken away, so
// the name is never taken from under one that is being written. A try that
// cannot succeed ends at once.
int createTemporary(const QByteArray &temporary)
{
    OwnFiles &own = ownFiles();
    const auto deadline = Clock::now() + waitForOtherWriter;
    auto wait = std::chrono::milliseconds(1);
    std::unique_lock<std::mutex> lock(own.mutex);
    while (Clock::now() < deadline) {
        const int fd = ::open(temporary.constData(),
                              O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            struct stat info;
            if (::fstat(fd, &info) != 0) {
                ::unlink(temporary.constData());
                ::close(fd);
                return -1;
            }
            own.add(idOf(info));
            // Another program's look may hold a shared lock on it for a
            // moment.
            LockResult locked;
            while ((locked = tryLockFile(fd, true)) == LockResult::Held
                   && Clock::now() < deadline) {
                lock.unlock();
                sleepAWhile(&wait);
                lock.lock();
            }
            const bool named = namesFile(temporary, fd);
            if ((locked == LockResult::Taken || locked == LockResult::NoLocks) && named)
                return fd;
            if (named)
                ::unlink(temporary.constData());
            own.close(fd);
            // Taken away by a look that found it before it was locked: it is
            // made again.
            if (locked == LockResult::Taken)
                continue;
            return -1;
        }
        if (errno != EEXIST)
            return -1;
        int other = -1;
        struct stat info;
        switch (lookAt(temporary, &other, &info)) {
        case Look::Gone:
            break;
        case Look::Own:
            // Another window of this program writes its backup.
            own.changed.wait_until(lock, deadline);
            break;
        case Look::Held:
            lock.unlock();
            sleepAWhile(&wait);
            lock.lock();
            break;
        case Look::Free: {
            const bool removed = removeChecked(temporary, info);
            if (other >= 0)
                ::close(other);
            if (!removed)
                return -1;
            break;
        }
        case Look::CannotTell:
            return -1;
        }
    }
    return -1;
}

} // namespace

void BackupHold::take(int newFd)
{
    release();
    fd = newFd;
}

void BackupHold::release()
{
    if (fd >= 0) {
        if (close)
            close(fd);
        else
            DocumentFile::closeBackup(fd);
    }
    fd = -1;
}

bool BackupHold::holds(const QByteArray &name) const
{
    return fd >= 0 && namesFile(name, fd);
}

LeftBackup::~LeftBackup()
{
    if (fd >= 0)
        ::close(fd);
}

LeftBackup::LeftBackup(LeftBackup &&other) noexcept
    : fd(std::exchange(other.fd, -1))
{ }

LeftBackup &LeftBackup::operator=(LeftBackup &&other) noexcept
{
    if (this != &other) {
        if (fd >= 0)
            ::close(fd);
        fd = std::exchange(other.fd, -1);
    }
    return *this;
}

bool LeftBackup::read(QByteArray *bytes) const
{
    return fd >= 0 && ::lseek(fd, 0, SEEK_SET) == 0 && DocumentFile::read(fd, bytes);
}

namespace DocumentFile {

QByteArray backupName(const QString &path)
{
    return prefixedName(path, backupPrefix);
}

QByteArray temporaryBackupName(const QString &path)
{
    return prefixedName(path, temporaryBackupPrefix);
}

LeftBackup restoreCandidate(const QString &path)
{
    const QByteArray backup = backupName(path);
    std::unique_lock<std::mutex> lock(ownFiles().mutex);
    int fd = -1;
    struct stat info;
    if (lookAt(backup, &fd, &info) != Look::Free || fd < 0)
        return LeftBackup();
    LeftBackup left(fd);
    return info.st_uid == ::geteuid() ? std::move(left) : LeftBackup();
}

bool writeBackup(const QString &path, const TextSnapshot &text, BackupHold *hold)
{
    const QByteArray backup = backupName(path);
    const QByteArray temporary = temporaryBackupName(path);

    // The backup is as private as the document.
    struct stat document;
    const mode_t mode
            = ::stat(toBytes(path).constData(), &document) == 0 ? document.st_mode & 0777 : 0600;

    HeldFileSizeSignal held;
    const int fd = createTemporary(temporary);
    if (fd < 0)
        return false;
    // The temporary file is this writer's until it is renamed: no one else
    // takes it away.
    bool ok = ::fchmod(fd, mode) == 0 && writeText(fd, text)
            && (::fdatasync(fd) == 0 || errno == EINVAL);
    {
        OwnFiles &own = ownFiles();
        std::unique_lock<std::mutex> lock(own.mutex);
        const bool named = namesFile(temporary, fd);
        ok = ok && named && ::rename(temporary.constData(), backup.constData()) == 0;
        if (!ok) {
            if (named)
                ::unlink(temporary.constData());
            own.close(fd);
            return false;
        }
        own.changed.notify_all();
    }
    syncFolderOf(backup);
    // The file stays locked under its new name for as long as it is held;
    // the one held before is let go only now, so a backup at the name is
    // never free while its window lives.
    if (hold)
        hold->take(fd);
    else
        closeBackup(fd);
    return true;
}

void removeBackups(const QString &path, BackupHold *hold)
{
    const QByteArray backup = backupName(path);
    {
        std::unique_lock<std::mutex> lock(ownFiles().mutex);
        removeUnheld(temporaryBackupName(path));
        struct stat info;
        if (hold && hold->holds(backup) && ::fstat(hold->descriptor(), &info) == 0)
            removeChecked(backup, info);
        else
            removeUnheld(backup);
    }
    if (hold)
        hold->release();
}

void closeBackup(int fd)
{
    // Closed first: a file that is still known is left alone by every look,
    // and closing the last descriptor of a large file without a name takes a
    // while, which no other window waits for.
    FileId id;
    if (!closeFile(fd, &id))
        return;
    OwnFiles &own = ownFiles();
    std::unique_lock<std::mutex> lock(own.mutex);
    own.forget(id);
}

void setBackupStepHook(std::function<void(BackupStep, const QByteArray &)> hook)
{
    std::unique_lock<std::mutex> lock(ownFiles().mutex);
    ownFiles().stepHook = std::move(hook);
}

} // namespace DocumentFile
