/*
 * Works out where the soft-wrapped rows of a line begin and keeps them for the lines in view.
 * WrapRowList holds one record per laid-out line, sorted by line. RowMap answers row and line
 * questions from it, rebuilds it with start, then layOut for each visible line from the top, then
 * finish, and patches it in edited after each change to the text. nextRow is a single step of the
 * wrapping rule, walked on the stored bytes with cellWidth; lineRowStarts repeats it for a whole
 * line. relayOut repeats it only from the edit on, and takes over the old rows behind the edit
 * once they line up. A line without a record counts as one row beginning at column 0.
 */
#include "textview/wraprows.h"

#include "textview/displaycolumns.h"
#include "textview/editrange.h"
#include "textview/textmodel.h"

#include <QtGlobal>

#include <algorithm>

std::vector<int> wrapRowStarts(const QByteArray &displayForm, int rowWidth)
{
    // A width below 1 counts as 1, so each row moves on by at least one cell.
    const int r = qMax(1, rowWidth);
    const int n = int(displayForm.size());
    const char *e = displayForm.constData();
    std::vector<int> starts;
    int i = 0;
    // i == n is still laid out: that gives the empty row after a last row ending exactly at the
    // end, and the one row of an empty line. Example with width 3 on "ab cd": from 0, k = 3 holds
    // 'c', it steps back to the blank at 2, and the next row begins at 3; from 3 the two cells
    // left fit, so the starts are 0 and 3.
    while (i <= n) {
        const int s = i;
        if (n - s < r) {
            i = s + r; // the rest fits: the last row
        } else {
            // k may be s + r itself, the cell just past the row, so a blank there still ends this
            // row; n - 1 keeps k inside the data.
            int k = qMin(s + r, n - 1);
            while (k >= s && e[k] != ' ')
                --k;
            // With no blank in reach, the row breaks after exactly r cells.
            i = k >= s ? k + 1 : s + r;
        }
        starts.push_back(s);
    }
    return starts;
}

bool WrapRowList::setLineRows(int line, int extraRows, std::vector<int> rowStarts)
{
    // lower_bound keeps the records sorted by line, which find, take, moveLines and rowToLine rely
    // on; an existing record is replaced in place.
    auto at = std::lower_bound(records.begin(), records.end(), line,
                               [](const WrappedLine &e, int l) { return e.line < l; });
    if (at != records.end() && at->line == line) {
        const bool changed = at->extraRows != extraRows;
        at->extraRows = extraRows;
        at->rowStarts = std::move(rowStarts);
        return changed;
    }
    WrappedLine record;
    record.line = line;
    record.extraRows = extraRows;
    record.rowStarts = std::move(rowStarts);
    // A record new to the list reports false. edited and finish detect newly recorded lines by
    // their own checks (hasHead, the snapshot in before).
    records.insert(at, std::move(record));
    return false;
}

const WrappedLine *WrapRowList::find(int line) const
{
    auto at = std::lower_bound(records.begin(), records.end(), line,
                               [](const WrappedLine &e, int l) { return e.line < l; });
    return at != records.end() && at->line == line ? &*at : nullptr;
}

int WrapRowList::extraRowsBefore(int line) const
{
    int sum = 0;
    // Sorted order lets the loop stop at the first record at or after `line`; the cost grows with
    // the number of records, not with the length of the text.
    for (const WrappedLine &e : records) {
        if (e.line >= line)
            break;
        sum += e.extraRows;
    }
    return sum;
}

void WrapRowList::rowToLine(int &row, int &column) const
{
    if (records.empty()) {
        column = 0;
        return;
    }
    // Record k's rows run from e.line + passed to e.line + passed + e.extraRows.
    int passed = 0; // extra rows of the records before
    for (size_t k = 0; k < records.size(); ++k) {
        const WrappedLine &e = records[k];
        // The lines between two records (those in view and those at the end
        // of the text) take one row each.
        if (k > 0 && row > records[k - 1].line + passed && row < e.line + passed) {
            row -= passed;
            column = 0;
            return;
        }
        if (e.line + passed + e.extraRows >= row || k + 1 == records.size()) {
            const int c = qBound(0, row - passed - e.line, e.extraRows);
            row = e.line;
            column = c < int(e.rowStarts.size()) ? e.rowStarts[size_t(c)] : 0;
            return;
        }
        passed += e.extraRows;
    }
}

