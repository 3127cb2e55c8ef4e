/*
 * Keeps a text as lines of Latin-1 bytes, together with a cursor, a selection shared with the X
 * selection, an undo history, a paste buffer and the syntax colouring, and drives its view. Every
 * change to the text goes through insertInternal or removeText. Each of them bumps the revision
 * and rewrites the lines, and also moves the cursor and the selection and keeps the display-column
 * checkpoints of long lines in step through columnsEdited. Each then tells the view, recolours,
 * repaints, emits textChanged and cursorChanged, and may push an undo step. Undo, paste, tab
 * replacement and clearing are built on those two primitives. Appends to a packed output pane are
 * coloured in batches, from a 50 ms timer.
 */
#include "textview/textmodel.h"

#include "textview/displaycolumns.h"
#include "textview/syntax.h"
#include "textview/x11colors.h"
#include "textview/undohistory.h"
#include "textview/xselection.h"

#include <QScopedValueRollback>

#include <algorithm>
#include <climits>
#include <cstring>
#include <utility>

TextView::~TextView() = default;

namespace {

// For an insertion, start..end is where the text now stands. For a removal, it is where the
// removed text stood before. `text` holds the bytes inserted or removed, which columnsEdited and
// the colouring read.
EditRange editRange(bool inserted, int startLine, int startCol, int endLine, int endCol,
                    const QByteArray &text)
{
    EditRange range;
    range.inserted = inserted;
    range.startLine = startLine;
    range.startCol = startCol;
    range.endLine = endLine;
    range.endCol = endCol;
    range.text = text;
    return range;
}

// Lines up to this length are coloured at every append.
const int longLine = 65536;
// Display-column checkpoints stand this many characters apart, on lines at
// least twice as long.
const int checkpointStep = 4096;

// The display column reached from `column` after the bytes from..to, which
// are added to `walked`.
int walkColumns(const char *data, int from, int to, int column, int tabs, qint64 &walked)
{
    walked += qMax(0, to - from);
    // A byte's width is taken at the column it starts on, so a display column is only ever found
    // by walking forward from a known column. `walked` meters the bytes that all walks cost.
    for (int i = from; i < to; ++i)
        column += cellWidth(static_cast<unsigned char>(data[i]), column, tabs);
    return column;
}

} // namespace

TextModel::TextModel(QString *pasteBuffer, QObject *parent)
    : QObject(parent)
    , history(new UndoHistory)
    , paste(pasteBuffer)
{
    lines.insertLines(0, 1);
    // A paste buffer given by the caller is shared and stays the caller's. Without one, a private
    // buffer is made and freed in the destructor.
    if (!paste) {
        paste = new QString;
        ownsPaste = true;
    }
    XSelection::connectChanged(this, &TextModel::selectionChanged);
    // Batched appends are coloured at most 50 ms after the last one that deferred them; see
    // highlightAppend.
    appendHighlightTimer.setSingleShot(true);
    appendHighlightTimer.setInterval(50);
    connect(&appendHighlightTimer, &QTimer::timeout, this, &TextModel::flushAppendHighlight);
}

TextModel::~TextModel()
{
    // The history and the syntax list belong to the model. The paste buffer is freed only when it
    // was made here.
    delete history;
    delete syntax;
    if (ownsPaste)
        delete paste;
}

void TextModel::recordCommand(int code)
{
    // Commands are recorded only while learning and only when a view exists to take them.
    if (learning && view)
        view->recordCommand(code);
}

void TextModel::clampCursor()
{
    // A cursor may stand beyond its line (setCursor bounds only below), so edits pull it back to
    // 0..length first.
    cursorCol = qBound(0, cursorCol, lineLength(cursorLine));
}

int TextModel::cursorColumn() const
{
    return qMax(0, displayColumnOf(cursorLine, cursorCol));
}

int TextModel::displayColumnOf(int lineNumber, int index) const
{
    // Negative indices pass through unchanged. An index past the line's end counts as the end.
    if (index < 0)
        return index;
    const QByteArrayView text = lines.view(lineNumber);
    const int end = int(qMin<qsizetype>(index, text.size()));
    // A line under two checkpoint steps (8192 bytes) is cheap enough to walk from column 0.
    if (text.size() < 2 * checkpointStep)
        return walkColumns(text.data(), 0, end, 0, tabColumns, walkedBytes);
    // The checkpoints reach the line's end: take the last one at or before end.
    const std::vector<Checkpoint> &points = checkpointsOf(lineNumber);
    // The first checkpoint with index > end, so the one before it is the last at or before end. It
    // always exists because the first point is index 0. Example: end 10000 with points 0, 4096,
    // 8192 walks only from 8192 to 10000.
    auto it = std::upper_bound(points.begin(), points.end(), end,
                               [](int i, const Checkpoint &p) { return i < p.index; });
    const Checkpoint &start = *(it - 1);
    return walkColumns(text.data(), start.index, end, start.column, tabColumns, walkedBytes);
}

std::pair<int, int> TextModel::columnCheckpoint(int lineNumber, int column) const
{
    // Gives the (index, column) of the last checkpoint whose display column is at or before
    // `column`, a place from which a walk towards that column can start. Short lines, and columns
    // before every point, start at (0, 0).
    if (lines.length(lineNumber) < 2 * checkpointStep)
        return {0, 0};
    const std::vector<Checkpoint> &points = checkpointsOf(lineNumber);
    auto it = std::upper_bound(points.begin(), points.end(), column,
                               [](int c, const Checkpoint &p) { return c < p.column; });
    if (it == points.begin())
        return {0, 0};
    return {(it - 1)->index, (it - 1)->column};
}

namespace {

// The first tab of data from..to, or -1.
int findTab(const char *data, int from, int to)
{
    if (from >= to)
        return -1;
    // memchr finds the tab without a byte-by-byte loop; the result is an index into data, not
    // relative to from.
    const void *at = std::memchr(data + from, '\t', size_t(to - from));
    return at ? int(static_cast<const char *>(at) - data) : -1;
}

} // namespace

