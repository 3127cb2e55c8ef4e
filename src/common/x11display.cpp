#include "common/x11display.h"

#include "common/encoding.h"

#include <QGuiApplication>
#include <QWidget>
#include <QtGui/qguiapplication_platform.h>

// Xlib last: its macros (None, Bool, Status...) would clash with Qt's headers.
#include <X11/Xlib.h>

Display *x11Display()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->display() : nullptr;
}

void setIconName(QWidget *window, const QString &name)
{
    // Qt keeps _NET_WM_ICON_NAME from the window's icon text.
    window->setWindowIconText(name);
    Display *display = x11Display();
    if (!display)
        return;
    const QByteArray bytes = toBytes(name);
    XSetIconName(display, Window(window->winId()), bytes.constData());
    XFlush(display);
}
