/*
 * Finds a pattern in a text's lines, plain or as a regular expression, forwards or backwards. The
 * constructor fixes everything a search needs once. A fold table maps each byte to its lower case,
 * or to itself when case matters. For a plain pattern it also builds Horspool skip tables and
 * stores the pattern folded, so a scan folds only the line's bytes. findInLine chooses the plain
 * or the regular search for one line; find starts at a column of one line and then hands over to
 * scanLines, which tries each following or preceding line whole until one holds a match.
 */
#include "textview/search.h"

#include "textview/editrange.h"

#include <QtGlobal>

namespace {

// The lower case of an ASCII or Latin-1 letter (the later of the pair), else
// the byte itself.
unsigned char lowerCase(int c)
{
    // For 'A' (65) the other case is 'a' (97), so the larger one is taken; a byte without a pair
    // gets -1 back, and qMax keeps the byte.
    return static_cast<unsigned char>(qMax(c, latin1OtherCase(c)));
}

} // namespace

TextSearch::TextSearch(const QString &patternText, bool caseSensitive, bool regularExpression)
    : pattern(patternText.toLatin1())
    , regularExpression(regularExpression)
{
    // Both letters of a pair map to the same lower-case byte, and every other byte maps to itself;
    // the skip tables and all comparisons go through this table.
    for (int b = 0; b < 256; ++b)
        fold[b] = caseSensitive ? static_cast<unsigned char>(b) : lowerCase(b);
    // A regular expression folds case itself, so neither skip tables nor a folded pattern are
    // built for it.
    if (regularExpression) {
        rx = std::make_unique<RegExp>(pattern, caseSensitive);
        return;
    }
    // Horspool's skips over the folded pattern, looked up by the raw byte.
    const int m = int(pattern.size());
    const auto *p = reinterpret_cast<const unsigned char *>(pattern.constData());
    int forward[256];
    int reverse[256];
    // A byte absent from the pattern lets the window move its whole length; the minimum of 1 means
    // a scan always moves.
    for (int f = 0; f < 256; ++f)
        forward[f] = reverse[f] = qMax(1, m);
    // Forward skip: the distance from the pattern's last position back to the nearest earlier
    // occurrence of the byte, with the last position itself left out. For "abca" that gives a 3, b
    // 2 and c 1, so a window ending in 'b' moves 2 and puts the pattern's 'b' under it.
    for (int k = 0; k + 1 < m; ++k)
        forward[fold[p[k]]] = m - 1 - k;
    // Reverse skip: the nearest position after the first at which the byte occurs, because the
    // reverse scan keys on a window's first byte. For "abca" that gives b 1, c 2 and a 3.
    for (int k = m - 1; k >= 1; --k)
        reverse[fold[p[k]]] = k;
    // The tables are indexed by the raw byte, folded once here, so the scans look a line's byte up
    // without folding it.
    for (int b = 0; b < 256; ++b) {
        forwardShift[b] = forward[fold[b]];
        reverseShift[b] = reverse[fold[b]];
    }
    // The stored pattern is kept folded, so the scans compare it directly with the line's folded
    // bytes.
    for (int k = 0; k < m; ++k)
        pattern[k] = char(fold[p[k]]);
}

TextSearch::~TextSearch() = default;

int TextSearch::plainForward(const QByteArray &line, int from) const
{
    const int n = int(line.size());
    const int m = int(pattern.size());
    if (from < 0 || from > n || m == 0)
        return -1;
    const auto *s = reinterpret_cast<const unsigned char *>(line.constData());
    const auto *p = reinterpret_cast<const unsigned char *>(pattern.constData());
    const unsigned char last = p[m - 1];
    // A window spans i to i + m - 1; its last byte is checked first, then the rest from right to
    // left. Searching "abca" in "xxabca" from 0: the window "xxab" ends in 'b' and moves 2, and
    // "abca" then matches at 2.
    for (int i = from; i + m <= n; i += forwardShift[s[i + m - 1]]) {
        if (fold[s[i + m - 1]] != last)
            continue;
        int k = m - 2;
        while (k >= 0 && fold[s[i + k]] == p[k])
            --k;
        if (k < 0)
            return i;
    }
    return -1;
}

