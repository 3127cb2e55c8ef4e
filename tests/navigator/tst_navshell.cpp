/*
 * Exercises NavShell, the navigator's main window, through QtTest. Before each test, init sets up
 * a temporary home, a fresh WindowGround and a ScriptedPrompter that is given answers ahead of
 * time and records every question it is asked. It also installs a project chooser hook that
 * records and cancels each project manager run. Each test builds one shell with makeShell, then
 * inspects the menu bar, menus, window list and preferences file, or drives menu items, keys and
 * close events. Exits run inside runUntilExit so the event loop can finish. cleanup deletes the
 * shell first, checks that the three global action blocks are gone, then tears down the rest.
 */
#include "common/globals.h"
#include "common/menubar.h"
#include "capture/capturedialog.h"
#include "common/pixmaps.h"
#include "common/windowlist.h"
#include "modules/actionblock.h"
#include "navigator/colordialog.h"
#include "navigator/navpreferences.h"
#include "navigator/navshell.h"
#include "navigator/project.h"
#include "scriptedprompter.h"
#include "testutil.h"
#include "tree/listview.h"
#include "windowground.h"

#include <QApplication>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTimer>
#include <QtTest>

#include <optional>

class TestNavShell : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void menuBar();
    void builtInItems_data();
    void builtInItems();
    void dropDownMenusByIndexAndId();
    void startWithoutProject();
    void startWithProjectName();
    void startFromStoredPreferences();
    void helpBrowser_data();
    void helpBrowser();
    void backgroundColor_data();
    void backgroundColor();
    void about();
    void windowMenu();
    void acceleratorChoosesItem();
    void saveWithoutProject();
    void exitSequence();
    void closeEventExits();
    void exitFromMenu();
    void captions_data();
    void captions();

private:
    // An empty project name starts the shell without a project, which sends it to the project
    // chooser once the event loop runs.
    NavShell *makeShell(const QByteArray &projectName = QByteArray());
    // The preferences file the shell reads at start and writes on exit; it lives under the
    // temporary home, so each test starts without one unless it writes it.
    QString prefsFile() const { return home->path() + QStringLiteral("/.velmorand/Velmorand"); }
    // Returns the popup of the menu bar item carrying the given id, or null when no item has it,
    // for example after removeMenu.
    QMenu *barMenu(int id) const;

    TemporaryHome *home = nullptr;
    // Optional so init can build a new one for each test with emplace and cleanup can destroy it
    // with reset before the prompter is deleted.
    std::optional<WindowGround> ground;
    ScriptedPrompter *prompter = nullptr;
    // Owned by the fixture: makeShell stores it here and cleanup deletes it, so a test must call
    // makeShell at most once.
    NavShell *shell = nullptr;
    QList<bool> managerRuns; // the create mode of each project manager run
};

void TestNavShell::init()
{
    home = new TemporaryHome;
    ground.emplace();
    // The global browser command starts each test as "netscape", so startWithoutProject's default
    // check and the helpBrowser rows compare against a known value.
    browserCommand = QStringLiteral("netscape");
    prompter = new ScriptedPrompter;
    // Every start without a project brings up the project manager: it is
    // cancelled here (the dialog and the roads have tests of their own).
    managerRuns.clear();
    // The hook gets the create mode and an out string for the chosen name; it leaves the string
    // untouched and returns false, which counts as a cancel.
    NavShell::setProjectChooser([this](bool createMode, QString &) {
        managerRuns.append(createMode);
        return false;
    });
}

void TestNavShell::cleanup()
{
    // The shell goes first, and its destruction must leave projectActions, preferencesActions and
    // helpActions null, as the next check requires.
    delete shell;
    shell = nullptr;
    QVERIFY(!projectActions && !preferencesActions && !helpActions);
    ground.reset();
    delete prompter;
    prompter = nullptr;
    // Clearing the hook keeps a lambda that captures this fixture from outliving it.
    NavShell::setProjectChooser(nullptr);
    delete home;
}

