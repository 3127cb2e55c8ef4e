/*
 * Decodes bytes as UTF-8 one sequence at a time, escaping each byte that starts no valid sequence,
 * and encodes text back by reversing both steps. sequenceLength is the single validity test;
 * escaped bytes always lie in U+DC80 to U+DCFF because ASCII bytes are never escaped.
 */
#include "common/encoding.h"

namespace {

const char16_t escapeBase = 0xDC00;

// The length of the valid UTF-8 sequence at data[i], 0 when the byte there
// does not start one (overlong forms, surrogates and values above U+10FFFF
// are not valid).
int sequenceLength(const uchar *data, qsizetype size, qsizetype i, char32_t *code)
{
    const uchar lead = data[i];
    int length;
    char32_t value;
    char32_t minimum;
    if (lead < 0x80) {
        *code = lead;
        return 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        // Example: é as C3 A9 starts here with 0x03, then (0x03 << 6) | 0x29 gives 0xE9, which
        // passes the 0x80 minimum.
        value = lead & 0x1F;
        minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        value = lead & 0x0F;
        minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        value = lead & 0x07;
        minimum = 0x10000;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the data is invalid: its lead is escaped and the following
    // bytes are handled one by one.
    if (size - i < length)
        return 0;
    for (int k = 1; k < length; ++k) {
        const uchar next = data[i + k];
        if ((next & 0xC0) != 0x80)
            return 0;
        value = (value << 6) | (next & 0x3F);
    }
    // Catches what the lead alone cannot: E0 80 80 decodes to 0, below 0x800, and ED A0 80 decodes
    // to the surrogate 0xD800.
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return 0;
    *code = value;
    return length;
}

} // namespace

QString fromBytes(QByteArrayView bytes)
{
    const auto *data = reinterpret_cast<const uchar *>(bytes.data());
    const qsizetype size = bytes.size();
    qsizetype ascii = 0;
    // Leading ASCII is copied as is; when every byte is ASCII, Latin-1 gives the same text faster.
    while (ascii < size && data[ascii] < 0x80)
        ++ascii;
    if (ascii == size)
        return QString::fromLatin1(bytes.data(), size);

    QString text;
    // Each byte adds at most one UTF-16 unit (a four-byte sequence adds two), so size is enough.
    text.reserve(size);
    text.append(QLatin1String(bytes.data(), ascii));
    for (qsizetype i = ascii; i < size;) {
        char32_t code;
        const int length = sequenceLength(data, size, i, &code);
        if (length == 0) {
            // Example: a lone 0xFF becomes U+DCFF, which toBytes turns back into 0xFF.
            text.append(QChar(char16_t(escapeBase + data[i])));
            ++i;
            continue;
        }
        if (code >= 0x10000) {
            text.append(QChar(QChar::highSurrogate(code)));
            text.append(QChar(QChar::lowSurrogate(code)));
        } else {
            text.append(QChar(char16_t(code)));
        }
        i += length;
    }
    return text;
}

QByteArray toBytes(QStringView text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        char32_t code = text[i].unicode();
        if (code < 0x80) {
            bytes.append(char(code));
            continue;
        }
        if (code >= 0xDC80 && code <= 0xDCFF) {
            // An escaped byte (only bytes from 0x80 up are ever escaped).
            bytes.append(char(code - escapeBase));
            continue;
        }
        // A pair is consumed whole, so its low half never reaches the escape test above even
        // inside U+DC80 to U+DCFF: U+10080 is D800 DC80 and still encodes as four bytes.
        if (QChar::isHighSurrogate(code) && i + 1 < size && text[i + 1].isLowSurrogate()) {
            code = QChar::surrogateToUcs4(char16_t(code), text[i + 1].unicode());
            ++i;
        } else if (QChar::isSurrogate(code)) {
            // A lone surrogate no byte string gives: no UTF-8 form exists.
            bytes.append('?');
            continue;
        }
        if (code < 0x800) {
            bytes.append(char(0xC0 | (code >> 6)));
            bytes.append(char(0x80 | (code & 0x3F)));
        } else if (code < 0x10000) {
            bytes.append(char(0xE0 | (code >> 12)));
            bytes.append(char(0x80 | ((code >> 6) & 0x3F)));
            bytes.append(char(0x80 | (code & 0x3F)));
        } else {
            bytes.append(char(0xF0 | (code >> 18)));
            bytes.append(char(0x80 | ((code >> 12) & 0x3F)));
            bytes.append(char(0x80 | ((code >> 6) & 0x3F)));
            bytes.append(char(0x80 | (code & 0x3F)));
        }
    }
    return bytes;
}

QString displayText(const QString &text)
{
    QString shown = text;
    for (qsizetype i = 0; i < shown.size(); ++i) {
        const char16_t code = shown.at(i).unicode();
        if (code >= 0xDC80 && code <= 0xDCFF) {
            // The same pair rule as toBytes: a low half after a high surrogate belongs to a real
            // character and is kept.
            const bool paired = i > 0 && shown.at(i - 1).isHighSurrogate();
            if (!paired)
                shown[i] = QChar(QChar::ReplacementCharacter);
        }
    }
    return shown;
}
