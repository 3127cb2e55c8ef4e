#include "textview/colortextwidget.h"

#include "textview/displaycolumns.h"
#include "textview/glyphcells.h"
#include "textview/keystrokelist.h"
#include "textview/macrorecorder.h"
#include "textview/parenmatch.h"
#include "textview/searchreplace.h"
#include "textview/syntax.h"
#include "textview/wraprows.h"
#include "textview/x11colors.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>

namespace {

const int leftMargin = 4; // display column c begins at contents x 4 + c * charWidth
const int widthSlack = 7; // added to the computed contents width
const int darkLimit = 383; // a background with red + green + blue below this is dark

bool isDark(const QColor &color)
{
    return color.red() + color.green() + color.blue() < darkLimit;
}

// The background of selected cells: gray ORed into a dark background, ANDed
// into a light one, so the selection lightens the one and darkens the other.
QColor selectedBackground(const QColor &background)
{
    const QRgb gray = QColor(Qt::gray).rgb();
    const QRgb rgb = background.rgb();
    return QColor::fromRgb(isDark(background) ? (rgb | gray) : (rgb & gray));
}

} // namespace

// A scroll bar that repaints only what changes. A text of many lines changes
// the range with every added line while the slider stays on the same pixels,
// and repainting the whole bar each time would cost more than the edit. While
// its widget paces output it shows changes only with the widget's next frame.
class QuietScrollBar : public QScrollBar
{
public:
    QuietScrollBar(Qt::Orientation orientation, const bool &paced)
        : QScrollBar(orientation)
        , paced(paced)
    { }

    // Repaints the parts that look different from what the bar shows.
    void showChanges()
    {
        const QRegion dirty = changedParts();
        if (dirty.isEmpty())
            return;
        update(dirty);
        shown = current();
    }

protected:
    void sliderChange(SliderChange) override
    {
        if (!paced)
            showChanges();
    }

    void paintEvent(QPaintEvent *event) override
    {
        QScrollBar::paintEvent(event);
        // A paint for another reason (an expose, a new size) while changes
        // wait for a frame may leave a mix of old and new on the screen: the
        // next frame paints the bar whole.
        if (!changedParts().isEmpty())
            shown.ends = -1;
    }

private:
    // The slider and which ends of the range the value stands at: the arrows
    // may look different there.
    struct Looks
    {
        QRect slider;
        int ends = -1; // -1: unknown
    };

    QRect part(const QStyleOptionSlider &option, QStyle::SubControl control) const
    {
        return style()->subControlRect(QStyle::CC_ScrollBar, &option, control, this);
    }

    Looks current() const
    {
        QStyleOptionSlider option;
        initStyleOption(&option);
        return {part(option, QStyle::SC_ScrollBarSlider),
                (value() == minimum() ? 1 : 0) | (value() == maximum() ? 2 : 0)};
    }

    // Where the bar as it is differs from what it shows.
    QRegion changedParts() const
    {
        if (shown.ends < 0)
            return rect();
        const Looks now = current();
        QRegion dirty;
        if (now.slider != shown.slider)
            dirty = QRegion(now.slider) | shown.slider;
        if (now.ends != shown.ends) {
            QStyleOptionSlider option;
            initStyleOption(&option);
            dirty |= QRegion(part(option, QStyle::SC_ScrollBarSubLine))
                    | part(option, QStyle::SC_ScrollBarAddLine);
        }
        return dirty;
    }

    const bool &paced;
    Looks shown; // what the bar shows once the updates asked for are painted
};

namespace {

// The cell width: the widest of the characters that are drawn (printable
// Latin-1). maxWidth() would count every glyph of the font, and a monospace
// font with a few wide symbols (as a fallback may be) would spread all the
// cells apart.
int cellWidthOf(const QFontMetrics &metrics)
{
    int widest = 1;
    for (int code = 32; code < 256; ++code) {
        if (code < 127 || code >= 160)
            widest = qMax(widest, metrics.horizontalAdvance(QChar(code)));
    }
    return widest;
}

} // namespace

ColorTextWidget::ColorTextWidget(QWidget *parent, const char *name, const QString &syntaxText,
                                 QString *pasteBuffer)
    : QAbstractScrollArea(parent)
    , text_(new TextModel(pasteBuffer, this))
    , rows(new RowMap(*text_))
    , searchReplace_(new SearchReplace(this))
    , keystrokes_(new KeystrokeList(this))
    , recorder(keystrokes_.get())
    , cells(new GlyphCells)
{
    if (name)
        setObjectName(QString::fromLatin1(name));
    text_->setView(this);
    connect(text_, &TextModel::textChanged, this, &ColorTextWidget::textChanged);
    connect(text_, &TextModel::cursorChanged, this, &ColorTextWidget::cursorChanged);

    setFocusPolicy(Qt::StrongFocus);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setAutoFillBackground(false);
    hBar = new QuietScrollBar(Qt::Horizontal, pacingOutput);
    vBar = new QuietScrollBar(Qt::Vertical, pacingOutput);
    setHorizontalScrollBar(hBar);
    setVerticalScrollBar(vBar);
    frameTimer.setSingleShot(true);
    frameTimer.setTimerType(Qt::PreciseTimer);
    connect(&frameTimer, &QTimer::timeout, this, &ColorTextWidget::showFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    resizeContents(width(), height());

    setSyntax(syntaxText);
    setEditorFont(QStringLiteral("Courier"), 12, 4);
    setTabWidth(2);
    text_->tabMode = 0;

    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this,
            &ColorTextWidget::HScrollBarChanged);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this,
            &ColorTextWidget::VScrollBarChanged);
    connect(this, &ColorTextWidget::cursorChanged, this, &ColorTextWidget::matchParen);
    connect(&blinkTimer, &QTimer::timeout, this, &ColorTextWidget::paintMatchParen);

    setFocus();
}

