/*
 * Wraps Xlib property reads and child processes for tests that drive the real program on an X
 * server. The property readers share one holder that frees Xlib's buffer, and each reader rejects
 * a wrong format or item count. WindowManager starts openbox and waits until it frames a probe
 * window. VirtualXServer starts Xvfb and learns its display from its output. X11Program launches
 * the program under a chosen HOME, finds its windows by pid and title, and closes them through
 * WM_DELETE_WINDOW, while sendXKey and NextDialogKeys inject raw key events so that Qt's own xcb
 * translation runs.
 */
#include "common/x11display.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QWidget>
#include <QWindow>

#include <QTest>

#include <cstring>

#include <sys/prctl.h>

#include <csignal>

// Xlib last: its macros clash with Qt's names.
#include "x11util.h"

#include <X11/Xatom.h>

namespace {

// A window property as Xlib hands it out; freed when this goes.
struct Property
{
    // Asks for length 32-bit units from offset 0 without deleting the property; if the call fails,
    // data is nulled so each reader sees no property. textProperty's 1024 units allow up to 4096
    // bytes of text.
    Property(Display *display, Window window, const char *name, long length, Atom type)
    {
        if (XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, length, False,
                               type, &actualType, &format, &items, &after, &data)
            != Success)
            data = nullptr;
    }
    ~Property()
    {
        if (data)
            XFree(data);
    }
    Property(const Property &) = delete;
    Property &operator=(const Property &) = delete;

    Atom actualType = 0;
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char *data = nullptr;
};

} // namespace

QByteArray textProperty(Display *display, Window window, const char *name)
{
    const Property property(display, window, name, 1024, AnyPropertyType);
    // With format 8, items counts bytes, so the whole fetched text is copied; any other format
    // gives an empty array.
    if (property.data && property.format == 8)
        return QByteArray(reinterpret_cast<const char *>(property.data), int(property.items));
    return QByteArray();
}

long cardinalProperty(Display *display, Window window, const char *name)
{
    const Property property(display, window, name, 1, XA_CARDINAL);
    // With format 32, Xlib stores each item in a C long, so the single item is read as unsigned
    // long; a missing property, a wrong count or a wrong format gives -1.
    if (property.data && property.items == 1 && property.format == 32)
        return long(*reinterpret_cast<unsigned long *>(property.data));
    return -1;
}

Window windowProperty(Display *display, Window window, const char *name)
{
    const Property property(display, window, name, 1, XA_WINDOW);
    // The same checks as cardinalProperty, with 0 meaning no window.
    if (property.data && property.items == 1 && property.format == 32)
        return Window(*reinterpret_cast<unsigned long *>(property.data));
    return 0;
}

QList<long> cardinalsProperty(Display *display, Window window, const char *name, Atom type)
{
    // At most 16 items are fetched, which covers the four _NET_FRAME_EXTENTS values; items beyond
    // that are not read.
    const Property property(display, window, name, 16, type);
    QList<long> values;
    if (property.data && property.format == 32) {
        const auto *longs = reinterpret_cast<const long *>(property.data);
        values = QList<long>(longs, longs + property.items);
    }
    return values;
}

bool windowManagerRuns(Display *display)
{
    // An EWMH window manager puts its check window's id on the root, so a nonzero id counts as
    // running.
    return windowProperty(display, DefaultRootWindow(display), "_NET_SUPPORTING_WM_CHECK") != 0;
}

