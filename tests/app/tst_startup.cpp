/*
 * Tests the program's startup in two ways: it calls the argument scanner, the module path builders
 * and the display check directly, and it runs the built program as a child process and compares
 * what it prints with golden files. Each child run goes through environment() and runProgram(),
 * which give it a fresh temporary HOME and collect its output, exit code and way of ending into a
 * Run. Tests that change the test process's own environment put it back before they compare, so
 * later tests see it unchanged. The launcher test must come last among the slots.
 */
#include "app/applauncher.h"
#include "app/startup.h"
#include "common/globals.h"
#include "testutil.h"

#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

namespace {

// Reads the expected output called name from the test data folder.
QByteArray golden(const QString &name)
{
    return readFile(QStringLiteral(VELMORAND_TEST_DATA "/") + name, "missing golden file");
}

// QByteArray::split on an empty array gives one empty word, not none, so empty arguments are
// mapped to an empty list here; "a b" gives {"a", "b"}.
QList<QByteArray> split(const QByteArray &arguments)
{
    return arguments.isEmpty() ? QList<QByteArray>() : arguments.split(' ');
}

// Runs the program with a fresh HOME; offscreen unless display is false, in
// which case neither a platform nor DISPLAY is set.
struct Run
{
    // Standard output and error, read in full once the process has ended or been killed.
    QByteArray out;
    QByteArray err;
    // The exit code; only meaningful when exited is true.
    int status = -1;
    // True only when the program finished within 30 s and was not ended by a signal.
    bool exited = false;
};

// Starts from the test's own environment so that PATH and the like still reach the program; only
// HOME and the display variables change.
QProcessEnvironment environment(const QString &home, bool display)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    if (display) {
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    } else {
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        env.remove(QStringLiteral("DISPLAY"));
    }
    return env;
}

// The temporary HOME is removed when this returns, which is after the process has ended. A process
// that runs past 30 s or crashes is killed and waited for, so it never outlives its QProcess.
Run runProgram(const QStringList &arguments, bool display = true)
{
    QTemporaryDir home;
    QProcess process;
    process.setProcessEnvironment(environment(home.path(), display));
    process.start(QStringLiteral(VELMORAND_BINARY), arguments);
    Run run;
    run.exited = process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit;
    if (!run.exited) {
        process.kill();
        process.waitForFinished();
    }
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    run.status = process.exitCode();
    return run;
}

} // namespace

class TestStartup : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void scan_data();
    void scan();
    void modulePath_data();
    void modulePath();
    void runningProgramFolder();
    void moduleFolderOfPrefix();
    void userModulePath_data();
    void userModulePath();
    void displayAvailable_data();
    void displayAvailable();
    void programOutput_data();
    void programOutput();
    void unknownOptionThenProject();
    void withoutDisplay_data();
    void withoutDisplay();
    // Last: a detached start installs the program's SIGCHLD handler, which
    // would reap the children of the QProcess runs above.
    void launcherAsksAboutTheLastStart();
};

void TestStartup::scan_data()
{
    QTest::addColumn<QByteArray>("arguments");
    QTest::addColumn<QByteArray>("output");
    QTest::addColumn<bool>("exitNow");
    QTest::addColumn<bool>("splash");
    QTest::addColumn<QByteArray>("project");

    const QByteArray unknownX = golden(QStringLiteral("unknown-x.out"));
    // A null project column means no project name at all; an empty one would be a different
    // answer.
    QTest::newRow("nothing") << QByteArray() << QByteArray() << false << true << QByteArray();
    QTest::newRow("project") << QByteArray("demo") << QByteArray() << false << true
                             << QByteArray("demo");
    // Only the first name counts as the project.
    QTest::newRow("later names ignored")
            << QByteArray("a b") << QByteArray() << false << true << QByteArray("a");
    QTest::newRow("unknown option, then project")
            << QByteArray("-x proj") << unknownX << false << true << QByteArray("proj");
    QTest::newRow("no splash") << QByteArray("--no-splash p") << QByteArray() << false << false
                               << QByteArray("p");
    // --help ends the scan, so the -x after it is never reported; --no-splash, read before it, has
    // already turned the splash off.
    QTest::newRow("help ends the scan")
            << QByteArray("--no-splash --help -x") << golden(QStringLiteral("help.out")) << true
            << false << QByteArray();
    // An unknown option does not end the scan: its message comes first, then --version's output,
    // and the splash stays on.
    QTest::newRow("unknown then version")
            << QByteArray("--bogus --version") << golden(QStringLiteral("bogus-version.out"))
            << true << true << QByteArray();
    QTest::newRow("options are case-sensitive")
            << QByteArray("--HELP")
            << QByteArray("\nUnknown command line option : --HELP\n"
                          "Type 'velmorand --help' for a list of recognized options.\n\n")
            << false << true << QByteArray();
    QTest::newRow("a lone dash is an option")
            << QByteArray("-")
            << QByteArray("\nUnknown command line option : -\n"
                          "Type 'velmorand --help' for a list of recognized options.\n\n")
            << false << true << QByteArray();
    QTest::newRow("format characters printed as they are")
            << QByteArray("-%s%n%x")
            << QByteArray("\nUnknown command line option : -%s%n%x\n"
                          "Type 'velmorand --help' for a list of recognized options.\n\n")
            << false << true << QByteArray();
}

