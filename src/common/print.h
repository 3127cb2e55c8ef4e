// Printing: the text goes to a spool file in the per-user directory, and a
// print command that the user confirms or edits each time is started on it.
#ifndef VELMORAND_COMMON_PRINT_H
#define VELMORAND_COMMON_PRINT_H

#include <QString>

class QWidget;

// $HOME/.velmorand/.print as an absolute path.
QString printSpoolFile();

// The command that prints filePath: each "%s" of answer replaced by the path,
// or, without a "%s", answer, a blank and the path. The path is quoted for
// the shell where it holds other than plain characters.
QString printCommandFor(const QString &answer, const QString &filePath);

// Writes text (Latin-1) as the spool file, private to the user, and runs
// runPrintCommand on it. A spool file that cannot be written is reported and
// nothing is printed (false).
bool printText(QWidget *parent, const QString &defaultCommand, const QString &text);

// Asks for the print command ("Print File", starting from defaultCommand) and
// starts it detached on filePath, in the current working directory, as
// Launcher::startDetachedChecked does: a command that could not be started
// is reported in a box owned by parent. False when the answer is empty (or
// cancelled) or the command could not be started.
bool runPrintCommand(QWidget *parent, const QString &defaultCommand, const QString &filePath);

#endif
