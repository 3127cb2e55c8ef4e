/*
 * Runs shell commands one at a time in a window that shows each command's echo and output, takes
 * typed input for it and keeps a history. Requests from runInDirectory, queue, the history list
 * and Rerun are appended to a queue. A timer then calls exec, which starts the head of the queue
 * as a Child unless one is already running. The child's exit, or a failed start, schedules the
 * next exec. An event filter gives menu shortcuts priority over the keys of the input line, the
 * output pane and the history list.
 */
#include "capture/capturedialog.h"

#include "capture/child.h"
#include "capture/commandhistory.h"
#include "common/encoding.h"
#include "common/filesys.h"
#include "common/globals.h"
#include "common/pixmaps.h"
#include "common/print.h"
#include "common/prompter.h"
#include "common/shellcommand.h"
#include "common/waitcursor.h"
#include "common/windowfocus.h"
#include "common/windowlist.h"
#include "modules/actionblock.h"
#include "modules/filetype.h"
#include "modules/module.h"
#include "textview/colortextwidget.h"

#include <QAction>
#include <QFileInfo>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QResizeEvent>
#include <QSplitter>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

// The echo of a command: "> ", the command with a line feed after its first
// ";" that the shell takes as the end of a command (an action's "cd <folder>;"
// then stands on a line of its own, also when the quoted folder holds a ";"),
// and a line feed. The pane holds bytes, one character each: the command
// stands there as the bytes the shell gets, as its output does.
QString echoText(const QString &command)
{
    // With no bare, unescaped ';' the command is shown unchanged. Example: for cd '/a;b';ls the
    // quoted ';' is skipped and the second one splits the echo into "> cd '/a;b';", then "ls".
    QByteArray shown = toBytes(command);
    for (qsizetype at = command.indexOf(u';'); at >= 0; at = command.indexOf(u';', at + 1)) {
        bool escaped = false;
        if (shellContextAt(command, at, &escaped) == ShellContext::Bare && !escaped) {
            // The split is made at a character index, and each side is converted on its own.
            shown = toBytes(command.left(at + 1)) + '\n' + toBytes(command.mid(at + 1));
            break;
        }
    }
    return QString::fromLatin1("> " + shown + '\n');
}

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Writes all of bytes to the file at path, created or emptied first. An empty
// string when it worked, else the system's reason.
QString writeWholeFile(const QString &path, const QByteArray &bytes)
{
    // Past the file size limit the write fails instead of ending the program.
    HeldFileSizeSignal held;
    // O_TRUNC empties an existing file; O_CLOEXEC keeps the descriptor out of commands started
    // later.
    const int fd
            = ::open(toBytes(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        return systemError(errno);
    const char *data = bytes.constData();
    qsizetype left = bytes.size();
    // write may take fewer bytes than asked, so the loop goes on from where it stopped until every
    // byte is written.
    while (left > 0) {
        const ssize_t written = ::write(fd, data, size_t(left));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            // errno is saved first because close may change it.
            const int error = errno;
            ::close(fd);
            return systemError(error);
        }
        // A write that takes no bytes makes no progress; it is reported as a full disk instead of
        // looping for ever.
        if (written == 0) {
            ::close(fd);
            return systemError(ENOSPC);
        }
        data += written;
        left -= written;
    }
    // close can report a write error that showed up late, so its failure also counts as a failed
    // save.
    if (::close(fd) != 0)
        return systemError(errno);
    return QString();
}

} // namespace

// ---------------------------------------------------------------------------
// ResizeFrame

ResizeFrame::ResizeFrame(QWidget *parent)
    : QFrame(parent)
{ }

// Lays the children out by hand. The output pane fills all but the bottom 25 pixels, and the label
// and input line share a 20-pixel row 5 pixels below the pane. In a 600 by 300 frame the pane is
// 600 by 275, the label is at (5, 280) and the line is at (45, 280), 550 wide.
void ResizeFrame::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    const int w = width();
    const int h = height();
    if (outputPane)
        outputPane->setGeometry(0, 0, w, h - 25);
    // The pane's real height is used because setGeometry keeps a widget within its minimum and
    // maximum sizes, so the height can differ from h - 25.
    const int p = outputPane ? outputPane->height() : h - 25;
    if (inputLabel)
        inputLabel->setGeometry(5, p + 5, 40, 20);
    if (inputLine)
        inputLine->setGeometry(45, p + 5, w - 50, 20);
}

// ---------------------------------------------------------------------------
// CaptureDialog

