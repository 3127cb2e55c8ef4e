// Names in any encoding through the files the navigator reads and writes and
// through /bin/sh: a project file, the preferences and the Open With list
// written and read back keep every byte of a name, an old file holding Latin-1
// bytes opens the same folder, and a module's command reaches the shell with
// the bytes the module holds.
#include "common/encoding.h"
#include "common/globals.h"
#include "encodednames.h"
#include "modules/openwith.h"
#include "navigator/navpreferences.h"
#include "navigator/navshell.h"
#include "navigator/project.h"
#include "recordinglauncher.h"
#include "scriptedprompter.h"
#include "testutil.h"
#include "windowground.h"

#include <QDir>
#include <QtTest>

#include <dirent.h>
#include <sys/stat.h>

namespace {

bool makeFolder(const QByteArray &path)
{
    return ::mkdir(path.constData(), 0777) == 0;
}

bool exists(const QByteArray &path)
{
    struct stat info;
    return ::lstat(path.constData(), &info) == 0;
}

// The names in a folder as the system gives them.
QList<QByteArray> folderBytes(const QByteArray &path)
{
    QList<QByteArray> names;
    if (DIR *dir = ::opendir(path.constData())) {
        while (const dirent *entry = ::readdir(dir)) {
            const QByteArray name(entry->d_name);
            if (name != "." && name != "..")
                names.append(name);
        }
        ::closedir(dir);
    }
    return names;
}

} // namespace

class TestNames : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void projectFileKeepsNames_data() { encodedNamesTable(); }
    void projectFileKeepsNames();
    void preferencesKeepNames_data() { encodedNamesTable(); }
    void preferencesKeepNames();
    void openWithKeepsNames_data() { encodedNamesTable(); }
    void openWithKeepsNames();
    void moduleCommandReachesTheShell_data() { encodedNamesTable(); }
    void moduleCommandReachesTheShell();

private:
    QByteArray homeBytes() const { return toBytes(home->path()); }

    TemporaryHome *home = nullptr;
    QString oldCwd;
    QByteArray oldPath;
    ScriptedPrompter *prompter = nullptr;
};

void TestNames::init()
{
    oldCwd = QDir::currentPath();
    oldPath = qgetenv("PATH");
    home = new TemporaryHome;
    QVERIFY(QDir().mkpath(home->path() + QStringLiteral("/.velmorand/projects")));
    prompter = new ScriptedPrompter;
}

void TestNames::cleanup()
{
    verifyAllAnswered(*prompter);
    delete prompter;
    prompter = nullptr;
    qputenv("PATH", oldPath);
    QDir::setCurrent(oldCwd);
    delete home;
    home = nullptr;
}

void TestNames::projectFileKeepsNames()
{
    QFETCH(QByteArray, name);
    const QByteArray root = homeBytes() + '/' + name;
    QVERIFY(makeFolder(root));

    Project written;
    QVERIFY(written.create(QStringLiteral("p"), fromBytes(root), QStringLiteral("generic")));
    written.setOpenFolders(fromBytes(name + "/sub\n"));
    QVERIFY(written.save());
    const QByteArray file = homeBytes() + "/.velmorand/projects/p.velm";
    const QByteArray text = "#Velmorand Project File\nRoot:" + root
            + "\nModule:generic\n\nOpen Folders:\n" + name + "/sub\n\n";
    QCOMPARE(readFile(fromBytes(file)), text);

    // Read back, the same file opens the same folder: also a file written by
    // hand, or by an older program that wrote Latin-1.
    Project read;
    QVERIFY(read.read(QStringLiteral("p")));
    QCOMPARE(toBytes(read.root()), root);
    QVERIFY(read.rootExists());
    QCOMPARE(toBytes(read.openFolders()), name + "/sub\n");
    QVERIFY(read.save());
    QCOMPARE(readFile(fromBytes(file)), text);
}

void TestNames::preferencesKeepNames()
{
    QFETCH(QByteArray, name);
    NavPreferences written;
    written.read();
    written.helpBrowser = fromBytes("/opt/" + name + "/browser --page");
    QVERIFY(written.write());
    QVERIFY(readFile(written.fileName)
                    .contains("\nhelp browser: /opt/" + name + "/browser --page\n"));

    NavPreferences read;
    read.read();
    QCOMPARE(toBytes(read.helpBrowser), "/opt/" + name + "/browser --page");
}

void TestNames::openWithKeepsNames()
{
    QFETCH(QByteArray, name);
    const QString path = home->path() + QStringLiteral("/OpenWith");
    UserCommandList list;
    list.append(
            UserCommand(fromBytes("Open " + name), fromBytes("/opt/" + name + "/run %s"), true));
    QVERIFY(writeUserCommandList(path, list));
    QCOMPARE(readFile(path), "Open " + name + ", /opt/" + name + "/run %s, Yes\n\n");

    UserCommandList read;
    QCOMPARE(readUserCommandList(path, read), UserCommandsRead::Read);
    QCOMPARE(read.size(), 1);
    QCOMPARE(toBytes(read.constFirst().description()), "Open " + name);
    QCOMPARE(toBytes(read.constFirst().command()), "/opt/" + name + "/run %s");
}

void TestNames::moduleCommandReachesTheShell()
{
    QFETCH(QByteArray, name);
    // The module's "open project:" command creates an entry of that name,
    // written as the bytes the module holds.
    const QByteArray root = homeBytes() + "/root";
    QVERIFY(makeFolder(root));
    QVERIFY(makeFolder(root + "/out"));
    const QString modules = home->path() + QStringLiteral("/modules");
    QVERIFY(QDir().mkpath(modules));
    QVERIFY(writeFile(modules + QStringLiteral("/names.module"),
                      "#Velmorand Module File\n\nfile type definitions:\n<directory>, none, "
                      "none\n\nopen project: touch out/"
                              + name + "\n"));
    QVERIFY(writeFile(home->path() + QStringLiteral("/.velmorand/projects/names.velm"),
                      "#Velmorand Project File\nRoot:" + root + "\nModule:names\n"));

    modulePath = modules + QLatin1Char(':');
    userModulePath.clear();
    WindowGround ground;
    NavShell::setProjectChooser([](bool, QString &) { return false; });
    RecordingLauncher launcher;
    launcher.runsDetached = true;
    auto *shell = new NavShell(qApp, "Velmorand", "names");
    QVERIFY(shell->project()->isOpen());
    QTRY_VERIFY_WITH_TIMEOUT(exists(root + "/out/" + name), 5000);
    QCOMPARE(folderBytes(root + "/out"), QList<QByteArray>{name});
    delete shell;
    NavShell::setProjectChooser(nullptr);
}

QTEST_MAIN(TestNames)
#include "tst_names.moc"
