#include "common/textutil.h"

#include <algorithm>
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

    // Only a terminator that starts before the separator stops the token
    // earlier: the search need not run on past it.
    const qsizetype reach = qMin(text.size(), sepPos + terminator.size() - 1);
    qsizetype termPos = QStringView(text).left(reach).indexOf(terminator, 0, Qt::CaseInsensitive);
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

QString lineSectionText(const QString &text, QStringView keyword, QStringView terminator)
{
    if (text.isEmpty() || keyword.isEmpty() || terminator.isEmpty())
        return emptyString();
    qsizetype at = text.indexOf(keyword, 0, Qt::CaseInsensitive);
    while (at >= 0) {
        qsizetype before = at;
        while (before > 0
               && (text.at(before - 1) == QLatin1Char(' ')
                   || text.at(before - 1) == QLatin1Char('\t')))
            --before;
        if (before == 0 || text.at(before - 1) == QLatin1Char('\n'))
            break;
        at = text.indexOf(keyword, at + 1, Qt::CaseInsensitive);
    }
    if (at < 0)
        return emptyString();
    const qsizetype start = at + keyword.size();
    qsizetype end = text.indexOf(terminator, start, Qt::CaseInsensitive);
    if (end < 0)
        end = text.size();
    return stripWhiteSpace(text.mid(start, end - start));
}

namespace {

// The text case-folded code point by code point; simple folding keeps every
// code point in its plane, so each position stays where it was.
QString foldedCopy(QStringView text)
{
    QString folded(text.size(), Qt::Uninitialized);
    QChar *out = folded.data();
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < size && text.at(i + 1).isLowSurrogate()) {
            const char32_t code = QChar::toCaseFolded(QChar::surrogateToUcs4(c, text.at(i + 1)));
            out[i] = QChar(QChar::highSurrogate(code));
            out[i + 1] = QChar(QChar::lowSurrogate(code));
            ++i;
        } else {
            out[i] = c.toCaseFolded();
        }
    }
    return folded;
}

} // namespace

SectionIndex::SectionIndex(const QString &text)
    : original(text)
    , folded(foldedCopy(text))
{ }

namespace {

quint64 unitsHash(QStringView units)
{
    quint64 hash = 1469598103934665603ULL;
    for (const QChar c : units) {
        hash ^= c.unicode();
        hash *= 1099511628211ULL;
    }
    return hash;
}

} // namespace

qsizetype SectionIndex::find(QStringView keyword) const
{
    const QString key = foldedCopy(keyword);
    const qsizetype length = key.size();
    if (length == 0 || length > folded.size())
        return -1;
    const char16_t last = key.at(length - 1).unicode();
    const quint64 slot = (quint64(length) << 16) | last;
    auto index = byEnding.find(slot);
    if (index == byEnding.end()) {
        // Every text of that length ending in that unit, by hash, each hash's
        // positions in text order.
        std::vector<std::pair<quint64, qsizetype>> entries;
        const QStringView all(folded);
        for (qsizetype end = length - 1; end < all.size(); ++end) {
            if (all.at(end).unicode() == last) {
                const qsizetype start = end - length + 1;
                entries.emplace_back(unitsHash(all.mid(start, length)), start);
            }
        }
        std::stable_sort(entries.begin(), entries.end(),
                         [](const auto &a, const auto &b) { return a.first < b.first; });
        index = byEnding.insert(slot, entries);
    }
    const quint64 hash = unitsHash(key);
    auto at = std::lower_bound(
            index->cbegin(), index->cend(), hash,
            [](const auto &entry, quint64 value) { return entry.first < value; });
    for (; at != index->cend() && at->first == hash; ++at) {
        if (QStringView(folded).mid(at->second, length) == QStringView(key))
            return at->second;
    }
    return -1;
}

QString SectionIndex::valueFrom(qsizetype start, QStringView terminator) const
{
    qsizetype end = original.indexOf(terminator, start, Qt::CaseInsensitive);
    if (end < 0)
        end = original.size();
    return stripWhiteSpace(original.mid(start, end - start));
}

QString SectionIndex::value(QStringView keyword, QStringView terminator) const
{
    if (original.isEmpty() || keyword.isEmpty() || terminator.isEmpty())
        return emptyString();
    const qsizetype at = find(keyword);
    if (at < 0)
        return emptyString();
    return valueFrom(at + keyword.size(), terminator);
}

QString SectionIndex::taggedValue(const QString &tag, QStringView keyword,
                                  QStringView terminator) const
{
    if (tag.isEmpty())
        return value(keyword, terminator);
    if (original.isEmpty() || keyword.isEmpty() || terminator.isEmpty())
        return emptyString();
    const QString key = keyword.toString();
    auto index = byTag.find(key);
    if (index == byTag.end()) {
        // The occurrences sectionText visits, in its order and with its step
        // past each one; the first to name a tag is that tag's.
        QHash<QString, qsizetype> first;
        qsizetype from = 0;
        for (;;) {
            const qsizetype at = original.indexOf(keyword, from, Qt::CaseInsensitive);
            if (at < 0)
                break;
            const qsizetype lineStart
                    = at > 0 ? original.lastIndexOf(QLatin1Char('\n'), at - 1) + 1 : 0;
            QString words = original.mid(lineStart, at - lineStart);
            for (;;) {
                const QString word = nextToken(words, u",", keyword);
                if (word.isEmpty())
                    break;
                if (!first.contains(word))
                    first.insert(word, at);
            }
            from = at + keyword.size() + 1;
        }
        index = byTag.insert(key, first);
    }
    const qsizetype at = index->value(tag, -1);
    if (at < 0)
        return emptyString();
    return valueFrom(at, terminator);
}

void writeOut(const QByteArray &text)
{
    if (!text.isEmpty())
        std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
    std::fflush(stdout);
}
