/*
 * Keeps the lines of a text as a gap-buffered table of tagged entries. An entry either points to a
 * QByteArray built in a slot of a chunk, or tells where a packed line's NUL-ended bytes sit in a
 * segment. Edits call reserveGap and then moveGap, so that new entries fill the start of the gap
 * and removed ones fold back into it. lineAt turns a packed entry into a QByteArray in place when
 * asked, and packedCount tracks the packed entries so that the segments are dropped once none
 * refer to them.
 */
#include "textview/linestore.h"

#include "common/largepages.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

// A packed entry holds a 40-bit offset, the segment number and the tag bit, which together need
// all 64 bits of an Entry.
static_assert(sizeof(quintptr) == 8, "packed entries need 64 bits");

namespace {
const int chunkSlots = 4096;
const qsizetype segmentSize = qsizetype(1) << 20;
// Longer lines are few and cost little beside their bytes: they stay unpacked,
// so that their length is known without counting it.
const qsizetype packLimit = 65536;
// A packed entry: segment number above offsetBits, the offset below, then the tag bit.
const int offsetBits = 40;
const quint64 offsetMask = (quint64(1) << offsetBits) - 1;

// The line feeds in data[0..size). Counted a block of up to 255 bytes at a
// time in one byte, which the compiler turns into a vector loop.
qsizetype countLineFeeds(const char *data, qsizetype size)
{
    qsizetype feeds = 0;
    for (qsizetype i = 0; i < size;) {
        // Blocks of at most 255 bytes keep the one-byte counter from wrapping, since a block can
        // hold at most 255 feeds.
        const qsizetype end = std::min(size, i + 255);
        unsigned char inBlock = 0;
        for (; i < end; ++i)
            inBlock += data[i] == '\n';
        feeds += inBlock;
    }
    return feeds;
}

} // namespace

LineStore::~LineStore()
{
    clear();
    std::free(table);
}

QByteArray *LineStore::newLine() const
{
    // Slots freed by deleteLine were already destroyed, so a fresh QByteArray is constructed in
    // them before any new slot is taken.
    if (!freeSlots.empty()) {
        QByteArray *slot = freeSlots.back();
        freeSlots.pop_back();
        return new (slot) QByteArray;
    }
    // The last chunk may be larger than chunkSlots when reserveLines made it; a new chunk is taken
    // only when all its slots are handed out.
    if (chunks.empty() || chunkUsed == chunkSize) {
        chunks.emplace_back(new unsigned char[sizeof(QByteArray) * chunkSlots]);
        chunkUsed = 0;
        chunkSize = chunkSlots;
    }
    // Chunks are freed only by clear, so the address of a slot stays valid for as long as its line
    // lives.
    void *slot = chunks.back().get() + sizeof(QByteArray) * size_t(chunkUsed++);
    return new (slot) QByteArray;
}

void LineStore::reserveLines(int n)
{
    // Example: assignBlock of 100000 lines gets one chunk of 100000 slots, unless the last chunk
    // already has that many left.
    if (n <= chunkSlots || (!chunks.empty() && chunkSize - chunkUsed >= n))
        return;
    const size_t bytes = sizeof(QByteArray) * size_t(n);
    chunks.emplace_back(new unsigned char[bytes]);
    preferLargePages(chunks.back().get(), bytes);
    chunkUsed = 0;
    chunkSize = n;
}

void LineStore::deleteLine(QByteArray *line)
{
    // Only the object is destroyed; its memory stays in the chunk for newLine to reuse.
    line->~QByteArray();
    freeSlots.push_back(line);
}

void LineStore::deleteEntry(Entry e)
{
    // A packed entry owns no slot; its bytes stay in the segment until releaseSegmentsIfUnused
    // finds no packed entry left.
    if (isPacked(e))
        --packedCount;
    else
        deleteLine(reinterpret_cast<QByteArray *>(e));
}

const char *LineStore::packedData(Entry e) const
{
    // Drops the tag bit first. Example: segment 2, offset 10 is stored as ((2 << 40 | 10) << 1) |
    // 1.
    const quint64 bits = quint64(e) >> 1;
    return segments[size_t(bits >> offsetBits)].data + (bits & offsetMask);
}

QByteArrayView LineStore::view(int index) const
{
    const Entry e = table[physical(index)];
    if (isPacked(e)) {
        const char *data = packedData(e);
        // strlen finds the end because packBytes writes a NUL after each line and lines holding a
        // NUL are never packed.
        return QByteArrayView(data, qsizetype(std::strlen(data)));
    }
    return QByteArrayView(*reinterpret_cast<const QByteArray *>(e));
}

