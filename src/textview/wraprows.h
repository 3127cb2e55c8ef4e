// Soft word wrap (word-wrap mode Continuous): a line wider than the window is
// shown in several rows, each broken after the last blank that fits, and the
// rows of the lines in view are recorded here. Rows are worked out only for the
// lines in view; every line outside the record counts as one row, so a text of
// any length costs the same to show.
#ifndef VELMORAND_TEXTVIEW_WRAPROWS_H
#define VELMORAND_TEXTVIEW_WRAPROWS_H

#include <QByteArray>

#include <vector>

// The display columns at which the rows of a line begin (the first is 0), for
// the line's display form and a row width in cells. A row holds the rest of the
// line when it fits; otherwise it ends just after the last blank at or before
// rowStart + rowWidth (so a blank exactly there still belongs to it), or after
// rowWidth cells when there is no such blank. A line whose last row ends exactly
// at its end gets one more, empty row, where the cursor after the last
// character shows; an empty line has one row. A row width below 1 counts as 1.
std::vector<int> wrapRowStarts(const QByteArray &displayForm, int rowWidth);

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

private:
    std::vector<WrappedLine> records; // sorted by line, at most one per line
};

#endif
