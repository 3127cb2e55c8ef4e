// The whole workbench on a real X server, wired as the program wires it (the
// application's own launcher) and used as a user would, with the shipped
// generic module: a double click on a C file opens it in an editor window
// coloured by the module's syntax, typed text is saved with Ctrl+S, and a
// second double click raises that window instead of opening another; the
// editor's Find dialog, opened and answered with keys from the X server,
// selects the word. A captured action chosen from a row's right-click menu
// shows its output in the captured-command window, which the Window menu
// lists while it is shown, and Ctrl+A in its input line aborts the command.
#include "../tree/treefixture.h"
#include "app/applauncher.h"
#include "capture/capturedialog.h"
#include "common/launcher.h"
#include "editor/quorshell.h"
#include "textview/colortextwidget.h"

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QtTest>

// Xlib last: its macros clash with Qt's names.
#include "x11util.h"

#include <X11/keysym.h>

class TestX11Workbench : public treefixture::ShellTest
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void doubleClickEditsAFile();
    void capturedActionFromTheMenu();

private:
    // Opens the project "demo" whose root holds the given files.
    void openProject(const QList<QPair<QString, QByteArray>> &files);
    // Double-clicks the row of a path below the root's parent.
    bool doubleClick(const QString &rowPath);
    bool chooseFromMenu(const QString &rowPath, const QString &entry)
    {
        return treefixture::chooseFromMenu(tree, rowPath, entry);
    }
    // The editor windows in the window list.
    QList<QuorShell *> editorWindows() const;

    AppLauncher launcher;
    QString root;
    ListView *tree = nullptr;
};

void TestX11Workbench::init()
{
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    openCase();
    Launcher::install(&launcher);
}

void TestX11Workbench::cleanup()
{
    // Editor windows belong to nobody: close what the case left open.
    for (QuorShell *editor : editorWindows())
        delete editor;
    closeCase();
    Launcher::install(nullptr);
}

void TestX11Workbench::openProject(const QList<QPair<QString, QByteArray>> &files)
{
    root = home->path() + QStringLiteral("/demo");
    QVERIFY(QDir().mkpath(root));
    for (const auto &file : files)
        QVERIFY(writeFile(root + QLatin1Char('/') + file.first, file.second));
    QVERIFY(writeDemoProject(root));
    QVERIFY(showDemoProject());
    tree = shell->projectTree();
}

bool TestX11Workbench::doubleClick(const QString &rowPath)
{
    QTreeWidgetItem *row = tree->findItem(rowPath);
    if (!row)
        return false;
    const QPoint point = treefixture::rowPoint(tree, row);
    // As from a mouse: a press and release, then the second press that
    // makes the double click (QTest's double click brings only that one).
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, point);
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, point);
    return true;
}

QList<QuorShell *> TestX11Workbench::editorWindows() const
{
    QList<QuorShell *> editors;
    for (WindowListItem *item = windowList ? windowList->first() : nullptr; item;
         item = item->next) {
        if (item->kind == EditorWindow)
            if (auto *editor = qobject_cast<QuorShell *>(item->window.data()))
                editors.append(editor);
    }
    return editors;
}

void TestX11Workbench::doubleClickEditsAFile()
{
    const QByteArray source = "int main(void)\n{\n    return 0;\n}\n";
    openProject({{QStringLiteral("hello.c"), source}});

    QVERIFY(doubleClick(QStringLiteral("demo/hello.c")));
    QTRY_COMPARE_WITH_TIMEOUT(editorWindows().size(), 1, 5000);
    QuorShell *editor = editorWindows().first();
    QCOMPARE(editor->filePath(), root + QStringLiteral("/hello.c"));
    QVERIFY(QTest::qWaitForWindowExposed(editor));
    QTRY_VERIFY(!tree->runningAction());

    // The keyword "int" is painted in the module's colour for C keywords.
    ColorTextWidget *text = editor->textWidget();
    QCOMPARE(text->textBytes(), source);
    const QImage painted = text->backingImage();
    bool keywordColour = false;
    for (int y = 0; y < qMin(painted.height(), text->lineHeight()) && !keywordColour; ++y) {
        for (int x = 0; x < qMin(painted.width(), 8 * text->charWidth()); ++x) {
            if (QColor(painted.pixel(x, y)) == QColor(0x22, 0x8b, 0x22)) {
                keywordColour = true;
                break;
            }
        }
    }
    QVERIFY(keywordColour);

    // Typed with real keys, saved with Ctrl+S: the file on disk holds it.
    editor->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(editor));
    text->setFocus();
    QTRY_VERIFY(text->hasFocus());
    QTest::keyClicks(text, QStringLiteral("// hi"));
    QTest::keyClick(text, Qt::Key_Return);
    QTest::keyClick(text, Qt::Key_S, Qt::ControlModifier);
    QTRY_VERIFY(editor->isSaved());
    QFile saved(root + QStringLiteral("/hello.c"));
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QCOMPARE(saved.readAll(), "// hi\n" + source);

    // Ctrl+F from the X server opens Find; the word and Return find it.
    {
        const NextDialogKeys find({XK_r, XK_e, XK_t, XK_u, XK_r, XK_n, XK_Return});
        sendXKey(editor, XK_f, ControlMask);
        QTRY_VERIFY_WITH_TIMEOUT(find.typed(), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(text->selectedText(), QStringLiteral("return"), 10000);
    }
    QCOMPARE(text->cursorLine(), 3);

    // A second double click raises the same window.
    shell->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(shell));
    QVERIFY(doubleClick(QStringLiteral("demo/hello.c")));
    QTRY_VERIFY(QApplication::activeWindow() == editor);
    QCOMPARE(editorWindows().size(), 1);
}

void TestX11Workbench::capturedActionFromTheMenu()
{
    // "Run" of a shell script runs "sh %s" captured; the script prints and
    // then waits for input that never comes.
    openProject({{QStringLiteral("greet.sh"), "echo hello from greet; read answer\n"}});
    CaptureDialog *capture = NavShell::captureDialog();
    QVERIFY(capture);
    QVERIFY(!capture->isVisible());

    QVERIFY(chooseFromMenu(QStringLiteral("demo/greet.sh"), QStringLiteral("Run")));
    QTRY_VERIFY_WITH_TIMEOUT(capture->isVisible(), 5000);
    QVERIFY(QTest::qWaitForWindowExposed(capture));
    const QString echo = QStringLiteral("> cd ") + root + QStringLiteral(";\nsh greet.sh\n");
    QTRY_COMPARE_WITH_TIMEOUT(capture->outputPane()->text(),
                              echo + QStringLiteral("hello from greet\n"), 5000);
    QVERIFY(capture->isBusy());

    // The navigator's Window menu lists the shown window.
    shell->updateWinlist();
    QStringList entries;
    for (QAction *entry : shell->windowMenuPopup()->actions())
        entries.append(entry->text());
    QVERIFY2(entries.contains(capture->windowTitle()), qPrintable(entries.join(u'|')));

    // Ctrl+A from the X server, with the focus in the input line, aborts.
    capture->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(capture));
    capture->inputLine()->setFocus();
    QTRY_VERIFY(capture->inputLine()->hasFocus());
    sendXKey(capture->inputLine(), XK_a, ControlMask);
    QTRY_VERIFY_WITH_TIMEOUT(capture->outputPane()->text().endsWith(QStringLiteral("--abort!\n")),
                             5000);
    QTRY_VERIFY(!capture->isBusy());
    QCOMPARE(capture->inputLine()->text(), QString());
}

QTEST_MAIN(TestX11Workbench)
#include "tst_x11_workbench.moc"
