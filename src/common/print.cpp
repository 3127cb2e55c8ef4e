/*
 * Prints by writing the text to a private spool file in the per-user folder, then asking for a
 * command and starting it detached on that file. printCommandFor builds that command line, putting
 * the shell-quoted path where the user wrote "%s" or after the command.
 */
#include "common/print.h"

#include "common/dialogs.h"
#include "common/launcher.h"
#include "common/pathutil.h"
#include "common/prompter.h"
#include "common/shellcommand.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>

QString printSpoolFile()
{
    // absoluteFilePath resolves the path against the working directory when HOME itself is
    // relative.
    return QFileInfo(userDirectory() + QStringLiteral("/.print")).absoluteFilePath();
}

QString printCommandFor(const QString &answer, const QString &filePath)
{
    const QString placeholder = QStringLiteral("%s");
    if (!answer.contains(placeholder)) {
        const QString command = answer + QLatin1Char(' ');
        // Without "%s", "lpr" becomes "lpr " followed by the inserted path.
        return command + shellInsertion(command, command.size(), filePath);
    }
    QString command;
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = answer.indexOf(placeholder, from);
        if (at < 0) {
            command += answer.mid(from);
            break;
        }
        command += answer.mid(from, at - from);
        // Each insertion is handed the command built so far and its end as position, so "pr %s |
        // lpr" becomes "pr ", the inserted path, then " | lpr".
        command += shellInsertion(command, command.size(), filePath);
        from = at + placeholder.size();
    }
    return command;
}

bool printText(QWidget *parent, const QString &defaultCommand, const QString &text)
{
    const QString spool = printSpoolFile();
    // The spool is private (0600), and it is replaced as a whole: a print
    // command still reading the previous spool keeps its text.
    if (!writeFileReplacing(spool, text.toLatin1(), 0600)) {
        criticalBox(parent, QStringLiteral("Print Failed"),
                    QStringLiteral("Cannot write the print file ") + spool
                            + QStringLiteral(".\nNothing was printed."));
        return false;
    }
    return runPrintCommand(parent, defaultCommand, spool);
}

bool runPrintCommand(QWidget *parent, const QString &defaultCommand, const QString &filePath)
{
    const QString answer = getText(parent, QStringLiteral("Print File"), QStringLiteral("Command:"),
                                   QStringLiteral("Print"), defaultCommand);
    // An empty or cancelled answer starts nothing and shows no message.
    if (answer.isEmpty())
        return false;
    // No folder: the working directory stays as it is.
    return Launcher::instance()->startDetachedChecked(parent, QString(),
                                                      printCommandFor(answer, filePath));
}
