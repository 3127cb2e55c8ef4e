#include "common/windowframe.h"

#include "common/x11display.h"

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QCoreApplication>
#include <QRect>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <xcb/xcb.h>

#include <algorithm>

// Xlib last: its macros (None, Bool, Status...) would clash with Qt's headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

constexpr int waitBound = 10000; // ms

// Watches the X events of one window until the window manager has framed it,
// fits the frame to the screen once, and goes. A child of the window.
class FrameFitter : public QObject, public QAbstractNativeEventFilter
{
public:
    FrameFitter(QWidget *window, Display *display);
    ~FrameFitter() override;

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) override;

private:
    // Fits the frame when the window manager has framed the window; false
    // while it has not.
    bool fitWhenFramed();
    void finish();

    QWidget *const window;
    Display *const display;
    const Window id;
    const Atom extentsAtom;
    bool done = false;
    QTimer bound;
    // Looks again once Qt has taken the event that may have framed the
    // window, so that a new geometry does not go before Qt's own update.
    QTimer look;
};

FrameFitter::FrameFitter(QWidget *window, Display *display)
    : QObject(window)
    , window(window)
    , display(display)
    , id(Window(window->winId()))
    , extentsAtom(XInternAtom(display, "_NET_FRAME_EXTENTS", False))
{
    QCoreApplication::instance()->installNativeEventFilter(this);
    bound.setSingleShot(true);
    connect(&bound, &QTimer::timeout, this, [this] { finish(); });
    bound.start(waitBound);
    look.setSingleShot(true);
    connect(&look, &QTimer::timeout, this, [this] {
        if (fitWhenFramed())
            finish();
    });
    look.start(0);
}

FrameFitter::~FrameFitter()
{
    QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool FrameFitter::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (done || eventType != "xcb_generic_event_t")
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    bool ours = false;
    switch (event->response_type & 0x7f) {
    case XCB_MAP_NOTIFY:
        ours = reinterpret_cast<const xcb_map_notify_event_t *>(event)->window == id;
        break;
    case XCB_REPARENT_NOTIFY:
        ours = reinterpret_cast<const xcb_reparent_notify_event_t *>(event)->window == id;
        break;
    case XCB_CONFIGURE_NOTIFY:
        ours = reinterpret_cast<const xcb_configure_notify_event_t *>(event)->window == id;
        break;
    case XCB_PROPERTY_NOTIFY: {
        const auto *property = reinterpret_cast<const xcb_property_notify_event_t *>(event);
        ours = property->window == id && property->atom == extentsAtom;
        break;
    }
    default:
        break;
    }
    if (ours)
        look.start(0);
    return false;
}

bool FrameFitter::fitWhenFramed()
{
    // The window manager maps a window it manages after it has framed and
    // placed it, and tells the frame's size in _NET_FRAME_EXTENTS.
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, id, &attributes) || attributes.map_state == IsUnmapped)
        return false;
    Atom type = 0;
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char *data = nullptr;
    long extents[4] = {}; // left, right, top, bottom
    bool known = false;
    if (XGetWindowProperty(display, id, extentsAtom, 0, 4, False, XA_CARDINAL, &type, &format,
                           &items, &after, &data)
                == Success
        && data) {
        known = format == 32 && items == 4;
        if (known)
            std::copy_n(reinterpret_cast<const long *>(data), 4, extents);
        XFree(data);
    }
    if (!known)
        return false;

    int x = 0;
    int y = 0;
    Window child = 0;
    XTranslateCoordinates(display, id, DefaultRootWindow(display), 0, 0, &x, &y, &child);
    const QMargins margins{int(extents[0]), int(extents[2]), int(extents[1]), int(extents[3])};
    const QRect frame = QRect(x, y, attributes.width, attributes.height).marginsAdded(margins);
    const QRect room = window->screen()->availableGeometry();
    if (frame.width() <= room.width() && frame.height() <= room.height())
        return true;

    const QSize size = frame.size().boundedTo(room.size());
    const QPoint corner(qBound(room.left(), frame.left(), room.x() + room.width() - size.width()),
                        qBound(room.top(), frame.top(), room.y() + room.height() - size.height()));
    window->setGeometry(QRect(corner, size).marginsRemoved(margins));
    return true;
}

void FrameFitter::finish()
{
    done = true;
    bound.stop();
    look.stop();
    deleteLater();
}

} // namespace

void fitFrameOnScreen(QWidget *window)
{
    Display *display = x11Display();
    if (!window || !window->isWindow() || !display)
        return;
    new FrameFitter(window, display);
}
