// The one way lower layers start commands and open windows: detached shell
// commands, commands captured in the captured-command window, and editor
// windows all go through the installed Launcher. The application installs the
// launcher that knows the windows; tests install a recording one.
#ifndef VELMORAND_COMMON_LAUNCHER_H
#define VELMORAND_COMMON_LAUNCHER_H

#include <QString>

class QWidget;

// A command for the captured-command window, which runs
// "cd <folder>;<command>" through the shell.
struct CapturedCommand
{
    QString folder; // already quoted for the shell; inserted as given
    QString command;
    QString fileName;
    QString title;
    QString pictureName;
    bool addToHistory = true;
};

class Launcher
{
public:
    virtual ~Launcher();

    // Starts command through /bin/sh with the system's own standard streams,
    // in folder (made the working directory; an empty folder leaves it), and
    // does not wait for it. False when it could not be started.
    virtual bool startDetached(const QString &folder, const QString &command) = 0;
    // Whether the command that startDetached started last has ended already
    // because the shell could not find or run its program. Never waits.
    virtual bool detachedStartFailed() const { return false; }

    // Starts command as startDetached does, then waits 100 ms, processing no
    // events: a burst of detached commands does not start all at once, and a
    // shell that found no program to run has ended by then, as a rule. A
    // command that could not be started, or whose shell says so, is reported
    // in a "Start Failed" box owned by parent (none for the navigator's).
    // False when it was reported; a command that runs longer is not waited for.
    bool startDetachedChecked(QWidget *parent, const QString &folder, const QString &command);

    // Queues a command in the captured-command window.
    virtual void runCaptured(const CapturedCommand &command) = 0;

    // Opens a new editor window on path (absolute; empty for a new text) with
    // the syntax text, connected to the exit sequence, and returns it; null
    // when no window could be made.
    virtual QWidget *openEditor(const QString &path, const QString &syntax) = 0;

    // The installed launcher; one that starts and opens nothing until the
    // application installs its own.
    static Launcher *instance();
    // Installs a launcher (not owned) and returns the one it replaces; null
    // puts the inert one back.
    static Launcher *install(Launcher *launcher);
};

#endif