int TextModel::nextTab(int lineNumber, int from) const
{
    // Gives the index of the first tab at or after `from`, or -1.
    const QByteArrayView text = lines.view(lineNumber);
    const int size = int(text.size());
    if (from >= size)
        return -1;
    auto entry = checkpoints.find(lineNumber);
    // Checkpoints are only used when they already exist for the current tab width; this method
    // never builds them.
    if (entry == checkpoints.end() || checkpointTabs != tabColumns)
        return findTab(text.data(), qMax(0, from), size);
    // Only the pieces between checkpoints that hold a tab are read.
    const std::vector<Checkpoint> &points = entry->second;
    // A point's tabBefore says whether the piece ending at that point holds a tab. So the first,
    // partial piece is always searched, and so is the piece after the last point. The pieces in
    // between are read only when their flag is set.
    auto it = std::upper_bound(points.begin(), points.end(), from,
                               [](int i, const Checkpoint &p) { return i < p.index; });
    int start = qMax(0, from);
    for (;; ++it) {
        const int end = it == points.end() ? size : qMin(size, it->index);
        if (it == points.end() || start == qMax(0, from) || it->tabBefore) {
            const int tab = findTab(text.data(), start, end);
            if (tab >= 0 || it == points.end())
                return tab;
        }
        start = end;
    }
}

const std::vector<TextModel::Checkpoint> &TextModel::checkpointsOf(int lineNumber) const
{
    // Checkpoint columns depend on the tab width, so a change of width drops every cached line.
    if (checkpointTabs != tabColumns) {
        checkpoints.clear();
        checkpointTabs = tabColumns;
    }
    // The cache is mutable and filled on demand. The first point, (0, 0), lets every lookup find a
    // point at or before any index.
    std::vector<Checkpoint> &points = checkpoints[lineNumber];
    if (points.empty())
        points.push_back({0, 0, false});
    // Extended as far as the line now reaches: only a grown end is walked.
    const QByteArrayView text = lines.view(lineNumber);
    // Points stand at every multiple of 4096 that the line reaches. Example: a 10000-byte line
    // gets 0, 4096 and 8192, and growing it to 12300 adds 12288, walked from 8192 only.
    while (points.back().index + checkpointStep <= text.size()) {
        const Checkpoint last = points.back();
        const int next = last.index + checkpointStep;
        points.push_back(
                {next, walkColumns(text.data(), last.index, next, last.column, tabColumns, walkedBytes),
                 findTab(text.data(), last.index, next) >= 0});
    }
    return points;
}