bool WrapRowList::take(int line, WrappedLine &record)
{
    auto at = std::lower_bound(records.begin(), records.end(), line,
                               [](const WrappedLine &e, int l) { return e.line < l; });
    if (at == records.end() || at->line != line)
        return false;
    // The record is moved out, so layOut and edited can reuse its rows rather than work them out
    // again.
    record = std::move(*at);
    records.erase(at);
    return true;
}

void WrapRowList::moveLines(int from, int delta)
{
    auto at = std::lower_bound(records.begin(), records.end(), from,
                               [](const WrappedLine &e, int l) { return e.line < l; });
    // Records before `from` keep their numbers. The rest shift by delta, which keeps the order
    // only when no record lies in the lines they move over.
    for (auto it = at; it != records.end(); ++it)
        it->line += delta;
}

// ---------------------------------------------------------------------------
// The row map

namespace {

// A row being laid out: it begins at display column `start`, which the
// character at `index` holds; that character begins at `column`.
struct RowCursor
{
    int start;
    // When a row begins inside a tab, index stays on that tab and column is its starting column,
    // below start.
    int index;
    int column;
};

// Moves the cursor from its row to the next one; false when its row is the
// line's last. The rule of wrapRowStarts, walked on the stored bytes: a blank
// cell is a space or a cell of a tab.
bool nextRow(const char *data, int length, int tabs, int width, RowCursor &w)
{
    const int s = w.start;
    // The row may reach one cell past the width: a blank at `limit` still ends this row, as in
    // wrapRowStarts.
    const int limit = s + width;
    int blank = -1; // the last blank cell from s up to the limit
    int blankIndex = 0;
    int blankColumn = 0;
    int blankWidth = 0;
    int limitIndex = -1; // the character that holds the limit
    int limitColumn = 0;
    int i = w.index;
    int c = w.column;
    // c <= limit keeps the character that begins at limit in the walk, so a blank there counts.
    for (; i < length && c <= limit; ++i) {
        const unsigned char code = static_cast<unsigned char>(data[i]);
        const int cells = cellWidth(code, c, tabs);
        if (code == ' ' || code == '\t') {
            // A tab spanning the limit counts only up to it; its cells past the limit go to the
            // next row.
            const int last = qMin(c + cells - 1, limit);
            // Blanks that end before s belong to the previous row. A row begun inside a tab walks
            // that tab again from its starting column.
            if (last >= s) {
                blank = last;
                blankIndex = i;
                blankColumn = c;
                blankWidth = cells;
            }
        }
        // The first character to cross the limit holds the cell where a row without blanks breaks;
        // a wide character can begin before that cell.
        if (limitIndex < 0 && c + cells > limit) {
            limitIndex = i;
            limitColumn = c;
        }
        c += cells;
    }
    // c < limit, not <=: a line ending exactly at the limit is not taken as fitting. It breaks
    // after its last blank, or, with no blank, an empty row begins at limit.
    if (i == length && c < limit)
        return false; // the rest fits
    if (blank >= 0) {
        w.start = blank + 1;
        // Example: with limit 10 and a tab over cells 9 to 15, blank is 10 and the next row starts
        // at 11, still inside the tab, so the cursor stays on the tab at its column 9.
        if (w.start < blankColumn + blankWidth) {
            w.index = blankIndex;
            w.column = blankColumn;
        } else {
            w.index = blankIndex + 1;
            w.column = blankColumn + blankWidth;
        }
    } else {
        w.start = limit;
        // With no character past the limit (the line ends exactly there), the cursor is left at
        // the line's end. The next call then returns false after that empty row.
        w.index = limitIndex >= 0 ? limitIndex : length;
        w.column = limitIndex >= 0 ? limitColumn : c;
    }
    return true;
}

// The cursor of a row that begins at `start`, walked from `index` at `column`
// (a character at or before it).
RowCursor rowCursorAt(const char *data, int length, int tabs, int start, int index, int column)
{
    // Stops at the first character whose cells reach past start, so a row beginning inside a tab
    // or wide character keeps that character's index and starting column.
    while (index < length) {
        const int cells = cellWidth(static_cast<unsigned char>(data[index]), column, tabs);
        if (column + cells > start)
            break;
        column += cells;
        ++index;
    }
    return {start, index, column};
}

} // namespace