NavShell *TestNavShell::makeShell(const QByteArray &projectName)
{
    // The name "Velmorand" becomes the bare window title when no project is open, as
    // startWithoutProject checks.
    shell = new NavShell(qApp, "Velmorand", projectName);
    return shell;
}

QMenu *TestNavShell::barMenu(int id) const
{
    QAction *item = findMenuBarItem(shell->menuBar(), id);
    return item ? item->menu() : nullptr;
}

void TestNavShell::menuBar()
{
    makeShell();
    const QList<QAction *> bar = shell->menuBar()->actions();
    QCOMPARE(actionTexts(bar),
             (QStringList{QStringLiteral("&Project"), QStringLiteral("P&references"),
                          QStringLiteral("&Window"), QStringLiteral("---"),
                          QStringLiteral("&Help")}));
    QList<int> ids;
    for (const QAction *item : bar)
        ids.append(menuBarItemId(item));
    // The built-in items carry ids 0, 1 and 2. The separator before Help carries -1, and Help
    // carries helpMenuId, which the next line pins to 500.
    QCOMPARE(ids, (QList<int>{0, 1, 2, -1, helpMenuId}));
    QCOMPARE(helpMenuId, 500);
    // Each built-in menu bar entry shows the first menu of its global action block, while Window
    // shows the shell's own popup, which the shell parents.
    QCOMPARE(barMenu(0), projectActions->menu(0));
    QCOMPARE(barMenu(1), preferencesActions->menu(0));
    QCOMPARE(barMenu(2), shell->windowMenuPopup());
    QCOMPARE(barMenu(500), helpActions->menu(0));
    QCOMPARE(shell->windowMenuPopup()->parent(), shell);
    QCOMPARE(projectActions->name(), QStringLiteral("Project"));
    QCOMPARE(preferencesActions->name(), QStringLiteral("Preferences"));
    QCOMPARE(helpActions->name(), QStringLiteral("Help"));
}

void TestNavShell::builtInItems_data()
{
    // One row per built-in menu: its bar id, the item texts ("---" for a separator), the pixmap
    // key for each icon, and one shortcut letter per item.
    QTest::addColumn<int>("menuId");
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<QStringList>("pictures");
    QTest::addColumn<QString>("keys");

    // "NOSC-Q" gives Ctrl+N, O, S and C for the first four items. The "-" sits in the separator's
    // slot and is never read, because the loop skips separators. Exit gets Ctrl+Q.
    QTest::newRow("Project") << 0 << QStringList{QStringLiteral("New"),  QStringLiteral("Open"),
                                                 QStringLiteral("Save"), QStringLiteral("Close"),
                                                 QStringLiteral("---"),  QStringLiteral("Exit")}
                             << QStringList{QStringLiteral("velmorand-picNew"),
                                            QStringLiteral("velmorand-picOpen"),
                                            QStringLiteral("velmorand-picSave"),
                                            QStringLiteral("velmorand-picPclose"),
                                            QString(),
                                            QStringLiteral("velmorand-picExit")}
                             << QStringLiteral("NOSC-Q");
    QTest::newRow("Preferences") << 1
                                 << QStringList{QStringLiteral("Visible File Attributes"),
                                                QStringLiteral("Help Browser"),
                                                QStringLiteral("Background Color")}
                                 << QStringList{QStringLiteral("velmorand-picEye"),
                                                QStringLiteral("velmorand-picAbout"),
                                                QStringLiteral("velmorand-picBgColor")}
                                 << QStringLiteral("VHA");
    QTest::newRow("Help") << 500 << QStringList{QStringLiteral("About")}
                          << QStringList{QStringLiteral("velmorand-picAbout")}
                          << QStringLiteral("B");
}

