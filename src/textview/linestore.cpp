#include "textview/linestore.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

namespace {
const int chunkSlots = 4096;
}

LineStore::~LineStore()
{
    clear();
    std::free(table);
}

QByteArray *LineStore::newLine()
{
    if (!freeSlots.empty()) {
        QByteArray *slot = freeSlots.back();
        freeSlots.pop_back();
        return new (slot) QByteArray;
    }
    if (chunks.empty() || chunkUsed == chunkSlots) {
        chunks.emplace_back(new unsigned char[sizeof(QByteArray) * chunkSlots]);
        chunkUsed = 0;
    }
    void *slot = chunks.back().get() + sizeof(QByteArray) * size_t(chunkUsed++);
    return new (slot) QByteArray;
}

void LineStore::deleteLine(QByteArray *line)
{
    line->~QByteArray();
    freeSlots.push_back(line);
}

void LineStore::clear()
{
    for (int i = 0; i < count; ++i)
        table[physical(i)]->~QByteArray();
    count = 0;
    gapStart = 0;
    chunks.clear();
    chunkUsed = 0;
    freeSlots.clear();
    freeSlots.shrink_to_fit();
}

void LineStore::moveGap(int index)
{
    const int gap = gapLength();
    if (index < gapStart) {
        // Lines index..gapStart-1 move to the end of the gap.
        std::memmove(table + index + gap, table + index,
                     sizeof(QByteArray *) * size_t(gapStart - index));
    } else if (index > gapStart) {
        std::memmove(table + gapStart, table + gapStart + gap,
                     sizeof(QByteArray *) * size_t(index - gapStart));
    }
    gapStart = index;
}

void LineStore::reserveGap(int n)
{
    if (gapLength() >= n)
        return;
    qint64 wanted = qint64(count) + n;
    qint64 grown = qMax<qint64>(wanted, qint64(capacity) + capacity / 2 + 16);
    if (grown > INT_MAX)
        grown = wanted;
    if (grown > INT_MAX)
        throw std::bad_alloc();
    const int newCapacity = int(grown);
    auto **bigger
            = static_cast<QByteArray **>(std::malloc(sizeof(QByteArray *) * size_t(newCapacity)));
    if (!bigger)
        throw std::bad_alloc();
    const int tail = count - gapStart;
    if (table) {
        std::memcpy(bigger, table, sizeof(QByteArray *) * size_t(gapStart));
        std::memcpy(bigger + newCapacity - tail, table + capacity - tail,
                    sizeof(QByteArray *) * size_t(tail));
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
    moveGap(index);
    for (int i = 0; i < n; ++i)
        table[gapStart + i] = newLine();
    gapStart += n;
    count += n;
}

void LineStore::removeLines(int index, int n)
{
    if (n <= 0)
        return;
    moveGap(index + n);
    for (int i = index; i < index + n; ++i)
        deleteLine(table[i]);
    gapStart = index;
    count -= n;
}

void LineStore::assign(const QList<QByteArray> &lines)
{
    clear();
    if (lines.size() > INT_MAX / 2)
        throw std::bad_alloc();
    reserveGap(int(lines.size()));
    for (const QByteArray &line : lines) {
        QByteArray *copy = newLine();
        *copy = line;
        table[count++] = copy;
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
    qsizetype lines = 1 + block.count('\n');
    if (lines > INT_MAX / 2)
        throw std::bad_alloc();
    reserveGap(int(lines));
    QByteArray::DataPointer &shared = block.data_ptr();
    qsizetype start = 0;
    for (;;) {
        const char *feed
                = static_cast<const char *>(std::memchr(data + start, '\n', size_t(size - start)));
        const qsizetype end = feed ? feed - data : size;
        QByteArray *line = newLine();
        if (end > start) {
            shared.d_ptr()->ref();
            *line = QByteArray(QByteArray::DataPointer(shared.d_ptr(), data + start, end - start));
        }
        table[count++] = line;
        if (!feed)
            break;
        data[end] = '\0';
        start = end + 1;
    }
    gapStart = count;
}
