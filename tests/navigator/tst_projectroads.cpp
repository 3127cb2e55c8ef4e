// The project roads of the main window with a fixture module: opening (menus,
// drop-downs, the "open project:" event), closing (event, saved file), New and
// Open cancelled, saving, the failure boxes, and the module's menu items run
// through the tree's drop-down road.
#include "common/globals.h"
#include "common/menubar.h"
#include "modules/actionblock.h"
#include "modules/module.h"
#include "navigator/navshell.h"
#include "recordinglauncher.h"
#include "navigator/project.h"
#include "navigator/projectmanager.h"
#include "scriptedprompter.h"
#include "testutil.h"
#include "tree/listview.h"
#include "windowground.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QtTest>

#include <optional>

namespace { } // namespace

// Fixture for the main window's project roads; every test builds its own NavShell through
// makeShell, and init and cleanup rebuild the surroundings around each one: a temporary home with
// a "demo" project, a scripted prompter for message boxes, a recording launcher for detached
// commands and a stub project chooser.
class TestProjectRoads : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Runs before every test and every data row, so no state carries over between rows.
    void init();
    // Runs after every test, even one that failed, and fails it if the prompter noted anything
    // wrong.
    void cleanup();

    void openAtStart();
    void openFailures_data();
    void openFailures();
    void failedModuleLoad();
    void closeRunsEventAndSaves();
    void closeWithoutProject();
    void variableRootSurvives();
    void cancelledManagerReopens_data();
    void cancelledManagerReopens();
    void managerOpensChosenProject();
    void realProjectManager();
    void save_data();
    void save();
    void saveWithoutProject();
    void dropDownMenus();
    void navigatorMenuItems();
    void builtinRefused();
    void exitClosesProject();
    void eventsRunForReal();

private:
    // Project files sit in the hidden projects folder of the temporary home, for example
    // "<home>/.velmorand/projects".
    QString projects() const { return home->path() + QStringLiteral("/.velmorand/projects"); }
    // For example "demo" gives "<home>/.velmorand/projects/demo.velm".
    QString projectFile(const QString &name) const
    {
        return projects() + QLatin1Char('/') + name + QStringLiteral(".velm");
    }
    // The root directory of a project, for example "<home>/demo"; tests also pass nested names
    // such as "demo/a/b".
    QString rootOf(const QString &name) const { return home->path() + QLatin1Char('/') + name; }
    // Creates the root folder and writes a project file that names it and the given module.
    void addProject(const QString &name, const QString &module, const QByteArray &root = {});
    NavShell *makeShell(const QByteArray &projectName);
    QMenu *barMenu(int id) const;
    QStringList commands() const;
    QStringList barTexts() const { return actionTexts(shell->menuBar()->actions()); }

    // Held in an optional so init can emplace a fresh one and cleanup can reset it for each test.
    std::optional<WindowGround> ground;
    TemporaryHome *home = nullptr;
    ScriptedPrompter *prompter = nullptr;
    NavShell *shell = nullptr;
    RecordingLauncher *launcher = nullptr;
    // One entry per chooser call holding its createMode flag, so false means the Open road and
    // true means New.
    QList<bool> managerRuns;
    QString managerAnswer; // null: the manager is cancelled
};

void TestProjectRoads::init()
{
    // The window ground is emplaced first and reset last in cleanup, so it outlives every other
    // fixture.
    ground.emplace();
    home = new TemporaryHome;
    // The projects folder must exist before addProject writes into it; a failure here fails the
    // test.
    QVERIFY(QDir().mkpath(projects()));
    // Both module search-path globals are set again for each test, one to the temporary home and
    // one to the test data directory.
    userModulePath = home->path() + QStringLiteral("/.velmorand/modules/:");
    modulePath = QStringLiteral(VELMORAND_TEST_DATA ":");
    prompter = new ScriptedPrompter;
    launcher = new RecordingLauncher;
    // Cleared here because a data-driven test reuses this object for each of its rows.
    managerRuns.clear();
    managerAnswer = QString();
    // The stub records each run and hands back managerAnswer, reporting success only for a
    // non-null answer, so a null answer works as Cancel.
    NavShell::setProjectChooser([this](bool createMode, QString &selected) {
        managerRuns.append(createMode);
        selected = managerAnswer;
        return !managerAnswer.isNull();
    });
    // Every test starts with a "demo" project that uses the "roads" module.
    addProject(QStringLiteral("demo"), QStringLiteral("roads"));
}

