#include "common/print.h"

#include "capture/child.h"
#include "common/dialogs.h"
#include "common/prompter.h"
#include "tree/actionrunner.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdlib>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Writes the spool through a private temporary file beside it (mkostemp makes
// it 0600) that then takes the spool's name: a print command still reading
// the previous spool keeps its text, and a failure leaves nothing half
// written.
bool writeSpool(const QString &path, const QByteArray &bytes)
{
    const QByteArray target = QFile::encodeName(path);
    QByteArray temporary = target + ".XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return false;
    bool ok = true;
    const char *data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, size_t(left));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            ok = false;
            break;
        }
        data += written;
        left -= written;
    }
    if (::close(fd) != 0)
        ok = false;
    if (ok && ::rename(temporary.constData(), target.constData()) != 0)
        ok = false;
    if (!ok)
        ::unlink(temporary.constData());
    return ok;
}

} // namespace

QString printSpoolFile()
{
    QString home = QFile::decodeName(qgetenv("HOME"));
    if (!home.endsWith(QLatin1Char('/')))
        home += QLatin1Char('/');
    return QFileInfo(home + QStringLiteral(".velmorand/.print")).absoluteFilePath();
}

QString printCommandFor(const QString &answer, const QString &filePath)
{
    const QString placeholder = QStringLiteral("%s");
    if (!answer.contains(placeholder)) {
        const QString command = answer + QLatin1Char(' ');
        return command + shellQuoted(filePath, shellContextAt(command, command.size()));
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
        command += shellQuoted(filePath, shellContextAt(command, command.size()));
        from = at + placeholder.size();
    }
    return command;
}

bool printText(QWidget *parent, const QString &defaultCommand, const QString &text)
{
    const QString spool = printSpoolFile();
    if (!writeSpool(spool, text.toLatin1())) {
        criticalBox(nullptr, QStringLiteral("Print Failed"),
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
    if (answer.isEmpty())
        return false;
    // No folder: the working directory stays as it is.
    return Child::startDetached(QString(), printCommandFor(answer, filePath));
}
