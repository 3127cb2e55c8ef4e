// Editor windows opened from the project tree, on a real X server under a
// window manager that prevents focus stealing (openbox, started here): with
// one editor open and the navigator clicked, a double click on another file
// whose window is made on the second press (the release comes after, as from
// a real mouse) brings the new editor to the front, active, with the keys
// going into its text. And the name such a window gives the window manager
// for its icon: the file's bare name, as bytes and as UTF-8 (the main
// window's is the program's name, in both as well).
//
// The pointer and the keys go through the XTest extension; the test runs
// alone (see tests/CMakeLists.txt), since it moves the pointer and runs a
// window manager on the display that the x11 tests share.
#include "../tree/treefixture.h"
#include "app/applauncher.h"
#include "app/x11decoration.h"
#include "common/launcher.h"
#include "common/x11display.h"
#include "editor/quorshell.h"
#include "textview/colortextwidget.h"

#include <QApplication>
#include <QPointer>
#include <QStyleHints>
#include <QtTest>

// Xlib last: its macros clash with Qt's names.
#include "x11util.h"

#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {

// The X server's time of the button releases that Qt hands to widgets while
// this lives (the last one).
class ReleaseTime : public QObject
{
public:
    ReleaseTime() { qApp->installEventFilter(this); }
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonRelease)
            time = static_cast<QMouseEvent *>(event)->timestamp();
        return false;
    }

    quint64 time = 0;
};

} // namespace

class TestX11NewWindows : public treefixture::ShellTest
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void editorFromTheTreeTakesTheFocus();
    void iconNames();

private:
    // Opens the project "demo" whose root holds the given files, in a main
    // window decorated as the program decorates its own.
    void openProject(const QStringList &files);
    // The pointer onto the row of that path, through the X server.
    bool pointAt(const QString &rowPath);
    // A press (down) or release of the left button through the X server;
    // false when Qt has not seen it within five seconds.
    bool button(bool down);
    // A pause longer than a double click's time, as a user makes between two
    // gestures: the next press makes no double click with the last one.
    static void pause()
    {
        QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 100);
    }
    // The editor window on the file of that name in the root; null when none.
    QuorShell *editorOn(const QString &name) const;
    // _NET_WM_USER_TIME of a window, where the window keeps it; -1 when none.
    long userTime(QWidget *window) const
    {
        const Window id = Window(window->winId());
        const Window keeper = windowProperty(display, id, "_NET_WM_USER_TIME_WINDOW");
        return cardinalProperty(display, keeper ? keeper : id, "_NET_WM_USER_TIME");
    }
    Window activeWindow() const
    {
        return windowProperty(display, DefaultRootWindow(display), "_NET_ACTIVE_WINDOW");
    }

    Display *display = nullptr;
    WindowManager windowManager;
    AppLauncher launcher;
    QString root;
    ListView *tree = nullptr;
};

void TestX11NewWindows::initTestCase()
{
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    display = x11Display();
    QVERIFY(display);
    int event = 0;
    int error = 0;
    int major = 0;
    int minor = 0;
    QVERIFY2(XTestQueryExtension(display, &event, &error, &major, &minor),
             "the X server has no XTest extension");
    QVERIFY2(windowManager.start(display),
             "openbox did not start (scripts/install-deps.sh installs it)");
}

void TestX11NewWindows::cleanupTestCase()
{
    windowManager.stop();
}

void TestX11NewWindows::init()
{
    openCase();
    Launcher::install(&launcher);
}

void TestX11NewWindows::cleanup()
{
    // Editor windows belong to nobody: close what the case left open (their
    // menus are top-level widgets too, and go with them).
    QList<QPointer<QuorShell>> editors;
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (auto *editor = qobject_cast<QuorShell *>(window))
            editors.append(editor);
    }
    qDeleteAll(editors);
    closeCase();
    Launcher::install(nullptr);
}

void TestX11NewWindows::openProject(const QStringList &files)
{
    root = home->path() + QStringLiteral("/demo");
    QVERIFY(treefixture::makeEntries(root, files));
    QVERIFY(writeDemoProject(root));
    QVERIFY(showDemoProject());
    // Its own window group, as the program gives it.
    decorateMainWindow(shell, 0, nullptr, QPixmap());
    tree = shell->projectTree();
}

