// The file-type road of the action runner on a fixture tree: one command per
// turn of the event loop for every selected row shown, the builtins (Open
// With, print, "$cd", "$quor", import, new entries and renames in place,
// deletes), the menus of the right button and the double click, and what
// keeps a run sound: names that stay names for the shell, rows that go
// between steps, a second action refused, cancellations that end the run.
// Starts are recorded by the recording launcher.
#include "common/globals.h"
#include "capture/child.h"
#include "common/pixmaps.h"
#include "common/windowlist.h"
#include "modules/action.h"
#include "modules/filetype.h"
#include "modules/module.h"
#include "runnerfixture.h"
#include "scriptedprompter.h"
#include "tree/actionrunner.h"
#include "tree/listitems.h"
#include "tree/listview.h"
#include "treefixture.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

using namespace treefixture;
using namespace runnerfixture;

namespace {

// Returns a copy of the list with every "<root>" marker swapped for the given path, so expected
// launch strings can be written once and checked against any temporary folder. For example, "C|cd
// <root>/a;x|M" with root "/t/proj" becomes "C|cd /t/proj/a;x|M". The list is taken by value, so
// the caller's data row is left untouched.
QStringList replaced(QStringList list, const QString &root)
{
    // The loop binds by reference so that replace() edits the entries of the local copy in place.
    for (QString &entry : list)
        entry.replace(QStringLiteral("<root>"), root);
    return list;
}

} // namespace

// Qt Test fixture for ListView's file-type action runner. Each private slot is one test, and each
// name_data slot fills the rows its partner reads with QFETCH. init() and cleanup() run around
// every test, so root, module, tree and recorder are rebuilt each time and no run, prompt answer
// or launch record crosses tests.
class TestRunner : public treefixture::TreeTest
{
    Q_OBJECT
private Q_SLOTS:
    // Runs before each test; makeTree() is left to the tests themselves so that they can add
    // entries first.
    void init();
    // Runs after each test, even a failed one, and releases what init() and makeTree() made.
    void cleanup();

    // Each row gives the action text, the launches expected for the selection a1.txt, a2.txt,
    // b1.txt, and the process working folder left at the end.
    void stepsThroughSelection_data();
    void stepsThroughSelection();
    void openWithAsksOncePerRun();
    void openWithCancelledEndsTheRun();
    void printAsksForItsCommand();
    void namesStayNames();
    void namesStayNamesInTheShell();
    // Rows name the launched command after which an entry is removed from disk, and the folder
    // refreshed then.
    void rowsGoBetweenSteps_data();
    void rowsGoBetweenSteps();
    void deleteBuiltin_data();
    void deleteBuiltin();
    void secondActionRefused();
    void closeRootBetweenSteps();
    void dropDownBetweenSteps();
    void newEntry_data();
    void newEntry();
    void newEntryCancelledByAClick();
    void renameInPlace_data();
    void renameInPlace();
    void renameSeveral();
    void quorHandsTheFileOn();
    void importFileBuiltin();
    void rightButtonMenus();
    void doubleClickRunsTheDefault();

private:
    // proj: a/ (open: a1.txt a2.txt), b/ (open: b1.txt x.dat), c/ (closed:
    // c1.txt, selected), top.txt; a1.txt, a2.txt and b1.txt selected.
    void makeTree(const QStringList &more = {});
    // Replaces the whole selection with the rows at these paths, which are relative to the folder
    // holding proj.
    void select(const QStringList &relativePaths);
    // Runs the action on the selection until it is done.
    void run(Action &action);

    // Absolute path of the proj folder; it is empty until makeTree() sets it.
    QString root;
    // Loaded from the case folder in init() and deleted in cleanup(); makeTree() opens the tree
    // with it.
    Module *module = nullptr;
    // Stays null until makeTree() runs; cleanup() deletes it either way, and deleting null does
    // nothing.
    ListView *tree = nullptr;
    // Records each launch as a string: "C|cd folder;command|menu" for a captured command,
    // "D|folder|command" for a detached one. It also records editor launches and hand-offs, and
    // offers hooks that tests set.
    RecordingLauncher *recorder = nullptr;
};

void TestRunner::init()
{
    // The flags ask the shared fixture for a scripted prompter, which answers dialogs from queued
    // answers and logs each question, and for pictures.
    openCase(WithPrompter | WithPictures);
    // QVERIFY returns from init() on failure, so a broken temporary folder fails the test before
    // any module is loaded.
    QVERIFY(dir->isValid());
    module = loadRunnerModule(dir->path());
    QVERIFY(module);
    // A fresh recorder per test keeps starts, captured and editors empty at the start of each
    // test.
    recorder = new RecordingLauncher;
    // printCommand is global and printAsksForItsCommand stores its answer there, so it is reset
    // here. The print dialog then always opens with "lpr".
    printCommand = QStringLiteral("lpr");
}

void TestRunner::cleanup()
{
    // The tree is deleted first, before the module it was opened with.
    delete tree;
    // Pointers go back to null so a test that never built a tree, or failed early, leaves nothing
    // dangling for the next init().
    tree = nullptr;
    delete recorder;
    recorder = nullptr;
    delete module;
    module = nullptr;
    // Ends the fixture case opened in init().
    closeCase();
}

void TestRunner::makeTree(const QStringList &more)
{
    // proj lives inside the per-case temporary folder. Entries ending in "/" are folders and the
    // others are files, all relative to proj.
    root = dir->path() + QStringLiteral("/proj");
    QStringList entries{
            QStringLiteral("a/"), QStringLiteral("a/a1.txt"), QStringLiteral("a/a2.txt"),
            QStringLiteral("b/"), QStringLiteral("b/b1.txt"), QStringLiteral("b/x.dat"),
            QStringLiteral("c/"), QStringLiteral("c/c1.txt"), QStringLiteral("top.txt")};
    // Extra entries such as "plain" or "a/a3.txt" are added after the standard tree, so its layout
    // stays the same in every test.
    entries += more;
    QVERIFY(makeEntries(root, entries));
    // Parentless and sized so that the fixed click and menu points used by the tests fall on rows.
    tree = new ListView(nullptr);
    tree->resize(700, 500);
    tree->openRoot(root, module);
    // openFolders() takes newline-separated relative paths; c is opened here only so that its
    // child row exists for the selection below.
    tree->openFolders(QStringLiteral("proj/a\nproj/b\nproj/c\n"));
    tree->show();
    // Row rectangles, clicks, focus and popups need a window that is really on screen.
    QVERIFY(QTest::qWaitForWindowExposed(tree));
    // c1.txt is selected first and c is closed afterwards, so every run meets one selected row
    // that is not shown. None of the runs may visit it. select() clears the selection, so it has
    // to come before the three setSelected calls.
    select({QStringLiteral("proj/c/c1.txt")});
    // folderFromRow() turns the row for proj/c into its folder object so it can be closed.
    ListItem::folderFromRow(tree->findItem(QStringLiteral("proj/c")))->setOpen(false);
    tree->findItem(QStringLiteral("proj/a/a1.txt"))->setSelected(true);
    tree->findItem(QStringLiteral("proj/a/a2.txt"))->setSelected(true);
    tree->findItem(QStringLiteral("proj/b/b1.txt"))->setSelected(true);
}

