// A launcher for tests: it records every detached start, captured command and
// editor window asked for, and starts and opens nothing unless told to.
#ifndef VELMORAND_TESTS_RECORDINGLAUNCHER_H
#define VELMORAND_TESTS_RECORDINGLAUNCHER_H

#include "common/launcher.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class RecordingLauncher : public Launcher
{
public:
    struct Detached
    {
        QString folder;
        QString command;
    };
    struct Editor
    {
        QString path;
        QString syntax;
    };

    // Installs itself for its lifetime.
    RecordingLauncher();
    ~RecordingLauncher() override;
    RecordingLauncher(const RecordingLauncher &) = delete;
    RecordingLauncher &operator=(const RecordingLauncher &) = delete;

    // As a real start does, a non-empty folder becomes the working
    // directory; the command runs through /bin/sh only with runsDetached.
    bool startDetached(const QString &folder, const QString &command) override;
    // shellFails, as though the shell of the last start had found no program.
    bool detachedStartFailed() const override { return shellFails; }
    void runCaptured(const CapturedCommand &command) override;
    // The window of editorWindow when set, else null.
    QWidget *openEditor(const QString &path, const QString &syntax) override;

    QList<Detached> detached;
    QList<CapturedCommand> captured;
    QList<Editor> editors;
    // Every launch in order: "D|<folder>|<command>" for a detached start,
    // "C|cd <folder>;<command>|<title>" for a captured one (the text the
    // captured-command window runs, and the run's title), "E|<path>|<syntax>"
    // for an editor window.
    QStringList starts;

    // Detached commands really run (through Child::startDetached).
    bool runsDetached = false;
    // What startDetached answers when the command does not really run.
    bool detachedResult = true;
    // What detachedStartFailed answers.
    bool shellFails = false;
    // Called with each command (the path for an editor) once it is recorded.
    std::function<void(const QString &command)> onStart;
    // Makes the window that openEditor returns.
    std::function<QWidget *(const QString &path, const QString &syntax)> editorWindow;

private:
    Launcher *previous;
};

#endif
