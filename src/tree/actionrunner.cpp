#include "tree/actionrunner.h"

#include "common/globals.h"
#include "common/dialogs.h"
#include "common/filesys.h"
#include "common/prompter.h"
#include "common/windowlist.h"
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
#include <QList>
#include <QMenu>
#include <QPointer>
#include <QTimer>

#include <algorithm>

namespace {

bool isSafeCharacter(QChar c)
{
    const char16_t u = c.unicode();
    if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9'))
        return true;
    switch (u) {
    case '_':
    case '.':
    case '/':
    case '+':
    case ',':
    case ':':
    case '@':
    case '%':
    case '=':
    case '-':
        return true;
    default:
        return false;
    }
}

// The file name that stands for "%s" in a drop-down road.
QString dropDownFileName()
{
    return QStringLiteral("(Drop Down Menu Command)");
}

} // namespace

void RunnerVariables::set(const QString &name, const QString &value)
{
    values.insert(name.toCaseFolded(), value);
}

QString RunnerVariables::value(const QString &name) const
{
    return values.value(name.toCaseFolded());
}

bool RunnerVariables::contains(const QString &name) const
{
    return values.contains(name.toCaseFolded());
}

void RunnerVariables::remove(const QString &name)
{
    values.remove(name.toCaseFolded());
}

void RunnerVariables::remove(const QStringList &names)
{
    for (const QString &name : names)
        remove(name);
}

const QStringList &perItemVariables()
{
    static const QStringList names{QStringLiteral("%newfolder"), QStringLiteral("%newfile"),
                                   QStringLiteral("%importfile"), QStringLiteral("%rename"),
                                   QStringLiteral("%s")};
    return names;
}

const QStringList &perActionVariables()
{
    static const QStringList names{QStringLiteral("%openwith"), QStringLiteral("%print"),
                                   QStringLiteral("%root"),     QStringLiteral("%project"),
                                   QStringLiteral("%path"),     QStringLiteral("%oldpath")};
    return names;
}

bool isFileVariable(const QString &name)
{
    return name != QLatin1String("%openwith") && name != QLatin1String("%print");
}

const QStringList &builtinNames()
{
    static const QStringList names{QStringLiteral("$quor"),     QStringLiteral("$cd"),
                                   QStringLiteral("$delete"),   QStringLiteral("$importfile"),
                                   QStringLiteral("$newfile"),  QStringLiteral("$newfolder"),
                                   QStringLiteral("$openwith"), QStringLiteral("$print"),
                                   QStringLiteral("$rename"),   QStringLiteral("$remove")};
    return names;
}

bool containsBuiltinName(const QString &command)
{
    for (const QString &name : builtinNames()) {
        if (command.contains(name, Qt::CaseSensitive))
            return true;
    }
    return false;
}

ShellContext shellContextAt(const QString &command, qsizetype position, bool *escaped)
{
    if (escaped)
        *escaped = false;
    // The quoting nests: "$(...)" and backquotes start a new command, bare
    // again, inside double quotes as well.
    enum Kind { Top, Paren, Backquote, Single, Double };
    struct Frame
    {
        Kind kind;
        int depth; // open "(" inside a "$(" frame
    };
    QList<Frame> frames{{Top, 0}};
    const qsizetype end = qMin(position, command.size());
    for (qsizetype i = 0; i < end; ++i) {
        const QChar c = command.at(i);
        const QChar next = i + 1 < command.size() ? command.at(i + 1) : QChar();
        Frame &top = frames.last();
        switch (top.kind) {
        case Single:
            if (c == u'\'')
                frames.removeLast();
            break;
        case Double:
            if (c == u'\\') {
                if (escaped && i + 1 == end)
                    *escaped = true;
                ++i;
            } else if (c == u'"')
                frames.removeLast();
            else if (c == u'$' && next == u'(') {
                frames.append({Paren, 0});
                ++i;
            } else if (c == u'`')
                frames.append({Backquote, 0});
            break;
        default: // a command: Top, Paren or Backquote
            if (c == u'\\') {
                if (escaped && i + 1 == end)
                    *escaped = true;
                ++i;
            } else if (c == u'\'')
                frames.append({Single, 0});
            else if (c == u'"')
                frames.append({Double, 0});
            else if (c == u'$' && next == u'(') {
                frames.append({Paren, 0});
                ++i;
            } else if (c == u'`' && top.kind == Backquote)
                frames.removeLast();
            else if (c == u'`')
                frames.append({Backquote, 0});
            else if (c == u'(' && top.kind == Paren)
                ++top.depth;
            else if (c == u')' && top.kind == Paren) {
                if (top.depth > 0)
                    --top.depth;
                else
                    frames.removeLast();
            }
            break;
        }
    }
    switch (frames.last().kind) {
    case Single:
        return ShellContext::SingleQuoted;
    case Double:
        return ShellContext::DoubleQuoted;
    default:
        return ShellContext::Bare;
    }
}