CaptureDialog::CaptureDialog(QWidget *mainWindow)
    : QMainWindow(nullptr)
    , m_mainWindow(mainWindow)
{
    // The window has no parent, so it is a top-level window of its own; the main window is kept
    // only to show the wait cursor on while saving.
    setWindowTitle(QStringLiteral("Captured Commands"));
    setWindowIcon(registryIcon(QStringLiteral("velmorand-picLogo")));
    // Closing or hiding this window never ends the application.
    setAttribute(Qt::WA_QuitOnClose, false);

    m_splitter = new QSplitter(Qt::Vertical, this);
    // The print command is read once, here; later changes to printCommand do not reach this
    // window.
    m_printCommand = printCommand;

    auto *frame = new ResizeFrame(m_splitter);
    m_outputPane
            = new ColorTextWidget(frame, "Capture Dialog Widget", QStringLiteral(""), &pasteBuffer);
    m_outputPane->setReadOnly(true);
    m_outputPane->setEditorFont(QStringLiteral("Clean"), 12, 2);
    m_outputPane->setFocusPolicy(Qt::StrongFocus);
    m_outputPane->setSyntaxHighlighting(true);
    m_installedSyntax = QStringLiteral("");
    auto *label = new QLabel(QStringLiteral("Input:"), frame);
    m_inputLine = new QLineEdit(frame);
    // ResizeFrame places only the widgets it is handed here; until they are set, its resizes leave
    // them alone.
    frame->outputPane = m_outputPane;
    frame->inputLabel = label;
    frame->inputLine = m_inputLine;
    connect(m_inputLine, &QLineEdit::returnPressed, this, &CaptureDialog::userInput);
    m_splitter->addWidget(frame);

    // The history list sits below the output frame in the vertical splitter; running one of its
    // items comes back through queue.
    m_history = new CommandHistory(m_splitter);
    m_splitter->addWidget(m_history);
    connect(m_history, &CommandHistory::queue, this, &CaptureDialog::queue);
    setCentralWidget(m_splitter);

    buildMenus();
    if (windowList)
        windowList->append(this, CaptureWindow);

    m_windowMenu = new QMenu(QStringLiteral("&Window"), this);
    // The Window menu is filled each time it opens, so it lists the windows open at that moment.
    connect(m_windowMenu, &QMenu::aboutToShow, this, &CaptureDialog::updateWinlist);

    QMenuBar *bar = menuBar();
    bar->addMenu(m_fileMenu);
    bar->addMenu(m_commandMenu);
    bar->addMenu(m_historyMenu);
    bar->addMenu(m_windowMenu);
    bar->addSeparator();
    // The navigator's Help block builds this window its own popup tree and
    // keeps it in step with the entries a module adds.
    if (helpActions) {
        if (QMenu *help = helpActions->menu(helpActions->createMenu())) {
            help->setTitle(QStringLiteral("&Help"));
            bar->addMenu(help);
        }
    }

    buildToolBar();

    // Menu accelerators win over the keys of the input line, the output pane
    // and the history list.
    m_inputLine->installEventFilter(this);
    m_outputPane->installEventFilter(this);
    m_history->listView()->installEventFilter(this);

    resize(600, 400);
    // At first the output frame gets twice the height of the history list.
    m_splitter->setSizes({200, 100});
    m_child = nullptr;
}

CaptureDialog::~CaptureDialog()
{
    if (windowList)
        windowList->remove(this);
    if (m_child) {
        // The command is left running, no longer read; the reaper collects it
        // when it ends.
        m_child->disconnect(this);
        m_child->stop(false);
        delete m_child;
        m_child = nullptr;
    }
}

