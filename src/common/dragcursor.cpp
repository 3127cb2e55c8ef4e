/*
 * Turns a picture, or a drawn page when the picture is null, into two 32 by 32 one-bit images;
 * dragCursor only wraps them as bitmaps for a QCursor.
 */
#include "common/dragcursor.h"

#include <QBitmap>

namespace {

QImage blankCursorImage()
{
    // Colour 0 is white and 1 black, and filling with 0 leaves the image all clear, so both images
    // start with nothing shown.
    QImage image(32, 32, QImage::Format_Mono);
    image.setColorCount(2);
    image.setColor(0, qRgb(255, 255, 255));
    image.setColor(1, qRgb(0, 0, 0));
    image.fill(0);
    return image;
}

void setCursorBit(QImage &image, int x, int y)
{
    // Points outside the 32 by 32 grid are dropped, so a larger picture is cut at the edges.
    if (x >= 0 && y >= 0 && x < 32 && y < 32)
        image.setPixel(x, y, 1);
}

} // namespace

DragCursorImages dragCursorImages(const QPixmap &picture)
{
    DragCursorImages result{blankCursorImage(), blankCursorImage()};
    if (!picture.isNull()) {
        const QImage image = picture.toImage().convertToFormat(QImage::Format_ARGB32);
        // Centring offset: a 16 by 16 picture gets x0 = 16 - 8 = 8 and covers columns 8 to 23.
        const int x0 = 16 - image.width() / 2;
        const int y0 = 16 - image.height() / 2;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QRgb pixel = image.pixel(x, y);
                if (qRed(pixel) + qGreen(pixel) + qBlue(pixel) <= 376)
                    setCursorBit(result.bits, x + x0, y + y0);
            }
        }
        if (picture.hasAlphaChannel()) {
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < image.width(); ++x) {
                    if (qAlpha(image.pixel(x, y)) >= 128)
                        setCursorBit(result.mask, x + x0, y + y0);
                }
            }
        } else {
            result.mask = result.bits;
        }
        return result;
    }
    // A page: its outline and three lines of text.
    for (int x = 10; x <= 21; ++x) {
        setCursorBit(result.bits, x, 8);
        setCursorBit(result.bits, x, 23);
    }
    for (int y = 8; y <= 23; ++y) {
        setCursorBit(result.bits, 10, y);
        setCursorBit(result.bits, 21, y);
    }
    for (int line : {12, 15, 18}) {
        for (int x = 12; x <= 18; ++x)
            setCursorBit(result.bits, x, line);
    }
    // The mask reaches one pixel beyond the outline on each side, so the page's inside and a rim
    // around it show without being black.
    for (int x = 9; x <= 22; ++x) {
        for (int y = 7; y <= 24; ++y)
            setCursorBit(result.mask, x, y);
    }
    return result;
}

QCursor dragCursor(const QPixmap &picture)
{
    const DragCursorImages images = dragCursorImages(picture);
    return QCursor(QBitmap::fromImage(images.bits), QBitmap::fromImage(images.mask));
}
