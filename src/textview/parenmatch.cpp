#include "textview/parenmatch.h"

#include "textview/editrange.h"
#include "textview/textmodel.h"

#include <QByteArray>
#include <QtGlobal>

#include <cstdint>
#include <cstring>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace {

// A bracket without a partner makes the scan run to the end (or the start) of
// the text. It goes over as many lines at once as lie next to each other in
// memory (the lines of a loaded file share one block, and lines of packed
// output their segment, each followed by one byte that ends it; bytes that
// lines share never change in place: an edited line gets bytes of its own,
// unless it is the last line left in its block, and then no other line lies
// next to it there). Where the processor has the instructions (checked at run
// time) it goes 32 bytes at a time: the two characters of the pair are found
// as bit masks, a chunk with no more partners than the depth can take only
// changes the depth by the counts, and else only its partners are looked at
// one by one. Elsewhere it goes byte by byte.

// The scan of a range [begin, end), forwards or backwards, carrying the depth
// from range to range: the partner that finds the depth at 0, or null.
const char *scanBytes(const char *begin, const char *end, bool forward, char same, char partner,
                      int &depth)
{
    if (forward) {
        for (const char *p = begin; p < end; ++p) {
            if (*p == same) {
                ++depth;
            } else if (*p == partner) {
                if (depth == 0)
                    return p;
                --depth;
            }
        }
    } else {
        for (const char *p = end; p > begin;) {
            --p;
            if (*p == same) {
                ++depth;
            } else if (*p == partner) {
                if (depth == 0)
                    return p;
                --depth;
            }
        }
    }
    return nullptr;
}

#if defined(__x86_64__) && defined(__GNUC__)
#define VELMORAND_WIDE_SCAN 1

// One chunk of 32 bytes at p with the masks of `same` and `partner` bits (bit
// k for byte p + k): the byte of the partner that finds the depth at 0, or
// null with the depth carried over the chunk.
__attribute__((target("avx2,popcnt,bmi"))) inline const char *
chunk(const char *p, unsigned sames, unsigned partners, bool forward, int &depth)
{
    const int count = __builtin_popcount(partners);
    if (count > depth) {
        // The partners in the order of the scan, each with the depth it meets.
        for (int i = 0; partners; ++i) {
            const int k = forward ? __builtin_ctz(partners) : 31 - __builtin_clz(partners);
            const unsigned before
                    = forward ? sames & ((1u << k) - 1) : unsigned(quint64(sames) >> (k + 1));
            if (depth + __builtin_popcount(before) - i == 0)
                return p + k;
            partners &= ~(1u << k);
        }
    }
    depth += __builtin_popcount(sames) - count;
    return nullptr;
}

__attribute__((target("avx2,popcnt,bmi"))) const char *
scanWide(const char *begin, const char *end, bool forward, char same, char partner, int &depth)
{
    const __m256i a = _mm256_set1_epi8(same);
    const __m256i b = _mm256_set1_epi8(partner);
    while (end - begin >= 32) {
        const char *p = forward ? begin : end - 32;
        const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p));
        const unsigned sames = unsigned(_mm256_movemask_epi8(_mm256_cmpeq_epi8(x, a)));
        const unsigned partners = unsigned(_mm256_movemask_epi8(_mm256_cmpeq_epi8(x, b)));
        if (const char *match = chunk(p, sames, partners, forward, depth))
            return match;
        if (forward)
            begin += 32;
        else
            end -= 32;
    }
    return scanBytes(begin, end, forward, same, partner, depth);
}

bool hasWideScan()
{
    static const bool supported = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt")
            && __builtin_cpu_supports("bmi");
    return supported;
}
#endif

const char *scan(const char *begin, const char *end, bool forward, char same, char partner,
                 int &depth)
{
#if defined(VELMORAND_WIDE_SCAN)
    if (hasWideScan())
        return scanWide(begin, end, forward, same, partner, depth);
#endif
    return scanBytes(begin, end, forward, same, partner, depth);
}

// Whether `next` begins one byte after the end of `line` (both not empty).
bool followsInMemory(const QByteArray &line, const QByteArray &next)
{
    return !line.isEmpty() && !next.isEmpty()
            && reinterpret_cast<std::uintptr_t>(line.constData()) + std::uintptr_t(line.size()) + 1
            == reinterpret_cast<std::uintptr_t>(next.constData());
}

// The line of a run from `first` to `last` whose bytes hold p, and its index.
template<typename Lines>
void locate(const Lines &lines, int first, int last, const char *p, int *line, int *col)
{
    for (int l = first; l <= last; ++l) {
        const QByteArray &text = lines.line(l);
        if (p >= text.constData() && p < text.constData() + text.size()) {
            *line = l;
            *col = int(p - text.constData());
            return;
        }
    }
}

template<typename Lines> BracketPair match(const Lines &lines, int cursorLine, int cursorCol)
{
    BracketPair pair;
    if (cursorLine < 0 || cursorLine >= lines.lineCount())
        return pair;
    const QByteArray &here = lines.line(cursorLine);
    const int p = cursorCol > here.size() ? int(here.size()) - 1 : cursorCol - 1;
    if (p < 0)
        return pair;
    const char c = here.at(p);
    char partner = 0;
    bool forward = true;
    switch (c) {
    case '(':
        partner = ')';
        break;
    case '[':
        partner = ']';
        break;
    case '{':
        partner = '}';
        break;
    case ')':
        partner = '(';
        forward = false;
        break;
    case ']':
        partner = '[';
        forward = false;
        break;
    case '}':
        partner = '{';
        forward = false;
        break;
    default:
        return pair;
    }

    // The same bracket nests one deeper; its partner at depth 0 is the match.
    int depth = 0;
    const int count = lines.lineCount();
    if (forward) {
        // Runs of lines from l to last, from column `from` of line l on.
        for (int l = cursorLine, from = p + 1; l < count; from = 0) {
            const QByteArray &first = lines.line(l);
            int last = l;
            const QByteArray *end = &first;
            while (last + 1 < count && followsInMemory(*end, lines.line(last + 1)))
                end = &lines.line(++last);
            const char *match = scan(first.constData() + from, end->constData() + end->size(), true,
                                     c, partner, depth);
            if (match) {
                locate(lines, l, last, match, &pair.closeLine, &pair.closeCol);
                pair.openLine = cursorLine;
                pair.openCol = p;
                return pair;
            }
            l = last + 1;
        }
    } else {
        // Runs of lines from `first` up to l, up to column `to` of line l.
        for (int l = cursorLine, to = p; l >= 0;) {
            const QByteArray &last = lines.line(l);
            int first = l;
            const QByteArray *begin = &last;
            while (first > 0 && followsInMemory(lines.line(first - 1), *begin))
                begin = &lines.line(--first);
            const char *match
                    = scan(begin->constData(), last.constData() + to, false, c, partner, depth);
            if (match) {
                locate(lines, first, l, match, &pair.openLine, &pair.openCol);
                pair.closeLine = cursorLine;
                pair.closeCol = p;
                return pair;
            }
            l = first - 1;
            if (l >= 0)
                to = int(lines.line(l).size());
        }
    }
    return pair;
}

} // namespace

BracketPair matchBracket(const LineSource &lines, int cursorLine, int cursorCol)
{
    return match(lines, cursorLine, cursorCol);
}

BracketPair matchBracket(const TextModel &lines, int cursorLine, int cursorCol)
{
    return match(lines, cursorLine, cursorCol);
}
