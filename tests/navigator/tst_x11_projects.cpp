// Starts the real program on the X server with a project of the shipped
// generic module: the project opens (its "open project:" event speaks on the
// program's standard output), and a close through the window manager runs the
// "close project:" event and saves the project file. The tree's open folders
// and column layout go through a run of the program unchanged.
#include "testutil.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// Xlib last: its macros clash with Qt's names.
#include "x11util.h"

class TestX11Projects : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void openAndCloseWithGenericModule();
    void treeStateSurvivesARun();

private:
    // Starts the program on the project demo in home and closes it again
    // through the window manager once it is open.
    void runOnce(const QString &home);

    Display *display = nullptr;
};

void TestX11Projects::initTestCase()
{
    display = XOpenDisplay(nullptr);
    QVERIFY2(display, "no X server");
}

void TestX11Projects::cleanupTestCase()
{
    if (display)
        XCloseDisplay(display);
}

void TestX11Projects::openAndCloseWithGenericModule()
{
    QTemporaryDir home;
    QVERIFY(home.isValid());
    const QString root = home.path() + QStringLiteral("/demo");
    const QString projectFile = home.path() + QStringLiteral("/.velmorand/projects/demo.velm");
    QVERIFY(QDir().mkpath(root));
    QVERIFY(QDir().mkpath(home.path() + QStringLiteral("/.velmorand/projects")));
    QVERIFY(writeFile(projectFile,
                      "#Velmorand Project File\nRoot:" + QFile::encodeName(root)
                              + "/\nModule:generic\n"));

    X11Program program(display, home.path());
    QVERIFY(program.start({QStringLiteral("--no-splash"), QStringLiteral("demo")}));
    QProcess &process = program.process;

    // The caption loses the project name once the window shows.
    Window window = 0;
    QTRY_VERIFY_WITH_TIMEOUT((window = program.findWindow("Velmorand")) != 0, 20000);
    QByteArray output;
    const QByteArray opened = "velmorand: project demo opened in " + QFile::encodeName(root);
    QTRY_VERIFY_WITH_TIMEOUT((output += process.readAllStandardOutput()).contains(opened), 10000);
    // The project opened: no project manager came up.
    QVERIFY(!program.findWindow("Open Project") && !program.findWindow("Create Project"));

    program.sendDeleteWindow(window);
    QVERIFY(process.waitForFinished(20000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);
    // The detached echo has the program's standard output; it wrote within
    // the pause that follows its start.
    output += process.readAllStandardOutput();
    QVERIFY2(output.contains("velmorand: project demo closed"), output.constData());
    // Saved at close, the root without its trailing "/".
    QCOMPARE(readFile(projectFile),
             "#Velmorand Project File\nRoot:" + QFile::encodeName(root) + "\nModule:generic\n");
}

void TestX11Projects::runOnce(const QString &home)
{
    X11Program program(display, home);
    QVERIFY(program.start({QStringLiteral("--no-splash"), QStringLiteral("demo")}));
    QProcess &process = program.process;
    Window window = 0;
    QTRY_VERIFY_WITH_TIMEOUT((window = program.findWindow("Velmorand")) != 0, 20000);
    QByteArray output;
    QTRY_VERIFY_WITH_TIMEOUT((output += process.readAllStandardOutput()).contains("opened in"),
                             10000);
    program.sendDeleteWindow(window);
    QVERIFY(process.waitForFinished(20000));
    QCOMPARE(process.exitCode(), 0);
}

void TestX11Projects::treeStateSurvivesARun()
{
    QTemporaryDir home;
    QVERIFY(home.isValid());
    const QString root = home.path() + QStringLiteral("/demo");
    QVERIFY(QDir().mkpath(root + QStringLiteral("/src/sub")));
    QVERIFY(QDir().mkpath(root + QStringLiteral("/docs")));
    QVERIFY(QDir().mkpath(home.path() + QStringLiteral("/.velmorand/projects")));
    const QString projectFile = home.path() + QStringLiteral("/.velmorand/projects/demo.velm");
    const QString prefsFile = home.path() + QStringLiteral("/.velmorand/Velmorand");
    // The open folders are what the tree has open, not the stored text: a
    // folder that is gone drops out.
    const QByteArray project = "#Velmorand Project File\nRoot:" + QFile::encodeName(root)
            + "\nModule:generic\n\nOpen Folders:\ndemo/src\ndemo/src/sub\n";
    QVERIFY(writeFile(projectFile, project + "demo/gone\n\n"));
    const QByteArray columns = "Name=310,yes\nSize=70,no\nType=95,yes\nDate=70,yes\n"
                               "Time=60,no\nOwner=66,yes\nRead=12,yes\nWrite=12,yes\n"
                               "Exec=12,no\nLink=85,yes\n";
    QVERIFY(writeFile(prefsFile,
                      "SIZE: 700, 400\nPOSITION: 10, 10\n\ncolumn widths:\n" + columns + "\n"));

    runOnce(home.path());
    QCOMPARE(readFile(projectFile), project + "\n");
    QVERIFY2(readFile(prefsFile).contains("column widths:\n" + columns + "\n"),
             readFile(prefsFile).constData());
    // And once more: the same again.
    runOnce(home.path());
    QCOMPARE(readFile(projectFile), project + "\n");
    QVERIFY(readFile(prefsFile).contains("column widths:\n" + columns + "\n"));
}

QTEST_MAIN(TestX11Projects)
#include "tst_x11_projects.moc"
