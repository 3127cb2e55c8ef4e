#include "editor/documentfile.h"

#include "common/encoding.h"
#include "common/filesys.h"
#include "common/largepages.h"
#include "common/pathutil.h"
#include "textview/textmodel.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Writes the lines joined by line feeds, gathered in a buffer of a megabyte.
// Lines that lie in memory one after another, one byte apart (in a loaded
// block, where that byte ended the line; it is the end of the line's bytes in
// any case), are copied as one piece and get their line feeds written over
// the bytes between them. Empty lines end such a piece: what lies beyond the
// byte after a line is not known to be its memory.
bool writeText(int fd, const TextSnapshot &text)
{
    const auto &lines = text.lines();
    if (lines.size() == 1)
        return writeAll(fd, lines.front().data, lines.front().size);
    const qsizetype bufferSize = qsizetype(1) << 20;
    std::unique_ptr<char[]> buffer(new char[size_t(bufferSize)]);
    char *const out = buffer.get();
    qsizetype used = 0;
    const size_t count = lines.size();
    size_t i = 0;
    while (i < count) {
        // Each line is followed by a line feed, but the last.
        const TextSnapshot::View &first = lines[i];
        const qsizetype feed = i + 1 < count ? 1 : 0;
        if (first.size + feed > bufferSize - used) {
            if (!writeAll(fd, out, used))
                return false;
            used = 0;
            if (first.size + feed > bufferSize) {
                if (!writeAll(fd, first.data, first.size) || (feed && !writeAll(fd, "\n", 1)))
                    return false;
                ++i;
                continue;
            }
        }
        // The run: lines i..end-1, each non-empty one right after the line
        // before it at base + its offset in the output, then any empty lines;
        // all within the room.
        const char *const base = first.data;
        const qsizetype room = bufferSize - used;
        qsizetype offset = 0; // of the next line in the run
        qsizetype copied = 0; // bytes to copy: up to the end of the last line with any
        size_t end = i;
        for (; end < count; ++end) {
            const TextSnapshot::View &line = lines[end];
            const qsizetype lineFeed = end + 1 < count ? 1 : 0;
            if (offset + line.size + lineFeed > room)
                break;
            if (line.size) {
                if (end > i && (lines[end - 1].size == 0 || line.data != base + offset))
                    break;
                copied = offset + line.size;
            }
            offset += line.size + lineFeed;
        }
        std::memcpy(out + used, base, size_t(copied));
        qsizetype at = used;
        for (size_t k = i; k < end; ++k) {
            at += lines[k].size;
            if (k + 1 < count)
                out[at++] = '\n';
        }
        used = at;
        i = end;
    }
    return writeAll(fd, out, used);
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

bool sameFile(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether the file at name (a link not followed) is the one open on fd.
bool namesFile(const QByteArray &name, int fd)
{
    struct stat atName;
    struct stat open;
    return ::lstat(name.constData(), &atName) == 0 && ::fstat(fd, &open) == 0
            && sameFile(atName, open);
}

// What stands at a backup's name.
enum class Standing {
    Nothing,
    Held, // a regular file that a running window holds
    Free, // a regular file that no one holds: fd is open on it, locked
    Other // a link, a folder or anything else that is not a regular file
};

// Looks at what stands at name; for a regular file no one holds, fd is left
// open on it with the lock taken (lock: LOCK_EX or LOCK_SH), so that no
// writer takes it meanwhile. A file system that cannot lock counts every file
// as free, as if no one held it.
Standing standingAt(const QByteArray &name, int lock, int *fd, struct stat *info)
{
    *fd = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (*fd < 0)
        return errno == ENOENT ? Standing::Nothing : Standing::Other;
    if (::fstat(*fd, info) != 0 || !S_ISREG(info->st_mode)) {
        ::close(*fd);
        *fd = -1;
        return Standing::Other;
    }
    if (::flock(*fd, lock | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
        ::close(*fd);
        *fd = -1;
        return Standing::Held;
    }
    return Standing::Free;
}

// Deletes the file at name while it is still the one open on fd, whose lock
// is held; closes fd.
void removeFree(const QByteArray &name, int fd)
{
    if (namesFile(name, fd))
        ::unlink(name.constData());
    ::close(fd);
}

// Deletes what stands at name unless it is a file that a running window
// holds.
void removeUnheld(const QByteArray &name)
{
    int fd = -1;
    struct stat info;
    switch (standingAt(name, LOCK_EX, &fd, &info)) {
    case Standing::Nothing:
    case Standing::Held:
        return;
    case Standing::Other:
        ::unlink(name.constData());
        return;
    case Standing::Free:
        removeFree(name, fd);
        return;
    }
}

// The folder that holds name, synced, so that a rename in it is on the disk.
void syncFolderOf(const QByteArray &name)
{
    const qsizetype slash = name.lastIndexOf('/');
    const QByteArray folder = slash < 0 ? QByteArray(".")
            : slash == 0                ? QByteArray("/")
                                        : name.left(slash);
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    (void)::fsync(fd);
    ::close(fd);
}

// How long a writer waits for another that has the temporary backup.
constexpr auto waitForOtherWriter = std::chrono::seconds(10);

// Creates the temporary backup afresh (never through a link) and locks it:
// the descriptor, or -1. Whatever else stands at the name goes first, unless
// it is another writer's unfinished backup: then this waits until that one
// has become the backup. A writer deletes a temporary file only while it
// holds its lock, and keeps its own locked from creation until it has been
// renamed, so the name is never taken from under one that is being written.
int createTemporary(const QByteArray &temporary)
{
    const auto deadline = std::chrono::steady_clock::now() + waitForOtherWriter;
    while (std::chrono::steady_clock::now() < deadline) {
        const int fd = ::open(temporary.constData(),
                              O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            // Another writer may have found it before it was locked, taken it
            // for one left behind and deleted it: then it is made again.
            struct stat info;
            if (::flock(fd, LOCK_EX) == 0 && ::fstat(fd, &info) == 0 && info.st_nlink > 0)
                return fd;
            ::close(fd);
            continue;
        }
        if (errno != EEXIST)
            return -1;
        int other = -1;
        struct stat info;
        switch (standingAt(temporary, LOCK_EX, &other, &info)) {
        case Standing::Nothing:
            break;
        case Standing::Held:
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            break;
        case Standing::Other:
            if (::unlink(temporary.constData()) != 0 && errno != ENOENT)
                return -1;
            break;
        case Standing::Free:
            removeFree(temporary, other);
            break;
        }
    }
    return -1;
}

} // namespace

void BackupHold::take(int newFd)
{
    release();
    fd = newFd;
}

void BackupHold::release()
{
    if (fd >= 0) {
        if (close)
            close(fd);
        else
            ::close(fd);
    }
    fd = -1;
}

bool BackupHold::holds(const QByteArray &name) const
{
    return fd >= 0 && namesFile(name, fd);
}

void TextSnapshot::hold(const QByteArray &line, QArrayData *block)
{
    if (!block)
        return;
    last = block;
    if (std::find(blocks.begin(), blocks.end(), block) != blocks.end())
        return;
    held.append(line);
    // A block of a whole file is held once for all of its lines.
    if (block->allocatedCapacity() >= (qsizetype(1) << 20))
        blocks.push_back(block);
    else
        ownBytes += block->allocatedCapacity();
}

void TextSnapshot::adopt(TextSnapshot &other)
{
    for (const QByteArray &line : std::as_const(other.held))
        hold(line, const_cast<QByteArray &>(line).data_ptr().d_ptr());
}

bool TextSnapshot::apply(TextChanges changes)
{
    const std::vector<View> &fresh = changes.lines.views;
    const qsizetype oldCount = lineCount();
    qsizetype total = 0;
    qsizetype freshCount = 0;
    bool inPlace = true;
    for (const LineChanges::Run &run : changes.runs) {
        if (run.count <= 0 || (run.markedStart >= 0 && run.markedStart + qsizetype(run.count) > oldCount)) {
            clear();
            return false;
        }
        if (run.markedStart < 0)
            freshCount += run.count;
        else if (run.markedStart != total)
            inPlace = false;
        total += run.count;
    }
    if (freshCount != qsizetype(fresh.size())) {
        clear();
        return false;
    }
    // Typing within lines changes no line's place: the changed views are
    // written over the old ones.
    auto from = fresh.begin();
    if (inPlace && total == oldCount) {
        qsizetype at = 0;
        for (const LineChanges::Run &run : changes.runs) {
            if (run.markedStart < 0) {
                std::copy(from, from + run.count, views.begin() + at);
                from += run.count;
            }
            at += run.count;
        }
    } else {
        spareViews.clear();
        spareViews.reserve(size_t(total));
        for (const LineChanges::Run &run : changes.runs) {
            if (run.markedStart < 0) {
                spareViews.insert(spareViews.end(), from, from + run.count);
                from += run.count;
            } else {
                spareViews.insert(spareViews.end(), views.begin() + run.markedStart,
                                  views.begin() + run.markedStart + run.count);
            }
        }
        views.swap(spareViews);
        spareViews.clear();
    }
    adopt(changes.lines);
    return true;
}

TextSnapshot takeSnapshot(const TextModel *model, TextSnapshot text)
{
    const int count = model->lineCount();
    if (model->linesReadOnly()) {
        text.assign(count,
                    [model](qsizetype i) -> const QByteArray & { return model->line(int(i)); });
    } else {
        text.clear();
        text.reserve(count);
        for (int i = 0; i < count; ++i)
            text.append(model->line(i));
    }
    return text;
}

TextChanges takeChanges(TextModel *model)
{
    TextChanges changes;
    changes.runs = model->lineChanges().runs();
    int line = 0;
    for (const LineChanges::Run &run : changes.runs) {
        if (run.markedStart < 0) {
            for (int i = line; i < line + run.count; ++i)
                changes.lines.append(model->line(i));
        }
        line += run.count;
    }
    model->markLines();
    return changes;
}

void TextSnapshot::assign(qsizetype count,
                          const std::function<const QByteArray &(qsizetype)> &lineAt)
{
    clear();
    // Reading a million lines' places takes several milliseconds of one
    // thread, most of it waiting for memory: a large text is split in parts
    // read side by side, each holding the blocks of its own lines.
    const qsizetype linesPerThread = qsizetype(1) << 18;
    const qsizetype threads = qMin(qsizetype(qMax(1u, std::thread::hardware_concurrency())),
                                   qMin(qsizetype(4), count / linesPerThread));
    if (threads <= 1) {
        reserve(count);
        for (qsizetype i = 0; i < count; ++i)
            append(lineAt(i));
        return;
    }
    views.resize(size_t(count));
    std::vector<TextSnapshot> holders(size_t(threads - 1));
    auto read = [&](TextSnapshot *holder, qsizetype part) {
        const qsizetype end = count * (part + 1) / threads;
        for (qsizetype i = count * part / threads; i < end; ++i)
            views[size_t(i)] = take(lineAt(i), holder);
    };
    std::vector<std::thread> helpers;
    helpers.reserve(holders.size());
    for (qsizetype part = 1; part < threads; ++part)
        helpers.emplace_back(read, &holders[size_t(part - 1)], part);
    read(this, 0);
    for (std::thread &helper : helpers)
        helper.join();
    for (TextSnapshot &holder : holders) {
        held.append(holder.held);
        ownBytes += holder.ownBytes;
    }
}

void TextSnapshot::clear()
{
    views.clear();
    held.clear();
    blocks.clear();
    last = nullptr;
    ownBytes = 0;
}

void TextSnapshot::prepare(qsizetype lines)
{
    clear();
    views.resize(size_t(lines), View{nullptr, 0});
    views.clear();
}

qsizetype TextSnapshot::byteCount() const
{
    qsizetype total = views.empty() ? 0 : qsizetype(views.size()) - 1;
    for (const View &view : views)
        total += view.size;
    return total;
}

QByteArray TextSnapshot::joined() const
{
    QByteArray bytes;
    bytes.reserve(byteCount());
    for (size_t i = 0; i < views.size(); ++i) {
        if (i)
            bytes.append('\n');
        bytes.append(views[i].data, views[i].size);
    }
    return bytes;
}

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
    QByteArray data(S_ISREG(info.st_mode) ? qsizetype(info.st_size) + 1 : 65536, Qt::Uninitialized);
    preferLargePages(data.data(), size_t(data.size()));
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

bool writeInPlace(const QString &path, const TextSnapshot &text)
{
    const QByteArray name = toBytes(path);
    HeldFileSizeSignal held;
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    // The room for the new text is taken before a byte of the old one is
    // overwritten: a full disk or the file size limit then fails the save
    // with the file as it was. Where room cannot be reserved that way, the
    // file is cut and written as before.
    struct stat info;
    const bool regular = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    const off_t size = off_t(text.byteCount());
    bool cut = false;
    if (regular && size > 0 && ::fallocate(fd, 0, 0, size) != 0) {
        if (errno == ENOSPC || errno == EFBIG || errno == EDQUOT) {
            // Some file systems keep what they had reserved before they ran out.
            struct stat after;
            if (::fstat(fd, &after) == 0 && after.st_size > info.st_size)
                (void)::ftruncate(fd, info.st_size);
            ::close(fd);
            return false;
        }
        cut = true;
    }
    if (cut && ::ftruncate(fd, 0) != 0) {
        ::close(fd);
        return false;
    }
    bool ok = writeText(fd, text);
    // A shorter text leaves the old end behind it.
    if (ok && regular && ::ftruncate(fd, size) != 0)
        ok = false;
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
    QString folder = currentDirectory();
    if (folder.isEmpty())
        return path;
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder + path;
}

QByteArray backupName(const QString &path)
{
    return prefixedName(path, backupPrefix);
}

QByteArray temporaryBackupName(const QString &path)
{
    return prefixedName(path, temporaryBackupPrefix);
}

QByteArray restoreCandidate(const QString &path)
{
    const QByteArray backup = backupName(path);
    int fd = -1;
    struct stat info;
    if (standingAt(backup, LOCK_SH, &fd, &info) != Standing::Free)
        return QByteArray();
    ::close(fd);
    return info.st_uid == ::geteuid() ? backup : QByteArray();
}

bool writeBackup(const QString &path, const TextSnapshot &text, BackupHold *hold)
{
    const QByteArray backup = backupName(path);
    const QByteArray temporary = temporaryBackupName(path);

    // The backup is as private as the document.
    struct stat document;
    const mode_t mode
            = ::stat(toBytes(path).constData(), &document) == 0 ? document.st_mode & 0777 : 0600;

    HeldFileSizeSignal held;
    const int fd = createTemporary(temporary);
    if (fd < 0)
        return false;
    // The temporary file is this writer's until it is renamed: only its
    // holder deletes it.
    if (!(::fchmod(fd, mode) == 0 && writeText(fd, text)
          && (::fdatasync(fd) == 0 || errno == EINVAL)
          && ::rename(temporary.constData(), backup.constData()) == 0)) {
        ::unlink(temporary.constData());
        ::close(fd);
        return false;
    }
    syncFolderOf(backup);
    // The file stays locked under its new name for as long as it is held;
    // the one held before is let go only now, so a backup at the name is
    // never free while its window lives.
    if (hold)
        hold->take(fd);
    else
        ::close(fd);
    return true;
}

void removeBackups(const QString &path, BackupHold *hold)
{
    removeUnheld(temporaryBackupName(path));
    const QByteArray backup = backupName(path);
    if (hold && hold->holds(backup))
        ::unlink(backup.constData());
    else
        removeUnheld(backup);
    if (hold)
        hold->release();
}

} // namespace DocumentFile