void TestNavShell::builtInItems()
{
    QFETCH(int, menuId);
    QFETCH(QStringList, items);
    QFETCH(QStringList, pictures);
    QFETCH(QString, keys);
    makeShell();
    QMenu *menu = barMenu(menuId);
    QVERIFY(menu);
    // Separators must stay visible even where Qt would fold them away.
    QVERIFY(!menu->separatorsCollapsible());
    const QList<QAction *> entries = menu->actions();
    QCOMPARE(actionTexts(entries), items);
    for (int i = 0; i < entries.size(); ++i) {
        const QAction *item = entries.at(i);
        // Ids count from 1 in the order the items were added.
        QCOMPARE(item->data().toInt(), i + 1);
        // The separator is skipped only after its id has been checked; in the Project menu it
        // carries 5 and Exit carries 6.
        if (item->isSeparator())
            continue;
        QVERIFY2(!item->icon().isNull(), qPrintable(item->text()));
        // The icon is rendered at the size of the pixmap registered under that key, then compared
        // pixel for pixel after converting the pixmap to the rendered format.
        const QImage shown = item->icon().pixmap(pixmaps->lookup(pictures.at(i))->size()).toImage();
        QCOMPARE(shown, pixmaps->lookup(pictures.at(i))->toImage().convertToFormat(shown.format()));
        // Qt's letter keys are consecutive, so a letter's offset from 'A' is added to Key_A; 'Q'
        // is 16 past 'A' and gives Key_Q, combined with Ctrl.
        const auto key = Qt::Key(Qt::Key_A + (keys.at(i).unicode() - u'A'));
        QCOMPARE(item->shortcut(), QKeySequence(Qt::CTRL | key));
    }
}

void TestNavShell::dropDownMenusByIndexAndId()
{
    makeShell();
    QMenu tools;
    QMenu more;
    // Insertion takes a title, menu, id and bar index. Tools goes to index 2, right after
    // Preferences, and More to index 3 after it, both ahead of Window.
    shell->insertMenu(QStringLiteral("Tools"), &tools, firstDropDownId, 2);
    shell->insertMenu(QStringLiteral("More"), &more, firstDropDownId + 1, 3);
    QCOMPARE(
            actionTexts(shell->menuBar()->actions()),
            (QStringList{QStringLiteral("&Project"), QStringLiteral("P&references"),
                         QStringLiteral("Tools"), QStringLiteral("More"), QStringLiteral("&Window"),
                         QStringLiteral("---"), QStringLiteral("&Help")}));
    // More was inserted with firstDropDownId + 1, so asking for 101 finding it shows
    // firstDropDownId is 100, which removeMenu(100) then drops.
    QCOMPARE(barMenu(101), &more);
    shell->removeMenu(100);
    // Removing an id no item carries leaves the bar as it is.
    shell->removeMenu(999);
    QCOMPARE(actionTexts(shell->menuBar()->actions()),
             (QStringList{QStringLiteral("&Project"), QStringLiteral("P&references"),
                          QStringLiteral("More"), QStringLiteral("&Window"), QStringLiteral("---"),
                          QStringLiteral("&Help")}));
    QVERIFY(!findMenuBarItem(shell->menuBar(), 100));
    // The helper removes More directly, leaving only the five built-in items.
    removeMenuBarItem(shell->menuBar(), 101);
    QCOMPARE(shell->menuBar()->actions().size(), 5);
}

