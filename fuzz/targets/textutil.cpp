// The keyword and token helpers every reader of the system's files is built
// on. nextToken must always shorten a non-empty text by cutting from its
// front and return a stripped token found in what it cut; sectionText must
// return a stripped piece of the text that follows (or, with a tag, begins
// with) the keyword; the white-space helpers are idempotent and exact.
// Input: mode byte, separator, terminator, keyword, tag (each up to NUL), text.
#include "fuzzsupport.h"

#include "common/encoding.h"
#include "common/textutil.h"

namespace {

bool isStripped(const QString &s)
{
    return s.isEmpty() || (!isWhiteSpace(s.front()) && !isWhiteSpace(s.back()));
}

QByteArray show(const QString &s)
{
    return "[" + toBytes(s).toPercentEncoding(" ,:") + "]";
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::Input in(data, size);
    const uint8_t mode = in.byte();
    const QString separator = fromBytes(in.until('\0').left(3));
    const QString terminator = fromBytes(in.until('\0').left(3));
    const QString keyword = fromBytes(in.until('\0').left(24));
    const QString tag = fromBytes(in.until('\0').left(16));
    const QString text = fromBytes(in.rest());

    // nextToken until the text is used up.
    QString rest = text;
    for (int calls = 0; !rest.isEmpty(); ++calls) {
        fuzz::check(calls <= text.size(), "nextToken does not use the text up");
        const QString before = rest;
        const QString token = nextToken(rest, separator, terminator);
        if (separator.isEmpty() || terminator.isEmpty()) {
            fuzz::check(rest == before && token.isEmpty(),
                        "nextToken with an empty separator or terminator changed the text");
            break;
        }
        // The details only on a finding: making them for every call would
        // take most of the run.
        if (rest.size() >= before.size() || !before.endsWith(rest))
            fuzz::fail("nextToken did not cut from the front", show(before) + " -> " + show(rest));
        const QString cut = before.left(before.size() - rest.size());
        if (!isStripped(token) || !cut.contains(token))
            fuzz::fail("nextToken's token", show(before) + " token " + show(token));
    }

    const QString value
            = sectionText(text, (mode & 1) ? QStringView(tag) : QStringView(), keyword, terminator);
    if (!isStripped(value))
        fuzz::fail("sectionText's value is not stripped", show(value));
    if (!value.isEmpty()) {
        if (!text.contains(value))
            fuzz::fail("sectionText's value is not in the text", show(value));
        if (!text.contains(keyword, Qt::CaseInsensitive))
            fuzz::fail("sectionText found a value without its keyword", show(value));
        // With a tag the value starts at the keyword: it begins with the
        // keyword but for the blanks that stripping takes, or is a piece of
        // it where the terminator stands inside the keyword.
        qsizetype blanks = 0;
        while (blanks < keyword.size() && isWhiteSpace(keyword.at(blanks)))
            ++blanks;
        const QStringView lead = QStringView(keyword).mid(blanks);
        if ((mode & 1) && !tag.isEmpty() && !value.startsWith(lead, Qt::CaseInsensitive)
            && !lead.startsWith(value, Qt::CaseInsensitive))
            fuzz::fail("a tagged value does not begin with its keyword",
                       show(value) + " keyword " + show(keyword));
    }

    const QString stripped = stripWhiteSpace(text);
    if (!isStripped(stripped) || !text.contains(stripped) || stripWhiteSpace(stripped) != stripped)
        fuzz::fail("stripWhiteSpace", show(text) + " -> " + show(stripped));
    const QString simple = simplifyWhiteSpace(text);
    bool exact = isStripped(simple) && !simple.contains(QStringLiteral("  "));
    for (QChar c : simple)
        exact = exact && (c == QLatin1Char(' ') || !isWhiteSpace(c));
    if (!exact || simplifyWhiteSpace(simple) != simple)
        fuzz::fail("simplifyWhiteSpace", show(text) + " -> " + show(simple));
    return 0;
}