void TestStartup::scan()
{
    QFETCH(QByteArray, arguments);
    QFETCH(QByteArray, output);
    QFETCH(bool, exitNow);
    QFETCH(bool, splash);
    QFETCH(QByteArray, project);
    const ArgumentScan scan = scanArguments(split(arguments));
    QCOMPARE(scan.output, output);
    QCOMPARE(scan.exitNow, exitNow);
    QCOMPARE(scan.splash, splash);
    QCOMPARE(scan.projectName, project);
    // QByteArray's == takes a null and an empty array as equal, so this line separates "no
    // project" from an empty name.
    QCOMPARE(scan.projectName.isNull(), project.isNull());
}

void TestStartup::modulePath_data()
{
    QTest::addColumn<QByteArray>("value"); // null: unset
    QTest::addColumn<QString>("programFolder"); // null: not known
    QTest::addColumn<QString>("path");
    // What an unset variable gives when the program sits where the build was configured to install
    // it.
    const QString configured = defaultModuleDirectory() + QLatin1Char(':');
    // The prefix the build was configured for.
    QString prefix = defaultModuleDirectory();
    // Strips the module folder's tail, so "/usr/share/velmorand/modules" leaves "/usr".
    prefix.chop(qsizetype(qstrlen("/share/velmorand/modules")));

    // Unset: the module folder of the configured install prefix.
    QTest::newRow("unset") << QByteArray() << QString() << configured;
    // A program installed under another prefix looks beside itself first.
    QTest::newRow("unset, installed elsewhere")
            << QByteArray() << QStringLiteral("/opt/vm/bin")
            << QStringLiteral("/opt/vm/share/velmorand/modules:") + configured;
    QTest::newRow("unset, installed under a UTF-8 name")
            << QByteArray() << QStringLiteral("/home/m\u00e4/.local/bin")
            << QStringLiteral("/home/m\u00e4/.local/share/velmorand/modules:") + configured;
    QTest::newRow("unset, installed where configured")
            << QByteArray() << prefix + QStringLiteral("/bin") << configured;
    // A variable that is set but empty gives just ":", and the program's own folder is then not
    // searched.
    QTest::newRow("empty") << QByteArray("") << QStringLiteral("/opt/vm/bin") << QStringLiteral(":");
    QTest::newRow("ends with colon") << QByteArray("/a:/b:") << QString() << QStringLiteral("/a:/b:");
    // A set value gets a colon appended unless it already ends in one, and no program-relative
    // folder is added.
    QTest::newRow("colon appended") << QByteArray("/a") << QStringLiteral("/opt/vm/bin")
                                    << QStringLiteral("/a:");
    QTest::newRow("UTF-8 names") << QByteArray("/m\xc3\xa4") << QString()
                                 << QStringLiteral("/m\u00e4:");
}

void TestStartup::modulePath()
{
    QFETCH(QByteArray, value);
    QFETCH(QString, programFolder);
    QFETCH(QString, path);
    // A null value is passed as a null pointer, the way getenv reports an unset variable.
    QCOMPARE(buildModulePath(value.isNull() ? nullptr : value.constData(), programFolder), path);
}

void TestStartup::runningProgramFolder()
{
    QCOMPARE(::runningProgramFolder(), QCoreApplication::applicationDirPath());
}

