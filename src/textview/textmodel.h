// The text of a text widget without the window: the lines, the cursor, the one
// selection, the undo history and the colour spans. Every change of the text
// goes through the two primitives insertText and removeText; each updates the
// lines, the cursor and the selection, hands the change to the highlighter,
// repaints through the view, emits textChanged() then cursorChanged() and
// records an undo step when asked.
#ifndef VELMORAND_TEXTVIEW_TEXTMODEL_H
#define VELMORAND_TEXTVIEW_TEXTMODEL_H

#include "textview/editrange.h"
#include "textview/linechanges.h"
#include "textview/linestore.h"

#include <QByteArray>
#include <QColor>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <unordered_map>
#include <utility>
#include <vector>

class SyntaxList;
class UndoHistory;

// What the model asks of the window that shows it. A model without a view
// (tests, tools) skips all of it.
class TextView
{
public:
    virtual ~TextView();
    // The number of lines changed: the contents height follows.
    virtual void contentsHeightChanged() = 0;
    // Recomputes the contents width; true when it changed.
    virtual bool updateContentsWidth() = 0;
    // Scrolls the character into view; true when the view moved.
    virtual bool ensureCharVisible(int line, int index) = 0;
    // The same for the end of output appended to a read-only text, which
    // stands only as far right as the character asks for: a view scrolled
    // right for an earlier line comes back to the left edge.
    virtual bool ensureOutputVisible(int line, int index) = 0;
    virtual void paintLine(int line) = 0;
    // paintLine for every line from first to last that is in view.
    virtual void paintLines(int first, int last) = 0;
    // Repaints every visible line.
    virtual void drawContents() = 0;
    // The text changed by one insertion or removal (the lines and the cursor
    // are already the new ones; positions in the range as the primitives
    // give them to the highlighter), or, with null, was replaced whole. Comes
    // before the view is fitted to the edit and repainted.
    virtual void textEdited(const EditRange *range) = 0;
    // The geometry of the NewLine wrap.
    virtual int charWidth() const = 0;
    virtual int visibleWidth() const = 0;
    // A macro command (Undo 0, Redo 1, Cut 2, Copy 3, Paste 4) while learning.
    virtual void recordCommand(int code) = 0;
};

class TextModel : public QObject, public LineSource
{
    Q_OBJECT

public:
    // pasteBuffer: the shared paste buffer, or null for a private one.
    explicit TextModel(QString *pasteBuffer = nullptr, QObject *parent = nullptr);
    ~TextModel() override;

    void setView(TextView *view) { this->view = view; }

    // LineSource (final: loops over the lines of a model call them directly)
    int lineCount() const final { return lines.size(); }
    const QByteArray &line(int index) const final { return lines.at(index); }
    // Whether line() only reads, so that several threads may call it at once
    // while the text stands still.
    bool linesReadOnly() const { return !lines.mayHoldPacked(); }
    int lineLength(int index) const { return int(lines.length(index)); }
    // The line's bytes as they are stored (a packed line stays packed); valid
    // until the text changes.
    QByteArrayView lineView(int index) const { return lines.view(index); }
    // Whether the line is stored packed, as output appended to a read-only
    // text is (tests, benchmarks).
    bool isLinePacked(int index) const { return lines.isPacked(index); }

    // The edit primitives. Text is Latin-1: one byte per character.
    void insertText(const QString &text, bool recordUndo);
    void insertBytes(const QByteArray &text, bool recordUndo);
    void removeText(int line1, int col1, int line2, int col2, bool recordUndo);

    void deleteSelection();
    void setSelection(int anchorLine, int anchorCol, int headLine, int headCol);
    // Drops the selection (repainting its lines); puts "" on the X selection
    // when asked.
    void dropSelection(bool clearXSelection);
    QString selectedText() const { return hasSelection ? selectionText : QString(); }

