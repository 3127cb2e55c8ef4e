// Captured commands handed to the main window's captured-command window, by
// a module action and by the application's launcher, with a project open:
// the module's captured-command syntax colours the output, the history takes
// the runs, and the navigator's Window menu lists the window while it shows.
#include "app/applauncher.h"
#include "capture/capturedialog.h"
#include "capture/commandhistory.h"
#include "common/globals.h"
#include "common/launcher.h"
#include "modules/action.h"
#include "navigator/navshell.h"
#include "scriptedprompter.h"
#include "testutil.h"
#include "textview/colortextwidget.h"
#include "textview/syntax.h"
#include "windowground.h"

#include <QDir>
#include <QMenu>
#include <QTreeWidget>
#include <QtTest>

#include <optional>

using namespace Qt::StringLiterals;

// Each test builds a fresh window ground, temporary home, scripted prompter and navigator shell in
// init(), and cleanup() takes them down again.
class TestCaptureHandoff : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void actionsRunInTheWindow();

private:
    // Held in a std::optional so that init() can emplace a new ground for each test and cleanup()
    // can reset it after the windows are deleted.
    std::optional<WindowGround> ground;
    TemporaryHome *home = nullptr;
    ScriptedPrompter *prompter = nullptr;
    // Installed as the process-wide Launcher in init() and uninstalled in cleanup(), so
    // Launcher::instance() in the test reaches this object.
    AppLauncher launcher;
    NavShell *shell = nullptr;
};

// Lays out a .velmorand tree under the temporary home: a module whose captured-command syntax
// colours lines starting with "hello", and a project whose root folder "my demo" holds a space, so
// the shell quoting shows in the output.
void TestCaptureHandoff::init()
{
    ground.emplace();
    home = new TemporaryHome;
    const QString dot = home->path() + u"/.velmorand"_s;
    QVERIFY(QDir().mkpath(dot + u"/projects"_s));
    QVERIFY(QDir().mkpath(dot + u"/modules"_s));
    QVERIFY(QDir().mkpath(home->path() + u"/my demo"_s));
    QVERIFY(writeFile(dot + u"/modules/capture.module"_s,
                      "#Velmorand Module File\n\nfile type definitions:\nText, none, *.txt\n\n"
                      "<captured>:\nregex ^hello.* red3\n\n"));
    QVERIFY(writeFile(dot + u"/projects/demo.velm"_s,
                      "#Velmorand Project File\nRoot:" + QFile::encodeName(home->path())
                              + "/my demo\nModule:capture\n"));
    // Points the user module path at the test's modules folder, and empties modulePath.
    userModulePath = dot + u"/modules/:"_s;
    modulePath = QString();
    prompter = new ScriptedPrompter;
    // The project chooser is replaced by one that always answers false.
    NavShell::setProjectChooser([](bool, QString &) { return false; });
    Launcher::install(&launcher);
}

// The shell is deleted before the launcher is uninstalled and the prompter is checked, and the
// home goes last because the project and module files live in it.
void TestCaptureHandoff::cleanup()
{
    delete shell;
    shell = nullptr;
    Launcher::install(nullptr);
    verifyAllAnswered(*prompter);
    NavShell::setProjectChooser(nullptr);
    delete prompter;
    prompter = nullptr;
    ground.reset();
    delete home;
}

void TestCaptureHandoff::actionsRunInTheWindow()
{
    shell = new NavShell(qApp, "Velmorand", "demo");
    QVERIFY(shell->module());
    CaptureDialog *dialog = NavShell::captureDialog();
    // Reads the output pane afresh on each call, so the QTRY macros below see new output as it
    // arrives.
    const auto pane = [&] { return QString::fromLatin1(dialog->outputPane()->textBytes()); };
    QMenu *windowMenu = shell->windowMenuPopup();
    shell->show();
    // The Window menu's entries are checked only after aboutToShow has been emitted, as happens
    // just before the menu opens.
    Q_EMIT windowMenu->aboutToShow();
    QCOMPARE(actionTexts(windowMenu->actions()), QStringList{u"Velmorand: demo"_s});

    // A module's "@" command: the folder comes quoted for the shell.
    const QString root = home->path() + u"/my demo"_s;
    // The command starts with "@", so the run goes to the captured-command window; its output is
    // compared below.
    Action action(u"@echo hello %s"_s, u"Greet"_s, QString(), true);
    QVERIFY(action.execute(root, u"a b.txt"_s));
    const QString first
            = u"> cd '"_s + root + u"';\necho hello 'a b.txt'\nhello a b.txt\n--complete!\n"_s;
    QTRY_COMPARE_WITH_TIMEOUT(pane(), first, 5000);
    // Coloured by the module's captured-command syntax.
    const SyntaxSpanRange spans = dialog->outputPane()->syntaxList()->lineSpans(2);
    QCOMPARE(spans.size(), 1);
    QCOMPARE(spans[0].endCol(), 13);

    // The launcher's road, as a drop-down menu command.
    CapturedCommand command;
    // The launcher's caller passes the folder already quoted, whereas the action quoted the root
    // itself.
    command.folder = u"'"_s + root + u"'"_s;
    command.command = u"echo via launcher"_s;
    command.fileName = u"(Drop Down Menu Command)"_s;
    command.title = u"Tool"_s;
    Launcher::instance()->runCaptured(command);
    QTRY_COMPARE_WITH_TIMEOUT(pane(),
                              first + u"> cd '"_s + root
                                      + u"';\necho via launcher\nvia launcher\n--complete!\n"_s,
                              5000);

    // Both runs land in the history in run order: the action with its title and file, then the
    // launcher's command.
    QTreeWidget *list = dialog->history()->listView();
    QCOMPARE(list->topLevelItemCount(), 2);
    QCOMPARE(list->topLevelItem(0)->text(CommandHistory::TitleColumn), u"Greet"_s);
    QCOMPARE(list->topLevelItem(0)->text(CommandHistory::FileColumn), u"a b.txt"_s);
    QCOMPARE(list->topLevelItem(1)->text(CommandHistory::FileColumn),
             u"(Drop Down Menu Command)"_s);

    // Listed in the navigator's Window menu while it shows.
    Q_EMIT windowMenu->aboutToShow();
    QCOMPARE(actionTexts(windowMenu->actions()),
             (QStringList{u"Velmorand: demo"_s, u"Captured Commands"_s}));
    // Closing the window removes it from the Window menu again.
    dialog->closePressed();
    Q_EMIT windowMenu->aboutToShow();
    QCOMPARE(actionTexts(windowMenu->actions()), QStringList{u"Velmorand: demo"_s});
}

QTEST_MAIN(TestCaptureHandoff)
#include "tst_capturehandoff.moc"