void TestRunner::select(const QStringList &relativePaths)
{
    // Starts from an empty selection, so only the listed rows end up selected.
    tree->clearSelection();
    for (const QString &relative : relativePaths) {
        ListItem *row = tree->findItem(relative);
        // A failed QVERIFY2 returns from select() only, not from the calling test, and the message
        // names the missing path.
        QVERIFY2(row, qPrintable(relative));
        row->setSelected(true);
    }
}

void TestRunner::run(Action &action)
{
    // fileTypeActions() starts the run; later steps come on later turns of the event loop.
    tree->fileTypeActions(&action);
    // QTRY_VERIFY keeps the event loop turning, which lets the run take its steps, and fails after
    // five seconds.
    QTRY_VERIFY_WITH_TIMEOUT(!tree->runningAction(), 5000);
}

void TestRunner::stepsThroughSelection_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QString>("finalFolder");

    // %s follows each row, but %path keeps the first row's folder: b1.txt is run with cd <root>/b,
    // yet its %path is still <root>/a.
    QTest::newRow("each row in its folder, %path fixed")
            << QStringLiteral("@echo %s %path")
            << QStringList{QStringLiteral("C|cd <root>/a;echo a1.txt <root>/a|Menu->Entry"),
                           QStringLiteral("C|cd <root>/a;echo a2.txt <root>/a|Menu->Entry"),
                           QStringLiteral("C|cd <root>/b;echo b1.txt <root>/a|Menu->Entry")}
            << QStringLiteral("<root>/b");
    // The empty command between the two ";" launches nothing, so each of the three rows gives two
    // starts (six in all). %newfile and %oldpath have no value in this run and stay as literal
    // text.
    QTest::newRow("root and project, unset names stay")
            << QStringLiteral("@ls %root/%project %newfile %oldpath; ; @true")
            << QStringList{QStringLiteral(
                                   "C|cd <root>/a;ls <root>/proj %newfile %oldpath|Menu->Entry"),
                           QStringLiteral("C|cd <root>/a;true|Menu->Entry"),
                           QStringLiteral(
                                   "C|cd <root>/a;ls <root>/proj %newfile %oldpath|Menu->Entry"),
                           QStringLiteral("C|cd <root>/a;true|Menu->Entry"),
                           QStringLiteral(
                                   "C|cd <root>/b;ls <root>/proj %newfile %oldpath|Menu->Entry"),
                           QStringLiteral("C|cd <root>/b;true|Menu->Entry")}
            << QStringLiteral("<root>/b");
    // $cd launches nothing itself. It sets the folder of later captured commands and the process
    // working folder, which is /tmp at the end.
    QTest::newRow("$cd, captured command queued there")
            << QStringLiteral("$cd /tmp; @make")
            << QStringList{QStringLiteral("C|cd /tmp;make|Menu->Entry"),
                           QStringLiteral("C|cd /tmp;make|Menu->Entry"),
                           QStringLiteral("C|cd /tmp;make|Menu->Entry")}
            << QStringLiteral("/tmp");
    // The $cd to a missing folder leaves the folder from "$cd %root" in place, so pwd is still
    // queued in <root> and the run ends there.
    QTest::newRow("$cd with variables, missing folder")
            << QStringLiteral("$cd %root; @ls %s; $cd /no/such/folder; @pwd")
            << QStringList{QStringLiteral("C|cd <root>;ls a1.txt|Menu->Entry"),
                           QStringLiteral("C|cd <root>;pwd|Menu->Entry"),
                           QStringLiteral("C|cd <root>;ls a2.txt|Menu->Entry"),
                           QStringLiteral("C|cd <root>;pwd|Menu->Entry"),
                           QStringLiteral("C|cd <root>;ls b1.txt|Menu->Entry"),
                           QStringLiteral("C|cd <root>;pwd|Menu->Entry")}
            << QStringLiteral("<root>");
    // Text without a leading "@" is started detached in the row's own folder. The recorded form
    // carries no menu path.
    QTest::newRow("detached") << QStringLiteral("true %s")
                              << QStringList{QStringLiteral("D|<root>/a|true a1.txt"),
                                             QStringLiteral("D|<root>/a|true a2.txt"),
                                             QStringLiteral("D|<root>/b|true b1.txt")}
                              << QStringLiteral("<root>/b");
}

void TestRunner::stepsThroughSelection()
{
    QFETCH(QString, text);
    QFETCH(QStringList, expected);
    QFETCH(QString, finalFolder);
    // The selection is a1.txt, a2.txt and b1.txt, with hidden c1.txt still selected.
    makeTree();
    // The second argument is the menu path, which each captured start records as its last field.
    Action action(text, QStringLiteral("Menu->Entry"), QString(), true);
    tree->fileTypeActions(&action);
    // One command per turn of the event loop: the first has run, no more.
    QCOMPARE(recorder->starts.size(), text.startsWith(QLatin1String("$cd")) ? 0 : 1);
    QTRY_VERIFY_WITH_TIMEOUT(!tree->runningAction(), 5000);
    QCOMPARE(recorder->starts, replaced(expected, root));
    // QString(finalFolder) copies the fetched value, because replace() changes the string it is
    // called on.
    QCOMPARE(QDir::currentPath(), QString(finalFolder).replace(QStringLiteral("<root>"), root));
    // Done: rewound, no row, no variables.
    QCOMPARE(action.command(), action.commandList().constFirst());
    QVERIFY(!tree->runnerItem());
    QVERIFY(tree->runnerVariables().isEmpty());
    // None of these texts uses a builtin that prompts, so the prompter must not have been asked
    // anything.
    QVERIFY(prompter->asked.isEmpty());
}

void TestRunner::openWithAsksOncePerRun()
{
    // The OpenWith list is read from the .velmorand folder under the home folder. Each line holds
    // a name, a command and a Yes/No field, separated by commas.
    QVERIFY(QDir().mkpath(QDir::homePath() + QStringLiteral("/.velmorand")));
    QVERIFY(writeFile(QDir::homePath() + QStringLiteral("/.velmorand/OpenWith"),
                      "Editor, xterm -e vi, No\nGrep, grep -n main, Yes\n\n"));
    makeTree();
    int dialogs = 0;
    // The scripted dialog picks "Grep" and adds one to dialogs each time it is shown.
    answerOpenWith(this, QStringLiteral("Grep"), &dialogs);
    Action action(QStringLiteral("$openwith; %openwith"), QStringLiteral("Open With"), QString(),
                  true);
    run(action);
    QCOMPARE(dialogs, 1);
    // The dialog is shown only once per run. The first start carries the label "open with: Grep"
    // and the later ones the action's own "Open With". The chosen command has no %s, so each name
    // is added to its end.
    QCOMPARE(recorder->starts,
             replaced({QStringLiteral("C|cd <root>/a;grep -n main a1.txt|open with: Grep"),
                       QStringLiteral("C|cd <root>/a;grep -n main a2.txt|Open With"),
                       QStringLiteral("C|cd <root>/b;grep -n main b1.txt|Open With")},
                      dir->path() + QStringLiteral("/proj")));
    // The chosen command is a runner variable; once cleared, the next run cannot reuse it and must
    // ask again.
    QVERIFY(tree->runnerVariables().isEmpty());

    // The next run asks again; a command with its own "%s" keeps it.
    recorder->starts.clear();
    // top.txt sits directly in proj, so the next start is made in root.
    select({QStringLiteral("proj/top.txt")});
    // The new list's only command contains %s twice, so the name is put in both places and not
    // added at the end.
    QVERIFY(writeFile(QDir::homePath() + QStringLiteral("/.velmorand/OpenWith"),
                      "Diff, diff %s %s.orig, Yes\n\n"));
    answerOpenWith(this, QStringLiteral("Diff"), &dialogs);
    run(action);
    // The count reaching 2 shows that the second run opened the dialog again instead of keeping
    // "Grep".
    QCOMPARE(dialogs, 2);
    QCOMPARE(recorder->starts,
             QStringList{QStringLiteral("C|cd ") + root
                         + QStringLiteral(";diff top.txt top.txt.orig|open with: Diff")});
}

