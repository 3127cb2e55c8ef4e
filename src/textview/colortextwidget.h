// The one text widget of the system: the editing area of every editor window
// and the read-only output pane of the captured-command window. The text, the
// cursor, the selection, undo and the colour spans live in a TextModel; this
// widget shows them, scrolls, and turns keys and the mouse into model edits.
//
// Painting: every visible line is composed, cell by cell (display column x
// character width), into a viewport-sized backing image, and only paintEvent
// copies that image to the screen. paintLine and drawContents note what must
// be composed and schedule the update. In word-wrap mode Continuous a line
// wider than the window shows in rows (wraprows.h), each composed like a line.
// Output that arrives faster than the screen shows it is painted once a
// display frame: the updates it asks for wait for the frame's timer.
#ifndef VELMORAND_TEXTVIEW_COLORTEXTWIDGET_H
#define VELMORAND_TEXTVIEW_COLORTEXTWIDGET_H

#include "textview/textmodel.h"

#include <QAbstractScrollArea>
#include <QElapsedTimer>
#include <QFont>
#include <QImage>
#include <QRegion>
#include <QTimer>

#include <array>
#include <memory>
#include <utility>
#include <vector>

class GlyphCells;
class KeystrokeList;
class MacroRecorder;
class QMouseEvent;
class QuietScrollBar;
class RowMap;
class SearchReplace;
class SyntaxList;
class WrapRowList;
struct Keystroke;
struct ReplaceRequest;

class ColorTextWidget : public QAbstractScrollArea, private TextView
{
    Q_OBJECT

public:
    // name: the object name; syntaxText: the syntax (null, empty or rules);
    // pasteBuffer: the shared paste buffer, or null for a private one.
    ColorTextWidget(QWidget *parent, const char *name, const QString &syntaxText,
                    QString *pasteBuffer);
    ~ColorTextWidget() override;

    TextModel *model() const { return text_; }

    // --- Line model, selection and editing -----------------------------------
    void setReadOnly(bool on) { text_->readOnly = on; }
    bool isReadOnly() const { return text_->readOnly; }
    int lineCount() const { return text_->lineCount(); }
    const QByteArray &line(int index) const { return text_->line(index); }
    int lineLength(int index) const { return text_->lineLength(index); }

    void insertText(const QString &text, bool recordUndo) { text_->insertText(text, recordUndo); }
    void removeText(int line1, int col1, int line2, int col2, bool recordUndo)
    {
        text_->removeText(line1, col1, line2, col2, recordUndo);
    }
    void deleteSelection() { text_->deleteSelection(); }
    void setSelection(int anchorLine, int anchorCol, int headLine, int headCol)
    {
        text_->setSelection(anchorLine, anchorCol, headLine, headCol);
    }
    // Appends at the end of the text. Output appended to a read-only text is
    // shown at the display's pace: however many chunks arrive, the view and
    // its scroll bars are repainted at most once a frame.
    void appendText(const QString &text);
    void clearText() { text_->clearText(); }
    void setLines(const QList<QByteArray> &lines, bool lastLineEnded)
    {
        text_->setLines(lines, lastLineEnded);
    }
    // Loads a whole file's bytes at once (split at line feeds; a final line feed
    // gives an empty last line), the lines sharing the block's memory.
    void setTextBytes(QByteArray bytes) { text_->setText(std::move(bytes)); }
    QString text() const { return text_->text(); }
    QByteArray textBytes() const { return text_->textBytes(); }
    void replaceTabsWithSpaces() { text_->replaceTabsWithSpaces(); }
    int tabStyle() const { return text_->tabMode; }
    void setTabStyle(int mode) { text_->tabMode = mode; }
    int tabWidth() const { return text_->tabColumns; }
    int tabStops() const { return text_->tabColumns; }
    QString selectedText() const { return text_->selectedText(); }
    bool hasSelectedText() const { return text_->hasSelection; }
    int cursorColumn() const { return text_->cursorColumn(); }
    int cursorLineNumber() const { return text_->cursorLineNumber(); }
    int cursorLine() const { return text_->cursorLine; }
    int cursorCol() const { return text_->cursorCol; }
    // Moves the cursor (line clamped to the text) without touching the
    // selection, repainting the old and the new cursor line.
    void setCursorPosition(int line, int col);
    int wordWrapping() const { return text_->wrapMode; }
    bool syntaxHighlighting() const { return text_->highlightOn; }
    int fontId() const { return fontIndex; }
    int fontPointSize() const { return textFont.pointSize(); }
    bool parenMatching() const { return parenMatchOn; }
    QFont editorFont() const { return textFont; }

