#include "editor/backupwriter.h"

#include "editor/documentfile.h"

#include <csignal>

#include <pthread.h>

BackupWriter::BackupWriter() = default;

BackupWriter::~BackupWriter()
{
    {
        std::unique_lock<std::mutex> lock(mutex);
        stopping = true;
    }
    wake.notify_all();
    if (worker.joinable())
        worker.join();
}

void BackupWriter::write(const QString &path, TextSnapshot text)
{
    {
        std::unique_lock<std::mutex> lock(mutex);
        pending = Job{path, std::move(text), generation};
        if (!worker.joinable())
            worker = std::thread(&BackupWriter::run, this);
    }
    wake.notify_all();
}

TextSnapshot BackupWriter::emptySnapshot()
{
    std::unique_lock<std::mutex> lock(mutex);
    return std::move(spare);
}

void BackupWriter::prepare(qsizetype lines)
{
    {
        std::unique_lock<std::mutex> lock(mutex);
        if (lines <= spare.capacity())
            return;
        prepareLines = lines;
        if (!worker.joinable())
            worker = std::thread(&BackupWriter::run, this);
    }
    wake.notify_all();
}

void BackupWriter::remove(const QString &path)
{
    {
        std::unique_lock<std::mutex> lock(mutex);
        ++generation;
        pending.reset();
    }
    std::unique_lock<std::mutex> files(fileMutex);
    DocumentFile::removeBackups(path);
}

void BackupWriter::flush()
{
    std::unique_lock<std::mutex> lock(mutex);
    idle.wait(lock, [this] { return !pending && !busy; });
}

bool BackupWriter::lastSucceeded()
{
    std::unique_lock<std::mutex> lock(mutex);
    return succeeded;
}

bool BackupWriter::isBusy()
{
    std::unique_lock<std::mutex> lock(mutex);
    return pending || busy;
}

void BackupWriter::setIdleCallback(std::function<void()> callback)
{
    std::unique_lock<std::mutex> lock(mutex);
    idleCallback = std::move(callback);
}

void BackupWriter::run()
{
    // The thread's own SIGXFSZ stays held: a backup past the file size limit
    // fails instead of ending the program.
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGXFSZ);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);

    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
        wake.wait(lock, [this] { return pending || stopping || prepareLines > 0; });
        if (!pending && prepareLines > 0) {
            const qsizetype lines = prepareLines;
            prepareLines = 0;
            TextSnapshot room = std::move(spare);
            lock.unlock();
            room.prepare(lines);
            lock.lock();
            if (room.capacity() > spare.capacity())
                spare = std::move(room);
            continue;
        }
        if (!pending)
            break;
        Job job = std::move(*pending);
        pending.reset();
        busy = true;
        lock.unlock();
        bool ok = true;
        {
            std::unique_lock<std::mutex> files(fileMutex);
            // A removal since the backup was asked for makes it stale.
            bool current;
            {
                std::unique_lock<std::mutex> check(mutex);
                current = job.generation == generation;
            }
            if (current)
                ok = DocumentFile::writeBackup(job.path, job.text);
        }
        job.text.clear();
        lock.lock();
        spare = std::move(job.text);
        busy = false;
        succeeded = ok;
        idle.notify_all();
        if (!pending && idleCallback)
            idleCallback();
    }
}
