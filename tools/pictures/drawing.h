// The built-in pictures: name, size and how each is drawn.
#ifndef VELMORAND_PICTURES_DRAWING_H
#define VELMORAND_PICTURES_DRAWING_H

#include "xpmwriter.h"

#include <QVector>

class QPainter;

struct PictureDef
{
    const char *stem; // file name without ".xpm"; the C array is pic_<stem>
    const char *name; // registry name
    int width;
    int height;
    void (*draw)(QPainter &);
    XpmOptions options;
};

// In the registry's order.
const QVector<PictureDef> &pictureSpecs();

#endif
