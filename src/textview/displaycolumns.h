// The display form of an editor line: control characters shown by their names
// ("<soh>", "<del>", "<nul>"...), tabs running to the next tab stop, every other
// byte one cell. Display columns count cells of that form; character indices
// count the stored bytes.
#ifndef VELMORAND_TEXTVIEW_DISPLAYCOLUMNS_H
#define VELMORAND_TEXTVIEW_DISPLAYCOLUMNS_H

#include <QByteArray>

// The name a byte is shown by, or null when it shows as itself (tabs are
// expanded instead and have no name).
const char *controlName(unsigned char code);

// Cells taken by a byte that begins at display column `column`.
inline int cellWidth(unsigned char code, int column, int tabColumns);

// The display form of a line.
QByteArray expandLine(const QByteArray &line, int tabColumns);

// The display column at which the character of `index` begins; an index at or
// past the end gives the width of the whole line, a negative one gives itself.
int displayColumn(const QByteArray &line, int index, int tabColumns);

// The smallest index whose display column is at least `column`, or the line's
// length. A column inside a name or a tab maps to the character after it.
int charIndex(const QByteArray &line, int column, int tabColumns);

namespace DisplayColumnsDetail {
extern const unsigned char nameLength[128];
}

inline int cellWidth(unsigned char code, int column, int tabColumns)
{
    if (code == '\t') {
        if (tabColumns < 1)
            tabColumns = 1;
        return tabColumns - column % tabColumns;
    }
    if (code < 128) {
        int named = DisplayColumnsDetail::nameLength[code];
        if (named)
            return named;
    }
    return 1;
}

#endif
