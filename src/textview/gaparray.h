// An array of plain values kept as a gap buffer: inserting or removing
// entries moves only the entries between the last edit and this one, so
// repeated edits at one place cost next to nothing however long the array is.
// Used for state kept per line of a text, which follows the lines' own gap
// buffer (LineStore).
#ifndef VELMORAND_TEXTVIEW_GAPARRAY_H
#define VELMORAND_TEXTVIEW_GAPARRAY_H

#include <algorithm>
#include <cstring>
#include <type_traits>
#include <vector>

template<typename T> class GapArray
{
    static_assert(std::is_trivially_copyable<T>::value, "entries are moved as bytes");

public:
    int size() const { return m_count; }
    bool empty() const { return m_count == 0; }
    const T &operator[](int index) const { return m_data[size_t(physical(index))]; }
    T &operator[](int index) { return m_data[size_t(physical(index))]; }

    // n entries of the given value, and nothing else.
    void assign(int n, const T &value)
    {
        m_data.assign(size_t(n), value);
        m_count = n;
        m_gapStart = n;
    }
    // Empties the array and gives its memory back.
    void clear()
    {
        std::vector<T>().swap(m_data);
        m_count = 0;
        m_gapStart = 0;
    }

    // Inserts n copies of the value before `index` (0..size()).
    void insert(int index, int n, const T &value)
    {
        if (n <= 0)
            return;
        reserveGap(n);
        moveGap(index);
        std::fill(m_data.begin() + m_gapStart, m_data.begin() + m_gapStart + n, value);
        m_gapStart += n;
        m_count += n;
    }
    // Removes the n entries from `index` on.
    void erase(int index, int n)
    {
        if (n <= 0)
            return;
        moveGap(index + n);
        m_gapStart -= n;
        m_count -= n;
    }

    // Bytes held, the gap included.
    size_t capacityBytes() const { return m_data.capacity() * sizeof(T); }

private:
    int gapLength() const { return int(m_data.size()) - m_count; }
    int physical(int index) const { return index < m_gapStart ? index : index + gapLength(); }

    void moveGap(int index)
    {
        const int gap = gapLength();
        T *d = m_data.data();
        if (index < m_gapStart)
            std::memmove(d + index + gap, d + index, sizeof(T) * size_t(m_gapStart - index));
        else if (index > m_gapStart)
            std::memmove(d + m_gapStart, d + m_gapStart + gap,
                         sizeof(T) * size_t(index - m_gapStart));
        m_gapStart = index;
    }

    void reserveGap(int n)
    {
        if (gapLength() >= n)
            return;
        // Grow by half, with the gap in the new room: the entries after the
        // gap move to the end.
        const size_t wanted = size_t(m_count) + size_t(n);
        const size_t grown = std::max(wanted, m_data.size() + m_data.size() / 2 + 16);
        const int after = m_count - m_gapStart;
        const int oldGap = gapLength();
        m_data.reserve(grown);
        m_data.resize(grown);
        T *d = m_data.data();
        std::memmove(d + grown - size_t(after), d + m_gapStart + oldGap, sizeof(T) * size_t(after));
    }

    std::vector<T> m_data; // the entries, with the gap from m_gapStart
    int m_count = 0;
    int m_gapStart = 0;
};

#endif