QByteArray *LineStore::lineAt(int index) const
{
    // A reference into the table, so that unpack can overwrite the entry with the new pointer.
    Entry &e = table[physical(index)];
    if (isPacked(e))
        return unpack(e);
    return reinterpret_cast<QByteArray *>(e);
}

QByteArray *LineStore::unpack(Entry &entry) const
{
    const quint64 bits = quint64(entry) >> 1;
    const Segment &segment = segments[size_t(bits >> offsetBits)];
    char *data = segment.data + (bits & offsetMask);
    const qsizetype size = qsizetype(std::strlen(data));
    QByteArray *line = newLine();
    // An empty line stays default-constructed and takes no reference on the segment.
    if (size > 0) {
        // The line shares the segment's bytes and holds a reference on them.
        QByteArray::DataPointer &shared = const_cast<QByteArray &>(segment.block).data_ptr();
        // The reference is taken first; the QByteArray built on the same data pointer releases it
        // when destroyed.
        shared.d_ptr()->ref();
        *line = QByteArray(QByteArray::DataPointer(shared.d_ptr(), data, size));
    }
    entry = reinterpret_cast<Entry>(line);
    --packedCount;
    return line;
}

LineStore::Entry LineStore::packBytes(const char *data, qsizetype size)
{
    // One byte more than the line, for its NUL.
    if (segments.empty() || segments.back().capacity - segments.back().used < size + 1) {
        // The segment number must fit in 63 - offsetBits bits, so that the shift by one in the
        // entry loses no bit.
        if (segments.size() >= (size_t(1) << (63 - offsetBits)))
            throw std::bad_alloc();
        Segment segment;
        // A line longer than segmentSize gets a segment of its own size.
        segment.capacity = qMax(segmentSize, size + 1);
        // Written only through `data`: the block is never detached or resized.
        segment.block = QByteArray(segment.capacity, Qt::Uninitialized);
        segment.data = segment.block.data();
        segments.push_back(std::move(segment));
    }
    Segment &segment = segments.back();
    std::memcpy(segment.data + segment.used, data, size_t(size));
    segment.data[segment.used + size] = '\0';
    // The offset is that of the line's first byte, taken before used advances.
    const quint64 bits = (quint64(segments.size() - 1) << offsetBits) | quint64(segment.used);
    segment.used += size + 1;
    ++packedCount;
    return Entry((bits << 1) | 1);
}

void LineStore::releaseSegmentsIfUnused()
{
    // Unpacked lines keep their own references on the bytes they share.
    if (packedCount == 0 && !segments.empty())
        segments.clear();
}

void LineStore::clear()
{
    // Only unpacked lines have QByteArray objects to destroy; the chunks are freed below without
    // running destructors.
    for (int i = 0; i < count; ++i) {
        const Entry e = table[physical(i)];
        if (!isPacked(e))
            reinterpret_cast<QByteArray *>(e)->~QByteArray();
    }
    count = 0;
    gapStart = 0;
    // The table itself is kept, so the whole capacity becomes the gap.
    chunks.clear();
    chunkUsed = 0;
    chunkSize = 0;
    freeSlots.clear();
    freeSlots.shrink_to_fit();
    segments.clear();
    packedCount = 0;
}

void LineStore::moveGap(int index)
{
    const int gap = gapLength();
    if (index < gapStart) {
        // Lines index..gapStart-1 move to the end of the gap.
        std::memmove(table + index + gap, table + index, sizeof(Entry) * size_t(gapStart - index));
    } else if (index > gapStart) {
        std::memmove(table + gapStart, table + gapStart + gap,
                     sizeof(Entry) * size_t(index - gapStart));
    }
    gapStart = index;
}

void LineStore::reserveGap(int n)
{
    if (gapLength() >= n)
        return;
    // Grows by half plus 16 to spread the cost of copying. Example: capacity 100, full, n = 1
    // gives 166. Near INT_MAX it falls back to exactly what is needed.
    qint64 wanted = qint64(count) + n;
    qint64 grown = qMax<qint64>(wanted, qint64(capacity) + capacity / 2 + 16);
    if (grown > INT_MAX)
        grown = wanted;
    if (grown > INT_MAX)
        throw std::bad_alloc();
    const int newCapacity = int(grown);
    auto *bigger = static_cast<Entry *>(std::malloc(sizeof(Entry) * size_t(newCapacity)));
    if (!bigger)
        throw std::bad_alloc();
    preferLargePages(bigger, sizeof(Entry) * size_t(newCapacity));
    // The lines after the gap go to the end of the new table, so the added room joins the gap.
    const int tail = count - gapStart;
    if (table) {
        std::memcpy(bigger, table, sizeof(Entry) * size_t(gapStart));
        std::memcpy(bigger + newCapacity - tail, table + capacity - tail,
                    sizeof(Entry) * size_t(tail));
        std::free(table);
    }
    table = bigger;
    capacity = newCapacity;
}

