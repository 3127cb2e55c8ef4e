/*
 * Tests Action, which holds commands separated by ";", steps through them with next and rewind,
 * substitutes values into a working copy of the current command and starts it through a launcher.
 * Each test gets a fresh RecordingLauncher from init, and execute's starts are checked as the
 * command strings it records in its detached and captured lists, so nearly nothing is really run.
 * init also points the moduleDirectory and browserCommand globals at a temporary module with a
 * bin/make program and a bin/sub folder. Expected strings use the MOD placeholder, replaced by
 * that module's path before comparing.
 */
#include "modules/action.h"

#include "common/globals.h"
#include "recordinglauncher.h"
#include "scriptedprompter.h"
#include "testutil.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <cstdlib>

class TestAction : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void stepping();
    void fields();
    void replaceAll_data();
    void replaceAll();
    void substitutionsLastOneCommand();
    void resolveModuleProgram_data();
    void resolveModuleProgram();
    void documentCommand_data();
    void documentCommand();
    void moduleInAnyFolder();
    void executeDetached_data();
    void executeDetached();
    void detachedStartWaits();
    void executeCaptured();
    void executeRunsNothing_data();
    void executeRunsNothing();
    void failedStartIsReported();
    void shellThatCannotRunTheProgram_data();
    void shellThatCannotRunTheProgram();
    void givenCommandIsNotSubstitutedAgain();

    void init();
    void cleanup();

private:
    // Made in init and deleted in cleanup, so no test sees another's recorded starts.
    RecordingLauncher *launcher = nullptr;
    // A detached execute changes the process's working directory, so cleanup goes back to this
    // one.
    QString originalDir;
    // One directory for the whole test object: init's mkpath and file creation simply succeed
    // again on each later test.
    QTemporaryDir moduleDir;
};

// "first; second" splits into "first" and "second", without the blank after the separator.
void TestAction::stepping()
{
    Action action(QStringLiteral("first; second"), QStringLiteral("Build"), QStringLiteral("pic"),
                  true);
    QCOMPARE(action.command(), QStringLiteral("first"));
    action.setTitle(QStringLiteral("Open With gimp"));
    action.next();
    QVERIFY(!action.atEnd());
    QCOMPARE(action.command(), QStringLiteral("second"));
    action.next();
    QVERIFY(action.atEnd());
    QVERIFY(action.command().isEmpty());
    // Stepping past the end stays at the end.
    action.next();
    QVERIFY(action.atEnd());
    QVERIFY(action.command().isEmpty());
    QCOMPARE(action.runTitle(), QStringLiteral("Open With gimp"));

    action.rewind();
    QVERIFY(!action.atEnd());
    QCOMPARE(action.command(), QStringLiteral("first"));
    // rewind also clears the title set for the run, so a later run shows the label again.
    QVERIFY(action.runTitle().isEmpty());
}

// The fourth constructor argument becomes addsToHistory; runTitle stays empty until setTitle is
// called.
void TestAction::fields()
{
    Action action(QStringLiteral("x"), QStringLiteral("Tools->Make"), QStringLiteral("make.xpm"),
                  true);
    QCOMPARE(action.label(), QStringLiteral("Tools->Make"));
    QCOMPARE(action.pictureName(), QStringLiteral("make.xpm"));
    QVERIFY(action.addsToHistory());
    QVERIFY(action.runTitle().isEmpty());
    Action event(QStringLiteral("x"), QStringLiteral("open project"), QString(), false);
    QVERIFY(!event.addsToHistory());
}

void TestAction::init()
{
    originalDir = QDir::currentPath();
    launcher = new RecordingLauncher;
    // A module directory with one program of its own.
    QVERIFY(moduleDir.isValid());
    // bin/sub is a folder named like a program, for the row showing that only files are resolved.
    QVERIFY(QDir(moduleDir.path()).mkpath(QStringLiteral("bin/sub")));
    QFile program(moduleDir.filePath(QStringLiteral("bin/make")));
    QVERIFY(program.open(QIODevice::WriteOnly));
    // An empty file is enough for resolveModuleProgram to put the module's bin path before "make".
    program.close();
    moduleDirectory = moduleDir.path();
    // Document commands below start with this browser name.
    browserCommand = QStringLiteral("netscape");
}

