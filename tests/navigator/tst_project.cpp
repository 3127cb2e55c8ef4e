// The project record and its files: reading (table of file texts), the saved
// format, the "Create Project" question, creating, removing and the names that
// are refused.
#include "navigator/project.h"
#include "scriptedprompter.h"
#include "testutil.h"

#include <QDir>
#include <QFile>
#include <QtTest>

// Each test runs against a fresh temporary home with a projects folder inside it. Two environment
// variables are set: VELM_ROOT, which holds an absolute path, and VELM_REL, which holds a relative
// one.
class TestProject : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void read_data();
    void read();
    void readMakesProjectsFolderCurrent();
    void saveFormat_data();
    void saveFormat();
    void saveTwiceWritesSameFile();
    void rootBlanksSurviveSave_data();
    void rootBlanksSurviveSave();
    void saveMissingRoot_data();
    void saveMissingRoot();
    void saveFailures();
    void create_data();
    void create();
    void createAfterRead();
    void remove();
    void namesRefused_data();
    void namesRefused();
    void expandedRoot_data();
    void expandedRoot();

private:
    // The folder project files live in; relative roots in the expected values resolve against it.
    QString projects() const { return home->path() + QStringLiteral("/.velmorand/projects"); }
    // A project named "demo" is stored as "demo.velm" in the projects folder.
    QString projectFile(const QString &name) const
    {
        return projects() + QLatin1Char('/') + name + QStringLiteral(".velm");
    }
    // "<projects>" and "<home>" in expected texts stand for the real folders.
    QString place(QString text) const
    {
        return text.replace(QStringLiteral("<projects>"), projects())
                .replace(QStringLiteral("<home>"), home->path());
    }

    TemporaryHome *home = nullptr;
    // Reading a project changes the working directory (see readMakesProjectsFolderCurrent), so
    // cleanup restores this value.
    QString oldCwd;
    ScriptedPrompter *prompter = nullptr;
};

void TestProject::init()
{
    oldCwd = QDir::currentPath();
    home = new TemporaryHome;
    // The projects folder exists before every test; saveFailures replaces it with a plain file.
    QVERIFY(QDir().mkpath(projects()));
    // VELM_ROOT expands to an absolute folder, the temporary home. VELM_REL expands to the
    // relative "sub", which is resolved against the projects folder.
    qputenv("VELM_ROOT", QFile::encodeName(home->path()));
    qputenv("VELM_REL", "sub");
    prompter = new ScriptedPrompter;
}

void TestProject::cleanup()
{
    // Any failure the prompter recorded during the test fails it here, with the recorded texts as
    // the message.
    QVERIFY2(prompter->failures.isEmpty(), qPrintable(prompter->failures.join(u'\n')));
    delete prompter;
    prompter = nullptr;
    qunsetenv("VELM_ROOT");
    qunsetenv("VELM_REL");
    QDir::setCurrent(oldCwd);
    delete home;
}

