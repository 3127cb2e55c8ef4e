#include "app/x11decoration.h"

#include "common/x11display.h"

#include <QImage>
#include <QWidget>

#include <cstdlib>

// Xlib last: its macros (None, Bool, Status...) would clash with Qt's headers.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

// The value bits of one colour channel in a TrueColor pixel.
unsigned long channel(unsigned long mask, int value)
{
    if (!mask)
        return 0;
    int shift = 0;
    while (!((mask >> shift) & 1UL))
        ++shift;
    const unsigned long bits = mask >> shift;
    return ((static_cast<unsigned long>(value) * bits / 255UL) << shift) & mask;
}

// An X pixmap of the display's default depth holding the picture, for the icon
// pixmap of WM_HINTS; 0 when there is no picture or the visual has no direct
// colour channels.
Pixmap iconPixmap(Display *display, const QPixmap &icon)
{
    if (icon.isNull())
        return 0;
    const int screen = DefaultScreen(display);
    Visual *visual = DefaultVisual(display, screen);
    const int depth = DefaultDepth(display, screen);
    if (visual->c_class != TrueColor && visual->c_class != DirectColor)
        return 0;

    const QImage image = icon.toImage().convertToFormat(QImage::Format_RGB32);
    const int width = image.width();
    const int height = image.height();
    XImage *ximage
            = XCreateImage(display, visual, depth, ZPixmap, 0, nullptr, width, height, 32, 0);
    if (!ximage)
        return 0;
    ximage->data = static_cast<char *>(std::malloc(size_t(ximage->bytes_per_line) * height));
    if (!ximage->data) {
        XDestroyImage(ximage);
        return 0;
    }
    for (int y = 0; y < height; ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < width; ++x) {
            const QRgb rgb = line[x];
            XPutPixel(ximage, x, y,
                      channel(visual->red_mask, qRed(rgb))
                              | channel(visual->green_mask, qGreen(rgb))
                              | channel(visual->blue_mask, qBlue(rgb)));
        }
    }

    const Pixmap pixmap = XCreatePixmap(display, RootWindow(display, screen), unsigned(width),
                                        unsigned(height), unsigned(depth));
    GC gc = XCreateGC(display, pixmap, 0, nullptr);
    XPutImage(display, pixmap, gc, ximage, 0, 0, 0, 0, unsigned(width), unsigned(height));
    XFreeGC(display, gc);
    XDestroyImage(ximage); // frees the pixel data too
    return pixmap;
}

} // namespace

void decorateMainWindow(QWidget *window, int argc, char **argv, const QPixmap &icon)
{
    Display *display = x11Display();
    if (!display)
        return;

    const Window id = Window(window->winId());
    XSetCommand(display, id, argv, argc);
    setIconName(window, QStringLiteral("Velmorand"));

    // Qt has set hints of its own (the input hint): keep them and add ours.
    XWMHints *current = XGetWMHints(display, id);
    XWMHints hints = {};
    if (current) {
        hints = *current;
        XFree(current);
    }
    hints.flags |= WindowGroupHint;
    hints.window_group = id;
    if (const Pixmap pixmap = iconPixmap(display, icon)) {
        hints.flags |= IconPixmapHint;
        hints.icon_pixmap = pixmap;
    }
    XSetWMHints(display, id, &hints);

    char name[] = "velmorand";
    char className[] = "Velmorand";
    XClassHint classHint;
    classHint.res_name = name;
    classHint.res_class = className;
    XSetClassHint(display, id, &classHint);
    XFlush(display);
}