void TestAction::cleanup()
{
    delete launcher;
    launcher = nullptr;
    moduleDirectory = QString();
    QDir::setCurrent(originalDir);
}

// Rows show the substitution rules: a pattern followed by a letter, accented ones included, is a
// longer variable and is left, while a digit or punctuation ends it; "cp %s %s2 %s.bak" with "f"
// becomes "cp f f2 f.bak". An empty value or an empty pattern leaves the command unchanged, and
// case must match.
void TestAction::replaceAll_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("expected");

    const QString s = QStringLiteral("%s");
    QTest::newRow("file name") << QStringLiteral("lpr %s") << s << QStringLiteral("notes.txt")
                               << QStringLiteral("lpr notes.txt");
    QTest::newRow("letter after the pattern")
            << QStringLiteral("ls %size") << s << QStringLiteral("a") << QStringLiteral("ls %size");
    QTest::newRow("twice in a row")
            << QStringLiteral("cat %s%s") << s << QStringLiteral("a") << QStringLiteral("cat aa");
    QTest::newRow("accented letter after the pattern")
            << QStringLiteral("echo %s\u00e9t\u00e9") << s << QStringLiteral("a")
            << QStringLiteral("echo %s\u00e9t\u00e9");
    QTest::newRow("digit and punctuation after the pattern")
            << QStringLiteral("cp %s %s2 %s.bak") << s << QStringLiteral("f")
            << QStringLiteral("cp f f2 f.bak");
    QTest::newRow("empty value keeps the variable")
            << QStringLiteral("lpr %s") << s << QString() << QStringLiteral("lpr %s");
    QTest::newRow("empty pattern") << QStringLiteral("lpr %s") << QString() << QStringLiteral("x")
                                   << QStringLiteral("lpr %s");
    QTest::newRow("case matters") << QStringLiteral("cd %PATH") << QStringLiteral("%path")
                                  << QStringLiteral("/src") << QStringLiteral("cd %PATH");
    // Text brought in by the value is not searched again.
    QTest::newRow("value holds the pattern")
            << QStringLiteral("echo %s %s") << s << QStringLiteral("%s!")
            << QStringLiteral("echo %s! %s!");
    QTest::newRow("longer variable")
            << QStringLiteral("cd %path && ls %path/x") << QStringLiteral("%path")
            << QStringLiteral("/p") << QStringLiteral("cd /p && ls /p/x");
    QTest::newRow("pattern at the end")
            << QStringLiteral("%s") << s << QStringLiteral("x") << QStringLiteral("x");
}

void TestAction::replaceAll()
{
    QFETCH(QString, command);
    QFETCH(QString, pattern);
    QFETCH(QString, value);
    QFETCH(QString, expected);
    // The static substituted and the member replaceAll must give the same result on a one-command
    // action.
    QCOMPARE(Action::substituted(command, pattern, value), expected);
    Action action(command, QStringLiteral("label"), QString(), false);
    action.replaceAll(pattern, value);
    QCOMPARE(action.command(), expected);
}

// replaceAll changes only the working copy of the current command: next drops "lpr a" and takes
// "rm %s" as written, rewind brings back "lpr %s", and commandList still holds the module's text.
void TestAction::substitutionsLastOneCommand()
{
    Action action(QStringLiteral("lpr %s; rm %s"), QStringLiteral("label"), QString(), false);
    action.replaceAll(QStringLiteral("%s"), QStringLiteral("a"));
    QCOMPARE(action.command(), QStringLiteral("lpr a"));
    action.next();
    QCOMPARE(action.command(), QStringLiteral("rm %s"));
    action.replaceAll(QStringLiteral("%s"), QStringLiteral("b"));
    action.rewind();
    QCOMPARE(action.command(), QStringLiteral("lpr %s"));
    QCOMPARE(action.commandList(),
             (QStringList{QStringLiteral("lpr %s"), QStringLiteral("rm %s")}));
}