void TestProject::read_data()
{
    // Each row writes a file, reads it back under the given name and states whether the read
    // succeeds, with the expected root, module and open-folder text.
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("root");
    QTest::addColumn<QString>("module");
    QTest::addColumn<QString>("openFolders");

    const QString demo = QStringLiteral("demo");
    // The file is always written as "demo.velm". The name column chooses what is read: "demo.velm"
    // shows that the extension may be given, and "other" reads a file that does not exist.
    QTest::newRow("plain") << QByteArray("#Velmorand Project File\nRoot:/src/app\nModule:generic\n")
                           << demo << true << QStringLiteral("/src/app")
                           << QStringLiteral("generic") << QString();
    QTest::newRow("name with extension")
            << QByteArray("#Velmorand Project File\nRoot:/a\nModule:m\n")
            << QStringLiteral("demo.velm") << true << QStringLiteral("/a") << QStringLiteral("m")
            << QString();
    // Keys match in any case, and blanks around the value are stripped. A relative root such as
    // "src" is taken against the projects folder, giving "<projects>/src".
    QTest::newRow("keys in another case, blanks")
            << QByteArray("#Velmorand Project File\nroot: src \nMODULE:  generic\n") << demo << true
            << QStringLiteral("<projects>/src") << QStringLiteral("generic") << QString();
    // ".." is collapsed: the projects folder's parent is .velmorand, so "../work" becomes
    // "<home>/.velmorand/work".
    QTest::newRow("relative root with ..")
            << QByteArray("#Velmorand Project File\nRoot:../work\nModule:m\n") << demo << true
            << QStringLiteral("<home>/.velmorand/work") << QStringLiteral("m") << QString();
    // Without a Root line, the root is the projects folder itself.
    QTest::newRow("no root line") << QByteArray("#Velmorand Project File\nModule:m\n") << demo
                                  << true << QStringLiteral("<projects>") << QStringLiteral("m")
                                  << QString();
    // A root starting with a variable that expands to an absolute path is stored unexpanded.
    QTest::newRow("variable root kept as written")
            << QByteArray("#Velmorand Project File\nRoot:$VELM_ROOT/src\nModule:m\n") << demo
            << true << QStringLiteral("$VELM_ROOT/src") << QStringLiteral("m") << QString();
    // When the variable expands to a relative path, the root is prefixed with the projects folder
    // while the variable text is kept.
    QTest::newRow("variable root expanding to a relative path")
            << QByteArray("#Velmorand Project File\nRoot:$VELM_REL/src\nModule:m\n") << demo << true
            << QStringLiteral("<projects>/$VELM_REL/src") << QStringLiteral("m") << QString();
    // A trailing slash is dropped, but the root "/" stays as it is.
    QTest::newRow("trailing slash dropped")
            << QByteArray("#Velmorand Project File\nRoot:/src/app/\nModule:m\n") << demo << true
            << QStringLiteral("/src/app") << QStringLiteral("m") << QString();
    QTest::newRow("root /") << QByteArray("#Velmorand Project File\nRoot:/\nModule:m\n") << demo
                            << true << QStringLiteral("/") << QStringLiteral("m") << QString();
    // The Open Folders block is read line by line up to the first blank line, and each line keeps
    // its "\n".
    QTest::newRow("open folders") << QByteArray(
            "#Velmorand Project File\nRoot:/r\nModule:m\n\nOpen Folders:\nr/a\nr/a/"
            "b\n\n") << demo << true
                                  << QStringLiteral("/r") << QStringLiteral("m")
                                  << QStringLiteral("r/a\nr/a/b\n");
    QTest::newRow("open folders up to the first blank line")
            << QByteArray("#Velmorand Project File\nRoot:/r\nModule:m\n\nOpen Folders:\nr/a\n\nr/"
                          "b\n")
            << demo << true << QStringLiteral("/r") << QStringLiteral("m")
            << QStringLiteral("r/a\n");
    // A key counts at the start of a line only (after blanks, in any case),
    // where every written file has it: a value holding a key's words stays a
    // value.
    QTest::newRow("key inside another line is no key")
            << QByteArray("#Velmorand Project File\n# old Root: was elsewhere\nRoot:/r\nModule:m\n")
            << demo << true << QStringLiteral("/r") << QStringLiteral("m") << QString();
    // The root's value runs to the end of its line even when it holds the words "Module:".
    QTest::newRow("root holding the words of another key")
            << QByteArray("#Velmorand Project File\nRoot:/src/kernel Module: v2\nModule:generic\n\n"
                          "Open Folders:\nkernel Module: v2/a\n\n")
            << demo << true << QStringLiteral("/src/kernel Module: v2") << QStringLiteral("generic")
            << QStringLiteral("kernel Module: v2/a\n");
    QTest::newRow("keys after blanks, in another case")
            << QByteArray("#Velmorand Project File\n  root: /r\n\tMODULE: m\n") << demo << true
            << QStringLiteral("/r") << QStringLiteral("m") << QString();
    // The header must match exactly: a CR before its line end, or a different case, makes the read
    // fail.
    QTest::newRow("CR in the header line")
            << QByteArray("#Velmorand Project File\r\nRoot:/r\r\nModule:m\r\n") << demo << false
            << QString() << QString() << QString();
    QTest::newRow("header in another case")
            << QByteArray("#velmorand project file\nRoot:/r\nModule:m\n") << demo << false
            << QString() << QString() << QString();
    // Nothing after the header, or a header with no line end, also fails, although a file with a
    // Module line and no Root line is accepted.
    QTest::newRow("header only") << QByteArray("#Velmorand Project File\n") << demo << false
                                 << QString() << QString() << QString();
    QTest::newRow("header without line end") << QByteArray("#Velmorand Project File") << demo
                                             << false << QString() << QString() << QString();
    QTest::newRow("empty file") << QByteArray() << demo << false << QString() << QString()
                                << QString();
    // "-" writes no file, so "other" finds nothing; an empty name fails as well.
    QTest::newRow("missing file") << QByteArray("-") << QStringLiteral("other") << false
                                  << QString() << QString() << QString();
    QTest::newRow("empty name") << QByteArray("-") << QString() << false << QString() << QString()
                                << QString();
}

