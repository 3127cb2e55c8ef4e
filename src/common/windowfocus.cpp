#include "common/windowfocus.h"

#include "common/x11display.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

// Xlib last: its macros (None, Bool, Status...) would clash with Qt's headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

constexpr unsigned int allButtons = Button1Mask | Button2Mask | Button3Mask | Button4Mask
        | Button5Mask;
constexpr int waitBound = 10000; // ms
constexpr int pointerPoll = 20; // ms

// Whether a pointer button is down, as the X server has it now.
bool buttonDown(Display *display)
{
    Window root = 0;
    Window child = 0;
    int rootX = 0;
    int rootY = 0;
    int x = 0;
    int y = 0;
    unsigned int state = 0;
    return XQueryPointer(display, DefaultRootWindow(display), &root, &child, &rootX, &rootY, &x,
                         &y, &state)
            && (state & allButtons);
}

// The second activation of one window on X11. It watches the X events for
// the window's mapping and asks the server about the pointer's buttons while
// one is down (Qt takes the buttons' events through XInput 2, which reports
// them in events of its own); once the window is mapped and every button is
// up it asks the server for its time (an empty append to a property of the
// window, which the server answers with a PropertyNotify stamped with its
// time), then stamps the window's user time and asks the window manager to
// activate it. A child of the window.
class DeferredActivation : public QObject, public QAbstractNativeEventFilter
{
public:
    DeferredActivation(QWidget *window, QWidget *focus, Display *display);
    ~DeferredActivation() override;

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) override;

private:
    void askTimeWhenReady();
    void activate(unsigned long time);

    QWidget *const window;
    const QPointer<QWidget> focus;
    Display *const display;
    const Window id;
    const Atom stamp;
    bool mapped = false;
    bool buttonsDown = false;
    bool askedTime = false;
    bool done = false;
    QTimer bound;
    QTimer pointer;
};

DeferredActivation::DeferredActivation(QWidget *window, QWidget *focus, Display *display)
    : QObject(window)
    , window(window)
    , focus(focus)
    , display(display)
    , id(Window(window->winId()))
    , stamp(XInternAtom(display, "_VELMORAND_SERVER_TIME", False))
{
    XWindowAttributes attributes;
    mapped = XGetWindowAttributes(display, id, &attributes) && attributes.map_state == IsViewable;
    buttonsDown = buttonDown(display);

    QCoreApplication::instance()->installNativeEventFilter(this);
    bound.setSingleShot(true);
    connect(&bound, &QTimer::timeout, this, [this] { deleteLater(); });
    bound.start(waitBound);
    connect(&pointer, &QTimer::timeout, this, [this] {
        buttonsDown = buttonDown(this->display);
        if (!buttonsDown) {
            pointer.stop();
            askTimeWhenReady();
        }
    });
    if (buttonsDown)
        pointer.start(pointerPoll);
    askTimeWhenReady();
}

DeferredActivation::~DeferredActivation()
{
    QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool DeferredActivation::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (done || eventType != "xcb_generic_event_t")
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    switch (event->response_type & 0x7f) {
    case XCB_MAP_NOTIFY:
        if (reinterpret_cast<const xcb_map_notify_event_t *>(event)->window == id) {
            mapped = true;
            askTimeWhenReady();
        }
        break;
    case XCB_UNMAP_NOTIFY:
        if (reinterpret_cast<const xcb_unmap_notify_event_t *>(event)->window == id)
            mapped = false;
        break;
    case XCB_PROPERTY_NOTIFY: {
        const auto *property = reinterpret_cast<const xcb_property_notify_event_t *>(event);
        if (askedTime && property->window == id && property->atom == stamp)
            activate(property->time);
        break;
    }
    default:
        break;
    }
    return false;
}

void DeferredActivation::askTimeWhenReady()
{
    if (askedTime || !mapped || buttonsDown)
        return;
    askedTime = true;
    XChangeProperty(display, id, stamp, XA_INTEGER, 8, PropModeAppend, nullptr, 0);
    XFlush(display);
}

void DeferredActivation::activate(unsigned long time)
{
    done = true;

    // The user time goes where the window says it keeps it.
    Window userTimeWindow = id;
    Atom type = 0;
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char *data = nullptr;
    if (XGetWindowProperty(display, id, XInternAtom(display, "_NET_WM_USER_TIME_WINDOW", False), 0,
                           1, False, XA_WINDOW, &type, &format, &items, &after, &data)
                == Success
        && data) {
        if (format == 32 && items == 1)
            userTimeWindow = Window(*reinterpret_cast<unsigned long *>(data));
        XFree(data);
    }
    XDeleteProperty(display, id, stamp);
    const unsigned long userTime = time;
    XChangeProperty(display, userTimeWindow, XInternAtom(display, "_NET_WM_USER_TIME", False),
                    XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char *>(&userTime), 1);

    XEvent request = {};
    request.xclient.type = ClientMessage;
    request.xclient.window = id;
    request.xclient.message_type = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
    request.xclient.format = 32;
    request.xclient.data.l[0] = 1; // from an application
    request.xclient.data.l[1] = long(time);
    const QWindow *active = QGuiApplication::focusWindow();
    request.xclient.data.l[2] = active ? long(active->winId()) : 0;
    XSendEvent(display, DefaultRootWindow(display), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &request);
    XFlush(display);

    // Qt's own part runs after the event that brought us here.
    QTimer::singleShot(0, this, [this] {
        window->raise();
        if (focus)
            focus->setFocus(Qt::ActiveWindowFocusReason);
        deleteLater();
    });
}

} // namespace

void bringForward(QWidget *window, QWidget *focus)
{
    if (!window)
        return;
    window->raise();
    window->activateWindow();
    if (focus)
        focus->setFocus(Qt::ActiveWindowFocusReason);

    Display *display = x11Display();
    if (!display)
        return;
    // A later request replaces one still waiting.
    const QObjectList children = window->children();
    for (QObject *child : children) {
        if (auto *earlier = dynamic_cast<DeferredActivation *>(child))
            delete earlier;
    }
    new DeferredActivation(window, focus, display);
}