void TestNavShell::startWithoutProject()
{
    makeShell();
    // The static accessor hands back the shell just built.
    QCOMPARE(NavShell::shell(), shell);
    QCOMPARE(shell->windowTitle(), QStringLiteral("Velmorand"));
    QCOMPARE(shell->centralWidget(), shell->projectTree());
    QCOMPARE(shell->minimumSize(), QSize(250, 125));
    // With no preferences file, the shell uses this default geometry.
    QCOMPARE(shell->geometry(), QRect(0, 0, 742, 480));
    QVERIFY(!shell->module());
    QVERIFY(!shell->project()->isOpen());
    // Starting the shell creates the projects folder under the home if it is missing.
    QVERIFY(QFileInfo(home->path() + QStringLiteral("/.velmorand/projects")).isDir());
    QCOMPARE(shell->projectTree()->palette().color(QPalette::Base), QColor(255, 255, 255));
    QCOMPARE(shell->projectTree()->palette().color(QPalette::Disabled, QPalette::Base),
             QColor(255, 255, 255));
    QVERIFY(NavShell::captureDialog());
    QVERIFY(!NavShell::captureDialog()->isVisible());
    // The window list holds the shell first, marked as a navigator window, followed by the hidden
    // capture dialog.
    QCOMPARE(windowList->first()->window, shell);
    QCOMPARE(windowList->first()->kind, int(NavigatorWindow));
    QCOMPARE(windowList->first()->next->window, NavShell::captureDialog());
    QCOMPARE(shell->backgroundColorDialog()->windowTitle(), QStringLiteral("Background Color"));
    // The project manager's turn comes with the event loop, in select mode.
    QVERIFY(managerRuns.isEmpty());
    // The chooser runs from a queued call, so only one turn of the event loop brings it, with
    // create mode false.
    QCoreApplication::processEvents();
    QCOMPARE(managerRuns, QList<bool>{false});
    QVERIFY(prompter->asked.isEmpty());
    // An empty help browser ends up as the default command.
    const QString found = NavPreferences::searchHelpBrowser();
    // If the search finds no browser, the command stays the "netscape" set in init; either way the
    // shell's preferences copy matches the global.
    QCOMPARE(browserCommand, found.isEmpty() ? QStringLiteral("netscape") : found);
    QCOMPARE(shell->preferences()->helpBrowser, browserCommand);
}

void TestNavShell::startWithProjectName()
{
    // The only queued answer is for the critical box that reports the missing project.
    prompter->answerMessage(QStringLiteral("OK"));
    makeShell("proj");
    QCOMPARE(prompter->messageLog(),
             QStringList{
                     QStringLiteral("Critical|Project Open|The project proj does not exist.|OK")});
    // The box is shown without a parent window, and the wait cursor set for the open attempt must
    // be gone afterwards.
    QVERIFY(!prompter->asked.constFirst().message.parent);
    QVERIFY(!QGuiApplication::overrideCursor());
    QCOMPARE(actionTexts(barMenu(0)->actions()),
             (QStringList{QStringLiteral("New"), QStringLiteral("Open"), QStringLiteral("Save"),
                          QStringLiteral("Close"), QStringLiteral("---"), QStringLiteral("Exit")}));
    // A failed open leaves the title without a project name; the chooser still follows through the
    // event loop, hence the polling compare.
    QCOMPARE(shell->windowTitle(), QStringLiteral("Velmorand"));
    // The project manager follows the failed opening.
    QTRY_COMPARE(managerRuns, QList<bool>{false});
}

void TestNavShell::startFromStoredPreferences()
{
    QDir().mkpath(home->path() + QStringLiteral("/.velmorand"));
    QFile file(prefsFile());
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The preferences text has "key: value" lines grouped in blocks split by blank lines; the
    // size, position, browser and background blocks are all the shell reads here.
    file.write("SIZE: 600, 400\nPOSITION: 37, 41\n\nhelp browser: lynx\n\n"
               "background red: 10\nbackground green: 20\nbackground blue: 30\n\n");
    file.close();

    makeShell();
    QCOMPARE(shell->pos(), QPoint(37, 41));
    QCOMPARE(shell->size(), QSize(600, 400));
    QCOMPARE(browserCommand, QStringLiteral("lynx"));
    // The stored background triple 10, 20, 30 becomes the tree's base colour.
    QCOMPARE(shell->projectTree()->palette().color(QPalette::Base), QColor(10, 20, 30));
}

void TestNavShell::helpBrowser_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("command");
    QTest::newRow("new command") << QStringLiteral("lynx -force_html")
                                 << QStringLiteral("lynx -force_html");
    QTest::newRow("empty answer keeps it") << QString() << QStringLiteral("netscape");
}

