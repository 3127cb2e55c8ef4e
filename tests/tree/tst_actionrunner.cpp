// The action runner's builtin table and menu choice (from tables), the
// quoting of what Action::execute hands on, and the drop-down road of the
// tree, whose starts the recording launcher records.
#include "modules/action.h"
#include "modules/filetype.h"
#include "recordinglauncher.h"
#include "scriptedprompter.h"
#include "tree/actionrunner.h"
#include "tree/listview.h"
#include "treefixture.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

// Each case stands on a fresh TreeTest ground with a prompter, and on a RecordingLauncher that
// records the detached starts and the captured commands.
class TestActionRunner : public treefixture::TreeTest
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void builtins_data();
    void builtins();
    void builtinSearchText_data();
    void builtinSearchText();
    void menuType();
    void executeQuotesNamesAndFolders();
    void setCommand();
    void dropDownRoad();
    void dropDownBuiltinRefused();
    void dropDownWithoutRoot();
    void rootPaths_data();
    void rootPaths();

private:
    // The detached starts, "<directory>|<command>".
    QStringList started() const;

    // Made in init() for every case and deleted in cleanup() before closeCase().
    RecordingLauncher *launcher = nullptr;
};

void TestActionRunner::init()
{
    openCase(WithPrompter);
    launcher = new RecordingLauncher;
}

void TestActionRunner::cleanup()
{
    delete launcher;
    launcher = nullptr;
    closeCase();
}

// Joins folder and command with '|', so a start of "ls" in "/tmp/p" reads "/tmp/p|ls" and a whole
// sequence of starts compares in one QCOMPARE.
QStringList TestActionRunner::started() const
{
    QStringList list;
    for (const RecordingLauncher::Detached &start : std::as_const(launcher->detached))
        list.append(start.folder + QLatin1Char('|') + start.command);
    return list;
}

void TestActionRunner::builtins_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QStringList>("builtins"); // found, in the runner's order
    QTest::newRow("plain") << QStringLiteral("make all") << QStringList();
    QTest::newRow("cd") << QStringLiteral("$cd /tmp") << QStringList{QStringLiteral("$cd")};
    // Matching is by substring, so "$cdrom" counts as "$cd"; rows "other case" and "variable only"
    // show that matching is case-sensitive and that shell variables are not builtins.
    QTest::newRow("inside a word")
            << QStringLiteral("mount $cdrom") << QStringList{QStringLiteral("$cd")};
    QTest::newRow("rename later") << QStringLiteral("x; $rename")
                                  << QStringList{QStringLiteral("$rename")};
    QTest::newRow("other case") << QStringLiteral("$Rename") << QStringList();
    QTest::newRow("variable only") << QStringLiteral("echo $HOME") << QStringList();
    QTest::newRow("quor") << QStringLiteral("$quor") << QStringList{QStringLiteral("$quor")};
    QTest::newRow("remove") << QStringLiteral("$remove") << QStringList{QStringLiteral("$remove")};
    // The questions come first, then the acting builtins in the order in
    // which the runner tests them: the first of these acts.
    QTest::newRow("question and delete")
            << QStringLiteral("$delete %s; $print")
            << QStringList{QStringLiteral("$print"), QStringLiteral("$delete")};
    QTest::newRow("all in the runner's order")
            << QStringLiteral("$remove $delete $rename $newfolder $newfile $importfile $quor $cd "
                              "$print $openwith")
            << QStringList{QStringLiteral("$openwith"),   QStringLiteral("$print"),
                           QStringLiteral("$cd"),         QStringLiteral("$quor"),
                           QStringLiteral("$importfile"), QStringLiteral("$newfile"),
                           QStringLiteral("$newfolder"),  QStringLiteral("$rename"),
                           QStringLiteral("$delete"),     QStringLiteral("$remove")};
    // "$newfiles" contains "$newfile", and $newfile comes first because the expected order is the
    // runner's, not the command's.
    QTest::newRow("new file before new folder")
            << QStringLiteral("$newfolder; $newfiles")
            << QStringList{QStringLiteral("$newfile"), QStringLiteral("$newfolder")};
}

