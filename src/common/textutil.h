// The two text functions by which the system's own files are read: every reader
// finds a value with sectionText and cuts it into tokens with nextToken. Both
// search ignoring case and keep no state. Also the exact white-space helpers
// those readers use.
#ifndef VELMORAND_COMMON_TEXTUTIL_H
#define VELMORAND_COMMON_TEXTUTIL_H

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringView>

#include <utility>
#include <vector>

// Cuts the next token off the front of text, up to the first separator or, when
// a separator still follows somewhere, the first terminator before it. Returns
// the token stripped; an empty token means the text began with the separator or
// the terminator, of which exactly one character is removed.
QString nextToken(QString &text, QStringView separator, QStringView terminator);

// The value after the first occurrence of keyword up to terminator, stripped;
// with a non-empty tag only an occurrence whose line names the tag among the
// comma-separated words before it counts, and the value then starts with the
// keyword itself. Empty when nothing is found.
QString sectionText(const QString &text, QStringView tag, QStringView keyword,
                    QStringView terminator);

// sectionText for a keyword that counts only at the start of a line, after
// nothing but blanks (spaces and tabs) on its line: the files the system
// writes always start a key there, so a value that holds the words of another
// key is never taken for it. Case is ignored as in sectionText.
QString lineSectionText(const QString &text, QStringView keyword, QStringView terminator);

// sectionText over one text for many keywords at a time. The text is indexed
// once per keyword length (and last character), so each value is found
// without a search of the whole text, and each tagged keyword's lines are read
// once. Every answer is exactly sectionText's for the same text.
class SectionIndex
{
public:
    explicit SectionIndex(const QString &text);

    const QString &text() const { return original; }
    // sectionText(text, u"", keyword, terminator).
    QString value(QStringView keyword, QStringView terminator) const;
    // sectionText(text, tag, keyword, terminator).
    QString taggedValue(const QString &tag, QStringView keyword, QStringView terminator) const;

private:
    // The position of the first occurrence of keyword ignoring case, -1 none.
    qsizetype find(QStringView keyword) const;
    QString valueFrom(qsizetype start, QStringView terminator) const;

    QString original;
    QString folded; // case-folded, one code unit for each of the original's
    // For each (length, last folded code unit): the hash and position of every
    // folded text of that length ending in that unit, sorted by hash and, for
    // one hash, by position.
    mutable QHash<quint64, std::vector<std::pair<quint64, qsizetype>>> byEnding;
    // For each tagged keyword: the first occurrence naming each tag.
    mutable QHash<QString, QHash<QString, qsizetype>> byTag;
};

// True for the blanks of the system's files: characters 9 to 13, the space and
// the no-break space (not U+0085, unlike QChar::isSpace).
inline bool isWhiteSpace(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 9 && u <= 13) || u == 0x20 || u == 0xa0;
}

// The text without white space at either end.
QString stripWhiteSpace(const QString &text);
// The text stripped at both ends, each inner run of white space made one space.
QString simplifyWhiteSpace(const QString &text);

// Writes the bytes to standard output as they are (never as a format) and
// flushes it, so that messages keep their order with the commands' output.
void writeOut(const QByteArray &text);

#endif
