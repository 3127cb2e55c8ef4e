// Syntax colouring: the rules of a module's syntax text and the colour spans
// they give every line of a text widget.
//
// A syntax text is read line by line; each line is simplified (runs of blanks
// become one blank) and one blank is appended. Its beginning, compared exactly,
// decides what it defines:
//   "keyword W COLOUR [options]"        every whole-word occurrence of W
//   "regex R COLOUR [options]"          every match of the expression R
//   "line O COLOUR [options]"           from the first O to the end of the line
//                                       (obsolete; prints a warning)
//   "block O C COLOUR [options]"        from O to the next C, across lines
//   "fgcolor COLOUR" / "bgcolor COLOUR" the default text / background colour
// Options are found as substrings after the colour: "bold", "italics",
// "id=NAME", "parent=NAME". Anything else is ignored silently.
//
// Spans are kept compactly: 12 bytes each, the spans of one line stored
// contiguously in a paged pool, so a large text costs no heap record per span.
// The painter iterates them with lineSpans(line), in list order (later spans
// paint over earlier ones).
#ifndef VELMORAND_TEXTVIEW_SYNTAX_H
#define VELMORAND_TEXTVIEW_SYNTAX_H

#include "textview/editrange.h"
#include "textview/gaparray.h"

#include <QByteArray>
#include <QColor>
#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>
#include <vector>

class LineStore;
class RegExp;

struct SyntaxElement
{
    enum Kind { Keyword, Regex, Line, Block };

    QByteArray start; // keyword, expression or opener
    QByteArray end; // "" for keyword and regex elements, "\n" for line elements, else the closer
    QColor color;
    bool bold = false;
    bool italics = false;
    bool regex = false;
    QString id; // the element's name, "" when none
    QString parent; // the element inside whose spans this one may appear, "" when none

    Kind kind() const
    {
        if (regex)
            return Regex;
        if (end.isEmpty())
            return Keyword;
        if (end == "\n")
            return Line;
        return Block;
    }
};

// One coloured stretch on one line. A stretch over lines F..G is stored as one
// span on each of those lines; startCol is set only on line F and endCol only
// on line G (-1 elsewhere). Columns are character indices into the line.
class SyntaxSpan
{
public:
    SyntaxSpan() = default; // uninitialised: spans are made by the constructor below
    // The span stored on line `line` of the stretch (firstLine, startCol) ..
    // (lastLine, endCol).
    SyntaxSpan(int line, int firstLine, int startCol, int lastLine, int endCol, int element,
               bool multiLine);

    // -1 when the stretch began on an earlier line (covers from the line start).
    int startCol() const { return (m_bits & HasStart) ? m_c1 : -1; }
    // -1 when the stretch goes on to a later line (covers to the line end).
    int endCol() const { return (m_bits & HasEnd) ? m_c2 : -1; }
    int element() const { return int(m_bits >> ElementShift); }
    // The stretch covers several lines, or one of its columns is -1.
    bool multiLine() const { return m_bits & MultiLine; }
    // First and last line of the stretch, for the span stored on `line`.
    int startLine(int line) const { return (m_bits & HasStart) ? line : line - m_c1; }
    int endLine(int line) const { return (m_bits & HasEnd) ? line : line + m_c2; }

    void setStartCol(int col); // only for a span that begins on its line

    bool operator==(const SyntaxSpan &o) const
    {
        return m_c1 == o.m_c1 && m_c2 == o.m_c2 && m_bits == o.m_bits;
    }

private:
    enum : quint32 { MultiLine = 1, HasStart = 2, HasEnd = 4, ElementShift = 3 };
    qint32 m_c1; // startCol on the first line, else the distance to the first line
    qint32 m_c2; // endCol on the last line, else the distance to the last line
    quint32 m_bits; // flags and the element index
};

// The spans of one line, in list order.
class SyntaxSpanRange
{
public:
    SyntaxSpanRange() = default;
    SyntaxSpanRange(const SyntaxSpan *b, const SyntaxSpan *e)
        : m_begin(b)
        , m_end(e)
    { }
    const SyntaxSpan *begin() const { return m_begin; }
    const SyntaxSpan *end() const { return m_end; }
    int size() const { return int(m_end - m_begin); }
    bool isEmpty() const { return m_begin == m_end; }
    const SyntaxSpan &operator[](int i) const { return m_begin[i]; }

private:
    const SyntaxSpan *m_begin = nullptr;
    const SyntaxSpan *m_end = nullptr;
};

class SyntaxList : public QObject
{
    Q_OBJECT

public:
    SyntaxList();
    ~SyntaxList() override;

    // Reads a syntax text: appends its elements and records its colour lines.
    // A null and an empty text both define nothing; the defaults for missing
    // colours are the caller's.
    void parse(const QString &text);

    bool hasForegroundColor() const { return m_hasForeground; }
    QColor foregroundColor() const { return m_foreground; } // from "fgcolor"
    bool hasBackgroundColor() const { return m_hasBackground; }
    QColor backgroundColor() const { return m_background; } // from "bgcolor"

