// The action runner's variables and command building (pure functions, from
// tables), the quoting of what Action::execute hands on, and the drop-down
// road of the tree, whose detached starts are recorded.
#include "capture/child.h"
#include "modules/action.h"
#include "modules/filetype.h"
#include "scriptedprompter.h"
#include "tree/actionrunner.h"
#include "tree/listview.h"
#include "treefixture.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

class TestActionRunner : public treefixture::TreeTest
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void variableTable();
    void builtins_data();
    void builtins();
    void shellContext_data();
    void shellContext();
    void quoting_data();
    void quoting();
    void substitution_data();
    void substitution();
    void builtinSearchText_data();
    void builtinSearchText();
    void cdArgument_data();
    void cdArgument();
    void menuType();
    void executeQuotesNamesAndFolders();
    void setCommand();
    void dropDownRoad();
    void dropDownBuiltinRefused();
    void dropDownWithoutRoot();
    void rootPaths_data();
    void rootPaths();

private:
    QStringList started; // "<directory>|<command>"
};

void TestActionRunner::init()
{
    openCase(WithPrompter);
    started.clear();
    Child::setDetachedStartHook([this](const QString &directory, const QString &command) {
        started.append(directory + QLatin1Char('|') + command);
        return true;
    });
}

void TestActionRunner::cleanup()
{
    Child::setDetachedStartHook(nullptr);
    closeCase();
}

void TestActionRunner::variableTable()
{
    RunnerVariables variables;
    QVERIFY(variables.isEmpty());
    variables.set(QStringLiteral("%Root"), QStringLiteral("/a"));
    QCOMPARE(variables.value(QStringLiteral("%ROOT")), QStringLiteral("/a"));
    variables.set(QStringLiteral("%root"), QStringLiteral("/b"));
    QCOMPARE(variables.count(), 1);
    QCOMPARE(variables.value(QStringLiteral("%root")), QStringLiteral("/b"));
    QCOMPARE(variables.value(QStringLiteral("%s")), QString());
    variables.set(QStringLiteral("%s"), QStringLiteral("x"));
    variables.remove(perItemVariables());
    QVERIFY(!variables.contains(QStringLiteral("%s")));
    QVERIFY(variables.contains(QStringLiteral("%root")));
    variables.remove(perActionVariables());
    QVERIFY(variables.isEmpty());
}

void TestActionRunner::builtins_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("builtin");
    QTest::newRow("plain") << QStringLiteral("make all") << false;
    QTest::newRow("cd") << QStringLiteral("$cd /tmp") << true;
    QTest::newRow("inside a word") << QStringLiteral("mount $cdrom") << true;
    QTest::newRow("rename later") << QStringLiteral("x; $rename") << true;
    QTest::newRow("other case") << QStringLiteral("$Rename") << false;
    QTest::newRow("variable only") << QStringLiteral("echo $HOME") << false;
    QTest::newRow("quor") << QStringLiteral("$quor") << true;
    QTest::newRow("remove") << QStringLiteral("$remove") << true;
}

void TestActionRunner::builtins()
{
    QFETCH(QString, command);
    QFETCH(bool, builtin);
    QCOMPARE(containsBuiltinName(command), builtin);
}

