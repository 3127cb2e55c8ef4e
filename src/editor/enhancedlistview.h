// A one-column list of the customiser: entries are dragged out of it onto the
// other list, and, unless the list is a source (whose entries are only ever
// copied out), moved within it by dragging or with Shift+Up and Shift+Down.
// The list never sorts; entries stay in the order they were put in.
#ifndef VELMORAND_EDITOR_ENHANCEDLISTVIEW_H
#define VELMORAND_EDITOR_ENHANCEDLISTVIEW_H

#include <QImage>
#include <QPixmap>
#include <QTreeWidget>

class QMouseEvent;
class QTimer;

class EnhancedListView : public QTreeWidget
{
    Q_OBJECT
public:
    EnhancedListView(QWidget *parent, const char *name, bool source);
    ~EnhancedListView() override;

    bool isSource() const { return m_sourceList; }
    // The item under the last press; null when the press hit none, or when
    // that item has gone since.
    QTreeWidgetItem *pressedItem() const { return m_pressedItem; }
    bool isDragging() const { return m_dragging; }
    bool isScrolling() const { return m_scrolling; }

    // The row at a viewport y, whatever the x; null where there is none.
    QTreeWidgetItem *rowAt(int y) const;
    // A new item with item's text and picture.
    static QTreeWidgetItem *copyOf(const QTreeWidgetItem *item);
    // Puts item into the list just after `after` (first when after is null),
    // makes it current and selected and scrolls it into view.
    void insertAfter(QTreeWidgetItem *item, QTreeWidgetItem *after);

public Q_SLOTS:
    void scrollUp();
    void scrollDown();

Q_SIGNALS:
    // A dragged item was released outside the list's viewport.
    void itemDrop(QTreeWidgetItem *item, QMouseEvent *event);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void exchange(QTreeWidgetItem *current, QTreeWidgetItem *neighbour);
    void startScrolling(void (EnhancedListView::*step)());
    void stopScrolling();
    void forgetRemovedRows(const QModelIndex &parent, int first, int last);

    bool m_sourceList;
    QTreeWidgetItem *m_pressedItem = nullptr;
    bool m_dragging = false;
    QTimer *m_scrollTimer = nullptr;
    bool m_scrolling = false;
    QMetaObject::Connection m_rowsRemoved;
    QMetaObject::Connection m_modelReset;
};

#endif