void TestRunner::openWithCancelledEndsTheRun()
{
    makeTree();
    int dialogs = 0;
    // An empty answer is taken as cancelling the dialog.
    answerOpenWith(this, QString(), &dialogs);
    Action action(QStringLiteral("@before %s; $openwith; %openwith; @after %s"),
                  QStringLiteral("Open With"), QString(), true);
    run(action);
    QCOMPARE(dialogs, 1);
    // Only the step before $openwith ran, and only for a1.txt. The cancel ended the run, so
    // neither "@after" nor a2.txt and b1.txt were launched.
    QCOMPARE(recorder->starts,
             QStringList{QStringLiteral("C|cd ") + root
                         + QStringLiteral("/a;before a1.txt|Open With")});
    // Ended as a run ends: nothing of it answers a later action.
    QCOMPARE(action.command(), QStringLiteral("@before %s"));
    QVERIFY(!tree->runnerItem());
    QVERIFY(tree->runnerVariables().isEmpty());
    recorder->starts.clear();
    answerOpenWith(this, QString(), &dialogs);
    run(action);
    QCOMPARE(dialogs, 2);
    // The second run also stops at the cancelled dialog, after one start.
    QCOMPARE(recorder->starts.size(), 1);
}

void TestRunner::printAsksForItsCommand()
{
    makeTree();
    // Two files in the same folder, so both prints are queued from <root>/a.
    select({QStringLiteral("proj/a/a1.txt"), QStringLiteral("proj/a/a2.txt")});
    // Queued before the run, because the scripted prompter answers from answers it already holds.
    prompter->answerText(QStringLiteral("lpr -P ink"));
    Action action(QStringLiteral("$print; @%print"), QStringLiteral("Print"), QString(), true);
    run(action);
    QCOMPARE(prompter->asked.size(), 1);
    const ScriptedPrompter::Asked &asked = prompter->asked.constFirst();
    QCOMPARE(asked.kind, ScriptedPrompter::TextKind);
    QCOMPARE(asked.caption, QStringLiteral("Print File"));
    QCOMPARE(asked.label, QStringLiteral("Command:"));
    QCOMPARE(asked.button, QStringLiteral("Print"));
    // The dialog opens with printCommand, which init() reset to "lpr".
    QCOMPARE(asked.initial, QStringLiteral("lpr"));
    // The answer is written back to the global printCommand, and the next dialog opens with it.
    QCOMPARE(printCommand, QStringLiteral("lpr -P ink"));
    QCOMPARE(recorder->starts,
             replaced({QStringLiteral("C|cd <root>/a;lpr -P ink a1.txt|Print"),
                       QStringLiteral("C|cd <root>/a;lpr -P ink a2.txt|Print")},
                      root));

    // An empty answer ends the run; the next run asks again.
    recorder->starts.clear();
    prompter->answerText(QString());
    // The empty text queued above is taken as a cancel, so $print launches nothing.
    run(action);
    QCOMPARE(prompter->asked.size(), 2);
    QCOMPARE(prompter->asked.at(1).initial, QStringLiteral("lpr -P ink"));
    QVERIFY(recorder->starts.isEmpty());
    QVERIFY(tree->runnerVariables().isEmpty());
    // The run was rewound to its first command, "$print".
    QCOMPARE(action.command(), QStringLiteral("$print"));
}

void TestRunner::namesStayNames()
{
    // A name that holds a builtin's name is no builtin; names and folders
    // with shell characters reach the shell as one word each.
    makeTree({QStringLiteral("x$remove"), QStringLiteral("a b;touch pwned/"),
              QStringLiteral("a b;touch pwned/it's $(id).txt")});
    // The new folder is opened so that its file has a visible, selectable row.
    tree->openFolders(QStringLiteral("proj/a b;touch pwned\n"));
    select({QStringLiteral("proj/a b;touch pwned/it's $(id).txt"),
            QStringLiteral("proj/x$remove")});
    // It uses one captured command, one detached command with %s inside double quotes and inside
    // single quotes, a $cd to %path, and a captured pwd.
    Action action(QStringLiteral("@lpr %s; cat \"%path/%s\" '%s'; $cd %path; @pwd"),
                  QStringLiteral("Print"), QString(), true);
    run(action);
    const QString folder = root + QStringLiteral("/a b;touch pwned");
    const QString quotedFolder = QLatin1Char('\'') + folder + QLatin1Char('\'');
    // Captured folders and names become single-quoted words, with an inner quote written as '\''.
    // Inside double quotes a "$" is escaped as "\$". A %s already in single quotes ends as one
    // quoted word. The pwd lines and the second row's cat path use the first row's folder, because
    // %path keeps its first value.
    QCOMPARE(recorder->starts,
             (QStringList{QStringLiteral("C|cd ") + quotedFolder
                                  + QStringLiteral(";lpr 'it'\\''s $(id).txt'|Print"),
                          QStringLiteral("D|") + folder + QStringLiteral("|cat \"") + folder
                                  + QStringLiteral("/it's \\$(id).txt\" 'it'\\''s $(id).txt'"),
                          QStringLiteral("C|cd ") + quotedFolder + QStringLiteral(";pwd|Print"),
                          QStringLiteral("C|cd ") + root + QStringLiteral(";lpr 'x$remove'|Print"),
                          QStringLiteral("D|") + root + QStringLiteral("|cat \"") + folder
                                  + QStringLiteral("/x\\$remove\" 'x$remove'"),
                          QStringLiteral("C|cd ") + quotedFolder + QStringLiteral(";pwd|Print")}));
    // Nothing was asked (a delete would have asked) and nothing went.
    QVERIFY(prompter->asked.isEmpty());
    // The file named like the delete builtin is still there, so its name was never run as $remove.
    QVERIFY(QFile::exists(root + QStringLiteral("/x$remove")));

    // The "%s" of the user's own command is a name too.
    recorder->starts.clear();
    // The user's answer becomes the print command, and each name is then added to it as a quoted
    // word.
    prompter->answerText(QStringLiteral("lpr -P x"));
    Action print(QStringLiteral("$print; @%print"), QStringLiteral("Print"), QString(), true);
    run(print);
    QCOMPARE(recorder->starts,
             (QStringList{QStringLiteral("C|cd ") + quotedFolder
                                  + QStringLiteral(";lpr -P x 'it'\\''s $(id).txt'|Print"),
                          QStringLiteral("C|cd ") + root
                                  + QStringLiteral(";lpr -P x 'x$remove'|Print")}));
}