bool WindowManager::start(Display *display)
{
    const Window root = DefaultRootWindow(display);
    // A window manager that was killed leaves its mark on the root.
    XDeleteProperty(display, root, XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False));
    // XSync makes the deletion reach the server before openbox starts, so the wait below cannot be
    // satisfied by an old mark.
    XSync(display, False);
    process.setProgram(QStringLiteral("openbox"));
    process.setArguments({QStringLiteral("--sm-disable")});
    // PR_SET_PDEATHSIG has the kernel kill openbox when the test process dies, however it ends.
    process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start();
    if (!process.waitForStarted(10000))
        return false;
    // Both conditions must hold within ten seconds: openbox still runs and the root carries the
    // check property.
    if (!QTest::qWaitFor(
                [&] { return process.state() == QProcess::Running && windowManagerRuns(display); },
                10000))
        return false;
    // openbox marks the root as its own some time before it takes the windows
    // that ask to be mapped: a window that asks too soon is never mapped nor
    // framed. A window of the test's own, asked again until it is framed,
    // tells when openbox has come so far.
    const Window probe = XCreateSimpleWindow(display, root, 0, 0, 10, 10, 0, 0, 0);
    QElapsedTimer asked;
    const bool framed = QTest::qWaitFor(
            [&] {
                if (!framedWindow(display, probe).client.isEmpty())
                    return true;
                // On the first pass the timer is not yet started, so the probe is mapped at once;
                // after that a new map request goes out every 100 ms while qWaitFor polls.
                if (!asked.isValid() || asked.elapsed() >= 100) {
                    XMapWindow(display, probe);
                    XFlush(display);
                    asked.start();
                }
                return false;
            },
            10000);
    // The probe is destroyed whether or not it was framed, and XSync makes that happen before
    // returning.
    XDestroyWindow(display, probe);
    XSync(display, False);
    return framed;
}

namespace {

// Ends a program the test started: asked to end, then killed if it does not.
void endProgram(QProcess &process)
{
    // terminate sends SIGTERM; only a program still running after 5 seconds is killed.
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}

} // namespace

void WindowManager::stop()
{
    endProgram(process);
}

bool VirtualXServer::start(const QSize &size)
{
    // Any server from an earlier start is ended and its name cleared first.
    stop();
    // With -displayfd, Xvfb takes the first free display and writes its number
    // to that descriptor once it accepts clients.
    process.setProgram(QStringLiteral("Xvfb"));
    process.setArguments(
            {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
             QStringLiteral("0"), QStringLiteral("%1x%2x24").arg(size.width()).arg(size.height()),
             QStringLiteral("-nolisten"), QStringLiteral("tcp"), QStringLiteral("-noreset")});
    process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start();
    QElapsedTimer waited;
    waited.start();
    // Loops until a whole line is readable, the server exits, or ten seconds pass; each wait gets
    // only the time that remains.
    while (!process.canReadLine() && process.state() != QProcess::NotRunning
           && waited.elapsed() < 10000)
        process.waitForReadyRead(int(10000 - waited.elapsed()));
    // The line is the display number, so "5" gives the name ":5"; no line, after an exit or a
    // timeout, stops the server and fails.
    const QByteArray number = process.readLine().trimmed();
    if (number.isEmpty()) {
        stop();
        return false;
    }
    name = QLatin1Char(':') + QString::fromLatin1(number);
    return true;
}

void VirtualXServer::stop()
{
    name.clear();
    endProgram(process);
}

FramedWindow framedWindow(Display *display, Window window)
{
    FramedWindow result;
    XWindowAttributes attributes;
    const QList<long> extents
            = cardinalsProperty(display, window, "_NET_FRAME_EXTENTS", XA_CARDINAL);
    // Without four extents, or while the window is not viewable, it counts as not framed and the
    // empty result says so.
    if (extents.size() != 4 || !XGetWindowAttributes(display, window, &attributes)
        || attributes.map_state != IsViewable)
        return result;
    int x = 0;
    int y = 0;
    Window child = 0;
    // Translating the client's origin to root coordinates gives its screen position even after the
    // window manager reparents it into a frame.
    XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child);
    result.client = QRect(x, y, attributes.width, attributes.height);
    // left, right, top, bottom
    result.frame = QMargins(int(extents.at(0)), int(extents.at(2)), int(extents.at(1)),
                            int(extents.at(3)));
    return result;
}

