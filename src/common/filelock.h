// Advisory whole-file locks. Every lock the program takes goes through here:
// how locks behave depends on the file system, and tests give the program the
// locks of each kind of file system it may meet.
#ifndef VELMORAND_COMMON_FILELOCK_H
#define VELMORAND_COMMON_FILELOCK_H

enum class FileLocking {
    // flock(2) on a local disk: a lock belongs to the open file, so two
    // descriptors conflict, in one process too.
    Native,
    // As an NFS client gives flock: whole-file record locks (fcntl). An
    // exclusive lock needs a descriptor open for writing (EBADF otherwise);
    // locks belong to the process, whose descriptors never conflict; closing
    // any descriptor of a file drops all of the process's locks on it.
    Records,
    // No locks at all (a mount whose lock service does not answer): every
    // lock fails with ENOLCK.
    None
};

// How locks are taken from now on, in every thread (Native until set).
void setFileLocking(FileLocking locking);
FileLocking fileLocking();

// What came of asking for a lock.
enum class LockResult {
    Taken,
    Held, // another holds a lock that conflicts
    NoLocks, // the file system has no locks
    Unknown // any other failure: nothing can be told from it
};

// Asks for a shared or an exclusive lock on the whole open file, without
// waiting.
LockResult tryLockFile(int fd, bool exclusive);

#endif
