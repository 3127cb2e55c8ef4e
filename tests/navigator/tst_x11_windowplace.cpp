// Where the main window comes up under a reparenting window manager (openbox,
// started here on the test's X server): the default place keeps the title bar
// on the screen, and a stored place comes back where it was, start after start.
#include "common/x11display.h"
#include "navigator/navpreferences.h"
#include "navigator/navshell.h"
#include "scriptedprompter.h"
#include "testutil.h"
#include "windowground.h"

#include <QDir>
#include <QtTest>

#include <optional>

// Xlib last: its macros clash with Qt's names.
#include "x11util.h"

class TestX11WindowPlace : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void placeOfEachStart_data();
    void placeOfEachStart();

private:
    // A main window made as at start-up, shown, once the window manager has
    // framed it.
    NavShell *showShell();
    // Stores the main window's place as the exit does, writes the
    // preferences and closes the window.
    void storeAndClose();

    Display *display = nullptr;
    WindowManager windowManager;
    TemporaryHome *home = nullptr;
    std::optional<WindowGround> ground;
    ScriptedPrompter *prompter = nullptr;
    NavShell *shell = nullptr;
};

void TestX11WindowPlace::initTestCase()
{
    display = x11Display();
    QVERIFY2(display, "no X server");
    QVERIFY2(windowManager.start(display),
             "openbox did not start (scripts/install-deps.sh installs it)");
}

void TestX11WindowPlace::cleanupTestCase()
{
    windowManager.stop();
}

void TestX11WindowPlace::init()
{
    home = new TemporaryHome;
    ground.emplace();
    prompter = new ScriptedPrompter;
    // No project manager: the window's place is the matter here.
    NavShell::setProjectChooser([](bool, QString &) { return false; });
}

void TestX11WindowPlace::cleanup()
{
    delete shell;
    shell = nullptr;
    ground.reset();
    delete prompter;
    prompter = nullptr;
    NavShell::setProjectChooser(nullptr);
    delete home;
    home = nullptr;
}

NavShell *TestX11WindowPlace::showShell()
{
    shell = new NavShell(qApp, "Velmorand", QByteArray());
    shell->show();
    const Window window = Window(shell->winId());
    // Framed, and Qt knows the frame: its position is the frame's.
    const bool framed = QTest::qWaitFor(
            [&] {
                const FramedWindow now = framedWindow(display, window);
                return !now.client.isEmpty() && shell->pos() == now.outer().topLeft();
            },
            10000);
    return framed ? shell : nullptr;
}

void TestX11WindowPlace::storeAndClose()
{
    NavPreferences *preferences = shell->preferences();
    preferences->storeGeometry(shell);
    QVERIFY(preferences->write());
    delete shell;
    shell = nullptr;
}

void TestX11WindowPlace::placeOfEachStart_data()
{
    QTest::addColumn<QByteArray>("preferences"); // the file before the first start
    QTest::addColumn<QRect>("place"); // the frame's position, the client's size

    // The frame, title bar and all, starts at the screen's corner.
    QTest::newRow("first start") << QByteArray() << QRect(0, 0, 742, 480);
    QTest::newRow("stored") << QByteArray("SIZE: 600, 400\nPOSITION: 37, 41\n\n")
                            << QRect(37, 41, 600, 400);
}

// Three starts: each comes up where the one before was stored, as the first
// one did; the title bar always shows.
void TestX11WindowPlace::placeOfEachStart()
{
    QFETCH(QByteArray, preferences);
    QFETCH(QRect, place);
    if (!preferences.isEmpty()) {
        QDir().mkpath(NavPreferences::userDir());
        QVERIFY(writeFile(NavPreferences::userDir() + QStringLiteral("/Velmorand"), preferences));
    }
    for (int start = 0; start < 3; ++start) {
        QVERIFY(showShell());
        const Window window = Window(shell->winId());
        QVERIFY(framedWindow(display, window).frame.top() > 0);
        QTRY_COMPARE_WITH_TIMEOUT(framedWindow(display, window).outer().topLeft(), place.topLeft(),
                                  5000);
        QCOMPARE(framedWindow(display, window).client.size(), place.size());
        storeAndClose();
        NavPreferences stored;
        stored.read();
        QCOMPARE(QRect(stored.x, stored.y, stored.width, stored.height), place);
    }
}

QTEST_MAIN(TestX11WindowPlace)
#include "tst_x11_windowplace.moc"