void TestActionRunner::builtins()
{
    QFETCH(QString, command);
    QFETCH(QStringList, builtins);
    QStringList names;
    // Maps each Builtin found back to every name builtinTable holds for it, in table order.
    for (Builtin builtin : builtinsIn(command)) {
        for (const BuiltinName &entry : builtinTable()) {
            if (entry.builtin == builtin)
                names.append(entry.name);
        }
    }
    QCOMPARE(names, builtins);
    // containsBuiltinName must agree with builtinsIn on whether any builtin is present.
    QCOMPARE(containsBuiltinName(command), !builtins.isEmpty());
}

void TestActionRunner::builtinSearchText_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QStringList>("variables");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("builtin");
    // A flat list of variable name and value pairs. The file-name variables %s and %path hold "$"
    // words, so the first row shows that file names are never searched for builtins.
    const QStringList names{QStringLiteral("%s"),        QStringLiteral("x$remove"),
                            QStringLiteral("%path"),     QStringLiteral("/p/$cd"),
                            QStringLiteral("%openwith"), QStringLiteral("xv %s"),
                            QStringLiteral("%print"),    QStringLiteral("$print")};
    QTest::newRow("file names are not searched")
            << QStringLiteral("lpr %s %path") << names << QStringLiteral("lpr %s %path") << false;
    QTest::newRow("the user's commands are")
            << QStringLiteral("%openwith") << names << QStringLiteral("xv %s") << false;
    // %print is a command variable, so its value "$print" is searched and found.
    QTest::newRow("a builtin in the user's command")
            << QStringLiteral("%print") << names << QStringLiteral("$print") << true;
    QTest::newRow("as written") << QStringLiteral("$rename %s") << names
                                << QStringLiteral("$rename %s") << true;
}

void TestActionRunner::builtinSearchText()
{
    QFETCH(QString, command);
    QFETCH(QStringList, variables);
    QFETCH(QString, text);
    QFETCH(bool, builtin);
    RunnerVariables table;
    // Steps by two: element i is the name and i + 1 its value.
    for (int i = 0; i + 1 < variables.size(); i += 2)
        table.set(variables.at(i), variables.at(i + 1));
    QCOMPARE(::builtinSearchText(command, table), text);
    QCOMPARE(containsBuiltinName(::builtinSearchText(command, table)), builtin);
}

void TestActionRunner::menuType()
{
    FileType text(QStringLiteral("Text"));
    FileType otherText(QStringLiteral("Text"));
    FileType data(QStringLiteral("Data"));
    FileType common(QStringLiteral("<common>"));
    // menuTypeFor gives the type shared by all non-null entries, ignoring the nulls; mixed names,
    // no entries or only nulls give the common type.
    QCOMPARE(menuTypeFor({&text, &text}, &common), &text);
    QCOMPARE(menuTypeFor({nullptr, &text, nullptr}, &common), &text);
    // Types are told apart by their names.
    QCOMPARE(menuTypeFor({&text, &otherText}, &common), &text);
    QCOMPARE(menuTypeFor({&text, nullptr, &data}, &common), &common);
    QCOMPARE(menuTypeFor({nullptr}, &common), &common);
    QCOMPARE(menuTypeFor({}, &common), &common);
    // With mixed types and no common type the result is null.
    QCOMPARE(menuTypeFor({&text, &data}, nullptr), nullptr);
}

