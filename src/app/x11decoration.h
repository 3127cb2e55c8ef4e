// The main window's X11 window-manager properties: command line, icon name,
// icon pixmap, window group and class.
#ifndef VELMORAND_APP_X11DECORATION_H
#define VELMORAND_APP_X11DECORATION_H

#include <QPixmap>

class QWidget;

// Sets the properties on the window's native X window. Does nothing unless the
// platform is xcb with an X display.
void decorateMainWindow(QWidget *window, int argc, char **argv, const QPixmap &icon);

#endif