void TestStartup::moduleFolderOfPrefix()
{
    // The prefix /usr gives the system's own folder; any other its own.
    QCOMPARE(moduleDirectoryUnder(QStringLiteral("/usr/share")),
             QStringLiteral("/usr/share/velmorand/modules"));
    QCOMPARE(moduleDirectoryUnder(QStringLiteral("/opt/vm/share")),
             QStringLiteral("/opt/vm/share/velmorand/modules"));
    // The configured folder is absolute and ends in the program's modules folder, whatever the
    // prefix.
    QVERIFY(defaultModuleDirectory().startsWith(QLatin1Char('/')));
    QVERIFY(defaultModuleDirectory().endsWith(QStringLiteral("/velmorand/modules")));
}

void TestStartup::userModulePath_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QString>("path");
    // HOME with or without a trailing slash gives the same path.
    QTest::newRow("plain") << QByteArray("/home/u")
                           << QStringLiteral("/home/u/.velmorand/modules/:");
    QTest::newRow("trailing slash")
            << QByteArray("/home/u/") << QStringLiteral("/home/u/.velmorand/modules/:");
    // An unset HOME leaves the path starting at the root folder.
    QTest::newRow("unset") << QByteArray() << QStringLiteral("/.velmorand/modules/:");
}

void TestStartup::userModulePath()
{
    QFETCH(QByteArray, value);
    QFETCH(QString, path);
    QCOMPARE(buildUserModulePath(value.isNull() ? nullptr : value.constData()), path);
}

void TestStartup::displayAvailable_data()
{
    QTest::addColumn<QByteArray>("platform"); // null: unset
    QTest::addColumn<QByteArray>("display"); // null: unset
    QTest::addColumn<QByteArray>("arguments");
    QTest::addColumn<bool>("available");

    QTest::newRow("offscreen") << QByteArray("offscreen") << QByteArray() << QByteArray() << true;
    QTest::newRow("default, no display") << QByteArray() << QByteArray() << QByteArray() << false;
    QTest::newRow("xcb, empty display")
            << QByteArray("xcb") << QByteArray("") << QByteArray() << false;
    QTest::newRow("xcb with display")
            << QByteArray("xcb") << QByteArray(":0") << QByteArray() << true;
    QTest::newRow("default with display")
            << QByteArray() << QByteArray(":1") << QByteArray() << true;
    QTest::newRow("-platform argument")
            << QByteArray() << QByteArray() << QByteArray("-platform offscreen") << true;
    QTest::newRow("-display argument")
            << QByteArray() << QByteArray() << QByteArray("-display :3") << true;
}

void TestStartup::displayAvailable()
{
    QFETCH(QByteArray, platform);
    QFETCH(QByteArray, display);
    QFETCH(QByteArray, arguments);
    QFETCH(bool, available);

    // Whether DISPLAY was set is kept apart from its value, so an unset DISPLAY can be told from
    // one set to "".
    const QByteArray savedPlatform = qgetenv("QT_QPA_PLATFORM");
    const bool hadDisplay = qEnvironmentVariableIsSet("DISPLAY");
    const QByteArray savedDisplay = qgetenv("DISPLAY");
    platform.isNull() ? qunsetenv("QT_QPA_PLATFORM") : qputenv("QT_QPA_PLATFORM", platform);
    display.isNull() ? qunsetenv("DISPLAY") : qputenv("DISPLAY", display);

    // "velmorand " plus no arguments would split into the program name and an empty word, hence
    // the single-word list below.
    QList<QByteArray> words = split("velmorand " + arguments);
    if (arguments.isEmpty())
        words = {QByteArray("velmorand")};
    // argv points into the words' own buffers, so words must live until displayAvailable has
    // returned.
    QList<char *> argv;
    for (QByteArray &word : words)
        argv.append(word.data());
    const bool result = ::displayAvailable(int(argv.size()), argv.data());

    // Restored before QCOMPARE, since a failing comparison returns from the test at once.
    qputenv("QT_QPA_PLATFORM", savedPlatform);
    hadDisplay ? qputenv("DISPLAY", savedDisplay) : qunsetenv("DISPLAY");
    QCOMPARE(result, available);
}

void TestStartup::programOutput_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("goldenFile");

    QTest::newRow("--help") << QStringList{QStringLiteral("--help")} << QStringLiteral("help.out");
    QTest::newRow("--version") << QStringList{QStringLiteral("--version")}
                               << QStringLiteral("version.out");
    QTest::newRow("--bogus --version")
            << QStringList{QStringLiteral("--bogus"), QStringLiteral("--version")}
            << QStringLiteral("bogus-version.out");
    QTest::newRow("--no-splash --help")
            << QStringList{QStringLiteral("--no-splash"), QStringLiteral("--help")}
            << QStringLiteral("help.out");
}

