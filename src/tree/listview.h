// The project tree, the main window's central widget. For now it is an empty
// tree that hands the column settings back unchanged; the tree view and its
// action runner replace this class.
#ifndef VELMORAND_TREE_LISTVIEW_H
#define VELMORAND_TREE_LISTVIEW_H

#include <QTreeWidget>

class Action;
class CaptureDialog;
class NavPreferences;
class Project;
class QuorShell;

class ListView : public QTreeWidget
{
    Q_OBJECT
public:
    ListView(QWidget *parent, Project *project, CaptureDialog *capture,
             NavPreferences *preferences);

    // The column settings for the preferences file.
    QString columnSettings() const;
    // The modal "Columns" dialog.
    void columnDialog();

public Q_SLOTS:
    void refreshView();
    void dropDownActions(Action *action);

Q_SIGNALS:
    void quorLaunched(QuorShell *quor);

private:
    Project *project;
    CaptureDialog *capture;
    NavPreferences *preferences;
};

#endif