void LineStore::insertLines(int index, int n)
{
    if (n <= 0)
        return;
    reserveGap(n);
    // After moveGap, the gap starts at index, and the new entries fill its first n slots.
    moveGap(index);
    for (int i = 0; i < n; ++i)
        table[gapStart + i] = reinterpret_cast<Entry>(newLine());
    gapStart += n;
    count += n;
}

void LineStore::removeLines(int index, int n)
{
    if (n <= 0)
        return;
    // With the gap at index + n, the removed entries sit at table[index..index+n) just before it;
    // setting gapStart to index folds them into the gap.
    moveGap(index + n);
    for (int i = index; i < index + n; ++i)
        deleteEntry(table[i]);
    gapStart = index;
    count -= n;
    releaseSegmentsIfUnused();
}

int LineStore::insertPacked(int index, QByteArrayView bytes)
{
    // Bytes after the last line feed are not a whole line and are not inserted.
    const qsizetype total = bytes.count('\n');
    if (total <= 0)
        return 0;
    // Keeps the line count below INT_MAX / 2, the same bound that assign and assignBlock keep.
    if (total > INT_MAX / 2 - count)
        throw std::bad_alloc();
    const int n = int(total);
    reserveGap(n);
    moveGap(index);
    const char *data = bytes.data();
    const char *end = data + bytes.size();
    for (int i = 0; i < n; ++i) {
        const char *feed = static_cast<const char *>(std::memchr(data, '\n', size_t(end - data)));
        const qsizetype size = feed - data;
        // A packed line's length comes from strlen, so a NUL inside it would cut it short.
        if (size > packLimit || std::memchr(data, '\0', size_t(size))) {
            QByteArray *line = newLine();
            *line = QByteArray(data, size);
            table[gapStart + i] = reinterpret_cast<Entry>(line);
        } else {
            table[gapStart + i] = packBytes(data, size);
        }
        data = feed + 1;
    }
    gapStart += n;
    count += n;
    return n;
}

void LineStore::pack(int index)
{
    Entry &e = table[physical(index)];
    if (isPacked(e))
        return;
    QByteArray *line = reinterpret_cast<QByteArray *>(e);
    if (line->size() > packLimit || line->contains('\0'))
        return;
    const Entry packed = packBytes(line->constData(), line->size());
    // The bytes were copied into the segment first; only then can the old line be destroyed.
    deleteLine(line);
    e = packed;
}

void LineStore::assign(const QList<QByteArray> &lines)
{
    clear();
    if (lines.size() > INT_MAX / 2)
        throw std::bad_alloc();
    // The table was just cleared, so the entries can be written straight from slot 0 and the gap
    // lies after all of them.
    reserveGap(int(lines.size()));
    for (const QByteArray &line : lines) {
        QByteArray *copy = newLine();
        *copy = line;
        table[count++] = reinterpret_cast<Entry>(copy);
    }
    gapStart = count;
}

void LineStore::assignBlock(QByteArray block)
{
    clear();
    // Each line points into the block and holds a reference on it, so copies of
    // a line stay valid whatever happens to the store; the line feeds become the
    // zero bytes that end each line's data as QByteArray expects.
    char *data = block.data(); // detached: we own these bytes now
    const qsizetype size = block.size();
    // n feeds give n + 1 lines. Example: "a\nb\n" gives "a", "b" and an empty last line.
    const qsizetype lines = 1 + countLineFeeds(data, size);
    if (lines > INT_MAX / 2)
        throw std::bad_alloc();
    reserveGap(int(lines));
    // One chunk holds the objects of every line.
    reserveLines(int(lines));
    QByteArray::DataPointer &shared = block.data_ptr();
    qsizetype start = 0;
    for (;;) {
        const char *feed
                = static_cast<const char *>(std::memchr(data + start, '\n', size_t(size - start)));
        const qsizetype end = feed ? feed - data : size;
        QByteArray *line = newLine();
        // Empty lines share nothing and take no reference on the block.
        if (end > start) {
            shared.d_ptr()->ref();
            *line = QByteArray(QByteArray::DataPointer(shared.d_ptr(), data + start, end - start));
        }
        table[count++] = reinterpret_cast<Entry>(line);
        if (!feed)
            break;
        // Each line feed becomes the NUL that ends the line before it; the last line ends where
        // the block's own data ends.
        data[end] = '\0';
        start = end + 1;
    }
    gapStart = count;
}
