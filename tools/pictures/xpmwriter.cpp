/*
 * Turns a painted image into XPM C source in two steps. reduceForXpm sets pixels below the alpha
 * cut to full transparency and composites the rest over the matte colour so they are opaque. When
 * more distinct colours remain than allowed, it builds a palette by weighted median cut and maps
 * each colour to its nearest palette entry. xpmSource then lists the opaque colours darkest first,
 * gives each one or two key characters, and writes the header, colour table and pixel rows as a
 * static array. xpmSource treats every pixel with alpha zero as transparent and forces every other
 * pixel opaque.
 */
#include "xpmwriter.h"

#include <QHash>
#include <QVector>

#include <algorithm>
#include <cmath>

namespace {

// One box of the median cut. colours and weights are parallel, weights[i] being the pixel count of
// colours[i].
struct Box
{
    QVector<QRgb> colours; // unique colours
    QVector<int> weights;
};

// Channel 0 is red, 1 is green, and any other value is blue.
int channel(QRgb c, int which)
{
    return which == 0 ? qRed(c) : which == 1 ? qGreen(c) : qBlue(c);
}

// Median cut over the unique colours, weighted by how often they occur.
QVector<QRgb> medianCut(const QHash<QRgb, int> &histogram, int maxColours)
{
    // Sorted, so that the result never depends on the hash's order.
    QVector<QRgb> unique = histogram.keys().toVector();
    std::sort(unique.begin(), unique.end());
    QVector<Box> boxes(1);
    for (QRgb c : unique) {
        boxes[0].colours.append(c);
        boxes[0].weights.append(histogram.value(c));
    }
    // Each pass splits one box in two, so the loop ends at maxColours boxes or when no box can be
    // split.
    while (boxes.size() < maxColours) {
        // Split the box with the widest channel range (weighted by population).
        int best = -1;
        long bestScore = -1;
        int bestChannel = 0;
        for (int i = 0; i < boxes.size(); ++i) {
            const Box &b = boxes[i];
            // A box with a single colour cannot be split.
            if (b.colours.size() < 2)
                continue;
            long population = 0;
            for (int w : b.weights)
                population += w;
            for (int ch = 0; ch < 3; ++ch) {
                int lo = 255, hi = 0;
                for (QRgb c : b.colours) {
                    lo = std::min(lo, channel(c, ch));
                    hi = std::max(hi, channel(c, ch));
                }
                // Green counts most for the eye, blue least.
                const int eye = ch == 1 ? 4 : ch == 0 ? 3 : 2;
                // The range is multiplied by the eye factor and by 1 plus the whole square root of
                // the box's pixel count. For example, a green range of 100 over 99 pixels scores
                // 100 * 4 * (1 + 9) = 4000.
                const long score = long(hi - lo) * eye * (1 + long(std::sqrt(double(population))));
                if (score > bestScore) {
                    bestScore = score;
                    best = i;
                    bestChannel = ch;
                }
            }
        }
        // Stops once every box holds one colour or no box has any spread.
        if (best < 0 || bestScore == 0)
            break;
        // Copied rather than referenced, because boxes[best] is overwritten and boxes grows below.
        Box b = boxes[best];
        QVector<int> order(b.colours.size());
        for (int i = 0; i < order.size(); ++i)
            order[i] = i;
        // A stable sort keeps colours that tie in the split channel in ascending order, so the
        // result stays deterministic.
        std::stable_sort(order.begin(), order.end(), [&](int x, int y) {
            return channel(b.colours[x], bestChannel) < channel(b.colours[y], bestChannel);
        });
        long total = 0;
        for (int w : b.weights)
            total += w;
        long run = 0;
        int cut = 1;
        // The cut falls after the colour where the running weight first reaches half the total,
        // but never past the second-to-last, so both halves keep a colour. Weights 5, 1, 1, 1 give
        // a total of 8 and cut 1, since 5 * 2 >= 8.
        for (int i = 0; i < order.size() - 1; ++i) {
            run += b.weights[order[i]];
            cut = i + 1;
            if (run * 2 >= total)
                break;
        }
        Box left, right;
        for (int i = 0; i < order.size(); ++i) {
            Box &to = i < cut ? left : right;
            to.colours.append(b.colours[order[i]]);
            to.weights.append(b.weights[order[i]]);
        }
        boxes[best] = left;
        boxes.append(right);
    }
    QVector<QRgb> palette;
    for (const Box &b : boxes) {
        double r = 0, g = 0, bl = 0, n = 0;
        for (int i = 0; i < b.colours.size(); ++i) {
            r += qRed(b.colours[i]) * double(b.weights[i]);
            g += qGreen(b.colours[i]) * double(b.weights[i]);
            bl += qBlue(b.colours[i]) * double(b.weights[i]);
            n += b.weights[i];
        }
        // Each palette entry is the weight-averaged colour of its box, rounded. n is positive,
        // since no box is empty and every weight is at least 1.
        palette.append(qRgb(int(r / n + 0.5), int(g / n + 0.5), int(bl / n + 0.5)));
    }
    return palette;
}

// Picks the entry with the smallest squared distance, weighted 3, 4 and 2 for red, green and blue
// like the split score. Ties keep the earlier entry, and the palette must not be empty.
QRgb nearest(const QVector<QRgb> &palette, QRgb c)
{
    QRgb best = palette.first();
    long bestD = -1;
    for (QRgb p : palette) {
        const long dr = qRed(p) - qRed(c), dg = qGreen(p) - qGreen(c), db = qBlue(p) - qBlue(c);
        const long d = 3 * dr * dr + 4 * dg * dg + 2 * db * db;
        if (bestD < 0 || d < bestD) {
            bestD = d;
            best = p;
        }
    }
    return best;
}

} // namespace

