#include "textview/parenmatch.h"

#include "textview/editrange.h"

#include <QByteArray>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// A text may be scanned to its end for a bracket that has no partner: the two
// characters of the pair are looked for sixteen bytes at a time.

// The first index from `from` up to n holding a or b, or n.
int nextOf(const char *s, int from, int n, char a, char b)
{
    int i = from;
#if defined(__SSE2__)
    const __m128i va = _mm_set1_epi8(a);
    const __m128i vb = _mm_set1_epi8(b);
    for (; i + 16 <= n; i += 16) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + i));
        const int mask
                = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(x, va), _mm_cmpeq_epi8(x, vb)));
        if (mask)
            return i + __builtin_ctz(unsigned(mask));
    }
#endif
    for (; i < n; ++i) {
        if (s[i] == a || s[i] == b)
            return i;
    }
    return n;
}

// The last index from `from` down to 0 holding a or b, or -1.
int previousOf(const char *s, int from, char a, char b)
{
    int i = from;
#if defined(__SSE2__)
    const __m128i va = _mm_set1_epi8(a);
    const __m128i vb = _mm_set1_epi8(b);
    for (; i - 15 >= 0; i -= 16) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + i - 15));
        const int mask
                = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(x, va), _mm_cmpeq_epi8(x, vb)));
        if (mask)
            return i - 15 + (31 - __builtin_clz(unsigned(mask)));
    }
#endif
    for (; i >= 0; --i) {
        if (s[i] == a || s[i] == b)
            return i;
    }
    return -1;
}

} // namespace

BracketPair matchBracket(const LineSource &lines, int cursorLine, int cursorCol)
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

    int depth = 0;
    if (forward) {
        const int count = lines.lineCount();
        for (int l = cursorLine, from = p + 1; l < count; ++l, from = 0) {
            const QByteArray &text = lines.line(l);
            const char *s = text.constData();
            const int n = int(text.size());
            for (int i = nextOf(s, from, n, c, partner); i < n;
                 i = nextOf(s, i + 1, n, c, partner)) {
                if (s[i] == c) {
                    ++depth;
                } else if (depth > 0) {
                    --depth;
                } else {
                    pair.openLine = cursorLine;
                    pair.openCol = p;
                    pair.closeLine = l;
                    pair.closeCol = i;
                    return pair;
                }
            }
        }
    } else {
        for (int l = cursorLine, from = p - 1; l >= 0; --l) {
            const QByteArray &text = lines.line(l);
            const char *s = text.constData();
            if (l != cursorLine)
                from = int(text.size()) - 1;
            for (int i = previousOf(s, from, c, partner); i >= 0;
                 i = previousOf(s, i - 1, c, partner)) {
                if (s[i] == c) {
                    ++depth;
                } else if (depth > 0) {
                    --depth;
                } else {
                    pair.openLine = l;
                    pair.openCol = i;
                    pair.closeLine = cursorLine;
                    pair.closeCol = p;
                    return pair;
                }
            }
        }
    }
    return pair;
}
