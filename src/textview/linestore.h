// The lines of a text: an array of entries kept as a gap buffer, so that adding
// or removing lines moves entries only, and repeated edits at one place move
// next to none. A text loaded in one block keeps its bytes in that block: each
// line shares it (reference counted) until the line is edited.
//
// Lines may also be stored packed: their bytes, each ended by a NUL, go into
// large shared segments and the entry only says where. Output appended to a
// read-only pane is kept so, at a few bytes per line beyond its own. A packed
// line becomes an ordinary QByteArray (still sharing the segment's bytes) the
// first time at() hands it out; view() and length() read it without that.
#ifndef VELMORAND_TEXTVIEW_LINESTORE_H
#define VELMORAND_TEXTVIEW_LINESTORE_H

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

#include <memory>
#include <vector>

class LineStore
{
public:
    LineStore() = default;
    ~LineStore();
    LineStore(const LineStore &) = delete;
    LineStore &operator=(const LineStore &) = delete;

    int size() const { return count; }
    // The line as a QByteArray whose address stays valid until the line is
    // removed (a packed line is unpacked for it).
    const QByteArray &at(int index) const { return *lineAt(index); }
    // The same, to be changed: a line that shares its bytes first gets a copy
    // of its own size (Qt would give the copy of a piece of a large block as
    // much room as the block holds before and after it).
    QByteArray &at(int index)
    {
        QByteArray &line = *lineAt(index);
        if (!line.isEmpty() && !line.isDetached())
            line = QByteArray(line.constData(), line.size());
        return line;
    }
    // The line's bytes without unpacking it; valid until the store changes.
    QByteArrayView view(int index) const;
    qsizetype length(int index) const { return view(index).size(); }
    bool isPacked(int index) const { return isPacked(table[physical(index)]); }
    // Whether a line may be stored packed; when none is, at() changes nothing
    // and several threads may read the lines at once.
    bool mayHoldPacked() const { return !segments.empty(); }

    // Inserts `n` empty lines before `index` (0..size()).
    void insertLines(int index, int n);
    void removeLines(int index, int n);
    void clear();

    // Inserts the lines of `bytes` before `index`, packed: bytes holds whole
    // lines, each ended by a line feed. A line holding a NUL byte, or longer
    // than 64 KB, is stored unpacked. Returns the number of lines inserted.
    int insertPacked(int index, QByteArrayView bytes);
    // Packs the line at index (unless it holds a NUL byte or is that long).
    void pack(int index);

    // Replaces the whole store by copies (shared, not deep) of the given lines.
    void assign(const QList<QByteArray> &lines);
    // Replaces the whole store by the pieces of `block` between line feeds; the
    // lines share the block's bytes (hand it over with std::move to spare a copy).
    void assignBlock(QByteArray block);

private:
    // An entry is either a QByteArray* (low bit clear) or a packed line: the
    // segment number and the offset of its bytes in that segment, then a set
    // low bit.
    using Entry = quintptr;
    static bool isPacked(Entry e) { return e & 1; }

    // A block of packed bytes. The QByteArray owns the memory (reference
    // counted, so unpacked lines that share it outlive the store's hold); the
    // bytes are written through `data` up to `used`, never moved.
    struct Segment
    {
        QByteArray block;
        char *data = nullptr;
        qsizetype used = 0;
        qsizetype capacity = 0;
    };

    QByteArray *lineAt(int index) const;
    QByteArray *unpack(Entry &entry) const;
    const char *packedData(Entry e) const;
    // Copies one line into the segments; its entry.
    Entry packBytes(const char *data, qsizetype size);
    void releaseSegmentsIfUnused();

    // The QByteArray objects of the lines live in chunks, so that a large text
    // costs no heap block per line.
    QByteArray *newLine() const;
    // A chunk of n slots at least for the next lines.
    void reserveLines(int n);
    void deleteLine(QByteArray *line);
    void deleteEntry(Entry e);

    int physical(int index) const { return index < gapStart ? index : index + gapLength(); }
    int gapLength() const { return capacity - count; }
    void moveGap(int index);
    void reserveGap(int n);

    mutable std::vector<std::unique_ptr<unsigned char[]>> chunks;
    mutable int chunkUsed = 0; // slots handed out from the last chunk
    mutable int chunkSize = 0; // slots of the last chunk
    mutable std::vector<QByteArray *> freeSlots;

    std::vector<Segment> segments;
    mutable qint64 packedCount = 0; // entries that are still packed

    Entry *table = nullptr;
    int capacity = 0;
    int count = 0;
    int gapStart = 0; // the gap runs from gapStart for gapLength() table
};

#endif