void TestNavShell::helpBrowser()
{
    QFETCH(QString, answer);
    QFETCH(QString, command);
    makeShell();
    // Both the global and the preferences copy start as "netscape", so the question's initial text
    // is known and an empty answer has something to keep.
    shell->preferences()->helpBrowser = browserCommand = QStringLiteral("netscape");
    prompter->answerText(answer);
    // Triggering the action asks at once, with no event loop turn, so the prompter's record can be
    // checked right after.
    menuEntry(barMenu(1), QStringLiteral("Help Browser"))->trigger();

    QCOMPARE(prompter->asked.size(), 1); // one choice, one question
    const ScriptedPrompter::Asked &asked = prompter->asked.constFirst();
    QCOMPARE(asked.kind, ScriptedPrompter::TextKind);
    QCOMPARE(asked.caption, QStringLiteral("Browser"));
    QCOMPARE(asked.label, QStringLiteral("Browser Command:"));
    QCOMPARE(asked.button, QStringLiteral("Ok"));
    QCOMPARE(asked.initial, QStringLiteral("netscape"));
    QCOMPARE(browserCommand, command);
    QCOMPARE(shell->preferences()->helpBrowser, command);
}

void TestNavShell::backgroundColor_data()
{
    QTest::addColumn<bool>("accept");
    QTest::newRow("OK") << true;
    QTest::newRow("Cancel") << false;
}

void TestNavShell::backgroundColor()
{
    QFETCH(bool, accept);
    makeShell();
    ListView *tree = shell->projectTree();
    // Only the tree's palette changes here, not the preferences, so the dialog's starting values
    // come from the tree, and a cancel leaves the preferences at white.
    tree->setPalette(treePalette(tree->palette(), QColor(200, 100, 50)));

    ColorDialog *dialog = shell->backgroundColorDialog();
    QList<int> shownValues;
    QColor shownSwatch;
    bool wasModal = false;
    // The zero timer fires inside the dialog's own modal loop once trigger() opens it. There it
    // records what the dialog shows, zeroes the three sliders and ends the dialog with OK or
    // Cancel.
    QTimer::singleShot(0, dialog, [&] {
        wasModal = QApplication::activeModalWidget() == dialog;
        shownValues = {dialog->redSlider()->value(), dialog->greenSlider()->value(),
                       dialog->blueSlider()->value()};
        shownSwatch = dialog->swatchFrame()->palette().color(QPalette::Window);
        dialog->redSlider()->setValue(0);
        dialog->greenSlider()->setValue(0);
        dialog->blueSlider()->setValue(0);
        (accept ? dialog->okButton() : dialog->cancelButton())->click();
    });
    menuEntry(barMenu(1), QStringLiteral("Background Color"))->trigger();

    QVERIFY(wasModal);
    // The sliders and swatch open on the tree's current base colour, 200, 100, 50.
    QCOMPARE(shownValues, (QList<int>{200, 100, 50}));
    QCOMPARE(shownSwatch, QColor(200, 100, 50));
    const QColor expected = accept ? QColor(0, 0, 0) : QColor(200, 100, 50);
    QCOMPARE(tree->palette().color(QPalette::Base), expected);
    QCOMPARE(tree->palette().color(QPalette::Disabled, QPalette::Base), expected);
    // Only OK stores the colour in the preferences; after Cancel they keep the default 255, 255,
    // 255 even though the tree still shows 200, 100, 50.
    QCOMPARE(shell->preferences()->background, accept ? expected : QColor(255, 255, 255));

    // exitShell writes the preferences file, and runUntilExit reports the loop's exit code, 0
    // here.
    QCOMPARE(runUntilExit([this] { shell->exitShell(); }), 0);
    const QByteArray written = readFile(prefsFile());
    QVERIFY(written.endsWith(
            accept ? "background red: 0\nbackground green: 0\nbackground blue: 0\n\n"
                   : "background red: 255\nbackground green: 255\nbackground blue: 255\n\n"));
}