void TestActionRunner::shellContext_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("context");
    QTest::newRow("bare") << QStringLiteral("ls X") << int(ShellContext::Bare);
    QTest::newRow("single") << QStringLiteral("ls 'a X") << int(ShellContext::SingleQuoted);
    QTest::newRow("double") << QStringLiteral("ls \"a X") << int(ShellContext::DoubleQuoted);
    QTest::newRow("closed") << QStringLiteral("ls 'a' \"b\" X") << int(ShellContext::Bare);
    QTest::newRow("double in single") << QStringLiteral("ls '\"' X") << int(ShellContext::Bare);
    QTest::newRow("escaped quote") << QStringLiteral("ls \\' X") << int(ShellContext::Bare);
    QTest::newRow("escaped in double")
            << QStringLiteral("ls \"a\\\" X") << int(ShellContext::DoubleQuoted);
    QTest::newRow("backslash in single") << QStringLiteral("ls 'a\\' X") << int(ShellContext::Bare);
    // Command substitution starts a command of its own, in double quotes too.
    QTest::newRow("substitution in double")
            << QStringLiteral("echo \"$(basename X") << int(ShellContext::Bare);
    QTest::newRow("after the substitution")
            << QStringLiteral("echo \"$(basename a) X") << int(ShellContext::DoubleQuoted);
    QTest::newRow("parentheses inside")
            << QStringLiteral("echo \"$(f (a) X") << int(ShellContext::Bare);
    QTest::newRow("quotes inside")
            << QStringLiteral("echo \"$(cat 'X") << int(ShellContext::SingleQuoted);
    QTest::newRow("backquotes in double")
            << QStringLiteral("echo \"`cat X") << int(ShellContext::Bare);
    QTest::newRow("after backquotes")
            << QStringLiteral("echo \"`cat a` X") << int(ShellContext::DoubleQuoted);
}

void TestActionRunner::shellContext()
{
    QFETCH(QString, command);
    QFETCH(int, context);
    QCOMPARE(int(shellContextAt(command, command.indexOf(QLatin1Char('X')))), context);
}

void TestActionRunner::quoting_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("context");
    QTest::addColumn<QString>("quoted");
    const int bare = int(ShellContext::Bare);
    const int single = int(ShellContext::SingleQuoted);
    const int dbl = int(ShellContext::DoubleQuoted);
    QTest::newRow("safe") << QStringLiteral("/a/b_c.d+e,f:g@h%i=j-k") << bare
                          << QStringLiteral("/a/b_c.d+e,f:g@h%i=j-k");
    QTest::newRow("safe in quotes") << QStringLiteral("/a/b") << dbl << QStringLiteral("/a/b");
    QTest::newRow("blank") << QStringLiteral("/my dir") << bare << QStringLiteral("'/my dir'");
    QTest::newRow("semicolon") << QStringLiteral("x;rm -rf ~") << bare
                               << QStringLiteral("'x;rm -rf ~'");
    QTest::newRow("quote bare") << QStringLiteral("it's") << bare << QStringLiteral("'it'\\''s'");
    QTest::newRow("quote in single")
            << QStringLiteral("it's") << single << QStringLiteral("it'\\''s");
    QTest::newRow("specials in double")
            << QStringLiteral("a\"$b`c\\d e") << dbl << QStringLiteral("a\\\"\\$b\\`c\\\\d e");
    QTest::newRow("single quote in double")
            << QStringLiteral("it's") << dbl << QStringLiteral("it's");
}

void TestActionRunner::quoting()
{
    QFETCH(QString, value);
    QFETCH(int, context);
    QFETCH(QString, quoted);
    QCOMPARE(shellQuoted(value, ShellContext(context)), quoted);
}

