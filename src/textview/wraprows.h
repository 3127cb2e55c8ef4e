// Soft word wrap (word-wrap mode Continuous): a line wider than the window is
// shown in several rows, each broken after the last blank that fits, and the
// rows of the lines in view are recorded here. Rows are worked out only for the
// lines in view; every line outside the record counts as one row, so a text of
// any length costs the same to show.
#ifndef VELMORAND_TEXTVIEW_WRAPROWS_H
#define VELMORAND_TEXTVIEW_WRAPROWS_H

#include <QByteArray>
#include <QByteArrayView>

#include <utility>
#include <vector>

struct EditRange;
class TextModel;

// The display columns at which the rows of a line begin (the first is 0), for
// the line's display form and a row width in cells. A row holds the rest of the
// line when it fits; otherwise it ends just after the last blank at or before
// rowStart + rowWidth (so a blank exactly there still belongs to it), or after
// rowWidth cells when there is no such blank. A line whose last row ends exactly
// at its end gets one more, empty row, where the cursor after the last
// character shows; an empty line has one row. A row width below 1 counts as 1.
std::vector<int> wrapRowStarts(const QByteArray &displayForm, int rowWidth);
// The same rows, found on the stored line itself (no display form is made).
std::vector<int> lineRowStarts(QByteArrayView line, int tabColumns, int rowWidth);

struct WrappedLine
{
    int line = 0;
    int extraRows = 0; // the number of rows minus 1
    std::vector<int> rowStarts; // extraRows + 1 display columns, the first 0
};

class WrapRowList
{
public:
    void clear() { records.clear(); }
    bool isEmpty() const { return records.empty(); }

    // Stores the rows of a line (rowStarts holds extraRows + 1 entries). True
    // only when the line had a record and its number of rows changed.
    bool setLineRows(int line, int extraRows, std::vector<int> rowStarts);
    // The record of a line, or null when the line has none.
    const WrappedLine *find(int line) const;
    // The sum of the extra rows of the recorded lines above `line`.
    int extraRowsBefore(int line) const;
    // Turns a row (counted from the top of the text) into a line, and sets the
    // column to the display column at which that row begins. A row above the
    // first record maps to the first record's first row, a row below the last
    // record to its last row; a row between two records to the line without a
    // record there (one row each), column 0; an empty list maps row r to line
    // r, column 0.
    void rowToLine(int &row, int &column) const;

    const std::vector<WrappedLine> &lines() const { return records; }

    // Takes the record of a line out of the list (false when there is none).
    bool take(int line, WrappedLine &record);
    // Line numbers move after an edit: records of lines from `from` on move
    // by `delta` (the lines they move over must have no record).
    void moveLines(int from, int delta);

private:
    std::vector<WrappedLine> records; // sorted by line, at most one per line
};

// The one mapping between the lines of a text and the rows of a view: where
// a line begins, how many rows it takes, which line a row shows and at which
// display column each row begins. Without wrapping every line is one row that
// begins at column 0. With wrapping (Continuous) the lines in view, and those
// at the end of the text, are laid out and recorded; every other line counts
// as one row. An edit of a line that is laid out lays it out again from the
// row that holds the edit, up to where its rows line up again with the old
// ones behind the edit, and moves the records of the lines below.
class RowMap
{
public:
    explicit RowMap(const TextModel &text)
        : text(text)
    { }

    // Wrapping on with rows of `rowWidth` cells, or off. Another row width or
    // tab width forgets every layout.
    void setWrapping(bool on, int rowWidth);
    bool wraps() const { return wrapping; }
    int rowWidth() const { return width; }

    int firstRowOf(int line) const
    {
        return wrapping ? line + rows.extraRowsBefore(line) : line;
    }
    int rowCountOf(int line) const;
    // Whether the line has its rows: every line without wrapping, the lines
    // laid out with it (the others are out of view).
    bool hasRows(int line) const;
    // The rows of the whole text.
    int rowCount() const;
    // The line shown in a row (a row above the text gives itself) and,
    // when asked, the display column at which the row begins.
    int lineAtRow(int row, int *column = nullptr) const;
    // The display columns at which the rows of a line begin (one 0 for a
    // line that is not laid out).
    const std::vector<int> &rowStartsOf(int line) const;
    // The row of a line (counted from its first) that holds a display column.
    int rowOfColumn(int line, int column) const;
    const WrapRowList &records() const { return rows; }

    // A new layout of the lines in view: lines are added from the top down
    // with layOut, each keeping the rows it had, and finish replaces the old
    // record by the lines laid out. finish is true when a line is recorded
    // now that was not, or the other way, or takes another number of rows.
    void start();
    int layOut(int line); // the line's extra rows
    bool isLaidOut(int line) const;
    bool finish();

    // The text changed (null: replaced whole). True when a laid-out line now
    // takes another number of rows, or lines came or went.
    bool edited(const EditRange *range);
    // The rows of a line that the last edit laid out anew (from its first
    // row), when it changed one line without changing its number of rows;
    // the rows after them show what they showed before. line is -1 otherwise.
    struct RowRange
    {
        int line = -1;
        int first = 0;
        int last = -1;
    };
    const RowRange &changedRows() const { return changed; }
    void clear() { rows.clear(); }

private:
    // The rows of a line after an edit: the rows of `head` that end before
    // display column `editColumn` stay; from there the line is laid out again,
    // and once a row begins where one of `tailRows` (the rows of the line the
    // text behind the edit came from) began, shifted as that text moved, the
    // rest of those rows are taken over. Either may be null.
    std::vector<int> relayOut(int line, const std::vector<int> *head, int editColumn,
                              const std::vector<int> *tailRows, int newTail, int oldTailColumn);

    const TextModel &text;
    bool wrapping = false;
    int width = -1;
    int tabs = -1;
    WrapRowList rows;
    WrapRowList next; // the layout under way
    std::vector<std::pair<int, int>> before; // (line, extra rows) before it
    RowRange changed;
    static const std::vector<int> oneRow;
};

#endif