void TextModel::columnsEdited(const EditRange &r)
{
    // Rather than drop the cache, the points are carried across the edit, so a long line need not
    // be walked again from its start.
    if (checkpoints.empty())
        return;
    if (checkpointTabs != tabColumns) {
        checkpoints.clear();
        return;
    }
    using Points = std::vector<Checkpoint>;
    // The text behind the edit (the tail) stays: it came from sourceLine at
    // oldTail (old numbering) and now stands in tailLine at newTail.
    const int removedLines = r.inserted ? 0 : r.endLine - r.startLine;
    const int addedLines = r.inserted ? r.endLine - r.startLine : 0;
    const int sourceLine = r.inserted ? r.startLine : r.endLine;
    const int oldTail = r.inserted ? r.startCol : r.endCol;
    const int tailLine = r.inserted ? r.endLine : r.startLine;
    const int newTail = r.inserted ? r.endCol : r.startCol;

    Points prefix;
    Points source;
    // The start line's points are taken out of the map here and go back below, trimmed or rebuilt.
    if (auto it = checkpoints.find(r.startLine); it != checkpoints.end())
        prefix = std::move(it->second);
    // When the tail stays on the start line, its old points are the start line's own, copied
    // before the prefix is trimmed.
    if (sourceLine == r.startLine) {
        source = prefix;
    } else if (auto it = checkpoints.find(sourceLine); it != checkpoints.end()) {
        source = std::move(it->second);
    }
    // Lines above the edit keep their numbers. Lines below the source line shift by the lines
    // gained or lost. Lines from the start line to the source line drop out, and the start and
    // source lines were taken out above.
    if (removedLines || addedLines) {
        std::unordered_map<int, Points> moved;
        for (auto &entry : checkpoints) {
            const int l = entry.first;
            if (l < r.startLine)
                moved.emplace(l, std::move(entry.second));
            else if (l > sourceLine)
                moved.emplace(l + addedLines - removedLines, std::move(entry.second));
        }
        checkpoints = std::move(moved);
    } else {
        // Without a change in line count, the source line is the start line, and only its entry is
        // rebuilt.
        checkpoints.erase(r.startLine);
    }

    // The points before the edit stay with the start line.
    while (!prefix.empty() && prefix.back().index > r.startCol)
        prefix.pop_back();
    // A start line that no longer holds the tail keeps its remaining points only if there is more
    // than the (0, 0) point.
    if (tailLine != r.startLine && prefix.size() > 1)
        checkpoints[r.startLine] = prefix;

    // The points behind it move with the text.
    Points tail;
    const QByteArrayView tailText = lines.view(tailLine);
    const int tailSize = int(tailText.size());
    // The first old point at or after the tail's old start; every point from here on moves with
    // the tail.
    auto firstBehind = std::lower_bound(source.begin(), source.end(), oldTail,
                                        [](const Checkpoint &p, int i) { return p.index < i; });
    if (firstBehind != source.end()) {
        // The text before startCol is the same before and after the edit, so its column is walked
        // from the last prefix point.
        const Checkpoint base = prefix.empty() ? Checkpoint{0, 0, false} : prefix.back();
        const int startColumn = walkColumns(lines.view(r.startLine).data(), base.index,
                                            r.startCol, base.column, tabColumns, walkedBytes);
        // For a removal, the tail began after the removed text's last line feed, so its column is
        // walked over that last piece. Example: removing "xy\n\tz" walks "\tz" from column 0.
        // Without a feed, the walk starts at startColumn.
        int oldColumn = startColumn; // an insertion leaves the tail where it began
        if (!r.inserted) {
            const qsizetype feed = r.text.lastIndexOf('\n');
            oldColumn = walkColumns(r.text.constData(), int(feed + 1), int(r.text.size()),
                                    feed < 0 ? startColumn : 0, tabColumns, walkedBytes);
        }
        // Gives the tail's column after the edit: walked over the inserted piece on the same line,
        // or over the tail line's new head from column 0.
        const int newColumn = tailLine == r.startLine
                ? walkColumns(tailText.data(), r.startCol, newTail, startColumn, tabColumns,
                              walkedBytes)
                : walkColumns(tailText.data(), 0, newTail, 0, tabColumns, walkedBytes);
        auto newIndex = [&](const Checkpoint &p) { return p.index - oldTail + newTail; };
        // The first tab of the tail: read only where the old points say that
        // there is one.
        auto firstTab = [&](int from) {
            int start = from;
            for (auto it = firstBehind;; ++it) {
                const int end = it == source.end() ? tailSize : qMin(tailSize, newIndex(*it));
                // This is the same piece-by-piece search as nextTab, over the tail with the old
                // points' flags and new indices.
                if (it == source.end() || it == firstBehind || it->tabBefore) {
                    const int tab = findTab(tailText.data(), start, end);
                    if (tab >= 0 || it == source.end())
                        return tab;
                }
                // Old points may now lie past the tail line's end, so start never moves backwards
                // past a piece already read.
                start = qMax(start, end);
            }
        };
        // The column a tail character had before: walked from the last old
        // point at or before it.
        auto oldColumnOf = [&](int index) {
            const int oldIndex = index - newTail + oldTail;
            auto after = std::upper_bound(firstBehind, source.end(), oldIndex,
                                          [](int i, const Checkpoint &p) { return i < p.index; });
            const Checkpoint from
                    = after == firstBehind ? Checkpoint{oldTail, oldColumn, false} : *(after - 1);
            return walkColumns(tailText.data(), from.index - oldTail + newTail, index, from.column,
                               tabColumns, walkedBytes);
        };
        // tailShift turns the tail's old and new starting columns into the column change at each
        // tail index, given the tab width and the two lookups above.
        const TailShift shift = tailShift(newTail, oldColumn, newColumn, tabColumns, firstTab,
                                          oldColumnOf);
        for (auto it = firstBehind; it != source.end(); ++it) {
            const int index = newIndex(*it);
            // A point keeps its tabBefore flag, since the piece before it moved with it, except
            // for the first kept point, whose flag is set anew below.
            tail.push_back({index, it->column + shift.at(index), it->tabBefore});
        }
    }
    // With no tail points, a multi-line edit has nothing to store for the tail line, and a start
    // line holding only (0, 0) needs no entry.
    if (tail.empty() && (tailLine != r.startLine || prefix.size() < 2))
        return;
    Points points = tailLine == r.startLine ? std::move(prefix) : Points();
    if (points.empty())
        points.push_back({0, 0, false});
    // Points stay between half a step and two steps apart: a long insertion
    // gets points of its own, and removals do not crowd them.
    auto next = tail.begin();
    // Tail points closer than half a step to the last kept point are dropped, which is how
    // removals keep points from crowding.
    while (next != tail.end() && next->index - points.back().index < checkpointStep / 2)
        ++next;
    if (next != tail.end()) {
        // A gap wider than two steps gets fresh points every 4096 bytes. Example: 20000 bytes
        // inserted at col 100 move the old point 4096 to 24096, and points 4096, 8192, 12288 and
        // 16384 are added before it.
        while (next->index - points.back().index > 2 * checkpointStep) {
            const Checkpoint last = points.back();
            const int at = last.index + checkpointStep;
            points.push_back({at,
                              walkColumns(tailText.data(), last.index, at, last.column, tabColumns,
                                          walkedBytes),
                              findTab(tailText.data(), last.index, at) >= 0});
        }
        // The piece before the first point behind the edit is new.
        next->tabBefore = findTab(tailText.data(), points.back().index, next->index) >= 0;
        points.insert(points.end(), next, tail.end());
    }
    // The tail line's entry is replaced as a whole: the kept prefix or the (0, 0) point, then the
    // fresh points, then the moved points.
    checkpoints[tailLine] = std::move(points);
}

// ---------------------------------------------------------------------------
// Cursor motion

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

bool isWordChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

} // namespace

void TextModel::setCursor(int line, int col)
{
    // The line is bounded by the text, but the column only below. Edits clamp it through
    // clampCursor.
    cursorLine = qBound(0, line, lineCount() - 1);
    cursorCol = qMax(0, col);
}

void TextModel::moveCursor(Motion motion, int pageLines)
{
    switch (motion) {
    case CharLeft:
    case WordLeft:
        if (cursorCol > lineLength(cursorLine))
            cursorCol = lineLength(cursorLine) - 1;
        else
            --cursorCol;
        if (cursorCol < 0) {
            if (cursorLine > 0) {
                --cursorLine;
                cursorCol = lineLength(cursorLine);
            } else {
                cursorCol = 0;
            }
        }
        // A word step left is one character step, then wordLeft from there.
        if (motion == WordLeft)
            wordLeft();
        break;
    case CharRight:
        if (cursorCol < lineLength(cursorLine)) {
            ++cursorCol;
        } else if (cursorLine < lineCount() - 1) {
            ++cursorLine;
            cursorCol = 0;
        }
        break;
    case WordRight:
        wordRight();
        break;
    case LineUp:
    case LineDown: {
        const int target = cursorLine + (motion == LineUp ? -1 : 1);
        if (target >= 0 && target < lineCount()) {
            // The display column is kept across lines, so tabs do not make the cursor drift
            // sideways; charIndex maps it back to a byte index on the target line.
            const int column = displayColumn(line(cursorLine), cursorCol, tabColumns);
            cursorLine = target;
            cursorCol = charIndex(line(target), column, tabColumns);
        }
        break;
    }
    case LineStart:
        cursorCol = 0;
        break;
    case LineEnd:
        cursorCol = lineLength(cursorLine);
        break;
    case TextStart:
        cursorLine = 0;
        cursorCol = 0;
        break;
    case TextEnd:
        cursorLine = lineCount() - 1;
        cursorCol = lineLength(cursorLine);
        break;
    case PageUp:
    case PageDown:
        // A page move lands at the start of a line, clamped to the text.
        cursorLine = qBound(0, cursorLine + (motion == PageUp ? -pageLines : pageLines),
                            lineCount() - 1);
        cursorCol = 0;
        break;
    }
}