ColorTextWidget::~ColorTextWidget()
{
    // The model calls back into the view while it is taken down with the
    // children; it must not find this half-destroyed widget.
    text_->setView(nullptr);
}

void ColorTextWidget::contentsHeightChanged()
{
    if (bulkEdits)
        return;
    const QScopedValueRollback<bool> guard(resizing, true);
    layoutRows(); // the rows of the lines now in view give the height
}

void ColorTextWidget::textEdited(const EditRange *range)
{
    // Many edits in a row: the lines in view are laid out once, at the end.
    if (bulkEdits) {
        rows->clear();
        editedRows.line = -1;
        return;
    }
    if (rows->edited(range) && rows->wraps()) {
        // The lines below the edit moved: the view is composed anew.
        layoutRows();
        fullPending = true;
        pendingLines.clear();
        updateViewport();
        editedRows.line = -1;
        return;
    }
    const RowMap::RowRange &laidOut = rows->changedRows();
    if (laidOut.line < 0) {
        editedRows.line = -1;
    } else if (editedRows.line == laidOut.line) {
        editedRows.first = qMin(editedRows.first, laidOut.first);
        editedRows.last = qMax(editedRows.last, laidOut.last);
    } else {
        editedRows = {laidOut.line, laidOut.first, laidOut.last};
    }
}

bool ColorTextWidget::isRecording() const
{
    return text_->learning && recorder;
}

void ColorTextWidget::recordCommand(int code)
{
    if (isRecording())
        recorder->addCommand(code);
}

void ColorTextWidget::recordKeystroke(int key, int ascii, int state)
{
    if (isRecording())
        recorder->addKeystroke(key, ascii, state);
}

void ColorTextWidget::setCursorPosition(int line, int col)
{
    const int oldLine = text_->cursorLine;
    text_->setCursor(line, col);
    if (oldLine != text_->cursorLine)
        paintLine(oldLine);
    paintLine(text_->cursorLine);
}

// ---------------------------------------------------------------------------
// Display columns

QByteArray ColorTextWidget::expandLine(const QByteArray &line) const
{
    return ::expandLine(line, text_->tabColumns);
}

int ColorTextWidget::displayColumn(const QByteArray &line, int index) const
{
    return ::displayColumn(line, index, text_->tabColumns);
}

int ColorTextWidget::charIndex(const QByteArray &line, int column) const
{
    return ::charIndex(line, column, text_->tabColumns);
}

// ---------------------------------------------------------------------------
// Scroll-view geometry

int ColorTextWidget::contentsX() const
{
    return horizontalScrollBar()->value();
}

int ColorTextWidget::contentsY() const
{
    return verticalScrollBar()->value();
}

int ColorTextWidget::visibleWidth() const
{
    return viewport()->width();
}

int ColorTextWidget::visibleHeight() const
{
    return viewport()->height();
}

void ColorTextWidget::updateScrollBars()
{
    const int vw = visibleWidth();
    const int vh = visibleHeight();
    QScrollBar *h = horizontalScrollBar();
    QScrollBar *v = verticalScrollBar();
    auto set = [](QScrollBar *bar, int page, int single, int maximum) {
        if (bar->pageStep() != page)
            bar->setPageStep(page);
        if (bar->singleStep() != single)
            bar->setSingleStep(single);
        if (bar->maximum() == maximum && bar->minimum() == 0)
            return;
        // The scroll area lays out its children again on every range change,
        // which repaints the frame and both bars; the bars are always shown, so
        // the range changes quietly. A position that the new range moves is
        // still reported.
        const int before = bar->value();
        {
            const QSignalBlocker blocker(bar);
            bar->setRange(0, maximum);
        }
        if (bar->value() != before)
            Q_EMIT bar->valueChanged(bar->value());
    };
    set(h, qMax(1, vw), charWidth_, qMax(0, contentsW - vw));
    set(v, qMax(1, vh), lineHeight_, qMax(0, contentsH - vh));
}

void ColorTextWidget::resizeContents(int width, int height)
{
    contentsW = qMax(0, width);
    contentsH = qMax(0, height);
    updateScrollBars();
}

