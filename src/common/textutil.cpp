#include "common/textutil.h"

#include <cstdio>

namespace {

// The empty result; never null, so callers may test either way.
QString emptyString()
{
    return QString(QLatin1String(""));
}

} // namespace

QString stripWhiteSpace(const QString &text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isWhiteSpace(text.at(start)))
        ++start;
    while (end > start && isWhiteSpace(text.at(end - 1)))
        --end;
    if (start == end)
        return emptyString();
    if (start == 0 && end == text.size())
        return text;
    return text.mid(start, end - start);
}

QString simplifyWhiteSpace(const QString &text)
{
    QString result;
    result.reserve(text.size());
    bool pendingBlank = false;
    for (QChar c : text) {
        if (isWhiteSpace(c)) {
            pendingBlank = !result.isEmpty();
            continue;
        }
        if (pendingBlank)
            result.append(QLatin1Char(' '));
        pendingBlank = false;
        result.append(c);
    }
    if (result.isEmpty())
        return emptyString();
    return result;
}

QString nextToken(QString &text, QStringView separator, QStringView terminator)
{
    if (text.isEmpty() || separator.isEmpty() || terminator.isEmpty())
        return emptyString();

    const qsizetype sepPos = text.indexOf(separator, 0, Qt::CaseInsensitive);
    if (sepPos < 0) {
        // No separator left: the whole rest is the last token, terminators and all.
        QString token = text;
        text.clear();
        return stripWhiteSpace(token);
    }

    qsizetype termPos = text.indexOf(terminator, 0, Qt::CaseInsensitive);
    if (termPos < 0)
        termPos = text.size();
    const qsizetype k = qMin(sepPos, termPos);

    if (k == 0) {
        // The empty token that marks a line end (or an empty leading field):
        // exactly one character goes, nothing more, so that the next call sees
        // what follows it unchanged.
        text.remove(0, 1);
        return emptyString();
    }

    QString token = text.left(k);
    text.remove(0, k);
    // Eat the run of blanks and one-character separators between tokens; the
    // terminator that stopped the token stays unless it is one of those.
    const bool singleSeparator = separator.size() == 1;
    while (!text.isEmpty()
           && (text.at(0) == QLatin1Char(' ')
               || (singleSeparator && text.at(0) == separator.at(0)))) {
        text.remove(0, 1);
    }
    return stripWhiteSpace(token);
}

QString sectionText(const QString &text, QStringView tag, QStringView keyword,
                    QStringView terminator)
{
    if (text.isEmpty() || keyword.isEmpty() || terminator.isEmpty())
        return emptyString();

    qsizetype from = 0;
    qsizetype valueStart = -1;
    while (valueStart < 0) {
        const qsizetype at = text.indexOf(keyword, from, Qt::CaseInsensitive);
        if (at < 0)
            return emptyString();
        if (tag.isEmpty()) {
            valueStart = at + keyword.size();
            break;
        }
        // The words written before the keyword on its own line.
        const qsizetype lineStart = at > 0 ? text.lastIndexOf(QLatin1Char('\n'), at - 1) + 1 : 0;
        QString words = text.mid(lineStart, at - lineStart);
        for (;;) {
            const QString word = nextToken(words, u",", keyword);
            if (word.isEmpty())
                break;
            if (word == tag) {
                valueStart = at;
                break;
            }
        }
        from = at + keyword.size() + 1;
    }

    qsizetype end = text.indexOf(terminator, valueStart, Qt::CaseInsensitive);
    if (end < 0)
        end = text.size();
    return stripWhiteSpace(text.mid(valueStart, end - valueStart));
}

void writeOut(const QByteArray &text)
{
    if (!text.isEmpty())
        std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
    std::fflush(stdout);
}