    void addElement(const QByteArray &start, const QByteArray &end, const QColor &color, bool bold,
                    bool italics, bool regex, const QString &id = QString(),
                    const QString &parent = QString());
    int elementCount() const { return int(m_elements.size()); }
    const SyntaxElement &element(int index) const { return m_elements[size_t(index)]; }
    const std::vector<SyntaxElement> &elements() const { return m_elements; }

    // Recomputes the spans after `edit` (already applied to `lines`), or of the
    // whole text when `edit` is null or no span table exists. Emits
    // repaintLines(first, last) with the stretch it rescanned.
    void highlight(const LineSource &lines, const EditRange *edit);
    // The same for the lines of a text widget, which stay in place until the
    // next call: a whole text is coloured as it is shown instead, from the top
    // down. lineSpans() colours every line up to the one it is asked for
    // first, and the rest is coloured in slices between events (or by
    // colourSlice()). The spans are the same either way.
    void highlight(const LineStore &lines, const EditRange *edit);
    // Colours the next slice of lines that are not coloured yet; false when
    // every line is.
    bool colourSlice();
    // Lines from the top that are coloured (spanLines() when all are).
    int colouredLines() const { return m_coloured; }
    // Drops every span and the table (spanLines() becomes 0).
    void clearSpans();
    bool hasSpanTable() const { return m_hasTable; }
    int spanLines() const { return int(m_lines.size()); }
    // The spans of a line in list order; empty when the line is not below
    // spanLines(). Colours the lines down to it first when they are not yet.
    SyntaxSpanRange lineSpans(int line) const;
    // Records one stretch, applying the parent rule (see the .cpp).
    void addSpan(int firstLine, int startCol, int lastLine, int endCol, int element);

    // Bytes held by the span table and its pool (for memory checks).
    qint64 spanMemoryBytes() const;
    qint64 spanCount() const { return m_live; }

    // The regular-expression elements of one line share one budget of
    // matching steps, so that a line costs a bounded time whatever the syntax:
    // lineStepBudget(length) for a line of that length.
    static qint64 lineStepBudget(int length)
    {
        return LineStepBase + LineStepsPerChar * qint64(length);
    }
    enum : int { LineStepBase = 150000, LineStepsPerChar = 16 };
    // The most steps that the regular expressions took on one line in the
    // last highlight (for checks of the budget).
    qint64 maxLineRegexSteps() const { return m_maxLineSteps; }

Q_SIGNALS:
    void repaintLines(int first, int last);

private:
    // The spans of one line: `count` spans from pool address `addr`. The two
    // flags mark where a block with a parent runs (from its opener to its
    // closer, or to the text's end), which its spans alone may not show: the
    // parent rule can leave lines of it without a span.
    struct LineEntry
    {
        LineEntry()
            : count(0)
            , childEnters(0)
            , childLeaves(0)
        { }
        quint32 addr = 0;
        quint32 count : 30;
        quint32 childEnters : 1; // such a block reaches this line from above
        quint32 childLeaves : 1; // such a block goes on from this line to the next
    };
    struct ElementInfo;
    struct ScanUnit;
    struct LineSurvey;
    class Scan;
    friend class Scan;

    void prepare();
    void rescan(const LineSource &lines, const EditRange *edit);
    // The spans stored for a line, coloured or not.
    SyntaxSpanRange storedSpans(int line) const;
    void colourThrough(int line);
    SyntaxSpan *spanPtr(quint32 addr) const;
    quint32 allocate(quint32 n);
    // Replaces the spans of a line; the flags stay unless given.
    void setLineSpans(int line, const SyntaxSpan *spans, quint32 n);
    void setLineSpans(int line, const SyntaxSpan *spans, quint32 n, bool childEnters,
                      bool childLeaves);
    void resetPool();
    void compact();
    bool hasMultiLineSpan(int line) const;
    const SyntaxSpan *findParent(const SyntaxSpan *begin, const SyntaxSpan *end, int element,
                                 int startCol, int endCol) const;

    std::vector<SyntaxElement> m_elements;
    std::vector<ElementInfo> m_info; // compiled form, rebuilt when elements change
    std::vector<ScanUnit> m_units; // elements, or runs of plain keywords, in scan order
    std::unique_ptr<LineSurvey> m_survey;
    bool m_prepared = false;

    bool m_hasForeground = false;
    QColor m_foreground;
    bool m_hasBackground = false;
    QColor m_background;

    bool m_hasTable = false;
    // One entry per line, kept as a gap buffer like the lines themselves, so
    // that adding or removing a line costs the same anywhere in the text.
    GapArray<LineEntry> m_lines;
    // The lines above this one are coloured, and no stretch goes on from
    // them below it: the lines from here down are coloured as from the top
    // of a text. The rest are coloured from `m_store`, in slices.
    int m_coloured = 0;
    const LineStore *m_store = nullptr;
    QTimer m_slices;
    qint64 m_maxLineSteps = 0;
    std::vector<std::unique_ptr<SyntaxSpan[]>> m_blocks;
    std::vector<SyntaxSpan *> m_pages; // page number -> start of its window
    quint32 m_next = 0; // next free address
    quint32 m_blockEnd = 0; // end address of the current block
    quint32 m_lastBlockSize = 0;
    qint64 m_live = 0; // spans referenced by lines
    qint64 m_allocated = 0; // spans held by all blocks
};

#endif
