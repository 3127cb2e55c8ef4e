// The command list behind one menu entry or module event: the command text is
// split once at every ";" that is not followed by "\", and the runner steps
// through the commands one at a time.
#ifndef VELMORAND_MODULES_ACTION_H
#define VELMORAND_MODULES_ACTION_H

#include <QString>
#include <QStringList>

class Action
{
public:
    // Splits commandText into its commands and makes the first one current.
    Action(const QString &commandText, const QString &label, const QString &pictureName,
           bool addToHistory);

    Action(const Action &) = delete;
    Action &operator=(const Action &) = delete;

    // A copy of the current command (empty once past the last one).
    QString command() const { return currentCommand; }
    bool atEnd() const { return position >= commands.size(); }
    // Moves to the next command; the working copy starts again from the
    // module's own text.
    void next();
    // Back to the first command; the title of the run is forgotten.
    void rewind();
    void setTitle(const QString &title) { this->title = title; }
    // Replaces the working copy of the current command with the runner's
    // text, its variables ("%s" included) substituted already: execute()
    // then substitutes nothing more. Nothing happens past the last command.
    void setCommand(const QString &command);

    // Replaces every occurrence of pattern in the current command by value,
    // except where a letter follows directly ("%s" in "%size" stays).
    // Nothing happens when pattern, value or the command is empty.
    void replaceAll(const QString &pattern, const QString &value);
    // The same on any text.
    static QString substituted(const QString &text, const QString &pattern, const QString &value);

    // When the module directory (of the last loaded module) holds
    // bin/<first word of command>, the first word becomes that program's path,
    // quoted for the shell where it holds a character outside the safe set.
    static void resolveModuleProgram(QString &command);

    // The help browser's command line for a document named in parentheses:
    // a name that is neither absolute nor a URL lies in the module directory
    // (quoted for the shell like a file name; the name itself stays as written).
    static QString documentCommand(const QString &document, const QString &moduleDir,
                                   const QString &browser);

    // Runs the current command in folder, with fileName for "%s" (unless
    // setCommand gave the command): a command beginning with "@" is handed
    // to the captured-command window, a document in parentheses goes to the
    // help browser, anything else but a builtin ("$...") is started detached,
    // followed by a 100 ms pause in which no events are processed; a start
    // that fails is reported ("Start Failed"). Everything goes through the
    // installed Launcher. False only when past the last command.
    // The file name is quoted for the shell where it holds a character
    // outside [A-Za-z0-9_./+,:@%=-], by the quoting at each "%s"; so is the
    // folder handed to the captured-command window, which puts it after
    // "cd " as it is.
    bool execute(const QString &folder, const QString &fileName);

    const QStringList &commandList() const { return commands; }
    QString label() const { return labelText; }
    QString pictureName() const { return picture; }
    QString runTitle() const { return title; }
    bool addsToHistory() const { return addToHistory; }

private:
    QString currentCommand;
    QStringList commands;
    qsizetype position = 0;
    QString labelText;
    QString picture;
    QString title;
    bool addToHistory;
    bool commandGiven = false; // setCommand gave the working copy
};

#endif