void TestNavShell::about()
{
    makeShell();
    QString title;
    // The timer runs while the About box is modal, records its title and closes it so trigger()
    // can return.
    QTimer::singleShot(0, shell, [&] {
        if (QWidget *box = QApplication::activeModalWidget()) {
            title = box->windowTitle();
            box->close();
        }
    });
    menuEntry(barMenu(500), QStringLiteral("About"))->trigger();
    QCOMPARE(title, QStringLiteral("About"));
    QVERIFY(!QApplication::activeModalWidget());
}

void TestNavShell::windowMenu()
{
    makeShell();
    shell->show();
    QVERIFY(QTest::qWaitForWindowExposed(shell));
    CaptureDialog *capture = NavShell::captureDialog();

    QMenu *menu = shell->windowMenuPopup();
    // Emitting aboutToShow makes the shell rebuild the popup from the window list, as opening the
    // menu would.
    Q_EMIT menu->aboutToShow();
    // The hidden captured-command window is not listed.
    QCOMPARE(actionTexts(menu->actions()), QStringList{QStringLiteral("Velmorand")});

    // Once minimized, the capture dialog is listed as "Captured Commands", and triggering that
    // entry brings it back.
    capture->showMinimized();
    QTRY_VERIFY(capture->isMinimized());
    Q_EMIT menu->aboutToShow();
    QCOMPARE(actionTexts(menu->actions()),
             (QStringList{QStringLiteral("Velmorand"), QStringLiteral("Captured Commands")}));
    menu->actions().at(1)->trigger();
    QTRY_VERIFY(!capture->isMinimized());
    QVERIFY(capture->isVisible());

    shell->showMinimized();
    QTRY_VERIFY(shell->isMinimized());
    // displayWin restores the minimized shell.
    shell->displayWin();
    QTRY_VERIFY(!shell->isMinimized());
}

void TestNavShell::acceleratorChoosesItem()
{
    makeShell();
    shell->show();
    // The shell must be the active window for Ctrl+H to reach the menu shortcut. In the
    // Preferences row of builtInItems, H belongs to Help Browser.
    QApplication::setActiveWindow(shell);
    QVERIFY(QTest::qWaitForWindowActive(shell));
    // An empty answer lets the browser question return without changing the command.
    prompter->answerText(QString());
    QTest::keyClick(shell, Qt::Key_H, Qt::ControlModifier);
    QCOMPARE(prompter->asked.size(), 1);
    QCOMPARE(prompter->asked.constFirst().caption, QStringLiteral("Browser"));
}

void TestNavShell::saveWithoutProject()
{
    makeShell();
    prompter->answerMessage(QStringLiteral("OK"));
    // Save with no open project is queued until the menu closes, so nothing is asked until the
    // event loop turns.
    menuEntry(barMenu(0), QStringLiteral("Save"))->trigger();
    // The road starts once the menu has closed.
    QVERIFY(prompter->asked.isEmpty());
    QTRY_COMPARE(prompter->messageLog(),
                 QStringList{QStringLiteral("Critical|Save Project|Save Failed.|OK")});
}

