/*
 * Turns X11 colour names and X11 hex forms into QColor. A name is folded to lowercase with blanks
 * dropped, then looked up by binary search in colorTable. The search requires the table's names to
 * be in strcmp order of such keys; each entry packs red, green and blue in bits 16, 8 and 0 of
 * rgb. A string starting with '#' goes to hexColor instead.
 */
#include "textview/x11colors.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace {

struct NamedColor
{
    const char *name;
    unsigned rgb;
};

const NamedColor colorTable[] = {
#include "textview/x11colors.inc"
};

int hexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

QColor hexColor(const QString &name)
{
    // A length of 3, 6, 9 or 12 digits gives 1 to 4 digits per component.
    const int digits = int(name.size()) - 1;
    if (digits <= 0 || digits % 3 != 0 || digits > 12)
        return QColor();
    const int per = digits / 3;
    int component[3];
    for (int k = 0; k < 3; ++k) {
        int value = 0;
        for (int d = 0; d < per; ++d) {
            const int h = hexDigit(name.at(1 + k * per + d));
            if (h < 0)
                return QColor();
            value = value * 16 + h;
        }
        // The given digits are the most significant bits of a 16-bit value;
        // keep its top eight.
        value <<= 4 * (4 - per);
        component[k] = value >> 8;
    }
    return QColor(component[0], component[1], component[2]);
}

} // namespace

QColor x11Color(const QString &name)
{
    if (name.startsWith(QLatin1Char('#')))
        return hexColor(name);

    QByteArray key;
    key.reserve(name.size());
    for (const QChar c : name) {
        const char16_t u = c.unicode();
        if (u == ' ' || u == '\t')
            continue;
        if (u >= 0x80)
            return QColor(); // every X11 name is plain ASCII
        // Only ASCII capitals are folded; other bytes stay as they are. "Dark Slate Gray" gives
        // the key "darkslategray".
        key.append(char(u >= 'A' && u <= 'Z' ? u + 32 : u));
    }
    if (key.isEmpty())
        return QColor();
    const auto found = std::lower_bound(
            std::begin(colorTable), std::end(colorTable), key.constData(),
            [](const NamedColor &entry, const char *k) { return std::strcmp(entry.name, k) < 0; });
    if (found == std::end(colorTable) || std::strcmp(found->name, key.constData()) != 0)
        return QColor();
    return QColor(int(found->rgb >> 16), int((found->rgb >> 8) & 0xff), int(found->rgb & 0xff));
}
