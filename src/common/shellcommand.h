// Building the shell commands of actions, without any window: splitting a
// command text into its commands, the runner's variables and their
// substitution, and quoting values for the place in a command where they go.
//
// Variables ("%root", "%s", ...) are substituted in a fixed order: the
// per-item names, then the per-action names. A name is replaced only where no
// letter follows it ("%s" in "%size" stays); an unset or empty variable stays
// in the command as written. Values that come from the file system or were
// typed as names ("%s", "%rename", "%path", "%root", ...) are quoted for the
// shell where they hold a character outside [A-Za-z0-9_./+,:@%=-], according
// to the quoting at the place of each occurrence, and are never searched
// again for variables. Commands typed by the user ("%openwith", "%print") go
// in as they are and are searched by the names after them, "%s" included.
#ifndef VELMORAND_COMMON_SHELLCOMMAND_H
#define VELMORAND_COMMON_SHELLCOMMAND_H

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

// Splits a command text at every ";" not followed by "\" into its commands,
// each stripped of white space; never empty (an empty text gives one empty
// command, a trailing ";" adds none).
QStringList splitCommands(const QString &commandText);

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
// Whether the variable holds a command typed by the user ("%openwith",
// "%print") rather than a name or a path.
bool isCommandVariable(const QString &name);

// Where a position of a shell command stands.
enum class ShellContext { Bare, SingleQuoted, DoubleQuoted, Comment };
// The quoting in force at position (before the character there), innermost
// first: a command substitution ("$(...)", backquotes) is a command of its
// own, bare again, also inside double quotes; "#" at the start of a word
// starts a comment up to the line's end. escaped (when given) tells whether
// a backslash just before position escapes the character there.
ShellContext shellContextAt(const QString &command, qsizetype position, bool *escaped = nullptr);
// The value as it must be written in that context; values of safe characters
// only are returned unchanged. In a comment, line feeds become blanks (a line
// feed would end the comment).
QString shellQuoted(const QString &value, ShellContext context);
// The text that puts value at position of command so that the shell takes it
// as exactly that text, byte for byte: quoted for the innermost context, then
// escaped once more for every level of backquotes around it (the shell
// removes one level of backslashes there before it parses the inner command).
QString shellInsertion(const QString &command, qsizetype position, const QString &value);

// Raw: nothing is quoted (for "$cd", whose folder never reaches a shell, and
// for the user's own commands).
enum class Quoting { Shell, Raw };

// One substitution: every pattern not followed by a letter becomes value.
struct Substitution
{
    QString pattern;
    QString value;
    Quoting quoting = Quoting::Shell;
    // A command typed by the user: the names substituted after it are
    // looked for in it too. Any other value is never searched again.
    bool searchedAgain = false;
};

// Makes the substitutions in their order. A pattern is looked for only in
// the command's own text (and in values searched again), never inside other
// values already inserted, and never across the border of one; nothing
// happens for an empty pattern or value.
QString substituteAll(const QString &command, const QList<Substitution> &substitutions);

// One substitution (as Action::replaceAll does it), each occurrence quoted
// for its place with Shell.
QString substituteQuoted(const QString &command, const QString &pattern, const QString &value,
                         Quoting quoting = Quoting::Shell);

// The variables of the table in the runner's order, then "%s" once more for
// the "%s" that a typed command brings in.
QList<Substitution> variableSubstitutions(const RunnerVariables &variables,
                                          Quoting quoting = Quoting::Shell);
// The command with the variables substituted (variableSubstitutions).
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

#endif
