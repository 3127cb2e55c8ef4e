// The actions an editor window offers in its tool bar and right-click popup:
// the window's action table, and the ones chosen from it, in order, with
// separators between them. A list is built from the comma list the editor
// preferences store and turned back into one for "Save Current".
#ifndef VELMORAND_EDITOR_QUORACTIONLIST_H
#define VELMORAND_EDITOR_QUORACTIONLIST_H

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <vector>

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

    // The selected entries, in order.
    const std::vector<QuorAction> &actions() const { return selected; }
    const std::vector<QuorAction> &availableActions() const { return available; }

    // The selected entries as a comma list, "Separator" for a separator.
    QString nameList() const;

    // Replaces the selected entries by those named in the comma list.
    void setNames(const QString &names);

    // Lets the user choose the entries in a dialog titled title; true when the
    // choice changed. The dialog comes with the customiser; until then it
    // changes nothing.
    bool customize(const QString &title);

    static const QString separatorName;

private:
    QWidget *owner;
    std::vector<QuorAction> available;
    std::vector<QuorAction> selected;
};

#endif