void TestProject::read()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, name);
    QFETCH(bool, ok);
    QFETCH(QString, root);
    QFETCH(QString, module);
    QFETCH(QString, openFolders);
    // Only the rows with real content get a file.
    if (content != "-")
        QVERIFY(writeFile(projectFile(QStringLiteral("demo")), content));

    Project project;
    QCOMPARE(project.read(name), ok);
    QCOMPARE(project.isOpen(), ok);
    if (!ok) {
        // A failed read leaves no name and no root behind.
        QVERIFY(project.name().isEmpty() && project.root().isEmpty());
        return;
    }
    QCOMPARE(project.name(), name);
    // place swaps in the real folders, which exist only at run time.
    QCOMPARE(project.root(), place(root));
    QCOMPARE(project.module(), module);
    QCOMPARE(project.openFolders(), openFolders);
}

void TestProject::readMakesProjectsFolderCurrent()
{
    QVERIFY(writeFile(projectFile(QStringLiteral("demo")),
                      "#Velmorand Project File\nRoot:/r\nModule:m\n"));
    // Starting from the filesystem root shows the change comes from read() itself.
    QDir::setCurrent(QDir::rootPath());
    Project project;
    QVERIFY(project.read(QStringLiteral("demo")));
    // Compared with the canonical path because the temporary home may be reached through a link,
    // and currentPath reports the resolved folder.
    QCOMPARE(QDir::currentPath(), QDir(projects()).canonicalPath());
}

void TestProject::saveFormat_data()
{
    QTest::addColumn<QString>("openFolders");
    QTest::addColumn<QByteArray>("expected");
    // The Open Folders block, with its blank line before and after, is written only when there are
    // open folders.
    QTest::newRow("no open folders")
            << QString() << QByteArray("#Velmorand Project File\nRoot:<root>\nModule:generic\n");
    QTest::newRow("two open folders")
            << QStringLiteral("a\na/b\n")
            << QByteArray("#Velmorand Project File\nRoot:<root>\nModule:generic\n\nOpen "
                          "Folders:\na\na/b\n\n");
}

void TestProject::saveFormat()
{
    QFETCH(QString, openFolders);
    QFETCH(QByteArray, expected);
    Project project;
    project.setName(QStringLiteral("demo"));
    project.setRoot(home->path());
    project.setModule(QStringLiteral("generic"));
    project.setOpenFolders(openFolders);
    QVERIFY(project.save());
    // The root is written in the file-name encoding of the local system.
    QCOMPARE(readFile(projectFile(QStringLiteral("demo"))),
             expected.replace("<root>", QFile::encodeName(home->path())));
    // Saving changes nothing in the record.
    QCOMPARE(project.root(), home->path());
    QCOMPARE(project.openFolders(), openFolders);
    QVERIFY(prompter->asked.isEmpty());
    // Nothing is left behind but the project file.
    QCOMPARE(QDir(projects()).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("demo.velm")});
}

void TestProject::saveTwiceWritesSameFile()
{
    // A root given as a variable survives read and save unexpanded, and the file comes back byte
    // for byte, twice over.
    const QByteArray content = "#Velmorand Project File\nRoot:$VELM_ROOT\nModule:generic\n\nOpen "
                               "Folders:\nx\nx/y\n\n";
    QVERIFY(writeFile(projectFile(QStringLiteral("demo")), content));
    Project project;
    QVERIFY(project.read(QStringLiteral("demo")));
    QVERIFY(project.save());
    QCOMPARE(readFile(projectFile(QStringLiteral("demo"))), content);
    Project again;
    QVERIFY(again.read(QStringLiteral("demo")));
    QVERIFY(again.save());
    QCOMPARE(readFile(projectFile(QStringLiteral("demo"))), content);
}

