#include "modules/action.h"

#include "common/globals.h"
#include "capture/capturedialog.h"
#include "capture/child.h"
#include "common/pathutil.h"
#include "common/textutil.h"
#include "modules/module.h"
#include "navigator/navshell.h"
#include "tree/actionrunner.h"

#include <QElapsedTimer>
#include <QMetaObject>
#include <QThread>

#include <type_traits>
#include <utility>

namespace {

Action::CaptureHook &captureHook()
{
    static Action::CaptureHook hook;
    return hook;
}

// Whether the captured-command window takes runs by a direct call.
template<typename Dialog, typename = void> struct TakesRuns : std::false_type
{ };
template<typename Dialog>
struct TakesRuns<Dialog,
                 std::void_t<decltype(std::declval<Dialog &>().runInDirectory(
                         QString(), QString(), QString(), QString(), QString(), true))>>
    : std::true_type
{ };

template<typename Dialog>
void handToCaptureWindow(Dialog *dialog, const QString &folder, const QString &command,
                         const QString &fileName, const QString &title, const QString &pictureName,
                         bool addToHistory)
{
    if constexpr (TakesRuns<Dialog>::value) {
        dialog->runInDirectory(folder, command, fileName, title, pictureName, addToHistory);
    } else {
        QMetaObject::invokeMethod(dialog, "runInDirectory", Qt::DirectConnection,
                                  Q_ARG(QString, folder), Q_ARG(QString, command),
                                  Q_ARG(QString, fileName), Q_ARG(QString, title),
                                  Q_ARG(QString, pictureName), Q_ARG(bool, addToHistory));
    }
}

// The directory of the current module; of the last loaded one while the main
// window has none.
QString currentModuleDirectory()
{
    NavShell *shell = NavShell::shell();
    if (shell && shell->module())
        return shell->module()->directory();
    return moduleDirectory;
}

const qint64 detachedPauseMs = 100;

} // namespace

Action::Action(const QString &commandText, const QString &label, const QString &pictureName,
               bool addToHistory)
    : commands(splitCommands(commandText))
    , labelText(label)
    , picture(pictureName)
    , addToHistory(addToHistory)
{
    rewind();
}

QStringList Action::splitCommands(const QString &commandText)
{
    QStringList result;
    QString text = stripWhiteSpace(commandText);
    if (!text.endsWith(u';'))
        text += u';';

    qsizetype pos = text.indexOf(u';');
    while (pos != -1) {
        // ";\" is an escaped separator: it stays in the command for the shell.
        if (pos + 1 < text.size() && text.at(pos + 1) == u'\\') {
            pos = text.indexOf(u';', pos + 1);
            continue;
        }
        result.append(stripWhiteSpace(text.left(pos)));
        text = text.mid(pos + 1);
        pos = text.indexOf(u';');
    }
    // The text ends in an unescaped ";", so the list is never empty.
    return result;
}

void Action::next()
{
    if (position < commands.size())
        ++position;
    currentCommand = position < commands.size() ? commands.at(position) : QString();
}

void Action::rewind()
{
    position = 0;
    currentCommand = commands.isEmpty() ? QString() : commands.constFirst();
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
    if (!atEnd())
        currentCommand = command;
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
        currentCommand = substituteQuoted(currentCommand, QStringLiteral("%s"), fileName);
        resolveModuleProgram(currentCommand);
    }

    const QString runTitle = title.isEmpty() ? labelText : title;
    if (captured) {
        // The window runs "cd <folder>;<command>" through the shell.
        const QString shellFolder = shellQuoted(folder, ShellContext::Bare);
        if (captureHook()) {
            captureHook()(shellFolder, currentCommand, fileName, runTitle, picture, addToHistory);
        } else if (CaptureDialog *dialog = NavShell::captureDialog()) {
            handToCaptureWindow(dialog, shellFolder, currentCommand, fileName, runTitle, picture,
                                addToHistory);
        }
        return true;
    }

    QElapsedTimer started;
    started.start();
    Child::startDetached(folder, currentCommand);
    // The pause keeps a burst of detached commands from starting all at once;
    // no events are processed meanwhile.
    for (qint64 left = detachedPauseMs - started.elapsed(); left > 0;
         left = detachedPauseMs - started.elapsed())
        QThread::msleep(static_cast<unsigned long>(left));
    return true;
}

void Action::setCaptureHook(CaptureHook hook)
{
    captureHook() = std::move(hook);
}
