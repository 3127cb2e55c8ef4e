// Colour names as the X window system knows them ("gray70", "red3",
// "dark slate gray"), with X11's own values: "green" is #00ff00 and "gray"
// #bebebe, unlike the web names that QColor knows.
#ifndef VELMORAND_TEXTVIEW_X11COLORS_H
#define VELMORAND_TEXTVIEW_X11COLORS_H

#include <QColor>
#include <QString>

// The colour of an X11 name (case-insensitive, blanks ignored) or of the hex
// forms "#rgb", "#rrggbb", "#rrrgggbbb" and "#rrrrggggbbbb". As in X, the
// digits of the short forms are the high bits of each component: "#f00" is
// #f00000. Anything else gives an invalid QColor.
QColor x11Color(const QString &name);

#endif
