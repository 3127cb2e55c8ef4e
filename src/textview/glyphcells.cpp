/*
 * Caches character images per style. style() finds or creates a style together with a 256-cell
 * atlas image. cell() draws a byte's glyph into that atlas the first time it is asked for, then
 * returns a pointer to its pixels.
 */
#include "textview/glyphcells.h"

#include <QPainter>

void GlyphCells::reset(const QFont &cellFont, int cellWidth, int cellHeight, int baseline)
{
    font = cellFont;
    // Clamped to at least 1 so atlases are never empty. Clearing the styles makes every earlier
    // style index stale.
    width = qMax(1, cellWidth);
    height = qMax(1, cellHeight);
    ascent = baseline;
    styles.clear();
    index.clear();
}

int GlyphCells::style(QRgb text, QRgb background, bool bold, bool italic)
{
    // Alpha is dropped. Text uses bits 26 to 49, background bits 2 to 25, and bold and italic the
    // lowest two bits, so no fields overlap.
    const quint64 key = (quint64(text & 0xffffff) << 26) | (quint64(background & 0xffffff) << 2)
            | (bold ? 2 : 0) | (italic ? 1 : 0);
    auto found = index.constFind(key);
    if (found != index.constEnd())
        return found.value();
    Style s;
    s.text = text;
    s.background = background;
    s.bold = bold;
    s.italic = italic;
    s.atlas = QImage(width * 256, height, QImage::Format_RGB32);
    s.atlas.fill(background);
    styles.push_back(std::move(s));
    const int made = int(styles.size()) - 1;
    index.insert(key, made);
    return made;
}

const uchar *GlyphCells::cell(int styleIndex, unsigned char code)
{
    Style &s = styles[size_t(styleIndex)];
    if (!s.drawn.test(code)) {
        s.drawn.set(code);
        // A space stays as the background fill.
        if (code != ' ') {
            QPainter painter(&s.atlas);
            QFont cellFont = font;
            cellFont.setBold(s.bold);
            cellFont.setItalic(s.italic);
            painter.setFont(cellFont);
            painter.setPen(QColor::fromRgb(s.text));
            // The clip keeps overhanging glyphs out of neighbouring cells.
            const QRect box(code * width, 0, width, height);
            painter.setClipRect(box);
            painter.drawText(QPoint(box.x(), ascent), QString(QChar::fromLatin1(char(code))));
        }
    }
    // RGB32 uses four bytes per pixel, so with 8-pixel cells, code 65 starts 2080 bytes into the
    // first row.
    return s.atlas.constBits() + qsizetype(code) * width * 4;
}
