// The captured-command window: the one window in which captured shell commands
// run, one at a time from a queue, each as a Child through /bin/sh. It shows
// the command and its merged output live in a read-only text pane coloured
// with the current module's captured-command syntax, passes typed lines to the
// command, offers pause, abort, rerun, clear, hide, save and print of the
// output, and keeps a history of the commands that actions queued.
#ifndef VELMORAND_CAPTURE_CAPTUREDIALOG_H
#define VELMORAND_CAPTURE_CAPTUREDIALOG_H

#include "common/windowlist.h"

#include <QFrame>
#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <QStringList>

class Child;
class ColorTextWidget;
class CommandHistory;
class Module;
class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QSplitter;
class QToolBar;
class QToolButton;

// The upper pane: the output above, the "Input:" line below.
class ResizeFrame : public QFrame
{
public:
    explicit ResizeFrame(QWidget *parent);

    ColorTextWidget *outputPane = nullptr;
    QLabel *inputLabel = nullptr;
    QLineEdit *inputLine = nullptr;

protected:
    void resizeEvent(QResizeEvent *event) override;
};

class CaptureDialog : public QMainWindow, public ListedWindow
{
    Q_OBJECT
public:
    // The current module (common/globals.h) gives the captured output its
    // syntax. mainWindow also shows the wait cursor while the output is saved.
    explicit CaptureDialog(QWidget *mainWindow = nullptr);
    ~CaptureDialog() override;

    // The entry point of captured actions: queues "cd " + folder + ";" +
    // command (the folder arrives quoted for the shell and goes in as given),
    // enters it in the history when asked, and starts it 100 ms later unless
    // another command runs.
    void runInDirectory(const QString &folder, const QString &command, const QString &fileName,
                        const QString &title, const QString &pictureName, bool addToHistory);

    ColorTextWidget *outputPane() const { return m_outputPane; }
    QLineEdit *inputLine() const { return m_inputLine; }
    CommandHistory *history() const { return m_history; }
    QToolButton *pauseButton() const { return m_pauseButton; }
    QAction *pauseEntry() const { return m_pauseEntry; }
    QMenu *fileMenu() const { return m_fileMenu; }
    QMenu *commandMenu() const { return m_commandMenu; }
    QMenu *windowMenu() const { return m_windowMenu; }
    // A command runs (or winds up after Abort).
    bool isBusy() const { return m_child != nullptr; }
    QStringList commandQueue() const { return m_commandQueue; }

public Q_SLOTS:
    // Shows the window normal, raises and activates it.
    void displayWin() override;
    void abortPressed();
    // Aborts, clears the output and hides the window; the queue stays.
    void closePressed();
    void savePressed();
    void printPressed();
    void clearPressed();
    void pausePressed();
    // Queues the command last started again.
    void lastCommand();
    // Starts the head of the queue (and its duplicates once) when idle.
    void exec();
    void userInput();
    void run(const QString &command);
    void queue(const QString &command);
    void finished(bool ended);
    void output(const QString &text);
    void updateWinlist();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildMenus();
    void buildToolBar();
    void showPauseAs(bool paused);
    // Ends a run whose child could not be started as an aborted one.
    void startFailed(const QString &reason);
    void scheduleExec(int delay);
    bool isMenuAccelerator(QKeyCombination key) const;
    void installSyntax(const QString &syntax);

    ColorTextWidget *m_outputPane = nullptr;
    CommandHistory *m_history = nullptr;
    Child *m_child = nullptr;
    QMenu *m_fileMenu = nullptr;
    QMenu *m_commandMenu = nullptr;
    QMenu *m_windowMenu = nullptr;
    QMenu *m_historyMenu = nullptr;
    QSplitter *m_splitter = nullptr;
    QToolBar *m_toolBar = nullptr;
    QToolButton *m_closeButton = nullptr;
    QToolButton *m_abortButton = nullptr;
    QToolButton *m_pauseButton = nullptr;
    QAction *m_pauseEntry = nullptr;
    QString m_lastCommandText;
    QString m_printCommand;
    QStringList m_commandQueue;
    QLineEdit *m_inputLine = nullptr;

    QPointer<QWidget> m_mainWindow;
    // The syntax text the pane holds; a run installs the module's only when
    // it differs, sparing a rescan of the whole output.
    QString m_installedSyntax;
};

#endif