void TestRunner::namesStayNamesInTheShell()
{
    // The same through a real shell: the markers appear, the injections do not.
    recorder->runsDetached = true;
    makeTree({QStringLiteral("x$remove"), QStringLiteral("a b;touch pwned/"),
              QStringLiteral("a b;touch pwned/it's $(touch pwned2);touch pwned3")});
    tree->openFolders(QStringLiteral("proj/a b;touch pwned\n"));
    const QString folder = root + QStringLiteral("/a b;touch pwned");
    select({QStringLiteral("proj/a b;touch pwned/it's $(touch pwned2);touch pwned3"),
            QStringLiteral("proj/x$remove")});
    // The first part is detached and run by the shell in each row's folder; the "@" part is
    // captured and handed over for this test to run.
    Action action(QStringLiteral("touch %s.seen && touch ok1; @touch %s.handed"),
                  QStringLiteral("Mark"), QString(), true);
    run(action);
    // What the captured-command window would run, run by the shell.
    QDir::setCurrent(dir->path());
    QCOMPARE(recorder->captured.size(), 2);
    // Each hand-off is run as the captured-command window would run it: cd into its folder, then
    // the command, then an ok2 marker.
    for (const CapturedCommand &handOff : std::as_const(recorder->captured))
        QVERIFY(Child::startDetached(QString(),
                                     QStringLiteral("cd ") + handOff.folder + QLatin1Char(';')
                                             + handOff.command + QStringLiteral(" && touch ok2")));
    // The ok1 and ok2 markers in both folders appear only after each command has run to its end.
    // The absence checks below are therefore made after the shell has finished.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(folder + QStringLiteral("/ok1"))
                                     && QFile::exists(root + QStringLiteral("/ok1"))
                                     && QFile::exists(folder + QStringLiteral("/ok2"))
                                     && QFile::exists(root + QStringLiteral("/ok2")),
                             5000);
    // The .seen and .handed files named after this whole string show the name reached touch as one
    // word.
    const QString odd = QStringLiteral("it's $(touch pwned2);touch pwned3");
    QVERIFY(QFile::exists(folder + QLatin1Char('/') + odd + QStringLiteral(".seen")));
    QVERIFY(QFile::exists(folder + QLatin1Char('/') + odd + QStringLiteral(".handed")));
    QVERIFY(QFile::exists(root + QStringLiteral("/x$remove.seen")));
    QVERIFY(QFile::exists(root + QStringLiteral("/x$remove.handed")));
    // No pwned file may exist in the case folder, proj, the odd folder or a. Any of them would
    // mean part of a name ran as a command.
    for (const QString &where : {dir->path(), root, folder, root + QStringLiteral("/a")}) {
        for (const char *name : {"/pwned", "/pwned2", "/pwned3"})
            QVERIFY2(!QFile::exists(where + QLatin1String(name)),
                     qPrintable(where + QLatin1String(name)));
    }
    QVERIFY(QFile::exists(root + QStringLiteral("/x$remove")));
}

void TestRunner::rowsGoBetweenSteps_data()
{
    // This is compared with each command text passed to the recorder's onStart hook.
    QTest::addColumn<QString>("goneAt"); // the command after which entries go
    QTest::addColumn<QString>("gone"); // the entry, below proj
    QTest::addColumn<QString>("refreshed"); // the folder refreshed then
    QTest::addColumn<QStringList>("expected"); // "$delete <file>" for a question

    // "$delete" of an item whose row went asks nothing (the row above is not
    // the item); the item's other commands run, then the next rows. The
    // question names the item by its bare name.
    QTest::newRow("the item's file")
            << QStringLiteral("one a1.txt") << QStringLiteral("a/a1.txt")
            << QStringLiteral("proj/a")
            << QStringList{QStringLiteral("one a1.txt"),       QStringLiteral("two a1.txt"),
                           QStringLiteral("one a2.txt"),       QStringLiteral("$delete a/a2.txt"),
                           QStringLiteral("two a2.txt"),       QStringLiteral("one b1.txt"),
                           QStringLiteral("$delete b/b1.txt"), QStringLiteral("two b1.txt")};
    // Here folder a goes after "one a2.txt" and proj is refreshed: a2.txt's $delete asks nothing,
    // "two a2.txt" still runs, and b1.txt follows.
    QTest::newRow("the item's folder")
            << QStringLiteral("one a2.txt") << QStringLiteral("a/") << QStringLiteral("proj")
            << QStringList{QStringLiteral("one a1.txt"),       QStringLiteral("$delete a/a1.txt"),
                           QStringLiteral("two a1.txt"),       QStringLiteral("one a2.txt"),
                           QStringLiteral("two a2.txt"),       QStringLiteral("one b1.txt"),
                           QStringLiteral("$delete b/b1.txt"), QStringLiteral("two b1.txt")};
}

void TestRunner::rowsGoBetweenSteps()
{
    QFETCH(QString, goneAt);
    QFETCH(QString, gone);
    QFETCH(QString, refreshed);
    QFETCH(QStringList, expected);
    makeTree();
    QStringList seen;
    // Every launched command text is logged in seen, and only the goneAt command triggers the
    // removal.
    recorder->onStart = [&](const QString &command) {
        seen.append(command);
        if (command != goneAt)
            return;
        // The entry goes from the disk; a refresh deletes its row before the
        // next step.
        const QString path = root + QLatin1Char('/') + gone;
        QVERIFY(gone.endsWith(QLatin1Char('/')) ? QDir(path).removeRecursively()
                                                : QFile::remove(path));
        // The refresh is queued for a later turn of the event loop, with tree as the context
        // object. The row goes between steps rather than inside the launch call.
        QTimer::singleShot(0, tree, [this, refreshed] {
            ListItem::folderFromRow(tree->findItem(refreshed))->refresh();
        });
    };
    const QString question = QStringLiteral("Deleting the file ");
    // A question adds a "$delete" mark to seen, so the log shows where it came among the launches.
    prompter->onMessage = [&] { seen.append(QStringLiteral("$delete")); };
    // One "Cancel" is queued per expected question. Each cancelled delete still lets "@two" run.
    for (const QString &entry : std::as_const(expected)) {
        if (entry.startsWith(QLatin1String("$delete")))
            prompter->answerMessage(QStringLiteral("Cancel"));
    }
    Action action(QStringLiteral("@one %s; $delete; @two %s"), QStringLiteral("x"), QString(),
                  true);
    run(action);
    QStringList questions;
    for (const ScriptedPrompter::Asked &asked : std::as_const(prompter->asked))
        questions.append(asked.message.text);
    qsizetype asked = 0;
    // For each question row, the next logged message must name the file by its last path part. For
    // example, "$delete a/a2.txt" expects "Deleting the file a2.txt cannot be undone.  Delete the
    // file?". The entry is then cut to "$delete" to match seen.
    for (QString &entry : expected) {
        if (!entry.startsWith(QLatin1String("$delete ")))
            continue;
        QCOMPARE(questions.value(asked++),
                 question + entry.section(QLatin1Char('/'), -1)
                         + QStringLiteral(" cannot be undone.  Delete the file?"));
        entry = QStringLiteral("$delete");
    }
    // Together with the loop, this allows no question beyond the expected ones.
    QCOMPARE(questions.size(), asked);
    QCOMPARE(seen, expected);
    // After the run the runner holds no row, including one that was deleted.
    QVERIFY(!tree->runnerItem());
}

