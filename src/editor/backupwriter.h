// Writes an editor window's crash backups in a thread of its own, so that a
// backup of a large text does not stall typing. The thread keeps the text of
// the last backup asked for; each later one hands over only the lines changed
// since (TextChanges), so that taking it costs the window as much as the
// changes, not the text. Backups are written in the order they are asked for;
// several asked for while one is being written are written as one, the
// newest; a removal waits for the one being written and keeps any asked for
// before it from being written, so an older backup never replaces a newer one
// nor comes back after a removal. The backup last written stays held
// (BackupHold) until it is removed or the writer goes, so that no one takes it
// for a backup left by a crash while its window lives.
#ifndef VELMORAND_EDITOR_BACKUPWRITER_H
#define VELMORAND_EDITOR_BACKUPWRITER_H

#include "editor/backupfiles.h"

#include <QString>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class BackupWriter
{
public:
    BackupWriter();
    // Waits for the backup being written; those still waiting are written first.
    ~BackupWriter();
    BackupWriter(const BackupWriter &) = delete;
    BackupWriter &operator=(const BackupWriter &) = delete;

    // Writes the backup of the document at path holding the text, whose
    // revision (TextModel::revision) tells it from the window's other texts.
    void write(const QString &path, TextSnapshot text, quint64 revision);
    // Writes the backup of the document at path holding the text handed over
    // last (by write or writeChanges) with the changes made since.
    void writeChanges(const QString &path, TextChanges changes, quint64 revision);
    // Makes sure that a finished backup of path holds the text (of that
    // revision) before the document itself is written: unless the last
    // backup written holds that very revision and is still the backup, it is
    // written now, in the calling thread; backups asked for before and not
    // yet begun are not written. True when such a backup is on disk.
    bool writeNow(const QString &path, const TextSnapshot &text, quint64 revision);
    // Whether the next backup must be given the whole text: none was given
    // yet, or the thread's copy holds many old lines and is to be renewed.
    bool wantsWholeText();
    // An empty snapshot to fill for the next whole text: the memory of one
    // used before, so that taking a snapshot of a large text touches no new
    // pages.
    TextSnapshot emptySnapshot();
    // Has the memory for a snapshot of that many lines made ready in the
    // writing thread, so that the first backup of a large text is as quick to
    // take as later ones.
    void prepare(qsizetype lines);
    // Keeps backups asked for so far from being written, waits for the one
    // being written, then deletes both backup files of path.
    void remove(const QString &path);
    // Waits until every backup asked for is on disk (or failed).
    void flush();
    // Whether the last backup written succeeded.
    bool lastSucceeded();
    // Whether a backup is being written or waits.
    bool isBusy();
    // Whether a backup asked for could not be made from the changes it was
    // given (the thread's copy of the text did not fit them), so that one is
    // to be asked for again with the whole text; cleared by asking.
    bool backupLost();
    // Called in the writing thread each time it has written what was asked.
    void setIdleCallback(std::function<void()> callback);

private:
    struct Job
    {
        QString path;
        bool whole = false;
        TextSnapshot text; // whole
        TextChanges changes; // otherwise
        quint64 revision = 0;
        std::uint64_t generation = 0;
    };

    void ask(Job job);
    // Writes the backup and holds it (fileMutex held).
    bool writeHeld(const QString &path, const TextSnapshot &text, quint64 revision);
    // Has the writing thread close fd (a backup let go of).
    void retire(int fd);
    void run();

    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable idle;
    std::deque<Job> pending;
    TextSnapshot spare;
    qsizetype prepareLines = 0;
    std::function<void()> idleCallback;
    std::vector<int> retired;
    bool busy = false;
    bool stopping = false;
    bool succeeded = true;
    // The thread's copy of the text is missing or to be renewed.
    bool wholeWanted = true;
    bool lost = false;
    std::uint64_t generation = 0;
    // Held while a backup is written or removed; it guards the three below.
    std::mutex fileMutex;
    BackupHold hold;
    // The document and the text revision of the backup held (when hold holds one).
    QString heldPath;
    quint64 heldRevision = 0;
    // The text of the last backup asked for, once the thread has taken it in
    // (only the writing thread touches it).
    TextSnapshot current;
    qsizetype wholeHeld = 0; // what current held when it was taken whole
    qsizetype wholeBytes = 0;
    std::thread worker;
};

#endif