void TestActionRunner::substitution_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QStringList>("variables"); // name, value, name, value...
    QTest::addColumn<QString>("result");
    const QStringList root{QStringLiteral("%root"), QStringLiteral("/p/demo"),
                           QStringLiteral("%project"), QStringLiteral("demo")};
    QTest::newRow("root and project") << QStringLiteral("cd %root && make %project") << root
                                      << QStringLiteral("cd /p/demo && make demo");
    QTest::newRow("letter behind stays") << QStringLiteral("echo %rootdir %root_x %root") << root
                                         << QStringLiteral("echo %rootdir /p/demo_x /p/demo");
    QTest::newRow("unset stays") << QStringLiteral("echo %path %oldpath") << root
                                 << QStringLiteral("echo %path %oldpath");
    QTest::newRow("empty value stays")
            << QStringLiteral("echo %path") << QStringList{QStringLiteral("%path"), QString()}
            << QStringLiteral("echo %path");
    QTest::newRow("names are lower case")
            << QStringLiteral("echo %ROOT") << root << QStringLiteral("echo %ROOT");
    QTest::newRow("%s left for the file name")
            << QStringLiteral("lpr %s") << root << QStringLiteral("lpr %s");
    QTest::newRow("quoted by place")
            << QStringLiteral("touch %root/a \"%root/b\" '%root/c'")
            << QStringList{QStringLiteral("%root"), QStringLiteral("/my dir")}
            << QStringLiteral("touch '/my dir'/a \"/my dir/b\" '/my dir/c'");
    QTest::newRow("command values are not quoted")
            << QStringLiteral("%print")
            << QStringList{QStringLiteral("%print"), QStringLiteral("lpr -P x %s")}
            << QStringLiteral("lpr -P x %s");
    // A value brought in by an earlier name is searched by the later names.
    QTest::newRow("later names search earlier values")
            << QStringLiteral("%openwith")
            << QStringList{QStringLiteral("%openwith"), QStringLiteral("xv %root/%s"),
                           QStringLiteral("%root"), QStringLiteral("/p q")}
            << QStringLiteral("xv '/p q'/%s");
    QTest::newRow("per-item names first")
            << QStringLiteral("mv %rename %newfile")
            << QStringList{QStringLiteral("%rename"), QStringLiteral("new name"),
                           QStringLiteral("%newfile"), QStringLiteral("f")}
            << QStringLiteral("mv 'new name' f");
    QTest::newRow("substitution inside double quotes")
            << QStringLiteral("echo \"$(basename %s)\" \"%s\"")
            << QStringList{QStringLiteral("%s"), QStringLiteral("a b;rm x")}
            << QStringLiteral("echo \"$(basename 'a b;rm x')\" \"a b;rm x\"");
    // A backslash before a name escapes the value's first character; the
    // rest is quoted as ever, never opened to the shell.
    QTest::newRow("after a backslash")
            << QStringLiteral("cat \\%s")
            << QStringList{QStringLiteral("%s"), QStringLiteral("a;id;#")}
            << QStringLiteral("cat \\a';id;#'");
    QTest::newRow("quote after a backslash")
            << QStringLiteral("cat \\%s")
            << QStringList{QStringLiteral("%s"), QStringLiteral("';id;#")}
            << QStringLiteral("cat \\'';id;#'");
    QTest::newRow("after a backslash in double quotes")
            << QStringLiteral("echo \"\\%s\"")
            << QStringList{QStringLiteral("%s"), QStringLiteral("$(id)`id`")}
            << QStringLiteral("echo \"\\$(id)\\`id\\`\"");
    QTest::newRow("safe value after a backslash")
            << QStringLiteral("cat \\%s")
            << QStringList{QStringLiteral("%s"), QStringLiteral("a.txt")}
            << QStringLiteral("cat \\a.txt");
    QTest::newRow("value holding the name is not searched again")
            << QStringLiteral("echo %path")
            << QStringList{QStringLiteral("%path"), QStringLiteral("/a/%path")}
            << QStringLiteral("echo /a/%path");
}

void TestActionRunner::substitution()
{
    QFETCH(QString, command);
    QFETCH(QStringList, variables);
    QFETCH(QString, result);
    RunnerVariables table;
    for (int i = 0; i + 1 < variables.size(); i += 2)
        table.set(variables.at(i), variables.at(i + 1));
    QCOMPARE(substituteVariables(command, table), result);
}

void TestActionRunner::builtinSearchText_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QStringList>("variables");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("builtin");
    const QStringList names{QStringLiteral("%s"),        QStringLiteral("x$remove"),
                            QStringLiteral("%path"),     QStringLiteral("/p/$cd"),
                            QStringLiteral("%openwith"), QStringLiteral("xv %s"),
                            QStringLiteral("%print"),    QStringLiteral("$print")};
    QTest::newRow("file names are not searched")
            << QStringLiteral("lpr %s %path") << names << QStringLiteral("lpr %s %path") << false;
    QTest::newRow("the user's commands are")
            << QStringLiteral("%openwith") << names << QStringLiteral("xv %s") << false;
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
    for (int i = 0; i + 1 < variables.size(); i += 2)
        table.set(variables.at(i), variables.at(i + 1));
    QCOMPARE(::builtinSearchText(command, table), text);
    QCOMPARE(containsBuiltinName(::builtinSearchText(command, table)), builtin);
}

