/*
 * Turns a line's bytes into their display form and converts between byte indices and display
 * columns. Every walk goes byte by byte through cellWidth, so a byte's column is the sum of the
 * widths of the bytes before it.
 */
#include "textview/displaycolumns.h"

#include <cstring>

namespace {

// Indexed by byte code below 32. The two null entries leave tab and line feed without names.
const char *const lowNames[32]
        = {"<nul>", "<soh>", "<stx>", "<etx>", "<eot>", "<enq>", "<ack>", "<bel>",
           "<bs>",  nullptr, nullptr, "<vt>",  "<np>",  "<cr>",  "<so>",  "<si>",
           "<dle>", "<dc1>", "<dc2>", "<dc3>", "<dc4>", "<nak>", "<syn>", "<etb>",
           "<can>", "<em>",  "<sub>", "<esc>", "<fs>",  "<gs>",  "<rs>",  "<us>"};

} // namespace

const unsigned char DisplayColumnsDetail::nameLength[128]
        = {5, 5, 5, 5, 5, 5, 5, 5, 4, 0, 0, 4, 4, 4, 4, 4, 5, 5, 5, 5, 5, 5, 5, 5, 5, 4,
           5, 5, 4, 4, 4, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
           0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
           0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
           0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 5};

// Codes 32 to 126, and 128 and up, show as themselves and return null.
const char *controlName(unsigned char code)
{
    if (code < 32)
        return lowNames[code];
    return code == 127 ? "<del>" : nullptr;
}

QByteArray expandLine(const QByteArray &line, int tabColumns)
{
    QByteArray out;
    out.reserve(line.size());
    for (char ch : line) {
        unsigned char code = static_cast<unsigned char>(ch);
        // Names go in as text. A tab's width is taken from the length of out so far, so with
        // four-column tabs "a\tb" becomes "a", three spaces, then "b".
        if (const char *name = controlName(code))
            out.append(name);
        else if (code == '\t')
            out.append(cellWidth(code, int(out.size()), tabColumns), ' ');
        else
            out.append(ch);
    }
    return out;
}

int displayColumn(const QByteArray &line, int index, int tabColumns)
{
    if (index < 0)
        return index;
    // Clamps to the line's end. With four-column tabs, "a\tb" at index 2 gives 1 + 3 = 4.
    const int end = index < line.size() ? index : int(line.size());
    const char *data = line.constData();
    int column = 0;
    for (int i = 0; i < end; ++i)
        column += cellWidth(static_cast<unsigned char>(data[i]), column, tabColumns);
    return column;
}

int charIndex(const QByteArray &line, int column, int tabColumns)
{
    const int length = int(line.size());
    const char *data = line.constData();
    int at = 0;
    for (int i = 0; i < length; ++i) {
        // Checked before the byte's width is added, so a column inside a tab maps past it: "a\tb"
        // at column 2 gives index 2. A column of 0 or less gives 0.
        if (at >= column)
            return i;
        at += cellWidth(static_cast<unsigned char>(data[i]), at, tabColumns);
    }
    return length;
}
