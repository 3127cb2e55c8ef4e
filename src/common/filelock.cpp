#include "common/filelock.h"

#include <atomic>
#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>

namespace {

std::atomic<FileLocking> locking{FileLocking::Native};

int lockRecords(int fd, bool exclusive)
{
    struct flock lock = {};
    lock.l_type = exclusive ? F_WRLCK : F_RDLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 0; // to the end, however long the file grows
    if (::fcntl(fd, F_SETLK, &lock) == 0)
        return 0;
    // A conflicting record lock says EACCES or EAGAIN; flock says EWOULDBLOCK.
    if (errno == EACCES || errno == EAGAIN)
        errno = EWOULDBLOCK;
    return -1;
}

// One try as the chosen kind of locks makes it; -1 with errno on failure.
int lockOnce(int fd, bool exclusive)
{
    switch (locking.load()) {
    case FileLocking::Native:
        return ::flock(fd, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB);
    case FileLocking::Records:
        return lockRecords(fd, exclusive);
    case FileLocking::None:
    default:
        errno = ENOLCK;
        return -1;
    }
}

} // namespace

void setFileLocking(FileLocking how)
{
    locking = how;
}

FileLocking fileLocking()
{
    return locking;
}

LockResult tryLockFile(int fd, bool exclusive)
{
    int result;
    do
        result = lockOnce(fd, exclusive);
    while (result != 0 && errno == EINTR);
    if (result == 0)
        return LockResult::Taken;
    switch (errno) {
    case EWOULDBLOCK:
        return LockResult::Held;
    case ENOLCK:
    case EOPNOTSUPP:
    case ENOSYS:
        return LockResult::NoLocks;
    default:
        return LockResult::Unknown;
    }
}
