#include "editor/documentfile.h"

#include "common/encoding.h"
#include "common/filesys.h"
#include "common/largepages.h"
#include "textview/textmodel.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Writes the lines joined by line feeds, gathered in a buffer of a megabyte.
// Lines that lie in memory one after another, one byte apart (in a loaded
// block, where that byte ended the line; it is the end of the line's bytes in
// any case), are copied as one piece and get their line feeds written over
// the bytes between them. Empty lines end such a piece: what lies beyond the
// byte after a line is not known to be its memory.
bool DocumentFile::writeText(int fd, const TextSnapshot &text)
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

namespace {

bool closeChecked(int fd)
{
    // Linux releases the descriptor even when close reports an error.
    return ::close(fd) == 0 || errno == EINTR;
}

} // namespace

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
    const bool ok = read(fd, bytes);
    ::close(fd);
    return ok;
}

bool read(int fd, QByteArray *bytes)
{
    struct stat info;
    if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode))
        return false;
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
        if (got < 0)
            return false;
        if (got == 0)
            break;
        used += got;
    }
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

} // namespace DocumentFile
