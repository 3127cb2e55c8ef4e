// One shell command run as a child process. Its standard input and its merged
// standard output and error are socket pairs whose program ends are
// non-blocking and watched by socket notifiers, so the GUI thread never waits
// for the command. A static entry starts a command detached instead.
//
// No other part of the program may start processes (QProcess in particular):
// the SIGCHLD handler reaps every finished child, whoever started it.
#ifndef VELMORAND_CAPTURE_CHILD_H
#define VELMORAND_CAPTURE_CHILD_H

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>

class QSocketNotifier;

class Child : public QObject
{
    Q_OBJECT
public:
    Child();
    ~Child() override;

    // Runs "/bin/sh -c command" (the command's bytes as toBytes gives them);
    // false when a step fails, and startError() then says why.
    bool start(const QString &command);
    QString startError() const;
    // Queues text (Latin-1) for the command's standard input; false when no
    // command runs.
    bool write(const QString &text);
    void pause();
    void resume();
    bool isPaused() const { return paused; }
    bool isRunning() const { return pid > 0; }
    // Stops reading and winds the run up 500 ms later; the process is not
    // signalled. notify says whether exit(false) is emitted then.
    bool stop(bool notify);

    // A detached start, to look later at how its shell has fared.
    struct DetachedStart
    {
        int pid = 0; // 0: nothing started
        quint64 reapedBefore = 0; // children reaped before the start
    };

    // Runs "/bin/sh -c command" on the program's own standard streams without
    // waiting for it. A non-empty directory becomes the program's working
    // directory first (and stays so). False when the fork fails. The start is
    // kept in *started when given.
    static bool startDetached(const QString &directory, const QString &command,
                              DetachedStart *started = nullptr);
    // Whether the shell of a detached start has ended already with the status
    // of a program it could not find (127) or could not run (126). It looks
    // only at what the SIGCHLD handler has reaped by now; it never waits.
    static bool detachedStartFailed(const DetachedStart &start);

public Q_SLOTS:
    void exitChild();
    void stdinMonitor(int fd);
    void stdoutMonitor(int fd);

Q_SIGNALS:
    void output(const QString &text);
    void exit(bool ended);

private:
    void closeChannels();

    int pid = -1; // -1: never started (or fork failed), 0: wound up
    int inputChannel[2] = {-1, -1}; // [0] command's stdin, [1] program's end
    int outputChannel[2] = {-1, -1}; // [0] program's end, [1] command's stdout+stderr
    QSocketNotifier *inputNotifier = nullptr;
    QSocketNotifier *outputNotifier = nullptr;
    QByteArray pendingInput; // Latin-1 bytes not yet taken by the command
    bool notifyExit = false;
    bool paused = false;
    bool stopped = false;
    bool outputEnded = false;
    int startErrno = 0; // why the last start failed; 0 when it did not
};

// The SIGCHLD handler: reaps every finished child without blocking, and keeps
// the wait statuses of the last ones it reaped for detachedStartFailed (it is
// the only caller of waitpid, so no status is taken from anyone). Installed
// before the program's first fork and never removed.
void reapChildren(int signalNumber);

// Opens /dev/null on any of descriptors 0, 1, 2 that is closed, so that sockets
// and files the program opens later never take their place. main() calls it first.
void ensureStandardDescriptors();

#endif // VELMORAND_CAPTURE_CHILD_H
