// Find in the lines of a text, without a window: plain text (letters compared
// without regard to case unless asked) or a regular expression of the editor's
// own dialect (regexp.h), forwards or backwards from a position, line by line.
#ifndef VELMORAND_TEXTVIEW_SEARCH_H
#define VELMORAND_TEXTVIEW_SEARCH_H

#include "textview/regexp.h"

#include <QByteArray>
#include <QString>

#include <memory>

class LineSource;

// One find: an entry of the find history and the parameter of a learned find.
// Texts hold Latin-1 characters only.
struct FindRequest
{
    QString pattern;
    int direction = 0; // 0 forward, 1 reverse
    bool caseSensitive = false;
    bool regularExpression = false;
};

// One replacement: an entry of the replace history.
struct ReplaceRequest
{
    QString pattern;
    QString replacement;
    int direction = 0; // 0 forward, 1 reverse, 2 all
    bool caseSensitive = false;
    bool regularExpression = false;
};

struct SearchHit
{
    int line = -1;
    int col = 0;
    int length = 0;

    bool found() const { return line >= 0; }
};

class TextSearch
{
public:
    // The pattern's characters are taken as Latin-1 bytes.
    TextSearch(const QString &pattern, bool caseSensitive, bool regularExpression);
    ~TextSearch();

    // An empty pattern finds nothing.
    bool isEmpty() const { return pattern.isEmpty(); }

    // In one line. Forward: the first match that begins at or after `from`
    // (a regular expression matches with its origin at `from`, where "^"
    // matches). Reverse: the match that begins at the greatest position at or
    // before `from` (a plain occurrence may reach past it; a regular
    // expression matches starting exactly there, with "^" matching there).
    // Nothing when `from` lies outside 0..line length. Returns the column and
    // sets *length, or returns -1.
    int findInLine(const QByteArray &line, int from, bool reverse, int *length) const;

    // The search from a position: its line from `col`, then every following
    // (forward) or preceding (reverse) line whole, as far as the end or the
    // start of the text. A line is read when its turn comes and not used
    // after the next one is asked for.
    //  - reverse, skipFrom >= 0: a match on the start line that begins from
    //    skipFrom to skipTo (inclusive) is passed over, and the line searched
    //    again up to skipFrom - 1 (the last match found stays unfound);
    //  - skipEmptyAtStart: an empty match at the start position itself is
    //    passed over, and the search goes on one character further (so that
    //    repeated searches walk on instead of standing still).
    SearchHit find(const LineSource &lines, int line, int col, bool reverse, int skipFrom = -1,
                   int skipTo = -1, bool skipEmptyAtStart = false) const;
    // The search over the whole text, from its first line forwards or from
    // its last line backwards.
    SearchHit findWhole(const LineSource &lines, bool reverse) const;

private:
    int plainForward(const QByteArray &line, int from) const;
    int plainReverse(const QByteArray &line, int from) const;
    int regexReverse(const QByteArray &line, int from, int *length) const;
    // Where the search of a whole line begins (reverse: its end).
    int wholeLineStart(const QByteArray &line, bool reverse) const;
    // Every line whole from `first` on, in the direction, to the end or start.
    SearchHit scanLines(const LineSource &lines, int first, bool reverse) const;

    QByteArray pattern;
    bool regularExpression;
    std::unique_ptr<RegExp> rx;
    unsigned char fold[256]; // each byte's lower case (identity when case-sensitive)
    int forwardShift[256]; // skips of the plain search, on the window's last byte
    int reverseShift[256]; // ... of the reverse one, on the window's first byte
};

#endif