void TestRunner::deleteBuiltin_data()
{
    QTest::addColumn<QString>("target"); // below proj
    QTest::addColumn<QString>("question");
    QTest::addColumn<QStringList>("expected");

    // An empty target means the proj row itself.
    QTest::newRow("file") << QStringLiteral("a/a1.txt") << QStringLiteral("Confirm File Delete")
                          << QStringList{QStringLiteral("after a1.txt")};
    // "link" is a symbolic link to folder b that the test creates.
    QTest::newRow("link to a folder: the link goes")
            << QStringLiteral("link") << QStringLiteral("Confirm File Delete")
            << QStringList{QStringLiteral("after link")};
    QTest::newRow("the root, more commands run")
            << QString() << QStringLiteral("Directory Not Empty")
            << QStringList{QStringLiteral("after proj")};
}

void TestRunner::deleteBuiltin()
{
    QFETCH(QString, target);
    QFETCH(QString, question);
    QFETCH(QStringList, expected);
    makeTree();
    // The link is made on disk after the tree opened, so the root folder is refreshed to give it a
    // row.
    QVERIFY(QFile::link(root + QStringLiteral("/b"), root + QStringLiteral("/link")));
    tree->rootFolder()->refresh();
    const QString relative
            = target.isEmpty() ? QStringLiteral("proj") : QStringLiteral("proj/") + target;
    select({relative});
    QStringList seen;
    recorder->onStart = [&](const QString &command) { seen.append(command); };
    // One "Delete" is queued; the size check below shows exactly one question was asked.
    prompter->answerMessage(QStringLiteral("Delete"));
    Action action(QStringLiteral("$remove; @after %s"), QStringLiteral("x"), QString(), true);
    run(action);
    QCOMPARE(prompter->asked.size(), 1);
    // The root is a folder with entries, and its question has a different caption from a file's.
    QCOMPARE(prompter->asked.constFirst().message.caption, question);
    QCOMPARE(seen, expected);
    const QString full = dir->path() + QLatin1Char('/') + relative;
    // exists() follows links, so isSymLink() is also checked to show the link itself is gone and
    // not left dangling.
    QVERIFY(!QFileInfo(full).exists() && !QFileInfo(full).isSymLink());
    QVERIFY(!tree->findItem(relative));
    if (target == QLatin1String("link")) {
        // The folder behind the link and its entries stay.
        QVERIFY(QFile::exists(root + QStringLiteral("/b/b1.txt")));
        // The folder's row and the rows inside it stay in the tree, so only the link's row went.
        QVERIFY(tree->findItem(QStringLiteral("proj/b/b1.txt")));
    }
}

void TestRunner::secondActionRefused()
{
    makeTree();
    select({QStringLiteral("proj/a/a1.txt")});
    Action first(QStringLiteral("$rename; @first %rename"), QStringLiteral("x"), QString(), true);
    // The $rename step opens the inline editor and waits for a name, so the run stays open after
    // this call.
    tree->fileTypeActions(&first);
    QVERIFY(tree->isEditing());
    const RunnerVariables before = tree->runnerVariables();
    Action second(QStringLiteral("@second %s"), QStringLiteral("y"), QString(), true);
    // Starting a second action while the first is running must change nothing.
    tree->fileTypeActions(&second);
    QCOMPARE(tree->runningAction(), &first);
    // %s still holds the first action's row, and the count equal to before shows no variable was
    // added or lost.
    QCOMPARE(tree->runnerVariables().value(QStringLiteral("%s")), QStringLiteral("a1.txt"));
    QCOMPARE(tree->runnerVariables().count(), before.count());
    QLineEdit *editor = tree->inlineEditor();
    QVERIFY(editor);
    editor->setText(QStringLiteral("z.txt"));
    // Return accepts the name; %rename takes "z.txt" and the waiting run goes on.
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_VERIFY(!tree->runningAction());
    QCOMPARE(recorder->starts,
             QStringList{QStringLiteral("C|cd ") + root + QStringLiteral("/a;first z.txt|x")});
    // The refused action was never advanced, so its command is still the first.
    QCOMPARE(second.command(), QStringLiteral("@second %s"));
}

void TestRunner::closeRootBetweenSteps()
{
    makeTree();
    Action action(QStringLiteral("@one %s; @two %s"), QStringLiteral("x"), QString(), true);
    tree->fileTypeActions(&action);
    // One command per turn of the event loop: only "one a1.txt" has been launched so far.
    QCOMPARE(recorder->starts.size(), 1);
    // Closing the root ends the run at once, while the next step is already queued.
    tree->closeRoot();
    QVERIFY(!tree->runningAction());
    // The step already scheduled finds the run ended.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    QCOMPARE(recorder->starts.size(), 1);
    // The action was rewound to its first command, so the next run starts from "@one".
    QCOMPARE(action.command(), QStringLiteral("@one %s"));
    // The next project runs it from the start.
    tree->openRoot(root, module);
    select({QStringLiteral("proj/top.txt")});
    // Run on top.txt from the start: starts 1 and 2 are "one" and "two top.txt".
    run(action);
    QCOMPARE(recorder->starts.size(), 3);
    QCOMPARE(recorder->starts.at(2),
             QStringLiteral("C|cd ") + root + QStringLiteral(";two top.txt|x"));
}

void TestRunner::dropDownBetweenSteps()
{
    // A drop-down entry chosen while the name editor waits runs at once; the
    // file-type action then goes on with its own folder and variables.
    makeTree();
    select({QStringLiteral("proj/a/a1.txt")});
    Action first(QStringLiteral("$rename; @echo %rename %s %path"), QStringLiteral("x"), QString(),
                 true);
    tree->fileTypeActions(&first);
    QVERIFY(tree->isEditing());
    Action menu(QStringLiteral("@make %path %s"), QStringLiteral("Build->Make"), QString(), true);
    // A drop-down action runs while the file-type run waits in the name editor.
    tree->dropDownActions(&menu);
    // The file-type run keeps its action, its %s and the process working folder a.
    QCOMPARE(tree->runningAction(), &first);
    QCOMPARE(tree->runnerVariables().value(QStringLiteral("%s")), QStringLiteral("a1.txt"));
    QCOMPARE(QDir::currentPath(), root + QStringLiteral("/a"));
    tree->inlineEditor()->setText(QStringLiteral("b.txt"));
    QTest::keyClick(tree->inlineEditor(), Qt::Key_Return);
    QTRY_VERIFY(!tree->runningAction());
    // The drop-down launch is recorded first, as that action builds it. The rename's launch
    // follows with %rename b.txt, %s a1.txt and %path root/a.
    QCOMPARE(recorder->starts,
             (QStringList{QStringLiteral("C|cd ") + root + QStringLiteral(";make ") + root
                                  + QStringLiteral(" (Drop Down Menu Command)|Build->Make"),
                          QStringLiteral("C|cd ") + root + QStringLiteral("/a;echo b.txt a1.txt ")
                                  + root + QStringLiteral("/a|x")}));
}

