/*
 * Builds and runs the navigator main window: it reads the saved preferences, makes the project
 * tree its central widget, and fills the Project, Preferences, Window and Help menus from action
 * blocks. The shell handles the blocks' "$" commands itself and hands any other action to the
 * tree. Opening a project reads its record, loads a fresh module and opens the tree at the project
 * root; closing runs the module's close event, saves the record and resets the menus to their base
 * items. exitShell is the single way out: it saves the preferences, frees the window's parts once
 * and ends the event loop.
 */
#include "navigator/navshell.h"

#include "capture/capturedialog.h"
#include "common/dialogs.h"
#include "common/encoding.h"
#include "common/globals.h"
#include "common/menubar.h"
#include "common/pixmaps.h"
#include "common/prompter.h"
#include "common/waitcursor.h"
#include "common/windowlist.h"
#include "modules/action.h"
#include "modules/actionblock.h"
#include "modules/module.h"
#include "navigator/colordialog.h"
#include "navigator/navpreferences.h"
#include "navigator/project.h"
#include "navigator/projectmanager.h"
#include "tree/listview.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>

namespace {

// Set by each constructed shell and cleared by the destructor only while it still names that
// shell; shell() returns it.
NavShell *instance = nullptr;
// Shared with captureDialog(); exitShell or the destructor deletes it and sets it to null.
CaptureDialog *captureWindow = nullptr;

// A function-local static, made on first use. While it is empty, chooseProject falls back to the
// ProjectManager dialog.
NavShell::ProjectChooser &projectChooser()
{
    static NavShell::ProjectChooser chooser;
    return chooser;
}

int ctrl(Qt::Key key)
{
    // The Ctrl modifier and the key combined into one int, the form the action blocks take as a
    // shortcut.
    return (Qt::CTRL | key).toCombined();
}

QString commandOf(const Action *action)
{
    // A null action gives an empty command, which matches no "$" command, so the menu handlers
    // pass it on to the tree.
    return action ? action->command() : QString();
}

} // namespace

QPalette treePalette(const QPalette &current, const QColor &base)
{
    QPalette palette;
    // Each role takes its Active brush, and setBrush without a group applies it to every group, so
    // the tree looks the same when the window is inactive. Only Base is then replaced.
    for (int role = 0; role < QPalette::NColorRoles; ++role) {
        const auto colorRole = QPalette::ColorRole(role);
        palette.setBrush(colorRole, current.brush(QPalette::Active, colorRole));
    }
    palette.setColor(QPalette::Base, base);
    return palette;
}

QString captionText(const QString &text)
{
    QString escaped = text;
    // Doubling each "[*]" makes a project name that contains it show as written, instead of being
    // read as Qt's window-modified placeholder.
    return escaped.replace(QStringLiteral("[*]"), QStringLiteral("[*][*]"));
}

NavShell::NavShell(QApplication *, const char *, const QByteArray &projectName)
    : QMainWindow(nullptr)
{
    instance = this;
    setMinimumSize(250, 125);
    setWindowTitle(QStringLiteral("Velmorand"));

    navPreferences = new NavPreferences;
    navPreferences->read();
    // A non-empty browser command from the file wins; otherwise the shell's own value is kept, and
    // the next line puts it back so that write() saves it.
    if (!navPreferences->helpBrowser.isEmpty())
        browserCommand = navPreferences->helpBrowser;
    navPreferences->helpBrowser = browserCommand;

    projectRecord = new Project;

    // The preferences are read before this point because the tree is built from their column text.
    listView = new ListView(this, navPreferences->columnText);
    setCentralWidget(listView);
    listView->setPalette(treePalette(listView->palette(), navPreferences->background));

    if (windowList)
        windowList->append(this, NavigatorWindow);

    projectActions = new ActionBlock(QStringLiteral("Project"));
    preferencesActions = new ActionBlock(QStringLiteral("Preferences"));
    windowMenu = new QMenu(this);
    helpActions = new ActionBlock(QStringLiteral("Help"));

    QMenuBar *bar = menuBar();
    insertMenuBarItem(bar, QStringLiteral("&Project"),
                      projectActions->menu(projectActions->createMenu()), 0);
    insertMenuBarItem(bar, QStringLiteral("P&references"),
                      preferencesActions->menu(preferencesActions->createMenu()), 1);
    // The Window menu is only a shell here; updateWinlist fills it each time it is about to show.
    insertMenuBarItem(bar, QStringLiteral("&Window"), windowMenu, 2, 2);
    bar->addSeparator();
    insertMenuBarItem(bar, QStringLiteral("&Help"), helpActions->menu(helpActions->createMenu()),
                      helpMenuId);

    connect(windowMenu, &QMenu::aboutToShow, this, &NavShell::updateWinlist);
    projectActions->connectAction(this, &NavShell::projectMenuAction);
    preferencesActions->connectAction(this, &NavShell::preferencesMenuAction);
    helpActions->connectAction(this, &NavShell::helpMenuAction);

    addProjectItems();
    addHelpItems();
    addPreferencesItems();
    // Exit is added after the other Project items so that it comes last, below its separator.
    addExitItem();

    captureWindow = new CaptureDialog(this);

    navPreferences->applyGeometry(this);

    bool opened = false;
    if (!projectName.isNull())
        opened = openProject(fromBytes(projectName));
    // With no name given, or a failed open, the project manager runs from the event loop once the
    // constructor has finished, after the colour dialog exists.
    if (!opened)
        QTimer::singleShot(0, this, &NavShell::projectManager);

    colorDialog = new ColorDialog(this, QStringLiteral("Background Color"));
}