void TestActionRunner::executeQuotesNamesAndFolders()
{
    const QString odd = QStringLiteral("it's $x");
    // Three parts split at ';': the '@' parts are captured and the middle part starts detached.
    Action action(QStringLiteral("@lpr %s; cat \"%s\" '%s'; @ls"), QStringLiteral("x"), QString(),
                  true);
    // A captured command gets its folder shell-quoted when needed, here "'/a b;c'", and %s becomes
    // a single-quoted name with each ' written as '\'', while fileName keeps the raw name.
    QVERIFY(action.execute(QStringLiteral("/a b;c"), odd));
    action.next();
    QVERIFY(action.execute(dir->path(), odd));
    action.next();
    // "/src/x-1.2" needs no quoting and stays as written in the captured folder.
    QVERIFY(action.execute(QStringLiteral("/src/x-1.2"), QStringLiteral("plain")));
    QStringList captured;
    for (const CapturedCommand &run : std::as_const(launcher->captured))
        captured.append(QStringLiteral("cd ") + run.folder + QLatin1Char(';') + run.command
                        + QLatin1Char('|') + run.fileName);
    QCOMPARE(captured,
             (QStringList{QStringLiteral("cd '/a b;c';lpr 'it'\\''s $x'|it's $x"),
                          QStringLiteral("cd /src/x-1.2;ls|plain")}));
    // A detached start gets the folder itself (no shell sees it).
    QCOMPARE(started(),
             QStringList{dir->path() + QStringLiteral("|cat \"it's \\$x\" 'it'\\''s $x'")});
}

void TestActionRunner::setCommand()
{
    Action action(QStringLiteral("lpr %s; ls"), QStringLiteral("x"), QString(), true);
    // Replaces only the current part: the start below uses "lpr 'a b'" and not the written "lpr
    // %s".
    action.setCommand(QStringLiteral("lpr 'a b'"));
    QCOMPARE(action.command(), QStringLiteral("lpr 'a b'"));
    QVERIFY(action.execute(dir->path(), QStringLiteral("other")));
    QCOMPARE(started(), QStringList{dir->path() + QStringLiteral("|lpr 'a b'")});
    action.next();
    QCOMPARE(action.command(), QStringLiteral("ls"));
    action.next();
    action.setCommand(QStringLiteral("rm -rf x"));
    // Past the last part the command is empty and setCommand keeps it so; execute then returns
    // false.
    QVERIFY(action.command().isEmpty());
    QVERIFY(!action.execute(dir->path(), QString()));
    action.rewind();
    // rewind gives the first part as written, so setCommand's replacement does not survive it.
    QCOMPARE(action.command(), QStringLiteral("lpr %s"));
}

void TestActionRunner::dropDownRoad()
{
    // The space in the root's name shows the quoting in the expected starts.
    const QString root = dir->path() + QStringLiteral("/my proj");
    QVERIFY(QDir().mkdir(root));
    ListView tree(nullptr);
    tree.openRoot(root, nullptr);
    // Traced: %s has no file and becomes "(Drop Down Menu Command)"; %root and %path give the
    // single-quoted root; the empty part between the two semicolons starts nothing; inside double
    // quotes %path is the bare root and %project gives "my proj"; "%rootx" matches no variable and
    // stays.
    Action action(QStringLiteral("echo %s; cd %root && ls %path; ; touch \"%path/%project.x\"; "
                                 "echo %rootx"),
                  QStringLiteral("Tools->Run"), QString(), true);
    // Starting from "/" means the check below proves the run moved the working directory to the
    // root.
    QDir::setCurrent(QDir::rootPath());
    tree.dropDownActions(&action);
    const QString quoted = QStringLiteral("'") + root + QStringLiteral("'");
    QCOMPARE(started(),
             (QStringList{
                     root + QStringLiteral("|echo (Drop Down Menu Command)"),
                     root + QStringLiteral("|cd ") + quoted + QStringLiteral(" && ls ") + quoted,
                     root + QStringLiteral("|touch \"") + root + QStringLiteral("/my proj.x\""),
                     root + QStringLiteral("|echo %rootx")}));
    QCOMPARE(QDir::currentPath(), root);
    // Done: rewound, nothing running, no variables left.
    QCOMPARE(action.command(), QStringLiteral("echo %s"));
    QVERIFY(!tree.runningAction());
    QVERIFY(tree.runnerVariables().isEmpty());
    QVERIFY(prompter->asked.isEmpty());
    // A null action starts nothing more.
    tree.dropDownActions(nullptr);
    QCOMPARE(started().size(), 4);
}