void TestRunner::newEntry_data()
{
    QTest::addColumn<QString>("builtin");
    // An empty name is passed through as written and gives the "exists" error.
    QTest::addColumn<QString>("name"); // typed; "<Escape>" cancels
    // The caption and text are joined with "|", as in the prompter's message log.
    QTest::addColumn<QString>("message"); // "caption|text" of the error, if any
    QTest::addColumn<bool>("madeFolder");

    QTest::newRow("file") << QStringLiteral("$newfile") << QStringLiteral("new.txt") << QString()
                          << false;
    QTest::newRow("folder") << QStringLiteral("$newfolder") << QStringLiteral("sub") << QString()
                            << true;
    QTest::newRow("Escape") << QStringLiteral("$newfile") << QStringLiteral("<Escape>") << QString()
                            << false;
    QTest::newRow("existing name")
            << QStringLiteral("$newfile") << QStringLiteral("c1.txt")
            << QStringLiteral("File Exists|A file with that name already exists.") << false;
    QTest::newRow("empty file name")
            << QStringLiteral("$newfile") << QString()
            << QStringLiteral("File Exists|A file with that name already exists.") << false;
    QTest::newRow("empty folder name")
            << QStringLiteral("$newfolder") << QString()
            << QStringLiteral("Directory Exists|A directory with that name already exists.")
            << false;
}

void TestRunner::newEntry()
{
    QFETCH(QString, builtin);
    QFETCH(QString, name);
    QFETCH(QString, message);
    QFETCH(bool, madeFolder);
    makeTree();
    // c was closed by makeTree() and holds only c1.txt.
    select({QStringLiteral("proj/c")});
    ListFolder *folder = ListItem::folderFromRow(tree->findItem(QStringLiteral("proj/c")));
    QVERIFY(!folder->isOpen());
    const QString variable = builtin == QLatin1String("$newfile") ? QStringLiteral("%newfile")
                                                                  : QStringLiteral("%newfolder");
    // For example, "$newfile; @made %newfile in %s". %s is the selected folder's name, "c".
    Action action(builtin + QStringLiteral("; @made ") + variable + QStringLiteral(" in %s"),
                  QStringLiteral("New"), QString(), true);
    tree->fileTypeActions(&action);
    // The folder opened, with an empty row first and the editor on it.
    QVERIFY(folder->isOpen());
    QVERIFY(tree->isEditing());
    QCOMPARE(folder->child(0), tree->placeholderRow());
    QCOMPARE(folder->child(0)->text(NameColumn), QString());
    QPointer<QLineEdit> editor = tree->inlineEditor();
    QVERIFY(editor && editor->isVisible());
    QCOMPARE(editor->text(), QString());
    // The editor's top matches the top of the empty row.
    QCOMPARE(editor->y(), tree->visualItemRect(folder->child(0)).top());
    // The empty row, and the editor on it, as high as a row of text.
    QCOMPARE(tree->visualItemRect(folder->child(0)).height(), tree->textRowHeight());
    QCOMPARE(editor->height(), tree->textRowHeight());
    // The builtin moves the process into the folder that gets the new entry.
    QCOMPARE(QDir::currentPath(), root + QStringLiteral("/c"));

    // The OK is queued before the key press, so the scripted prompter holds it when the error
    // appears.
    if (!message.isEmpty())
        prompter->answerMessage(QStringLiteral("OK"));
    if (name == QLatin1String("<Escape>")) {
        QTest::keyClick(editor, Qt::Key_Escape);
    } else {
        editor->setText(name);
        QTest::keyClick(editor, Qt::Key_Return);
    }
    QTRY_VERIFY(!tree->runningAction());
    // The QPointer becomes null once the editor is destroyed; QTRY allows for a deferred deletion.
    QTRY_VERIFY(!editor);
    QVERIFY(!tree->isEditing());
    // The empty row is removed whichever way the name ended.
    QVERIFY(!tree->placeholderRow());
    QVERIFY(tree->runnerVariables().isEmpty());
    if (!message.isEmpty()) {
        QCOMPARE(prompter->messageLog(),
                 QStringList{QStringLiteral("Critical|") + message + QStringLiteral("|OK")});
    } else {
        QVERIFY(prompter->asked.isEmpty());
    }
    // Only an accepted, non-cancelled name makes an entry and launches "@made".
    const bool made = message.isEmpty() && name != QLatin1String("<Escape>");
    if (!made) {
        QVERIFY(recorder->starts.isEmpty());
        // On a cancel or an error nothing was added to disk, and the folder's rows are back to
        // c1.txt only.
        QCOMPARE(childNames(folder), QStringList{QStringLiteral("c1.txt")});
        return;
    }
    const QString path = root + QStringLiteral("/c/") + name;
    QVERIFY(madeFolder ? QFileInfo(path).isDir() : QFileInfo(path).isFile());
    ListItem *row = tree->findItem(QStringLiteral("proj/c/") + name);
    QVERIFY(row);
    QCOMPARE(row->isFolder(), madeFolder);
    // The new row becomes the current row.
    QCOMPARE(tree->currentItem(), row);
    // For example, with name "new.txt": "C|cd <root>/c;made new.txt in c|New".
    QCOMPARE(recorder->starts,
             QStringList{QStringLiteral("C|cd ") + root + QStringLiteral("/c;made ") + name
                         + QStringLiteral(" in c|New")});
}

void TestRunner::newEntryCancelledByAClick()
{
    // A click elsewhere takes the focus from the editor: the row goes, the
    // run ends; a click on the empty row itself does nothing more.
    makeTree();
    select({QStringLiteral("proj/c")});
    Action action(QStringLiteral("$newfile; @made %newfile"), QStringLiteral("New"), QString(),
                  true);
    // The first pass clicks another row and the second clicks the empty row itself.
    for (bool onPlaceholder : {false, true}) {
        // The window must be active before focus can reach the editor; a click can then take that
        // focus away.
        tree->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(tree));
        tree->fileTypeActions(&action);
        QPointer<QLineEdit> editor = tree->inlineEditor();
        QVERIFY(editor);
        QTRY_VERIFY(editor->hasFocus());
        // The selection before the click is kept, for the pass on the empty row.
        const QStringList selectedBefore = selectedNames(*tree);
        QTreeWidgetItem *target = onPlaceholder ? tree->placeholderRow()
                                                : tree->findItem(QStringLiteral("proj/top.txt"));
        // x is 20 so the click lands inside the row, at its vertical centre.
        const QPoint point(20, tree->visualItemRect(target).center().y());
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, point);
        QTRY_VERIFY(!tree->runningAction());
        QTRY_VERIFY(!editor);
        QVERIFY(!tree->placeholderRow());
        // A click on the empty row ends the run but leaves the selection as it was.
        if (onPlaceholder)
            QCOMPARE(selectedNames(*tree), selectedBefore);
        else
            QCOMPARE(selectedNames(*tree), QStringList{QStringLiteral("top.txt")});
        // Puts the folder back as the selection for the next pass.
        select({QStringLiteral("proj/c")});
    }
    // Both cancels launched nothing, and c holds only c1.txt on disk and in the tree.
    QVERIFY(recorder->starts.isEmpty());
    QCOMPARE(childNames(tree->findItem(QStringLiteral("proj/c"))),
             QStringList{QStringLiteral("c1.txt")});
    QCOMPARE(QDir(root + QStringLiteral("/c")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
             QStringList{QStringLiteral("c1.txt")});
}