void TestProjectRoads::cleanup()
{
    // The shell is deleted first, while the launcher, prompter and chooser stub still exist.
    delete shell;
    shell = nullptr;
    // Any failure the scripted prompter recorded, such as an unexpected box, fails the test here
    // and lists each one.
    QVERIFY2(prompter->failures.isEmpty(), qPrintable(prompter->failures.join(u'\n')));
    // The default chooser is restored so the stub, which captures this fixture, is not left in
    // place.
    NavShell::setProjectChooser(nullptr);
    delete launcher;
    launcher = nullptr;
    delete prompter;
    prompter = nullptr;
    ground.reset();
    // home is not set to null, but init replaces it before any other use.
    delete home;
}

void TestProjectRoads::addProject(const QString &name, const QString &module,
                                  const QByteArray &root)
{
    QVERIFY(QDir().mkpath(rootOf(name)));
    // An empty root argument writes the real absolute root; a non-empty one is written exactly as
    // given.
    const QByteArray rootText = root.isEmpty() ? QFile::encodeName(rootOf(name)) : root;
    // For "demo" this writes "#Velmorand Project File\nRoot:<home>/demo\nModule:roads\n", the same
    // bytes closeRunsEventAndSaves expects after a save.
    QVERIFY(writeFile(projectFile(name),
                      "#Velmorand Project File\nRoot:" + rootText + "\nModule:" + module.toLatin1()
                              + '\n'));
}

NavShell *TestProjectRoads::makeShell(const QByteArray &projectName)
{
    // The shell is stored so cleanup deletes it. The project is opened during construction, as
    // openAtStart checks right after this call, and an empty name starts with no project.
    shell = new NavShell(qApp, "Velmorand", projectName);
    return shell;
}

QMenu *TestProjectRoads::barMenu(int id) const
{
    // Looks up the menu-bar entry by its id and returns null when there is no such entry or it has
    // no menu.
    QAction *item = findMenuBarItem(shell->menuBar(), id);
    return item ? item->menu() : nullptr;
}

// "<directory>|<command>" of each detached start, HOME written as "~".
QStringList TestProjectRoads::commands() const
{
    QStringList result;
    for (const RecordingLauncher::Detached &start : std::as_const(launcher->detached)) {
        // The home path is replaced throughout the line, folder and command alike, so
        // "<home>/demo" with "touch <home>/demo/opened" becomes "~/demo|touch ~/demo/opened".
        QString line = start.folder + QLatin1Char('|') + start.command;
        result.append(line.replace(home->path(), QStringLiteral("~")));
    }
    return result;
}

void TestProjectRoads::openAtStart()
{
    makeShell("demo");
    QVERIFY(shell->project()->isOpen());
    QCOMPARE(shell->windowTitle(), QStringLiteral("Velmorand: demo"));
    QVERIFY(shell->module());
    // Opening must not leave a busy cursor behind.
    QVERIFY(!QGuiApplication::overrideCursor());
    // Its drop-down menus stand between Preferences and Window.
    QCOMPARE(
            barTexts(),
            (QStringList{QStringLiteral("&Project"), QStringLiteral("P&references"),
                         QStringLiteral("Tools"), QStringLiteral("More"), QStringLiteral("&Window"),
                         QStringLiteral("---"), QStringLiteral("&Help")}));
    QCOMPARE(actionTexts(barMenu(100)->actions()),
             (QStringList{QStringLiteral("Echo"), QStringLiteral("Mark"),
                          QStringLiteral("Rename")}));
    QCOMPARE(actionTexts(barMenu(101)->actions()), QStringList{QStringLiteral("Hello")});
    // With a module loaded, "Build" and a second separator are added before Exit; openFailures
    // shows the plain six-entry menu.
    QCOMPARE(actionTexts(barMenu(0)->actions()),
             (QStringList{QStringLiteral("New"), QStringLiteral("Open"), QStringLiteral("Save"),
                          QStringLiteral("Close"), QStringLiteral("---"), QStringLiteral("Build"),
                          QStringLiteral("---"), QStringLiteral("Exit")}));
    // The module adds a separator and "Setting"; closeRunsEventAndSaves shows three entries once
    // it is gone.
    QCOMPARE(actionTexts(barMenu(1)->actions()),
             (QStringList{QStringLiteral("Visible File Attributes"), QStringLiteral("Help Browser"),
                          QStringLiteral("Background Color"), QStringLiteral("---"),
                          QStringLiteral("Setting")}));
    // The module's "Manual" and its separator follow "About"; without a project only one entry is
    // left.
    QCOMPARE(actionTexts(barMenu(helpMenuId)->actions()),
             (QStringList{QStringLiteral("About"), QStringLiteral("---"),
                          QStringLiteral("Manual")}));
    // The tree has the root; the open event ran in it.
    QCOMPARE(shell->projectTree()->rootParent(), home->path() + QLatin1Char('/'));
    QCOMPARE(shell->projectTree()->rootName(), QStringLiteral("demo"));
    // Exactly one detached command: the module's open event, started in the project root.
    QCOMPARE(commands(), QStringList{QStringLiteral("~/demo|touch ~/demo/opened")});
    // Opening also made the project root the working directory.
    QCOMPARE(QDir::currentPath(), rootOf(QStringLiteral("demo")));
    QVERIFY(shell->projectTree()->runnerVariables().isEmpty());
    // No project manager after a successful start.
    QCoreApplication::processEvents();
    QVERIFY(managerRuns.isEmpty());
    QVERIFY(prompter->asked.isEmpty());
}

