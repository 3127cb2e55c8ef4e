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
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

#include <optional>

// Xlib last: its macros clash with Qt's names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

// A property of 32-bit CARDINALs (or WINDOWs); empty when there is none.
QList<long> cardinals(Display *display, Window window, const char *name, Atom type)
{
    Atom actualType = 0;
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char *data = nullptr;
    QList<long> values;
    if (XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, 16, False, type,
                           &actualType, &format, &items, &after, &data)
                == Success
        && data && format == 32) {
        const auto *longs = reinterpret_cast<const long *>(data);
        values = QList<long>(longs, longs + items);
    }
    if (data)
        XFree(data);
    return values;
}

// Whether a window manager that follows the EWMH runs on the display.
bool windowManagerRuns(Display *display)
{
    const QList<long> check = cardinals(display, DefaultRootWindow(display),
                                        "_NET_SUPPORTING_WM_CHECK", XA_WINDOW);
    return !check.isEmpty() && check.first() != 0;
}

// What the X server shows of a managed window: its frame's top-left corner on
// the screen, the client size and the height of the frame above the client
// (the title bar). frameTop is -1 until the window manager has framed the
// window and it is viewable.
struct Placed
{
    QPoint frame;
    QSize client;
    int frameTop = -1;
};

Placed placed(Display *display, Window window)
{
    Placed result;
    XWindowAttributes attributes;
    const QList<long> extents = cardinals(display, window, "_NET_FRAME_EXTENTS", XA_CARDINAL);
    if (extents.size() != 4 || !XGetWindowAttributes(display, window, &attributes)
        || attributes.map_state != IsViewable)
        return result;
    int x = 0;
    int y = 0;
    Window child = 0;
    XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child);
    // left, right, top, bottom
    result.frame = QPoint(x - int(extents.at(0)), y - int(extents.at(2)));
    result.client = QSize(attributes.width, attributes.height);
    result.frameTop = int(extents.at(2));
    return result;
}

} // namespace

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
    QProcess windowManager;
    TemporaryHome *home = nullptr;
    std::optional<WindowGround> ground;
    ScriptedPrompter *prompter = nullptr;
    NavShell *shell = nullptr;
};

void TestX11WindowPlace::initTestCase()
{
    display = x11Display();
    QVERIFY2(display, "no X server");
    QVERIFY2(!windowManagerRuns(display), "a window manager runs already");
    const QString openbox = QStandardPaths::findExecutable(QStringLiteral("openbox"));
    QVERIFY2(!openbox.isEmpty(), "openbox is not installed (scripts/install-deps.sh)");
    windowManager.setProcessChannelMode(QProcess::ForwardedChannels);
    windowManager.start(openbox, {QStringLiteral("--sm-disable")});
    QVERIFY(windowManager.waitForStarted(10000));
    QTRY_VERIFY_WITH_TIMEOUT(windowManagerRuns(display), 10000);
}

void TestX11WindowPlace::cleanupTestCase()
{
    if (windowManager.state() != QProcess::NotRunning) {
        windowManager.kill();
        windowManager.waitForFinished(10000);
    }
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
                const Placed now = placed(display, window);
                return now.frameTop >= 0 && shell->pos() == now.frame;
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
        QVERIFY(placed(display, window).frameTop > 0);
        QTRY_COMPARE_WITH_TIMEOUT(placed(display, window).frame, place.topLeft(), 5000);
        QCOMPARE(placed(display, window).client, place.size());
        storeAndClose();
        NavPreferences stored;
        stored.read();
        QCOMPARE(QRect(stored.x, stored.y, stored.width, stored.height), place);
    }
}

QTEST_MAIN(TestX11WindowPlace)
#include "tst_x11_windowplace.moc"
