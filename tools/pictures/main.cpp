// velmorand-pictures OUTDIR [SHEET.png [ZOOM.png]]
// Draws every built-in picture, writes OUTDIR/<stem>.xpm as C source, reads
// each file back as an XPM image to check it, and optionally renders a
// contact sheet of the written pictures (1x on several backgrounds, 3x with
// names, the large pictures and a mock menu).
#include "drawing.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTextStream>

#include <cstdio>

namespace {

// Paints one picture onto a fully transparent premultiplied ARGB canvas of the registered size.
// The painter is ended before returning so all drawing is finished in the image that main then
// reduces and writes.
QImage render(const PictureDef &def)
{
    QImage img(def.width, def.height, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    def.draw(p);
    p.end();
    return img;
}

// Counts distinct pixel values, alpha included, by linear search in a growing list, so the cost
// grows with pixels times colours. main passes the read-back picture, so the count reflects what
// the XPM file holds.
int colourCount(const QImage &img)
{
    QVector<QRgb> seen;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (!seen.contains(img.pixel(x, y)))
                seen.append(img.pixel(x, y));
    return seen.size();
}

// Draws a caption in 10 pixel DejaVu Sans, centred horizontally at the top of r; the painter keeps
// this font and pen afterwards.
void label(QPainter &p, const QRectF &r, const QString &text, const QColor &colour)
{
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(10);
    p.setFont(f);
    p.setPen(colour);
    p.drawText(r, Qt::AlignHCenter | Qt::AlignTop, text);
}

// Lays the sheet out top to bottom: four 1x strips, the 3x grid with names, the mock menu, then
// the large pictures. y carries the running top edge from section to section, and the height
// computed up front must cover every section. pictures and written are parallel, index for index.
QImage contactSheet(const QVector<PictureDef> &pictures, const QVector<QImage> &written)
{
    // Pictures wider than 25 pixels count as large and are kept out of the strips and the grid;
    // the zoom sheet uses the same threshold.
    QVector<int> icons, bigs;
    for (int i = 0; i < pictures.size(); ++i)
        (pictures[i].width > 25 ? bigs : icons).append(i);

    const int columns = 9, cellW = 100, cellH = 92;
    // Rows round up: 40 icons in 9 columns give (40 + 8) / 9 = 5 rows.
    const int rows = (icons.size() + columns - 1) / columns;
    const int stripH = 30;
    const QVector<QColor> strips = {QColor(0xff, 0xff, 0xff), QColor(0xef, 0xef, 0xef),
                                    QColor(0xb0, 0xb0, 0xb0), QColor(0x31, 0x36, 0x3b)};
    const int width = columns * cellW + 20;
    const int menuH = 290;
    // The sum of every section: margins, four strips of 30, the grid, 20 of gap, the menu, and 210
    // plus 250 for the large pictures, whose widest ones are drawn 210 below that section's top.
    const int height = 10 + strips.size() * stripH + 10 + rows * cellH + 20 + menuH + 210 + 250;
    QImage sheet(width, height, QImage::Format_RGB32);
    sheet.fill(QColor(0xe6, 0xe8, 0xeb));
    QPainter p(&sheet);
    p.setRenderHint(QPainter::TextAntialiasing);

    // 1x on four backgrounds.
    int y = 10;
    for (const QColor &bg : strips) {
        p.fillRect(QRect(10, y, width - 20, stripH), bg);
        int x = 16;
        for (int i : icons) {
            // Icons run left to right, 6 pixels apart, in one line per strip, centred vertically
            // in the 30 pixel band; nothing wraps.
            p.drawImage(QPoint(x, y + (stripH - written[i].height()) / 2), written[i]);
            x += written[i].width() + 6;
        }
        y += stripH;
    }
    y += 10;

    // 3x with names.
    for (int k = 0; k < icons.size(); ++k) {
        const int i = icons[k];
        // Cell k sits in column k % 9 and row k / 9; for example, k = 10 is column 1, row 1.
        const QRect cell(10 + (k % columns) * cellW, y + (k / columns) * cellH, cellW, cellH);
        p.fillRect(cell.adjusted(2, 2, -2, -2), QColor(0xf7, 0xf7, 0xf7));
        // Fast transformation enlarges by pixel replication, so each source pixel becomes a sharp
        // 3 by 3 block.
        const QImage big = written[i].scaled(written[i].size() * 3, Qt::IgnoreAspectRatio,
                                             Qt::FastTransformation);
        // The enlarged picture is centred horizontally, and vertically within a 54 pixel band
        // starting 8 below the cell top, leaving room for the label at 66.
        p.drawImage(QPoint(cell.center().x() - big.width() / 2,
                           cell.top() + 8 + (54 - big.height()) / 2),
                    big);
        // The caption drops the first 13 characters of the registry name.
        QString name = QString::fromLatin1(pictures[i].name).mid(13);
        label(p, QRectF(cell.left(), cell.top() + 66, cell.width(), 14), name, Qt::black);
    }
    y += rows * cellH + 20;

    // A mock menu at 1x, the way the pictures meet the user.
    const QStringList entries = {QStringLiteral("new|New"),
                                 QStringLiteral("open|Open..."),
                                 QStringLiteral("save|Save"),
                                 QStringLiteral("save_as|Save As..."),
                                 QStringLiteral("revert|Revert"),
                                 QStringLiteral("print|Print..."),
                                 QStringLiteral("print_sel|Print Selection"),
                                 QStringLiteral("close|Close"),
                                 QStringLiteral("undo|Undo"),
                                 QStringLiteral("redo|Redo"),
                                 QStringLiteral("cut|Cut"),
                                 QStringLiteral("copy|Copy"),
                                 QStringLiteral("paste|Paste"),
                                 QStringLiteral("find|Find..."),
                                 QStringLiteral("find_again|Find Again"),
                                 QStringLiteral("replace|Replace..."),
                                 QStringLiteral("replace_again|Replace Again"),
                                 QStringLiteral("goto|Goto Line..."),
                                 QStringLiteral("learn_keys|Start Learning"),
                                 QStringLiteral("cancel_learn|Cancel Learn"),
                                 QStringLiteral("replay_keys|Replay Keystrokes"),
                                 QStringLiteral("load_macro|Load Macro..."),
                                 QStringLiteral("save_macro|Save Macro..."),
                                 QStringLiteral("abort|Abort"),
                                 QStringLiteral("rerun|Rerun"),
                                 QStringLiteral("clean|Clear Output"),
                                 QStringLiteral("exit|Exit"),
                                 QStringLiteral("pclose|Close Project"),
                                 QStringLiteral("bg_color|Background Color..."),
                                 QStringLiteral("eye|Visible File Attributes"),
                                 QStringLiteral("about|About"),
                                 QStringLiteral("mini_logo|Velmorand"),
                                 QStringLiteral("broom|Clear List"),
                                 QStringLiteral("hatchet|Remove Item"),
                                 QStringLiteral("control_char|Insert Ctrl Char..."),
                                 QStringLiteral("paren|Match Parenthesis"),
                                 QStringLiteral("font_size|Font"),
                                 QStringLiteral("tab_width|Tabs..."),
                                 QStringLiteral("syntax|Syntax Highlighting"),
                                 QStringLiteral("word_wrapping|Word Wrapping"),
                                 QStringLiteral("toolbar|Toolbar"),
                                 QStringLiteral("buttons|Buttons"),
                                 QStringLiteral("rcmenu|Right Click Menu"),
                                 QStringLiteral("pref|Save Current"),
                                 QStringLiteral("backup|Incremental Backups"),
                                 QStringLiteral("bullet_on|Selected"),
                                 QStringLiteral("bullet_off|Unselected"),
                                 QStringLiteral("pause|Pause"),
                                 QStringLiteral("resume|Resume")};
    QFont menuFont(QStringLiteral("DejaVu Sans"));
    menuFont.setPixelSize(12);
    p.setFont(menuFont);
    // With 13 items per column, the 49 entries fill four columns, 224 pixels apart; 13 rows of 21
    // pixels make 273, within menuH of 290.
    const int perColumn = 13, itemH = 21, menuW = 220;
    for (int k = 0; k < entries.size(); ++k) {
        // Each entry is "stem|text": the stem picks the picture and the rest is the menu text.
        const QString stem = entries[k].section(QLatin1Char('|'), 0, 0);
        const QString text = entries[k].section(QLatin1Char('|'), 1);
        // If several pictures share the stem, the last one wins; with none, index stays -1 and the
        // item shows text only.
        int index = -1;
        for (int i = 0; i < pictures.size(); ++i)
            if (QString::fromLatin1(pictures[i].stem) == stem)
                index = i;
        // Odd columns (1 and 3) are dark with light text, so every picture is seen in both a light
        // and a dark menu.
        const bool dark = (k / perColumn) % 2 == 1;
        const QRect item(10 + (k / perColumn) * (menuW + 4), y + (k % perColumn) * itemH, menuW,
                         itemH);
        p.fillRect(item, dark ? QColor(0x35, 0x3a, 0x40) : QColor(0xfb, 0xfb, 0xfb));
        if (index >= 0) {
            const QImage &img = written[index];
            // The picture is centred in an 18 pixel slot starting 6 pixels into the item; the text
            // begins 32 pixels in.
            p.drawImage(QPoint(item.left() + 6 + (18 - img.width()) / 2,
                               item.top() + (itemH - img.height()) / 2),
                        img);
        }
        p.setPen(dark ? QColor(0xee, 0xee, 0xee) : QColor(0x20, 0x20, 0x20));
        p.drawText(item.adjusted(32, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, text);
    }
    y += menuH;

    // The large pictures: 1x, and the logo and name also enlarged.
    int x = 10;
    for (int i : bigs) {
        const QImage &img = written[i];
        // Pictures at least 300 wide go at the left edge, 210 below the section top, under the row
        // of the others. They get no enlarged copy and do not advance x.
        if (img.width() >= 300) {
            p.drawImage(QPoint(10, y + 210), img);
            continue;
        }
        p.fillRect(QRect(x, y, img.width() + 16, img.height() + 16), QColor(0xef, 0xef, 0xef));
        p.drawImage(QPoint(x + 8, y + 8), img);
        // Pictures wider than 100 are doubled, with the copy below the 1x one; narrower ones are
        // tripled, with the copy to the right. x then advances past whichever layout was used.
        const int scale = img.width() > 100 ? 2 : 3;
        const QImage big
                = img.scaled(img.size() * scale, Qt::IgnoreAspectRatio, Qt::FastTransformation);
        if (img.width() > 100) {
            p.fillRect(QRect(x, y + img.height() + 24, big.width() + 16, big.height() + 16),
                       QColor(0xef, 0xef, 0xef));
            p.drawImage(QPoint(x + 8, y + img.height() + 32), big);
            x += big.width() + 26;
        } else {
            p.drawImage(QPoint(x + img.width() + 24, y), big);
            x += img.width() + big.width() + 40;
        }
    }
    p.end();
    return sheet;
}

// Every small picture at 6x on a light background, for a close look.
// With VELMORAND_PICTURES_ZOOM="stem,stem,..." only those, larger.
QImage zoomSheet(const QVector<PictureDef> &pictures, const QVector<QImage> &written)
{
    // Entries are split on commas with empty ones dropped, so "a,,b" selects a and b; an empty or
    // unset variable selects every small picture.
    const QStringList only = QString::fromLocal8Bit(qgetenv("VELMORAND_PICTURES_ZOOM"))
                                     .split(QLatin1Char(','), Qt::SkipEmptyParts);
    // Each cell holds a 25 pixel picture at the scale plus 12 of margin: 162 at 6x, 362 at 14x.
    const int scale = only.isEmpty() ? 6 : 14, cell = 25 * scale + 12;
    const int columns = only.isEmpty() ? 6 : 3;
    QVector<int> icons;
    for (int i = 0; i < pictures.size(); ++i)
        if (pictures[i].width <= 25
            && (only.isEmpty() || only.contains(QString::fromLatin1(pictures[i].stem))))
            icons.append(i);
    // If no picture matches, rows is 0 and the sheet has no height.
    const int rows = (icons.size() + columns - 1) / columns;
    QImage sheet(columns * cell, rows * cell, QImage::Format_RGB32);
    sheet.fill(QColor(0xf2, 0xf2, 0xf2));
    QPainter p(&sheet);
    for (int k = 0; k < icons.size(); ++k) {
        const QImage &img = written[icons[k]];
        const QImage big
                = img.scaled(img.size() * scale, Qt::IgnoreAspectRatio, Qt::FastTransformation);
        // Each picture is drawn 6 pixels inside the top-left corner of its cell, in row-major
        // order.
        p.drawImage(QPoint((k % columns) * cell + 6, (k / columns) * cell + 6), big);
    }
    p.end();
    return sheet;
}

} // namespace

int main(int argc, char **argv)
{
    // The gui application object is created before any painting, since QPainter needs it to render
    // text into images.
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    // Exit code 2 means wrong usage, 1 a failed write or read-back, 0 success.
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: velmorand-pictures OUTDIR [SHEET.png [ZOOM.png]]\n");
        return 2;
    }
    const QDir out(args.at(1));
    const QVector<PictureDef> &pictures = pictureSpecs();
    QVector<QImage> written;
    bool ok = true;
    for (const PictureDef &def : pictures) {
        // Each picture is rendered, reduced, turned into source under the array name pic_ plus its
        // stem, written, and read back. Any failed write stops the program at once.
        const QImage reduced = reduceForXpm(render(def), def.options);
        const QByteArray source = xpmSource(reduced, "pic_" + QByteArray(def.stem));
        const QString path = out.filePath(QString::fromLatin1(def.stem) + QStringLiteral(".xpm"));
        QFile file(path);
        // A short write or a failed flush also counts as a write failure.
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
            || file.write(source) != source.size() || !file.flush()) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
        // Closed before the file is read back by path as an XPM image.
        file.close();
        QImage back(path, "XPM");
        // A file that does not parse, or has the wrong size, is reported and makes the run exit 1.
        // The reduced image is used in its place so the sheets can still be drawn.
        if (back.isNull() || back.size() != QSize(def.width, def.height)) {
            std::fprintf(stderr, "%s: written picture does not read back\n", def.stem);
            ok = false;
            back = reduced;
        }
        // Converted to straight ARGB32 so the colour count and the sheets see the same pixel
        // format, whichever image got here.
        back = back.convertToFormat(QImage::Format_ARGB32);
        // One line per picture: stem, size, distinct colours in the read-back image, and the byte
        // size of the C source.
        std::printf("%-16s %3dx%-3d %4d colours %7lld bytes\n", def.stem, def.width, def.height,
                    colourCount(back), static_cast<long long>(source.size()));
        written.append(back);
    }
    // Sheets are drawn only when their paths are given, and a save failure exits 1 at once.
    if (args.size() > 2 && !contactSheet(pictures, written).save(args.at(2), "PNG")) {
        std::fprintf(stderr, "cannot write the contact sheet\n");
        return 1;
    }
    if (args.size() > 3 && !zoomSheet(pictures, written).save(args.at(3), "PNG")) {
        std::fprintf(stderr, "cannot write the zoomed sheet\n");
        return 1;
    }
    // Read-back failures do not stop the loop; they only turn the final exit code to 1.
    return ok ? 0 : 1;
}