// The rows are a missing project file, a file whose root was deleted, and a name with a path part,
// which is refused with the same box as a missing project.
void TestProjectRoads::openFailures_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QString>("box");
    QTest::newRow("no project file")
            << QByteArray("nosuch")
            << QStringLiteral("Critical|Project Open|The project nosuch does not exist.|OK");
    // Each box is logged as type, title, text and the button pressed, joined by "|".
    QTest::newRow("root missing") << QByteArray(
            "gone") << QStringLiteral("Critical|Project Open|Root directory does not exist.|OK");
    QTest::newRow("refused name")
            << QByteArray("../demo")
            << QStringLiteral("Critical|Project Open|The project ../demo does not exist.|OK");
}

void TestProjectRoads::openFailures()
{
    QFETCH(QByteArray, name);
    QFETCH(QString, box);
    // The "gone" project has a file but no root; only the "root missing" row opens it.
    addProject(QStringLiteral("gone"), QStringLiteral("roads"));
    QVERIFY(QDir(rootOf(QStringLiteral("gone"))).removeRecursively());
    // One OK answer is queued for the one expected box.
    prompter->answerMessage(QStringLiteral("OK"));
    makeShell(name);
    QCOMPARE(prompter->messageLog(), QStringList{box});
    QVERIFY(!shell->project()->isOpen());
    QVERIFY(!shell->module());
    QVERIFY(!shell->projectTree()->hasRoot());
    QCOMPARE(shell->windowTitle(), QStringLiteral("Velmorand"));
    // Five bar entries means none of the module's drop-downs were added.
    QCOMPARE(barTexts().size(), 5);
    QCOMPARE(actionTexts(barMenu(0)->actions()),
             (QStringList{QStringLiteral("New"), QStringLiteral("Open"), QStringLiteral("Save"),
                          QStringLiteral("Close"), QStringLiteral("---"), QStringLiteral("Exit")}));
    QVERIFY(!QGuiApplication::overrideCursor());
    QVERIFY(launcher->detached.isEmpty());
    // The project manager comes up once the event loop runs.
    QTRY_COMPARE(managerRuns, QList<bool>{false});
}

void TestProjectRoads::failedModuleLoad()
{
    // The "broken" module is expected to fail while loading.
    addProject(QStringLiteral("old"), QStringLiteral("broken"));
    prompter->answerMessage(QStringLiteral("OK"));
    makeShell("old");
    // Exactly one box; only its type and title are checked, not its text.
    QCOMPARE(prompter->messageLog().size(), 1);
    QVERIFY(prompter->messageLog().constFirst().startsWith(
            QStringLiteral("Critical|Load Module|")));
    // The record is cleared, the empty module stays, the caption names it.
    QVERIFY(!shell->project()->isOpen());
    QVERIFY(shell->module());
    QVERIFY(!shell->projectTree()->hasRoot());
    QCOMPARE(shell->windowTitle(), QStringLiteral("Velmorand: old"));
    QVERIFY(launcher->detached.isEmpty());
    QTRY_COMPARE(managerRuns, QList<bool>{false});
    // Saving now fails and runs nothing.
    prompter->answerMessage(QStringLiteral("OK"));
    shell->saveProject();
    QCOMPARE(prompter->messageLog().last(),
             QStringLiteral("Critical|Save Project|Save Failed.|OK"));
    QVERIFY(launcher->detached.isEmpty());
    // The next project replaces the empty module.
    QVERIFY(shell->openProject(QStringLiteral("demo")));
    QCOMPARE(barTexts().size(), 7);
}

