// Pre-rendered character cells for the text widget: each cell is one byte of a
// line's display form drawn in one style (text colour, background, bold,
// italic) into a charWidth by lineHeight image, so that composing a line is a
// row copy per cell. Cells are rendered on first use.
#ifndef VELMORAND_TEXTVIEW_GLYPHCELLS_H
#define VELMORAND_TEXTVIEW_GLYPHCELLS_H

#include <QFont>
#include <QHash>
#include <QImage>
#include <QRgb>

#include <bitset>
#include <vector>

class GlyphCells
{
public:
    // Forgets every cell; new cells are width by height with the baseline at
    // `ascent`.
    void reset(const QFont &font, int width, int height, int ascent);

    // The index of a style, made on first use.
    int style(QRgb text, QRgb background, bool bold, bool italic);

    // The first pixel of the cell of `code` in `style`; rows are stride() bytes
    // apart.
    const uchar *cell(int style, unsigned char code);
    qsizetype stride(int style) const { return styles[size_t(style)].atlas.bytesPerLine(); }

private:
    struct Style
    {
        QRgb text;
        QRgb background;
        bool bold;
        bool italic;
        QImage atlas; // 256 cells side by side
        std::bitset<256> drawn;
    };

    QFont font;
    int width = 1;
    int height = 1;
    int ascent = 0;
    std::vector<Style> styles;
    QHash<quint64, int> index;
};

#endif