void CaptureDialog::buildMenus()
{
    // Adds an entry with its picture and a Ctrl shortcut, and connects it; the returned entry lets
    // the caller set its data or keep it.
    auto add = [](QMenu *menu, const QString &text, const QString &picture, Qt::Key key,
                  auto receiver, auto slot) {
        QAction *entry = menu->addAction(registryIcon(picture), text);
        entry->setShortcut(QKeySequence(Qt::CTRL | key));
        connect(entry, &QAction::triggered, receiver, slot);
        return entry;
    };

    m_fileMenu = new QMenu(QStringLiteral("&File"), this);
    add(m_fileMenu, QStringLiteral("Save Output"), QStringLiteral("velmorand-picSave"), Qt::Key_S,
        this, &CaptureDialog::savePressed);
    add(m_fileMenu, QStringLiteral("Print Output"), QStringLiteral("velmorand-picPrint"), Qt::Key_P,
        this, &CaptureDialog::printPressed);
    add(m_fileMenu, QStringLiteral("Clear Output"), QStringLiteral("velmorand-picClean"), Qt::Key_O,
        this, &CaptureDialog::clearPressed);
    // Separators stay visible in every style, so Hide Dialog stands apart from the output entries.
    m_fileMenu->setSeparatorsCollapsible(false);
    m_fileMenu->addSeparator();
    add(m_fileMenu, QStringLiteral("Hide Dialog"), QStringLiteral("velmorand-picClose"), Qt::Key_Q,
        this, &CaptureDialog::closePressed);

    m_commandMenu = new QMenu(QStringLiteral("&Command"), this);
    add(m_commandMenu, QStringLiteral("Abort"), QStringLiteral("velmorand-picAbort"), Qt::Key_A,
        this, &CaptureDialog::abortPressed)
            ->setData(0);
    m_pauseEntry = add(m_commandMenu, QStringLiteral("Pause"), QStringLiteral("velmorand-picPause"),
                       Qt::Key_U, this, &CaptureDialog::pausePressed);
    m_pauseEntry->setData(1);
    add(m_commandMenu, QStringLiteral("Rerun"), QStringLiteral("velmorand-picReRun"), Qt::Key_R,
        this, &CaptureDialog::lastCommand)
            ->setData(2);
    m_commandMenu->setSeparatorsCollapsible(false);
    m_commandMenu->addSeparator()->setData(3);
    // Copy and the two finds go straight to the output pane, so the pane must exist before
    // buildMenus runs; the history entries likewise need m_history.
    add(m_commandMenu, QStringLiteral("Copy"), QStringLiteral("velmorand-picCopy"), Qt::Key_C,
        m_outputPane, &ColorTextWidget::copyText)
            ->setData(4);
    add(m_commandMenu, QStringLiteral("Find"), QStringLiteral("velmorand-picFind"), Qt::Key_F,
        m_outputPane, &ColorTextWidget::findText)
            ->setData(5);
    add(m_commandMenu, QStringLiteral("Find Again"), QStringLiteral("velmorand-picFindAgain"),
        Qt::Key_G, m_outputPane, &ColorTextWidget::findAgain)
            ->setData(6);

    m_historyMenu = new QMenu(QStringLiteral("&History"), this);
    add(m_historyMenu, QStringLiteral("Clear List"), QStringLiteral("velmorand-picBroom"),
        Qt::Key_L, m_history, &CommandHistory::clear)
            ->setData(0);
    add(m_historyMenu, QStringLiteral("Remove Item"), QStringLiteral("velmorand-picHatchet"),
        Qt::Key_E, m_history, &CommandHistory::removeCurrent)
            ->setData(1);
    add(m_historyMenu, QStringLiteral("Run Item"), QStringLiteral("velmorand-picReplayKeys"),
        Qt::Key_N, m_history, &CommandHistory::runCurrent)
            ->setData(2);
}

void CaptureDialog::buildToolBar()
{
    m_toolBar = new QToolBar(this);
    m_toolBar->setMovable(false);
    addToolBar(Qt::TopToolBarArea, m_toolBar);
    // Of the buttons, only close, abort and pause are kept, pause so that its icon can change
    // later.
    auto add = [this](const QString &picture, const QString &tip, void (CaptureDialog::*slot)()) {
        auto *button = new QToolButton(m_toolBar);
        button->setIcon(registryIcon(picture));
        button->setToolTip(tip);
        m_toolBar->addWidget(button);
        connect(button, &QToolButton::clicked, this, slot);
        return button;
    };
    m_closeButton = add(QStringLiteral("velmorand-picClose"),
                        QStringLiteral("Close dialog (and abort running command)"),
                        &CaptureDialog::closePressed);
    m_abortButton = add(QStringLiteral("velmorand-picAbort"),
                        QStringLiteral("Abort running command."), &CaptureDialog::abortPressed);
    add(QStringLiteral("velmorand-picSave"), QStringLiteral("Save dialog contents to file"),
        &CaptureDialog::savePressed);
    add(QStringLiteral("velmorand-picPrint"), QStringLiteral("Print dialog contents"),
        &CaptureDialog::printPressed);
    add(QStringLiteral("velmorand-picClean"), QStringLiteral("Empty the dialog contents"),
        &CaptureDialog::clearPressed);
    add(QStringLiteral("velmorand-picReRun"), QStringLiteral("Rerun last command"),
        &CaptureDialog::lastCommand);
    m_pauseButton
            = add(QStringLiteral("velmorand-picPause"),
                  QStringLiteral("Pause/resume the running command"), &CaptureDialog::pausePressed);
}