void TestProject::rootBlanksSurviveSave_data()
{
    QTest::addColumn<QString>("root");
    // Roots with a blank at either end, or made of a blank only, each of which the reader's
    // stripping would otherwise alter.
    QTest::newRow("trailing blank") << QStringLiteral("<home>/a ");
    QTest::newRow("trailing tab") << QStringLiteral("<home>/a\t");
    QTest::newRow("trailing no-break space") << QStringLiteral("<home>/a\u00a0");
    QTest::newRow("relative, leading blank") << QStringLiteral(" a");
    QTest::newRow("only a blank") << QStringLiteral(" ");
}

// The reader strips blanks around the value of "Root:"; a root that begins or
// ends with one still names the same folder after a save and a read, and then
// stays as it is.
void TestProject::rootBlanksSurviveSave()
{
    QFETCH(QString, root);
    root = place(root);
    // The expected folder is worked out before saving and created, so save asks no question about
    // a missing root.
    const QString folder = Project::expandedRoot(root);
    QVERIFY(QDir().mkpath(folder));
    Project project;
    project.setName(QStringLiteral("demo"));
    project.setRoot(root);
    project.setModule(QStringLiteral("m"));
    QVERIFY(project.save());

    Project again;
    QVERIFY(again.read(QStringLiteral("demo")));
    // After one save and read, the root may be written differently but must still expand to the
    // same folder.
    QCOMPARE(Project::expandedRoot(again.root()), folder);
    QVERIFY(again.save());
    Project third;
    QVERIFY(third.read(QStringLiteral("demo")));
    // From the second save on, the root reads back unchanged.
    QCOMPARE(third.root(), again.root());
}

void TestProject::saveMissingRoot_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("saved");
    QTest::newRow("Create") << QStringLiteral("Create") << true;
    QTest::newRow("Cancel") << QStringLiteral("Cancel") << false;
}

void TestProject::saveMissingRoot()
{
    QFETCH(QString, answer);
    QFETCH(bool, saved);
    // The old file must survive untouched when the question is cancelled.
    const QByteArray former = "#Velmorand Project File\nRoot:/elsewhere\nModule:old\n";
    QVERIFY(writeFile(projectFile(QStringLiteral("demo")), former));
    const QString root = home->path() + QStringLiteral("/newroot");

    Project project;
    project.setName(QStringLiteral("demo"));
    project.setRoot(root);
    project.setModule(QStringLiteral("generic"));
    // The root does not exist, so save asks once whether to create it.
    prompter->answerMessage(answer);
    QCOMPARE(project.save(), saved);

    QCOMPARE(prompter->asked.size(), 1);
    const Prompter::Message &box = prompter->asked.constFirst().message;
    QCOMPARE(box.icon, Prompter::Information);
    QCOMPARE(box.caption, QStringLiteral("Create Project"));
    QCOMPARE(box.text,
             QStringLiteral("The folder <") + root
                     + QStringLiteral("> does not exist.\nDo you wish to create it?"));
    QCOMPARE(box.buttons, (QStringList{QStringLiteral("Create"), QStringLiteral("Cancel")}));
    // Cancel, at index 1, is the default button, and there is no escape button.
    QCOMPARE(box.defaultButton, 1);
    QCOMPARE(box.escapeButton, -1);
    // The folder is made only on Create, and only then is the file replaced.
    QCOMPARE(QFileInfo(root).isDir(), saved);
    QCOMPARE(readFile(projectFile(QStringLiteral("demo"))),
             saved ? QByteArray("#Velmorand Project File\nRoot:") + QFile::encodeName(root)
                             + "\nModule:generic\n"
                   : former);
}

void TestProject::saveFailures()
{
    Project empty;
    // A record with no name, root or module is refused.
    QVERIFY(!empty.save()); // not loaded

    // A root whose parent is missing cannot be made.
    Project project;
    project.setName(QStringLiteral("demo"));
    const QString root = home->path() + QStringLiteral("/no/such");
    project.setRoot(root);
    project.setModule(QStringLiteral("m"));
    // The first answer accepts creating the folder; the second closes the critical box that
    // reports the creation failed.
    prompter->answerMessage(QStringLiteral("Create"));
    prompter->answerMessage(QStringLiteral("OK"));
    QVERIFY(!project.save());
    QCOMPARE(prompter->messageLog().last(),
             QStringLiteral("Critical|Create Project|The folder <") + root
                     + QStringLiteral("> could not be created.|OK"));
    // When the root cannot be made, no project file is written.
    QVERIFY(!QFileInfo::exists(projectFile(QStringLiteral("demo"))));

    // The projects folder cannot take the file.
    project.setRoot(home->path());
    // A plain file takes the projects folder's place, so save must fail and leave that file's
    // contents alone.
    QVERIFY(QDir(projects()).removeRecursively());
    QVERIFY(writeFile(projects(), "not a folder"));
    QVERIFY(!project.save());
    QCOMPARE(readFile(projects()), QByteArray("not a folder"));
}

