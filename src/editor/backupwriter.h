// Writes an editor window's crash backups in a thread of its own, so that a
// backup of a large text does not stall typing. Backups are written in the
// order they are asked for; one asked for while another waits replaces it,
// and a removal drops the waiting one and waits for the one being written, so
// an older backup never replaces a newer one nor comes back after a removal.
#ifndef VELMORAND_EDITOR_BACKUPWRITER_H
#define VELMORAND_EDITOR_BACKUPWRITER_H

#include "editor/documentfile.h"

#include <QString>

#include <condition_variable>
#include <functional>
#include <cstdint>
#include <mutex>
#include <optional>
#include <thread>

class BackupWriter
{
public:
    BackupWriter();
    // Waits for the backup being written; one still waiting is written first.
    ~BackupWriter();
    BackupWriter(const BackupWriter &) = delete;
    BackupWriter &operator=(const BackupWriter &) = delete;

    // Writes the backup of the document at path holding the text.
    void write(const QString &path, TextSnapshot text);
    // An empty snapshot to fill for the next backup: the memory of one written
    // before, so that taking a snapshot of a large text touches no new pages.
    TextSnapshot emptySnapshot();
    // Has the memory for a snapshot of that many lines made ready in the
    // writing thread, so that the first backup of a large text is as quick to
    // take as the next ones.
    void prepare(qsizetype lines);
    // Drops a backup not yet begun, waits for the one being written, then
    // deletes both backup files of path.
    void remove(const QString &path);
    // Waits until every backup asked for is on disk (or failed).
    void flush();
    // Whether the last backup written succeeded.
    bool lastSucceeded();
    // Whether a backup is being written or waits.
    bool isBusy();
    // Called in the writing thread each time it has written what was asked.
    void setIdleCallback(std::function<void()> callback);

private:
    struct Job
    {
        QString path;
        TextSnapshot text;
        std::uint64_t generation = 0;
    };

    void run();

    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable idle;
    std::optional<Job> pending;
    TextSnapshot spare;
    qsizetype prepareLines = 0;
    std::function<void()> idleCallback;
    bool busy = false;
    bool stopping = false;
    bool succeeded = true;
    std::uint64_t generation = 0;
    // Held while a backup is written or removed.
    std::mutex fileMutex;
    std::thread worker;
};

#endif
