#include "editor/documentfile.h"

#include "common/encoding.h"

#include <cerrno>
#include <csignal>
#include <ctime>

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A write past the file size limit raises SIGXFSZ, whose default action ends
// the process: it is held back while the writes run (the write then fails with
// EFBIG) and taken off again before it is let through.
class HeldFileSizeSignal
{
public:
    HeldFileSizeSignal()
    {
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, SIGXFSZ);
        pthread_sigmask(SIG_BLOCK, &set, &previous);
    }
    ~HeldFileSizeSignal()
    {
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, SIGXFSZ);
        const timespec none = {0, 0};
        while (sigtimedwait(&set, nullptr, &none) == SIGXFSZ) { }
        pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    }
    HeldFileSizeSignal(const HeldFileSizeSignal &) = delete;
    HeldFileSizeSignal &operator=(const HeldFileSizeSignal &) = delete;

private:
    sigset_t previous;
};

bool writeAll(int fd, const char *data, qsizetype size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size_t(size));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        size -= written;
    }
    return true;
}

bool closeChecked(int fd)
{
    // Linux releases the descriptor even when close reports an error.
    return ::close(fd) == 0 || errno == EINTR;
}

QByteArray prefixedName(const QString &path, const char *prefix)
{
    const QByteArray bytes = toBytes(path);
    const qsizetype slash = bytes.lastIndexOf('/');
    return bytes.left(slash + 1) + prefix + bytes.mid(slash + 1);
}

bool ownRegularFile(const QByteArray &name, timespec *modified)
{
    struct stat info;
    if (::lstat(name.constData(), &info) != 0)
        return false;
    if (!S_ISREG(info.st_mode) || info.st_uid != ::geteuid())
        return false;
    *modified = info.st_mtim;
    return true;
}

bool later(const timespec &a, const timespec &b)
{
    return a.tv_sec != b.tv_sec ? a.tv_sec > b.tv_sec : a.tv_nsec > b.tv_nsec;
}

bool exists(const QByteArray &name)
{
    struct stat info;
    return ::lstat(name.constData(), &info) == 0;
}

} // namespace

namespace DocumentFile {

bool read(const QString &path, QByteArray *bytes)
{
    const QByteArray name = toBytes(path);
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info;
    if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
        ::close(fd);
        return false;
    }
    // One read more than the size finds the end (or a file that grew).
    QByteArray data(S_ISREG(info.st_mode) ? qsizetype(info.st_size) + 1 : 65536,
                    Qt::Uninitialized);
    qsizetype used = 0;
    for (;;) {
        if (used == data.size())
            data.resize(data.size() * 2);
        const ssize_t got = ::read(fd, data.data() + used, size_t(data.size() - used));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            ::close(fd);
            return false;
        }
        if (got == 0)
            break;
        used += got;
    }
    ::close(fd);
    data.truncate(used);
    *bytes = std::move(data);
    return true;
}

bool writeInPlace(const QString &path, const QByteArray &bytes)
{
    const QByteArray name = toBytes(path);
    HeldFileSizeSignal held;
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    bool ok = writeAll(fd, bytes.constData(), bytes.size());
    // Devices and pipes cannot be synced; there is nothing more to do for them.
    if (ok && ::fsync(fd) != 0 && errno != EINVAL)
        ok = false;
    if (!closeChecked(fd))
        ok = false;
    return ok;
}

bool isWritable(const QString &path)
{
    return ::access(toBytes(path).constData(), W_OK) == 0;
}

QString absolutePath(const QString &path)
{
    if (path.startsWith(QLatin1Char('/')))
        return path;
    QByteArray folder(4096, Qt::Uninitialized);
    while (!::getcwd(folder.data(), size_t(folder.size()))) {
        if (errno != ERANGE)
            return path;
        folder.resize(folder.size() * 2);
    }
    folder.truncate(qsizetype(qstrlen(folder.constData())));
    if (!folder.endsWith('/'))
        folder += '/';
    return fromBytes(folder) + path;
}

QByteArray backupName(const QString &path)
{
    return prefixedName(path, ".~ ");
}

QByteArray temporaryBackupName(const QString &path)
{
    return prefixedName(path, ".~ T");
}

bool backupsExist(const QString &path)
{
    return exists(backupName(path)) || exists(temporaryBackupName(path));
}

QByteArray restoreCandidate(const QString &path)
{
    const QByteArray backup = backupName(path);
    const QByteArray temporary = temporaryBackupName(path);
    timespec backupTime = {0, 0};
    timespec temporaryTime = {0, 0};
    const bool haveBackup = ownRegularFile(backup, &backupTime);
    const bool haveTemporary = ownRegularFile(temporary, &temporaryTime);
    if (haveTemporary && (!haveBackup || !later(temporaryTime, backupTime)))
        return temporary;
    return haveBackup ? backup : QByteArray();
}

bool writeBackup(const QString &path, const QList<QByteArray> &lines)
{
    const QByteArray backup = backupName(path);
    const QByteArray temporary = temporaryBackupName(path);

    // The backup is as private as the document.
    struct stat document;
    const mode_t mode
            = ::stat(toBytes(path).constData(), &document) == 0 ? document.st_mode & 0777 : 0600;

    QByteArray data;
    qsizetype total = lines.isEmpty() ? 0 : lines.size() - 1;
    for (const QByteArray &line : lines)
        total += line.size();
    data.reserve(total);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i)
            data.append('\n');
        data.append(lines.at(i));
    }

    HeldFileSizeSignal held;
    // Whatever stands at the temporary name goes (a link as a link); the new
    // file is made afresh, so nothing is written through a link.
    ::unlink(temporary.constData());
    const int fd = ::open(temporary.constData(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    bool ok = ::fchmod(fd, mode) == 0 && writeAll(fd, data.constData(), data.size());
    if (!closeChecked(fd))
        ok = false;
    if (ok && ::rename(temporary.constData(), backup.constData()) != 0)
        ok = false;
    if (!ok)
        ::unlink(temporary.constData());
    return ok;
}

void removeBackups(const QString &path)
{
    ::unlink(temporaryBackupName(path).constData());
    ::unlink(backupName(path).constData());
}

} // namespace DocumentFile
