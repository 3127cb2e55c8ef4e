/*
 * Wraps POSIX calls so that each QString name goes in through toBytes and each name read back
 * comes out through fromBytes. Many calls refuse an empty path before reaching the system.
 * writeAll runs under a HeldFileSizeSignal and writeNewFile writes through writeAll, so a write
 * past the file size limit fails instead of ending the process.
 */
#include "common/filesys.h"

#include "common/encoding.h"

#include <QDir>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool statPath(const QString &path, struct stat *info)
{
    return !path.isEmpty() && ::stat(toBytes(path).constData(), info) == 0;
}

} // namespace

bool pathExists(const QString &path)
{
    struct stat info;
    return statPath(path, &info);
}

bool isDirectory(const QString &path)
{
    struct stat info;
    return statPath(path, &info) && S_ISDIR(info.st_mode);
}

bool isRegularFile(const QString &path)
{
    struct stat info;
    return statPath(path, &info) && S_ISREG(info.st_mode);
}

bool isExecutable(const QString &path)
{
    return !path.isEmpty() && ::access(toBytes(path).constData(), X_OK) == 0;
}

bool makeDirectory(const QString &path)
{
    return !path.isEmpty() && ::mkdir(toBytes(path).constData(), 0777) == 0;
}

QString currentDirectory()
{
    QByteArray buffer(4096, '\0');
    for (;;) {
        // getcwd leaves a NUL-terminated path, so the view ends at the terminator, not at the
        // buffer's end.
        if (::getcwd(buffer.data(), size_t(buffer.size())))
            return fromBytes(QByteArrayView(buffer.constData()));
        // From 4096 bytes the buffer doubles on each ERANGE; once past 1 << 24 bytes, at 33554432,
        // one more ERANGE gives up with empty text, as does any other error at once.
        if (errno != ERANGE || buffer.size() > (1 << 24))
            return QString(QLatin1String(""));
        buffer.resize(buffer.size() * 2);
    }
}

bool setCurrentDirectory(const QString &path)
{
    return !path.isEmpty() && ::chdir(toBytes(path).constData()) == 0;
}

QString absolutePath(const QString &path)
{
    if (path.startsWith(QLatin1Char('/')))
        return QDir::cleanPath(path);
    const QString current = currentDirectory();
    // An empty path gives the working directory as getcwd returned it; otherwise a relative path
    // such as ../x taken in /a/b becomes /a/x.
    if (path.isEmpty())
        return current;
    return QDir::cleanPath(current + QLatin1Char('/') + path);
}

bool renameWithoutReplacing(const QString &from, const QString &to)
{
    const QByteArray source = toBytes(from);
    const QByteArray target = toBytes(to);
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE)
        == 0)
        return true;
    // Only these errors mean the call or flag is unsupported; any other failure, an existing
    // target included, is final.
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    struct stat info;
    // lstat, not stat, so that even a dangling link at the target counts as taken.
    if (::lstat(target.constData(), &info) == 0)
        return false;
    return ::rename(source.constData(), target.constData()) == 0;
}

bool readFileBytes(const QString &path, QByteArray &bytes)
{
    bytes.clear();
    if (path.isEmpty())
        return false;
    const int fd = ::open(toBytes(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info;
    // Only a regular file's size is a fair guess for reserve; other files are read to their end
    // all the same.
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0)
        bytes.reserve(qsizetype(info.st_size));
    bool ok = true;
    char block[65536];
    for (;;) {
        const ssize_t got = ::read(fd, block, sizeof block);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            ok = false;
            break;
        }
        // Zero means end of file; a folder fails in read instead and so gives false.
        if (got == 0)
            break;
        bytes.append(block, qsizetype(got));
    }
    ::close(fd);
    if (!ok)
        bytes.clear();
    return ok;
}

HeldFileSizeSignal::HeldFileSizeSignal()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGXFSZ);
    pthread_sigmask(SIG_BLOCK, &set, &previous);
}

HeldFileSizeSignal::~HeldFileSizeSignal()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGXFSZ);
    const timespec none = {0, 0};
    // A signal raised while held stays pending; taking each one off with a zero timeout before the
    // old mask returns keeps it from being delivered and ending the process.
    while (sigtimedwait(&set, nullptr, &none) == SIGXFSZ) { }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

bool writeAll(int fd, const char *data, qsizetype size)
{
    HeldFileSizeSignal held;
    // Large writes go in pieces so that the kernel's own limit never cuts one.
    const qsizetype piece = qsizetype(1) << 30;
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size_t(qMin(size, piece)));
        if (written < 0 && errno == EINTR)
            continue;
        // Zero bytes written also counts as failure, so a descriptor that makes no progress cannot
        // loop forever.
        if (written <= 0)
            return false;
        data += written;
        size -= written;
    }
    return true;
}

NewFile writeNewFile(const QString &path, const QByteArray &content)
{
    if (path.isEmpty())
        return NewFile::NotCreated;
    const QByteArray name = toBytes(path);
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        return NewFile::NotCreated;
    bool ok = writeAll(fd, content.constData(), content.size());
    // A failing close can report a write that did not reach the file, so it counts as a failed
    // write too.
    if (::close(fd) != 0)
        ok = false;
    if (!ok) {
        ::unlink(name.constData());
        return NewFile::WriteFailed;
    }
    return NewFile::Written;
}

QStringList directoryNames(const QString &path, bool *ok)
{
    QStringList names;
    DIR *dir = path.isEmpty() ? nullptr : ::opendir(toBytes(path).constData());
    if (ok)
        *ok = dir != nullptr;
    if (!dir)
        return names;
    while (const dirent *entry = ::readdir(dir)) {
        const char *name = entry->d_name;
        // Skips exactly "." and ".."; other names starting with a dot are kept.
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
            continue;
        names.append(fromBytes(QByteArrayView(name)));
    }
    ::closedir(dir);
    return names;
}

QString environmentValue(const QString &name)
{
    const char *value = std::getenv(toBytes(name).constData());
    if (!value)
        return QString();
    return fromBytes(QByteArrayView(value));
}
