#include "app/applauncher.h"

#include "capture/capturedialog.h"
#include "capture/child.h"
#include "navigator/navshell.h"

bool AppLauncher::startDetached(const QString &folder, const QString &command)
{
    return Child::startDetached(folder, command);
}

void AppLauncher::runCaptured(const CapturedCommand &command)
{
    if (CaptureDialog *dialog = NavShell::captureDialog())
        dialog->runInDirectory(command.folder, command.command, command.fileName, command.title,
                               command.pictureName, command.addToHistory);
}

QWidget *AppLauncher::openEditor(const QString &path, const QString &syntax)
{
    // The editor window comes with its own issue.
    Q_UNUSED(path);
    Q_UNUSED(syntax);
    return nullptr;
}
