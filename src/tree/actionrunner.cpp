#include "tree/actionrunner.h"

#include "common/prompter.h"
#include "modules/action.h"
#include "modules/filetype.h"
#include "modules/module.h"
#include "tree/listitems.h"
#include "tree/listview.h"

#include <QDir>
#include <QLineEdit>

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

ShellContext shellContextAt(const QString &command, qsizetype position)
{
    ShellContext context = ShellContext::Bare;
    const qsizetype end = qMin(position, command.size());
    for (qsizetype i = 0; i < end; ++i) {
        const QChar c = command.at(i);
        switch (context) {
        case ShellContext::Bare:
            if (c == u'\\')
                ++i;
            else if (c == u'\'')
                context = ShellContext::SingleQuoted;
            else if (c == u'"')
                context = ShellContext::DoubleQuoted;
            break;
        case ShellContext::SingleQuoted:
            if (c == u'\'')
                context = ShellContext::Bare;
            break;
        case ShellContext::DoubleQuoted:
            if (c == u'\\')
                ++i;
            else if (c == u'"')
                context = ShellContext::Bare;
            break;
        }
    }
    return context;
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

QString substituteQuoted(const QString &command, const QString &pattern, const QString &value)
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
        const QString inserted = shellQuoted(value, shellContextAt(result, pos));
        result.replace(pos, pattern.size(), inserted);
        // The inserted value is not searched again for the same name.
        pos = result.indexOf(pattern, pos + inserted.size(), Qt::CaseSensitive);
    }
    return result;
}

QString substituteVariables(const QString &command, const RunnerVariables &variables)
{
    QString result = command;
    for (const QStringList *list : {&perItemVariables(), &perActionVariables()}) {
        for (const QString &name : *list) {
            if (!result.contains(name, Qt::CaseSensitive))
                continue;
            const QString value = variables.value(name);
            result = isFileVariable(name) ? substituteQuoted(result, name, value)
                                          : Action::substituted(result, name, value);
        }
    }
    return result;
}

bool ListView::containsBuiltin(Action *action)
{
    return action && containsBuiltinName(action->command());
}

void ListView::processVariables()
{
    if (!currentAction)
        return;
    const QString command = currentAction->command();
    const QString substituted = substituteVariables(command, variables);
    // The whole command as the pattern: its one occurrence, at the start with
    // nothing behind it, becomes the substituted text.
    if (substituted != command)
        currentAction->replaceAll(command, substituted);
}

void ListView::dropDownActions(Action *action)
{
    if (!action)
        return;
    const QString root = rootParentPath + rootNameText;
    variables.set(QStringLiteral("%root"), root);
    variables.set(QStringLiteral("%project"), rootNameText);
    if (!root.isEmpty())
        QDir::setCurrent(root);
    variables.set(QStringLiteral("%path"), QDir::currentPath());
    currentAction = action;

    while (!action->atEnd()) {
        if (containsBuiltin(action)) {
            messageBox(nullptr, Prompter::Warning, QStringLiteral("Drop Down Menu Actions"),
                       QStringLiteral("Velmorand builtin commands are not supported in drop "
                                      "down menu actions."),
                       {QStringLiteral("OK")}, 0, 0);
            break;
        }
        processVariables();
        if (!action->execute(QDir::currentPath(), dropDownFileName()))
            break;
        action->next();
    }

    action->rewind();
    variables.remove(perItemVariables());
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
    variables.remove(perActionVariables());
}

void ListView::cancelRename()
{
    editing = false;
    // The editor may be the sender of this call: it goes once that is done.
    if (QLineEdit *editor = nameEditor) {
        editor->hide();
        editor->deleteLater();
    }
    nameEditor = nullptr;
    if (QTreeWidgetItem *row = placeholderItem) {
        placeholderItem = nullptr;
        delete row;
    }
    if (currentAction)
        currentAction->rewind();
    currentAction = nullptr;
}

// The file-type road (menus, default entries, stepping through the selection)
// comes with the rest of the runner; until then a chosen entry runs nothing.
void ListView::fileTypeActions(Action *) { }

void ListView::launchActionMenu(QTreeWidgetItem *, const QPoint &, int) { }

void ListView::moveSelectedTo(QTreeWidgetItem *) { }

void ListView::launchDefaultAction(QTreeWidgetItem *item)
{
    // Folders have no default action: a double click only opens or closes them.
    ListItem *row = ListItem::fromRow(item);
    if (!row || row->isFolder() || !module)
        return;
    if (FileType *type = module->fileType(row->fullPath()))
        type->launchDefaultAction();
}