// Only the first word is looked up in the module's bin folder; the rest, blanks included, is kept
// as written. A folder ("sub"), a partial name ("mak") or an empty command is left as it is.
void TestAction::resolveModuleProgram_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("expected");

    const QString bin = QStringLiteral("MOD/bin/");
    QTest::newRow("program with arguments")
            << QStringLiteral("make -k") << bin + QStringLiteral("make -k");
    QTest::newRow("program alone") << QStringLiteral("make") << bin + QStringLiteral("make");
    QTest::newRow("blanks kept") << QStringLiteral("make  -k  all")
                                 << bin + QStringLiteral("make  -k  all");
    QTest::newRow("not in the module") << QStringLiteral("lpr x") << QStringLiteral("lpr x");
    QTest::newRow("a folder is no program") << QStringLiteral("sub x") << QStringLiteral("sub x");
    QTest::newRow("name only in part") << QStringLiteral("mak x") << QStringLiteral("mak x");
    QTest::newRow("empty") << QString() << QString();
}

void TestAction::resolveModuleProgram()
{
    QFETCH(QString, command);
    QFETCH(QString, expected);
    // MOD stands for the temporary module's path, which is only known at run time.
    expected.replace(QStringLiteral("MOD"), moduleDir.path());
    Action::resolveModuleProgram(command);
    QCOMPARE(command, expected);
}

void TestAction::documentCommand_data()
{
    QTest::addColumn<QString>("document");
    QTest::addColumn<QString>("expected");

    QTest::newRow("in the module")
            << QStringLiteral("manual.html") << QStringLiteral("netscape /mod/manual.html");
    QTest::newRow("absolute") << QStringLiteral("/doc/x.html")
                              << QStringLiteral("netscape /doc/x.html");
    QTest::newRow("address") << QStringLiteral("https://example.org/x")
                             << QStringLiteral("netscape https://example.org/x");
    QTest::newRow("address later in the text")
            << QStringLiteral("see file://x") << QStringLiteral("netscape see file://x");
}

void TestAction::documentCommand()
{
    QFETCH(QString, document);
    QFETCH(QString, expected);
    QCOMPARE(Action::documentCommand(document, QStringLiteral("/mod"), QStringLiteral("netscape")),
             expected);
}