void TestActionRunner::cdArgument_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("folder");
    QTest::newRow("word after") << QStringLiteral("$cd /tmp") << QStringLiteral("/tmp");
    QTest::newRow("variables, not quoted")
            << QStringLiteral("$cd %path/sub") << QStringLiteral("/a b;c/sub");
    QTest::newRow("inside a word") << QStringLiteral("mount $cdrom") << QStringLiteral("om");
    QTest::newRow("nothing after") << QStringLiteral("$cd") << QString();
    QTest::newRow("no $cd") << QStringLiteral("cd /tmp") << QString();
}

void TestActionRunner::cdArgument()
{
    QFETCH(QString, command);
    QFETCH(QString, folder);
    RunnerVariables table;
    table.set(QStringLiteral("%path"), QStringLiteral("/a b;c"));
    QCOMPARE(::cdArgument(command, table), folder);
}

void TestActionRunner::menuType()
{
    FileType text(QStringLiteral("Text"));
    FileType otherText(QStringLiteral("Text"));
    FileType data(QStringLiteral("Data"));
    FileType common(QStringLiteral("<common>"));
    QCOMPARE(menuTypeFor({&text, &text}, &common), &text);
    QCOMPARE(menuTypeFor({nullptr, &text, nullptr}, &common), &text);
    // Types are told apart by their names.
    QCOMPARE(menuTypeFor({&text, &otherText}, &common), &text);
    QCOMPARE(menuTypeFor({&text, nullptr, &data}, &common), &common);
    QCOMPARE(menuTypeFor({nullptr}, &common), &common);
    QCOMPARE(menuTypeFor({}, &common), &common);
    QCOMPARE(menuTypeFor({&text, &data}, nullptr), nullptr);
}

void TestActionRunner::executeQuotesNamesAndFolders()
{
    QStringList captured;
    Action::setCaptureHook([&](const QString &folder, const QString &command,
                               const QString &fileName, const QString &, const QString &, bool) {
        captured.append(QStringLiteral("cd ") + folder + QLatin1Char(';') + command
                        + QLatin1Char('|') + fileName);
    });
    const QString odd = QStringLiteral("it's $x");
    Action action(QStringLiteral("@lpr %s; cat \"%s\" '%s'; @ls"), QStringLiteral("x"), QString(),
                  true);
    QVERIFY(action.execute(QStringLiteral("/a b;c"), odd));
    action.next();
    QVERIFY(action.execute(dir->path(), odd));
    action.next();
    QVERIFY(action.execute(QStringLiteral("/src/x-1.2"), QStringLiteral("plain")));
    Action::setCaptureHook(nullptr);
    QCOMPARE(captured,
             (QStringList{QStringLiteral("cd '/a b;c';lpr 'it'\\''s $x'|it's $x"),
                          QStringLiteral("cd /src/x-1.2;ls|plain")}));
    // A detached start gets the folder itself (no shell sees it).
    QCOMPARE(started,
             QStringList{dir->path() + QStringLiteral("|cat \"it's \\$x\" 'it'\\''s $x'")});
}

void TestActionRunner::setCommand()
{
    Action action(QStringLiteral("lpr %s; ls"), QStringLiteral("x"), QString(), true);
    action.setCommand(QStringLiteral("lpr 'a b'"));
    QCOMPARE(action.command(), QStringLiteral("lpr 'a b'"));
    QVERIFY(action.execute(dir->path(), QStringLiteral("other")));
    QCOMPARE(started, QStringList{dir->path() + QStringLiteral("|lpr 'a b'")});
    action.next();
    QCOMPARE(action.command(), QStringLiteral("ls"));
    action.next();
    action.setCommand(QStringLiteral("rm -rf x"));
    QVERIFY(action.command().isEmpty());
    QVERIFY(!action.execute(dir->path(), QString()));
    action.rewind();
    QCOMPARE(action.command(), QStringLiteral("lpr %s"));
}

