// The action runner's variables and the building of a command text from an
// action's command and their values. The functions here are pure (but for
// the hand-off to the editor); the ListView members that run actions
// (tree/actionrunner.cpp) use them.
//
// The runner: a file-type action runs its commands once for every selected
// row shown, one command per turn of the event loop, and handles the builtins
// ("$openwith", "$print", "$cd", "$quor", "$importfile", "$newfile",
// "$newfolder", "$rename", "$delete", "$remove") itself; the drop-down road
// and the "drag and drop:" event run all their commands within one call. One
// file-type action runs at a time. Builtins are looked for in the command as
// the module wrote it, never in names brought in by variables.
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
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class FileType;
class QuorShell;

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
// The quoting in force at position (before the character there). A command
// substitution ("$(...)", backquotes) is a command of its own: bare again,
// also inside double quotes. escaped (when given) tells whether a backslash
// just before position escapes the character there.
ShellContext shellContextAt(const QString &command, qsizetype position, bool *escaped = nullptr);
// The value as it must be written in that context; values of safe characters
// only are returned unchanged.
QString shellQuoted(const QString &value, ShellContext context);

// Raw: nothing is quoted (for "$cd", whose folder never reaches a shell, and
// for the user's own commands).
enum class Quoting { Shell, Raw };

// Replaces pattern by value as Action::replaceAll does: not where a letter
// follows the match, and never inside a value already inserted. With Shell,
// each occurrence is quoted for its context.
QString substituteQuoted(const QString &command, const QString &pattern, const QString &value,
                         Quoting quoting = Quoting::Shell);

// The command with the variables substituted in the runner's order.
QString substituteVariables(const QString &command, const RunnerVariables &variables,
                            Quoting quoting = Quoting::Shell);

// The command as the module wrote it with only "%openwith" and "%print"
// substituted: the text that builtins are looked for in, so that a name
// brought in by "%s" or a path never turns a command into a builtin.
QString builtinSearchText(const QString &command, const RunnerVariables &variables);

// The folder of a "$cd" command: the text from the fourth character after
// the "$" of the first "$cd" on (the word after "$cd" and one blank), with
// the variables substituted unquoted. Null when there is no "$cd".
QString cdArgument(const QString &command, const RunnerVariables &variables);

// The file-type menu to pop up for the types of the selected rows, from the
// top (null entries: rows without a type): the common type when the named
// types differ or none was found, else the one found. Null without either.
FileType *menuTypeFor(const QList<FileType *> &rowTypes, FileType *commonType);

// Hands a file to the editor ("$quor"): a new editor window on filePath (an
// absolute path) with the syntax text; ListView::openInEditor raises a window
// that shows the file already instead. The editor window comes later: until
// then this opens nothing and returns null, and tests see the call through
// the hook.
using EditorWindowHook = std::function<void(const QString &filePath, const QString &syntax)>;
void setEditorWindowHook(EditorWindowHook hook);
QuorShell *openEditorWindow(const QString &filePath, const QString &syntax);

#endif
