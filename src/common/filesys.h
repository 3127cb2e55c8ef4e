// File-system calls on names held as QStrings. Each name reaches the system as
// toBytes(name) (common/encoding.h) and each name read from it comes back
// through fromBytes, so a name that is not valid UTF-8 still reaches its own
// file. QFile, QFileInfo and QDir convert names their own way, which replaces
// such bytes: code that may meet any name (roots, tree entries, paths from
// the system's own files) uses these instead.
#ifndef VELMORAND_COMMON_FILESYS_H
#define VELMORAND_COMMON_FILESYS_H

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <csignal>

// stat(2), links followed: false for nothing there and for a dangling link.
bool pathExists(const QString &path);
bool isDirectory(const QString &path);
// A regular file (links followed).
bool isRegularFile(const QString &path);
// The user may execute it (access(2)), a file or a folder.
bool isExecutable(const QString &path);

// mkdir(2) with mode 0777 less the umask; its parents are not made. False when
// it fails (also when something of that name exists).
bool makeDirectory(const QString &path);

// The process's working directory; "" when it cannot be read.
QString currentDirectory();
// Makes path the working directory; false (nothing changed) when it fails.
bool setCurrentDirectory(const QString &path);
// path, when relative taken in the working directory, with "." and ".."
// parts and doubled "/" removed (QDir::cleanPath: by the text, links are not
// looked at).
QString absolutePath(const QString &path);

// rename(2) that never replaces an entry at to, not even one that appears
// meanwhile (renameat2 with RENAME_NOREPLACE; where the file system cannot do
// that, a plain rename after a check). False when it fails.
bool renameWithoutReplacing(const QString &from, const QString &to);

// The whole file's bytes, read to its end. False (and bytes empty) when it
// cannot be opened or read (a folder cannot be read).
bool readFileBytes(const QString &path, QByteArray &bytes);

// Writes all size bytes to the descriptor, going on after an interrupted or
// partial write; false when a write fails or writes nothing (also past the
// file size limit, which then does not end the program).
bool writeAll(int fd, const char *data, qsizetype size);

// A write past the file size limit raises SIGXFSZ, whose default action ends
// the process: while an object of this class lives, the calling thread holds
// it back (the write then fails with EFBIG); it is taken off again before it
// is let through.
class HeldFileSizeSignal
{
public:
    HeldFileSizeSignal();
    ~HeldFileSizeSignal();
    HeldFileSizeSignal(const HeldFileSizeSignal &) = delete;
    HeldFileSizeSignal &operator=(const HeldFileSizeSignal &) = delete;

private:
    sigset_t previous;
};

// Writes content to a new file at path, which must not exist yet (not even
// as a dangling link: O_EXCL), with mode 0666 less the umask.
enum class NewFile {
    Written, // the whole content is in the file
    NotCreated, // the file could not be made (it exists, or the folder refuses)
    WriteFailed // made, but not all was written: it has been removed again
};
NewFile writeNewFile(const QString &path, const QByteArray &content);

// The names in the folder, "." and ".." left out, in no particular order. ok
// (when given) is false when the folder cannot be listed.
QStringList directoryNames(const QString &path, bool *ok = nullptr);

// The value of an environment variable as text; null when it is unset.
QString environmentValue(const QString &name);

#endif