void TestActionRunner::dropDownRoad()
{
    const QString root = dir->path() + QStringLiteral("/my proj");
    QVERIFY(QDir().mkdir(root));
    ListView tree(nullptr, nullptr, nullptr, nullptr);
    tree.openRoot(root, nullptr, nullptr);
    Action action(QStringLiteral("echo %s; cd %root && ls %path; ; touch \"%path/%project.x\"; "
                                 "echo %rootx"),
                  QStringLiteral("Tools->Run"), QString(), true);
    QDir::setCurrent(QDir::rootPath());
    tree.dropDownActions(&action);
    const QString quoted = QStringLiteral("'") + root + QStringLiteral("'");
    QCOMPARE(started,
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
    tree.dropDownActions(nullptr);
    QCOMPARE(started.size(), 4);
}

void TestActionRunner::dropDownBuiltinRefused()
{
    ListView tree(nullptr, nullptr, nullptr, nullptr);
    tree.openRoot(dir->path(), nullptr, nullptr);
    Action action(QStringLiteral("echo one; @make; $rename; echo two"), QStringLiteral("x"),
                  QString(), true);
    QStringList captured;
    Action::setCaptureHook([&](const QString &folder, const QString &command, const QString &,
                               const QString &, const QString &,
                               bool) { captured.append(folder + QLatin1Char('|') + command); });
    prompter->answerMessage(QStringLiteral("OK"));
    tree.dropDownActions(&action);
    Action::setCaptureHook(nullptr);
    QCOMPARE(started, QStringList{dir->path() + QStringLiteral("|echo one")});
    QCOMPARE(captured, QStringList{dir->path() + QStringLiteral("|make")});
    QCOMPARE(prompter->messageLog(),
             QStringList{QStringLiteral("Warning|Drop Down Menu Actions|Velmorand builtin commands "
                                        "are not supported in drop down menu actions.|OK")});
    QVERIFY(!prompter->asked.constFirst().message.parent);
    QCOMPARE(action.command(), QStringLiteral("echo one"));
    QVERIFY(tree.runnerVariables().isEmpty());
}

void TestActionRunner::dropDownWithoutRoot()
{
    ListView tree(nullptr, nullptr, nullptr, nullptr);
    Action action(QStringLiteral("echo %root %path"), QStringLiteral("x"), QString(), true);
    QDir::setCurrent(dir->path());
    tree.dropDownActions(&action);
    // No root: "%root" stays, the working directory too.
    QCOMPARE(started, QStringList{dir->path() + QStringLiteral("|echo %root ") + dir->path()});
}

void TestActionRunner::rootPaths_data()
{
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
    qputenv("VELM_RUNNER", "/x/y");
    QDir::setCurrent(dir->path());
    parent.replace(QStringLiteral("<cwd>"), QDir::currentPath());
    ListView tree(nullptr, nullptr, nullptr, nullptr);
    QVERIFY(!tree.hasRoot());
    tree.openRoot(root, nullptr, nullptr);
    QCOMPARE(tree.rootParent(), parent);
    QCOMPARE(tree.rootName(), name);
    QCOMPARE(tree.openFolderList(), QString());
    // None of these folders exist (or "/" has no such folders): nothing opens.
    tree.openFolders(QStringLiteral("c\nc/x\n"));
    QCOMPARE(tree.openFolderList(), QString());
    tree.closeRoot();
    QVERIFY(!tree.hasRoot());
    QCOMPARE(tree.rootParent(), QString());
    QCOMPARE(tree.openFolderList(), QString());
    tree.openFolders(QStringLiteral("c\n")); // no root: nothing kept
    QCOMPARE(tree.openFolderList(), QString());
    qunsetenv("VELM_RUNNER");
}

QTEST_MAIN(TestActionRunner)
#include "tst_actionrunner.moc"