void TestProject::create_data()
{
    QTest::addColumn<bool>("rootThere");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("created");
    // An existing root asks nothing; a missing one asks once, and only Create lets the project be
    // made.
    QTest::newRow("root exists") << true << QString() << true;
    QTest::newRow("missing root, Create") << false << QStringLiteral("Create") << true;
    QTest::newRow("missing root, Cancel") << false << QStringLiteral("Cancel") << false;
}

void TestProject::create()
{
    QFETCH(bool, rootThere);
    QFETCH(QString, answer);
    QFETCH(bool, created);
    const QString root = home->path() + QStringLiteral("/tree");
    if (rootThere)
        QVERIFY(QDir().mkdir(root));
    if (!answer.isEmpty())
        prompter->answerMessage(answer);

    Project project;
    // Typed with a trailing "/": stored without it.
    QCOMPARE(project.create(QStringLiteral("demo"), root + QLatin1Char('/'),
                            QStringLiteral("generic")),
             created);
    // One question at most: the folder made for it is not asked about again.
    QCOMPARE(prompter->asked.size(), rootThere ? 0 : 1);
    // On success the project is open and its folder exists; on Cancel neither holds.
    QCOMPARE(project.isOpen(), created);
    QCOMPARE(QFileInfo(root).isDir(), created);
    // A refused create leaves the root empty and writes no file.
    if (!created) {
        QVERIFY(project.root().isEmpty());
        QVERIFY(!QFileInfo::exists(projectFile(QStringLiteral("demo"))));
        return;
    }
    QCOMPARE(project.root(), root);
    QCOMPARE(project.module(), QStringLiteral("generic"));
    // A new project's file holds only the header, Root and Module lines.
    QCOMPARE(readFile(projectFile(QStringLiteral("demo"))),
             "#Velmorand Project File\nRoot:" + QFile::encodeName(root) + "\nModule:generic\n");

    // Any empty field: refused without a word.
    Project other;
    QVERIFY(!other.create(QStringLiteral("x"), QString(), QStringLiteral("m")));
    QVERIFY(!other.create(QStringLiteral("x"), root, QString()));
    // The two empty-field refusals add no question, so the count is still the one from above.
    QCOMPARE(prompter->asked.size(), rootThere ? 0 : 1);
}

void TestProject::createAfterRead()
{
    QVERIFY(writeFile(projectFile(QStringLiteral("demo")),
                      "#Velmorand Project File\nRoot:/r\nModule:m\n\nOpen Folders:\nr/a\n\n"));
    Project project;
    QVERIFY(project.read(QStringLiteral("demo")));
    // The new project does not inherit the open folders of the one read before.
    QVERIFY(project.create(QStringLiteral("other"), home->path(), QStringLiteral("generic")));
    // The open folders are cleared, so the file written for "other" has no Open Folders block.
    QVERIFY(project.openFolders().isEmpty());
    QCOMPARE(readFile(projectFile(QStringLiteral("other"))),
             "#Velmorand Project File\nRoot:" + QFile::encodeName(home->path())
                     + "\nModule:generic\n");
}

void TestProject::remove()
{
    QVERIFY(writeFile(projectFile(QStringLiteral("demo")),
                      "#Velmorand Project File\nRoot:/r\nModule:m\n"));
    Project project;
    QVERIFY(project.read(QStringLiteral("demo")));
    // The name may carry the ".velm" extension; a successful remove also clears the loaded record.
    QVERIFY(project.remove(QStringLiteral("demo.velm")));
    QVERIFY(!QFileInfo::exists(projectFile(QStringLiteral("demo"))));
    QVERIFY(!project.isOpen() && project.root().isEmpty() && project.module().isEmpty());

    project.setName(QStringLiteral("kept"));
    // Removing a project with no file fails and keeps the record's name.
    QVERIFY(!project.remove(QStringLiteral("demo")));
    QCOMPARE(project.name(), QStringLiteral("kept"));

    // A link is removed, never its target.
    const QString target = home->path() + QStringLiteral("/target.velm");
    QVERIFY(writeFile(target, "#Velmorand Project File\nRoot:/r\nModule:m\n"));
    // A link inside the projects folder points at a file outside it.
    QVERIFY(QFile::link(target, projectFile(QStringLiteral("linked"))));
    QVERIFY(project.remove(QStringLiteral("linked")));
    QVERIFY(!QFileInfo(projectFile(QStringLiteral("linked"))).isSymLink());
    QVERIFY(QFileInfo::exists(target));
}

