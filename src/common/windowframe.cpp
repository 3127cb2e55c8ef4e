#include "common/windowframe.h"

#include "common/x11display.h"

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QCoreApplication>
#include <QRect>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QtMath>

#include <xcb/xcb.h>

#include <algorithm>

// Xlib last: its macros (None, Bool, Status...) would clash with Qt's headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

constexpr int waitBound = 10000; // ms

// Qt maps a window's scaled coordinates to the X server's pixels from the
// corner of its screen, which it keeps in X pixels, rounding to whole pixels.
int toX(int scaled, int origin, qreal ratio)
{
    return origin + qRound((scaled - origin) * ratio);
}

// One side of a client area, in scaled pixels: where it starts, how long it is.
struct Span
{
    int start;
    int length;
};

// Fits one side of the client area so that its frame lies within the room
// start..end (X pixels, end excluded). The client starts at X pixel x and is
// xLength X pixels or length scaled pixels long; before and after are the
// frame's X pixels on either side of it. A frame that fits keeps its length
// and is moved in where it sticks out; a longer one, or one that no scaled
// position keeps in the room, starts at the room's start and is made as long
// as the room allows (never longer than it was). Scaled positions and lengths
// come in steps of ratio X pixels: where a step does not meet the room's edge,
// it stays inside.
Span fitSpan(int x, int xLength, int length, int before, int after, int start, int end, int origin,
             qreal ratio)
{
    const int low = start + before; // the client's least X position
    if (xLength + before + after <= end - start) {
        const int high = end - after - toX(length, 0, ratio);
        int scaled = origin + qRound((qBound(low, x, qMax(low, high)) - origin) / ratio);
        if (toX(scaled, origin, ratio) < low)
            ++scaled;
        if (toX(scaled, origin, ratio) > high)
            --scaled;
        const int xStart = toX(scaled, origin, ratio);
        if (xStart >= low && xStart <= high)
            return {scaled, length};
    }
    const int scaled = origin + qCeil((low - origin) / ratio);
    const int room = qFloor((end - after - toX(scaled, origin, ratio)) / ratio);
    return {scaled, qBound(1, room, length)};
}

// The screen's available area in the X server's pixels. Qt has rounded its
// scaled figures (corner and size each by up to half a scaled pixel), so each
// edge is taken at the farthest X pixel it can stand for, then cut back to
// what the X server tells: its screen and the window manager's work area (on
// which Qt's available area is based). A frame that fits is thus never found
// too large.
QRect roomOf(Display *display, const QScreen *screen, qreal ratio)
{
    const QPoint origin = screen->geometry().topLeft();
    const QRect scaled = screen->availableGeometry();
    const auto from
            = [ratio](int start, int base) { return base + qCeil((start - base - 0.5) * ratio); };
    const auto to
            = [ratio](int end, int base) { return base + qCeil((end - base + 1) * ratio) - 1; };
    const int left = from(scaled.x(), origin.x());
    const int top = from(scaled.y(), origin.y());
    QRect room(left, top, to(scaled.x() + scaled.width(), origin.x()) - left,
               to(scaled.y() + scaled.height(), origin.y()) - top);

    const int number = DefaultScreen(display);
    room &= QRect(0, 0, DisplayWidth(display, number), DisplayHeight(display, number));
    Atom type = 0;
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char *data = nullptr;
    // x, y, width, height of each desktop; Qt takes the first.
    if (XGetWindowProperty(display, DefaultRootWindow(display),
                           XInternAtom(display, "_NET_WORKAREA", False), 0, 4, False, XA_CARDINAL,
                           &type, &format, &items, &after, &data)
                == Success
        && data) {
        const auto *area = reinterpret_cast<const long *>(data);
        if (format == 32 && items == 4)
            room &= QRect(int(area[0]), int(area[1]), int(area[2]), int(area[3]));
        XFree(data);
    }
    return room;
}

// Watches the X events of one window until the window manager has framed it,
// fits the frame to the screen once, and goes. A child of the window.
class FrameFitter : public QObject, public QAbstractNativeEventFilter
{
public:
    FrameFitter(QWidget *window, Display *display);
    ~FrameFitter() override;

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) override;
    // Whether it still waits for the window's frame.
    bool waiting() const { return !done; }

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

    // Every figure here is in the X server's pixels, Qt's scaled ones
    // converted with the window's ratio.
    int x = 0;
    int y = 0;
    Window child = 0;
    XTranslateCoordinates(display, id, DefaultRootWindow(display), 0, 0, &x, &y, &child);
    const QMargins margins{int(extents[0]), int(extents[2]), int(extents[1]), int(extents[3])};
    const QRect frame = QRect(x, y, attributes.width, attributes.height).marginsAdded(margins);
    const qreal ratio = window->devicePixelRatio();
    const QPoint origin = window->screen()->geometry().topLeft();
    const QRect room = roomOf(display, window->screen(), ratio);
    if (frame.width() <= room.width() && frame.height() <= room.height())
        return true;

    const Span across
            = fitSpan(x, attributes.width, window->width(), margins.left(), margins.right(),
                      room.x(), room.x() + room.width(), origin.x(), ratio);
    const Span down
            = fitSpan(y, attributes.height, window->height(), margins.top(), margins.bottom(),
                      room.y(), room.y() + room.height(), origin.y(), ratio);
    window->setGeometry(across.start, down.start, across.length, down.length);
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

bool fittingFrame(const QWidget *window)
{
    const QObjectList &children = window->children();
    return std::any_of(children.begin(), children.end(), [](const QObject *child) {
        const auto *fitter = dynamic_cast<const FrameFitter *>(child);
        return fitter && fitter->waiting();
    });
}