NavShell::~NavShell()
{
    // Normally the exit sequence has freed all of this already. The tree goes
    // first: it holds the module, the record and the preferences.
    delete listView;
    listView = nullptr;
    delete currentModule;
    currentModule = nullptr;
    delete captureWindow;
    captureWindow = nullptr;
    // The three blocks are made and freed together, so a null projectActions means all three are
    // already gone.
    if (projectActions) {
        delete projectActions;
        delete preferencesActions;
        delete helpActions;
        projectActions = preferencesActions = helpActions = nullptr;
    }
    // exitShell sets these pointers to null, so after a normal exit these deletes do nothing; the
    // colour dialog and Window menu are children of the window, and Qt frees them.
    delete navPreferences;
    delete projectRecord;
    if (instance == this)
        instance = nullptr;
}

NavShell *NavShell::shell()
{
    return instance;
}

CaptureDialog *NavShell::captureDialog()
{
    return captureWindow;
}

Module *NavShell::module() const
{
    return currentModule;
}

void NavShell::setProjectChooser(ProjectChooser chooser)
{
    // An empty chooser brings back the ProjectManager dialog.
    projectChooser() = std::move(chooser);
}

QAction *NavShell::insertMenu(const QString &text, QMenu *popup, int id, int index)
{
    return insertMenuBarItem(menuBar(), text, popup, id, index);
}

void NavShell::removeMenu(int id)
{
    removeMenuBarItem(menuBar(), id);
}

void NavShell::addProjectItems()
{
    projectActions->addCommand(QStringLiteral("New"), QStringLiteral("velmorand-picNew"),
                               QStringLiteral("$new"), ctrl(Qt::Key_N), 0);
    projectActions->addCommand(QStringLiteral("Open"), QStringLiteral("velmorand-picOpen"),
                               QStringLiteral("$open"), ctrl(Qt::Key_O), 0);
    projectActions->addCommand(QStringLiteral("Save"), QStringLiteral("velmorand-picSave"),
                               QStringLiteral("$save"), ctrl(Qt::Key_S), 0);
    // Each "$" command is recognised by projectMenuAction; Close is bound to Ctrl+C.
    projectActions->addCommand(QStringLiteral("Close"), QStringLiteral("velmorand-picpClose"),
                               QStringLiteral("$close"), ctrl(Qt::Key_C), 0);
}

void NavShell::addPreferencesItems()
{
    preferencesActions->addCommand(QStringLiteral("Visible File Attributes"),
                                   QStringLiteral("velmorand-picEye"), QStringLiteral("$columns"),
                                   ctrl(Qt::Key_V), 0);
    preferencesActions->addCommand(QStringLiteral("Help Browser"),
                                   QStringLiteral("velmorand-picAbout"), QStringLiteral("$browser"),
                                   ctrl(Qt::Key_H), 0);
    preferencesActions->addCommand(QStringLiteral("Background Color"),
                                   QStringLiteral("velmorand-picBgColor"),
                                   QStringLiteral("$background"), ctrl(Qt::Key_A), 0);
}