void TextModel::wordRight()
{
    int length = lineLength(cursorLine);
    // The cursor skips the rest of the current non-blank run, then the blanks after it.
    while (cursorCol < length && !isBlank(line(cursorLine).at(cursorCol)))
        ++cursorCol;
    while (cursorCol < length && isBlank(line(cursorLine).at(cursorCol)))
        ++cursorCol;
    // At a line's end it goes on to the first non-blank of the next line, passing empty and
    // all-blank lines, and it stops at the end of the last line.
    while (cursorCol >= length && cursorLine < lineCount() - 1) {
        ++cursorLine;
        cursorCol = 0;
        length = lineLength(cursorLine);
        while (cursorCol < length && isBlank(line(cursorLine).at(cursorCol)))
            ++cursorCol;
    }
}

void TextModel::wordLeft()
{
    auto upOverEmptyLines = [&]() {
        while (cursorLine > 0 && lineLength(cursorLine) == 0)
            --cursorLine;
        cursorCol = qMax(0, lineLength(cursorLine) - 1);
    };
    if (cursorCol == lineLength(cursorLine)) {
        if (lineLength(cursorLine) == 0)
            upOverEmptyLines();
        else
            cursorCol = lineLength(cursorLine) - 1;
    }
    while (cursorCol < lineLength(cursorLine) && isBlank(line(cursorLine).at(cursorCol))) {
        if (cursorCol > 0) {
            --cursorCol;
        } else if (cursorLine > 0) {
            --cursorLine;
            upOverEmptyLines();
        } else {
            break;
        }
    }
    while (cursorCol > 0 && !isBlank(line(cursorLine).at(cursorCol - 1)))
        --cursorCol;
}

// ---------------------------------------------------------------------------
// The two primitives

void TextModel::insertText(const QString &text, bool recordUndo)
{
    // Characters outside Latin-1 do not survive toLatin1, so the lines hold only Latin-1 bytes.
    insertInternal(text.toLatin1(), recordUndo, true);
}

void TextModel::insertBytes(const QByteArray &text, bool recordUndo)
{
    insertInternal(text, recordUndo, true);
}

void TextModel::insertInternal(const QByteArray &text, bool recordUndo, bool mayWrap)
{
    if (readOnly)
        return;
    ++revisionNumber;
    // A batched append must be coloured before any other edit moves the text under its range.
    if (!packAppends)
        flushAppendHighlight();
    clampCursor();
    const int startLine = cursorLine;
    const int startCol = cursorCol;
    // Example: inserting "ab\ncd\nef" at col 2 of "XYZW" leaves "XYab", "cd" and "efZW". That is 2
    // feeds, a last piece of 2, and the cursor ends on the third line at col 2.
    const int feeds = int(text.count('\n'));

    int lastPiece; // length of the text after its last line feed
    if (feeds == 0) {
        lines.at(cursorLine).insert(cursorCol, text);
        lastPiece = int(text.size());
    } else {
        const char *data = text.constData();
        const qsizetype firstFeed = text.indexOf('\n');
        const qsizetype lastFeed = text.lastIndexOf('\n');
        QByteArray &first = lines.at(cursorLine);
        // The part of the line after the cursor is saved and appended again to the last new line.
        QByteArray tail = first.mid(cursorCol);
        first.truncate(cursorCol);
        first.append(data, firstFeed);
        if (packAppends) {
            // Output: the completed line and the whole lines after it are kept
            // packed; only the last, still open, line stays a QByteArray.
            lines.pack(cursorLine);
            // The bytes from after the first feed through the last feed, that feed included, go in
            // as packed lines; one open line is then added for the text after the last feed.
            lines.insertPacked(cursorLine + 1,
                               QByteArrayView(data + firstFeed + 1, lastFeed - firstFeed));
            lines.insertLines(cursorLine + feeds, 1);
        } else {
            lines.insertLines(cursorLine + 1, feeds);
            const char *from = data + firstFeed + 1;
            for (int i = 1; i < feeds; ++i) {
                // The feeds are found again with memchr, each search starting past the previous
                // one and ending at the last feed.
                const char *feed = static_cast<const char *>(
                        std::memchr(from, '\n', size_t(data + lastFeed + 1 - from)));
                lines.at(cursorLine + i) = QByteArray(from, feed - from);
                from = feed + 1;
            }
        }
        QByteArray &last = lines.at(cursorLine + feeds);
        last = QByteArray(data + lastFeed + 1, text.size() - lastFeed - 1);
        last.append(tail);
        lastPiece = int(text.size() - lastFeed - 1);
    }

    // The one line at startLine became feeds + 1 lines.
    changes.replace(startLine, 1, feeds + 1);

    // A selection left in place keeps covering the text it covered: ends at or
    // after the insertion point move with the text behind them.
    if (hasSelection) {
        // The ends are ordered here only to test where the insertion falls; anchor and head keep
        // their roles.
        const bool anchorFirst
                = anchorLine < headLine || (anchorLine == headLine && anchorCol < headCol);
        const int startEndLine = anchorFirst ? anchorLine : headLine;
        const int startEndCol = anchorFirst ? anchorCol : headCol;
        const int endEndLine = anchorFirst ? headLine : anchorLine;
        const int endEndCol = anchorFirst ? headCol : anchorCol;
        // An end exactly at the insertion point moves too. So text inserted at the selection's
        // start lands before it, and afterStart is false for it.
        auto shift = [&](int &l, int &c) {
            if (feeds == 0) {
                if (l == startLine && c >= startCol)
                    c += lastPiece;
            } else if (l > startLine) {
                l += feeds;
            } else if (l == startLine && c >= startCol) {
                l += feeds;
                c = c - startCol + lastPiece;
            }
        };
        shift(anchorLine, anchorCol);
        shift(headLine, headCol);
        // An insertion inside the selection, or at its end, widens it: its
        // text follows what is highlighted.
        const bool afterStart
                = startLine > startEndLine || (startLine == startEndLine && startCol > startEndCol);
        const bool atOrBeforeEnd
                = startLine < endEndLine || (startLine == endEndLine && startCol <= endEndCol);
        if (afterStart && atOrBeforeEnd)
            selectionText = buildSelectionText(anchorLine, anchorCol, headLine, headCol);
    }

    if (feeds == 0) {
        cursorCol += lastPiece;
    } else {
        cursorLine += feeds;
        cursorCol = lastPiece;
    }

    // For an insertion, the range ends at the new cursor, where the inserted text ends.
    const EditRange range = editRange(true, startLine, startCol, cursorLine, cursorCol, text);
    // Appends at the end of the text leave every line's beginning as it was.
    if (!packAppends)
        columnsEdited(range);
    notifyEdit(&range);
    const bool viewChanged = fitViewToEdit(feeds > 0);
    if (packAppends)
        highlightAppend(startLine, startCol, text, feeds > 0);
    else
        highlightEdit(range);
    if (view) {
        // A scroll or new lines move other lines on screen, so the whole view is redrawn;
        // otherwise only the cursor's line changed.
        if (viewChanged || feeds > 0)
            view->drawContents();
        else
            view->paintLine(cursorLine);
    }
    Q_EMIT textChanged();
    Q_EMIT cursorChanged();

    if (recordUndo) {
        history->push(startLine, startCol, cursorLine, cursorCol, QString::fromLatin1(text), false);
        // Only recorded, typed insertions wrap, and the break inserted by newLineWrap passes
        // mayWrap false, so it never wraps again.
        if (wrapMode == 1 && mayWrap)
            newLineWrap();
    }
}