int TextSearch::plainReverse(const QByteArray &line, int from) const
{
    const int n = int(line.size());
    const int m = int(pattern.size());
    if (from < 0 || from > n || m == 0)
        return -1;
    const auto *s = reinterpret_cast<const unsigned char *>(line.constData());
    const auto *p = reinterpret_cast<const unsigned char *>(pattern.constData());
    // The first window may begin at `from` and run past it, so an occurrence can start at `from`
    // and end anywhere. If the line is shorter than the pattern, the start is negative and the
    // loop never runs. Searching "abca" in "abcab" from 4: the window at 1 starts with 'b' and
    // moves 1, and a match is found at 0.
    for (int i = qMin(from, n - m); i >= 0; i -= reverseShift[s[i]]) {
        if (fold[s[i]] != p[0])
            continue;
        int k = 1;
        while (k < m && fold[s[i + k]] == p[k])
            ++k;
        if (k == m)
            return i;
    }
    return -1;
}

int TextSearch::regexReverse(const QByteArray &line, int from, int *length) const
{
    return rx->matchBackward(line, from, length);
}

int TextSearch::findInLine(const QByteArray &line, int from, bool reverse, int *length) const
{
    if (regularExpression) {
        if (reverse)
            return regexReverse(line, from, length);
        // indexIsStart is true, so "^" matches at `from` itself.
        return rx->match(line, from, length, true);
    }
    const int at = reverse ? plainReverse(line, from) : plainForward(line, from);
    // Folding never changes the pattern's size, so that size is the match length; *length is left
    // untouched when nothing is found.
    if (at >= 0)
        *length = int(pattern.size());
    return at;
}

int TextSearch::wholeLineStart(const QByteArray &line, bool reverse) const
{
    if (!reverse)
        return 0;
    // A regular expression is tried from the line's last character down; a
    // plain occurrence may be anywhere in the line.
    return regularExpression ? int(line.size()) - 1 : int(line.size());
}

SearchHit TextSearch::find(const LineSource &lines, int line, int col, bool reverse, int skipFrom,
                           int skipTo, bool skipEmptyAtStart) const
{
    SearchHit hit;
    const int count = lines.lineCount();
    if (isEmpty() || line < 0 || line >= count)
        return hit;
    const int step = reverse ? -1 : 1;

    const QByteArray &start = lines.line(line);
    int length = 0;
    int at = findInLine(start, col, reverse, &length);
    // An empty match exactly at `col` is retried one column further in the search's direction.
    // Reverse from column 0 that is -1, which finds nothing on this line.
    if (at >= 0 && skipEmptyAtStart && length == 0 && at == col)
        at = findInLine(start, col + step, reverse, &length);
    // A reverse hit that begins inside the skipped range is replaced by a search from skipFrom -
    // 1, so only matches beginning before the range count; with skipFrom 0 nothing on this line is
    // left.
    if (at >= 0 && reverse && skipFrom >= 0 && at >= skipFrom && at <= skipTo)
        at = findInLine(start, skipFrom - 1, reverse, &length);
    if (at >= 0) {
        hit.line = line;
        hit.col = at;
        hit.length = length;
        return hit;
    }

    // The start line holds no match, so the lines beyond it are searched whole, starting with the
    // next one in the direction.
    return scanLines(lines, line + step, reverse);
}

SearchHit TextSearch::findWhole(const LineSource &lines, bool reverse) const
{
    if (isEmpty())
        return SearchHit();
    // With no lines, both starting lines, 0 and -1, lie outside the loop's bounds in scanLines, so
    // nothing is found.
    return scanLines(lines, reverse ? lines.lineCount() - 1 : 0, reverse);
}

SearchHit TextSearch::scanLines(const LineSource &lines, int first, bool reverse) const
{
    SearchHit hit;
    const int count = lines.lineCount();
    const int step = reverse ? -1 : 1;
    int length = 0;
    for (int l = first; l >= 0 && l < count; l += step) {
        const QByteArray &text = lines.line(l);
        const int at = findInLine(text, wholeLineStart(text, reverse), reverse, &length);
        if (at >= 0) {
            hit.line = l;
            hit.col = at;
            hit.length = length;
            return hit;
        }
    }
    return hit;
}