void NavShell::addHelpItems()
{
    helpActions->addCommand(QStringLiteral("About"), QStringLiteral("velmorand-picAbout"),
                            QStringLiteral("$about"), ctrl(Qt::Key_B), 0);
}

void NavShell::addExitItem()
{
    projectActions->insertSeparator(0);
    projectActions->addCommand(QStringLiteral("Exit"), QStringLiteral("velmorand-picExit"),
                               QStringLiteral("$exit"), ctrl(Qt::Key_Q), 0);
}

bool NavShell::openProject(QString name)
{
    WaitCursor wait;
    // The Project block is rebuilt so that Exit, added at the end, stays its last item.
    projectActions->clear();
    addProjectItems();

    // The wait cursor goes before a failure box is shown.
    if (!projectRecord->read(name)) {
        wait.restore();
        criticalBox(nullptr, QStringLiteral("Project Open"),
                    QStringLiteral("The project ") + name + QStringLiteral(" does not exist."));
    } else if (!projectRecord->rootExists()) {
        wait.restore();
        criticalBox(nullptr, QStringLiteral("Project Open"),
                    QStringLiteral("Root directory does not exist."));
        // A record whose root is missing is cleared, so the project does not count as open.
        projectRecord->clear();
    } else {
        setWindowTitle(QStringLiteral("Velmorand: ") + captionText(projectRecord->name()));
        // The empty module of a failed load stays current until now.
        delete currentModule;
        currentModule = new Module(menuBar());
        // When the module fails to load, the record is cleared but the empty module stays current
        // until the next open, close or exit deletes it.
        const bool loaded = currentModule->load(projectRecord->module());
        if (loaded) {
            listView->openRoot(projectRecord->root(), currentModule);
            listView->openFolders(projectRecord->openFolders());
        } else {
            projectRecord->clear();
        }
        resize(width(), height());
        // The "open project:" event runs only when a module actually loaded.
        if (loaded)
            runProjectEvent(QStringLiteral("open project:"));
        wait.restore();
    }

    addExitItem();
    // A project whose module failed to load is not open either.
    return projectRecord->isOpen();
}

void NavShell::newProject()
{
    runProjectManager(true);
}

void NavShell::projectManager()
{
    runProjectManager(false);
}

void NavShell::runProjectManager(bool createMode)
{
    // Closing saves the current project. If the chooser is cancelled, the remembered name is
    // opened again; for example, cancelling while "a" is open reopens "a".
    const QString remembered = projectRecord ? projectRecord->name() : QString();
    closeProject();
    QString selected;
    if (chooseProject(createMode, selected))
        openProject(selected);
    else if (!remembered.isEmpty())
        openProject(remembered);
}

bool NavShell::chooseProject(bool createMode, QString &selected)
{
    if (projectChooser())
        return projectChooser()(createMode, selected);
    auto *dialog = new ProjectManager;
    if (createMode)
        dialog->createMode();
    const bool accepted = dialog->exec() == QDialog::Accepted;
    // selected is set only on acceptance, and the dialog is freed whatever the answer.
    if (accepted)
        selected = dialog->selectedProject();
    delete dialog;
    return accepted;
}

void NavShell::runProjectEvent(const QString &tag)
{
    if (!currentModule || !listView)
        return;
    // tagCommand gives the module's action for the tag; when there is none, nothing runs.
    if (Action *event = currentModule->tagCommand(tag))
        listView->dropDownActions(event);
}

void NavShell::takeTreeState()
{
    // Open folders are always recorded, and the root only when the tree has one.
    projectRecord->setOpenFolders(listView->openFolderList());
    if (!listView->hasRoot())
        return;
    const QString treeRoot = listView->rootParent() + listView->rootName();
    // The stored root changes only when its expanded form differs from the tree's path, so an
    // unexpanded stored root that still leads to the same place is kept.
    if (Project::expandedRoot(projectRecord->root()) != treeRoot)
        projectRecord->setRoot(treeRoot);
}

void NavShell::saveProject()
{
    if (projectRecord->isOpen())
        takeTreeState();
    if (projectRecord->save())
        informationBox(nullptr, QStringLiteral("Save Project"), QStringLiteral("Project saved."));
    else
        criticalBox(nullptr, QStringLiteral("Save Project"), QStringLiteral("Save Failed."));
    // The "save project:" event runs whether or not saving worked; with no module it does nothing.
    runProjectEvent(QStringLiteral("save project:"));
}