void ColorTextWidget::setContentsPos(int x, int y)
{
    horizontalScrollBar()->setValue(x);
    verticalScrollBar()->setValue(y);
}

void ColorTextWidget::scrollBy(int dx, int dy)
{
    setContentsPos(contentsX() + dx, contentsY() + dy);
}

void ColorTextWidget::ensureVisible(int x, int y, int xMargin, int yMargin)
{
    const int pw = visibleWidth();
    const int ph = visibleHeight();
    int left = contentsX();
    int top = contentsY();
    if (pw < xMargin * 2)
        xMargin = pw / 2;
    if (ph < yMargin * 2)
        yMargin = ph / 2;
    if (contentsW <= pw) {
        xMargin = 0;
        left = 0;
    }
    if (contentsH <= ph) {
        yMargin = 0;
        top = 0;
    }
    if (x < left + xMargin)
        left = x - xMargin;
    else if (x >= left + pw - xMargin)
        left = x - pw + xMargin;
    if (y < top + yMargin)
        top = y - yMargin;
    else if (y >= top + ph - yMargin)
        top = y - ph + yMargin;
    left = qBound(0, left, qMax(0, contentsW - pw));
    top = qBound(0, top, qMax(0, contentsH - ph));
    setContentsPos(left, top);
}

void ColorTextWidget::positionAt(const QPoint &p, int *line, int *column) const
{
    // Integer division as the C++ operator does it, toward zero.
    int rowStart = 0;
    *line = rows->lineAtRow((p.y() + contentsY()) / lineHeight_, &rowStart);
    *column = rowStart + qMax(0, (p.x() + contentsX() + charWidth_ / 2 - leftMargin) / charWidth_);
}

// ---------------------------------------------------------------------------
// The row layer

int ColorTextWidget::rowWidth() const
{
    return qMax(1, (visibleWidth() - leftMargin) / charWidth_ - 1);
}

const WrapRowList &ColorTextWidget::wrapRowList() const
{
    return rows->records();
}

int ColorTextWidget::firstRowOf(int line) const
{
    return rows->firstRowOf(line);
}

int ColorTextWidget::rowCountOf(int line) const
{
    return rows->rowCountOf(line);
}

int ColorTextWidget::lineAtRow(int row) const
{
    return rows->lineAtRow(row);
}

void ColorTextWidget::layoutRows()
{
    rows->setWrapping(text_->wrapMode == 2, rowWidth());
    const QScopedValueRollback<bool> guard(resizing, true);
    const int lh = lineHeight_;
    if (!rows->wraps()) {
        resizeContents(contentsW, lh * rows->rowCount());
        return;
    }
    // Setting the height may move a view that stood near the bottom, and the
    // lines in view with it: then once more for those.
    for (int pass = 0; pass < 3; ++pass) {
        const int top = contentsY();
        const int bottom = top + visibleHeight();
        // The line just above the view may show its lower rows at its top;
        // every line above that one counts as one row.
        const int first = qMax(0, top / lh - 1);
        rows->start();
        int extra = 0;
        for (int l = first; l < lineCount(); ++l) {
            if (l > first && lh * (l + extra) > bottom)
                break;
            extra += rows->layOut(l);
        }
        // The rows of the lines at the end of the text count too, wherever the
        // view stands: the scroll range then ends at the text's last row and
        // no longer shrinks under a view that reaches the end.
        const int wanted = 2 * (visibleHeight() / lh + 1);
        int tailCount = 0;
        for (int l = lineCount() - 1; l >= 0 && tailCount < wanted; --l)
            tailCount += rows->layOut(l) + 1;
        if (rows->finish()) {
            fullPending = true;
            pendingLines.clear();
            updateViewport();
        }
        resizeContents(contentsW, lh * rows->rowCount());
        if (contentsY() == top)
            break;
    }
}

bool ColorTextWidget::updateContentsWidth()
{
    if (bulkEdits)
        return false;
    const int first = contentsY() / lineHeight_;
    const int last = first + visibleHeight() / lineHeight_;
    int w = visibleWidth() - leftMargin;
    if (!rows->wraps()) {
        const int end = qMin(last, lineCount() - 1);
        for (int l = first; l <= end; ++l)
            w = qMax(w, text_->displayColumnOf(l, lineLength(l)) * charWidth_);
    }
    w += widthSlack;
    const bool changed = w != contentsW;
    resizing = true;
    resizeContents(w, contentsH);
    resizing = false;
    return changed;
}