void TestNavShell::exitSequence()
{
    makeShell();
    shell->show();
    QVERIFY(QTest::qWaitForWindowExposed(shell));
    // The size and position set here are what the SIZE and POSITION lines written on exit must
    // hold.
    shell->resize(640, 300);
    shell->move(12, 34);
    QSignalSpy exiting(shell, &NavShell::exiting);
    // An editor window connects its closeQuor() the same way.
    QAction receiver;
    QSignalSpy closed(&receiver, &QAction::triggered);
    // A QAction's trigger() counts as a receiver, so the spy on triggered shows that the exiting
    // signal reached a connected slot exactly once.
    QObject::connect(shell, &NavShell::exiting, &receiver, &QAction::trigger);
    // Guarded pointers become null once their objects are deleted, which shows what exitShell
    // destroys while the shell object itself stays alive.
    QPointer<CaptureDialog> capture = NavShell::captureDialog();
    QPointer<ListView> tree = shell->projectTree();
    QPointer<QMenu> projectMenu = barMenu(0);

    QCOMPARE(runUntilExit([this] { shell->exitShell(); }), 0);
    QCOMPARE(exiting.count(), 1);
    QCOMPARE(closed.count(), 1);
    QVERIFY(!capture && !NavShell::captureDialog());
    QVERIFY(!tree && !projectMenu);
    QVERIFY(!projectActions && !preferencesActions && !helpActions);
    QVERIFY(!shell->preferences() && !shell->project() && !shell->backgroundColorDialog());
    // The file written on exit holds SIZE, POSITION, the column block, the help browser and the
    // background, each block followed by a blank line.
    const QByteArray expected = "SIZE: 640, 300\nPOSITION: 12, 34\n\n" + defaultColumnBlock()
            + "help browser: " + browserCommand.toLatin1()
            + "\n\nbackground red: 255\nbackground green: 255\nbackground blue: 255\n\n";
    QCOMPARE(readFile(prefsFile()), expected);

    // It runs once.
    QFile::remove(prefsFile());
    // With the file removed, a second exitShell emits nothing and writes no file, a refresh after
    // exit is tolerated, and exit code 7 shows the loop ended through the explicit exit call.
    QCOMPARE(runUntilExit([this] {
                 shell->exitShell();
                 shell->refresh();
                 QCoreApplication::exit(7);
             }),
             7);
    QCOMPARE(exiting.count(), 1);
    QVERIFY(!QFileInfo::exists(prefsFile()));
}

void TestNavShell::closeEventExits()
{
    makeShell();
    shell->show();
    QVERIFY(QTest::qWaitForWindowExposed(shell));
    QSignalSpy exiting(shell, &NavShell::exiting);
    bool closed = false;
    // Closing the window takes the same exit path: close() returns true, the shell hides, exiting
    // fires once, the preferences are written and the capture dialog is destroyed.
    QCOMPARE(runUntilExit([&] { closed = shell->close(); }), 0);
    QVERIFY(closed);
    QVERIFY(!shell->isVisible());
    QCOMPARE(exiting.count(), 1);
    QVERIFY(QFileInfo::exists(prefsFile()));
    QVERIFY(!NavShell::captureDialog());
}

void TestNavShell::exitFromMenu()
{
    makeShell();
    QSignalSpy exiting(shell, &NavShell::exiting);
    QCOMPARE(runUntilExit([&] {
                 menuEntry(barMenu(0), QStringLiteral("Exit"))->trigger();
                 // Exit from the menu is deferred until control returns to the event loop, so
                 // nothing has been emitted yet inside trigger().
                 QCOMPARE(exiting.count(), 0); // after the menu has closed
             }),
             0);
    QCOMPARE(exiting.count(), 1);
    QVERIFY(QFileInfo::exists(prefsFile()));
}

void TestNavShell::captions_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    QTest::newRow("plain") << QStringLiteral("demo") << QStringLiteral("demo");
    // captionText doubles each "[*]" marker, so "a[*]b" becomes "a[*][*]b".
    QTest::newRow("marker") << QStringLiteral("a[*]b") << QStringLiteral("a[*][*]b");
}

void TestNavShell::captions()
{
    QFETCH(QString, name);
    QFETCH(QString, caption);
    QCOMPARE(captionText(name), caption);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Velmorand: ") + captionText(name));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Qt turns a doubled "[*]" in a window title into a literal "[*]", so the platform title shows
    // the name exactly as given.
    QCOMPARE(window.windowHandle()->title(), QStringLiteral("Velmorand: ") + name);
}

QTEST_MAIN(TestNavShell)
#include "tst_navshell.moc"