QString shellQuoted(const QString &value, ShellContext context)
{
    if (std::all_of(value.cbegin(), value.cend(), isSafeCharacter))
        return value;
    QString result;
    switch (context) {
    case ShellContext::Bare:
        result = QLatin1Char('\'')
                + QString(value).replace(QLatin1Char('\''), QStringLiteral("'\\''"))
                + QLatin1Char('\'');
        break;
    case ShellContext::SingleQuoted:
        result = QString(value).replace(QLatin1Char('\''), QStringLiteral("'\\''"));
        break;
    case ShellContext::DoubleQuoted:
        for (const QChar c : value) {
            if (c == u'"' || c == u'$' || c == u'`' || c == u'\\')
                result += QLatin1Char('\\');
            result += c;
        }
        break;
    }
    return result;
}

QString substituteQuoted(const QString &command, const QString &pattern, const QString &value,
                         Quoting quoting)
{
    QString result = command;
    if (pattern.isEmpty() || value.isEmpty() || result.isEmpty())
        return result;
    qsizetype pos = result.indexOf(pattern, 0, Qt::CaseSensitive);
    while (pos >= 0) {
        const qsizetype after = pos + pattern.size();
        if (after < result.size() && result.at(after).isLetter()) {
            pos = result.indexOf(pattern, after, Qt::CaseSensitive);
            continue;
        }
        QString inserted = value;
        if (quoting == Quoting::Shell) {
            bool escaped = false;
            const ShellContext context = shellContextAt(result, pos, &escaped);
            // A backslash before the name escapes the value's first character,
            // as the module meant; quoting it too would hand the backslash the
            // quoting's own first character and open the value to the shell.
            inserted = escaped ? value.at(0) + shellQuoted(value.mid(1), context)
                               : shellQuoted(value, context);
        }
        result.replace(pos, pattern.size(), inserted);
        // The inserted value is not searched again for the same name.
        pos = result.indexOf(pattern, pos + inserted.size(), Qt::CaseSensitive);
    }
    return result;
}

QString substituteVariables(const QString &command, const RunnerVariables &variables,
                            Quoting quoting)
{
    QString result = command;
    for (const QStringList *list : {&perItemVariables(), &perActionVariables()}) {
        for (const QString &name : *list) {
            if (!result.contains(name, Qt::CaseSensitive))
                continue;
            const Quoting own = isFileVariable(name) ? quoting : Quoting::Raw;
            result = substituteQuoted(result, name, variables.value(name), own);
        }
    }
    return result;
}

QString builtinSearchText(const QString &command, const RunnerVariables &variables)
{
    QString result = command;
    for (const char *name : {"%openwith", "%print"}) {
        const QString variable = QLatin1String(name);
        result = substituteQuoted(result, variable, variables.value(variable), Quoting::Raw);
    }
    return result;
}