bool ColorTextWidget::ensureCharVisible(int line, int index)
{
    if (bulkEdits)
        return false;
    const int x = contentsX();
    const int y = contentsY();
    const QScopedValueRollback<bool> guard(resizing, true);
    const int l = qBound(0, line, lineCount() - 1);
    if (!rows->wraps()) {
        ensureVisible(text_->displayColumnOf(l, index) * charWidth_, firstRowOf(l) * lineHeight_,
                      charWidth_, lineHeight_);
    } else {
        // In a line taller than the view, a character whose row shows (with
        // the margins) needs no scroll: the view stays where the user types.
        const int lh = lineHeight_;
        if (rows->hasRows(l) && rows->rowCountOf(l) * lh > visibleHeight()) {
            const int top
                    = lh * (firstRowOf(l) + rows->rowOfColumn(l, text_->displayColumnOf(l, index)));
            if (top >= y + lh && top < y + visibleHeight() - lh)
                return false;
        }
        // The last row of the line comes into view. Where a line lands depends
        // on the rows of the lines in view, which a scroll changes: scroll
        // again until it stays.
        for (int pass = 0; pass < 8; ++pass) {
            if (!rows->hasRows(l))
                layoutRows();
            const int before = contentsY();
            ensureVisible(0, lineHeight_ * (rows->firstRowOf(l) + rows->rowCountOf(l) - 1),
                          charWidth_, lineHeight_);
            if (contentsY() == before)
                break;
            layoutRows();
        }
        // A line of more rows than the view holds can leave the character's
        // own row out of view: then that row comes into view.
        const int column = text_->displayColumnOf(l, index);
        for (int pass = 0; pass < 4; ++pass) {
            if (!rows->hasRows(l))
                break;
            const int top = lineHeight_ * (firstRowOf(l) + rows->rowOfColumn(l, column));
            if (top >= contentsY() && top + lineHeight_ <= contentsY() + visibleHeight())
                break;
            const int before = contentsY();
            ensureVisible(0, top, charWidth_, lineHeight_);
            if (contentsY() == before)
                break;
            layoutRows();
        }
    }
    return contentsX() != x || contentsY() != y;
}

bool ColorTextWidget::ensureOutputVisible(int line, int index)
{
    if (bulkEdits)
        return false;
    const int x = contentsX();
    // Where the view would stand from its left edge: a column that shows
    // there needs no sideways scroll, whatever an earlier line needed.
    if (x > 0 && !rows->wraps()
        && text_->displayColumnOf(qBound(0, line, lineCount() - 1), index) * charWidth_
                < visibleWidth() - charWidth_) {
        const QScopedValueRollback<bool> guard(resizing, true);
        setContentsPos(0, contentsY());
    }
    return ensureCharVisible(line, index) || contentsX() != x;
}

void ColorTextWidget::HScrollBarChanged(int) { }

void ColorTextWidget::VScrollBarChanged(int)
{
    // Other lines in view: other rows, and another width.
    if (updateContentsWidth() || rows->wraps())
        drawContents();
}

void ColorTextWidget::scrollContentsBy(int, int)
{
    // The backing image shows the old position: everything is composed anew.
    fullPending = true;
    pendingLines.clear();
    updateViewport();
}

// ---------------------------------------------------------------------------
// Font, tabs, resizing

void ColorTextWidget::setEditorFont(const QString &family, int pointSize, int index)
{
    textFont = QFont(family, pointSize, QFont::Normal, false);
    // A family that fontconfig lacks falls back to a monospace one.
    textFont.setStyleHint(QFont::TypeWriter);
    textFont.setFixedPitch(true);
    fontIndex = index;
    const QFontMetrics metrics(textFont);
    lineHeight_ = qMax(1, metrics.height());
    charWidth_ = cellWidthOf(metrics);
    ascent_ = metrics.ascent();
    cells->reset(textFont, charWidth_, lineHeight_, ascent_);

    resizing = true;
    resizeContents(contentsW, lineHeight_ * rows->rowCount());
    resizing = false;
    updateContentsWidth();
    drawContents();
}

void ColorTextWidget::setTabWidth(int columns)
{
    text_->tabColumns = qMax(1, columns);
    updateContentsWidth();
    drawContents();
    Q_EMIT cursorChanged();
}

void ColorTextWidget::resizeEvent(QResizeEvent *event)
{
    resizing = true;
    QAbstractScrollArea::resizeEvent(event);
    resizing = false;
    resizeBacking();
    // Continuous mode: another size is another row width and other lines in view.
    if (updateContentsWidth() || rows->wraps())
        drawContents();
}

bool ColorTextWidget::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::Resize)
        resizeBacking();
    return QAbstractScrollArea::viewportEvent(event);
}

void ColorTextWidget::resizeBacking()
{
    const QSize size = viewport()->size();
    if (backing.size() != size) {
        backing = QImage(size.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
        backing.fill(viewportBackground());
    }
    updateScrollBars();
    fullPending = true;
    pendingLines.clear();
    updateViewport();
}

void ColorTextWidget::focusInEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusInEvent(event);
    paintLine(text_->cursorLine);
}

void ColorTextWidget::focusOutEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusOutEvent(event);
    paintLine(text_->cursorLine);
}

// ---------------------------------------------------------------------------
// Syntax colouring and the options of later features

