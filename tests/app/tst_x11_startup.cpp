// Starts the real program on the X server and reads what it shows through Xlib:
// the window-manager properties of the main window, the splash, the exit
// through the window manager's close request and the preferences it keeps.
// Started without a project, the program brings up the project manager, which
// is closed first each time.
#include "common/pixmaps.h"
#include "navigator/navpreferences.h"
#include "testutil.h"

#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// Xlib last: its macros clash with Qt's names.
#include "x11util.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

// The value bits of a TrueColor pixel's channel, scaled to 0..255.
int channel(unsigned long pixel, unsigned long mask)
{
    // A zero mask would keep the loop below from ever finding a set bit, so a channel the visual
    // lacks reads as 0.
    if (!mask)
        return 0;
    // The shift is the position of the mask's lowest set bit; for a 16-bit red mask 0xF800 it
    // stops at 11, bits becomes 31, and a field of 16 gives 16 * 255 / 31 = 131.
    int shift = 0;
    while (!((mask >> shift) & 1UL))
        ++shift;
    const unsigned long bits = mask >> shift;
    return int(((pixel & mask) >> shift) * 255UL / bits);
}

// The colour of a pixel value of the default TrueColor visual.
QColor colourOf(Display *display, unsigned long pixel)
{
    // Pixels read from windows and pixmaps here are taken to be in the default screen's visual,
    // whose masks split them into channels.
    const Visual *visual = DefaultVisual(display, DefaultScreen(display));
    return QColor(channel(pixel, visual->red_mask), channel(pixel, visual->green_mask),
                  channel(pixel, visual->blue_mask));
}

// The colour shown at one point of a window; invalid when it cannot be read.
QColor pixelColour(Display *display, Window window, int x, int y)
{
    // A one-pixel ZPixmap image at (x, y); XGetImage fails, for example, when the point lies
    // outside the window. The invalid QColor then never equals a real colour, so QTRY loops keep
    // polling.
    XImage *image = XGetImage(display, window, x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image)
        return QColor();
    // The pixel value is copied out before the image is freed on the next line.
    const unsigned long pixel = XGetPixel(image, 0, 0);
    XDestroyImage(image);
    return colourOf(display, pixel);
}

// Closes the project manager that comes up without a project (in create mode,
// as there are no projects yet); true once it is gone.
bool dismissProjectManager(const X11Program &program)
{
    // Both waits below share one timer, so finding the dialog and seeing it go take 20 seconds in
    // all, polled every 50 ms.
    Window dialog = 0;
    QElapsedTimer timer;
    timer.start();
    while (!(dialog = program.findWindow("Create Project")) && timer.elapsed() < 20000)
        QTest::qWait(50);
    if (!dialog)
        return false;
    // Asks the window manager's way for a close, as clicking the title bar's close button would.
    program.sendDeleteWindow(dialog);
    while (program.findWindow("Create Project") && timer.elapsed() < 20000)
        QTest::qWait(50);
    // Checked once more, since the loop can also end on the timeout.
    return !program.findWindow("Create Project");
}

} // namespace

// Each case starts the real program with a fresh temporary home, so the preferences directory it
// makes or reads lies inside that home and goes away in cleanup.
class TestX11Startup : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void firstStartAndExit();
    void nextStartRestoresState();
    void splashComesFirst();

private:
    // The program's preferences directory under the case's home.
    QString dir() const { return home->path() + QStringLiteral("/.velmorand"); }
    static QByteArray prefsText(int width, int height, int x, int y, const QByteArray &browser,
                                const QColor &color);

    // Opened once for all cases and handed to each X11Program to find and close its windows.
    Display *display = nullptr;
    std::unique_ptr<QTemporaryDir> home;
};

void TestX11Startup::initTestCase()
{
    // With a null name Xlib opens the display named by the DISPLAY environment variable.
    display = XOpenDisplay(nullptr);
    QVERIFY2(display, "no X server");
}

void TestX11Startup::cleanupTestCase()
{
    if (display)
        XCloseDisplay(display);
}

void TestX11Startup::init()
{
    // A new empty home per case, so firstStartAndExit sees no preferences and
    // nextStartRestoresState sees only what it writes.
    home = std::make_unique<QTemporaryDir>();
    QVERIFY(home->isValid());
}

void TestX11Startup::cleanup()
{
    home.reset();
}