QImage reduceForXpm(const QImage &painted, const XpmOptions &options)
{
    // Straight, not premultiplied, ARGB, so the channels can be blended with the matte directly.
    QImage img = painted.convertToFormat(QImage::Format_ARGB32);
    const QRgb matte = options.matte.rgb();
    QHash<QRgb, int> histogram;
    for (int y = 0; y < img.height(); ++y) {
        QRgb *line = reinterpret_cast<QRgb *>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            const QRgb c = line[x];
            const int a = qAlpha(c);
            // Pixels under the alpha cut become 0, fully transparent, and are kept out of the
            // histogram.
            if (a < options.alphaCut) {
                line[x] = 0;
                continue;
            }
            // A rounded blend over the matte: with a = 128, foreground 255 and matte 0, (32640 +
            // 127) / 255 = 128.
            const auto mix = [&](int fg, int bg) { return (fg * a + bg * (255 - a) + 127) / 255; };
            line[x] = qRgb(mix(qRed(c), qRed(matte)), mix(qGreen(c), qGreen(matte)),
                           mix(qBlue(c), qBlue(matte)));
            ++histogram[line[x]];
        }
    }
    // With few enough colours, the composited image is returned as is.
    if (histogram.size() <= options.maxColours)
        return img;
    const QVector<QRgb> palette = medianCut(histogram, options.maxColours);
    // The nearest entry is found once per distinct colour, then looked up per pixel, skipping
    // transparent pixels.
    QHash<QRgb, QRgb> mapping;
    for (auto it = histogram.begin(); it != histogram.end(); ++it)
        mapping.insert(it.key(), nearest(palette, it.key()));
    for (int y = 0; y < img.height(); ++y) {
        QRgb *line = reinterpret_cast<QRgb *>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x)
            if (qAlpha(line[x]))
                line[x] = mapping.value(line[x]);
    }
    return img;
}

QByteArray xpmSource(const QImage &reduced, const QByteArray &variable)
{
    // Key characters: printable, never a quote or a backslash.
    static const QByteArray keys(".+@#$%&*=-;>,')!~{]^/(_:<[}|1234567890abcdefghijklmnopqrstuvwxyz"
                                 "ABCDEFGHIJKLMNOPQRSTUVWXYZ`");
    QVector<QRgb> colours;
    bool transparent = false;
    for (int y = 0; y < reduced.height(); ++y)
        for (int x = 0; x < reduced.width(); ++x) {
            const QRgb c = reduced.pixel(x, y);
            // Alpha is forced to 255 when collecting, so the table and the index lookups below
            // compare opaque values.
            if (!qAlpha(c))
                transparent = true;
            else if (!colours.contains(c | 0xff000000u))
                colours.append(c | 0xff000000u);
        }
    // Darkest first: keeps the files stable and easy to read.
    std::sort(colours.begin(), colours.end(), [](QRgb a, QRgb b) {
        const int la = qGray(a), lb = qGray(b);
        return la != lb ? la < lb : a < b;
    });
    // n counts the None entry too. One key character suffices while n fits in keys; otherwise two
    // characters give keys.size() squared codes.
    const int n = colours.size() + (transparent ? 1 : 0);
    const int cpp = n <= keys.size() ? 1 : 2;
    const auto key = [&](int index) {
        // Index -1 is the transparent colour, written as blanks.
        if (index < 0)
            return QByteArray(cpp, ' ');
        if (cpp == 1)
            return QByteArray(1, keys.at(index));
        // Two-character keys split the index by the table size: with K characters in keys, index K
        // + 3 gives keys[1] then keys[3].
        return QByteArray(1, keys.at(index / keys.size())) + keys.at(index % keys.size());
    };
    QHash<QRgb, int> index;
    for (int i = 0; i < colours.size(); ++i)
        index.insert(colours[i], i);

    QByteArray out;
    out += "/* XPM */\nstatic const char *const " + variable + "[] = {\n";
    // The header string holds width, height, number of colours and characters per pixel.
    out += "\"" + QByteArray::number(reduced.width()) + ' ' + QByteArray::number(reduced.height())
            + ' ' + QByteArray::number(n) + ' ' + QByteArray::number(cpp) + "\",\n";
    if (transparent)
        out += "\"" + key(-1) + " c None\",\n";
    for (int i = 0; i < colours.size(); ++i)
        out += "\"" + key(i) + " c " + QColor(colours[i]).name(QColor::HexRgb).toUpper().toLatin1()
                + "\",\n";
    for (int y = 0; y < reduced.height(); ++y) {
        out += '"';
        for (int x = 0; x < reduced.width(); ++x) {
            const QRgb c = reduced.pixel(x, y);
            out += key(qAlpha(c) ? index.value(c | 0xff000000u) : -1);
        }
        // The last row ends without a comma before the closing brace.
        out += y + 1 < reduced.height() ? "\",\n" : "\"\n";
    }
    out += "};\n";
    return out;
}