// A module folder with blanks, a quote and a ";" in its name: its program and
// its documents still reach the shell as one word each.
void TestAction::moduleInAnyFolder()
{
    // The blanks, the quote and the ";" would split or end the command if the path reached the
    // shell unquoted.
    const QString folder = moduleDir.filePath(QStringLiteral("mod dir's;x"));
    QVERIFY(QDir().mkpath(folder + QStringLiteral("/bin")));
    const QString program = folder + QStringLiteral("/bin/make");
    // The script writes its arguments next to its folder, to ../ran, so the test can see that the
    // shell really started it.
    QVERIFY(writeFile(program, "#!/bin/sh\necho \"$@\" > \"$(dirname \"$0\")/../ran\"\n",
                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    moduleDirectory = folder;

    Action action(QStringLiteral("make -k %s; (guide.html)"), QStringLiteral("Label"), QString(),
                  true);
    QVERIFY(action.execute(moduleDir.path(), QStringLiteral("a b")));
    QCOMPARE(launcher->detached.size(), 1);
    // Single quotes around the path, with its own quote written as '\'': "mod dir's;x" becomes
    // 'mod dir'\''s;x, and the quote is closed after "/bin/make".
    const QString quoted
            = QStringLiteral("'") + moduleDir.path() + QStringLiteral("/mod dir'\\''s;x");
    QCOMPARE(launcher->detached.at(0).command, quoted + QStringLiteral("/bin/make' -k 'a b'"));
    // The shell runs the module's program with the file name as one argument.
    QCOMPARE(std::system(QFile::encodeName(launcher->detached.at(0).command).constData()), 0);
    QCOMPARE(readFile(folder + QStringLiteral("/ran")), QByteArray("-k a b\n"));

    action.next();
    QVERIFY(action.execute(moduleDir.path(), QStringLiteral("a b")));
    QCOMPARE(launcher->detached.size(), 2);
    // For a document the quote is closed after "/guide.html", so the browser gets the whole path
    // as one word.
    QCOMPARE(launcher->detached.at(1).command,
             QStringLiteral("netscape ") + quoted + QStringLiteral("'/guide.html"));
}

// Text that starts with "(" and ends with ")" is a document even with parentheses inside it, so
// "(cd x) && ls (y)" goes to the browser, while "(cd x && ls %s) > out" ends otherwise and runs as
// a subshell with "%s" filled in. Inside a document "%s" is not substituted, and an empty file
// name leaves "%s" in a command.
void TestAction::executeDetached_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("expected");

    QTest::newRow("file name") << QStringLiteral("lpr %s") << QStringLiteral("notes.txt")
                               << QStringLiteral("lpr notes.txt");
    QTest::newRow("empty file name")
            << QStringLiteral("lpr %s") << QString() << QStringLiteral("lpr %s");
    QTest::newRow("module program") << QStringLiteral("make -k %s") << QStringLiteral("a")
                                    << QStringLiteral("MOD/bin/make -k a");
    QTest::newRow("document") << QStringLiteral("(manual %s.html)") << QStringLiteral("a")
                              << QStringLiteral("netscape MOD/manual %s.html");
    QTest::newRow("absolute document") << QStringLiteral("(/doc/x.html)") << QStringLiteral("a")
                                       << QStringLiteral("netscape /doc/x.html");
    QTest::newRow("parentheses inside") << QStringLiteral("(cd x) && ls (y)") << QStringLiteral("a")
                                        << QStringLiteral("netscape MOD/cd x) && ls (y");
    QTest::newRow("subshell") << QStringLiteral("(cd x && ls %s) > out") << QStringLiteral("a")
                              << QStringLiteral("(cd x && ls a) > out");
}

void TestAction::executeDetached()
{
    QFETCH(QString, text);
    QFETCH(QString, fileName);
    QFETCH(QString, expected);
    expected.replace(QStringLiteral("MOD"), moduleDir.path());
    Action action(text, QStringLiteral("Label"), QString(), true);
    QVERIFY(action.execute(moduleDir.path(), fileName));
    QCOMPARE(launcher->detached.size(), 1);
    // The first argument of execute is the folder the launcher is given.
    QCOMPARE(launcher->detached.at(0).folder, moduleDir.path());
    QCOMPARE(launcher->detached.at(0).command, expected);
    QVERIFY(launcher->captured.isEmpty());
    // The working copy holds what ran; the module's text stays.
    QCOMPARE(action.command(), expected);
    QCOMPARE(action.commandList().constFirst(), text);
}

// A zero-delay timer fires as soon as events are processed, so a timer still unfired once execute
// returns shows that execute waited at least 100 ms without running the event loop.
void TestAction::detachedStartWaits()
{
    Action action(QStringLiteral("true; true"), QStringLiteral("Label"), QString(), true);
    bool timerFired = false;
    // The timer goes with this test, however it ends.
    QObject context;
    QTimer::singleShot(0, &context, [&timerFired] { timerFired = true; });
    QElapsedTimer clock;
    clock.start();
    QVERIFY(action.execute(moduleDir.path(), QString()));
    // 100 ms pass after the start, and no events are processed meanwhile.
    QVERIFY(clock.elapsed() >= 100);
    QVERIFY(!timerFired);
    QCOMPARE(launcher->detached.size(), 1);
    // The folder became the working directory.
    QCOMPARE(QDir::currentPath(), QDir(moduleDir.path()).canonicalPath());
    // Once the event loop runs, the delayed timer fires after all.
    QTRY_VERIFY_WITH_TIMEOUT(timerFired, 1000);
}

// A leading "@" queues the command for capture instead of starting it detached; the "@" is
// removed, and the module's program is still resolved. Each captured entry carries the folder,
// file name, title, picture name and whether it goes into history.
void TestAction::executeCaptured()
{
    Action action(QStringLiteral("@make %s; @(guide.html)"), QStringLiteral("Build->Make"),
                  QStringLiteral("make.xpm"), true);
    QElapsedTimer clock;
    clock.start();
    QVERIFY(action.execute(QStringLiteral("/src"), QStringLiteral("main.c")));
    // A captured command is queued, not waited for.
    QVERIFY(clock.elapsed() < 100);
    QVERIFY(launcher->detached.isEmpty());
    QCOMPARE(launcher->captured.size(), 1);
    const CapturedCommand &run = launcher->captured.at(0);
    QCOMPARE(run.folder, QStringLiteral("/src"));
    QCOMPARE(run.command, moduleDir.path() + QStringLiteral("/bin/make main.c"));
    QCOMPARE(run.fileName, QStringLiteral("main.c"));
    QCOMPARE(run.title, QStringLiteral("Build->Make"));
    QCOMPARE(run.pictureName, QStringLiteral("make.xpm"));
    QVERIFY(run.addToHistory);

    // A title set for the run replaces the label.
    action.setTitle(QStringLiteral("open with: Browser"));
    action.next();
    QVERIFY(action.execute(QStringLiteral("/src"), QStringLiteral("main.c")));
    QCOMPARE(launcher->captured.size(), 2);
    QCOMPARE(launcher->captured.at(1).command,
             QStringLiteral("netscape ") + moduleDir.path() + QStringLiteral("/guide.html"));
    QCOMPARE(launcher->captured.at(1).title, QStringLiteral("open with: Browser"));

    // false as the fourth argument makes the captured run stay out of history, and with no title
    // set the label is its title.
    Action event(QStringLiteral("@ls"), QStringLiteral("open project"), QString(), false);
    QVERIFY(event.execute(QStringLiteral("/p"), QString()));
    QCOMPARE(launcher->captured.at(2).title, QStringLiteral("open project"));
    QVERIFY(!launcher->captured.at(2).addToHistory);
}

// An empty command or a "$" builtin returns true but starts nothing; executing after stepping past
// the last command returns false. Neither changes the working directory.
void TestAction::executeRunsNothing_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("steps");
    QTest::addColumn<bool>("result");

    QTest::newRow("empty command") << QString() << 0 << true;
    QTest::newRow("builtin") << QStringLiteral("$quor") << 0 << true;
    QTest::newRow("builtin with argument") << QStringLiteral("$cd /tmp") << 0 << true;
    QTest::newRow("past the last command") << QStringLiteral("ls") << 1 << false;
}

