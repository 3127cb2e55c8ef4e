#include "tree/actionrunner.h"

#include "common/dialogs.h"
#include "common/filesys.h"
#include "common/globals.h"
#include "common/launcher.h"
#include "common/prompter.h"
#include "common/windowlist.h"
#include "common/x11display.h"
#include "modules/action.h"
#include "modules/filetype.h"
#include "modules/module.h"
#include "modules/openwith.h"
#include "tree/fileops.h"
#include "tree/listitems.h"
#include "tree/listview.h"
#include "tree/nameeditor.h"

#include <QApplication>
#include <QFileInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QTimer>

#include <algorithm>

// One run of an action on one road: the action, its variables and the item
// whose commands run.
class ActionRunner::Run : public QObject
{
public:
    explicit Run(Action *action, QObject *parent = nullptr)
        : QObject(parent)
        , action(action)
    { }

    // The item's row while it is still the row of the item whose commands
    // run (not the row above that took over when the item's row went).
    ListItem *presentItem() const { return row && row->relativePath() == itemPath ? row : nullptr; }
    void setItem(ListItem *item)
    {
        row = item;
        itemPath = item ? item->relativePath() : QString();
    }

    Action *action; // null once its module has gone
    RunnerVariables variables;
    QString itemPath; // relativePath() of the item whose commands run
    // Where the walk over the selection stands: the item's row, or the row
    // above once that went (tracked by rowAboutToBeDeleted).
    ListItem *row = nullptr;
    // After a rename: the next selected row to run on ("" none), in place of
    // the one below the renamed row's new place.
    QString nextPath;
    bool nextSet = false;
    bool ended = false;
    // A step came while a road ran within a call: it comes again after.
    bool stepDeferred = false;
};

// A road that runs within one call, from construction to destruction; a
// file-type action in between two of its steps goes on afterwards in its own
// working directory.
class ActionRunner::CallScope
{
public:
    CallScope(ActionRunner *runner, Run *run)
        : runner(runner)
        , run(run)
    {
        if (runner->typeRun && runner->typeRun->action) {
            typeRun = runner->typeRun;
            typeFolder = currentDirectory();
        }
        runner->callRuns.append(run);
    }
    ~CallScope()
    {
        runner->callRuns.removeOne(run);
        if (!typeRun || typeRun != runner->typeRun || !runner->callRuns.isEmpty())
            return;
        setCurrentDirectory(typeFolder);
        if (typeRun->stepDeferred) {
            typeRun->stepDeferred = false;
            runner->scheduleContinue();
        }
    }
    CallScope(const CallScope &) = delete;
    CallScope &operator=(const CallScope &) = delete;

private:
    ActionRunner *runner;
    Run *run;
    QPointer<Run> typeRun;
    QString typeFolder;
};