bool TextModel::fitViewToEdit(bool linesChanged)
{
    if (!view)
        return false;
    if (linesChanged)
        view->contentsHeightChanged();
    // Another contents width alone changes no pixel in view: the lines are
    // composed for the viewport only, and a position the new width moves
    // scrolls, which composes the view anew.
    view->updateContentsWidth();
    // The caller takes a true result as a need to redraw the whole view.
    return packAppends ? view->ensureOutputVisible(cursorLine, cursorCol)
                       : view->ensureCharVisible(cursorLine, cursorCol);
}

void TextModel::newLineWrap()
{
    if (!view)
        return;
    const int w = view->charWidth();
    const int v = view->visibleWidth();
    // The check is against cursorCol times the character width, with a margin of w + 4 pixels.
    // Example: w 10, v 100 wraps once cursorCol * 10 > 86, and then limit is (100 - 14) / 10 = 8.
    if (w <= 0 || w * cursorCol <= v - (w + 4))
        return;
    const int limit = (v - w - 4) / w;
    // A window too narrow for one character before the break would break
    // before the first character again and again.
    if (limit < 1)
        return;
    const QByteArray &text = line(cursorLine);
    const int typed = cursorCol;
    // lastIndexOf searches backwards from limit, so the break goes after the last blank that still
    // fits. Example: "hello wor" with limit 8 breaks after the blank at 5 into "hello " and "wor",
    // and the cursor ends at 9 - 1 - 5 = 3.
    const int blank = int(qMax(text.lastIndexOf(' ', limit), text.lastIndexOf('\t', limit)));
    // The break itself is an insertion with undo, but it is never wrapped again.
    if (blank < 0) {
        // Without a blank, the line is cut at limit, and the cursor keeps its place among the
        // moved characters.
        cursorCol = limit;
        insertInternal(QByteArrayLiteral("\n"), true, false);
        cursorCol = typed - limit;
    } else {
        cursorCol = blank + 1;
        insertInternal(QByteArrayLiteral("\n"), true, false);
        cursorCol = typed - 1 - blank;
    }
    if (view) {
        if (view->ensureCharVisible(cursorLine, cursorCol))
            view->drawContents();
        else
            view->paintLine(cursorLine);
    }
}

void TextModel::removeText(int line1, int col1, int line2, int col2, bool recordUndo)
{
    if (readOnly)
        return;
    ++revisionNumber;
    // Any pending append is coloured first, since its range would no longer match the text.
    flushAppendHighlight();
    const int last = lineCount() - 1;
    line1 = qBound(0, line1, last);
    line2 = qBound(0, line2, last);
    int sl = line1, sc = col1, el = line2, ec = col2;
    // orderRange also clamps both columns to their lines; only the lines were clamped above.
    orderRange(sl, sc, el, ec);

    // The bytes are taken before the lines change: the undo step and the EditRange both need them.
    const QByteArray removed = rangeBytes(sl, sc, el, ec);
    if (sl == el) {
        lines.at(sl).remove(sc, ec - sc);
    } else {
        QByteArray &first = lines.at(sl);
        first.truncate(sc);
        // The first line keeps its head and takes the last line's tail. The lines after it,
        // through el, are then removed.
        first.append(line(el).mid(ec));
        lines.removeLines(sl + 1, el - sl);
    }

    // The lines sl..el became one line.
    changes.replace(sl, el - sl + 1, 1);

    // Every removal ends the selection, wherever it was.
    const bool hadSelection = hasSelection;
    const int oldAnchor = anchorLine;
    const int oldHead = headLine;
    hasSelection = false;
    selectionText = QString();
    XSelection::setText(QString());

    // The cursor ends where the removed text began.
    cursorLine = sl;
    cursorCol = sc;

    const EditRange range = editRange(false, sl, sc, el, ec, removed);
    columnsEdited(range);
    notifyEdit(&range);
    const bool viewChanged = fitViewToEdit(el > sl);
    highlightEdit(range);
    if (view) {
        if (viewChanged || el > sl) {
            view->drawContents();
        } else {
            // The dropped selection's lines lose their highlight.
            if (hadSelection)
                paintSelectionLines(oldAnchor, oldHead);
            view->paintLine(cursorLine);
        }
    }
    Q_EMIT textChanged();
    Q_EMIT cursorChanged();

    if (recordUndo)
        history->push(sl, sc, el, ec, QString::fromLatin1(removed), true);
}