void TestProjectRoads::closeRunsEventAndSaves()
{
    makeShell("demo");
    // Start-up records are cleared so only the close event is compared.
    launcher->detached.clear();
    // A QPointer becomes null once its module is deleted, which shows that closing destroyed it.
    QPointer<Module> module = shell->module();
    shell->closeProject();
    QCOMPARE(commands(), QStringList{QStringLiteral("~/demo|touch ~/demo/closed")});
    // Closing saves the project file, byte for byte what addProject wrote.
    QCOMPARE(readFile(projectFile(QStringLiteral("demo"))),
             "#Velmorand Project File\nRoot:" + QFile::encodeName(rootOf(QStringLiteral("demo")))
                     + "\nModule:roads\n");
    QVERIFY(!shell->project()->isOpen());
    QVERIFY(!module && !shell->module());
    QVERIFY(!shell->projectTree()->hasRoot());
    QCOMPARE(shell->projectTree()->rootName(), QString());
    QCOMPARE(shell->windowTitle(), QStringLiteral("Velmorand"));
    QCOMPARE(barTexts().size(), 5);
    QCOMPARE(actionTexts(barMenu(0)->actions()),
             (QStringList{QStringLiteral("New"), QStringLiteral("Open"), QStringLiteral("Save"),
                          QStringLiteral("Close"), QStringLiteral("---"), QStringLiteral("Exit")}));
    // Preferences drops from five entries to three, and Help from three to one.
    QCOMPARE(barMenu(1)->actions().size(), 3);
    QCOMPARE(barMenu(helpMenuId)->actions().size(), 1);
    QVERIFY(prompter->asked.isEmpty());
}

void TestProjectRoads::closeWithoutProject()
{
    makeShell({});
    // The manager run that follows an empty start is awaited first, so it is not counted against
    // the close.
    QTRY_COMPARE(managerRuns, QList<bool>{false});
    // Closing with no project open runs no event and asks nothing.
    shell->closeProject();
    QVERIFY(launcher->detached.isEmpty());
    QVERIFY(prompter->asked.isEmpty());
    QCOMPARE(shell->windowTitle(), QStringLiteral("Velmorand"));
}

void TestProjectRoads::variableRootSurvives()
{
    // The root below is written as "$VELM_TOP/demo", and the variable points at the temporary
    // home.
    qputenv("VELM_TOP", QFile::encodeName(home->path()));
    // The file also lists open folders after a blank line; both must come back unchanged on save.
    const QByteArray content = "#Velmorand Project File\nRoot:$VELM_TOP/demo\nModule:roads\n\nOpen "
                               "Folders:\ndemo/a\ndemo/a/b\n\n";
    QVERIFY(writeFile(projectFile(QStringLiteral("demo")), content));
    // The tree lists only folders that exist.
    QVERIFY(QDir().mkpath(rootOf(QStringLiteral("demo/a/b"))));
    makeShell("demo");
    // The tree works on the expanded root.
    QCOMPARE(shell->projectTree()->rootParent() + shell->projectTree()->rootName(),
             rootOf(QStringLiteral("demo")));
    QCOMPARE(shell->projectTree()->openFolderList(), QStringLiteral("demo/a\ndemo/a/b\n"));
    QCOMPARE(commands(), QStringList{QStringLiteral("~/demo|touch ~/demo/opened")});
    prompter->answerMessage(QStringLiteral("OK"));
    shell->saveProject();
    // Save and close write back the unexpanded root and the folder list exactly as read.
    QCOMPARE(readFile(projectFile(QStringLiteral("demo"))), content);
    shell->closeProject();
    QCOMPARE(readFile(projectFile(QStringLiteral("demo"))), content);
    qunsetenv("VELM_TOP");
}

