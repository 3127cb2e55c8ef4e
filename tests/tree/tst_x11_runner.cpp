// The action runner in the main window on a real X server with the shipped
// generic module: a right click on a file pops up its type's menu and the
// chosen entry runs the file (its marker appears); a double click runs the
// default entry; "New File" and "Rename" edit names in place, typed into the
// focused name editor.
#include "common/globals.h"
#include "app/startup.h"
#include "common/pixmaps.h"
#include "common/windowlist.h"
#include "modules/action.h"
#include "navigator/navshell.h"
#include "recordinglauncher.h"
#include "scriptedprompter.h"
#include "tree/listitems.h"
#include "tree/listview.h"
#include "treefixture.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QTemporaryDir>
#include <QtTest>

class TestX11Runner : public treefixture::ShellTest
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void menusAndNamesInPlace();

private:
    bool chooseFromMenu(const QString &rowPath, const QString &entry)
    {
        return treefixture::chooseFromMenu(tree, rowPath, entry);
    }
    // Types text into the focused widget, which must be the name editor.
    bool typeName(const QString &text);

    QString root;
    ListView *tree = nullptr;
    RecordingLauncher *launcher = nullptr;
};

void TestX11Runner::init()
{
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    openCase();
    // Detached commands run for real; captured ones are recorded.
    launcher = new RecordingLauncher;
    launcher->runsDetached = true;
}

void TestX11Runner::cleanup()
{
    closeCase();
    delete launcher;
    launcher = nullptr;
}

bool TestX11Runner::typeName(const QString &text)
{
    if (!QTest::qWaitFor(
                [this] { return tree->inlineEditor() && tree->inlineEditor()->hasFocus(); }, 5000))
        return false;
    QLineEdit *editor = tree->inlineEditor();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(QApplication::focusWidget(), text);
    if (editor->text() != text)
        return false;
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    return true;
}

void TestX11Runner::menusAndNamesInPlace()
{
    root = home->path() + QStringLiteral("/demo");
    QVERIFY(QDir().mkpath(root + QStringLiteral("/src")));
    QVERIFY(writeFile(root + QStringLiteral("/runme"),
                      "#!/bin/sh\ntouch \"$(basename \"$0\").ran\"\n"));
    QVERIFY(QFile::setPermissions(root + QStringLiteral("/runme"),
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    QVERIFY(writeFile(root + QStringLiteral("/notes.txt"), "x\n"));
    QVERIFY(writeDemoProject(root, "\nOpen Folders:\n\n"));
    QVERIFY(showDemoProject());
    tree = shell->projectTree();

    // Right click, "Run Detached": the program runs in its folder.
    QVERIFY(chooseFromMenu(QStringLiteral("demo/runme"), QStringLiteral("Run Detached")));
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(root + QStringLiteral("/runme.ran")), 5000);
    QTRY_VERIFY(!tree->runningAction());

    // A double click runs the default entry ("Run", captured).
    launcher->captured.clear();
    const QPoint runme = treefixture::rowPoint(tree, tree->findItem(QStringLiteral("demo/runme")));
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, runme);
    QTRY_COMPARE(launcher->captured.size(), 1);
    QCOMPARE(QStringLiteral("cd ") + launcher->captured.at(0).folder + QLatin1Char(';')
                     + launcher->captured.at(0).command,
             QStringLiteral("cd ") + root + QStringLiteral(";./runme"));
    QTRY_VERIFY(!tree->runningAction());

    // "New File" on a folder: the name is typed in place.
    QVERIFY(chooseFromMenu(QStringLiteral("demo/src"), QStringLiteral("New File")));
    QVERIFY(typeName(QStringLiteral("fresh.c")));
    QTRY_VERIFY(!tree->runningAction());
    QVERIFY(QFileInfo(root + QStringLiteral("/src/fresh.c")).isFile());
    QVERIFY(tree->findItem(QStringLiteral("demo/src/fresh.c")));
    QVERIFY(!tree->isEditing());

    // "Rename" on a file.
    QVERIFY(chooseFromMenu(QStringLiteral("demo/notes.txt"), QStringLiteral("Rename")));
    QTRY_VERIFY(tree->inlineEditor());
    QCOMPARE(tree->inlineEditor()->text(), QStringLiteral("notes.txt"));
    QVERIFY(typeName(QStringLiteral("renamed.txt")));
    QTRY_VERIFY(!tree->runningAction());
    QVERIFY(QFile::exists(root + QStringLiteral("/renamed.txt")));
    QVERIFY(!QFile::exists(root + QStringLiteral("/notes.txt")));
    QVERIFY(tree->findItem(QStringLiteral("demo/renamed.txt")));
    QVERIFY(!tree->findItem(QStringLiteral("demo/notes.txt")));
    QVERIFY(prompter->asked.isEmpty());
}

QTEST_MAIN(TestX11Runner)
#include "tst_x11_runner.moc"