namespace {

// The file name that stands for "%s" in a drop-down road.
QString dropDownFileName()
{
    return QStringLiteral("(Drop Down Menu Command)");
}

// The row of a path below the folder that holds the root ("proj/src/a.c"),
// looked up through the rows only: the entry need not exist any more.
ListItem *rowAtRelativePath(ListFolder *root, const QString &relativePath)
{
    if (!root || relativePath.isEmpty())
        return nullptr;
    const QStringList parts = relativePath.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (parts.isEmpty() || parts.constFirst() != root->name())
        return nullptr;
    ListItem *row = root;
    for (qsizetype i = 1; i < parts.size() && row; ++i) {
        ListFolder *folder = ListItem::folderFromRow(row);
        row = folder ? folder->findChild(parts.at(i)) : nullptr;
    }
    return row;
}

// A folder path as "%path" and "%oldpath" give it: absolute, no trailing "/".
QString folderVariable(const QString &folder)
{
    QString path = folder;
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

// The path relative to the folder that holds the root; "" outside it.
QString relativeTo(const QString &rootParent, const QString &path)
{
    return !rootParent.isEmpty() && path.startsWith(rootParent) ? path.mid(rootParent.size())
                                                                : QString();
}

// "$cd": a folder that does not exist changes nothing.
void changeFolder(const QString &folder)
{
    if (!folder.isEmpty())
        setCurrentDirectory(folder);
}

const RunnerVariables &noVariables()
{
    static const RunnerVariables none;
    return none;
}

} // namespace

const QList<BuiltinName> &builtinTable()
{
    static const QList<BuiltinName> table{{QStringLiteral("$openwith"), Builtin::OpenWith},
                                          {QStringLiteral("$print"), Builtin::Print},
                                          {QStringLiteral("$cd"), Builtin::Cd},
                                          {QStringLiteral("$quor"), Builtin::Quor},
                                          {QStringLiteral("$importfile"), Builtin::ImportFile},
                                          {QStringLiteral("$newfile"), Builtin::NewFile},
                                          {QStringLiteral("$newfolder"), Builtin::NewFolder},
                                          {QStringLiteral("$rename"), Builtin::Rename},
                                          {QStringLiteral("$delete"), Builtin::Delete},
                                          {QStringLiteral("$remove"), Builtin::Remove}};
    return table;
}

QList<Builtin> builtinsIn(const QString &command)
{
    QList<Builtin> found;
    for (const BuiltinName &entry : builtinTable()) {
        if (command.contains(entry.name, Qt::CaseSensitive))
            found.append(entry.builtin);
    }
    return found;
}

bool containsBuiltinName(const QString &command)
{
    return !builtinsIn(command).isEmpty();
}

FileType *menuTypeFor(const QList<FileType *> &rowTypes, FileType *commonType)
{
    FileType *found = nullptr;
    for (FileType *type : rowTypes) {
        if (!type)
            continue;
        if (!found)
            found = type;
        else if (type->name() != found->name())
            return commonType;
    }
    return found ? found : commonType;
}

ActionRunner::ActionRunner(ListView *tree)
    : QObject(tree)
    , tree(tree)
{ }

ActionRunner::~ActionRunner()
{
    delete typeRun;
}

ActionRunner::Run *ActionRunner::activeRun() const
{
    return callRuns.isEmpty() ? typeRun : callRuns.constLast();
}

Action *ActionRunner::runningAction() const
{
    const Run *run = activeRun();
    return run && !run->ended ? run->action : nullptr;
}

const RunnerVariables &ActionRunner::variables() const
{
    const Run *run = activeRun();
    return run && !run->ended ? run->variables : noVariables();
}

ListItem *ActionRunner::item() const
{
    return typeRun ? typeRun->row : nullptr;
}

void ActionRunner::setItem(ListItem *item)
{
    // Without a running action the record waits for one (inspection).
    if (!typeRun)
        typeRun = new Run(nullptr, this);
    typeRun->setItem(item);
}

void ActionRunner::setPlaceholderRow(QTreeWidgetItem *row)
{
    placeholder = row;
}

QLineEdit *ActionRunner::nameEditor() const
{
    return editor;
}

bool ActionRunner::containsBuiltin(Action *action) const
{
    return action && containsBuiltinName(action->command());
}

void ActionRunner::substituteVariables(Run *run)
{
    if (run && !run->ended && run->action)
        run->action->setCommand(::substituteVariables(run->action->command(), run->variables));
}

void ActionRunner::processVariables()
{
    substituteVariables(activeRun());
}

void ActionRunner::endRun()
{
    Run *run = typeRun;
    typeRun = nullptr;
    if (!run)
        return;
    if (run->action)
        run->action->rewind();
    delete run;
}

void ActionRunner::scheduleContinue()
{
    QTimer::singleShot(0, this, [this, run = QPointer<Run>(typeRun)] {
        if (!run || run != typeRun)
            return;
        if (!callRuns.isEmpty()) {
            run->stepDeferred = true;
            return;
        }
        continueAction();
    });
}

void ActionRunner::fileTypeActions(Action *action)
{
    if (!action)
        return;
    // One action at a time: a second one is not woven into the steps of the
    // first.
    if ((typeRun && typeRun->action) || !callRuns.isEmpty()) {
        QApplication::beep();
        return;
    }
    const QList<ListItem *> rows = tree->selectedRows();
    if (rows.isEmpty())
        return;
    endRun();
    ListItem *first = rows.constFirst();
    auto *run = new Run(action, this);
    typeRun = run;
    run->setItem(first);
    setCurrentDirectory(first->dirPath());
    action->rewind();
    run->variables.set(QStringLiteral("%path"), currentDirectory());
    run->variables.set(QStringLiteral("%s"), first->name());
    run->variables.set(QStringLiteral("%root"), tree->rootParent() + tree->rootName());
    run->variables.set(QStringLiteral("%project"), tree->rootName());
    processAction();
}

void ActionRunner::processAction()
{
    Run *run = typeRun;
    if (!run || !run->action)
        return;
    Action *action = run->action;
    if (action->atEnd()) {
        // The commands of this item are done: on to the next selected row.
        action->rewind();
        run->variables.remove(perItemVariables());
        ListItem *next = nullptr;
        if (run->nextSet) {
            ListItem *row = rowAtRelativePath(tree->rootFolder(), run->nextPath);
            if (row && row->isSelected() && tree->isRowShown(row))
                next = row;
        } else if (run->row) {
            next = tree->nextSelectedBelow(run->row);
        }
        run->nextSet = false;
        run->nextPath.clear();
        run->setItem(next);
        if (!next) {
            endRun();
            return;
        }
        setCurrentDirectory(next->dirPath());
        run->variables.set(QStringLiteral("%s"), next->name());
    }
    // Without a row (the item's row went, and no row was above it) the item's
    // commands still run to their end.
    const QString written = builtinSearchText(action->command(), run->variables);
    substituteVariables(run);
    if (!runBuiltin(written))
        return;
    const QPointer<Run> alive(run);
    action->execute(currentDirectory(), run->variables.value(QStringLiteral("%s")));
    if (alive)
        scheduleContinue();
}

void ActionRunner::continueAction()
{
    if (!typeRun || !typeRun->action)
        return;
    typeRun->action->next();
    processAction();
}

bool ActionRunner::runBuiltin(const QString &written)
{
    Run *run = typeRun;
    if (!run || !run->action)
        return false;
    const QList<Builtin> found = builtinsIn(written);
    if (found.contains(Builtin::OpenWith)) {
        if (!askOpenWith(run))
            return false;
    } else if (found.contains(Builtin::Print)) {
        if (!askPrintCommand(run))
            return false;
    }

    // The builtin that acts: the first of the table after the questions.
    const auto acting = std::find_if(found.cbegin(), found.cend(), [](Builtin builtin) {
        return builtin != Builtin::OpenWith && builtin != Builtin::Print;
    });
    if (acting == found.cend())
        return true;
    if (*acting == Builtin::Cd) {
        changeFolder(cdArgument(written, run->variables));
        scheduleContinue();
        return false;
    }
    // The item's row has gone (deleted, or vanished from the disk): what
    // acts on the item has nothing to act on.
    ListItem *item = run->presentItem();
    if (!item) {
        scheduleContinue();
        return false;
    }
    switch (*acting) {
    case Builtin::Quor:
        return runQuor(item);
    case Builtin::ImportFile:
        return runImportFile(run, item);
    case Builtin::NewFile:
    case Builtin::NewFolder:
        return runNewEntry(item, *acting == Builtin::NewFolder);
    case Builtin::Rename:
        return runRename(item);
    case Builtin::Delete:
    case Builtin::Remove:
        return runDelete(run, item);
    case Builtin::OpenWith:
    case Builtin::Print:
    case Builtin::Cd:
        break;
    }
    return true;
}

bool ActionRunner::askOpenWith(Run *run)
{
    if (!run->variables.value(QStringLiteral("%openwith")).isEmpty())
        return true;
    const QPointer<Run> alive(run);
    QString command;
    QString description;
    const bool chosen = OpenWith::getCommand(tree, command, description);
    if (!alive)
        return false;
    if (!chosen) {
        endRun();
        return false;
    }
    if (!command.contains(QLatin1String("%s")))
        command += QLatin1String(" %s");
    run->variables.set(QStringLiteral("%openwith"), command);
    run->action->setTitle(QStringLiteral("open with: ") + description);
    return true;
}

bool ActionRunner::askPrintCommand(Run *run)
{
    if (!run->variables.value(QStringLiteral("%print")).isEmpty())
        return true;
    const QPointer<Run> alive(run);
    QString answer = getText(tree, QStringLiteral("Print File"), QStringLiteral("Command:"),
                             QStringLiteral("Print"), printCommand);
    if (!alive)
        return false;
    if (answer.isEmpty()) {
        endRun();
        return false;
    }
    printCommand = answer;
    if (!answer.contains(QLatin1String("%s")))
        answer += QLatin1String(" %s");
    run->variables.set(QStringLiteral("%print"), answer);
    return true;
}

bool ActionRunner::runQuor(ListItem *item)
{
    openInEditor(item->dirPath(), item->name());
    scheduleContinue();
    return false;
}

bool ActionRunner::runImportFile(Run *run, ListItem *item)
{
    const QString target = item->fullPath();
    const bool isFolder = item->isFolder();
    run->variables.set(QStringLiteral("%oldpath"), item->name());
    const QPointer<Run> alive(run);
    QString copy;
    importFile(target, copy);
    if (!alive)
        return false;
    if (isFolder)
        setCurrentDirectory(target);
    run->variables.set(QStringLiteral("%importfile"), copy);
    if (!copy.isEmpty() && copy.startsWith(tree->rootParent())) {
        const QFileInfo info(copy);
        ListFolder *folder = ListItem::folderFromRow(tree->findItem(info.path()));
        if (folder && !folder->findChild(info.fileName()))
            folder->addEntry(copy);
    }
    scheduleContinue();
    return false;
}

bool ActionRunner::runNewEntry(ListItem *item, bool folderWanted)
{
    // A file's folder takes the new entry.
    ListFolder *folder = item->isFolder() ? static_cast<ListFolder *>(item) : item->parentFolder();
    if (!folder) {
        scheduleContinue();
        return false;
    }
    setCurrentDirectory(folder->fullPath());
    if (!folder->isOpen())
        folder->setOpen(true);
    deletePlaceholder();
    auto *row = new PlaceholderItem;
    folder->insertChild(0, row);
    placeholder = row;
    if (folderWanted)
        startInlineEdit(row, [this] { newFolder(); });
    else
        startInlineEdit(row, [this] { newFile(); });
    return false;
}

bool ActionRunner::runRename(ListItem *item)
{
    startInlineEdit(item, [this] { renameFile(); });
    return false;
}

bool ActionRunner::runDelete(Run *run, ListItem *item)
{
    const QString path = item->fullPath();
    const QString name = item->name();
    const QPointer<Run> alive(run);
    // A link goes as a link, whatever it points to (fileops). The question
    // names the item as the tree shows it.
    const bool removed = isDirectory(path) ? removeDirectory(path, name) : removeFile(path, name);
    if (!alive)
        return false;
    if (removed) {
        // The runner carries on from the row above (the deletion hook moves
        // it there).
        if (ListItem *row = run->presentItem())
            delete row;
    }
    scheduleContinue();
    return false;
}

void ActionRunner::openInEditor(const QString &folder, const QString &fileName)
{
    QString path = folder;
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    path += fileName;
    QString syntax;
    if (Module *module = tree->rootModule()) {
        if (FileType *type = module->fileType(path))
            syntax = type->syntax();
        if (syntax.isEmpty() && module->commonType())
            syntax = module->commonType()->syntax();
    }
    if (windowList && windowList->raiseEditor(path))
        return;
    if (QWidget *window = Launcher::instance()->openEditor(path, syntax)) {
        // The launcher opens the full path; the icon shows the bare name.
        setIconName(window, fileName);
        Q_EMIT quorLaunched(window);
    }
}

void ActionRunner::startInlineEdit(QTreeWidgetItem *row, const std::function<void()> &onReturn)
{
    closeNameEditor();
    tree->scrollToItem(row);
    auto *lineEditor = new NameEditor(tree->viewport());
    editing = true;
    editor = lineEditor;

    int depth = 0;
    for (QTreeWidgetItem *up = row->parent(); up; up = up->parent())
        ++depth;
    int x = tree->indentation() * (depth + 1);
    const QPixmap picture = row->data(NameColumn, Qt::DecorationRole).value<QPixmap>();
    if (!picture.isNull())
        x += picture.width();
    const QRect rect = tree->visualItemRect(row);
    const QHeaderView *header = tree->header();
    const int left = header->sectionViewportPosition(NameColumn);
    lineEditor->setGeometry(left + x, rect.top(), qMax(header->sectionSize(NameColumn) - x, 20),
                            rect.height());

    lineEditor->setText(row->data(NameColumn, Qt::EditRole).toString());
    connect(lineEditor, &QLineEdit::returnPressed, this, onReturn);
    connect(lineEditor, &NameEditor::cancelled, this, &ActionRunner::cancelRename);
    lineEditor->show();
    lineEditor->setFocus(Qt::OtherFocusReason);
}

void ActionRunner::closeNameEditor()
{
    QLineEdit *lineEditor = editor;
    editor = nullptr;
    if (!lineEditor)
        return;
    // Its own notification may be running: it goes once that is done, and
    // tells nothing more (hiding it moves the focus away).
    disconnect(lineEditor, nullptr, this, nullptr);
    const bool hadFocus = lineEditor->hasFocus();
    lineEditor->hide();
    lineEditor->deleteLater();
    if (hadFocus)
        tree->setFocus(Qt::OtherFocusReason);
}

void ActionRunner::deletePlaceholder()
{
    if (QTreeWidgetItem *row = placeholder) {
        placeholder = nullptr;
        delete row;
    }
}

void ActionRunner::cancelRename()
{
    editing = false;
    closeNameEditor();
    deletePlaceholder();
    // The action ends as at the end of its run: nothing of it answers a
    // later action.
    endRun();
}

void ActionRunner::newFile()
{
    finishNewEntry(false);
}

void ActionRunner::newFolder()
{
    finishNewEntry(true);
}

void ActionRunner::finishNewEntry(bool folderWanted)
{
    if (!editing || !editor)
        return;
    const QString name = editor->text();
    ListFolder *folder = ListItem::folderFromRow(placeholder ? placeholder->parent() : nullptr);
    if (!folder || !typeRun || !typeRun->action) {
        cancelRename();
        return;
    }
    const QString folderPath = folder->fullPath();
    const QPointer<Run> alive(typeRun);
    const bool made
            = folderWanted ? createDirectory(folderPath, name) : createFile(folderPath, name);
    if (!alive)
        return;
    if (!made) {
        cancelRename();
        return;
    }

    deletePlaceholder();
    // A name with "/" in it made the entry elsewhere: the refresh shows it
    // where it is.
    folder = ListItem::folderFromRow(tree->findItem(folderPath));
    if (folder && !name.contains(QLatin1Char('/')) && !folder->findChild(name)) {
        const QString path = folderPath + QLatin1Char('/') + name;
        ListItem *row = folderWanted ? ListFolder::create(tree, folder, path)
                                     : ListItem::create(tree, folder, path);
        if (row) {
            tree->insertRows(folder, {row});
            tree->scrollToItem(row);
            tree->setCurrentRow(row);
        }
    }
    endNameEdit(folderWanted ? QStringLiteral("%newfolder") : QStringLiteral("%newfile"), name);
}

void ActionRunner::renameFile()
{
    if (!editing || !editor)
        return;
    const QString name = editor->text();
    Run *run = typeRun;
    ListItem *item = run ? run->presentItem() : nullptr;
    if (name.isEmpty() || !item || !run->action) {
        cancelRename();
        return;
    }
    const QPointer<Run> alive(run);
    if (!renameEntry(item->fullPath(), name)) {
        // The editor stays open: the user corrects the name or cancels.
        return;
    }
    if (!alive)
        return;

    // The next selected row is the one below the old name's place, wherever
    // the new name sorts (none when there is none there).
    ListItem *below = tree->nextSelectedBelow(item);
    run->nextPath = below ? below->relativePath() : QString();
    run->nextSet = true;
    const bool isRoot = item == tree->rootFolder();
    if (name.contains(QLatin1Char('/'))) {
        // Moved out of its folder: its row goes, the refresh shows it there.
        delete item;
    } else if (item->isFolder()) {
        item->setText(NameColumn, name);
        run->setItem(item);
        tree->keepSorted(item);
        tree->scrollToItem(item);
        if (isRoot)
            tree->setRootName(name);
    } else {
        ListFolder *folder = item->parentFolder();
        const QString path = item->dirPath() + name;
        delete item;
        ListItem *row = folder ? ListItem::create(tree, folder, path) : nullptr;
        if (row) {
            tree->insertRows(folder, {row});
            run->setItem(row);
            tree->scrollToItem(row);
        }
    }
    endNameEdit(QStringLiteral("%rename"), name);
}

void ActionRunner::endNameEdit(const QString &variable, const QString &name)
{
    tree->viewport()->update();
    editing = false;
    closeNameEditor();
    tree->setFocus(Qt::OtherFocusReason);
    if (typeRun)
        typeRun->variables.set(variable, name);
    scheduleContinue();
}

void ActionRunner::rowAboutToBeDeleted(QTreeWidgetItem *row, bool childrenOnly)
{
    auto goes = [row, childrenOnly](const QTreeWidgetItem *item) {
        return ListView::goesWithRow(item, row, childrenOnly);
    };
    if (goes(placeholder))
        placeholder = nullptr;
    if (typeRun && goes(typeRun->row)) {
        // As "$delete" does: the runner carries on from the row above.
        QTreeWidgetItem *above = childrenOnly ? row : tree->rowAbove(row);
        while (above && !ListItem::fromRow(above))
            above = tree->rowAbove(above);
        typeRun->row = ListItem::fromRow(above);
    }
}

void ActionRunner::rootClosing(bool moduleGone)
{
    if (editing)
        cancelRename();
    for (Run *run : std::as_const(callRuns)) {
        if (moduleGone)
            run->action = nullptr;
        finishWithinCall(*run);
    }
    // A stepping action ends here as at the end of its run: its rows go.
    if (typeRun && moduleGone)
        typeRun->action = nullptr;
    endRun();
}

void ActionRunner::finishWithinCall(Run &run)
{
    if (run.ended)
        return;
    run.ended = true;
    if (run.action)
        run.action->rewind();
    run.variables = RunnerVariables();
}

void ActionRunner::dropDownActions(Action *action)
{
    if (!action)
        return;
    // This road runs whole within this call; a file-type action between two
    // of its steps (or waiting for a name) carries on afterwards.
    Run run(action);
    const CallScope scope(this, &run);
    const QString root = tree->rootParent() + tree->rootName();
    run.variables.set(QStringLiteral("%root"), root);
    run.variables.set(QStringLiteral("%project"), tree->rootName());
    if (!root.isEmpty())
        setCurrentDirectory(root);
    run.variables.set(QStringLiteral("%path"), currentDirectory());
    action->rewind();

    while (!run.ended && run.action && !run.action->atEnd()) {
        if (containsBuiltin(run.action)) {
            messageBox(nullptr, Prompter::Warning, QStringLiteral("Drop Down Menu Actions"),
                       QStringLiteral("Velmorand builtin commands are not supported in drop "
                                      "down menu actions."),
                       {QStringLiteral("OK")}, 0, 0);
            break;
        }
        // "%s" stands for no file here; the text goes in as it is.
        QList<Substitution> substitutions = variableSubstitutions(run.variables);
        substitutions.append({QStringLiteral("%s"), dropDownFileName(), Quoting::Raw, false});
        run.action->setCommand(substituteAll(run.action->command(), substitutions));
        if (!run.action->execute(currentDirectory(), dropDownFileName()) || run.ended)
            break;
        run.action->next();
    }
    finishWithinCall(run);
}

void ActionRunner::launchActionMenu(const QPoint &point, int index)
{
    Module *module = tree->rootModule();
    if (!module)
        return;
    QList<FileType *> types;
    FileType *found = nullptr;
    // The walk ends at the first type that differs from the first one found.
    for (ListItem *row : tree->selectedRows()) {
        FileType *type = module->fileType(row->fullPath());
        types.append(type);
        if (type && found && type->name() != found->name())
            break;
        if (type && !found)
            found = type;
    }
    FileType *type = menuTypeFor(types, module->commonType());
    QMenu *menu = type ? type->popupMenu() : nullptr;
    if (!menu)
        return;
    const QList<QAction *> entries = menu->actions();
    menu->popup(point, index >= 0 && index < entries.size() ? entries.at(index) : nullptr);
}

void ActionRunner::launchDefaultAction(QTreeWidgetItem *item)
{
    // Folders have no default action: a double click only opens or closes them.
    ListItem *row = ListItem::fromRow(item);
    Module *module = tree->rootModule();
    if (!row || row->isFolder() || !module)
        return;
    if (FileType *type = module->fileType(row->fullPath()))
        type->launchDefaultAction();
}

void ActionRunner::moveSelectedTo(QTreeWidgetItem *target)
{
    ListItem *targetRow = ListItem::fromRow(target);
    if (!targetRow || !tree->hasRoot())
        return;
    const QString rootParent = tree->rootParent();
    const QString targetPath = targetRow->relativePath();
    const QString destinationFolder
            = dropDestinationFolder(targetRow->fullPath(), targetRow->isFolder());
    // Rows go and come during the walk (a replaced entry, a moved one, the
    // refresh inside a question): they are looked up by path each time.
    QStringList sources;
    for (ListItem *row : tree->selectedRows())
        sources.append(row->relativePath());
    // The whole move runs within this call, its questions included.
    Run move(nullptr);
    const CallScope scope(this, &move);

    QStringList destinations;
    for (const QString &source : std::as_const(sources)) {
        ListItem *row = rowAtRelativePath(tree->rootFolder(), source);
        if (!row || move.ended)
            continue;
        const QString sourcePath = row->fullPath();
        const QString destination = moveDestination(sourcePath, destinationFolder);
        // Onto itself (also a folder onto itself): nothing moves, and the row
        // stays selected where it is.
        if (source == targetPath) {
            destinations.append(sourcePath);
            continue;
        }
        const QString sourceFolder = row->dirPath();
        const QString name = row->name();
        const MoveResult result = moveEntryInto(sourcePath, destinationFolder);
        if (result == MoveResult::SamePlace) {
            destinations.append(destination);
            continue;
        }
        if (result == MoveResult::Declined || result == MoveResult::Failed)
            continue;
        if (result == MoveResult::Replaced) {
            if (ListItem *replaced
                = rowAtRelativePath(tree->rootFolder(), relativeTo(rootParent, destination)))
                delete replaced;
        }
        // The old row goes with the rows inside it; the entry gets its row in
        // its new folder.
        if (ListItem *old = rowAtRelativePath(tree->rootFolder(), source))
            delete old;
        if (ListFolder *folder = ListItem::folderFromRow(tree->findItem(destinationFolder))) {
            if (!folder->findChild(name))
                folder->addEntry(destination);
        }
        destinations.append(destination);
        runDragAndDropEvent(destination, name, sourceFolder, destinationFolder);
    }

    tree->clearSelection();
    QTreeWidgetItem *last = nullptr;
    for (const QString &destination : std::as_const(destinations)) {
        if (ListItem *row = tree->findItem(destination)) {
            row->setSelected(true);
            last = row;
        }
    }
    // Entries moved into a closed folder are selected there, but the current
    // row stays where the keys can move from it: on the folder.
    if (last && !tree->isRowShown(last))
        last = tree->findItem(destinationFolder);
    if (last)
        tree->setCurrentRow(last);
    finishWithinCall(move);
}

void ActionRunner::runDragAndDropEvent(const QString &destination, const QString &name,
                                       const QString &sourceFolder,
                                       const QString &destinationFolder)
{
    Module *module = tree->rootModule();
    Action *event = module ? module->tagCommand(QStringLiteral("drag and drop:")) : nullptr;
    if (!event)
        return;
    Run run(event);
    const CallScope scope(this, &run);
    event->rewind();
    // Succeeds only for a moved folder.
    setCurrentDirectory(destination);
    run.variables.set(QStringLiteral("%s"), name);
    run.variables.set(QStringLiteral("%path"), folderVariable(destinationFolder));
    run.variables.set(QStringLiteral("%root"), tree->rootParent() + tree->rootName());
    run.variables.set(QStringLiteral("%project"), tree->rootName());
    run.variables.set(QStringLiteral("%oldpath"), folderVariable(sourceFolder));
    while (!run.ended && run.action && !run.action->atEnd()) {
        const QString written = builtinSearchText(run.action->command(), run.variables);
        const QList<Builtin> found = builtinsIn(written);
        if (found.contains(Builtin::Cd)) {
            changeFolder(cdArgument(written, run.variables));
        } else if (!found.isEmpty()) {
            messageBox(nullptr, Prompter::Warning, QStringLiteral("Drag and Drop Action"),
                       QStringLiteral("Only the $cd builtin is supported in the drag and drop "
                                      "action."),
                       {QStringLiteral("OK")}, 0, 0);
            break;
        } else {
            substituteVariables(&run);
            if (!run.action->execute(currentDirectory(), name) || run.ended)
                break;
        }
        run.action->next();
    }
    finishWithinCall(run);
}