// ---------------------------------------------------------------------------
// Selection

void TextModel::orderRange(int &startLine, int &startCol, int &endLine, int &endCol) const
{
    // The ends are swapped so that start comes first, and each column is bounded by its own line.
    if (endLine < startLine || (startLine == endLine && endCol < startCol)) {
        std::swap(startLine, endLine);
        std::swap(startCol, endCol);
    }
    startCol = qBound(0, startCol, lineLength(startLine));
    endCol = qBound(0, endCol, lineLength(endLine));
}

QByteArray TextModel::rangeBytes(int startLine, int startCol, int endLine, int endCol) const
{
    // Read without unpacking: a whole packed text may be taken at once.
    if (startLine == endLine)
        return lines.view(startLine).sliced(startCol, endCol - startCol).toByteArray();
    // The exact size is reserved: the first line's rest, the last line's head, one feed per line
    // break, and the whole middle lines. Example: lines "ab", "cd", "ef" from (0,1) to (2,1) give
    // "b\ncd\ne", 6 bytes.
    qsizetype total = lines.length(startLine) - startCol + endCol + 1;
    for (int i = startLine + 1; i < endLine; ++i)
        total += lines.length(i) + 1;
    QByteArray bytes;
    bytes.reserve(total);
    bytes.append(lines.view(startLine).sliced(startCol));
    for (int i = startLine + 1; i < endLine; ++i) {
        bytes.append('\n');
        bytes.append(lines.view(i));
    }
    bytes.append('\n');
    bytes.append(lines.view(endLine).first(endCol));
    return bytes;
}

QString TextModel::buildSelectionText(int line1, int col1, int line2, int col2) const
{
    int sl = line1, sc = col1, el = line2, ec = col2;
    orderRange(sl, sc, el, ec);
    // Both ends are ordered and clamped, so the ends may come in either order.
    return QString::fromLatin1(rangeBytes(sl, sc, el, ec));
}

void TextModel::paintSelectionLines(int anchor, int head)
{
    // Repaints every line between the two ends, in either order.
    if (view)
        view->paintLines(qMin(anchor, head), qMax(anchor, head));
}

void TextModel::setSelection(int newAnchorLine, int newAnchorCol, int newHeadLine, int newHeadCol)
{
    const int count = lineCount();
    // An end off the text leaves the selection and its X text unchanged.
    if (newAnchorLine < 0 || newAnchorLine >= count || newHeadLine < 0 || newHeadLine >= count)
        return;
    // Equal ends mean no selection. The old lines are repainted even when nothing was selected.
    if (newAnchorLine == newHeadLine && newAnchorCol == newHeadCol) {
        hasSelection = false;
        selectionText = QString();
        XSelection::setText(QString());
        paintSelectionLines(anchorLine, headLine);
        return;
    }
    const bool hadSelection = hasSelection;
    const bool sameAnchor
            = hadSelection && anchorLine == newAnchorLine && anchorCol == newAnchorCol;
    const int oldAnchorLine = anchorLine;
    const int oldHeadLine = headLine;

    selectionText = buildSelectionText(newAnchorLine, newAnchorCol, newHeadLine, newHeadCol);
    anchorLine = newAnchorLine;
    anchorCol = newAnchorCol;
    headLine = newHeadLine;
    headCol = newHeadCol;
    hasSelection = true;
    XSelection::setText(selectionText);

    // When the anchor stays, as while dragging, only the lines between the old and new head
    // change.
    if (sameAnchor) {
        paintSelectionLines(oldHeadLine, headLine);
    } else {
        if (hadSelection)
            paintSelectionLines(oldAnchorLine, oldHeadLine);
        paintSelectionLines(anchorLine, headLine);
    }
}

void TextModel::dropSelection(bool clearXSelection)
{
    const bool had = hasSelection;
    hasSelection = false;
    selectionText = QString();
    // select and selectLine pass false, since they set the X selection themselves right after.
    if (clearXSelection)
        XSelection::setText(QString());
    if (had)
        paintSelectionLines(anchorLine, headLine);
}

void TextModel::select(int newAnchorLine, int newAnchorCol, int newHeadLine, int newHeadCol)
{
    dropSelection(false);
    setSelection(newAnchorLine, newAnchorCol, newHeadLine, newHeadCol);
    // The cursor follows the head; setCursor bounds only its line.
    setCursor(newHeadLine, newHeadCol);
}

void TextModel::anchorAtCursor()
{
    // This starts a selection of no extent at the cursor and clears the X selection; it repaints
    // nothing.
    anchorLine = headLine = cursorLine;
    anchorCol = headCol = cursorCol;
    hasSelection = false;
    selectionText = QString();
    XSelection::setText(QString());
}