void TestRunner::renameInPlace_data()
{
    // Paths are relative to the case folder, so "proj" is the root row itself.
    QTest::addColumn<QString>("target"); // below the folder holding proj
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("message"); // the error, if any
    QTest::addColumn<QString>("renamed"); // the row afterwards; "" none

    QTest::newRow("file") << QStringLiteral("proj/a/a1.txt") << QStringLiteral("z.txt") << QString()
                          << QStringLiteral("proj/a/z.txt");
    QTest::newRow("unchanged") << QStringLiteral("proj/a/a1.txt") << QStringLiteral("a1.txt")
                               << QString() << QStringLiteral("proj/a/a1.txt");
    // After a is renamed to e, a2.txt's row is found under e, which shows the folder's children
    // moved with it.
    QTest::newRow("folder keeps its rows") << QStringLiteral("proj/a") << QStringLiteral("e")
                                           << QString() << QStringLiteral("proj/e/a2.txt");
    QTest::newRow("root") << QStringLiteral("proj") << QStringLiteral("renamed") << QString()
                          << QStringLiteral("renamed/b/b1.txt");
    // a2.txt already exists in a; the expected log entry is "kind|caption|text|button".
    QTest::newRow("taken name") << QStringLiteral("proj/a/a1.txt") << QStringLiteral("a2.txt")
                                << QStringLiteral(
                                           "Critical|File Exists|Specified file already exists.|OK")
                                << QString();
    QTest::newRow("empty name cancels")
            << QStringLiteral("proj/a/a1.txt") << QString() << QString() << QString();
}

void TestRunner::renameInPlace()
{
    QFETCH(QString, target);
    QFETCH(QString, name);
    QFETCH(QString, message);
    QFETCH(QString, renamed);
    makeTree();
    // For example, target proj/a/a1.txt and name z.txt give "C|cd <dir>/proj/a;done z.txt
    // a1.txt|Rename": %rename is the new name and %s the old one.
    select({target});
    Action action(QStringLiteral("$rename; @done %rename %s"), QStringLiteral("Rename"), QString(),
                  true);
    tree->fileTypeActions(&action);
    QPointer<QLineEdit> editor = tree->inlineEditor();
    QVERIFY(editor);
    const QString oldName = target.section(QLatin1Char('/'), -1);
    // The editor opens holding the current name.
    QCOMPARE(editor->text(), oldName);
    if (!message.isEmpty())
        prompter->answerMessage(QStringLiteral("OK"));
    editor->setText(name);
    QTest::keyClick(editor, Qt::Key_Return);

    if (!message.isEmpty()) {
        // The editor stays open for another name or Escape.
        QCOMPARE(prompter->messageLog(), QStringList{message});
        QVERIFY(tree->isEditing());
        QVERIFY(editor && editor->isVisible());
        QCOMPARE(tree->runningAction(), &action);
        // Escape gives up, and nothing is renamed.
        QTest::keyClick(editor, Qt::Key_Escape);
    }
    QTRY_VERIFY(!tree->runningAction());
    QTRY_VERIFY(!editor);
    QVERIFY(tree->runnerVariables().isEmpty());
    // An empty renamed value marks a cancel: no launch, and the original row and file are still
    // there.
    if (renamed.isEmpty()) {
        QVERIFY(recorder->starts.isEmpty());
        QVERIFY(tree->findItem(target));
        QVERIFY(QFile::exists(dir->path() + QLatin1Char('/') + target));
        return;
    }
    QVERIFY(QFile::exists(dir->path() + QLatin1Char('/') + renamed));
    QVERIFY(tree->findItem(renamed));
    // Renaming to the same name must leave the file where it was.
    if (name != oldName)
        QVERIFY(!QFile::exists(dir->path() + QLatin1Char('/') + target));
    if (target == QLatin1String("proj"))
        QCOMPARE(tree->rootName(), name);
    // The command runs in the parent of the renamed entry; for the root that is the case folder.
    const QString folder = target == QLatin1String("proj")
            ? dir->path()
            : dir->path() + QLatin1Char('/') + target.section(QLatin1Char('/'), 0, -2);
    QCOMPARE(recorder->starts,
             QStringList{QStringLiteral("C|cd ") + folder + QStringLiteral(";done ") + name
                         + QLatin1Char(' ') + oldName + QStringLiteral("|Rename")});
}

void TestRunner::renameSeveral()
{
    // Each selected file is renamed once, wherever the new names sort.
    makeTree({QStringLiteral("a/a3.txt")});
    select({QStringLiteral("proj/a/a1.txt"), QStringLiteral("proj/a/a2.txt"),
            QStringLiteral("proj/a/a3.txt")});
    Action action(QStringLiteral("$rename"), QStringLiteral("Rename"), QString(), true);
    tree->fileTypeActions(&action);
    QStringList offered;
    // a1.txt becomes z.txt (sorting last), a2.txt becomes 0.txt (sorting first), and a3.txt keeps
    // its name.
    for (const char *name : {"z.txt", "0.txt", "a3.txt"}) {
        // Each rename opens a new editor on a later turn of the event loop, so the test waits for
        // it.
        QTRY_VERIFY(tree->inlineEditor() && tree->isEditing());
        QLineEdit *editor = tree->inlineEditor();
        offered.append(editor->text());
        editor->setText(QLatin1String(name));
        QTest::keyClick(editor, Qt::Key_Return);
    }
    QTRY_VERIFY(!tree->runningAction());
    // The editors came in the selection's original order even though the renamed rows had moved,
    // so no file was offered twice or skipped.
    QCOMPARE(offered,
             (QStringList{QStringLiteral("a1.txt"), QStringLiteral("a2.txt"),
                          QStringLiteral("a3.txt")}));
    QCOMPARE(childNames(tree->findItem(QStringLiteral("proj/a"))),
             (QStringList{QStringLiteral("0.txt"), QStringLiteral("a3.txt"),
                          QStringLiteral("z.txt")}));
}