QString cdArgument(const QString &command, const RunnerVariables &variables)
{
    const qsizetype at = command.indexOf(QLatin1String("$cd"), 0, Qt::CaseSensitive);
    if (at < 0)
        return QString();
    return substituteVariables(command.mid(at + 4), variables, Quoting::Raw);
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

namespace {

EditorWindowHook &editorWindowHook()
{
    static EditorWindowHook hook;
    return hook;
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

} // namespace

void setEditorWindowHook(EditorWindowHook hook)
{
    editorWindowHook() = std::move(hook);
}

QuorShell *openEditorWindow(const QString &filePath, const QString &syntax)
{
    if (editorWindowHook())
        editorWindowHook()(filePath, syntax);
    // The editor window is not part of the program yet.
    return nullptr;
}

// The runner's members of the tree.

bool ListView::containsBuiltin(Action *action)
{
    return action && containsBuiltinName(action->command());
}

void ListView::processVariables()
{
    if (!currentAction)
        return;
    currentAction->setCommand(substituteVariables(currentAction->command(), variables));
}

ListView::SuspendedRun ListView::suspendRun()
{
    SuspendedRun run;
    run.action = currentAction;
    if (!currentAction)
        return run;
    run.variables = variables;
    run.folder = currentDirectory();
    run.stepPending = stepPending;
    run.generation = runGeneration;
    // A step scheduled for the run set aside must not reach the road in
    // between (a message box of that road runs the event loop).
    ++stepToken;
    stepPending = false;
    currentAction = nullptr;
    variables.remove(perItemVariables());
    variables.remove(perActionVariables());
    return run;
}

void ListView::resumeRun(const SuspendedRun &run)
{
    // An end of the run meanwhile (the root closed) forgets it.
    if (!run.action || run.generation != runGeneration || !rootOpen)
        return;
    currentAction = run.action;
    variables = run.variables;
    setCurrentDirectory(run.folder);
    if (run.stepPending)
        scheduleContinue();
}

void ListView::dropDownActions(Action *action)
{
    if (!action)
        return;
    // This road runs whole within this call; a file-type action between two
    // of its steps (or waiting for a name) carries on afterwards.
    const SuspendedRun suspended = suspendRun();
    const QString root = rootParentPath + rootNameText;
    variables.set(QStringLiteral("%root"), root);
    variables.set(QStringLiteral("%project"), rootNameText);
    if (!root.isEmpty())
        setCurrentDirectory(root);
    variables.set(QStringLiteral("%path"), currentDirectory());
    currentAction = action;
    action->rewind();

    while (currentAction == action && !action->atEnd()) {
        if (containsBuiltin(action)) {
            messageBox(nullptr, Prompter::Warning, QStringLiteral("Drop Down Menu Actions"),
                       QStringLiteral("Velmorand builtin commands are not supported in drop "
                                      "down menu actions."),
                       {QStringLiteral("OK")}, 0, 0);
            break;
        }
        processVariables();
        // "%s" stands for no file here; the text goes in as it is.
        action->setCommand(
                Action::substituted(action->command(), QStringLiteral("%s"), dropDownFileName()));
        if (!action->execute(currentDirectory(), dropDownFileName()))
            break;
        action->next();
    }

    endWithinCall(action);
    resumeRun(suspended);
}

void ListView::endWithinCall(Action *action)
{
    action->rewind();
    variables.remove(perItemVariables());
    if (currentAction == action)
        currentAction = nullptr;
    variables.remove(perActionVariables());
}

void ListView::endRun()
{
    if (currentAction)
        currentAction->rewind();
    variables.remove(perItemVariables());
    currentAction = nullptr;
    runnerRow = nullptr;
    runnerPath.clear();
    resumePath.clear();
    resumeSet = false;
    stepPending = false;
    ++runGeneration;
    ++stepToken;
    variables.remove(perActionVariables());
}

QLineEdit *ListView::inlineEditor() const
{
    return nameEditor;
}

ListItem *ListView::runnerItemPresent() const
{
    if (!runnerRow || runnerRow->relativePath() != runnerPath)
        return nullptr;
    return runnerRow;
}

void ListView::setRunnerRow(ListItem *row)
{
    runnerRow = row;
    runnerPath = row ? row->relativePath() : QString();
}

void ListView::scheduleContinue()
{
    const quint64 token = stepToken;
    stepPending = true;
    QTimer::singleShot(0, this, [this, token] {
        if (token != stepToken)
            return;
        stepPending = false;
        continueAction();
    });
}

void ListView::fileTypeActions(Action *action)
{
    if (!action)
        return;
    // One action at a time: a second one is not woven into the steps of the
    // first.
    if (currentAction) {
        QApplication::beep();
        return;
    }
    const QList<ListItem *> rows = selectedRows();
    if (rows.isEmpty())
        return;
    ListItem *first = rows.constFirst();
    variables.remove(perItemVariables());
    variables.remove(perActionVariables());
    ++runGeneration;
    resumePath.clear();
    resumeSet = false;
    setRunnerRow(first);
    setCurrentDirectory(first->dirPath());
    currentAction = action;
    action->rewind();
    variables.set(QStringLiteral("%path"), currentDirectory());
    variables.set(QStringLiteral("%s"), first->name());
    variables.set(QStringLiteral("%root"), rootParentPath + rootNameText);
    variables.set(QStringLiteral("%project"), rootNameText);
    processAction();
}

void ListView::processAction()
{
    if (!currentAction)
        return;
    if (currentAction->atEnd()) {
        // The commands of this item are done: on to the next selected row.
        currentAction->rewind();
        variables.remove(perItemVariables());
        ListItem *next = nullptr;
        if (resumeSet) {
            ListItem *row = rowAtRelativePath(rootItem, resumePath);
            if (row && row->isSelected() && isRowShown(row))
                next = row;
            resumeSet = false;
            resumePath.clear();
        } else if (runnerRow) {
            next = nextSelectedBelow(runnerRow);
        }
        setRunnerRow(next);
        if (!next) {
            endRun();
            return;
        }
        setCurrentDirectory(next->dirPath());
        variables.set(QStringLiteral("%s"), next->name());
    }
    // Without a row (the item's row went, and no row was above it) the item's
    // commands still run to their end.
    const QString written = builtinSearchText(currentAction->command(), variables);
    processVariables();
    if (runBuiltin(written)) {
        currentAction->execute(currentDirectory(), variables.value(QStringLiteral("%s")));
        scheduleContinue();
    }
}

void ListView::continueAction()
{
    if (!currentAction)
        return;
    currentAction->next();
    processAction();
}

bool ListView::runBuiltin(const QString &written)
{
    if (!currentAction)
        return false;
    const quint64 run = runGeneration;

    if (written.contains(QLatin1String("$openwith"))) {
        if (variables.value(QStringLiteral("%openwith")).isEmpty()) {
            QString command;
            QString description;
            const bool chosen = OpenWith::getCommand(this, command, description);
            if (run != runGeneration)
                return false;
            if (!chosen) {
                endRun();
                return false;
            }
            if (!command.contains(QLatin1String("%s")))
                command += QLatin1String(" %s");
            variables.set(QStringLiteral("%openwith"), command);
            currentAction->setTitle(QStringLiteral("open with: ") + description);
        }
    } else if (written.contains(QLatin1String("$print"))) {
        if (variables.value(QStringLiteral("%print")).isEmpty()) {
            QString answer = getText(this, QStringLiteral("Print File"), QStringLiteral("Command:"),
                                     QStringLiteral("Print"), printCommand);
            if (run != runGeneration)
                return false;
            if (answer.isEmpty()) {
                endRun();
                return false;
            }
            printCommand = answer;
            if (!answer.contains(QLatin1String("%s")))
                answer += QLatin1String(" %s");
            variables.set(QStringLiteral("%print"), answer);
        }
    }

    if (written.contains(QLatin1String("$cd"))) {
        changeFolder(cdArgument(written, variables));
        scheduleContinue();
        return false;
    }

    auto isBuiltin = [&written](const char *name) { return written.contains(QLatin1String(name)); };
    const bool acts = isBuiltin("$quor") || isBuiltin("$importfile") || isBuiltin("$newfile")
            || isBuiltin("$newfolder") || isBuiltin("$rename") || isBuiltin("$delete")
            || isBuiltin("$remove");
    if (!acts)
        return true;
    // The item's row has gone (deleted, or vanished from the disk): what
    // acts on the item has nothing to act on.
    ListItem *item = runnerItemPresent();
    if (!item) {
        scheduleContinue();
        return false;
    }

    if (isBuiltin("$quor")) {
        openInEditor(item->dirPath(), item->name());
        scheduleContinue();
        return false;
    }

    if (isBuiltin("$importfile")) {
        const QString target = item->fullPath();
        const bool isFolder = item->isFolder();
        variables.set(QStringLiteral("%oldpath"), item->name());
        QString copy;
        importFile(target, copy);
        if (run != runGeneration)
            return false;
        if (isFolder)
            setCurrentDirectory(target);
        variables.set(QStringLiteral("%importfile"), copy);
        if (!copy.isEmpty() && copy.startsWith(rootParentPath)) {
            const QFileInfo info(copy);
            ListFolder *folder = ListItem::folderFromRow(findItem(info.path()));
            if (folder && !folder->findChild(info.fileName()))
                folder->addEntry(copy);
        }
        scheduleContinue();
        return false;
    }

    if (isBuiltin("$newfile") || isBuiltin("$newfolder")) {
        const bool newFolder = !isBuiltin("$newfile");
        // A file's folder takes the new entry.
        ListFolder *folder
                = item->isFolder() ? static_cast<ListFolder *>(item) : item->parentFolder();
        if (!folder) {
            scheduleContinue();
            return false;
        }
        setCurrentDirectory(folder->fullPath());
        if (!folder->isOpen())
            folder->setOpen(true);
        auto *placeholder = new PlaceholderItem;
        folder->insertChild(0, placeholder);
        setPlaceholderRow(placeholder);
        startInlineEdit(placeholder, newFolder ? &ListView::newFolder : &ListView::newFile);
        return false;
    }

    if (isBuiltin("$rename")) {
        startInlineEdit(item, &ListView::renameFile);
        return false;
    }

    // "$delete", "$remove"
    const QString path = item->fullPath();
    // A link goes as a link, whatever it points to (fileops).
    const bool removed = isDirectory(path) ? removeDirectory(path) : removeFile(path);
    if (run != runGeneration)
        return false;
    if (removed) {
        // The runner carries on from the row above (the tree moves it there).
        if (ListItem *row = runnerItemPresent())
            delete row;
    }
    scheduleContinue();
    return false;
}

void ListView::openInEditor(const QString &folder, const QString &fileName)
{
    QString path = folder;
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    path += fileName;
    QString syntax;
    if (module) {
        if (FileType *type = module->fileType(path))
            syntax = type->syntax();
        if (syntax.isEmpty() && module->commonType())
            syntax = module->commonType()->syntax();
    }
    if (windowList && windowList->raiseEditor(path))
        return;
    if (QuorShell *quor = openEditorWindow(path, syntax))
        Q_EMIT quorLaunched(quor);
}

void ListView::startInlineEdit(QTreeWidgetItem *row, void (ListView::*onReturn)())
{
    closeNameEditor();
    scrollToItem(row);
    auto *editor = new NameEditor(viewport());
    editing = true;
    nameEditor = editor;

    int depth = 0;
    for (QTreeWidgetItem *up = row->parent(); up; up = up->parent())
        ++depth;
    int x = indentation() * (depth + 1);
    const QPixmap picture = row->data(NameColumn, Qt::DecorationRole).value<QPixmap>();
    if (!picture.isNull())
        x += picture.width();
    const QRect rect = visualItemRect(row);
    const int left = header()->sectionViewportPosition(NameColumn);
    editor->setGeometry(left + x, rect.top(), qMax(header()->sectionSize(NameColumn) - x, 20),
                        rect.height());

    editor->setText(row->data(NameColumn, Qt::EditRole).toString());
    connect(editor, &QLineEdit::returnPressed, this, onReturn);
    connect(editor, &NameEditor::cancelled, this, &ListView::cancelRename);
    editor->show();
    editor->setFocus(Qt::OtherFocusReason);
}

void ListView::closeNameEditor()
{
    QLineEdit *editor = nameEditor;
    nameEditor = nullptr;
    if (!editor)
        return;
    // Its own notification may be running: it goes once that is done, and
    // tells nothing more (hiding it moves the focus away).
    disconnect(editor, nullptr, this, nullptr);
    const bool hadFocus = editor->hasFocus();
    editor->hide();
    editor->deleteLater();
    if (hadFocus)
        setFocus(Qt::OtherFocusReason);
}

void ListView::cancelRename()
{
    editing = false;
    closeNameEditor();
    if (QTreeWidgetItem *row = placeholderItem) {
        placeholderItem = nullptr;
        delete row;
    }
    // The action ends as at the end of its run: nothing of it answers a
    // later action.
    endRun();
}

void ListView::newFile()
{
    finishNewEntry(false);
}

void ListView::newFolder()
{
    finishNewEntry(true);
}

void ListView::finishNewEntry(bool folderWanted)
{
    if (!editing || !nameEditor)
        return;
    const QString name = nameEditor->text();
    ListFolder *folder
            = ListItem::folderFromRow(placeholderItem ? placeholderItem->parent() : nullptr);
    if (!folder || !currentAction) {
        cancelRename();
        return;
    }
    const QString folderPath = folder->fullPath();
    const quint64 run = runGeneration;
    const bool made
            = folderWanted ? createDirectory(folderPath, name) : createFile(folderPath, name);
    if (run != runGeneration)
        return;
    if (!made) {
        cancelRename();
        return;
    }

    if (QTreeWidgetItem *row = placeholderItem) {
        placeholderItem = nullptr;
        delete row;
    }
    // A name with "/" in it made the entry elsewhere: the refresh shows it
    // where it is.
    folder = ListItem::folderFromRow(findItem(folderPath));
    if (folder && !name.contains(QLatin1Char('/')) && !folder->findChild(name)) {
        const QString path = folderPath + QLatin1Char('/') + name;
        ListItem *row = folderWanted ? ListFolder::create(this, folder, path)
                                     : ListItem::create(this, folder, path);
        if (row) {
            insertRows(folder, {row});
            scrollToItem(row);
            setCurrentRow(row);
        }
    }
    endNameEdit(folderWanted ? QStringLiteral("%newfolder") : QStringLiteral("%newfile"), name);
}

void ListView::renameFile()
{
    if (!editing || !nameEditor)
        return;
    const QString name = nameEditor->text();
    ListItem *item = runnerItemPresent();
    if (name.isEmpty() || !item || !currentAction) {
        cancelRename();
        return;
    }
    const quint64 run = runGeneration;
    if (!renameEntry(item->fullPath(), name)) {
        // The editor stays open: the user corrects the name or cancels.
        return;
    }
    if (run != runGeneration)
        return;

    // The next selected row is the one below the old name's place, wherever
    // the new name sorts (none when there is none there).
    ListItem *below = nextSelectedBelow(item);
    resumePath = below ? below->relativePath() : QString();
    resumeSet = true;
    const bool isRoot = item == rootItem;
    if (name.contains(QLatin1Char('/'))) {
        // Moved out of its folder: its row goes, the refresh shows it there.
        delete item;
    } else if (item->isFolder()) {
        item->setText(NameColumn, name);
        setRunnerRow(item);
        keepSorted(item);
        scrollToItem(item);
        if (isRoot)
            rootNameText = name;
    } else {
        ListFolder *folder = item->parentFolder();
        const QString path = item->dirPath() + name;
        delete item;
        ListItem *row = folder ? ListItem::create(this, folder, path) : nullptr;
        if (row) {
            insertRows(folder, {row});
            setRunnerRow(row);
            scrollToItem(row);
        }
    }
    endNameEdit(QStringLiteral("%rename"), name);
}

void ListView::endNameEdit(const QString &variable, const QString &name)
{
    viewport()->update();
    editing = false;
    closeNameEditor();
    setFocus(Qt::OtherFocusReason);
    variables.set(variable, name);
    scheduleContinue();
}

void ListView::launchActionMenu(QTreeWidgetItem *, const QPoint &point, int index)
{
    if (!module)
        return;
    QList<FileType *> types;
    FileType *found = nullptr;
    // The walk ends at the first type that differs from the first one found.
    for (ListItem *row : selectedRows()) {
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

void ListView::launchDefaultAction(QTreeWidgetItem *item)
{
    // Folders have no default action: a double click only opens or closes them.
    ListItem *row = ListItem::fromRow(item);
    if (!row || row->isFolder() || !module)
        return;
    if (FileType *type = module->fileType(row->fullPath()))
        type->launchDefaultAction();
}

void ListView::moveSelectedTo(QTreeWidgetItem *target)
{
    ListItem *targetRow = ListItem::fromRow(target);
    if (!targetRow || !rootOpen)
        return;
    const QString targetPath = targetRow->relativePath();
    const QString destinationFolder
            = dropDestinationFolder(targetRow->fullPath(), targetRow->isFolder());
    // Rows go and come during the walk (a replaced entry, a moved one, the
    // refresh inside a question): they are looked up by path each time.
    QStringList sources;
    for (ListItem *row : selectedRows())
        sources.append(row->relativePath());
    const SuspendedRun suspended = suspendRun();

    QStringList destinations;
    for (const QString &source : std::as_const(sources)) {
        ListItem *row = rowAtRelativePath(rootItem, source);
        if (!row)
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
                = rowAtRelativePath(rootItem, relativeTo(rootParentPath, destination)))
                delete replaced;
        }
        // The old row goes with the rows inside it; the entry gets its row in
        // its new folder.
        if (ListItem *old = rowAtRelativePath(rootItem, source))
            delete old;
        if (ListFolder *folder = ListItem::folderFromRow(findItem(destinationFolder))) {
            if (!folder->findChild(name))
                folder->addEntry(destination);
        }
        destinations.append(destination);
        runDragAndDropEvent(destination, name, sourceFolder, destinationFolder);
    }

    clearSelection();
    QTreeWidgetItem *last = nullptr;
    for (const QString &destination : std::as_const(destinations)) {
        if (ListItem *row = findItem(destination)) {
            row->setSelected(true);
            last = row;
        }
    }
    if (last)
        setCurrentRow(last);
    resumeRun(suspended);
}

void ListView::runDragAndDropEvent(const QString &destination, const QString &name,
                                   const QString &sourceFolder, const QString &destinationFolder)
{
    Action *event = module ? module->tagCommand(QStringLiteral("drag and drop:")) : nullptr;
    if (!event)
        return;
    currentAction = event;
    event->rewind();
    // Succeeds only for a moved folder.
    setCurrentDirectory(destination);
    variables.set(QStringLiteral("%s"), name);
    variables.set(QStringLiteral("%path"), folderVariable(destinationFolder));
    variables.set(QStringLiteral("%root"), rootParentPath + rootNameText);
    variables.set(QStringLiteral("%project"), rootNameText);
    variables.set(QStringLiteral("%oldpath"), folderVariable(sourceFolder));
    while (currentAction == event && !event->atEnd()) {
        const QString written = builtinSearchText(event->command(), variables);
        if (written.contains(QLatin1String("$cd"))) {
            changeFolder(cdArgument(written, variables));
        } else if (containsBuiltinName(written)) {
            messageBox(nullptr, Prompter::Warning, QStringLiteral("Drag and Drop Action"),
                       QStringLiteral("Only the $cd builtin is supported in the drag and drop "
                                      "action."),
                       {QStringLiteral("OK")}, 0, 0);
            break;
        } else {
            processVariables();
            if (!event->execute(currentDirectory(), name))
                break;
        }
        event->next();
    }
    endWithinCall(event);
}
