// The action runner's variables and the building of a command text from an
// action's command and their values. The functions here are pure; the
// ListView members that run actions (tree/actionrunner.cpp) use them.
//
// Variables ("%root", "%s", ...) are substituted in a fixed order: the
// per-item names, then the per-action names. A name is replaced only where no
// letter follows it ("%s" in "%size" stays); an unset or empty variable stays
// in the command as written. Values that come from the file system (names and
// paths) are quoted for the shell where they hold a character outside
// [A-Za-z0-9_./+,:@%=-], according to the quoting at the place of each
// occurrence; commands chosen by the user ("%openwith", "%print") are inserted
// as they are.
#ifndef VELMORAND_TREE_ACTIONRUNNER_H
#define VELMORAND_TREE_ACTIONRUNNER_H

#include <QHash>
#include <QString>
#include <QStringList>

// The runner's variable table; names are compared ignoring case.
class RunnerVariables
{
public:
    // Setting a variable again replaces its value.
    void set(const QString &name, const QString &value);
    // The value, "" when the variable is not set.
    QString value(const QString &name) const;
    bool contains(const QString &name) const;
    void remove(const QString &name);
    void remove(const QStringList &names);
    bool isEmpty() const { return values.isEmpty(); }
    int count() const { return int(values.size()); }

private:
    QHash<QString, QString> values; // keys case-folded
};

// "%newfolder", "%newfile", "%importfile", "%rename", "%s": removed when the
// commands of one item are done.
const QStringList &perItemVariables();
// "%openwith", "%print", "%root", "%project", "%path", "%oldpath": removed
// when the whole action is done.
const QStringList &perActionVariables();
// Whether the variable's value comes from the file system and is quoted.
bool isFileVariable(const QString &name);

// "$quor", "$cd", "$delete", "$importfile", "$newfile", "$newfolder",
// "$openwith", "$print", "$rename", "$remove".
const QStringList &builtinNames();
// True when the command contains a builtin name anywhere (case-sensitive).
bool containsBuiltinName(const QString &command);

// Where a position of a shell command stands.
enum class ShellContext { Bare, SingleQuoted, DoubleQuoted };
// The quoting in force at position (before the character there).
ShellContext shellContextAt(const QString &command, qsizetype position);
// The value as it must be written in that context; values of safe characters
// only are returned unchanged.
QString shellQuoted(const QString &value, ShellContext context);

// Replaces pattern by value as Action::replaceAll does, each occurrence
// quoted for its context.
QString substituteQuoted(const QString &command, const QString &pattern, const QString &value);

// The command with the variables substituted in the runner's order.
QString substituteVariables(const QString &command, const RunnerVariables &variables);

#endif