void ColorTextWidget::setSyntax(const QString &syntaxText)
{
    if (SyntaxList *old = text_->syntaxList())
        disconnect(old, nullptr, this, nullptr);
    if (text_->setSyntax(syntaxText)) {
        // The plain syntax also makes white the background of the widget, and
        // so of the area below the last line.
        setWidgetBackground(Qt::white);
        return;
    }
    // So does a "bgcolor" line with its colour: a dark syntax gets no white
    // margins. Without one the widget keeps the background it had.
    if (text_->syntaxList()->hasBackgroundColor())
        setWidgetBackground(text_->backgroundColor);
    connect(text_->syntaxList(), &SyntaxList::repaintLines, this, &ColorTextWidget::repaintVisible);
}

void ColorTextWidget::setWidgetBackground(const QColor &color)
{
    QPalette pal = palette();
    pal.setColor(QPalette::Base, color);
    pal.setColor(QPalette::Window, color);
    setPalette(pal);
    viewport()->setPalette(pal);
    // The margin left of the lines and the area below them show it.
    drawContents();
}

void ColorTextWidget::setSyntaxHighlighting(bool on)
{
    text_->setSyntaxHighlighting(on);
}

void ColorTextWidget::setParenMatching(bool on)
{
    parenMatchOn = on;
    matchParen();
}

void ColorTextWidget::matchParen()
{
    if (bulkEdits)
        return;
    if (parenFound) {
        parenFound = false;
        blinkTimer.stop();
        paintLine(openParenLine);
        if (closeParenLine != openParenLine)
            paintLine(closeParenLine);
    }
    if (!parenMatchOn)
        return;
    const BracketPair pair = matchBracket(*text_, text_->cursorLine, text_->cursorCol);
    if (!pair.found())
        return;
    parenFound = true;
    openParenLine = pair.openLine;
    openParenCol = pair.openCol;
    closeParenLine = pair.closeLine;
    closeParenCol = pair.closeCol;
    blinkOn = true;
    paintLine(openParenLine);
    if (closeParenLine != openParenLine)
        paintLine(closeParenLine);
    blinkTimer.start(500);
}

void ColorTextWidget::paintMatchParen()
{
    if (!parenFound)
        return;
    // The repaint shows the phase before the flip (the lines are composed at
    // once): the pair stays drawn for the match and the first tick, then
    // blanks and shows 500 ms each.
    paintLine(openParenLine);
    if (closeParenLine != openParenLine)
        paintLine(closeParenLine);
    composePending();
    blinkOn = !blinkOn;
}

void ColorTextWidget::setWordWrapping(int mode)
{
    text_->wrapMode = mode >= 0 && mode <= 2 ? mode : 0;
    rows->setWrapping(text_->wrapMode == 2, rowWidth());
    if (rows->wraps()) {
        setContentsPos(0, contentsY());
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    } else {
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        // Back to one row a line.
        layoutRows();
    }
    updateContentsWidth();
    // Every visible row is composed anew, the area below the text included,
    // so no wrapped row is left standing.
    drawContents();
}

// ---------------------------------------------------------------------------
// Painting

QColor ColorTextWidget::viewportBackground() const
{
    return viewport()->palette().color(viewport()->backgroundRole());
}

void ColorTextWidget::repaintVisible(int first, int last)
{
    paintLines(first, last);
}

void ColorTextWidget::scheduleLine(int line)
{
    scheduleRows(line, 0, INT_MAX);
}

void ColorTextWidget::scheduleRows(int line, int firstRow, int lastRow)
{
    const int count = rowCountOf(line);
    firstRow = qBound(0, firstRow, count - 1);
    lastRow = qBound(firstRow, lastRow, count - 1);
    const int y = (firstRowOf(line) + firstRow) * lineHeight_ - contentsY();
    updateViewport(QRect(0, y, visibleWidth(), (lastRow - firstRow + 1) * lineHeight_));
    if (fullPending)
        return;
    for (PendingRows &pending : pendingLines) {
        if (pending.line == line) {
            pending.first = qMin(pending.first, firstRow);
            pending.last = qMax(pending.last, lastRow);
            return;
        }
    }
    pendingLines.push_back({line, firstRow, lastRow});
}

void ColorTextWidget::paintLine(int line)
{
    // Only the lines in view have rows.
    if (bulkEdits || line < 0 || line >= lineCount() || !rows->hasRows(line))
        return;
    const int y = firstRowOf(line) * lineHeight_;
    if (y + rowCountOf(line) * lineHeight_ < contentsY() || y - contentsY() > visibleHeight())
        return;
    if (editedRows.line != line) {
        scheduleLine(line);
        return;
    }
    // Only the rows that edits laid out anew changed, and those whose
    // cursor, bracket cells or selection may have.
    int first = editedRows.first;
    int last = editedRows.last;
    auto take = [&](int row) {
        first = qMin(first, row);
        last = qMax(last, row);
    };
    auto takeIndex = [&](int index) {
        take(rows->rowOfColumn(line, qMax(0, text_->displayColumnOf(line, index))));
    };
    if (text_->cursorLine == line)
        takeIndex(text_->cursorCol);
    if (cursorShownLine == line)
        take(cursorShownRow);
    if (openParenLine == line)
        takeIndex(openParenCol);
    if (closeParenLine == line)
        takeIndex(closeParenCol);
    if (text_->hasSelection) {
        const auto [sl, sc, el, ec] = orderedSelection();
        if (line >= sl && line <= el) {
            if (line == sl)
                takeIndex(sc);
            else
                take(0);
            if (line == el)
                takeIndex(ec);
            else
                take(INT_MAX);
        }
    }
    scheduleRows(line, first, last);
}

