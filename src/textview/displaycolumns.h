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

// How the display columns of the text behind an edit move. That text (the
// tail) begins at index `tail` of the new line and its first character stood
// at display column `oldColumn` before the edit and stands at `newColumn` now.
// Its characters all move by the same amount, except that a tab begins at
// another place between two tab stops when the amount is not a multiple of the
// tab width: it then takes another width, and the characters after it move by
// another amount, a multiple of the tab width, up to the line's end.
struct TailShift
{
    int shift = 0; // for the characters up to the first tab that changes width
    int tabIndex = -1; // that tab's index in the new line; -1 when none does
    int tabOldColumn = 0; // the display column at which it began before
    int tabOldWidth = 0; // and its width then
    int shiftAfter = 0; // for the characters after it

    // The amount by which the character at new index `index` of the tail moved.
    int at(int index) const { return tabIndex < 0 || index <= tabIndex ? shift : shiftAfter; }
};

// The shift of the tail that begins at index `tail` (see TailShift).
// firstTab(index) gives the index of the first tab of the new line at or after
// an index, or -1; oldColumnOf(index) the display column that the character at
// a new index of the tail had before the edit. Neither is asked when the shift
// is a multiple of the tab width.
template<typename FirstTab, typename OldColumnOf>
TailShift tailShift(int tail, int oldColumn, int newColumn, int tabColumns, FirstTab firstTab,
                    OldColumnOf oldColumnOf)
{
    TailShift result;
    result.shift = newColumn - oldColumn;
    const int t = tabColumns < 1 ? 1 : tabColumns;
    if (result.shift % t == 0)
        return result;
    const int tab = firstTab(tail);
    if (tab < 0)
        return result;
    result.tabIndex = tab;
    result.tabOldColumn = oldColumnOf(tab);
    result.tabOldWidth = t - result.tabOldColumn % t;
    const int newTabColumn = result.tabOldColumn + result.shift;
    result.shiftAfter = newTabColumn + (t - newTabColumn % t) - result.tabOldColumn
            - result.tabOldWidth;
    return result;
}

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
