// The mouse of the text widget: a left click places the cursor, Shift+click
// selects from the previous cursor, a left drag selects (scrolling by itself
// beyond the edges), a double-click selects a word, a middle click pastes the X
// selection, and a right click is reported to the owner.
#include "textview/colortextwidget.h"

#include "textview/xselection.h"

#include <QMouseEvent>

// positionAt maps the point to a line and a screen column, which charIndex turns into an index in
// that line. A point below the last line moves the cursor to the end of the text.
void ColorTextWidget::placeCursor(const QPoint &pos)
{
    TextModel &m = *text_;
    int lineUnder = 0;
    int column = 0;
    positionAt(pos, &lineUnder, &column);
    if (lineUnder < 0)
        return; // the cursor stays where it was
    if (lineUnder >= m.lineCount())
        m.moveCursor(TextModel::TextEnd);
    else
        m.setCursor(lineUnder, charIndex(m.line(lineUnder), column));
}

void ColorTextWidget::mousePressEvent(QMouseEvent *event)
{
    TextModel &m = *text_;
    // Cleared so that the release belonging to this press is handled; the release sets it again,
    // and a second release is skipped.
    buttonReleased = false;
    const int oldLine = m.cursorLine;
    const int oldCol = m.cursorCol;
    // The cursor moves for every button, so a right or middle click also places it first.
    placeCursor(event->position().toPoint());

    switch (event->button()) {
    case Qt::RightButton:
        dragging = false;
        Q_EMIT rightClick(event);
        break;
    case Qt::MiddleButton: {
        dragging = false;
        // The click is inside when the cursor lies strictly between the anchor and head columns
        // and within their lines, in either order. With the anchor at (2,3) and the head at (2,8),
        // a click at (2,5) is inside and pastes nothing.
        const bool inside = m.hasSelection
                && ((m.anchorCol < m.cursorCol && m.cursorCol < m.headCol
                     && m.anchorLine <= m.cursorLine && m.cursorLine <= m.headLine)
                    || (m.headCol < m.cursorCol && m.cursorCol < m.anchorCol
                        && m.headLine <= m.cursorLine && m.cursorLine <= m.anchorLine));
        if (!inside) {
            const QString pasted = XSelection::text();
            if (!pasted.isEmpty())
                m.insertText(pasted, true);
        }
        break;
    }
    case Qt::LeftButton:
        dragging = true;
        // The old selection loses its highlight on all of its lines.
        m.dropSelection(false);
        // Shift+click selects from the cursor as it was before the click. A plain click anchors at
        // the new cursor, so that the drag extends from there.
        if (event->modifiers() & Qt::ShiftModifier)
            m.setSelection(oldLine, oldCol, m.cursorLine, m.cursorCol);
        else
            m.anchorAtCursor();
        break;
    default:
        dragging = false;
        break;
    }

    if (oldLine != m.cursorLine)
        paintLine(oldLine);
    paintLine(m.cursorLine);
    Q_EMIT cursorChanged();
}

void ColorTextWidget::mouseReleaseEvent(QMouseEvent *event)
{
    if (buttonReleased)
        return; // the release after a double-click
    dragging = false;
    if (event->button() == Qt::LeftButton) {
        dragSelect(event);
        // Stopping both timers ends automatic scrolling together with the drag.
        stopScrollTimer(hScrollTimer, hScrollOn);
        stopScrollTimer(vScrollTimer, vScrollOn);
    }
    Q_EMIT cursorChanged();
    buttonReleased = true;
}

void ColorTextWidget::mouseMoveEvent(QMouseEvent *event)
{
    if (dragging)
        dragSelect(event);
    Q_EMIT cursorChanged();
}

void ColorTextWidget::mouseDoubleClickEvent(QMouseEvent *event)
{
    TextModel &m = *text_;
    const int oldLine = m.cursorLine;
    placeCursor(event->position().toPoint());
    // A non-left double-click still moves the cursor but selects nothing.
    if (event->button() != Qt::LeftButton)
        return;
    if (m.hasSelection)
        m.dropSelection(false);
    else if (oldLine != m.anchorLine)
        paintLine(oldLine);
    paintLine(m.anchorLine);
    m.selectWordAtCursor();
    paintLine(m.cursorLine);
}