void TestActionRunner::dropDownBuiltinRefused()
{
    ListView tree(nullptr);
    tree.openRoot(dir->path(), nullptr);
    // "echo one" starts detached, "@make" is captured, and "$rename" is refused with one warning
    // that the OK answer closes; the run then stops, so "echo two" never starts.
    Action action(QStringLiteral("echo one; @make; $rename; echo two"), QStringLiteral("x"),
                  QString(), true);
    prompter->answerMessage(QStringLiteral("OK"));
    tree.dropDownActions(&action);
    QCOMPARE(started(), QStringList{dir->path() + QStringLiteral("|echo one")});
    QCOMPARE(launcher->captured.size(), 1);
    QCOMPARE(launcher->captured.at(0).folder, dir->path());
    QCOMPARE(launcher->captured.at(0).command, QStringLiteral("make"));
    QCOMPARE(prompter->messageLog(),
             QStringList{QStringLiteral("Warning|Drop Down Menu Actions|Velmorand builtin commands "
                                        "are not supported in drop down menu actions.|OK")});
    // The warning is shown with no parent widget.
    QVERIFY(!prompter->asked.constFirst().message.parent);
    // The refused run still leaves the action rewound to its first part and no runner variables
    // behind.
    QCOMPARE(action.command(), QStringLiteral("echo one"));
    QVERIFY(tree.runnerVariables().isEmpty());
}

// Without a root, %root stays as text and %path and the start folder are the working directory.
void TestActionRunner::dropDownWithoutRoot()
{
    ListView tree(nullptr);
    Action action(QStringLiteral("echo %root %path"), QStringLiteral("x"), QString(), true);
    QDir::setCurrent(dir->path());
    tree.dropDownActions(&action);
    // No root: "%root" stays, the working directory too.
    QCOMPARE(started(), QStringList{dir->path() + QStringLiteral("|echo %root ") + dir->path()});
}

void TestActionRunner::rootPaths_data()
{
    // The parent keeps its trailing slash and a trailing slash on the root is dropped.
    // "$VELM_RUNNER" expands from the environment, "<cwd>" stands for the scratch folder, which is
    // known only when the case runs, and "/" gives parent "/" with an empty name.
    QTest::addColumn<QString>("root");
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QString>("name");
    QTest::newRow("absolute") << QStringLiteral("/a/b/c") << QStringLiteral("/a/b/")
                              << QStringLiteral("c");
    QTest::newRow("trailing slash")
            << QStringLiteral("/a/b/c/") << QStringLiteral("/a/b/") << QStringLiteral("c");
    QTest::newRow("variable") << QStringLiteral("$VELM_RUNNER/c") << QStringLiteral("/x/y/")
                              << QStringLiteral("c");
    QTest::newRow("relative") << QStringLiteral("c/d") << QStringLiteral("<cwd>/c/")
                              << QStringLiteral("d");
    QTest::newRow("top") << QStringLiteral("/") << QStringLiteral("/") << QString();
}

void TestActionRunner::rootPaths()
{
    QFETCH(QString, root);
    QFETCH(QString, parent);
    QFETCH(QString, name);
    // Set before openRoot so that "$VELM_RUNNER/c" expands to "/x/y/c".
    qputenv("VELM_RUNNER", "/x/y");
    QDir::setCurrent(dir->path());
    parent.replace(QStringLiteral("<cwd>"), QDir::currentPath());
    ListView tree(nullptr);
    QVERIFY(!tree.hasRoot());
    tree.openRoot(root, nullptr);
    QCOMPARE(tree.rootParent(), parent);
    QCOMPARE(tree.rootName(), name);
    QCOMPARE(tree.openFolderList(), QString());
    // None of these folders exist (or "/" has no such folders): nothing opens.
    tree.openFolders(QStringLiteral("c\nc/x\n"));
    QCOMPARE(tree.openFolderList(), QString());
    // Closing the root also clears its parent and the list of open folders.
    tree.closeRoot();
    QVERIFY(!tree.hasRoot());
    QCOMPARE(tree.rootParent(), QString());
    QCOMPARE(tree.openFolderList(), QString());
    tree.openFolders(QStringLiteral("c\n")); // no root: nothing kept
    QCOMPARE(tree.openFolderList(), QString());
    qunsetenv("VELM_RUNNER");
}

// A full QApplication, because the cases build ListView widgets.
QTEST_MAIN(TestActionRunner)
#include "tst_actionrunner.moc"
