// Turns a painted ARGB image into XPM source text: alpha reduced to the one
// transparent colour XPM knows, colours reduced to a small palette.
#ifndef VELMORAND_PICTURES_XPMWRITER_H
#define VELMORAND_PICTURES_XPMWRITER_H

#include <QByteArray>
#include <QColor>
#include <QImage>

struct XpmOptions
{
    // Coverage below this (0..255) becomes transparent; partial coverage above
    // it is blended onto the matte colour.
    int alphaCut = 100;
    QColor matte = QColor(0xb4, 0xb8, 0xbe);
    int maxColours = 40;
};

// The image as it will look once written: opaque or fully transparent pixels
// only, at most maxColours colours (+ transparency).
QImage reduceForXpm(const QImage &painted, const XpmOptions &options);

// C source of an XPM array named variable holding the (already reduced) image.
QByteArray xpmSource(const QImage &reduced, const QByteArray &variable);

#endif