void ColorTextWidget::startScrollTimer(std::unique_ptr<QTimer> &timer, bool &on,
                                       void (ColorTextWidget::*slot)())
{
    // A timer that already runs is kept, so repeated moves beyond an edge do not stack timers. The
    // timer fires every 20 ms until stopScrollTimer destroys it.
    if (timer)
        return;
    timer = std::make_unique<QTimer>();
    connect(timer.get(), &QTimer::timeout, this, slot);
    timer->start(20);
    on = true;
}

void ColorTextWidget::stopScrollTimer(std::unique_ptr<QTimer> &timer, bool &on)
{
    timer.reset();
    on = false;
}

void ColorTextWidget::dragSelect(QMouseEvent *event)
{
    TextModel &m = *text_;
    const QPoint pos = event->position().toPoint();
    int lineUnder = 0;
    int column = 0;
    positionAt(pos, &lineUnder, &column);
    bool moved = false;

    // Each axis is handled separately: beyond an edge it starts that axis's scroll timer, and
    // within the view it moves the cursor on that axis and stops the timer. With the pointer above
    // the view but within its width, scrollUp runs while the column still follows the pointer.
    if (pos.y() < 0) {
        startScrollTimer(vScrollTimer, vScrollOn, &ColorTextWidget::scrollUp);
    } else if (pos.y() > visibleHeight()) {
        startScrollTimer(vScrollTimer, vScrollOn, &ColorTextWidget::scrollDown);
    } else {
        m.setCursor(lineUnder, m.cursorCol);
        moved = true;
        stopScrollTimer(vScrollTimer, vScrollOn);
    }

    if (pos.x() < 0) {
        startScrollTimer(hScrollTimer, hScrollOn, &ColorTextWidget::scrollLeft);
    } else if (pos.x() > visibleWidth()) {
        startScrollTimer(hScrollTimer, hScrollOn, &ColorTextWidget::scrollRight);
    } else {
        m.setCursor(m.cursorLine,
                    qMin(charIndex(m.line(m.cursorLine), column), m.lineLength(m.cursorLine)));
        moved = true;
        stopScrollTimer(hScrollTimer, hScrollOn);
    }

    // The selection follows only if one of the axes moved the cursor; otherwise the timers extend
    // it.
    if (moved)
        m.setSelection(m.anchorLine, m.anchorCol, m.cursorLine, m.cursorCol);
}

// One step of automatic scrolling during a drag selection: the slots move the
// cursor, this keeps its column within the line it lands on, scrolls and
// extends the selection to it.
void ColorTextWidget::dragScrollStep(int dx, int dy)
{
    TextModel &m = *text_;
    resizing = true;
    m.clampCursor();
    scrollBy(dx, dy);
    m.setSelection(m.anchorLine, m.anchorCol, m.cursorLine, m.cursorCol);
    resizing = false;
    drawContents();
}

void ColorTextWidget::scrollUp()
{
    // Moves to the row above the first visible one: with contentsY 160 and 16 px lines, row 160 /
    // 16 - 1 = 9.
    text_->setCursor(lineAtRow(contentsY() / lineHeight_ - 1), text_->cursorCol);
    dragScrollStep(0, -lineHeight_);
}

void ColorTextWidget::scrollDown()
{
    text_->setCursor(lineAtRow((contentsY() + visibleHeight()) / lineHeight_ + 1),
                     text_->cursorCol);
    dragScrollStep(0, lineHeight_);
}

void ColorTextWidget::scrollLeft()
{
    // At column 0 this gives -1, which dragScrollStep brings back within the line.
    text_->setCursor(text_->cursorLine, text_->cursorCol - 1);
    dragScrollStep(-charWidth_, 0);
}

void ColorTextWidget::scrollRight()
{
    // qMin stops the column at the end of the line.
    text_->setCursor(text_->cursorLine,
                     qMin(text_->cursorCol + 1, text_->lineLength(text_->cursorLine)));
    dragScrollStep(charWidth_, 0);
}
