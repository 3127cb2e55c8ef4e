// The cursor shown while entries are dragged in a list (the project tree, the
// editor's customiser).
#ifndef VELMORAND_COMMON_DRAGCURSOR_H
#define VELMORAND_COMMON_DRAGCURSOR_H

#include <QCursor>
#include <QImage>
#include <QPixmap>

// The two 32 by 32 one-bit images of the drag cursor: bits (set: black) and
// mask (set: shown). From a picture: its dark pixels (red + green + blue at
// most 376), centred, masked by the picture's own transparency or, without
// any, by the bits themselves. Without a picture: a small page outline.
struct DragCursorImages
{
    QImage bits;
    QImage mask;
};
DragCursorImages dragCursorImages(const QPixmap &picture);
QCursor dragCursor(const QPixmap &picture);

#endif