std::vector<int> lineRowStarts(QByteArrayView line, int tabColumns, int rowWidth)
{
    const int width = qMax(1, rowWidth);
    RowCursor w{0, 0, 0};
    std::vector<int> starts;
    // The do/while records the row at 0 before any test, so an empty line has one row.
    do
        starts.push_back(w.start);
    while (nextRow(line.data(), int(line.size()), tabColumns, width, w));
    return starts;
}

// The single row of a line with no record, shared so that rowStartsOf can return a reference.
const std::vector<int> RowMap::oneRow{0};

void RowMap::setWrapping(bool on, int rowWidth)
{
    wrapping = on;
    // Layouts depend on row width and tab width. Turning wrapping off also drops them, so turning
    // it on again starts with none.
    if (!on || rowWidth != width || text.tabColumns != tabs) {
        rows.clear();
        width = rowWidth;
        tabs = text.tabColumns;
    }
}

int RowMap::rowCountOf(int line) const
{
    if (!wrapping)
        return 1;
    const WrappedLine *record = rows.find(line);
    return record ? record->extraRows + 1 : 1;
}

int RowMap::rowCount() const
{
    // Each line adds one row through lineCount; only the recorded lines add their extra rows.
    return text.lineCount() + (wrapping ? rows.extraRowsBefore(text.lineCount()) : 0);
}

int RowMap::lineAtRow(int row, int *column) const
{
    int start = 0;
    // Without wrapping, or for a row above the text, the row number is the line and the column
    // stays 0.
    if (wrapping && row >= 0)
        rows.rowToLine(row, start);
    if (column)
        *column = start;
    return row;
}

bool RowMap::hasRows(int line) const
{
    return !wrapping || rows.find(line);
}

const std::vector<int> &RowMap::rowStartsOf(int line) const
{
    const WrappedLine *record = wrapping ? rows.find(line) : nullptr;
    return record ? record->rowStarts : oneRow;
}

int RowMap::rowOfColumn(int line, int column) const
{
    const std::vector<int> &starts = rowStartsOf(line);
    // Example: with starts 0, 40, 80 and column 40, upper_bound points at 80 (index 2), giving row
    // 1; column 39 gives row 0. A column below 0 would give -1, which is raised to 0.
    return qMax(0, int(std::upper_bound(starts.begin(), starts.end(), column) - starts.begin()) - 1);
}

void RowMap::start()
{
    // A snapshot of each record's line and extra rows, for finish to compare with the new layout;
    // layOut takes rows apart meanwhile.
    before.clear();
    for (const WrappedLine &record : rows.lines())
        before.emplace_back(record.line, record.extraRows);
    next.clear();
}

int RowMap::layOut(int line)
{
    // A line laid out twice in one pass returns its first result.
    if (const WrappedLine *known = next.find(line))
        return known->extraRows;
    WrappedLine record;
    // A line already recorded keeps its rows (moved out of rows); only lines without a record are
    // worked out.
    if (!rows.take(line, record)) {
        record.rowStarts = lineRowStarts(text.lineView(line), tabs, width);
        record.extraRows = int(record.rowStarts.size()) - 1;
    }
    const int extra = record.extraRows;
    next.setLineRows(line, extra, std::move(record.rowStarts));
    return extra;
}

bool RowMap::finish()
{
    const auto &now = next.lines();
    bool moved = now.size() != before.size();
    // Both lists are sorted by line, so comparing them in step finds any line that came, went or
    // changed its row count.
    for (size_t k = 0; !moved && k < now.size(); ++k)
        moved = now[k].line != before[k].first || now[k].extraRows != before[k].second;
    // Lines not laid out in this pass lose their records and count as one row again.
    rows = std::move(next);
    next.clear();
    return moved;
}

