/*
 * Records each launch in its per-kind list and in starts. It installs itself as the launcher for
 * its lifetime and puts the previous one back on destruction.
 */
#include "recordinglauncher.h"

#include "capture/child.h"

#include <QDir>

RecordingLauncher::RecordingLauncher()
    : previous(Launcher::install(this))
{ }

RecordingLauncher::~RecordingLauncher()
{
    Launcher::install(previous);
}

bool RecordingLauncher::startDetached(const QString &folder, const QString &command)
{
    if (!folder.isEmpty())
        QDir::setCurrent(folder);
    detached.append({folder, command});
    starts.append(QStringLiteral("D|") + folder + QLatin1Char('|') + command);
    // The command really runs only with runsDetached; otherwise nothing starts and detachedResult
    // is returned.
    const bool started = runsDetached ? Child::startDetached(QString(), command) : detachedResult;
    if (onStart)
        onStart(command);
    return started;
}

void RecordingLauncher::runCaptured(const CapturedCommand &command)
{
    captured.append(command);
    starts.append(QStringLiteral("C|cd ") + command.folder + QLatin1Char(';') + command.command
                  + QLatin1Char('|') + command.title);
    if (onStart)
        onStart(command.command);
}

QWidget *RecordingLauncher::openEditor(const QString &path, const QString &syntax)
{
    editors.append({path, syntax});
    starts.append(QStringLiteral("E|") + path + QLatin1Char('|') + syntax);
    if (onStart)
        onStart(path);
    return editorWindow ? editorWindow(path, syntax) : nullptr;
}
