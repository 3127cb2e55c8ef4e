#include "textview/macrofile.h"

#include <QtEndian>

#include <cstring>

bool operator==(const Keystroke &a, const Keystroke &b)
{
    if (a.isCommand() != b.isCommand())
        return false;
    if (!a.isCommand())
        return a.key == b.key && a.ascii == b.ascii && a.state == b.state;
    if (a.command != b.command || a.text != b.text)
        return false;
    if (a.command == 5)
        return a.find.pattern == b.find.pattern && a.find.direction == b.find.direction
                && a.find.caseSensitive == b.find.caseSensitive
                && a.find.regularExpression == b.find.regularExpression;
    if (a.command == 7)
        return a.replace.pattern == b.replace.pattern
                && a.replace.replacement == b.replace.replacement
                && a.replace.direction == b.replace.direction
                && a.replace.caseSensitive == b.replace.caseSensitive
                && a.replace.regularExpression == b.replace.regularExpression;
    return true;
}

namespace {

class Writer
{
public:
    void word(qint64 value)
    {
        char bytes[4];
        qToLittleEndian(quint32(value), bytes);
        out.append(bytes, 4);
    }
    // The Latin-1 bytes, then one to four zero bytes up to a word boundary.
    void string(const QString &text)
    {
        const QByteArray bytes = text.toLatin1();
        out.append(bytes);
        out.append(QByteArray(4 - bytes.size() % 4, '\0'));
    }

    QByteArray out;
};

class Reader
{
public:
    explicit Reader(QByteArrayView data)
        : data(data)
        , words(data.size() / 4)
    { }

    qsizetype wordCount() const { return words; }
    // Only for an index below wordCount().
    quint32 word(qsizetype index) const
    {
        return qFromLittleEndian<quint32>(data.data() + index * 4);
    }
    qint32 number(qsizetype index) const { return qint32(word(index)); }

    // The first field tag at or after the index: its index, or -1.
    qsizetype fieldTag(qsizetype from) const
    {
        for (qsizetype k = from; k < words; ++k) {
            if (word(k) == MacroFile::FieldTag)
                return k;
        }
        return -1;
    }

    // The zero-ended string that starts at the word. False when it does not
    // end within the data; else *next is the word after its padding.
    bool string(qsizetype index, QString *text, qsizetype *next) const
    {
        if (index < 0 || index * 4 >= data.size())
            return false;
        const char *start = data.data() + index * 4;
        const auto *zero
                = static_cast<const char *>(std::memchr(start, 0, size_t(data.size() - index * 4)));
        if (!zero)
            return false;
        const qsizetype length = zero - start;
        *text = QString::fromLatin1(start, length);
        *next = index + length / 4 + 1;
        return true;
    }

private:
    QByteArrayView data;
    qsizetype words;
};

// The entry whose tag stands at word i: false when it does not lie whole
// within the data; else *next is the word after it.
bool readEntry(const Reader &in, qsizetype i, Keystroke *entry, qsizetype *next)
{
    const qsizetype n = in.wordCount();
    // The word after the three key words tells a command from a key; the end
    // tag stands there after the last key.
    if (i + 4 >= n)
        return false;
    if (in.word(i + 4) != MacroFile::FieldTag) {
        entry->key = in.number(i + 1);
        entry->ascii = in.number(i + 2);
        entry->state = in.number(i + 3);
        *next = i + 4;
        return true;
    }
    if (i + 5 >= n)
        return false;
    const qint32 code = in.number(i + 5);
    entry->commandEntry = true;
    entry->command = code;
    QString text;
    qsizetype at = 0;
    if (!in.string(i + 6, &text, &at))
        return false;
    // Three words of direction and flags after the request's last field tag.
    auto flags = [&](qsizetype from, int *direction, bool *caseSensitive, bool *regex) {
        const qsizetype tag = in.fieldTag(from);
        if (tag < 0 || tag + 3 >= n)
            return false;
        *direction = in.number(tag + 1);
        *caseSensitive = in.word(tag + 2) != 0;
        *regex = in.word(tag + 3) != 0;
        *next = tag + 4;
        return true;
    };
    if (code == 5) {
        FindRequest &r = entry->find;
        const qsizetype tag = in.fieldTag(at);
        return tag >= 0 && in.string(tag + 1, &r.pattern, &at)
                && flags(at, &r.direction, &r.caseSensitive, &r.regularExpression);
    }
    if (code == 7) {
        ReplaceRequest &r = entry->replace;
        qsizetype tag = in.fieldTag(at);
        if (tag < 0 || !in.string(tag + 1, &r.pattern, &at))
            return false;
        tag = in.fieldTag(at);
        return tag >= 0 && in.string(tag + 1, &r.replacement, &at)
                && flags(at, &r.direction, &r.caseSensitive, &r.regularExpression);
    }
    entry->text = text;
    *next = at;
    return true;
}

} // namespace

QByteArray MacroFile::write(const QList<Keystroke> &entries)
{
    Writer out;
    for (const Keystroke &entry : entries) {
        out.word(EntryTag);
        if (!entry.isCommand()) {
            out.word(entry.key);
            out.word(entry.ascii);
            out.word(entry.state);
            continue;
        }
        out.word(0);
        out.word(0);
        out.word(0);
        out.word(FieldTag);
        out.word(entry.command);
        if (entry.command == 5) {
            const FindRequest &r = entry.find;
            out.string(QString());
            out.word(FieldTag);
            out.string(r.pattern);
            out.word(FieldTag);
            out.word(r.direction);
            out.word(r.caseSensitive ? 1 : 0);
            out.word(r.regularExpression ? 1 : 0);
        } else if (entry.command == 7) {
            const ReplaceRequest &r = entry.replace;
            out.string(QString());
            out.word(FieldTag);
            out.string(r.pattern);
            out.word(FieldTag);
            out.string(r.replacement);
            out.word(FieldTag);
            out.word(r.direction);
            out.word(r.caseSensitive ? 1 : 0);
            out.word(r.regularExpression ? 1 : 0);
        } else {
            out.string(entry.text);
        }
    }
    out.word(EntryTag);
    return out.out;
}

QList<Keystroke> MacroFile::read(QByteArrayView data)
{
    const Reader in(data);
    QList<Keystroke> entries;
    // The last word never starts an entry: it is the end tag.
    qsizetype i = 0;
    while (i < in.wordCount() - 1) {
        if (in.word(i) != EntryTag) {
            ++i;
            continue;
        }
        Keystroke entry;
        qsizetype next = 0;
        if (!readEntry(in, i, &entry, &next))
            break;
        entries.append(entry);
        i = next;
    }
    return entries;
}