X11Program::X11Program(Display *display, const QString &home, const QString &program,
                       const QString &modules)
    : display(display)
    , home(home)
    , program(program)
    , modules(modules)
{ }

X11Program::~X11Program()
{
    // Only a program still running is killed, then awaited with waitForFinished's default timeout.
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished();
    }
}

bool X11Program::start(const QStringList &arguments)
{
    // Starts from the test's own environment so DISPLAY and the rest carry over, then overrides
    // HOME, the platform and MODULEPATH.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("MODULEPATH"), modules);
    process.setProcessEnvironment(env);
    // Standard error passes through to the test's, while standard output stays readable from
    // process.
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(program, arguments);
    return process.waitForStarted();
}

Window X11Program::findWindow(const QByteArray &title) const
{
    Window rootReturn = 0;
    Window parent = 0;
    Window *children = nullptr;
    unsigned int count = 0;
    // Only the root's direct children are searched; the loop stops at the first viewable child
    // whose _NET_WM_PID matches this process and whose _NET_WM_NAME equals title.
    if (!XQueryTree(display, DefaultRootWindow(display), &rootReturn, &parent, &children, &count))
        return 0;
    Window found = 0;
    for (unsigned int i = 0; i < count && !found; ++i) {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display, children[i], &attributes)
            || attributes.map_state != IsViewable)
            continue;
        if (cardinalProperty(display, children[i], "_NET_WM_PID") == long(process.processId())
            && textProperty(display, children[i], "_NET_WM_NAME") == title)
            found = children[i];
    }
    // The children array belongs to Xlib and is released with XFree.
    if (children)
        XFree(children);
    return found;
}

void X11Program::sendDeleteWindow(Window window) const
{
    XEvent event = {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    // A WM_PROTOCOLS message carries the WM_DELETE_WINDOW atom in l[0] and a timestamp in l[1].
    event.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the event goes to the client that created the window.
    XSendEvent(display, window, False, NoEventMask, &event);
    XFlush(display);
}

bool X11Program::finished()
{
    // False on a timeout or a crash; the exit code itself is not checked.
    return process.waitForFinished(20000) && process.exitStatus() == QProcess::NormalExit;
}

void sendXKey(QWidget *window, KeySym symbol, unsigned state)
{
    Display *display = x11Display();
    XKeyEvent event;
    std::memset(&event, 0, sizeof event);
    event.display = display;
    event.window = Window(window->winId());
    event.root = DefaultRootWindow(display);
    event.time = 0;
    // A fixed point just inside the window, with time 0.
    event.x = event.y = event.x_root = event.y_root = 1;
    event.state = state;
    // The keysym is mapped to a keycode of the current keymap, so Qt decodes it back together with
    // the state's modifiers.
    event.keycode = XKeysymToKeycode(display, symbol);
    event.same_screen = True;
    event.type = KeyPress;
    // The release reuses every field of the press and changes only the type, so the pair is
    // identical apart from the kind of event.
    XSendEvent(display, event.window, True, KeyPressMask, reinterpret_cast<XEvent *>(&event));
    event.type = KeyRelease;
    XSendEvent(display, event.window, True, KeyReleaseMask, reinterpret_cast<XEvent *>(&event));
    XFlush(display);
}

NextDialogKeys::NextDialogKeys(std::initializer_list<KeySym> keys)
    : keys(keys)
{
    // Each tick checks for an active modal dialog with an exposed window; done stops later ticks,
    // so only the first such dialog gets the keys.
    QObject::connect(&poll, &QTimer::timeout, &poll, [this] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (done || !dialog || !dialog->windowHandle() || !dialog->windowHandle()->isExposed())
            return;
        done = true;
        for (KeySym symbol : std::as_const(this->keys))
            sendXKey(dialog, symbol);
    });
    // The timer runs as long as this object lives, so the keys can arrive while exec() spins its
    // own loop.
    poll.start(20);
}