void NavShell::closeProject()
{
    if (!projectRecord || !projectRecord->isOpen())
        return;

    // The close event runs first, while the module and tree are still in place.
    runProjectEvent(QStringLiteral("close project:"));
    setWindowTitle(QStringLiteral("Velmorand"));
    takeTreeState();
    // Closing goes on whatever saving says.
    projectRecord->save();
    projectRecord->clear();
    listView->closeRoot();
    delete currentModule;
    currentModule = nullptr;

    // Pictures that the module registered go with it.
    delete pixmaps;
    pixmaps = new Pixmaps(9973);

    // The menus go back to their base items, dropping any the module added.
    projectActions->clear();
    preferencesActions->clear();
    helpActions->clear();
    addProjectItems();
    addPreferencesItems();
    addHelpItems();
    addExitItem();
}

void NavShell::projectMenuAction(Action *action)
{
    const QString command = commandOf(action);
    // The roads start once the menu has closed.
    if (command == QLatin1String("$new"))
        QTimer::singleShot(0, this, &NavShell::newProject);
    else if (command == QLatin1String("$open"))
        QTimer::singleShot(0, this, &NavShell::projectManager);
    else if (command == QLatin1String("$save"))
        QTimer::singleShot(0, this, &NavShell::saveProject);
    else if (command == QLatin1String("$close"))
        QTimer::singleShot(0, this, &NavShell::closeProject);
    else if (command == QLatin1String("$exit"))
        QTimer::singleShot(0, this, &NavShell::exitShell);
    else if (listView)
        listView->dropDownActions(action);
}

void NavShell::preferencesMenuAction(Action *action)
{
    const QString command = commandOf(action);
    if (command == QLatin1String("$browser")) {
        const QString answer
                = getText(nullptr, QStringLiteral("Browser"), QStringLiteral("Browser Command:"),
                          QStringLiteral("Ok"), browserCommand);
        // An empty answer leaves the current command unchanged.
        if (!answer.isEmpty()) {
            browserCommand = answer;
            navPreferences->helpBrowser = answer;
        }
    } else if (command == QLatin1String("$columns")) {
        listView->columnDialog();
    } else if (command == QLatin1String("$background")) {
        // setColor runs the dialog modally, so result() already holds the user's answer on the
        // next line.
        colorDialog->setColor(listView->palette().color(QPalette::Base));
        if (colorDialog->result() == QDialog::Accepted) {
            listView->setPalette(treePalette(listView->palette(), colorDialog->color()));
            navPreferences->background = colorDialog->color();
        }
    } else if (listView) {
        listView->dropDownActions(action);
    }
}

void NavShell::helpMenuAction(Action *action)
{
    if (commandOf(action) == QLatin1String("$about"))
        showAboutBox();
    else if (listView)
        listView->dropDownActions(action);
}

void NavShell::refresh()
{
    if (listView)
        listView->refreshView();
}

void NavShell::updateWinlist()
{
    if (windowList)
        windowList->fillWindowMenu(windowMenu);
}

void NavShell::displayWin()
{
    showNormal();
    raise();
    activateWindow();
}

void NavShell::closeEvent(QCloseEvent *)
{
    // The close event is left accepted, and the full exit sequence runs in its place.
    exitShell();
}

void NavShell::exitShell()
{
    // Guards against a second run, for example when Exit is chosen and the window then gets a
    // close event.
    if (exitStarted)
        return;
    exitStarted = true;

    // Editor windows close now, each asking about unsaved changes.
    Q_EMIT exiting();
    closeProject();
    // The empty module of a failed load, if one is left.
    delete currentModule;
    currentModule = nullptr;

    // The geometry and column settings are taken before the tree is deleted below, because
    // columnSettings needs the tree.
    navPreferences->storeGeometry(this);
    navPreferences->columnText = listView->columnSettings();
    navPreferences->write();

    // A command still running there is left alone.
    delete captureWindow;
    captureWindow = nullptr;

    delete projectActions;
    delete preferencesActions;
    delete helpActions;
    // Every pointer is set to null, so the destructor's later deletes do nothing.
    projectActions = preferencesActions = helpActions = nullptr;

    delete listView;
    listView = nullptr;
    delete navPreferences;
    navPreferences = nullptr;
    delete projectRecord;
    projectRecord = nullptr;
    delete colorDialog;
    colorDialog = nullptr;

    // Ends the event loop with code 0.
    QCoreApplication::exit(0);
}
