// The project tree, the main window's central widget. For now it keeps the
// open project's root path and open-folder list, hands the column settings
// back unchanged and runs drop-down actions; the tree view replaces this class
// and keeps the entry points the main window calls and the runner's state
// (see tree/actionrunner.h).
#ifndef VELMORAND_TREE_LISTVIEW_H
#define VELMORAND_TREE_LISTVIEW_H

#include "tree/actionrunner.h"

#include <QTreeWidget>

class Action;
class CaptureDialog;
class Module;
class NavPreferences;
class Project;
class QuorShell;

class ListView : public QTreeWidget
{
    Q_OBJECT
public:
    ListView(QWidget *parent, Project *project, CaptureDialog *capture,
             NavPreferences *preferences);
    ~ListView() override;

    // The column settings for the preferences file.
    QString columnSettings() const;
    // The modal "Columns" dialog.
    void columnDialog();

    // The open folders below the root, one per line, each line ending in
    // "\n"; "" without a root.
    QString openFolderList() const;
    // Opens the folders of an open-folder list.
    void openFolders(const QString &list);

    // The folder holding the root, ending in "/", and the root folder's own
    // name: together the root's absolute path, variables expanded. "" without
    // a root.
    QString rootParent() const { return rootParentPath; }
    QString rootName() const { return rootNameText; }
    bool hasRoot() const { return rootOpen; }
    Module *rootModule() const { return module; }

    // The action runner's variables (for inspection).
    const RunnerVariables &runnerVariables() const { return variables; }
    Action *runningAction() const { return currentAction; }

public Q_SLOTS:
    void dropDownActions(Action *action);
    void refreshView();
    void openRoot(QString root, Module *module, NavPreferences *preferences);
    void closeRoot();
    bool containsBuiltin(Action *action);
    void processVariables();

Q_SIGNALS:
    void quorLaunched(QuorShell *quor);

private:
    // The action runner's state (tree/actionrunner.cpp).
    Module *module = nullptr;
    QString rootNameText;
    QString rootParentPath;
    RunnerVariables variables;
    Action *currentAction = nullptr;

    Project *project;
    CaptureDialog *capture;
    NavPreferences *preferences;
    bool rootOpen = false;
    QString folderList;
};

#endif