void TestProject::namesRefused_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("slash") << QStringLiteral("../outside");
    QTest::newRow("sub folder") << QStringLiteral("a/b");
    QTest::newRow("dot") << QStringLiteral(".");
    QTest::newRow("dot dot") << QStringLiteral("..");
}

void TestProject::namesRefused()
{
    QFETCH(QString, name);
    // The same critical box, with one OK answer queued for each, is expected from create, remove
    // and save.
    const QString message = QStringLiteral("Critical|Project Name|The project name <") + name
            + QStringLiteral("> is not valid.\nA project name must not be empty, contain \"/\" or "
                             "be \".\" or \"..\".|OK");
    // These files sit outside the projects folder, where a refused name could otherwise lead; both
    // must still exist at the end.
    QVERIFY(writeFile(home->path() + QStringLiteral("/.velmorand/outside.velm"),
                      "#Velmorand Project File\nRoot:/r\nModule:m\n"));
    QVERIFY(writeFile(home->path() + QStringLiteral("/.velmorand/.velm"),
                      "#Velmorand Project File\nRoot:/r\nModule:m\n"));

    QString path = QStringLiteral("unchanged");
    // The refused name yields false and clears the out path, so no caller can use an old value.
    QVERIFY(!Project::filePath(name, path));
    QVERIFY(path.isEmpty());
    Project project;
    // read() refuses without asking anything.
    QVERIFY(!project.read(name)); // the caller reports it
    QVERIFY(prompter->asked.isEmpty());

    prompter->answerMessage(QStringLiteral("OK"));
    QVERIFY(!project.create(name, home->path(), QStringLiteral("m")));
    prompter->answerMessage(QStringLiteral("OK"));
    QVERIFY(!project.remove(name));
    project.setName(name);
    project.setRoot(home->path());
    project.setModule(QStringLiteral("m"));
    prompter->answerMessage(QStringLiteral("OK"));
    QVERIFY(!project.save());
    QCOMPARE(prompter->messageLog(), (QStringList{message, message, message}));
    // Nothing outside the projects folder was touched.
    QVERIFY(QFileInfo::exists(home->path() + QStringLiteral("/.velmorand/outside.velm")));
    QVERIFY(QFileInfo::exists(home->path() + QStringLiteral("/.velmorand/.velm")));
    // The projects folder must still be empty, and no folder "a" may appear beside it.
    QVERIFY(QDir(projects()).isEmpty());
    QVERIFY(!QFileInfo::exists(home->path() + QStringLiteral("/.velmorand/a")));
}

void TestProject::expandedRoot_data()
{
    QTest::addColumn<QString>("root");
    QTest::addColumn<QString>("expanded");
    QTest::newRow("absolute") << QStringLiteral("/a/b") << QStringLiteral("/a/b");
    QTest::newRow("trailing slash") << QStringLiteral("/a/b/") << QStringLiteral("/a/b");
    // Unlike read(), expandedRoot expands variables. A relative result is placed under the
    // projects folder: "$VELM_REL/x" becomes "<projects>/sub/x".
    QTest::newRow("variable") << QStringLiteral("$VELM_ROOT/x") << QStringLiteral("<home>/x");
    QTest::newRow("relative variable")
            << QStringLiteral("$VELM_REL/x") << QStringLiteral("<projects>/sub/x");
    // ".." collapses, so "x/../y" becomes "<projects>/y", while "/" stays as it is.
    QTest::newRow("relative") << QStringLiteral("x/../y") << QStringLiteral("<projects>/y");
    QTest::newRow("root") << QStringLiteral("/") << QStringLiteral("/");
}

void TestProject::expandedRoot()
{
    QFETCH(QString, root);
    QFETCH(QString, expanded);
    QDir::setCurrent(QDir::rootPath()); // the working directory plays no part
    QCOMPARE(Project::expandedRoot(root), place(expanded));
}

QTEST_MAIN(TestProject)
#include "tst_project.moc"
