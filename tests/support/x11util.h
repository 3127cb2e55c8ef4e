// Helpers of the tests that start the real program on the X server and watch
// its windows through Xlib. Include this after Qt's headers: Xlib's macros
// (None, Bool, Status...) clash with Qt's names.
#ifndef VELMORAND_TESTS_X11UTIL_H
#define VELMORAND_TESTS_X11UTIL_H

#include <QByteArray>
#include <QList>
#include <QMargins>
#include <QProcess>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <initializer_list>

#include <X11/Xlib.h>

class QWidget;

// A window property of 8-bit format, whatever its type (STRING,
// UTF8_STRING...); empty when the window has none.
QByteArray textProperty(Display *display, Window window, const char *name);
// A window property holding one window id (type WINDOW); 0 when there is none.
Window windowProperty(Display *display, Window window, const char *name);
// A window property holding one 32-bit CARDINAL; -1 when there is none.
long cardinalProperty(Display *display, Window window, const char *name);

// A property of 32-bit items (CARDINALs, WINDOWs) of that type; empty when
// the window has none.
QList<long> cardinalsProperty(Display *display, Window window, const char *name, Atom type);

// Whether a window manager that follows the EWMH runs on the display.
bool windowManagerRuns(Display *display);

// openbox on the test's display while this lives; it dies with the test
// program too, however that ends.
class WindowManager
{
public:
    WindowManager() = default;
    ~WindowManager() { stop(); }
    WindowManager(const WindowManager &) = delete;
    WindowManager &operator=(const WindowManager &) = delete;

    // False when openbox did not start, or did not take the display and frame
    // a window within ten seconds.
    bool start(Display *display);
    void stop();

private:
    QProcess process;
};

// An X server of the test's own (Xvfb, on a free display) with one screen of
// size, for cases that need a screen other than the test's. It dies with the
// test program too, however that ends.
class VirtualXServer
{
public:
    VirtualXServer() = default;
    ~VirtualXServer() { stop(); }
    VirtualXServer(const VirtualXServer &) = delete;
    VirtualXServer &operator=(const VirtualXServer &) = delete;

    // False when Xvfb did not start or did not tell its display within ten
    // seconds.
    bool start(const QSize &size);
    void stop();
    // The display's name for DISPLAY (":N"); empty while none runs.
    QString displayName() const { return name; }

private:
    QProcess process;
    QString name;
};

// What the X server shows of a window that a window manager manages: the
// client's rectangle on the screen and the frame put around it (from
// _NET_FRAME_EXTENTS). The client is empty until the window manager has
// framed the window and it is viewable.
struct FramedWindow
{
    QRect client;
    QMargins frame;
    QRect outer() const { return client.marginsAdded(frame); }
};
FramedWindow framedWindow(Display *display, Window window);

// Sends a key press and release to a window as the X server would, so that Qt
// turns keycode and state (ShiftMask, ControlMask...) into a QKeyEvent itself.
void sendXKey(QWidget *window, KeySym symbol, unsigned state = 0);

// Types the keys with sendXKey into the next modal dialog once it is shown,
// for a dialog that something opened with exec(): while this lives it looks
// for one every 20 ms, and types into the first it finds.
class NextDialogKeys
{
public:
    explicit NextDialogKeys(std::initializer_list<KeySym> keys);
    NextDialogKeys(const NextDialogKeys &) = delete;
    NextDialogKeys &operator=(const NextDialogKeys &) = delete;

    // Whether the keys have been typed.
    bool typed() const { return done; }

private:
    QList<KeySym> keys;
    QTimer poll;
    bool done = false;
};

// A program started on the X server: HOME is home, the platform xcb, and
// MODULEPATH is modules. Its standard error is passed through. Killed if it
// still runs when this goes.
class X11Program
{
public:
    X11Program(Display *display, const QString &home, const QString &program,
               const QString &modules);
    // This build's program with the checkout's modules, so that the project
    // manager asks nothing on its own. Defined below for the test programs,
    // which know where those are.
    X11Program(Display *display, const QString &home);
    ~X11Program();
    X11Program(const X11Program &) = delete;
    X11Program &operator=(const X11Program &) = delete;

    // False when the program could not be started.
    bool start(const QStringList &arguments);
    // The program's mapped top-level window whose name is title, or 0.
    Window findWindow(const QByteArray &title) const;
    // Asks the window to close as a window manager does.
    void sendDeleteWindow(Window window) const;
    // Whether the program ended normally within 20 seconds.
    bool finished();

    Display *const display;
    const QString home;
    const QString program;
    const QString modules;
    QProcess process;
};

#if defined(VELMORAND_BINARY) && defined(VELMORAND_SOURCE_DIR)
inline X11Program::X11Program(Display *display, const QString &home)
    : X11Program(display, home, QStringLiteral(VELMORAND_BINARY),
                 QStringLiteral(VELMORAND_SOURCE_DIR "/modules"))
{ }
#endif

#endif
