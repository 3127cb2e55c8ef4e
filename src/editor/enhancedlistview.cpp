/*
 * A one-column QTreeWidget whose drags are handled by hand. A press records the item under the
 * pointer, and a move that leaves that row or the viewport's sides becomes a drag, with a cursor
 * made from the current item's picture. The release emits itemDrop when it lands outside the
 * viewport; in a list that is not a source, a release inside moves the item by inserting a copy
 * and deleting the original. Holding a button above or below the viewport scrolls it on a 50 ms
 * timer. The pressed item is forgotten when its rows are about to go or the model resets, so the
 * release then finds null.
 */
#include "editor/enhancedlistview.h"

#include "common/dragcursor.h"

#include <QCursor>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTimer>

namespace {

// The decoration stored in column 0, or a null pixmap for a null item or one without a picture.
QPixmap pictureOf(const QTreeWidgetItem *item)
{
    return item ? item->data(0, Qt::DecorationRole).value<QPixmap>() : QPixmap();
}

} // namespace

EnhancedListView::EnhancedListView(QWidget *parent, const char *name, bool source)
    : QTreeWidget(parent)
    , m_sourceList(source)
{
    setObjectName(QString::fromLatin1(name));
    setColumnCount(1);
    setHeaderLabels({QStringLiteral("Item Name")});
    header()->setMinimumSectionSize(0);
    header()->setStretchLastSection(false);
    setColumnWidth(0, 170);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    // Never sorted, not even by a click on the header.
    setSortingEnabled(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Dragging and its automatic scrolling are our own.
    setDragDropMode(QAbstractItemView::NoDragDrop);
    setAutoScroll(false);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setTextElideMode(Qt::ElideNone);

    // A drag holds the pressed item; it must not outlive the item.
    m_rowsRemoved = connect(model(), &QAbstractItemModel::rowsAboutToBeRemoved, this,
                            &EnhancedListView::forgetRemovedRows);
    m_modelReset = connect(model(), &QAbstractItemModel::modelAboutToBeReset, this,
                           [this] { m_pressedItem = nullptr; });
}

EnhancedListView::~EnhancedListView()
{
    // The model goes with the base class, after this part of the object.
    disconnect(m_rowsRemoved);
    disconnect(m_modelReset);
}

// Only column 0's text and decoration are copied; the copy is in no list until it is inserted.
QTreeWidgetItem *EnhancedListView::copyOf(const QTreeWidgetItem *item)
{
    auto *copy = new QTreeWidgetItem;
    copy->setText(0, item->text(0));
    const QPixmap picture = pictureOf(item);
    if (!picture.isNull())
        copy->setData(0, Qt::DecorationRole, picture);
    return copy;
}

QTreeWidgetItem *EnhancedListView::rowAt(int y) const
{
    // The x is column 0's place in the viewport, clamped at 0 when the header is scrolled left of
    // it, so any y inside a row finds that row whatever the x.
    return itemAt(QPoint(qMax(0, header()->sectionViewportPosition(0)), y));
}

void EnhancedListView::insertAfter(QTreeWidgetItem *item, QTreeWidgetItem *after)
{
    // An after on row 2 puts item on row 3; a null after, or one not in the list (index -1), gives
    // row 0.
    insertTopLevelItem(after ? indexOfTopLevelItem(after) + 1 : 0, item);
    setCurrentItem(item);
    item->setSelected(true);
    scrollToItem(item);
}

void EnhancedListView::forgetRemovedRows(const QModelIndex &parent, int first, int last)
{
    // Only top-level rows are tracked; removals under a child parent leave the pressed item alone.
    if (!m_pressedItem || parent.isValid())
        return;
    // Called before the rows go, so the item still has its row: removing rows 3 to 5 forgets a
    // pressed item on row 4.
    const int row = indexOfTopLevelItem(m_pressedItem);
    if (row >= first && row <= last)
        m_pressedItem = nullptr;
}

void EnhancedListView::keyPressEvent(QKeyEvent *event)
{
    const bool shifted = event->modifiers() & Qt::ShiftModifier;
    // Source lists, keys without Shift and any key but Up or Down get the tree's own handling.
    if (m_sourceList || !shifted || (event->key() != Qt::Key_Up && event->key() != Qt::Key_Down)) {
        QTreeWidget::keyPressEvent(event);
        return;
    }
    QTreeWidgetItem *current = currentItem();
    if (!current)
        return;
    // topLevelItem gives null for row -1 or one past the end, so the first entry moving up or the
    // last moving down does nothing.
    const int row = indexOfTopLevelItem(current) + (event->key() == Qt::Key_Up ? -1 : 1);
    if (QTreeWidgetItem *neighbour = topLevelItem(row))
        exchange(current, neighbour);
}

// The entry moves one place: the two items trade their texts and pictures,
// and the current item follows.
void EnhancedListView::exchange(QTreeWidgetItem *current, QTreeWidgetItem *neighbour)
{
    const QString text = current->text(0);
    const QVariant picture = current->data(0, Qt::DecorationRole);
    current->setText(0, neighbour->text(0));
    current->setData(0, Qt::DecorationRole, neighbour->data(0, Qt::DecorationRole));
    neighbour->setText(0, text);
    neighbour->setData(0, Qt::DecorationRole, picture);
    setCurrentItem(neighbour);
    neighbour->setSelected(true);
    scrollToItem(neighbour);
}

void EnhancedListView::mousePressEvent(QMouseEvent *event)
{
    // A press on empty space stores null, and no drag can start from it.
    m_pressedItem = itemAt(event->position().toPoint());
    m_dragging = false;
    QTreeWidget::mousePressEvent(event);
}

void EnhancedListView::mouseMoveEvent(QMouseEvent *event)
{
    // Moves without a button are no drags.
    if (event->buttons() == Qt::NoButton)
        return;
    const QPoint p = event->position().toPoint();
    // A press on no item has nothing to drag.
    if (!m_dragging && m_pressedItem
        && (rowAt(p.y()) != m_pressedItem || p.x() < 0 || p.x() > viewport()->width())) {
        m_dragging = true;
        setCursor(dragCursor(pictureOf(currentItem())));
    }
    // This runs for any held button, dragging or not; back inside the viewport the scrolling
    // stops.
    if (p.y() < 0)
        startScrolling(&EnhancedListView::scrollUp);
    else if (p.y() > viewport()->height())
        startScrolling(&EnhancedListView::scrollDown);
    else if (m_scrolling)
        stopScrolling();
}

void EnhancedListView::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_scrolling)
        stopScrolling();
    if (m_dragging) {
        m_dragging = false;
        const QPoint p = event->position().toPoint();
        // The edges count as inside: x equal to the viewport's width is not outside.
        const bool outside = p.x() < 0 || p.x() > viewport()->width() || p.y() < 0
                || p.y() > viewport()->height();
        if (!m_pressedItem) {
            // The item went while it was dragged: nothing to drop.
        } else if (outside) {
            // The receiver may delete the item.
            QTreeWidgetItem *item = m_pressedItem;
            Q_EMIT itemDrop(item, event);
        } else if (!m_sourceList) {
            // A release below the last row finds no row and puts the item at the end; the copy
            // goes in before the original is deleted.
            QTreeWidgetItem *target = rowAt(p.y());
            if (!target)
                target = topLevelItem(topLevelItemCount() - 1);
            insertAfter(copyOf(m_pressedItem), target);
            delete m_pressedItem;
            m_pressedItem = nullptr;
        }
    }
    // The cursor is reset on every release, drag or not.
    setCursor(Qt::ArrowCursor);
}

void EnhancedListView::startScrolling(void (EnhancedListView::*step)())
{
    // Only one timer at a time: the step stays fixed until stopScrolling, so jumping from above to
    // below the viewport without passing inside keeps scrolling up.
    if (m_scrolling)
        return;
    m_scrolling = true;
    m_scrollTimer = new QTimer(this);
    connect(m_scrollTimer, &QTimer::timeout, this, step);
    m_scrollTimer->start(50);
}

void EnhancedListView::stopScrolling()
{
    m_scrolling = false;
    // Deleting the timer also ends its timeout connection.
    delete m_scrollTimer;
    m_scrollTimer = nullptr;
}

void EnhancedListView::scrollUp()
{
    // Ten pixels per tick, since the scroll mode is per pixel; the scroll bar clamps the value at
    // its ends.
    verticalScrollBar()->setValue(verticalScrollBar()->value() - 10);
}

void EnhancedListView::scrollDown()
{
    verticalScrollBar()->setValue(verticalScrollBar()->value() + 10);
}
