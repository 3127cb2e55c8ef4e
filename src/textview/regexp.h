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
// Matching is leftmost, and at each quantifier greedy with backtracking. A
// call does at most a bounded amount of work (DefaultStepLimit steps, or the
// caller's budget); when that runs out the call reports no match, so a
// pathological pattern cannot freeze the editor. Failed states are remembered
// once a call gets expensive, which keeps ordinary work linear in practice.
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
    enum : int { DefaultStepLimit = 1000000 };

    explicit RegExp(const QByteArray &pattern, bool caseSensitive = true);

    bool isValid() const { return m_valid; }
    const QByteArray &pattern() const { return m_pattern; }
    bool caseSensitive() const { return m_caseSensitive; }

    // The position of the first match at or after `index`, or -1 (also for an
    // invalid pattern or an index outside 0..line length). `*len` receives the
    // match length. "^" matches at `index` when indexIsStart is true, and only
    // at position 0 when it is false.
    int match(const QByteArray &line, int index = 0, int *len = nullptr,
              bool indexIsStart = true) const;
    // The same with a caller-held budget of steps: `*budget` is decreased by
    // the work done; when it runs out the call returns -1.
    int match(const QByteArray &line, int index, int *len, bool indexIsStart, qint64 *budget) const;

    // The steps that a search through a whole line of this length may take:
    // the default and sixteen a character. Ordinary patterns take a few steps
    // a character, so a long line is searched to its end, while a
    // pathological one still costs time in proportion to the line.
    static qint64 lineBudget(qsizetype length) { return DefaultStepLimit + 16 * qint64(length); }

    // The greatest position p at or before `from` at which the expression
    // matches starting exactly at p ("^" matching there), or -1; `*len`
    // receives that match's length. The line's own test for the plain
    // characters that every match holds is made once, and the positions are
    // tried with the line's budget, so a long line costs time in proportion
    // to it.
    int matchBackward(const QByteArray &line, int from, int *len) const;

    // The length of the match starting exactly at p, or -1. "^" matches at p
    // when indexIsStart is true, only at position 0 when false.
    int matchAt(const QByteArray &line, int p, bool indexIsStart) const;
    int matchAt(const QByteArray &line, int p, bool indexIsStart, qint64 *budget) const;

    // The work the calls on this thread have done so far: the steps charged to
    // their budgets plus the bytes their quick scans looked through (for the
    // characters a match needs or begins with). Kept for inspection only:
    // tests and benchmarks compare it before and after a call to see how the
    // work grows with a line; matching never reads it.
    static qint64 workDone();

private:
    enum Quant : unsigned char { One, Opt, Star };
    struct Node
    {
        quint64 bits[4]; // the characters the atom matches
        Quant quant;
        bool test(unsigned char c) const { return (bits[c >> 6] >> (c & 63)) & 1; }
    };
    class Matcher;

    void compile();
    int run(const QByteArray &line, int from, int to, int *len, qint64 *budget) const;

    QByteArray m_pattern;
    bool m_caseSensitive;
    bool m_valid = false;
    bool m_anchorStart = false;
    bool m_anchorEnd = false;
    int m_firstByte = -1; // a single byte every match must begin with, or -1
    // The longest run of plain characters that every match contains (nodes
    // that match one byte each, once); a line without it has no match.
    QByteArray m_required;
    // Nodes from here on are all "*" or "?" and nothing after them can fail
    // (no "$"), so they simply take what they can; past the end when unused.
    int m_tail = 0;
    std::vector<Node> m_nodes;
};

#endif
