// The two text functions by which the system's own files are read: every reader
// finds a value with sectionText and cuts it into tokens with nextToken. Both
// search ignoring case and keep no state. Also the exact white-space helpers
// those readers use.
#ifndef VELMORAND_COMMON_TEXTUTIL_H
#define VELMORAND_COMMON_TEXTUTIL_H

#include <QByteArray>
#include <QString>
#include <QStringView>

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