    // --- Display ---------------------------------------------------------------
    int lineHeight() const { return lineHeight_; }
    int charWidth() const override { return charWidth_; }
    QByteArray expandLine(const QByteArray &line) const;
    int displayColumn(const QByteArray &line, int index) const;
    int charIndex(const QByteArray &line, int column) const;
    void paintLine(int line) override;
    void paintLines(int first, int last) override;
    void drawContents() override;
    bool updateContentsWidth() override;
    void setEditorFont(const QString &family, int pointSize, int fontIndex);
    void setTabWidth(int columns);
    bool ensureCharVisible(int line, int index) override;
    QColor backgroundColor() const { return text_->backgroundColor; }
    QColor textColor() const { return text_->textColor; }
    // The backing image with everything pending composed (tests, benchmarks).
    const QImage &backingImage();

    // The scroll-view geometry over the scroll bars: the contents are
    // contentsWidth() by contentsHeight() pixels, of which the viewport shows
    // the part from (contentsX(), contentsY()).
    int contentsX() const;
    int contentsY() const;
    int contentsWidth() const { return contentsW; }
    int contentsHeight() const { return contentsH; }
    int visibleWidth() const override;
    int visibleHeight() const;
    void resizeContents(int width, int height);
    void setContentsPos(int x, int y);
    void scrollBy(int dx, int dy);
    // Scrolls so that the contents point (x, y) lies in view with the margins.
    void ensureVisible(int x, int y, int xMargin, int yMargin);
    // The text position under a viewport point (line may lie outside the text).
    void positionAt(const QPoint &viewportPoint, int *line, int *column) const;

    // --- Syntax colouring ------------------------------------------------------
    void setSyntax(const QString &syntaxText);
    void setSyntaxHighlighting(bool on);
    SyntaxList *syntaxList() const { return text_->syntaxList(); }

    // --- Word wrap and parenthesis matching --------------------------------------
    // 0 None, 1 NewLine (typing past the right edge breaks the line), 2
    // Continuous (lines wider than the window show in several rows); any other
    // value selects None.
    void setWordWrapping(int mode);
    // The cells of text in a row in Continuous mode: the viewport less the left
    // margin and the cell of the wrap sign, at least 1.
    int rowWidth() const;
    // The rows of the lines in view in Continuous mode (empty in the others).
    const WrapRowList &wrapRowList() const;
    // The one mapping between lines and rows (the identity outside Continuous
    // mode), which painting, the cursor, the mouse and scrolling ask: the row
    // (from the top of the text) at which a line begins, how many rows it
    // takes, and the line shown in a row.
    const RowMap &rowMap() const { return *rows; }
    int firstRowOf(int line) const;
    int rowCountOf(int line) const;
    int lineAtRow(int row) const;
    // Parenthesis matching: while on, every cursor change looks at the
    // character before the cursor and makes a bracket there blink together
    // with its partner.
    void setParenMatching(bool on);

    // --- Search and replace, go to line -------------------------------------------
    // Searches from (startLine, startCol) and selects the match, the cursor at
    // its end: 0 when found, -1 otherwise. With askWrap, a search that reaches
    // the end (the start, in reverse) asks whether to go on from the other end
    // and says when nothing was found. An empty match found (or replaced) last
    // right at the start is passed over, so that repeated searches walk on.
    int searchText(const QString &pattern, int startLine, int startCol, bool reverse,
                   bool caseSensitive, bool regularExpression, bool askWrap);
    // Replaces the next match from the cursor (direction 0 or 1) or every match
    // of the text (direction 2) by the request's replacement.
    void replaceWith(const ReplaceRequest *request);
    // Goes to a line by its number as typed (1 for the first line) and selects
    // it with its line feed; a number outside the text changes nothing.
    void moveToLine(const QString &lineNumber);
    SearchReplace *searchReplace() const { return searchReplace_.get(); }