    void copyText();
    void cutText();
    void pasteText();
    void appendText(const QString &text);
    void clearText();
    void setLines(const QList<QByteArray> &lines, bool lastLineEnded);
    // Replaces the whole text by the bytes split at line feeds: the same as
    // setLines with the pieces, but the lines share the block's memory (hand
    // it over with std::move to spare a copy).
    void setText(QByteArray bytes);
    QString text() const;
    QByteArray textBytes() const;
    void replaceTabsWithSpaces();

    void undoLast();
    void redoLast();
    UndoHistory *undoHistory() const { return history; }

    // The display column of the cursor in its line.
    int cursorColumn() const;
    // The display column at which the character of `index` of the line begins
    // (the line's width for an index at or past its end). Long lines keep
    // checkpoints, so the end of a growing line is found without walking it.
    int displayColumnOf(int line, int index) const;
    // Where a walk along the line may start to reach `column`: the last
    // checkpoint (index, display column) at or before it; (0, 0) for lines
    // without checkpoints.
    std::pair<int, int> columnCheckpoint(int line, int column) const;
    // The index of the first tab of the line at or after `from`, or -1. A long
    // line with checkpoints reads only the pieces between them that hold tabs.
    int nextTab(int line, int from) const;
    // The bytes walked so far to find display columns (kept for inspection:
    // tests and benchmarks see how the walking grows with the text).
    qint64 columnBytesWalked() const { return walkedBytes; }
    int cursorLineNumber() const { return cursorLine + 1; }
    // Clamps cursorCol to the length of its line.
    void clampCursor();

    // Cursor motion and selection. Keys, the mouse, search, go to line and
    // macro replay move the cursor and select through these; none of them
    // repaints the cursor's lines, which the caller does once it is done.
    enum Motion {
        CharLeft, // one character left, to the end of the line above at index 0
        CharRight, // one character right, to the start of the line below at the end
        WordLeft, // CharLeft, then to the first character of the word there or before
        WordRight, // to the first character of the next word, over empty lines
        LineUp, // one line up or down at the same display column
        LineDown,
        LineStart,
        LineEnd,
        TextStart,
        TextEnd,
        PageUp, // pageLines lines up or down, to index 0
        PageDown
    };
    void moveCursor(Motion motion, int pageLines = 0);
    // Puts the cursor at (line, col): the line is clamped to the text; the
    // column may lie past the line's end (vertical moves keep a column).
    void setCursor(int line, int col);
    // Selects from the anchor to the head and puts the cursor at the head; the
    // old selection loses its highlight first. Equal ends select nothing and
    // put "" on the X selection.
    void select(int anchorLine, int anchorCol, int headLine, int headCol);
    // The start of a selection by the mouse: anchor and head at the cursor,
    // nothing selected, "" on the X selection.
    void anchorAtCursor();
    // Selects the word (letters, digits and "_") around the cursor and puts the
    // cursor at its end; false when there is no word there.
    bool selectWordAtCursor();
    // Selects a whole line with its line feed: the cursor at its start, the
    // head at the start of the next line or, on the last line, at its end (the
    // selection text still ends with the line feed).
    void selectLine(int line);

    // Raised by every change of the text (each primitive and every load): the
    // text is unchanged as long as the number stays the same.
    quint64 revision() const { return revisionNumber; }
    // The lines changed since markLines(), for a reader that keeps a copy of
    // the text (the editor's backups); not known before the first mark nor
    // after the whole text was replaced.
    const LineChanges &lineChanges() const { return changes; }
    void markLines() { changes.mark(lineCount()); }

    // Syntax colouring. setSyntax returns true when the text was empty and not
    // null (the widget then also takes white as its own background).
    bool setSyntax(const QString &syntaxText);
    void setSyntaxHighlighting(bool on);
    SyntaxList *syntaxList() const { return syntax; }

    QString *pasteBuffer() const { return paste; }