bool RowMap::edited(const EditRange *range)
{
    // changed stays empty unless relayOut fills it for a one-line change that keeps the row count.
    changed = RowRange();
    if (!range) {
        rows.clear();
        return true;
    }
    if (!wrapping || rows.isEmpty())
        return false;
    // A new tab width alters cell widths, so no record can be kept.
    if (text.tabColumns != tabs) {
        rows.clear();
        return true;
    }
    const EditRange &r = *range;
    const int removedLines = r.inserted ? 0 : r.endLine - r.startLine;
    const int addedLines = r.inserted ? r.endLine - r.startLine : 0;
    // The text behind the edit came from sourceLine (old numbering) and now
    // stands in tailLine at newTail.
    const int sourceLine = r.inserted ? r.startLine : r.endLine;
    const int tailLine = r.inserted ? r.endLine : r.startLine;
    const int newTail = r.inserted ? r.endCol : r.startCol;

    WrappedLine head;
    WrappedLine source;
    // For an insertion this record is also the source, since the tail came from the start line
    // itself.
    const bool hasHead = rows.take(r.startLine, head);
    bool hasSource = hasHead;
    if (sourceLine != r.startLine) {
        WrappedLine gone;
        // Lines strictly inside a removal are gone, and so are their records.
        for (int l = r.startLine + 1; l < sourceLine; ++l)
            rows.take(l, gone);
        hasSource = rows.take(sourceLine, source);
    }
    rows.moveLines(sourceLine + 1, addedLines - removedLines);
    const std::vector<int> &tailRows = sourceLine == r.startLine ? head.rowStarts : source.rowStarts;
    // With no rows for either line there is nothing to lay out; rows move only if the line count
    // changed.
    if (!hasHead && !hasSource)
        return removedLines + addedLines > 0;

    // The text before the edit is the same before and after it, so this column holds in both
    // layouts.
    const int editColumn = text.displayColumnOf(r.startLine, r.startCol);
    int oldTailColumn = editColumn; // an insertion leaves the tail where it began
    // For a removal, the tail began after the removed text. If the text holds a line feed, the
    // tail began at column 0 plus the cells after the last feed; otherwise at the edit column plus
    // the removed cells. Cells are summed from their own column because a tab's width depends on
    // where it begins.
    if (!r.inserted) {
        const qsizetype feed = r.text.lastIndexOf('\n');
        oldTailColumn = feed < 0 ? editColumn : 0;
        for (qsizetype i = feed + 1; i < r.text.size(); ++i)
            oldTailColumn += cellWidth(static_cast<unsigned char>(r.text.at(i)), oldTailColumn,
                                       tabs);
    }
    auto record = [&](int line, std::vector<int> starts) {
        const int extra = int(starts.size()) - 1;
        rows.setLineRows(line, extra, std::move(starts));
        return extra;
    };
    if (tailLine != r.startLine) {
        // An insertion of lines: the start line keeps its beginning, the
        // last new line ends with the old line's tail.
        record(r.startLine, relayOut(r.startLine, &head.rowStarts, editColumn, nullptr, 0, 0));
        // The start line's old rows serve as the tail's old rows. head may be empty here, which
        // relayOut takes as no head. The wholly new lines between stay unrecorded and count as one
        // row each.
        record(tailLine, relayOut(tailLine, nullptr, 0, &tailRows, newTail, oldTailColumn));
        // Lines came, so no single-line range applies.
        changed = RowRange();
        return true;
    }
    const int extra = record(r.startLine, relayOut(r.startLine, hasHead ? &head.rowStarts : nullptr,
                                                   editColumn, hasSource ? &tailRows : nullptr,
                                                   newTail, oldTailColumn));
    // A line newly recorded, removed lines, or a changed row count move the rows below. Otherwise
    // changed, set by relayOut, tells which rows were laid out anew.
    if (removedLines > 0 || !hasHead || extra != head.extraRows) {
        changed = RowRange();
        return true;
    }
    return false;
}

