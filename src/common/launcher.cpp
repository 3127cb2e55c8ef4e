#include "common/launcher.h"

namespace {

// Used until the application installs its launcher: nothing runs.
class InertLauncher : public Launcher
{
public:
    bool startDetached(const QString &, const QString &) override { return false; }
    void runCaptured(const CapturedCommand &) override { }
    QWidget *openEditor(const QString &, const QString &) override { return nullptr; }
};

InertLauncher inertLauncher;
Launcher *installedLauncher = nullptr;

} // namespace

Launcher::~Launcher() = default;

Launcher *Launcher::instance()
{
    return installedLauncher ? installedLauncher : &inertLauncher;
}

Launcher *Launcher::install(Launcher *launcher)
{
    Launcher *previous = installedLauncher;
    installedLauncher = launcher;
    return previous;
}
