// The launcher the application installs: it alone knows the captured-command
// window and the editor windows.
#ifndef VELMORAND_APP_APPLAUNCHER_H
#define VELMORAND_APP_APPLAUNCHER_H

#include "common/launcher.h"

class AppLauncher : public Launcher
{
public:
    bool startDetached(const QString &folder, const QString &command) override;
    void runCaptured(const CapturedCommand &command) override;
    QWidget *openEditor(const QString &path, const QString &syntax) override;
};

#endif