void TestRunner::quorHandsTheFileOn()
{
    makeTree();
    // Each window the launcher opens comes back through quorLaunched.
    QList<QWidget *> windows;
    // The recorder calls this for each editor launch; the test creates the windows and owns them.
    recorder->editorWindow = [&](const QString &, const QString &) {
        windows.append(new QWidget);
        return windows.constLast();
    };
    QList<QWidget *> launched;
    connect(tree, &ListView::quorLaunched, this, [&](QWidget *quor) { launched.append(quor); });
    select({QStringLiteral("proj/a/a1.txt"), QStringLiteral("proj/b/x.dat")});
    // "$cd /" changes the working folder before $quor, but each editor still gets an absolute
    // path.
    Action action(QStringLiteral("$cd /; $quor; @after %s"), QStringLiteral("Edit"), QString(),
                  true);
    run(action);
    // The type's syntax, or the common one; the file's full path whatever the
    // working directory.
    FileType *text = module->fileType(root + QStringLiteral("/a/a1.txt"));
    // Text has a syntax of its own, and the common type's syntax is different.
    QVERIFY(text && text->syntax().contains(QLatin1String("fgcolor blue")));
    QVERIFY(module->commonType()->syntax().contains(QLatin1String("fgcolor black")));
    QCOMPARE(recorder->editors.size(), 2);
    QCOMPARE(recorder->editors.at(0).path, root + QStringLiteral("/a/a1.txt"));
    QCOMPARE(recorder->editors.at(0).syntax, text->syntax());
    QCOMPARE(recorder->editors.at(1).path, root + QStringLiteral("/b/x.dat"));
    // x.dat is opened with the common type's syntax.
    QCOMPARE(recorder->editors.at(1).syntax, module->commonType()->syntax());
    // quorLaunched reported the windows in the order the launcher made them.
    QCOMPARE(launched, windows);
    // The "@after %s" step was handed over once for each of the two files.
    QCOMPARE(recorder->captured.size(), 2);
    qDeleteAll(windows);

    // A window showing the file already is raised instead.
    class ShownFile : public QWidget, public ListedWindow
    {
    public:
        void displayWin() override { }
        QString filePath() const override { return path; }
        QString path;
    };
    // windowList is a global; it is set here and reset to null at the end, so other tests see
    // none.
    windowList = new WindowList;
    QWidget navigator;
    windowList->append(&navigator, NavigatorWindow);
    ShownFile shown;
    shown.path = root + QStringLiteral("/a/a1.txt");
    windowList->append(&shown, EditorWindow);
    recorder->editors.clear();
    select({QStringLiteral("proj/a/a1.txt")});
    // The same action runs on a1.txt, which the listed window already shows.
    run(action);
    // No editor was launched, and the existing window was made visible.
    QVERIFY(recorder->editors.isEmpty());
    QVERIFY(shown.isVisible());
    // Both windows are removed from the list before the list is deleted and before these locals go
    // out of scope.
    windowList->remove(&shown);
    windowList->remove(&navigator);
    delete windowList;
    windowList = nullptr;
}

void TestRunner::importFileBuiltin()
{
    makeTree();
    const QString source = dir->path() + QStringLiteral("/outside.txt");
    QVERIFY(writeFile(source, "copy me\n"));
    // The copy lands in the selected folder c.
    select({QStringLiteral("proj/c")});
    // The file dialog is answered with the source's full path.
    prompter->answerFile(source);
    Action action(QStringLiteral("$importfile; @show %importfile %oldpath %path"),
                  QStringLiteral("Import"), QString(), true);
    run(action);
    const QString copy = root + QStringLiteral("/c/outside.txt");
    QVERIFY(QFile::exists(copy));
    QVERIFY(tree->findItem(QStringLiteral("proj/c/outside.txt")));
    // The file dialog starts in the target folder, with a trailing "/".
    QCOMPARE(prompter->asked.constFirst().request.start, root + QStringLiteral("/c/"));
    // %importfile is the copy's full path. %oldpath and %path take the values shown, "c" and root.
    QCOMPARE(recorder->starts,
             QStringList{QStringLiteral("C|cd ") + root + QStringLiteral("/c;show ") + copy
                         + QStringLiteral(" c ") + root + QStringLiteral("|Import")});

    // Cancelled: nothing copied, "%importfile" stays as written.
    recorder->starts.clear();
    // An empty answer cancels the dialog; the run goes on to "@show".
    prompter->answerFile(QString());
    run(action);
    QCOMPARE(recorder->starts,
             QStringList{QStringLiteral("C|cd ") + root + QStringLiteral("/c;show %importfile c ")
                         + root + QStringLiteral("|Import")});
}

void TestRunner::rightButtonMenus()
{
    // "plain" is an entry that belongs to no file type.
    makeTree({QStringLiteral("plain")});
    FileType *text = nullptr;
    FileType *data = nullptr;
    // The Text and Data types are found by their names among the module's types.
    for (FileType *type : module->types()) {
        if (type->name() == QLatin1String("Text"))
            text = type;
        else if (type->name() == QLatin1String("Data"))
            data = type;
    }
    QVERIFY(text && data && module->commonType());

    struct Case
    {
        QStringList selection;
        QMenu *menu;
    };
    // Each case pairs a selection with the popup menu it must show. An all-Text selection shows
    // Text's menu and a Data selection shows Data's. A Text and Data mix falls back to the common
    // menu.
    const QList<Case> cases{
            {{QStringLiteral("proj/a/a1.txt"), QStringLiteral("proj/a/a2.txt")}, text->popupMenu()},
            {{QStringLiteral("proj/b/x.dat")}, data->popupMenu()},
            // Rows without a type do not mix the selection.
            {{QStringLiteral("proj/plain"), QStringLiteral("proj/b/x.dat")}, data->popupMenu()},
            {{QStringLiteral("proj/b/b1.txt"), QStringLiteral("proj/b/x.dat")},
             module->commonType()->popupMenu()},
            {{QStringLiteral("proj/plain")}, module->commonType()->popupMenu()}};
    for (const Case &entry : cases) {
        select(entry.selection);
        const QPoint point = tree->mapToGlobal(QPoint(40, 60));
        // The menu is opened at a fixed point in global coordinates.
        tree->launchActionMenu(nullptr, point, 0);
        QTRY_COMPARE(QApplication::activePopupWidget(), entry.menu);
        // The first entry opens at the point.
        const QRect first = entry.menu->actionGeometry(entry.menu->actions().constFirst());
        // actionGeometry() is in the menu's own coordinates, so it is moved by the menu's position
        // before testing the point.
        QVERIFY(first.translated(entry.menu->pos()).contains(point));
        entry.menu->hide();
        // Waiting for the popup to close keeps the next case from seeing a stale active popup.
        QTRY_VERIFY(!QApplication::activePopupWidget());
    }

    // An entry of the menu runs on the selection.
    select({QStringLiteral("proj/a/a1.txt"), QStringLiteral("proj/b/x.dat")});
    QMenu *common = module->commonType()->popupMenu();
    // "Other" is looked up among the entries the common menu shows.
    QAction *other = shownMenuEntry(common, QStringLiteral("Other"));
    QVERIFY(other);
    other->trigger();
    QTRY_VERIFY(!tree->runningAction());
    // The entry runs once per selected row, with a cd into each row's own folder.
    QCOMPARE(recorder->starts,
             replaced({QStringLiteral("C|cd <root>/a;other a1.txt|Other"),
                       QStringLiteral("C|cd <root>/b;other x.dat|Other")},
                      root));
}

void TestRunner::doubleClickRunsTheDefault()
{
    makeTree({QStringLiteral("plain")});
    const QStringList rows{QStringLiteral("proj/a/a1.txt"), QStringLiteral("proj/b/x.dat"),
                           QStringLiteral("proj/plain"), QStringLiteral("proj/b")};
    // Each row is started on its own, and the test waits for its run to end before the next one.
    for (const QString &row : rows) {
        select({row});
        tree->launchDefaultAction(tree->findItem(row));
        QTRY_VERIFY(!tree->runningAction());
    }
    // Text has its own default; Data takes the common one; an entry without
    // a type and a folder run nothing.
    QCOMPARE(recorder->starts,
             replaced({QStringLiteral("C|cd <root>/a;show a1.txt|Show"),
                       QStringLiteral("C|cd <root>/b;common x.dat|Common")},
                      root));
}

// QTEST_MAIN builds the application object and runs every private slot. The moc include is needed
// because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestRunner)
#include "tst_runner.moc"