std::vector<int> RowMap::relayOut(int line, const std::vector<int> *head, int editColumn,
                                  const std::vector<int> *tailRows, int newTail, int oldTailColumn)
{
    const QByteArrayView bytes = text.lineView(line);
    const char *data = bytes.data();
    const int length = int(bytes.size());
    const int r = qMax(1, width);
    // columnCheckpoint gives a byte index and its display column at or before start, so
    // rowCursorAt walks forward from there instead of from the line's beginning.
    auto cursorAt = [&](int start) {
        const std::pair<int, int> from = text.columnCheckpoint(line, start);
        return rowCursorAt(data, length, tabs, start, from.first, from.second);
    };
    std::vector<int> result;
    int restart = 0;
    if (head && !head->empty()) {
        // The rows whose reach ends before the change keep their cells and
        // so their ends; the first one that reaches it is laid out anew.
        const int first = qMin(int(std::lower_bound(head->begin(), head->end(), editColumn - r)
                                   - head->begin()),
                               int(head->size()) - 1);
        // A row starting before editColumn - r reaches at most cell editColumn - 1, so its cells
        // are unchanged. Example: width 40, head 0, 38, 77 and the edit at column 90: lower_bound
        // of 50 gives index 2, so 0 and 38 stay and layout restarts at 77.
        result.assign(head->begin(), head->begin() + first);
        // The qMin keeps one head row to restart from: the last one when every row lies before the
        // edit.
        restart = (*head)[size_t(first)];
    }
    RowCursor w = cursorAt(restart);
    // first is the first row laid out anew; last stays -1 until rows line up again or the line
    // ends.
    changed = {line, int(result.size()), -1};
    auto done = [&]() {
        if (changed.last < 0)
            changed.last = int(result.size()) - 1;
        return result;
    };
    bool haveShift = false;
    TailShift shift;
    bool blocked = false; // a takeover stopped at the tab: none until past it
    for (;;) {
        // Matching begins only once the cursor is in the tail text, at newTail or past it.
        if (tailRows && !tailRows->empty() && w.index >= newTail) {
            // The shift is worked out once, when the tail is first reached.
            if (!haveShift) {
                const int newTailColumn = text.displayColumnOf(line, newTail);
                const int moved = newTailColumn - oldTailColumn;
                shift = tailShift(
                        newTail, oldTailColumn, newTailColumn, tabs,
                        [&](int from) { return text.nextTab(line, from); },
                        [&](int index) { return text.displayColumnOf(line, index) - moved; });
                haveShift = true;
            }
            // After a takeover stopped at a tab, matching waits until the cursor is past that tab.
            if (blocked && w.index > shift.tabIndex)
                blocked = false;
            if (!blocked && (shift.tabIndex < 0 || w.index != shift.tabIndex)) {
                // shift.at turns the new start back into the old numbering, so it can be looked up
                // among the old rows.
                const int oldStart = w.start - shift.at(w.index);
                auto at = std::lower_bound(tailRows->begin(), tailRows->end(), oldStart);
                if (at != tailRows->end() && *at == oldStart) {
                    // The rows line up again: the old ones follow, moved with
                    // their text, as far as it moved as a whole.
                    if (changed.last < 0)
                        changed.last = int(result.size()) - 1;
                    // Old rows are taken with the shift for their side of the tab. A row whose
                    // reach takes in the tab stops the takeover, since that tab's width changed.
                    for (; at != tailRows->end(); ++at) {
                        if (shift.tabIndex < 0)
                            result.push_back(*at + shift.shift);
                        else if (*at >= shift.tabOldColumn + shift.tabOldWidth)
                            result.push_back(*at + shift.shiftAfter);
                        else if (*at + r < shift.tabOldColumn)
                            result.push_back(*at + shift.shift);
                        else
                            break;
                    }
                    if (at == tailRows->end())
                        return done();
                    // This row reaches the tab that took another width.
                    w = cursorAt(*at + shift.shift);
                    blocked = true;
                    // Resetting last makes the range laid out anew run on to the next point where
                    // rows line up, or to the end of the line.
                    changed.last = -1;
                }
            }
        }
        // No takeover here: the row is laid out by the wrapping rule, and the walk goes on.
        result.push_back(w.start);
        if (!nextRow(data, length, tabs, r, w))
            return done();
    }
}