void TestProjectRoads::cancelledManagerReopens_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<bool>("createMode");
    // New brings the chooser up in create mode, Open does not.
    QTest::newRow("New") << QStringLiteral("New") << true;
    QTest::newRow("Open") << QStringLiteral("Open") << false;
}

void TestProjectRoads::cancelledManagerReopens()
{
    QFETCH(QString, item);
    QFETCH(bool, createMode);
    makeShell("demo");
    launcher->detached.clear();
    // The trigger only queues the road; the check after it shows nothing has run yet.
    menuEntry(barMenu(0), item)->trigger();
    // The road starts once the menu has closed.
    QVERIFY(managerRuns.isEmpty());
    QTRY_COMPARE(managerRuns, QList<bool>{createMode});
    // The current project is closed before the chooser runs and reopened when it is cancelled, so
    // demo gets both events.
    QCOMPARE(commands(),
             (QStringList{QStringLiteral("~/demo|touch ~/demo/closed"),
                          QStringLiteral("~/demo|touch ~/demo/opened")}));
    QVERIFY(shell->project()->isOpen());
    QCOMPARE(shell->windowTitle(), QStringLiteral("Velmorand: demo"));
    // The full bar and the eight-entry Project menu are back after the reopen.
    QCOMPARE(barTexts().size(), 7);
    QCOMPARE(actionTexts(barMenu(0)->actions()).size(), 8);
    QVERIFY(prompter->asked.isEmpty());
}

void TestProjectRoads::managerOpensChosenProject()
{
    addProject(QStringLiteral("other"), QStringLiteral("roads"));
    makeShell("demo");
    launcher->detached.clear();
    // The chooser now answers "other", so this run counts as a success.
    managerAnswer = QStringLiteral("other");
    menuEntry(barMenu(0), QStringLiteral("Open"))->trigger();
    QTRY_COMPARE(managerRuns.size(), 1);
    // Demo's close event runs in demo's root and other's open event in its own root.
    QCOMPARE(commands(),
             (QStringList{QStringLiteral("~/demo|touch ~/demo/closed"),
                          QStringLiteral("~/other|touch ~/other/opened")}));
    QCOMPARE(shell->project()->name(), QStringLiteral("other"));
    QCOMPARE(shell->windowTitle(), QStringLiteral("Velmorand: other"));
    // One set of drop-downs and module items, not two.
    QCOMPARE(barTexts().size(), 7);
    QCOMPARE(actionTexts(barMenu(0)->actions()).size(), 8);
    // Preferences holds five entries, as in openAtStart, so the module's items were added only
    // once.
    QCOMPARE(barMenu(1)->actions().size(), 5);
}

void TestProjectRoads::realProjectManager()
{
    // With no chooser stub, the real ProjectManager dialog is shown.
    NavShell::setProjectChooser(nullptr);
    addProject(QStringLiteral("other"), QStringLiteral("roads"));
    makeShell("demo");
    launcher->detached.clear();
    // New brings the dialog up in create mode; it is cancelled.
    QString caption;
    // newProject shows the modal dialog and returns only after it closes, so a zero-timer set
    // beforehand drives the dialog from inside its event loop.
    QTimer::singleShot(0, shell, [&] {
        auto *dialog = qobject_cast<ProjectManager *>(QApplication::activeModalWidget());
        // A failed QVERIFY inside the lambda returns only from the lambda, but the test is still
        // marked failed.
        QVERIFY(dialog);
        caption = dialog->windowTitle();
        dialog->cancelButtonWidget()->click();
    });
    shell->newProject();
    QCOMPARE(caption, QStringLiteral("Create Project"));
    // Cancelling leaves demo open; the commands below show it was closed and opened again.
    QCOMPARE(shell->project()->name(), QStringLiteral("demo"));

    // Open: the dialog's choice is opened.
    QTimer::singleShot(0, shell, [&] {
        auto *dialog = qobject_cast<ProjectManager *>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        caption = dialog->windowTitle();
        dialog->selectByName(QStringLiteral("other"), true);
        dialog->openButtonWidget()->click();
    });
    shell->projectManager();
    QCOMPARE(caption, QStringLiteral("Open Project"));
    QCOMPARE(shell->project()->name(), QStringLiteral("other"));
    // New's cancel closes and reopens demo; Open then closes demo and opens other.
    QCOMPARE(commands(),
             (QStringList{QStringLiteral("~/demo|touch ~/demo/closed"),
                          QStringLiteral("~/demo|touch ~/demo/opened"),
                          QStringLiteral("~/demo|touch ~/demo/closed"),
                          QStringLiteral("~/other|touch ~/other/opened")}));
    // Neither dialog is left open.
    QVERIFY(!QApplication::activeModalWidget());
}