std::array<int, 4> ColorTextWidget::orderedSelection() const
{
    int sl = text_->anchorLine, sc = text_->anchorCol;
    int el = text_->headLine, ec = text_->headCol;
    if (el < sl || (el == sl && ec < sc)) {
        std::swap(sl, el);
        std::swap(sc, ec);
    }
    return {sl, sc, el, ec};
}

std::pair<int, int> ColorTextWidget::linesInView() const
{
    const int last = lineCount() - 1;
    return {qBound(0, lineAtRow(contentsY() / lineHeight_), last),
            qBound(0, lineAtRow((contentsY() + visibleHeight()) / lineHeight_), last)};
}

void ColorTextWidget::paintLines(int first, int last)
{
    if (bulkEdits)
        return;
    const std::pair<int, int> view = linesInView();
    for (int l = qMax(first, view.first); l <= qMin(last, view.second); ++l) {
        if (rows->hasRows(l))
            scheduleLine(l);
    }
}

void ColorTextWidget::drawContents()
{
    if (resizing || bulkEdits)
        return;
    layoutRows();
    fullPending = true;
    pendingLines.clear();
    updateViewport();
}

const QImage &ColorTextWidget::backingImage()
{
    composePending();
    return backing;
}

void ColorTextWidget::appendText(const QString &text)
{
    if (!text_->readOnly) {
        text_->appendText(text);
        return;
    }
    {
        const QScopedValueRollback<bool> paced(pacingOutput, true);
        text_->appendText(text);
    }
    paceFrame();
}

void ColorTextWidget::updateViewport(const QRect &rect)
{
    if (pacingOutput)
        pacedRegion |= rect;
    else
        viewport()->update(rect);
}

void ColorTextWidget::paceFrame()
{
    // About one frame of a 60 Hz display.
    const int frameMs = 16;
    if (frameTimer.isActive())
        return;
    const qint64 since = sinceFrame.isValid() ? sinceFrame.elapsed() : frameMs;
    if (since >= frameMs)
        showFrame();
    else
        frameTimer.start(int(frameMs - since));
}

void ColorTextWidget::showFrame()
{
    frameTimer.stop();
    sinceFrame.start();
    if (!pacedRegion.isEmpty()) {
        viewport()->update(pacedRegion);
        pacedRegion = QRegion();
    }
    hBar->showChanges();
    vBar->showChanges();
}

void ColorTextWidget::paintEvent(QPaintEvent *event)
{
    sinceFrame.start();
    composePending();
    QPainter painter(viewport());
    const QRect area = event->rect();
    painter.drawImage(area, backing, area);
}

void ColorTextWidget::composePending()
{
    if (backing.isNull() || (!fullPending && pendingLines.empty()))
        return;
    QPainter painter(&backing);
    if (fullPending) {
        const std::pair<int, int> view = linesInView();
        for (int l = view.first; l <= view.second; ++l)
            composeLine(painter, l, 0, INT_MAX);
        // Below the last line the widget's own background shows.
        const int end = rows->rowCount() * lineHeight_ - contentsY();
        if (end < backing.height())
            painter.fillRect(
                    QRect(0, qMax(0, end), backing.width(), backing.height() - qMax(0, end)),
                    viewportBackground());
    } else {
        for (const PendingRows &pending : pendingLines) {
            if (pending.line < lineCount())
                composeLine(painter, pending.line, pending.first, pending.last);
        }
    }
    fullPending = false;
    pendingLines.clear();
    editedRows.line = -1;
}

void ColorTextWidget::composeLine(QPainter &painter, int lineNumber, int firstRow, int lastRow)
{
    if (!rows->hasRows(lineNumber))
        return;
    const std::vector<int> &starts = rows->rowStartsOf(lineNumber);
    const int count = int(starts.size());
    const int lh = lineHeight_;
    const int lineRow = firstRowOf(lineNumber);
    // Rows never scroll sideways.
    const int scrollX = rows->wraps() ? 0 : contentsX();
    walkIndex = 0;
    walkColumn = 0;
    // Only the rows in view are composed.
    const int end = qMin(count - 1, lastRow);
    for (int j = qMax(firstRow, contentsY() / lh - lineRow - 1); j <= end; ++j) {
        const int y = (lineRow + j) * lh - contentsY();
        if (y >= backing.height())
            break;
        if (y + lh <= 0)
            continue;
        const int rowStart = starts[size_t(j)];
        const int rowEnd = j + 1 < count ? starts[size_t(j + 1)] : INT_MAX;
        // Display column rowStart stands at the left margin.
        if (composeRow(painter, lineNumber, y, leftMargin - scrollX - rowStart * charWidth_,
                       rowStart, rowEnd)) {
            cursorShownLine = lineNumber;
            cursorShownRow = j;
        }
        if (j + 1 < count)
            drawWrapSign(painter, y);
    }
}

