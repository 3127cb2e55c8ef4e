// The launcher the application installs: it alone knows the captured-command
// window and the editor windows.
#ifndef VELMORAND_APP_APPLAUNCHER_H
#define VELMORAND_APP_APPLAUNCHER_H

#include "capture/child.h"
#include "common/launcher.h"

class AppLauncher : public Launcher
{
public:
    bool startDetached(const QString &folder, const QString &command) override;
    bool detachedStartFailed() const override;
    void runCaptured(const CapturedCommand &command) override;
    QWidget *openEditor(const QString &path, const QString &syntax) override;

private:
    Child::DetachedStart lastDetached;
};

#endif
