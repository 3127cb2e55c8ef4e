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

    // Runs "/bin/sh -c command" on the program's own standard streams without
    // waiting for it. A non-empty directory becomes the program's working
    // directory first (and stays so). False when the fork fails.
    static bool startDetached(const QString &directory, const QString &command);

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

// The SIGCHLD handler: reaps every finished child without blocking. Installed
// before the program's first fork and never removed.
void reapChildren(int signalNumber);

// Opens /dev/null on any of descriptors 0, 1, 2 that is closed, so that sockets
// and files the program opens later never take their place. main() calls it first.
void ensureStandardDescriptors();

#endif // VELMORAND_CAPTURE_CHILD_H
