// An array of plain values kept as a gap buffer: inserting or removing
// entries moves only the entries between the last edit and this one, so
// repeated edits at one place cost next to nothing however long the array is.
// Used for state kept per line of a text, which follows the lines' own gap
// buffer (LineStore).
#ifndef VELMORAND_TEXTVIEW_GAPARRAY_H
#define VELMORAND_TEXTVIEW_GAPARRAY_H

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>

template<typename T> class GapArray
{
    static_assert(std::is_trivially_copyable<T>::value, "entries are moved as bytes");

public:
    GapArray() = default;
    ~GapArray() { std::free(m_data); }
    GapArray(const GapArray &) = delete;
    GapArray &operator=(const GapArray &) = delete;

    int size() const { return m_count; }
    bool empty() const { return m_count == 0; }
    const T &operator[](int index) const { return m_data[size_t(physical(index))]; }
    T &operator[](int index) { return m_data[size_t(physical(index))]; }

    // n entries of the given value, and nothing else. Entries of zero bytes
    // take memory from the system as they are first written, so a large
    // array costs little until it is used.
    void assign(int n, const T &value)
    {
        clear();
        if (n <= 0)
            return;
        static const T zero{};
        if (std::memcmp(&value, &zero, sizeof(T)) == 0) {
            m_data = static_cast<T *>(std::calloc(size_t(n), sizeof(T)));
        } else {
            m_data = static_cast<T *>(std::malloc(size_t(n) * sizeof(T)));
            if (m_data)
                std::fill(m_data, m_data + n, value);
        }
        if (!m_data)
            throw std::bad_alloc();
        m_capacity = n;
        m_count = n;
        m_gapStart = n;
    }
    // Empties the array and gives its memory back.
    void clear()
    {
        std::free(m_data);
        m_data = nullptr;
        m_capacity = 0;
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
        std::fill(m_data + m_gapStart, m_data + m_gapStart + n, value);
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
    size_t capacityBytes() const { return size_t(m_capacity) * sizeof(T); }

private:
    int gapLength() const { return m_capacity - m_count; }
    int physical(int index) const { return index < m_gapStart ? index : index + gapLength(); }

    void moveGap(int index)
    {
        const int gap = gapLength();
        T *d = m_data;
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
        const size_t grown = std::max(wanted, size_t(m_capacity) + size_t(m_capacity) / 2 + 16);
        const int after = m_count - m_gapStart;
        const int oldGap = gapLength();
        T *d = static_cast<T *>(std::realloc(m_data, grown * sizeof(T)));
        if (!d)
            throw std::bad_alloc();
        m_data = d;
        std::memmove(d + grown - size_t(after), d + m_gapStart + oldGap, sizeof(T) * size_t(after));
        m_capacity = int(grown);
    }

    T *m_data = nullptr; // the entries, with the gap from m_gapStart
    int m_capacity = 0;
    int m_count = 0;
    int m_gapStart = 0;
};

#endif
