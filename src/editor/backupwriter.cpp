#include "editor/backupwriter.h"

#include "editor/backupfiles.h"

#include <csignal>

#include <pthread.h>

namespace {

// The thread's copy of the text is renewed once it holds this many more lines
// or blocks than when it was taken whole (and more than a quarter of its
// lines), or this many more bytes of them: each change handed over adds the
// lines it changed, and their old versions stay held.
const qsizetype heldLimit = 65536;
const qsizetype heldBytesLimit = qsizetype(64) << 20;

} // namespace

BackupWriter::BackupWriter()
{
    hold.setCloser([this](int fd) { retire(fd); });
}

BackupWriter::~BackupWriter()
{
    {
        std::unique_lock<std::mutex> lock(mutex);
        stopping = true;
    }
    wake.notify_all();
    if (worker.joinable())
        worker.join();
    hold.setCloser(nullptr);
    hold.release();
    for (int fd : retired)
        DocumentFile::closeBackup(fd);
}

void BackupWriter::retire(int fd)
{
    {
        std::unique_lock<std::mutex> lock(mutex);
        retired.push_back(fd);
        if (!worker.joinable())
            worker = std::thread(&BackupWriter::run, this);
    }
    wake.notify_all();
}

void BackupWriter::ask(Job job)
{
    {
        std::unique_lock<std::mutex> lock(mutex);
        job.generation = generation;
        if (job.whole)
            wholeWanted = false;
        lost = false;
        pending.push_back(std::move(job));
        if (!worker.joinable())
            worker = std::thread(&BackupWriter::run, this);
    }
    wake.notify_all();
}

void BackupWriter::write(const QString &path, TextSnapshot text, quint64 revision)
{
    Job job;
    job.path = path;
    job.whole = true;
    job.text = std::move(text);
    job.revision = revision;
    ask(std::move(job));
}

void BackupWriter::writeChanges(const QString &path, TextChanges changes, quint64 revision)
{
    Job job;
    job.path = path;
    job.changes = std::move(changes);
    job.revision = revision;
    ask(std::move(job));
}

bool BackupWriter::writeNow(const QString &path, const TextSnapshot &text, quint64 revision)
{
    {
        std::unique_lock<std::mutex> lock(mutex);
        // What waits is older than this text: it is taken into the thread's
        // copy of the text, but not written.
        ++generation;
    }
    // A backup being written finishes first; it may be of this very text.
    std::unique_lock<std::mutex> files(fileMutex);
    if (heldPath == path && heldRevision == revision && hold.holds(DocumentFile::backupName(path)))
        return true;
    return writeHeld(path, text, revision);
}

bool BackupWriter::writeHeld(const QString &path, const TextSnapshot &text, quint64 revision)
{
    if (!DocumentFile::writeBackup(path, text, &hold))
        return false;
    heldPath = path;
    heldRevision = revision;
    return true;
}

bool BackupWriter::wantsWholeText()
{
    std::unique_lock<std::mutex> lock(mutex);
    return wholeWanted;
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
        // What waits is still taken into the thread's copy of the text, but
        // not written.
        ++generation;
    }
    std::unique_lock<std::mutex> files(fileMutex);
    DocumentFile::removeBackups(path, &hold);
    heldPath.clear();
}

void BackupWriter::flush()
{
    std::unique_lock<std::mutex> lock(mutex);
    idle.wait(lock, [this] { return pending.empty() && !busy; });
}

bool BackupWriter::lastSucceeded()
{
    std::unique_lock<std::mutex> lock(mutex);
    return succeeded;
}

bool BackupWriter::isBusy()
{
    std::unique_lock<std::mutex> lock(mutex);
    return !pending.empty() || busy;
}

bool BackupWriter::backupLost()
{
    std::unique_lock<std::mutex> lock(mutex);
    return lost;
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
        wake.wait(lock, [this] {
            return !pending.empty() || stopping || prepareLines > 0 || !retired.empty();
        });
        if (!retired.empty()) {
            std::vector<int> closing;
            closing.swap(retired);
            lock.unlock();
            for (int fd : closing)
                DocumentFile::closeBackup(fd);
            lock.lock();
            continue;
        }
        if (pending.empty() && prepareLines > 0) {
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
        if (pending.empty())
            break;
        std::deque<Job> jobs;
        jobs.swap(pending);
        busy = true;
        lock.unlock();
        // Every text asked for is taken in, in order; only the newest is written.
        bool applied = true;
        TextSnapshot replaced;
        for (Job &job : jobs) {
            if (job.whole) {
                replaced = std::move(current);
                current = std::move(job.text);
                wholeHeld = current.heldCount();
                wholeBytes = current.heldBytes();
                applied = true;
            } else {
                applied = current.apply(std::move(job.changes));
            }
        }
        replaced.clear();
        bool ok = applied;
        if (applied) {
            std::unique_lock<std::mutex> files(fileMutex);
            // A removal since the backup was asked for makes it stale.
            bool fresh;
            {
                std::unique_lock<std::mutex> check(mutex);
                fresh = jobs.back().generation == generation;
            }
            if (fresh)
                ok = writeHeld(jobs.back().path, current, jobs.back().revision);
        }
        jobs.clear();
        lock.lock();
        if (replaced.capacity() > spare.capacity())
            spare = std::move(replaced);
        if (!applied) {
            wholeWanted = true;
            lost = true;
        } else if (current.heldCount() - wholeHeld > qMax(heldLimit, current.lineCount() / 4)
                   || current.heldBytes() - wholeBytes > heldBytesLimit) {
            wholeWanted = true;
        }
        busy = false;
        succeeded = ok;
        idle.notify_all();
        if (pending.empty() && idleCallback)
            idleCallback();
    }
}