void TestProjectRoads::save_data()
{
    QTest::addColumn<bool>("writable");
    QTest::newRow("saved") << true;
    // In this row the save cannot write the file.
    QTest::newRow("write fails") << false;
}

void TestProjectRoads::save()
{
    QFETCH(bool, writable);
    makeShell("demo");
    launcher->detached.clear();
    if (!writable) {
        // The projects folder cannot take the file.
        QVERIFY(QDir(projects()).removeRecursively());
        QVERIFY(writeFile(projects(), "x"));
    } else {
        // The existing file is removed so the saved row proves the save writes it again.
        QVERIFY(QFile::remove(projectFile(QStringLiteral("demo"))));
    }
    prompter->answerMessage(QStringLiteral("OK"));
    menuEntry(barMenu(0), QStringLiteral("Save"))->trigger();
    // No questions are asked; the only prompt is the result box.
    QVERIFY(prompter->asked.isEmpty());
    // QTRY lets the result box come from the event loop.
    QTRY_COMPARE(prompter->messageLog(),
                 QStringList{writable ? QStringLiteral("Information|Save Project|Project saved.|OK")
                                      : QStringLiteral("Critical|Save Project|Save Failed.|OK")});
    // The event runs either way.
    QCOMPARE(commands(), QStringList{QStringLiteral("~/demo|touch ~/demo/saved")});
    if (writable)
        QCOMPARE(readFile(projectFile(QStringLiteral("demo"))),
                 "#Velmorand Project File\nRoot:"
                         + QFile::encodeName(rootOf(QStringLiteral("demo"))) + "\nModule:roads\n");
    // A failed write leaves the project open.
    QVERIFY(shell->project()->isOpen());
}

void TestProjectRoads::saveWithoutProject()
{
    makeShell({});
    // The manager run after the empty start is awaited before saving.
    QTRY_COMPARE(managerRuns, QList<bool>{false});
    prompter->answerMessage(QStringLiteral("OK"));
    shell->saveProject();
    QCOMPARE(prompter->messageLog(),
             QStringList{QStringLiteral("Critical|Save Project|Save Failed.|OK")});
    QVERIFY(launcher->detached.isEmpty());
    // Nothing was written; the projects folder still holds only the file from init.
    QVERIFY(QDir(projects()).entryList(QDir::Files) == QStringList{QStringLiteral("demo.velm")});
}

void TestProjectRoads::dropDownMenus()
{
    makeShell("demo");
    launcher->detached.clear();
    // The working directory is moved away so the check below shows that the action set it again.
    QDir::setCurrent(QDir::rootPath());
    menuEntry(barMenu(100), QStringLiteral("Echo"))->trigger();
    QCOMPARE(commands(), QStringList{QStringLiteral("~/demo|echo (Drop Down Menu Command)")});
    // The project root became the working directory.
    QCOMPARE(QDir::currentPath(), rootOf(QStringLiteral("demo")));

    launcher->detached.clear();
    // Mark starts two commands and Hello one; the quotes show that a path with a space is quoted.
    menuEntry(barMenu(100), QStringLiteral("Mark"))->trigger();
    menuEntry(barMenu(101), QStringLiteral("Hello"))->trigger();
    QCOMPARE(commands(),
             (QStringList{QStringLiteral("~/demo|touch ~/demo/marked"),
                          QStringLiteral("~/demo|touch \"~/demo/in demo\""),
                          QStringLiteral("~/demo|touch ~/demo/hello")}));
    // When the actions finish, the tree keeps no runner variables and no running action.
    QVERIFY(shell->projectTree()->runnerVariables().isEmpty());
    QVERIFY(!shell->projectTree()->runningAction());
    QVERIFY(prompter->asked.isEmpty());
}

