// Bringing a window that the user has just asked for to the front, with the
// keyboard focus.
//
// Window managers that prevent focus stealing refuse the focus to a window
// whose last user time is older than the input they saw last, and a window
// made on a mouse press is older than the release that follows: it would open
// behind the window the user clicked. So on X11 the window is activated again
// once it is mapped and no mouse button is down any more, with the X server's
// time of that moment as its user time.
#ifndef VELMORAND_COMMON_WINDOWFOCUS_H
#define VELMORAND_COMMON_WINDOWFOCUS_H

class QWidget;

// Raises and activates window (a top-level the caller has shown) and gives
// focus, a widget inside it, the keyboard focus; without focus the window's
// own focus widget keeps it. The second activation on X11 is given up when
// the window is not mapped with the mouse buttons up within ten seconds, and
// when the window goes first.
void bringForward(QWidget *window, QWidget *focus = nullptr);

#endif
