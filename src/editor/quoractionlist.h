// The actions an editor window offers in its tool bar and right-click popup:
// the window's action table, and the ones chosen from it, in order, with
// separators between them. A list is built from the comma list the editor
// preferences store, turned back into one for "Save Current", and edited by
// the user in a dialog of two lists: "Available" on the left, "Selected" on
// the right.
#ifndef VELMORAND_EDITOR_QUORACTIONLIST_H
#define VELMORAND_EDITOR_QUORACTIONLIST_H

#include <QDialog>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <vector>

class EnhancedListView;
class QMouseEvent;
class QTreeWidgetItem;
class QWidget;

// One entry: an action of the window's table, or a separator.
struct QuorAction
{
    bool separator = false;
    QString name; // as shown in menus and tool tips, and stored in the preferences
    QString pixmapName; // its picture in the picture registry
    QPointer<QObject> receiver; // the object whose slot runs
    std::function<void()> slot; // runs the slot on receiver
};

class QuorActionList : public QObject
{
    Q_OBJECT
public:
    // names: entries separated by "," (no blanks), each the name of an
    // available action or "Separator"; other entries are skipped.
    QuorActionList(QWidget *owner, std::vector<QuorAction> available, const QString &names);
    ~QuorActionList() override;

    // The selected entries, in order.
    const std::vector<QuorAction> &actions() const { return m_selected; }
    const std::vector<QuorAction> &availableActions() const { return m_available; }

    // The selected entries as a comma list, "Separator" for a separator.
    QString nameList() const;

    // Replaces the selected entries by those named in the comma list.
    void setNames(const QString &names);

    // Lets the user choose the entries in a modal dialog titled title
    // ("Custom Action Dialog" when empty). Ok takes the "Selected" list over
    // and answers true; Cancel leaves the entries as they were. The dialog
    // stays, hidden, until the next call.
    bool customize(const QString &title);

    // The dialog of the last customize() and its two lists; null before.
    QDialog *dialog() const { return m_dialog; }
    EnhancedListView *availableView() const { return m_availableView; }
    EnhancedListView *selectedView() const { return m_selectedView; }

    static const QString separatorName;

public Q_SLOTS:
    // Copies the current "Available" item just after the current "Selected"
    // item (first when there is none).
    void addItem();
    // Removes the current "Selected" item; the one below, else the one above,
    // becomes current.
    void removeItem();
    // An item dragged out of "Available" was released: over "Selected" a copy
    // goes just after the item there (first when there is none).
    void availableBoxDrop(QTreeWidgetItem *item, QMouseEvent *event);
    // An item dragged out of "Selected" was released: over "Available" it is
    // removed.
    void selectedBoxDrop(QTreeWidgetItem *item, QMouseEvent *event);

private:
    void buildDialog(const QString &title);
    // The "Selected" items as entries.
    void takeSelection();
    // The first available action of that name; null when none.
    const QuorAction *findAvailable(QStringView name) const;

    QWidget *m_owner;
    std::vector<QuorAction> m_available;
    std::vector<QuorAction> m_selected;
    QPointer<QDialog> m_dialog;
    EnhancedListView *m_availableView = nullptr;
    EnhancedListView *m_selectedView = nullptr;
};

#endif