void TestProjectRoads::navigatorMenuItems()
{
    makeShell("demo");
    launcher->detached.clear();
    // Module items run at once, within the menu's own turn.
    menuEntry(barMenu(0), QStringLiteral("Build"))->trigger();
    menuEntry(barMenu(1), QStringLiteral("Setting"))->trigger();
    menuEntry(barMenu(helpMenuId), QStringLiteral("Manual"))->trigger();
    // Compared without QTRY because these items ran during the trigger call.
    QCOMPARE(commands(),
             (QStringList{QStringLiteral("~/demo|touch ~/demo/built"),
                          QStringLiteral("~/demo|touch ~/demo/setting"),
                          QStringLiteral("~/demo|touch ~/demo/manual")}));
}

void TestProjectRoads::builtinRefused()
{
    makeShell("demo");
    launcher->detached.clear();
    prompter->answerMessage(QStringLiteral("OK"));
    // Rename runs its first command, then reaches a builtin command, which is refused with a
    // warning and ends the action.
    menuEntry(barMenu(100), QStringLiteral("Rename"))->trigger();
    QCOMPARE(commands(), QStringList{QStringLiteral("~/demo|touch ~/demo/before")});
    QCOMPARE(prompter->messageLog(),
             QStringList{QStringLiteral("Warning|Drop Down Menu Actions|Velmorand builtin commands "
                                        "are not supported in drop down menu actions.|OK")});
    // The refused action leaves no runner variables behind.
    QVERIFY(shell->projectTree()->runnerVariables().isEmpty());
    // The action starts from its first command next time.
    launcher->detached.clear();
    // The second run raises the same warning, so another answer is queued.
    prompter->answerMessage(QStringLiteral("OK"));
    menuEntry(barMenu(100), QStringLiteral("Rename"))->trigger();
    QCOMPARE(commands(), QStringList{QStringLiteral("~/demo|touch ~/demo/before")});
}

void TestProjectRoads::exitClosesProject()
{
    makeShell("demo");
    launcher->detached.clear();
    // The file is removed so its presence after exit proves that exit saved the project.
    QVERIFY(QFile::remove(projectFile(QStringLiteral("demo"))));
    // exitShell is called from inside the event loop; exec must then return 0.
    QTimer::singleShot(0, shell, [this] { shell->exitShell(); });
    QCOMPARE(QCoreApplication::exec(), 0);
    QCOMPARE(commands(), QStringList{QStringLiteral("~/demo|touch ~/demo/closed")});
    QVERIFY(QFileInfo::exists(projectFile(QStringLiteral("demo"))));
    // The projectActions global is null after exit.
    QVERIFY(!projectActions);
}

void TestProjectRoads::eventsRunForReal()
{
    // A root whose path needs quoting in the shell.
    QVERIFY(QDir().mkpath(rootOf(QStringLiteral("my 'root'"))));
    QVERIFY(writeFile(projectFile(QStringLiteral("spaced")),
                      "#Velmorand Project File\nRoot:"
                              + QFile::encodeName(rootOf(QStringLiteral("my 'root'")))
                              + "\nModule:roads\n"));
    // With runsDetached set, the commands are also really started, so their touch files appear on
    // disk.
    launcher->runsDetached = true;
    makeShell("spaced");
    // QTRY waits because the detached processes finish on their own time.
    QTRY_VERIFY(QFileInfo::exists(rootOf(QStringLiteral("my 'root'/opened"))));
    menuEntry(barMenu(100), QStringLiteral("Mark"))->trigger();
    QTRY_VERIFY(QFileInfo::exists(rootOf(QStringLiteral("my 'root'/marked"))));
    // A file named after the root, apostrophes and space included, shows the quoting carried them
    // intact.
    QTRY_VERIFY(QFileInfo::exists(rootOf(QStringLiteral("my 'root'/in my 'root'"))));
    shell->closeProject();
    QTRY_VERIFY(QFileInfo::exists(rootOf(QStringLiteral("my 'root'/closed"))));
    // Nothing landed beside the root.
    QCOMPARE(QDir(home->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             (QStringList{QStringLiteral("demo"), QStringLiteral("my 'root'")}));
}

// Creates the application and runs each private slot, with init before and cleanup after each test
// and data row.
QTEST_MAIN(TestProjectRoads)
#include "tst_projectroads.moc"