    // --- Keyboard macros ---------------------------------------------------------
    // The widget's macro: what learning records, what replay runs.
    KeystrokeList *keystrokes() const { return keystrokes_.get(); }
    bool isLearning() const { return text_->learning; }
    // Where learning records keys and commands: the widget's own macro unless
    // another recorder is set (not owned; null keeps nothing).
    void setMacroRecorder(MacroRecorder *recorder) { this->recorder = recorder; }

    // --- Keyboard --------------------------------------------------------------
    // Handles one key given as (key code, character code, state) (see keys.h);
    // false when the key is not the widget's (the event is then ignored).
    bool handleKey(int key, int ascii, int state);
    void insertNewline(bool autoIndent);

    // State of the display, the mouse and the later features.
    bool parenMatchOn = false;
    bool parenFound = false;
    int openParenLine = -1;
    int openParenCol = -1;
    int closeParenLine = -1;
    int closeParenCol = -1;
    QTimer blinkTimer;
    bool blinkOn = false;
    bool dragging = false;
    bool buttonReleased = true;
    bool resizing = false;
    bool hScrollOn = false;
    bool vScrollOn = false;

public Q_SLOTS:
    void undoLast() { text_->undoLast(); }
    void redoLast() { text_->redoLast(); }
    void copyText() { text_->copyText(); }
    void cutText() { text_->cutText(); }
    void pasteText() { text_->pasteText(); }
    void insertCtrlChar();
    // The Find dialog, then a search from the cursor.
    void findText();
    // The newest find again, from the cursor.
    void findAgain();
    // The Replace dialog, then the replacement.
    void replaceText();
    // The newest replacement again.
    void replaceAgain();
    // The Goto Line dialog.
    void gotoLine();
    // Starts learning a new macro (the old one is dropped), or ends learning.
    void learnFinishKeys();
    // Ends learning and empties the macro.
    void cancelLearn();
    // Runs the macro: its keys through the key handler, its commands through
    // their slots. Nothing while learning.
    void replayKeys();
    // The "Load Macro" list; the chosen file replaces the macro.
    void loadMacro();
    // Saves the macro under a name asked for.
    void saveMacro();
    void repaintVisible(int first, int last);
    void selectionChanged() { text_->selectionChanged(); }
    void HScrollBarChanged(int value);
    void VScrollBarChanged(int value);
    void scrollUp();
    void scrollDown();
    void scrollLeft();
    void scrollRight();
    // Ends a bracket blink and, while matching is on, looks for a new pair.
    void matchParen();
    // One blink step of the pair.
    void paintMatchParen();

Q_SIGNALS:
    void cursorChanged();
    void textChanged();
    void macroSet(bool on);
    void rightClick(QMouseEvent *event);

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    // TextView
    void contentsHeightChanged() override;
    void textEdited(const EditRange *range) override;
    bool ensureOutputVisible(int line, int index) override;
    void recordCommand(int code) override;

    void recordKeystroke(int key, int ascii, int state);
    bool isRecording() const;
    void replayCommand(const Keystroke &entry);

    // searchText from the cursor, asking at the end of the text.
    int searchFromCursor(const QString &pattern, bool reverse, bool caseSensitive,
                         bool regularExpression);
    void showMatch(int line, int col, int length);
    void textNotFound();
    void replaceAll(const ReplaceRequest &request);
    // Many edits in a row (Replace All): the view follows once, at the end.
    void beginBulkEdit();
    void endBulkEdit();
    void finishKey(int oldLine, int oldCol, bool extendSelection, int key, int ascii, int state);
    void typingSelectionRule();
    void backspaceAction();

