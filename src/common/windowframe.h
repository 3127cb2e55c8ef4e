// Keeping a new top-level window's frame on the screen.
//
// A window can be given a size only for its own client area; the frame the
// window manager puts around it (title bar, borders) comes on top, and is
// known only once the window manager has framed the mapped window. A window
// sized to the whole screen then reaches past the screen's edge, its title
// bar or its bottom cut off.
#ifndef VELMORAND_COMMON_WINDOWFRAME_H
#define VELMORAND_COMMON_WINDOWFRAME_H

class QWidget;

// For window, a top-level the caller has just shown: once the window manager
// has framed it (on X11, from _NET_FRAME_EXTENTS), a frame larger than its
// screen's available area makes the client area smaller by what overflows,
// and the frame is moved so that all of it lies in that area. A frame that
// fits changes nothing. Frame and area are compared in the X server's pixels,
// whatever Qt's scale factor; a client side that shrinks starts and ends on
// Qt's scaled pixels, so it may fall short of the room by less than two.
// It happens once, at most within ten seconds of the call; later sizes, the
// user's own included, are left alone. Nothing happens on other platforms.
void fitFrameOnScreen(QWidget *window);

// Whether fitFrameOnScreen still waits for window's frame: a size looked at
// before then may yet change.
bool fittingFrame(const QWidget *window);

#endif