bool TextModel::selectWordAtCursor()
{
    const QByteArray &text = line(cursorLine);
    const int length = int(text.size());
    int start = cursorCol;
    // start walks back past word characters and then steps forward once. A cursor on a non-word
    // character, or just past a word at the line's end, finds nothing. Example: in "foo_bar baz"
    // at col 2, start ends at 0 and end at 7.
    while (start >= 0 && start < length && isWordChar(text.at(start)))
        --start;
    ++start;
    int end = cursorCol;
    while (end < length && isWordChar(text.at(end)))
        ++end;
    const bool found = start < end;
    if (found) {
        anchorLine = headLine = cursorLine;
        anchorCol = start;
        headCol = end;
        hasSelection = true;
        selectionText = QString::fromLatin1(text.mid(start, end - start));
        XSelection::setText(selectionText);
    }
    // The cursor moves to the word's end; when nothing is found, it stays where it was.
    cursorCol = end;
    return found;
}

void TextModel::selectLine(int lineNumber)
{
    dropSelection(false);
    const int last = lineCount() - 1;
    cursorLine = lineNumber;
    cursorCol = 0;
    anchorLine = lineNumber;
    anchorCol = 0;
    // The last line has no line below to end at: the selection ends with the
    // text, and only its text carries the line feed.
    if (lineNumber < last) {
        headLine = lineNumber + 1;
        headCol = 0;
    } else {
        headLine = lineNumber;
        headCol = lineLength(lineNumber);
    }
    hasSelection = true;
    selectionText = QString::fromLatin1(line(lineNumber)) + QLatin1Char('\n');
    XSelection::setText(selectionText);
    paintSelectionLines(anchorLine, headLine);
}

void TextModel::deleteSelection()
{
    // removeText ends the X selection with the removal; a read-only text
    // removes nothing and keeps both.
    removeText(anchorLine, anchorCol, headLine, headCol, true);
}

void TextModel::selectionChanged()
{
    // Another client took the X selection: only the highlight goes, and the text stays.
    if (hasSelection && XSelection::text() != selectionText) {
        hasSelection = false;
        paintSelectionLines(anchorLine, headLine);
    }
}

// ---------------------------------------------------------------------------
// Paste buffer

void TextModel::copyText()
{
    // Without a selection, the paste buffer keeps its old text.
    if (hasSelection)
        *paste = selectionText;
    recordCommand(3);
}

void TextModel::cutText()
{
    // A cut without a selection empties the paste buffer; textChanged is emitted either way.
    if (hasSelection) {
        *paste = selectionText;
        deleteSelection();
    } else {
        *paste = QString();
    }
    Q_EMIT textChanged();
    recordCommand(2);
}

void TextModel::pasteText()
{
    // A paste replaces the selection. The removal and the insertion go into the history as
    // separate steps.
    if (hasSelection)
        deleteSelection();
    insertText(*paste, true);
    Q_EMIT cursorChanged();
    recordCommand(4);
}

// ---------------------------------------------------------------------------
// Whole-text operations

void TextModel::appendText(const QString &text)
{
    if (text.isEmpty())
        return;
    // Appends always go to the end of the text, wherever the cursor stood.
    cursorLine = lineCount() - 1;
    cursorCol = lineLength(cursorLine);
    if (readOnly) {
        // A read-only pane is written to through both rollbacks: writable and packed for this
        // insert only, with no undo step. Both flags return when the scope ends.
        const QScopedValueRollback<bool> writable(readOnly, false);
        const QScopedValueRollback<bool> packed(packAppends, true);
        insertText(text, false);
    } else {
        insertText(text, true);
    }
}

void TextModel::clearText()
{
    const int last = lineCount() - 1;
    // A read-only pane is cleared as a whole, with nothing to undo: its undo
    // history must not grow with every clear.
    if (readOnly) {
        readOnly = false;
        removeText(0, 0, last, lineLength(last), false);
        readOnly = true;
    } else {
        removeText(0, 0, last, lineLength(last), true);
    }
}

void TextModel::setLines(const QList<QByteArray> &list, bool lastLineEnded)
{
    lines.assign(list);
    // An ended last line gets an empty line after it, and an empty list still leaves the one line
    // the text must have.
    if (lastLineEnded || lines.size() == 0)
        lines.insertLines(lines.size(), 1);
    textReplaced();
}

void TextModel::setText(QByteArray bytes)
{
    lines.assignBlock(std::move(bytes));
    textReplaced();
}

void TextModel::textReplaced()
{
    // Everything tied to the old text goes: the change record, any pending append, the
    // checkpoints, cursor, selection and undo history. The view is told with a null range, meaning
    // the whole text.
    ++revisionNumber;
    changes.forget();
    appendPending = false;
    appendHighlightTimer.stop();
    forgetColumns();
    cursorLine = 0;
    cursorCol = 0;
    if (hasSelection) {
        hasSelection = false;
        selectionText = QString();
        XSelection::setText(QString());
    }
    notifyEdit(nullptr);
    if (view) {
        view->contentsHeightChanged();
        view->ensureCharVisible(0, 0);
        view->updateContentsWidth();
        view->drawContents();
    }
    delete history;
    history = new UndoHistory;
    if (highlightOn)
        highlight(nullptr);
    Q_EMIT textChanged();
}

QByteArray TextModel::textBytes() const
{
    // One feed between each pair of lines, none after the last, so the text reads back as one
    // block.
    qsizetype total = lineCount() - 1;
    for (int i = 0; i < lineCount(); ++i)
        total += lines.length(i);
    QByteArray bytes;
    bytes.reserve(total);
    for (int i = 0; i < lineCount(); ++i) {
        if (i)
            bytes.append('\n');
        bytes.append(lines.view(i));
    }
    return bytes;
}

QString TextModel::text() const
{
    return QString::fromLatin1(textBytes());
}

void TextModel::replaceTabsWithSpaces()
{
    for (int l = 0; l < lineCount(); ++l) {
        int i = int(line(l).indexOf('\t'));
        while (i >= 0) {
            // Example: with 8-column tabs, a tab at display column 3 becomes 8 - 3 % 8 = 5 spaces.
            // qMax guards a tab width of 0 against division by zero.
            const int column = displayColumn(line(l), i, tabColumns);
            const int t = qMax(1, tabColumns);
            const int spaces = t - column % t;
            // removeText leaves the cursor at (l, i), where insertInternal puts the spaces.
            cursorLine = l;
            cursorCol = i;
            removeText(l, i, l, i + 1, true);
            // Turning tabs into spaces never breaks lines, whatever the wrap mode.
            insertInternal(QByteArray(spaces, ' '), true, false);
            // The search resumes at i + 1, within the inserted spaces, so no tab is missed.
            i = int(line(l).indexOf('\t', i + 1));
        }
    }
}