bool TestX11NewWindows::pointAt(const QString &rowPath)
{
    QTreeWidgetItem *row = tree->findItem(rowPath);
    if (!row)
        return false;
    const QPoint point = tree->viewport()->mapToGlobal(treefixture::rowPoint(tree, row));
    XTestFakeMotionEvent(display, -1, point.x(), point.y(), CurrentTime);
    XFlush(display);
    return QTest::qWaitFor([&] { return QCursor::pos() == point; }, 5000);
}

bool TestX11NewWindows::button(bool down)
{
    XTestFakeButtonEvent(display, 1, down ? True : False, CurrentTime);
    XFlush(display);
    return QTest::qWaitFor(
            [down] { return bool(QGuiApplication::mouseButtons() & Qt::LeftButton) == down; },
            5000);
}

QuorShell *TestX11NewWindows::editorOn(const QString &name) const
{
    const QString path = root + QLatin1Char('/') + name;
    for (QWidget *window : QApplication::topLevelWidgets()) {
        auto *editor = qobject_cast<QuorShell *>(window);
        if (editor && editor->filePath() == path)
            return editor;
    }
    return nullptr;
}

void TestX11NewWindows::editorFromTheTreeTakesTheFocus()
{
    openProject({QStringLiteral("a.c"), QStringLiteral("b.c")});

    // One editor open, as the user left it.
    QVERIFY(pointAt(QStringLiteral("demo/a.c")));
    pause();
    QVERIFY(button(true));
    QVERIFY(button(false));
    QVERIFY(button(true));
    QVERIFY(button(false));
    QTRY_VERIFY_WITH_TIMEOUT(editorOn(QStringLiteral("a.c")), 5000);
    QuorShell *first = editorOn(QStringLiteral("a.c"));
    QVERIFY(QTest::qWaitForWindowExposed(first));
    QTRY_VERIFY(!tree->runningAction());

    // A click in the navigator: it has the focus.
    pause();
    QVERIFY(button(true));
    QVERIFY(button(false));
    QTRY_COMPARE_WITH_TIMEOUT(activeWindow(), Window(shell->winId()), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(QApplication::activeWindow() == shell, 5000);

    // A double click on the other file, whose window is made on the second
    // press and shown before the release follows, as a user's is.
    QVERIFY(pointAt(QStringLiteral("demo/b.c")));
    pause();
    QVERIFY(button(true));
    QVERIFY(button(false));
    QVERIFY(button(true));
    QTRY_VERIFY_WITH_TIMEOUT(editorOn(QStringLiteral("b.c")), 5000);
    QuorShell *second = editorOn(QStringLiteral("b.c"));
    QVERIFY(QTest::qWaitForWindowExposed(second));
    ReleaseTime release;
    QVERIFY(button(false));
    QVERIFY(release.time);

    // In front and active, its user time not older than the release.
    QTRY_COMPARE_WITH_TIMEOUT(activeWindow(), Window(second->winId()), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(userTime(second) >= qint64(release.time), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(QApplication::activeWindow() == second, 5000);
    ColorTextWidget *text = second->textWidget();
    QTRY_VERIFY(text->hasFocus());

    // The next key typed goes into the new editor's text.
    const KeyCode x = XKeysymToKeycode(display, XK_x);
    XTestFakeKeyEvent(display, x, True, CurrentTime);
    XTestFakeKeyEvent(display, x, False, CurrentTime);
    XFlush(display);
    QTRY_COMPARE_WITH_TIMEOUT(text->textBytes(), QByteArray("xx\n"), 5000);
    QCOMPARE(first->textWidget()->textBytes(), QByteArray("x\n"));
}

void TestX11NewWindows::iconNames()
{
    const QString name = QStringLiteral("na\u00efve.c");
    openProject({name});
    tree->openInEditor(root, name);
    QuorShell *editor = editorOn(name);
    QVERIFY(editor);
    QVERIFY(QTest::qWaitForWindowExposed(editor));
    const Window window = Window(editor->winId());
    QCOMPARE(textProperty(display, window, "WM_ICON_NAME"), name.toUtf8());
    QCOMPARE(textProperty(display, window, "_NET_WM_ICON_NAME"), name.toUtf8());
    // The main window's, which the program sets itself, in both too.
    const Window navigator = Window(shell->winId());
    QCOMPARE(textProperty(display, navigator, "WM_ICON_NAME"), QByteArray("Velmorand"));
    QCOMPARE(textProperty(display, navigator, "_NET_WM_ICON_NAME"), QByteArray("Velmorand"));
}

QTEST_MAIN(TestX11NewWindows)
#include "tst_x11_newwindows.moc"