QByteArray TestX11Startup::prefsText(int width, int height, int x, int y, const QByteArray &browser,
                                     const QColor &color)
{
    // The whole preferences file, byte for byte: prefsText(600, 400, 37, 41, ...) starts "SIZE:
    // 600, 400\nPOSITION: 37, 41\n\n", then the default column block, the help browser and the
    // three background channels. It serves both as the file the program should write and as one to
    // store before a start.
    return QStringLiteral("SIZE: %1, %2\nPOSITION: %3, %4\n\n")
                   .arg(width)
                   .arg(height)
                   .arg(x)
                   .arg(y)
                   .toLatin1()
            + defaultColumnBlock() + "help browser: " + browser
            + "\n\nbackground red: " + QByteArray::number(color.red())
            + "\nbackground green: " + QByteArray::number(color.green())
            + "\nbackground blue: " + QByteArray::number(color.blue()) + "\n\n";
}

void TestX11Startup::firstStartAndExit()
{
    X11Program program(display, home->path());
    QVERIFY(program.start({QStringLiteral("--no-splash")}));
    Window window = 0;
    // The main window is known by its title; the assignment inside the loop keeps the last id
    // found.
    QTRY_VERIFY_WITH_TIMEOUT((window = program.findWindow("Velmorand")) != 0, 20000);

    XClassHint classHint;
    QVERIFY(XGetClassHint(display, window, &classHint));
    // The class strings are copied before XFree releases them.
    const QByteArray name = classHint.res_name;
    const QByteArray className = classHint.res_class;
    XFree(classHint.res_name);
    XFree(classHint.res_class);
    QCOMPARE(name, QByteArray("velmorand"));
    QCOMPARE(className, QByteArray("Velmorand"));

    char *iconName = nullptr;
    QVERIFY(XGetIconName(display, window, &iconName));
    QCOMPARE(QByteArray(iconName), QByteArray("Velmorand"));
    XFree(iconName);

    char **command = nullptr;
    int count = 0;
    // WM_COMMAND must hold the binary's path and exactly the arguments it was started with.
    QVERIFY(XGetCommand(display, window, &command, &count));
    QStringList commandLine;
    for (int i = 0; i < count; ++i)
        commandLine.append(QString::fromLocal8Bit(command[i]));
    XFreeStringList(command);
    QCOMPARE(commandLine,
             (QStringList{QStringLiteral(VELMORAND_BINARY), QStringLiteral("--no-splash")}));

    // Our hints join Qt's, which keep the input hint.
    XWMHints *hints = XGetWMHints(display, window);
    QVERIFY(hints);
    // Every field used below is copied out first, so the checks after XFree touch no freed memory.
    // The input hint counts only when its flag is set as well.
    const long flags = hints->flags;
    const Window group = hints->window_group;
    const Pixmap iconPixmap = hints->icon_pixmap;
    const bool input = (flags & InputHint) && hints->input;
    XFree(hints);
    QVERIFY(flags & WindowGroupHint);
    // The main window leads its own window group.
    QCOMPARE(group, window);
    QVERIFY(input);
    QVERIFY(flags & IconPixmapHint);

    // The icon pixmap holds the logo.
    const QImage logo = Pixmaps(9973)
                                .lookup(QStringLiteral("velmorand-picLogo"))
                                ->toImage()
                                .convertToFormat(QImage::Format_RGB32);
    Window root = 0;
    int x = 0;
    int y = 0;
    unsigned int width = 0;
    unsigned int height = 0;
    unsigned int border = 0;
    unsigned int depth = 0;
    // The icon pixmap must match the logo in size and the screen's default depth before its pixels
    // are compared.
    QVERIFY(XGetGeometry(display, iconPixmap, &root, &x, &y, &width, &height, &border, &depth));
    QCOMPARE(QSize(int(width), int(height)), logo.size());
    QCOMPARE(int(depth), DefaultDepth(display, DefaultScreen(display)));
    XImage *image = XGetImage(display, iconPixmap, 0, 0, width, height, AllPlanes, ZPixmap);
    QVERIFY(image);
    // Counting mismatches instead of failing on the first one reports how much of the icon
    // differs.
    int differing = 0;
    for (int py = 0; py < int(height); ++py) {
        for (int px = 0; px < int(width); ++px) {
            if (colourOf(display, XGetPixel(image, px, py)) != QColor(logo.pixel(px, py)))
                ++differing;
        }
    }
    XDestroyImage(image);
    QCOMPARE(differing, 0);

    // A first start creates these subdirectories of the preferences directory.
    for (const char *sub : {"/projects", "/modules", "/macros"})
        QVERIFY2(QFileInfo(dir() + QLatin1String(sub)).isDir(), sub);

    // The project manager goes first; then the main window gets its close request, and the program
    // must exit with status 0.
    QVERIFY(dismissProjectManager(program));
    program.sendDeleteWindow(window);
    QVERIFY(program.finished());
    QCOMPARE(program.process.exitCode(), 0);

    const QString found = NavPreferences::searchHelpBrowser();
    // The expected browser is whatever the search finds, or "netscape" when it finds nothing.
    const QByteArray browser = found.isEmpty() ? QByteArray("netscape") : found.toLatin1();
    // On exit the program writes its defaults: 742 by 480 at 0, 0 on white.
    QCOMPARE(readFile(dir() + QStringLiteral("/Velmorand")),
             prefsText(742, 480, 0, 0, browser, QColor(255, 255, 255)));
}

