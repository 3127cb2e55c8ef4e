/*
 * Hands each launcher request to its place: detached starts go to Child, with the state of the
 * latest start kept in lastDetached for detachedStartFailed; captured commands go to the
 * navigator's capture dialog; files open in a new editor window that closes with the navigator.
 */
#include "app/applauncher.h"

#include "capture/capturedialog.h"
#include "capture/child.h"
#include "common/globals.h"
#include "common/windowfocus.h"
#include "editor/quorshell.h"
#include "navigator/navshell.h"
#include "textview/colortextwidget.h"

#include <QApplication>

bool AppLauncher::startDetached(const QString &folder, const QString &command)
{
    // Reset before each start, so detachedStartFailed reports on this start and not on an earlier
    // one.
    lastDetached = Child::DetachedStart();
    return Child::startDetached(folder, command, &lastDetached);
}

bool AppLauncher::detachedStartFailed() const
{
    return Child::detachedStartFailed(lastDetached);
}

void AppLauncher::runCaptured(const CapturedCommand &command)
{
    // With no capture dialog the command is dropped without notice.
    if (CaptureDialog *dialog = NavShell::captureDialog())
        dialog->runInDirectory(command.folder, command.command, command.fileName, command.title,
                               command.pictureName, command.addToHistory);
}

QWidget *AppLauncher::openEditor(const QString &path, const QString &syntax)
{
    auto *editor = new QuorShell(qApp, nullptr, path, &pasteBuffer, syntax);
    // The user asked for it: in front, typing goes into the text.
    bringForward(editor, editor->textWidget());
    // Every editor window is asked about unsaved changes when the navigator exits.
    if (NavShell *shell = NavShell::shell())
        QObject::connect(shell, &NavShell::exiting, editor, &QuorShell::closeQuor);
    return editor;
}
