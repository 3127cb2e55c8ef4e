// The two crash backups beside a document: their names, writing them, taking
// them away, and telling a backup that a running window holds from one left
// by a program that ended.
//
// A window holds the backup it wrote last with a lock (common/filelock.h) for
// as long as it lives; once its program ends, killed or not, the lock goes
// with it. Locks differ by file system, so this program knows its own
// windows' files without asking the file system: they are never opened by a
// look at a backup's name (with record locks, closing a descriptor of a file
// drops the program's lock on it), and every look at a backup's name and
// every change of what such a name names is made under one lock of the
// program. Another program's file is told by its lock: one that cannot be
// told is left alone. Where the file system has no locks at all, every file
// that is not this program's counts as left by a program that ended.
#ifndef VELMORAND_EDITOR_BACKUPFILES_H
#define VELMORAND_EDITOR_BACKUPFILES_H

#include "editor/documentfile.h"

#include <QByteArray>
#include <QString>

#include <functional>

// The backup an editor window wrote last, held for as long as the window
// lives: an open descriptor of the file, locked.
class BackupHold
{
public:
    BackupHold() = default;
    ~BackupHold() { release(); }
    BackupHold(const BackupHold &) = delete;
    BackupHold &operator=(const BackupHold &) = delete;

    // Takes over fd, open on a backup that writeBackup wrote; the file held
    // before is let go.
    void take(int fd);
    void release();
    // Whether the file now at name (a link not followed) is the one held.
    bool holds(const QByteArray &name) const;
    // The descriptor of the file held; -1 for none.
    int descriptor() const { return fd; }
    // How the descriptor of a file let go of is closed: at once
    // (DocumentFile::closeBackup), unless a closer is set. A backup let go of
    // has mostly lost its name already (it was removed or replaced), and
    // closing the last descriptor of a large file without a name frees its
    // blocks, which takes a while.
    void setCloser(std::function<void(int)> closer) { close = std::move(closer); }

private:
    int fd = -1;
    std::function<void(int)> close;
};

// A backup left by a program that ended, open for reading: what is restored
// is what was looked at, whatever its name names by the time it is read.
class LeftBackup
{
public:
    LeftBackup() = default;
    // Takes over fd, open on the backup.
    explicit LeftBackup(int fd)
        : fd(fd)
    { }
    ~LeftBackup();
    LeftBackup(LeftBackup &&other) noexcept;
    LeftBackup &operator=(LeftBackup &&other) noexcept;

    bool isNull() const { return fd < 0; }
    // Its bytes; false when they cannot be read.
    bool read(QByteArray *bytes) const;

private:
    int fd = -1;
};

// The moments between a look at a backup's name and what is done because of
// it, where another program may put a new file at the name. Tests act there
// as that program; the hook runs under the program's lock on backup names
// and must not call back into this module.
enum class BackupStep {
    Opened, // a file at the name is open, not yet locked
    Checked // a file at the name is to be deleted, not yet taken away
};

namespace DocumentFile {

// The backup of path: backupPrefix before its base name; the temporary file
// a backup is written to: temporaryBackupPrefix before it (common/pathutil.h).
QByteArray backupName(const QString &path);
QByteArray temporaryBackupName(const QString &path);

// The backup to restore path from: the backup when it is a regular file owned
// by the user that no running window holds; null otherwise. A temporary
// backup is never one: it is only ever whole once it has become the backup,
// so one left behind is a backup that was cut short.
LeftBackup restoreCandidate(const QString &path);

// Writes a backup of path holding the lines joined by line feeds: the bytes go
// to the temporary backup (created afresh with the document's permission bits,
// never through a link) and reach the disk before it replaces the backup, and
// the new name reaches the disk before this returns, so the backup is always a
// whole text. While another writer has the temporary backup, this one waits
// for it (sleeping, ten seconds at most); a temporary backup that cannot be
// taken away fails the backup at once. A failed backup leaves no temporary
// file of its own. The new backup is held by hold when one is given (the one
// held before is let go once it has been replaced). False on failure.
bool writeBackup(const QString &path, const TextSnapshot &text, BackupHold *hold = nullptr);

// Deletes the backup files of path that are no running window's: the backup
// that hold holds, and any that no one holds (left by a program that ended,
// or not a regular file: a link goes as a link). A backup another window
// holds stays, and so does one whose holder cannot be told. hold lets go of
// its backup.
void removeBackups(const QString &path, BackupHold *hold = nullptr);

// Closes a descriptor of a backup that this program wrote (one that
// writeBackup handed to a hold).
void closeBackup(int fd);

// Tests: called at each step (null: none).
void setBackupStepHook(std::function<void(BackupStep, const QByteArray &name)> hook);

} // namespace DocumentFile

#endif
