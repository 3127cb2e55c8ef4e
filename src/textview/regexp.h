// The regular expressions of search and syntax colouring: a small dialect kept
// exactly as users' syntax files and habits expect it (neither
// QRegularExpression nor QRegExp reads it the same way).
//
// Lines are 8-bit byte strings that may hold any byte, NUL included.
//
// The dialect:
//   c        a character matches itself; "(", ")", "|", "{", "}" are literals
//   .        any character
//   [...]    a set: ranges "a-z"; "^" right after "[" negates the set; "]" first
//            in the set (after the "^" if any) is a member; "-" first or last is
//            a member; a reversed range such as "z-a" adds nothing; escapes work
//            inside (\s and \d add their class); an unterminated set makes the
//            pattern invalid. Sets never fold case.
//   *  +  ?  zero or more, one or more, zero or one of the atom before; greedy.
//            A quantifier with no atom before it (at the start, right after the
//            "^" anchor) or right after another quantifier makes the pattern
//            invalid.
//   ^        at the very start of the pattern: anchors at the origin (see match);
//            anywhere else a literal "^"
//   $        at the very end of the pattern (unescaped): anchors at the line's
//            end; anywhere else a literal "$"
//   Escapes (the letter is read in lower case, so \T is \t and \S is \s):
//   \t \n \r \f \v   tab, line feed, carriage return, form feed, vertical tab
//   \a \b            bell (7) and backspace (8): \b is NOT a word boundary
//   \s               a blank: tab, line feed, vertical tab, form feed, carriage
//                    return or space (\S means the same)
//   \d               a digit 0-9 (\D means the same)
//   \xHHHH           the character of up to four hex digits ("\x" alone is NUL);
//                    values above 255 never match an 8-bit line
//   \0ooo            the character of up to three octal digits after the "0"
//   \ any other      that character itself: "\1" is the digit 1 (there are no
//                    back references), "\." a dot, "\\" a backslash; a trailing
//                    lone "\" is a backslash
//   Case-insensitive mode folds literal characters (plain or escaped) between
//   the ASCII and Latin-1 letter pairs; ".", sets, \s and \d are unaffected.
//   An empty pattern is valid and matches the empty string.
//
// A match is the one that greedy backtracking finds: the leftmost start, and
// from there each quantifier taking as much as still lets the rest of the
// pattern match, the earlier quantifier first. The engine finds it without
// backtracking: it runs the pattern's positions side by side over the line,
// each position held by the earliest start that reaches it, so that a line
// costs time in proportion to its length times the pattern's size and memory
// in proportion to the pattern, whatever the pattern and the line.
#ifndef VELMORAND_TEXTVIEW_REGEXP_H
#define VELMORAND_TEXTVIEW_REGEXP_H

#include <QByteArray>

#include <vector>

// The other case of an ASCII or Latin-1 letter, or -1: the pairs that both
// regular expressions and plain search fold when case does not matter.
int latin1OtherCase(int c);

class RegExp
{
public:
    explicit RegExp(const QByteArray &pattern, bool caseSensitive = true);

    bool isValid() const { return m_valid; }
    const QByteArray &pattern() const { return m_pattern; }
    bool caseSensitive() const { return m_caseSensitive; }
    // A run of characters that every match contains, "" when none is known
    // (a letter matched in either case is no part of it). On a line without
    // it match() answers -1 at once, taking no steps from a budget.
    const QByteArray &requiredRun() const { return m_required; }

    // The position of the first match at or after `index`, or -1 (also for an
    // invalid pattern or an index outside 0..line length). `*len` receives the
    // match length. "^" matches at `index` when indexIsStart is true, and only
    // at position 0 when it is false.
    int match(const QByteArray &line, int index = 0, int *len = nullptr,
              bool indexIsStart = true) const;
    // The same for work that may be cut short, such as colouring: the steps
    // taken (one for each character that each start still alive reads) are
    // charged to `*budget`, and when it runs out the call gives up and returns
    // -1 whether or not the line holds a match.
    int match(const QByteArray &line, int index, int *len, bool indexIsStart, qint64 *budget) const;

    // The greatest position p at or before `from` at which the expression
    // matches starting exactly at p ("^" matching there), or -1; `*len`
    // receives that match's length. The line is read once backwards, from the
    // furthest place where such a match can end down to p, then the match at
    // p once forwards.
    int matchBackward(const QByteArray &line, int from, int *len) const;

    // The length of the match starting exactly at p, or -1. "^" matches at p
    // when indexIsStart is true, only at position 0 when false.
    int matchAt(const QByteArray &line, int p, bool indexIsStart) const;

    // The work the calls on this thread have done so far: their steps plus
    // the bytes their quick scans looked through (for the characters a match
    // needs or begins with). Kept for inspection only: tests and benchmarks
    // compare it before and after a call to see how the work grows with a
    // line; matching never reads it.
    static qint64 workDone();

private:
    enum Quant : unsigned char { One, Opt, Star };
    struct Node
    {
        quint64 bits[4]; // the characters the atom matches
        Quant quant;
        bool test(unsigned char c) const { return (bits[c >> 6] >> (c & 63)) & 1; }
    };
    // The pattern's positions as bit sets of `words` words: the nodes and the
    // end of the pattern, in node order (forward) or in reverse (backward).
    struct Program
    {
        int words = 0;
        std::vector<quint64> test; // for each byte, the positions that take it
        std::vector<quint64> stay; // the positions of a "*": they stay where they are
        // Runs of positions that a thread may pass without reading: a thread at
        // one of them is also at every later one of its run and the position
        // after the run.
        std::vector<quint64> runFirst;
        std::vector<quint64> runLast; // the position after each run
        std::vector<quint64> runBlocks; // every run with the position after it
    };
    class Narrow;
    class Wide;

    void compile();
    void prepare();
    void buildProgram(Program &program, bool reverse) const;
    int run(const QByteArray &line, int from, int to, int *len, qint64 *budget) const;
    template<typename Threads>
    int scan(Threads &threads, const unsigned char *s, int n, int from, int to, int *len,
             qint64 *budget) const;
    int glide(Narrow &threads, const unsigned char *s, int n, int p, int to, qint64 &steps,
              qint64 limit, int &start, int &end) const;
    const unsigned char *firstStart(const unsigned char *from, const unsigned char *to) const;
    int nextStart(const unsigned char *s, int n, int p, int to) const;
    template<int Words>
    int lastStart(const unsigned char *s, int hi, int top) const;

    QByteArray m_pattern;
    bool m_caseSensitive;
    bool m_valid = false;
    bool m_anchorStart = false;
    bool m_anchorEnd = false;
    std::vector<Node> m_nodes;
    // The longest run of plain characters that every match contains (nodes
    // that match one byte each, once); a line without it has no match.
    QByteArray m_required;
    int m_requiredAt = -1; // how far after a match's start it stands; -1: that varies
    // The characters that a match can begin with, and the one byte they are
    // when they are one, else -1.
    bool m_begins[256] = {};
    int m_firstByte = -1;
    bool m_matchesEmpty = false; // every node may be passed over
    int m_maxLength = -1; // the longest match, or -1 when a "*" makes it unbounded
    Program m_forward; // only when the nodes and the end fit one word
    quint64 m_seed = 0; // the forward positions of a thread just started
    quint64 m_anyStars = 0; // the forward positions of stars that take any character
    Program m_backward;
};

#endif
