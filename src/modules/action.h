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

    const QStringList &commandList() const { return commands; }
    QString label() const { return labelText; }
    QString pictureName() const { return picture; }
    QString runTitle() const { return title; }
    bool addsToHistory() const { return addToHistory; }

    // Splits a command text into its commands, each stripped; never empty.
    static QStringList splitCommands(const QString &commandText);

private:
    QString currentCommand;
    QStringList commands;
    qsizetype position = 0;
    QString labelText;
    QString picture;
    QString title;
    bool addToHistory;
};

#endif
