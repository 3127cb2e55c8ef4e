// The application's connection to the X server, for the few Xlib calls the
// windows make themselves (window-manager properties, icon names).
#ifndef VELMORAND_COMMON_X11DISPLAY_H
#define VELMORAND_COMMON_X11DISPLAY_H

class QString;
class QWidget;

// As Xlib names it, without Xlib's macros.
typedef struct _XDisplay Display;

// The X display when the application runs on the xcb platform; null on any
// other platform (offscreen hands out a null display).
Display *x11Display();

// Sets the icon name of a top-level window: WM_ICON_NAME holds the name's
// bytes, _NET_WM_ICON_NAME its text in UTF-8 (which window managers that
// know it show instead).
void setIconName(QWidget *window, const QString &name);

#endif
