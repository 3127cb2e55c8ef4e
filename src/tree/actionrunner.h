// The action runner of the project tree: it runs module actions on the
// tree's rows. A file-type action runs its commands once for every selected
// row shown, one command per turn of the event loop, and handles the
// builtins ("$openwith", "$print", "$cd", "$quor", "$importfile", "$newfile",
// "$newfolder", "$rename", "$delete", "$remove") itself; the drop-down road
// and the "drag and drop:" event run all their commands within one call. One
// file-type action runs at a time. Builtins are looked for in the command as
// the module wrote it, never in names brought in by variables.
//
// Each road keeps its own run record (the action, its variables, the item
// whose commands run); a road that runs within one call leaves a file-type
// run waiting between two of its steps alone. The rows the runner holds
// across steps (the item's row, the name editor's empty row) are tracked
// through the tree's deletion hook, so a deleted row is never used.
#ifndef VELMORAND_TREE_ACTIONRUNNER_H
#define VELMORAND_TREE_ACTIONRUNNER_H

#include "common/shellcommand.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class Action;
class FileType;
class ListItem;
class ListView;
class QLineEdit;
class QPoint;
class QTreeWidgetItem;
class QWidget;

// The builtin commands, in the order in which the runner tests for them.
enum class Builtin {
    OpenWith,
    Print,
    Cd,
    Quor,
    ImportFile,
    NewFile,
    NewFolder,
    Rename,
    Delete,
    Remove
};

struct BuiltinName
{
    QString name; // "$openwith", ...
    Builtin builtin;
};
// Every builtin with its name, in the runner's order.
const QList<BuiltinName> &builtinTable();
// The builtins whose names the command contains anywhere (case-sensitive, so
// "$cdrom" holds "$cd"), in the table's order.
QList<Builtin> builtinsIn(const QString &command);
// True when the command contains a builtin name anywhere.
bool containsBuiltinName(const QString &command);

// The file-type menu to pop up for the types of the selected rows, from the
// top (null entries: rows without a type): the common type when the named
// types differ or none was found, else the one found. Null without either.
FileType *menuTypeFor(const QList<FileType *> &rowTypes, FileType *commonType);

class ActionRunner : public QObject
{
    Q_OBJECT
public:
    // Owned by the tree, whose rows it runs on.
    explicit ActionRunner(ListView *tree);
    ~ActionRunner() override;

    // The running action and its variables: the road that runs within a call
    // while there is one, else the file-type action; null and empty when
    // nothing runs.
    Action *runningAction() const;
    const RunnerVariables &variables() const;
    // The row whose commands the file-type action runs. When that row goes,
    // it becomes the row above the deleted one (null when there is none).
    ListItem *item() const;
    void setItem(ListItem *item);
    // The empty row of the name editor after "$newfile" and "$newfolder".
    QTreeWidgetItem *placeholderRow() const { return placeholder; }
    void setPlaceholderRow(QTreeWidgetItem *row);
    bool isEditing() const { return editing; }
    // The in-place name editor while it is open.
    QLineEdit *nameEditor() const;

    // The roads.
    void fileTypeActions(Action *action);
    void dropDownActions(Action *action);
    // Moves the selected entries into the target row's folder, with the
    // module's "drag and drop:" event after each moved entry.
    void moveSelectedTo(QTreeWidgetItem *target);
    // Pops up the file-type menu of the selection at point.
    void launchActionMenu(const QPoint &point, int index);
    // Runs the default action of a file row's type (never of a folder).
    void launchDefaultAction(QTreeWidgetItem *item);

    // The steps of a file-type action.
    // One step, and the step after the current command.
    void processAction();
    void continueAction();
    // Substitutes the variables into the running action's current command.
    void processVariables();
    bool containsBuiltin(Action *action) const;
    // Runs the builtin of the current command, written being the command as
    // the module wrote it (only "%openwith" and "%print" substituted). True
    // when the command is still to be run by Action::execute; false when the
    // builtin has scheduled the next step itself or stopped the action.
    bool runBuiltin(const QString &written);
    // Opens the in-place name editor on row; its Return calls onReturn.
    void startInlineEdit(QTreeWidgetItem *row, const std::function<void()> &onReturn);
    // Opens the file folder/fileName in an editor window, or raises the one
    // that shows it already.
    void openInEditor(const QString &folder, const QString &fileName);
    // Return in the name editor after "$newfile", "$newfolder", "$rename".
    void newFile();
    void newFolder();
    void renameFile();
    // Closes the name editor and its placeholder row and ends the file-type
    // action as at the end of its run.
    void cancelRename();

    // The tree tells: a row (or the rows below it) is about to go.
    void rowAboutToBeDeleted(QTreeWidgetItem *row, bool childrenOnly);
    // The tree's root closes: every run ends. moduleGone: the module, and so
    // the actions of the runs, were deleted already.
    void rootClosing(bool moduleGone);

Q_SIGNALS:
    // An editor window opened by "$quor".
    void quorLaunched(QWidget *editor);

private:
    class Run;
    class CallScope;

    // The record of the road that runs now.
    Run *activeRun() const;
    // Ends the file-type action as the end of a run does.
    void endRun();
    // Schedules continueAction for the next turn of the event loop; a step
    // of a run that has ended meanwhile does nothing, and one that comes
    // while a road runs within a call waits for that road to end.
    void scheduleContinue();
    void substituteVariables(Run *run);
    // The builtins' handlers; each answers as runBuiltin does.
    bool askOpenWith(Run *run);
    bool askPrintCommand(Run *run);
    bool runQuor(ListItem *item);
    bool runImportFile(Run *run, ListItem *item);
    bool runNewEntry(ListItem *item, bool folder);
    bool runRename(ListItem *item);
    bool runDelete(Run *run, ListItem *item);
    // Closes and destroys the name editor (after its own notification).
    void closeNameEditor();
    void deletePlaceholder();
    // Return after "$newfile" (folder false) or "$newfolder".
    void finishNewEntry(bool folder);
    // Closes the name editor after a name was taken, sets the name's
    // variable to it and lets the action go on.
    void endNameEdit(const QString &variable, const QString &name);
    // The "drag and drop:" event for one moved entry.
    void runDragAndDropEvent(const QString &destination, const QString &name,
                             const QString &sourceFolder, const QString &destinationFolder);
    // Ends a road that ran within one call.
    void finishWithinCall(Run &run);

    ListView *tree;
    Run *typeRun = nullptr; // the file-type action; owned
    QList<Run *> callRuns; // the roads running within a call, innermost last
    bool editing = false;
    QPointer<QLineEdit> editor;
    QTreeWidgetItem *placeholder = nullptr;
};

#endif