// ---------------------------------------------------------------------------
// The queue

void CaptureDialog::runInDirectory(const QString &folder, const QString &command,
                                   const QString &fileName, const QString &title,
                                   const QString &pictureName, bool addToHistory)
{
    // Folder and command become one shell line. That line is what runs, what the history keeps and
    // what merging compares, so rerunning it from the history changes into the same folder.
    const QString full = QStringLiteral("cd ") + folder + QLatin1Char(';') + command;
    m_commandQueue.append(full);
    if (addToHistory) {
        QPixmap typePicture;
        Module *module = currentModule;
        // The type picture is looked up only with a current module and a file name; otherwise it
        // stays null.
        if (module && !fileName.isEmpty()) {
            if (FileType *type = module->fileType(fileName))
                typePicture = registryPicture(type->name());
        }
        m_history->addCommand(full, title, registryPicture(pictureName), fileName, typePicture);
    }
    // Requests made within the delay are all in the queue when the first exec runs, so identical
    // ones merge.
    scheduleExec(100);
}

void CaptureDialog::queue(const QString &command)
{
    m_commandQueue.append(command);
    scheduleExec(100);
}

void CaptureDialog::scheduleExec(int delay)
{
    QTimer::singleShot(delay, this, &CaptureDialog::exec);
}

void CaptureDialog::exec()
{
    // Each request sets its own timer. Calls that find a running child or an empty queue return,
    // and the running child's exit schedules the next exec, so no queued command is lost.
    if (m_child || m_commandQueue.isEmpty())
        return;
    // Identical commands waiting together run once.
    const QString head = m_commandQueue.constFirst();
    // removeAll drops every copy of the head wherever it stands: a queue of a, b, a runs a and
    // leaves b.
    m_commandQueue.removeAll(head);
    run(head);
}

void CaptureDialog::run(const QString &command)
{
    if (m_child)
        return;
    // A set m_child is what exec, userInput, pause and abort take as a running command.
    m_child = new Child;
    connect(m_child, &Child::output, this, &CaptureDialog::output);
    connect(m_child, &Child::exit, this, &CaptureDialog::finished);

    Module *module = currentModule;
    // The pane colours output with the current module's syntax for captured output, or with none
    // when there is no module.
    installSyntax(module ? module->capturedSyntax() : QStringLiteral(""));
    m_lastCommandText = command;

    show();
    showNormal();
    bringForward(this);

    // The echo goes in before the start, so it stands ahead of any output.
    m_outputPane->appendText(echoText(command));
    if (!m_child->start(command))
        startFailed(m_child->startError());
}

void CaptureDialog::installSyntax(const QString &syntax)
{
    // The same text would only colour the whole output again as it is.
    if (syntax == m_installedSyntax && syntax.isNull() == m_installedSyntax.isNull())
        return;
    m_outputPane->setSyntax(syntax);
    m_installedSyntax = syntax;
}

void CaptureDialog::startFailed(const QString &reason)
{
    // m_child is cleared first, so the next exec can start a new child; the failed one is
    // disconnected and deleted later.
    Child *failed = m_child;
    m_child = nullptr;
    failed->disconnect(this);
    failed->deleteLater();
    m_outputPane->appendText(QStringLiteral("The command could not be started: ") + reason
                             + QLatin1Char('\n'));
    m_outputPane->appendText(QStringLiteral("--abort!\n"));
    // After a failed start the queue moves on, as it does after an exit.
    if (!m_commandQueue.isEmpty())
        scheduleExec(0);
}

void CaptureDialog::output(const QString &text)
{
    m_outputPane->appendText(text);
}

void CaptureDialog::finished(bool ended)
{
    if (m_child) {
        // The child emits this as the last step of its wind-up.
        m_child->disconnect(this);
        // deleteLater and not delete, because the child is still inside its own signal here.
        m_child->deleteLater();
        m_child = nullptr;
    }
    // A command that ends while paused puts the button back in its Pause form.
    showPauseAs(false);
    m_outputPane->appendText(ended ? QStringLiteral("--complete!\n")
                                   : QStringLiteral("--abort!\n"));
    if (!m_commandQueue.isEmpty())
        scheduleExec(0);
}

// ---------------------------------------------------------------------------
// Input, pause, abort, rerun, clear, hide

