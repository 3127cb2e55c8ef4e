/*
 * Makes the global pixmaps and windowList afresh on construction; on destruction deletes and nulls
 * them, then restores the saved working directory and PATH.
 */
#include "windowground.h"

#include "common/globals.h"
#include "common/pixmaps.h"
#include "common/windowlist.h"

#include <QDir>

WindowGround::WindowGround()
    : oldCwd(QDir::currentPath())
    , oldPath(qgetenv("PATH"))
{
    pixmaps = new Pixmaps(9973);
    windowList = new WindowList;
}

WindowGround::~WindowGround()
{
    delete windowList;
    windowList = nullptr;
    delete pixmaps;
    pixmaps = nullptr;
    qputenv("PATH", oldPath);
    QDir::setCurrent(oldCwd);
}