void TestStartup::programOutput()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, goldenFile);
    // Each row runs the binary offscreen; the golden file must match standard output byte for byte
    // and the exit code must be 0.
    const Run run = runProgram(arguments);
    QVERIFY(run.exited);
    QCOMPARE(run.out, golden(goldenFile));
    QCOMPARE(run.status, 0);
}

void TestStartup::unknownOptionThenProject()
{
    // The program goes on after the message (to the splash, then the project);
    // it is stopped once the message is out.
    QTemporaryDir home;
    QProcess process;
    process.setProcessEnvironment(environment(home.path(), true));
    process.start(QStringLiteral(VELMORAND_BINARY), {QStringLiteral("-x"), QStringLiteral("proj")});
    const QByteArray expected = golden(QStringLiteral("unknown-x.out"));
    QByteArray out;
    QElapsedTimer timer;
    timer.start();
    // Reads in 100 ms steps until as many bytes as the golden file holds have come, or 20 s have
    // passed.
    while (out.size() < expected.size() && timer.elapsed() < 20000) {
        process.waitForReadyRead(100);
        out += process.readAllStandardOutput();
    }
    QCOMPARE(out, expected);
    // Still running proves the unknown option did not stop the program.
    QCOMPARE(process.state(), QProcess::Running);
    process.terminate(); // SIGTERM
    QVERIFY(process.waitForFinished(10000));
    // QProcess counts a process ended by a signal as a crash, so SIGTERM gives CrashExit here.
    QCOMPARE(process.exitStatus(), QProcess::CrashExit);
}

void TestStartup::withoutDisplay_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("output");
    QTest::addColumn<int>("status");

    // Without any display, --help and --version still print their texts and exit with 0.
    QTest::newRow("--help") << QStringList{QStringLiteral("--help")}
                            << golden(QStringLiteral("help.out")) << 0;
    QTest::newRow("--bogus --version")
            << QStringList{QStringLiteral("--bogus"), QStringLiteral("--version")}
            << golden(QStringLiteral("bogus-version.out")) << 0;
    // Anything that needs the window exits with 1 and says why on standard error; "-x proj" still
    // prints its unknown-option message first.
    QTest::newRow("no arguments") << QStringList() << QByteArray() << 1;
    QTest::newRow("-x proj") << QStringList{QStringLiteral("-x"), QStringLiteral("proj")}
                             << golden(QStringLiteral("unknown-x.out")) << 1;
}

void TestStartup::withoutDisplay()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, output);
    QFETCH(int, status);
    const Run run = runProgram(arguments, false);
    QVERIFY(run.exited);
    QCOMPARE(run.out, output);
    QCOMPARE(run.status, status);
    if (status == 1)
        QVERIFY2(run.err.contains("no X display is available"), run.err.constData());
}

// The application's launcher answers for the command it started last.
void TestStartup::launcherAsksAboutTheLastStart()
{
    AppLauncher launcher;
    QVERIFY(!launcher.detachedStartFailed());
    // startDetached reports success even for a program that does not exist; the failure only shows
    // later through detachedStartFailed().
    QVERIFY(launcher.startDetached(QString(), QStringLiteral("velmorand-no-such-program")));
    QTRY_VERIFY_WITH_TIMEOUT(launcher.detachedStartFailed(), 10000);
    QTemporaryDir temp;
    const QString pidFile = temp.filePath(QStringLiteral("pid"));
    // The command text runs in a shell, as "$$" and ";" show; the shell writes its process id and
    // then execs sleep, so the id written is that of the sleeping command.
    QVERIFY(launcher.startDetached(QString(), QStringLiteral("echo $$ > ") + pidFile
                                                      + QStringLiteral("; exec sleep 30")));
    // Starting a new command makes the launcher answer for it, not for the failed one before.
    QVERIFY(!launcher.detachedStartFailed());
    // Waits for the newline so that a half-written id is never read.
    QTRY_VERIFY_WITH_TIMEOUT(readFile(pidFile).endsWith('\n'), 10000);
    const int pid = readFile(pidFile).trimmed().toInt();
    QVERIFY(pid > 0);
    QCOMPARE(::kill(pid, SIGKILL), 0);
    // A process's /proc entry stays until it has been reaped, so its going shows the program's
    // SIGCHLD handler has collected the killed command.
    QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid)), 10000);
    // A command ended by a signal after it started is not a failed start.
    QVERIFY(!launcher.detachedStartFailed());
}

QTEST_GUILESS_MAIN(TestStartup)
#include "tst_startup.moc"
