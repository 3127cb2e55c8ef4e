#include "modules/action.h"

#include "common/globals.h"
#include "common/launcher.h"
#include "common/pathutil.h"
#include "common/shellcommand.h"
#include "modules/module.h"

namespace {

// The directory of the current module; of the last loaded one while no
// project is open.
QString currentModuleDirectory()
{
    return currentModule ? currentModule->directory() : moduleDirectory;
}

} // namespace

Action::Action(const QString &commandText, const QString &label, const QString &pictureName,
               bool addToHistory)
    : commands(::splitCommands(commandText))
    , labelText(label)
    , picture(pictureName)
    , addToHistory(addToHistory)
{
    rewind();
}

void Action::next()
{
    if (position < commands.size())
        ++position;
    currentCommand = position < commands.size() ? commands.at(position) : QString();
    commandGiven = false;
}

void Action::rewind()
{
    position = 0;
    currentCommand = commands.isEmpty() ? QString() : commands.constFirst();
    commandGiven = false;
    title.clear();
}

QString Action::substituted(const QString &text, const QString &pattern, const QString &value)
{
    return substituteQuoted(text, pattern, value, Quoting::Raw);
}

void Action::replaceAll(const QString &pattern, const QString &value)
{
    currentCommand = substituted(currentCommand, pattern, value);
}

void Action::setCommand(const QString &command)
{
    if (atEnd())
        return;
    currentCommand = command;
    commandGiven = true;
}

void Action::resolveModuleProgram(QString &command)
{
    const qsizetype blank = command.indexOf(QLatin1Char(' '));
    const QString word = blank < 0 ? command : command.left(blank);
    const QString program = QStringLiteral("bin/") + word;
    const QString dir = findInPath(moduleDirectory, program);
    if (dir.isEmpty())
        return;
    // The module may live in any folder: its path must stay one word.
    command = shellQuoted(dir + program, ShellContext::Bare)
            + (blank < 0 ? QString() : command.mid(blank));
}

QString Action::documentCommand(const QString &document, const QString &moduleDir,
                                const QString &browser)
{
    QString path = document;
    // The document name is the module's own text; the folder may hold anything.
    if (!path.startsWith(QLatin1Char('/')) && !path.contains(QLatin1String("://")))
        path = shellQuoted(moduleDir, ShellContext::Bare) + QLatin1Char('/') + path;
    return browser + QLatin1Char(' ') + path;
}

bool Action::execute(const QString &folder, const QString &fileName)
{
    if (atEnd())
        return false;
    if (currentCommand.isEmpty())
        return true;

    bool captured = false;
    if (currentCommand.startsWith(QLatin1Char('@'))) {
        captured = true;
        currentCommand.remove(0, 1);
    } else if (currentCommand.startsWith(QLatin1Char('$'))) {
        // Builtins belong to the action runner.
        return true;
    }

    if (currentCommand.startsWith(QLatin1Char('(')) && currentCommand.endsWith(QLatin1Char(')'))
        && currentCommand.size() >= 2) {
        currentCommand = documentCommand(currentCommand.mid(1, currentCommand.size() - 2),
                                         currentModuleDirectory(), browserCommand);
    } else {
        // A file name may hold anything; the shell must see it as one word.
        if (!commandGiven)
            currentCommand = substituteQuoted(currentCommand, QStringLiteral("%s"), fileName);
        resolveModuleProgram(currentCommand);
    }

    const QString runTitle = title.isEmpty() ? labelText : title;
    Launcher *launcher = Launcher::instance();
    if (captured) {
        // The window runs "cd <folder>;<command>" through the shell.
        launcher->runCaptured({shellQuoted(folder, ShellContext::Bare), currentCommand, fileName,
                               runTitle, picture, addToHistory});
        return true;
    }

    launcher->startDetachedChecked(nullptr, folder, currentCommand);
    return true;
}