void TestAction::executeRunsNothing()
{
    QFETCH(QString, text);
    QFETCH(int, steps);
    QFETCH(bool, result);
    Action action(text, QStringLiteral("Label"), QString(), true);
    for (int i = 0; i < steps; ++i)
        action.next();
    QCOMPARE(action.execute(moduleDir.path(), QStringLiteral("a")), result);
    QVERIFY(launcher->detached.isEmpty());
    QVERIFY(launcher->captured.isEmpty());
    QCOMPARE(QDir::currentPath(), originalDir);
}

void TestAction::failedStartIsReported()
{
    ScriptedPrompter prompter;
    prompter.answerMessage(QStringLiteral("OK"));
    // The launcher reports the detached start as failed.
    launcher->detachedResult = false;
    Action action(QStringLiteral("lpr %s"), QStringLiteral("Label"), QString(), true);
    // execute still returns true: the failure is reported in a box, not through the result.
    QVERIFY(action.execute(moduleDir.path(), QStringLiteral("a.txt")));
    // Each box is logged as icon, title, text and the button pressed, joined by "|".
    QCOMPARE(prompter.messageLog(),
             QStringList{QStringLiteral(
                     "Critical|Start Failed|The command could not be started:\nlpr a.txt|OK")});
    verifyAllAnswered(prompter);
}