    // State read and written by the widget, its keys and its mouse.
    bool readOnly = false;
    int cursorLine = 0;
    int cursorCol = 0;
    bool highlightOn = false;
    int anchorLine = 0;
    int anchorCol = 0;
    int headLine = 0;
    int headCol = 0;
    bool hasSelection = false;
    QString selectionText;
    QColor backgroundColor;
    QColor textColor;
    bool learning = false;
    int tabMode = 0; // 0 Stops, 1 Emulate, 2 Space
    int tabColumns = 2; // at least 1
    int wrapMode = 0; // 0 None, 1 NewLine, 2 Continuous

public Q_SLOTS:
    // The X selection changed owner: a selection whose text is no longer there
    // is dropped.
    void selectionChanged();

Q_SIGNALS:
    void textChanged();
    void cursorChanged();

private:
    void insertInternal(const QByteArray &text, bool recordUndo, bool mayWrap);
    // Takes the newest step off the undo (undo) or redo list and reverses or
    // repeats it, with the pair of a grouped removal.
    void replay(bool undo);
    void newLineWrap();
    // After an edit: the view learns the new height (when lines came or went)
    // and width and shows the cursor; true when that scrolled or resized it.
    bool fitViewToEdit(bool linesChanged);
    // Hands an insertion or removal to the highlighter, when it is on.
    void highlightEdit(const EditRange &range);
    // Tells the view, when there is one, of an edit (null: a new text).
    void notifyEdit(const EditRange *range);
    void highlight(const EditRange *range);
    // The colouring of output appended to a read-only text: complete lines
    // are coloured at once; a long unfinished last line only each time it has
    // doubled, and once the output pauses, so that a flood on one line costs
    // linear time.
    void highlightAppend(int startLine, int startCol, const QByteArray &text, bool newLines);
    // Hands an append whose colouring was put off to the highlighter.
    void flushAppendHighlight();
    // Drops what is remembered about the lines' display columns.
    void forgetColumns()
    {
        if (!checkpoints.empty())
            checkpoints.clear();
    }
    // Keeps the checkpoints right after an edit: those before it stay, those
    // of the text behind it move with that text, and the lines below move
    // with the line count. The walk is as long as the edit, not the line.
    void columnsEdited(const EditRange &range);
    // A display column remembered: the character of `index` begins at
    // `column`; tabBefore tells whether a tab stands between the checkpoint
    // before and this one.
    struct Checkpoint
    {
        int index;
        int column;
        bool tabBefore;
    };
    // The checkpoints of a long line, extended as far as it now reaches.
    const std::vector<Checkpoint> &checkpointsOf(int line) const;
    void paintSelectionLines(int anchor, int head);
    // Puts the earlier of two positions first and clamps both columns to
    // their lines (which must exist).
    void orderRange(int &startLine, int &startCol, int &endLine, int &endCol) const;
    // The bytes of an ordered range, a line feed between its lines.
    QByteArray rangeBytes(int startLine, int startCol, int endLine, int endCol) const;
    QString buildSelectionText(int line1, int col1, int line2, int col2) const;
    void recordCommand(int code);
    void textReplaced();
    void wordLeft();
    void wordRight();

    LineStore lines;
    // Set while appendText feeds a read-only text: its complete lines are
    // stored packed.
    bool packAppends = false;
    // An append not yet coloured: one insertion at the end of the text.
    bool appendPending = false;
    EditRange pendingAppend;
    int colouredLength = 0; // the last line's length when it was last coloured
    QTimer appendHighlightTimer;
    // Display-column checkpoints of the long lines asked about, by line:
    // about every checkpointStep characters from the line's start. A few bytes
    // for every 4096 of a line; kept through edits (columnsEdited) until a new
    // tab width or a new text.
    mutable int checkpointTabs = 0;
    mutable std::unordered_map<int, std::vector<Checkpoint>> checkpoints;
    mutable qint64 walkedBytes = 0;
    LineChanges changes;
    TextView *view = nullptr;
    UndoHistory *history = nullptr;
    SyntaxList *syntax = nullptr;
    QString *paste = nullptr;
    bool ownsPaste = false;
    quint64 revisionNumber = 0;
};

#endif
