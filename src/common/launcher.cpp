/*
 * Keeps the installed launcher in a file-scope pointer; instance() falls back to a static launcher
 * whose calls do nothing, so callers never test for null. startDetachedChecked wraps the virtual
 * startDetached with a pause and a failure box.
 */
#include "common/launcher.h"

#include "common/prompter.h"

#include <QElapsedTimer>
#include <QThread>

namespace {

const qint64 detachedPauseMs = 100;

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

bool Launcher::startDetachedChecked(QWidget *parent, const QString &folder, const QString &command)
{
    QElapsedTimer started;
    started.start();
    bool ok = startDetached(folder, command);
    if (ok) {
        // Sleeps only what is left of the pause, recomputed from the timer after each wake: if
        // startDetached took 40 ms, it sleeps 60 ms, and again if it woke early.
        for (qint64 left = detachedPauseMs - started.elapsed(); left > 0;
             left = detachedPauseMs - started.elapsed())
            QThread::msleep(static_cast<unsigned long>(left));
        ok = !detachedStartFailed();
    }
    if (!ok) {
        criticalBox(parent, QStringLiteral("Start Failed"),
                    QStringLiteral("The command could not be started:\n") + command);
    }
    return ok;
}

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