void TestX11Startup::nextStartRestoresState()
{
    QVERIFY(QDir().mkpath(dir()));
    const QByteArray stored = prefsText(600, 400, 37, 41, "lynx -force_html", QColor(10, 20, 30));
    // Written before the start, so the program reads these values instead of its defaults.
    QVERIFY(writeFile(dir() + QStringLiteral("/Velmorand"), stored));

    X11Program program(display, home->path());
    QVERIFY(program.start({QStringLiteral("--no-splash")}));
    Window window = 0;
    QTRY_VERIFY_WITH_TIMEOUT((window = program.findWindow("Velmorand")) != 0, 20000);
    QVERIFY(dismissProjectManager(program));
    XWindowAttributes attributes;
    QVERIFY(XGetWindowAttributes(display, window, &attributes));
    // Size and position come back exactly as stored.
    QCOMPARE(QRect(attributes.x, attributes.y, attributes.width, attributes.height),
             QRect(37, 41, 600, 400));

    // The empty tree fills the lower part of the window in the stored colour.
    QTRY_COMPARE_WITH_TIMEOUT(pixelColour(display, window, 300, 380), QColor(10, 20, 30), 10000);

    program.sendDeleteWindow(window);
    QVERIFY(program.finished());
    QCOMPARE(program.process.exitCode(), 0);
    // Exiting writes the same bytes back, since nothing changed in between.
    QCOMPARE(readFile(dir() + QStringLiteral("/Velmorand")), stored);
}

void TestX11Startup::splashComesFirst()
{
    X11Program program(display, home->path());
    QElapsedTimer sinceStart;
    sinceStart.start();
    // No arguments, so the splash is shown.
    QVERIFY(program.start({}));

    Window splash = 0;
    QTRY_VERIFY_WITH_TIMEOUT((splash = program.findWindow("Loading Velmorand....")) != 0, 20000);
    XWindowAttributes attributes;
    QVERIFY(XGetWindowAttributes(display, splash, &attributes));
    // While the splash is up it is 360 by 240 and the main window does not exist yet.
    QCOMPARE(QSize(attributes.width, attributes.height), QSize(360, 240));
    QVERIFY(!program.findWindow("Velmorand"));
    // It was painted before the program stopped processing events for its wait.
    const QImage picture = Pixmaps(9973).lookup(QStringLiteral("velmorand-picSplash"))->toImage();
    auto shows = [&](int x, int y) {
        return pixelColour(display, splash, x, y) == QColor(picture.pixel(x, y));
    };
    // The centre and two corners of the splash must show the picture within two seconds.
    QTRY_VERIFY_WITH_TIMEOUT(shows(180, 120) && shows(10, 10) && shows(350, 230), 2000);

    Window window = 0;
    QTRY_VERIFY_WITH_TIMEOUT((window = program.findWindow("Velmorand")) != 0, 20000);
    // The main window appears only after at least three seconds from the start, and by then the
    // splash is gone.
    QVERIFY2(sinceStart.elapsed() >= 3000, qPrintable(QString::number(sinceStart.elapsed())));
    QVERIFY(!program.findWindow("Loading Velmorand...."));

    QVERIFY(dismissProjectManager(program));
    program.sendDeleteWindow(window);
    QVERIFY(program.finished());
    QCOMPARE(program.process.exitCode(), 0);
}

QTEST_MAIN(TestX11Startup)
#include "tst_x11_startup.moc"
