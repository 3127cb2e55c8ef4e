// The lines of a text: an array of pointers to QByteArray kept as a gap buffer,
// so that adding or removing lines moves pointers only, and repeated edits at
// one place move next to none. A text loaded in one block keeps its bytes in
// that block: each line shares it (reference counted) until the line is edited.
#ifndef VELMORAND_TEXTVIEW_LINESTORE_H
#define VELMORAND_TEXTVIEW_LINESTORE_H

#include <QByteArray>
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
    const QByteArray &at(int index) const { return *table[physical(index)]; }
    QByteArray &at(int index) { return *table[physical(index)]; }

    // Inserts `n` empty lines before `index` (0..size()).
    void insertLines(int index, int n);
    void removeLines(int index, int n);
    void clear();

    // Replaces the whole store by copies (shared, not deep) of the given lines.
    void assign(const QList<QByteArray> &lines);
    // Replaces the whole store by the pieces of `block` between line feeds; the
    // lines share the block's bytes (hand it over with std::move to spare a copy).
    void assignBlock(QByteArray block);

private:
    // The QByteArray objects of the lines live in chunks, so that a large text
    // costs no heap block per line.
    QByteArray *newLine();
    void deleteLine(QByteArray *line);

    int physical(int index) const { return index < gapStart ? index : index + gapLength(); }
    int gapLength() const { return capacity - count; }
    void moveGap(int index);
    void reserveGap(int n);

    std::vector<std::unique_ptr<unsigned char[]>> chunks;
    int chunkUsed = 0; // slots handed out from the last chunk
    std::vector<QByteArray *> freeSlots;

    QByteArray **table = nullptr;
    int capacity = 0;
    int count = 0;
    int gapStart = 0; // the gap runs from gapStart for gapLength() table
};

#endif