    void placeCursor(const QPoint &pos);
    void dragSelect(QMouseEvent *event);
    void startScrollTimer(std::unique_ptr<QTimer> &timer, bool &on,
                          void (ColorTextWidget::*slot)());
    void stopScrollTimer(std::unique_ptr<QTimer> &timer, bool &on);
    void dragScrollStep(int dx, int dy);

    void updateScrollBars();
    void resizeBacking();
    // Lays out the rows of the lines in view (Continuous mode) and sets the
    // contents height from the rows; a change of any line's rows repaints the
    // view.
    void layoutRows();
    // The first and the last line that show in the view (clamped to the text).
    std::pair<int, int> linesInView() const;
    void composePending();
    // The rows firstRow..lastRow (from the line's first row) of a line.
    void composeLine(class QPainter &painter, int line, int firstRow, int lastRow);
    // One row of a line: the display columns from rowStart up to rowEnd,
    // drawn at viewport y with display column 0 at viewport x originX; true
    // when the cursor is drawn in it.
    bool composeRow(QPainter &painter, int line, int y, int originX, int rowStart, int rowEnd);
    void drawWrapSign(QPainter &painter, int y);
    QColor viewportBackground() const;
    // Makes the colour the background of the widget and of its viewport.
    void setWidgetBackground(const QColor &color);
    void scheduleLine(int line);
    void scheduleRows(int line, int firstRow, int lastRow);
    // The selection's ends, the earlier first: line and column of each.
    std::array<int, 4> orderedSelection() const;
    // Every repaint of the viewport is asked for here: at once, or with the
    // next frame while output is paced.
    void updateViewport(const QRect &rect);
    void updateViewport() { updateViewport(viewport()->rect()); }
    // Shows what paced output changed once a frame has passed since the last.
    void paceFrame();
    void showFrame();

    TextModel *text_;
    QFont textFont;
    int fontIndex = 4;
    int lineHeight_ = 1;
    int charWidth_ = 1;
    int ascent_ = 0;
    int contentsW = 0;
    int contentsH = 0;
    std::unique_ptr<QTimer> hScrollTimer;
    std::unique_ptr<QTimer> vScrollTimer;
    // The rows of the lines in view and of those at the end of the text,
    // kept from one layout to the next and through edits.
    std::unique_ptr<RowMap> rows;
    std::unique_ptr<SearchReplace> searchReplace_;
    std::unique_ptr<KeystrokeList> keystrokes_;
    MacroRecorder *recorder = nullptr;
    // The empty match found or replaced last, passed over by the next search
    // from the same place while the text is unchanged.
    int emptyMatchLine = -1;
    int emptyMatchCol = 0;
    quint64 emptyMatchRevision = 0;
    int lastMatchLength = 0;
    int bulkEdits = 0;

    QImage backing;
    std::unique_ptr<GlyphCells> cells;
    QuietScrollBar *hBar = nullptr;
    QuietScrollBar *vBar = nullptr;
    // Set while output is appended: repaints wait for the next frame.
    bool pacingOutput = false;
    QRegion pacedRegion; // of the viewport, to update with the next frame
    QTimer frameTimer;
    QElapsedTimer sinceFrame; // since the last frame was shown
    bool fullPending = true;
    // Rows first..last (from the line's first row) of a line to compose.
    struct PendingRows
    {
        int line;
        int first;
        int last;
    };
    std::vector<PendingRows> pendingLines;
    // The rows of a wrapped line that edits laid out anew since the last
    // composition (the rows behind them show the same text as before): a
    // repaint of that line composes these and the rows of the cursor, the
    // bracket cells and the selection.
    PendingRows editedRows{-1, 0, -1};
    // Where the cursor was composed last: line and row of the line.
    int cursorShownLine = -1;
    int cursorShownRow = 0;
    // Per-line scratch, reused.
    std::vector<int> cellStyle;
    std::vector<unsigned char> cellGlyph;
    std::vector<int> columnOf;
    // Where the walk over the line stopped, for the next row of the line.
    int walkIndex = 0;
    int walkColumn = 0;
};

#endif