// ---------------------------------------------------------------------------
// Undo

void TextModel::undoLast()
{
    replay(true);
}

void TextModel::redoLast()
{
    replay(false);
}

void TextModel::replay(bool undo)
{
    // A read-only text makes no edits: a step taken off the history here would
    // never have been applied, and a later redo would repeat it on the text.
    if (readOnly)
        return;
    const int oldLine = cursorLine;
    // Steps come off the undo or redo stack, as asked.
    auto pop = [&] { return undo ? history->popUndo() : history->popRedo(); };
    UndoStep *step = pop();
    if (!step)
        return;
    auto moveTo = [&](int l, int c) {
        cursorLine = qBound(0, l, lineCount() - 1);
        cursorCol = c;
        // A cursor that changes line leaves its old line to be repainted.
        if (view && cursorLine != oldLine)
            view->paintLine(oldLine);
    };
    // Undoing puts a deletion's text back and removes an insertion's; redoing
    // does the step again.
    const auto putsTextIn = [undo](const UndoStep *s) { return s->isDeletion == undo; };
    if (putsTextIn(step)) {
        moveTo(step->startLine, step->startCol);
        // Replay goes through insertInternal with no undo record and no wrapping, so the history
        // is not pushed again while it is being walked.
        insertInternal(step->text.toLatin1(), false, false);
    } else {
        removeText(step->startLine, step->startCol, step->endLine, step->endCol, false);
        if (view && cursorLine != oldLine)
            view->paintLine(oldLine);
        // A grouped step is taken with the step under it, which is applied only when it is grouped
        // too and puts text in.
        if (step->grouped) {
            UndoStep *pair = pop();
            if (!pair)
                return;
            if (pair->grouped && putsTextIn(pair)) {
                moveTo(pair->startLine, pair->startCol);
                insertInternal(pair->text.toLatin1(), false, false);
            }
        }
    }
    recordCommand(undo ? 0 : 1);
}

// ---------------------------------------------------------------------------
// Syntax colouring

void TextModel::highlightEdit(const EditRange &range)
{
    // With colouring off, edits leave the spans alone.
    if (highlightOn)
        highlight(&range);
}

void TextModel::notifyEdit(const EditRange *range)
{
    // A null range tells the view that the whole text changed.
    if (view)
        view->textEdited(range);
}

void TextModel::highlightAppend(int startLine, int startCol, const QByteArray &text, bool newLines)
{
    if (!highlightOn)
        return;
    // Consecutive appends join into one range, from the first one's start to the current cursor,
    // with their texts concatenated.
    if (appendPending) {
        pendingAppend.endLine = cursorLine;
        pendingAppend.endCol = cursorCol;
        pendingAppend.text.append(text);
    } else {
        appendPending = true;
        pendingAppend.inserted = true;
        pendingAppend.startLine = startLine;
        pendingAppend.startCol = startCol;
        pendingAppend.endLine = cursorLine;
        pendingAppend.endCol = cursorCol;
        pendingAppend.text = text;
    }
    const int length = lineLength(cursorLine);
    // New lines, an open line of at most 65536 bytes, or an open line at least twice the length
    // last coloured are coloured at once. Otherwise the timer waits. Example: a line coloured at
    // 70000 bytes is not coloured again until 140000, or 50 ms after the last append.
    if (newLines || length <= longLine || length >= 2 * colouredLength)
        flushAppendHighlight();
    else
        appendHighlightTimer.start();
}

void TextModel::flushAppendHighlight()
{
    if (!appendPending)
        return;
    appendPending = false;
    appendHighlightTimer.stop();
    // The batch is moved out and reset before colouring, so an append made during the colouring
    // starts a new batch.
    const EditRange range = std::move(pendingAppend);
    pendingAppend = EditRange();
    highlight(&range);
    // The length reached is the base for the doubling rule in highlightAppend.
    colouredLength = lineLength(lineCount() - 1);
}

void TextModel::highlight(const EditRange *range)
{
    // A syntax without elements colours nothing: no spans to keep.
    if (!syntax || syntax->elementCount() == 0)
        return;
    // A null range colours the whole text.
    syntax->highlight(lines, range);
}

bool TextModel::setSyntax(const QString &syntaxText)
{
    // Everything is coloured anew.
    appendPending = false;
    // A pending batch belongs to the old syntax and is dropped; the new list starts without spans.
    appendHighlightTimer.stop();
    delete syntax;
    syntax = new SyntaxList;
    // The empty text (not a null one) is the plain syntax: black on white.
    if (syntaxText.isEmpty() && !syntaxText.isNull()) {
        textColor = x11Color(QStringLiteral("black"));
        backgroundColor = x11Color(QStringLiteral("white"));
        return true;
    }
    syntax->parse(syntaxText);
    textColor = syntax->hasForegroundColor() ? syntax->foregroundColor()
                                             : x11Color(QStringLiteral("black"));
    backgroundColor = syntax->hasBackgroundColor() ? syntax->backgroundColor()
                                                   : x11Color(QStringLiteral("gray70"));
    if (highlightOn)
        highlight(nullptr);
    return false;
}

void TextModel::setSyntaxHighlighting(bool on)
{
    appendPending = false;
    appendHighlightTimer.stop();
    highlightOn = on;
    // Turning the colouring on colours the whole text, and turning it off drops every span; either
    // way the whole view is redrawn.
    if (on)
        highlight(nullptr);
    else if (syntax)
        syntax->clearSpans();
    if (view)
        view->drawContents();
}