// failed sets shellFails, what detachedStartFailed reports; the captured row shows no box even
// when it is true.
void TestAction::shellThatCannotRunTheProgram_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("failed"); // what the launcher says after the pause
    QTest::addColumn<QStringList>("boxes");

    QTest::newRow("help with the default browser")
            << QStringLiteral("(guide.html)") << true
            << QStringList{QStringLiteral("Critical|Start Failed|The command could not be "
                                          "started:\nnetscape <module>/guide.html|OK")};
    QTest::newRow("ran or runs on") << QStringLiteral("lpr %s") << false << QStringList();
    // Only detached commands are started and asked about here.
    QTest::newRow("captured") << QStringLiteral("@lpr %s") << true << QStringList();
}

// A shell that ends within the pause after a detached start because it found
// no program to run says so in a box naming the command.
void TestAction::shellThatCannotRunTheProgram()
{
    QFETCH(QString, text);
    QFETCH(bool, failed);
    QFETCH(QStringList, boxes);
    // Records how many detached starts had happened each time Action asks whether the shell
    // failed.
    class AnsweringLauncher : public RecordingLauncher
    {
    public:
        bool detachedStartFailed() const override
        {
            asked.append(detached.size());
            return RecordingLauncher::detachedStartFailed();
        }
        // mutable because detachedStartFailed is const.
        mutable QList<int> asked; // the number of detached starts at each question
    };
    AnsweringLauncher answering;
    answering.shellFails = failed;
    ScriptedPrompter prompter;
    for (int i = 0; i < boxes.size(); ++i)
        prompter.answerMessage(QStringLiteral("OK"));

    Action action(text, QStringLiteral("Label"), QString(), true);
    QVERIFY(action.execute(moduleDir.path(), QStringLiteral("a.txt")));
    // The box text names the module's real path in place of <module>.
    boxes.replaceInStrings(QStringLiteral("<module>"), moduleDir.path());
    QCOMPARE(prompter.messageLog(), boxes);
    // A detached command is asked about once, right after its one start; a captured command is
    // never asked about.
    QCOMPARE(answering.asked, answering.detached.isEmpty() ? QList<int>() : QList<int>{1});
    verifyAllAnswered(prompter);
}

// The runner gives the command with "%s" in place: a name that holds "%s"
// itself is not substituted into again.
void TestAction::givenCommandIsNotSubstitutedAgain()
{
    Action action(QStringLiteral("cat %s; @cat %s"), QStringLiteral("Label"), QString(), true);
    // setCommand replaces the working copy with text that already holds the file name, so execute
    // runs it as given even though "%s" appears in it.
    action.setCommand(QStringLiteral("cat a%s.txt"));
    QVERIFY(action.execute(moduleDir.path(), QStringLiteral("a%s.txt")));
    action.next();
    action.setCommand(QStringLiteral("@cat a%s.txt"));
    QVERIFY(action.execute(moduleDir.path(), QStringLiteral("a%s.txt")));
    QCOMPARE(launcher->detached.size(), 1);
    QCOMPARE(launcher->detached.at(0).command, QStringLiteral("cat a%s.txt"));
    QCOMPARE(launcher->captured.size(), 1);
    QCOMPARE(launcher->captured.at(0).command, QStringLiteral("cat a%s.txt"));
    // A step or a rewind takes the module's own text again, "%s" and all.
    action.rewind();
    // After rewind the module's "cat %s" is back, and the file name "b" is substituted into it.
    QVERIFY(action.execute(moduleDir.path(), QStringLiteral("b")));
    QCOMPARE(launcher->detached.at(1).command, QStringLiteral("cat b"));
}

// Runs without a GUI application object.
QTEST_GUILESS_MAIN(TestAction)
#include "tst_action.moc"