void CaptureDialog::userInput()
{
    // Typing counts only while a command runs and is not paused; otherwise the line stays as
    // typed.
    if (!m_child || !m_child->isRunning() || m_child->isPaused())
        return;
    // The pane and the child carry bytes, one character each: the typed
    // line goes as the bytes of its text, as the command line itself does.
    const QString text = QString::fromLatin1(toBytes(m_inputLine->text()) + '\n');
    m_inputLine->clear();
    m_outputPane->appendText(text);
    m_child->write(text);
}

void CaptureDialog::showPauseAs(bool paused)
{
    // Icon and text show what a press would do: Resume while paused.
    const QString picture
            = paused ? QStringLiteral("velmorand-picResume") : QStringLiteral("velmorand-picPause");
    m_pauseButton->setIcon(registryIcon(picture));
    m_pauseEntry->setText(paused ? QStringLiteral("Resume") : QStringLiteral("Pause"));
    m_pauseEntry->setIcon(registryIcon(picture));
}

void CaptureDialog::pausePressed()
{
    if (!m_child || !m_child->isRunning())
        return;
    if (!m_child->isPaused()) {
        m_child->pause();
        showPauseAs(true);
    } else {
        m_child->resume();
        showPauseAs(false);
    }
}

void CaptureDialog::abortPressed()
{
    if (!m_child || !m_child->isRunning())
        return;
    m_child->stop(true);
    // The pause look resets at once, before the child's exit arrives.
    showPauseAs(false);
}

void CaptureDialog::lastCommand()
{
    // Before any command has run, this queues an empty text.
    queue(m_lastCommandText);
}

void CaptureDialog::clearPressed()
{
    m_outputPane->clearText();
}

void CaptureDialog::closePressed()
{
    // Hiding aborts the running command and empties the pane, but the queue stays, so waiting
    // commands still start and show the window again.
    abortPressed();
    clearPressed();
    hide();
}

// ---------------------------------------------------------------------------
// Save and print

void CaptureDialog::savePressed()
{
    // The wait cursor stays on both the main window and this one until restore, which comes before
    // any error box.
    WaitCursor wait{m_mainWindow.data(), this};
    Prompter::FileRequest request;
    request.mode = Prompter::SaveFile;
    // The name is taken as given: no question about replacing a file.
    request.confirmOverwrite = false;
    const QString name = Prompter::instance()->file(request);
    if (name.isEmpty())
        return;
    const QString path = QFileInfo(name).absoluteFilePath();
    // The pane's bytes are saved as the commands wrote them, not as text encoded again.
    const QString failure = writeWholeFile(path, m_outputPane->textBytes());
    wait.restore();
    if (!failure.isEmpty())
        criticalBox(this, QStringLiteral("Save Failed"),
                    QStringLiteral("Cannot save the output to ") + path + QStringLiteral(":\n")
                            + failure);
}

void CaptureDialog::printPressed()
{
    // Printing takes the pane's text, not its bytes, and uses the print command read at
    // construction.
    printText(this, m_printCommand, m_outputPane->text());
}

// ---------------------------------------------------------------------------
// Window list and accelerators

void CaptureDialog::updateWinlist()
{
    if (windowList)
        windowList->fillWindowMenu(m_windowMenu);
}

void CaptureDialog::displayWin()
{
    showNormal();
    raise();
    activateWindow();
}

// Searches the menu bar's menus and submenus. Only an enabled entry whose shortcut is one key
// combination equal to the pressed one counts, so the widgets keep every multi-key sequence.
bool CaptureDialog::isMenuAccelerator(QKeyCombination key) const
{
    // The entries of the menu bar's menus and of their submenus.
    std::function<bool(const QList<QAction *> &)> holds = [&](const QList<QAction *> &entries) {
        for (QAction *entry : entries) {
            // For a submenu, its entries are searched, never the submenu entry's own shortcut.
            if (QMenu *submenu = entry->menu()) {
                if (holds(submenu->actions()))
                    return true;
                continue;
            }
            const QKeySequence shortcut = entry->shortcut();
            if (entry->isEnabled() && shortcut.count() == 1 && shortcut[0] == key)
                return true;
        }
        return false;
    };
    return holds(menuBar()->actions());
}

bool CaptureDialog::eventFilter(QObject *watched, QEvent *event)
{
    // ShortcutOverride comes before the key reaches the widget; if it were accepted, the widget
    // would keep the key.
    if (event->type() == QEvent::ShortcutOverride) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (isMenuAccelerator(key->keyCombination())) {
            // Left unaccepted, the key goes to the menu entry's shortcut.
            event->ignore();
            // Returning true stops the event here, so the watched widget never sees this override.
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}