void ColorTextWidget::drawWrapSign(QPainter &painter, int y)
{
    // "&" in the rightmost cell of the viewport, drawn twice a pixel apart.
    static const QColor red3 = x11Color(QStringLiteral("red3"));
    painter.setFont(textFont);
    painter.setPen(red3);
    const int x = visibleWidth() - charWidth_;
    for (int dx : {0, -1})
        painter.drawText(QRect(x + dx, y, charWidth_, lineHeight_), Qt::TextExpandTabs,
                         QStringLiteral("&"));
}

// The stages of a row: lay out the cells in view, apply the colour spans,
// blank the bracket pair, mark the selection, copy the cells into the image,
// draw the cursor. A whole line is the row of all its columns.
bool ColorTextWidget::composeRow(QPainter &painter, int lineNumber, int y, int originX,
                                 int rowStart, int rowEnd)
{
    const int lh = lineHeight_;
    const int w = charWidth_;
    const int vw = backing.width();
    const int vh = backing.height();
    if (y + lh <= 0 || y >= vh)
        return false;
    const int tabs = text_->tabColumns;
    const QColor background = text_->backgroundColor;

    // The margin left of the row's first cell shows the widget's background.
    const int rowLeft = originX + rowStart * w;
    if (rowLeft > 0)
        painter.fillRect(QRect(0, y, rowLeft, lh), viewportBackground());
    const int textLeft = qMax(0, rowLeft);
    painter.fillRect(QRect(textLeft, y, vw - textLeft, lh), background);

    // Lay out the cells: columns firstCol up to, not including, endCol.
    const int firstCol = qMax(rowStart, originX < 0 ? -originX / w : 0);
    const int endCol = qMin(rowEnd, (vw - originX + w - 1) / w);
    const int cellCount = qMax(0, endCol - firstCol);

    // Read in place: painting leaves packed output lines packed.
    const QByteArrayView text = text_->lineView(lineNumber);
    const int length = int(text.size());
    const char *data = text.data();

    // Walk the line as far as the row's right end: the glyph of every cell in
    // view, and the display column of every index from the first one in view
    // on. A long line is walked from its last checkpoint before the view; the
    // rows of one line continue the walk where the row above left it.
    cellGlyph.assign(size_t(cellCount), 0);
    columnOf.clear();
    const std::pair<int, int> start = text_->columnCheckpoint(lineNumber, firstCol);
    int index = start.first;
    int column = start.second;
    if (rowStart > 0 && walkColumn <= firstCol && walkColumn > column) {
        index = walkIndex;
        column = walkColumn;
    }
    int base = -1; // the first index whose cells reach into the view
    for (; index < length && column < endCol; ++index) {
        const unsigned char code = static_cast<unsigned char>(data[index]);
        const int width = cellWidth(code, column, tabs);
        if (base < 0 && column + width > firstCol)
            base = index;
        if (base >= 0) {
            columnOf.push_back(column);
            const char *name = controlName(code);
            const int from = qMax(column, firstCol);
            const int to = qMin(column + width, endCol);
            for (int k = from; k < to; ++k) {
                unsigned char glyph = name ? static_cast<unsigned char>(name[k - column])
                        : code == '\t'     ? ' '
                                           : code;
                cellGlyph[size_t(k - firstCol)] = glyph;
            }
        }
        // The next row starts with this character when it reaches past the end.
        walkIndex = index;
        walkColumn = column;
        column += width;
    }
    if (base < 0)
        base = index;
    columnOf.push_back(column);
    const int known = base + int(columnOf.size()) - 1;
    // Display columns left of the view only need to lie left of it, and those
    // past the right edge only past it: both sides are clipped alike.
    auto D = [&](int i) {
        if (i < 0)
            return i;
        if (i < base)
            return columnOf.front() - 1;
        return columnOf[size_t(qMin(i, known) - base)];
    };
    const int textWidth = D(length);

    // Apply the spans: each cell's element, later spans over earlier ones.
    cellStyle.assign(size_t(cellCount), -1);
    SyntaxList *syntax = text_->syntaxList();
    if (text_->highlightOn && syntax) {
        for (const SyntaxSpan &span : syntax->lineSpans(lineNumber)) {
            const int s = span.startCol() < 0 ? 0 : span.startCol();
            const int e = span.endCol() < 0 ? length : span.endCol();
            const int ds = qMax(qMax(0, D(s)), firstCol);
            const int de = qMin(D(e), endCol);
            for (int k = ds; k < de; ++k)
                cellStyle[size_t(k - firstCol)] = span.element();
        }
    }

    // Blank the bracket pair: its cells are empty in the off phase of the blink.
    if (hasFocus() && parenMatchOn && parenFound && !blinkOn) {
        auto blank = [&](int bracketLine, int bracketCol) {
            if (bracketLine != lineNumber)
                return;
            for (int k = qMax(D(bracketCol), firstCol); k < qMin(D(bracketCol + 1), endCol); ++k)
                cellGlyph[size_t(k - firstCol)] = 0;
        };
        blank(openParenLine, openParenCol);
        blank(closeParenLine, closeParenCol);
    }

    // Mark the selection: cells selStart up to selEnd (-1: to the line's end
    // and on to the right edge).
    int selStart = 0;
    int selEnd = 0;
    bool selected = false;
    if (text_->hasSelection) {
        const auto [sl, sc, el, ec] = orderedSelection();
        if (lineNumber >= sl && lineNumber <= el) {
            int from = 0;
            int to = 0;
            bool toEnd = true;
            if (lineNumber == sl) {
                from = sc;
                if (el == sl) {
                    to = ec;
                    toEnd = false;
                }
            } else if (lineNumber == el) {
                to = ec;
                toEnd = false;
            }
            const int a = qMax(0, D(from));
            if (a < textWidth || length == 0) {
                selStart = a;
                selEnd = toEnd ? -1 : qMax(0, D(to));
                selected = (toEnd || selEnd > selStart) && selStart < rowEnd
                        && (toEnd || selEnd > rowStart);
            }
        }
    }
    const QColor selBackground = selected ? selectedBackground(background) : background;
    if (selected) {
        const int xa = originX + qMax(selStart, rowStart) * w;
        // A selection that goes on past the row fills it to the right edge.
        const int xb = selEnd >= 0 && selEnd <= rowEnd ? originX + selEnd * w
                : rowEnd == INT_MAX                    ? originX + contentsW
                                                       : vw;
        const QRect area = QRect(xa, y, xb - xa, lh).intersected(QRect(textLeft, y, vw, lh));
        if (!area.isEmpty())
            painter.fillRect(area, selBackground);
    }

    // Copy the cells into the image, one glyph each.
    const QRgb plainRgb = background.rgb();
    const QRgb selectedRgb = selBackground.rgb();
    const QRgb textRgb = text_->textColor.rgb();
    int cachedKey = -2;
    bool cachedSel = false;
    int cachedStyle = 0;
    uchar *bits = backing.bits();
    const qsizetype stride = backing.bytesPerLine();
    const int rowFirst = qMax(0, -y);
    const int rowLast = qMin(lh, vh - y);
    for (int k = 0; k < cellCount; ++k) {
        const unsigned char glyph = cellGlyph[size_t(k)];
        if (glyph == 0 || glyph == ' ')
            continue;
        const int col = firstCol + k;
        const bool inSelection = selected && col >= selStart && (selEnd < 0 || col < selEnd);
        const int key = cellStyle[size_t(k)];
        if (key != cachedKey || inSelection != cachedSel) {
            const QRgb bg = inSelection ? selectedRgb : plainRgb;
            if (key < 0) {
                cachedStyle = cells->style(textRgb, bg, false, false);
            } else {
                const SyntaxElement &element = syntax->element(key);
                cachedStyle = cells->style(element.color.rgb(), bg, element.bold, element.italics);
            }
            cachedKey = key;
            cachedSel = inSelection;
        }
        const uchar *source = cells->cell(cachedStyle, glyph);
        const qsizetype sourceStride = cells->stride(cachedStyle);
        int x0 = originX + col * w;
        int skip = 0;
        if (x0 < 0) {
            skip = -x0;
            x0 = 0;
        }
        const int copy = qMin(w - skip, vw - x0);
        if (copy <= 0)
            continue;
        for (int row = rowFirst; row < rowLast; ++row)
            std::memcpy(bits + qsizetype(y + row) * stride + qsizetype(x0) * 4,
                        source + qsizetype(row) * sourceStride + qsizetype(skip) * 4,
                        size_t(copy) * 4);
    }

    // Draw the cursor: a bar with short arms at top and bottom, in the row
    // that holds its display column.
    if (lineNumber == text_->cursorLine) {
        const int cursorColumn = qMax(0,
                                      text_->cursorCol >= base && text_->cursorCol <= known
                                              ? D(text_->cursorCol)
                                              : text_->displayColumnOf(lineNumber, text_->cursorCol));
        if (cursorColumn >= rowStart && cursorColumn < rowEnd) {
            const int x = originX + w * cursorColumn;
            painter.setPen(isDark(background) ? QColor(Qt::white) : QColor(Qt::black));
            painter.drawLine(x, y, x, y + lh - 1);
            painter.drawLine(x - 2, y, x + 2, y);
            painter.drawLine(x - 2, y + lh - 1, x + 2, y + lh - 1);
            return true;
        }
    }
    return false;
}
