#include "textview/syntax.h"

#include "common/pathutil.h"
#include "common/textutil.h"
#include "textview/linestore.h"
#include "textview/regexp.h"
#include "textview/x11colors.h"

#include <QHash>

#include <algorithm>
#include <climits>
#include <cstring>
#include <deque>

// How the spans are computed
// --------------------------
// The rules are defined element by element: each element is scanned over the
// whole stretch of lines before the next one, and a line's spans are listed in
// the order they were recorded. Only block elements reach across lines, and a
// block's closer is looked for as soon as its opener is found, so the same
// spans come out when the stretch is walked line by line and every element is
// applied to a line in definition order: a block stretch found on line F is
// carried down and written on each of its lines when that line's turn comes.
// That keeps a line's spans contiguous, so they can be stored packed.
//
// After an edit, the stretch to rescan starts at a line that no multi-line
// span enters (so every element starts there afresh) and runs down past the
// edit to a line that no multi-line span leaves. Where the rescan opens a
// block that runs on below, or the old spans show a block leaving the line
// just rescanned, the stretch goes on: each such line is rescanned whole, by
// every element, so the result always equals a highlight of the whole text.

namespace {

constexpr quint32 PageBits = 16;
// Lines coloured in one slice between events: a few milliseconds' work.
constexpr int SliceLines = 8192;

// The lines of a store as a scan reads them. A packed line is lent as an
// array over the store's bytes, kept until the scan is done with it.
class StoreLines : public LineSource
{
public:
    explicit StoreLines(const LineStore &store)
        : store(store)
    { }
    int lineCount() const override { return store.size(); }
    const QByteArray &line(int index) const override
    {
        if (!store.isPacked(index))
            return store.at(index);
        const QByteArrayView bytes = store.view(index);
        lent.push_back(QByteArray::fromRawData(bytes.data(), bytes.size()));
        return lent.back();
    }

private:
    const LineStore &store;
    mutable std::deque<QByteArray> lent;
};

constexpr quint32 PageSize = 1u << PageBits;
constexpr quint32 MaxPages = 65535;

// Letters and digits; "_" is not a word character for keywords.
struct WordTable
{
    bool word[256];
    WordTable()
    {
        for (int c = 0; c < 256; ++c)
            word[c] = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    }
};
const WordTable wordTable;

inline bool isWordChar(char c)
{
    return wordTable.word[uchar(c)];
}

// Plain substring search. The markers of syntax elements are short and their
// first byte is mostly rare in the text, so looking for that byte first wins.
int find(const QByteArray &line, const QByteArray &what, int from)
{
    const int n = int(line.size());
    const int w = int(what.size());
    if (from < 0 || from > n || w > n - from)
        return -1;
    if (w == 0)
        return from;
    const char *s = line.constData();
    const char *m = what.constData();
    const char *end = s + n - w + 1; // candidates start before this
    for (const char *p = s + from; p < end; ++p) {
        p = static_cast<const char *>(std::memchr(p, m[0], size_t(end - p)));
        if (!p)
            return -1;
        if (std::memcmp(p + 1, m + 1, size_t(w - 1)) == 0)
            return int(p - s);
    }
    return -1;
}

quint32 wordHash(const char *s, int n)
{
    quint32 h = 2166136261u;
    for (int i = 0; i < n; ++i)
        h = (h ^ uchar(s[i])) * 16777619u;
    return h;
}

bool isPlainWord(const QByteArray &w)
{
    if (w.isEmpty())
        return false;
    for (const char c : w) {
        if (!isWordChar(c))
            return false;
    }
    return true;
}

// One stretch being recorded: (F, a) .. (G, b).
struct Stretch
{
    int F, a, G, b;
    bool open = false; // a block without a closer
};

struct Hit
{
    int element;
    int start;
    int length;
};

} // namespace

// ---------------------------------------------------------------------------
// SyntaxSpan

SyntaxSpan::SyntaxSpan(int line, int firstLine, int startCol, int lastLine, int endCol, int element,
                       bool multiLine)
    : m_bits((quint32(element) << ElementShift) | (multiLine ? quint32(MultiLine) : 0u))
{
    if (line == firstLine) {
        m_bits |= HasStart;
        m_c1 = startCol;
    } else {
        m_c1 = line - firstLine;
    }
    if (line == lastLine) {
        m_bits |= HasEnd;
        m_c2 = endCol;
    } else {
        m_c2 = lastLine - line;
    }
}

void SyntaxSpan::setStartCol(int col)
{
    if (m_bits & HasStart)
        m_c1 = col;
}

// ---------------------------------------------------------------------------
// Compiled elements

struct SyntaxList::ElementInfo
{
    SyntaxElement::Kind kind = SyntaxElement::Keyword;
    std::unique_ptr<RegExp> rx;
    int idKey = -1; // interned id, -1 for none
    int parentKey = -1; // interned parent name, -1 for none
    bool inert = false; // an empty pattern colours nothing
    // The survey's bit of a byte that every match holds (see LineSurvey), 0
    // when the element is looked for on every line.
    quint64 needs = 0;
};

// A single element, or a run of consecutive keyword elements made of word
// characters only, whose hits the line survey has found.
struct SyntaxList::ScanUnit
{
    int element = -1; // the element, or -1 for a keyword run
    int lastElement = -1; // the run's last element
};

// Sixteen bytes of a line, taken at once by the line survey. The compiler
// turns the operations on them into vector instructions where the machine
// has them.
typedef uchar Bytes16 __attribute__((vector_size(16)));

// Bit i set when byte i of the sixteen is a word character.
inline quint32 wordMask(const Bytes16 &bytes)
{
    const Bytes16 lower = bytes | 0x20;
    const Bytes16 word = Bytes16(Bytes16(lower - 'a') < 26) | Bytes16(Bytes16(bytes - '0') < 10);
    // Each byte is 0 or 0xff: one bit of each, gathered by a multiplication
    // into the top byte of each half.
    quint64 half[2];
    std::memcpy(half, &word, sizeof half);
    const quint64 ones = 0x0101010101010101ull;
    const quint64 gather = 0x0102040810204080ull;
    return quint32(((half[0] & ones) * gather) >> 56)
            | quint32(((half[1] & ones) * gather) >> 56) << 8;
}

inline bool anySet(const Bytes16 &bytes)
{
    quint64 half[2];
    std::memcpy(half, &bytes, sizeof half);
    return half[0] | half[1];
}

// One pass over a line's bytes before the elements are applied to it: it
// finds the whole words that are plain keywords (of every keyword run at
// once), and notes which of the bytes the other elements need appear on the
// line. An element whose needed byte is missing has nothing to find there,
// so the line is not searched for it.
struct SyntaxList::LineSurvey
{
    // The bytes looked for, each sixteen times over; byte i has bit i.
    // Elements needing any other byte are looked for on every line.
    enum { MaxNeeded = 8 };
    Bytes16 needed[MaxNeeded] = {};
    int neededCount = 0;

    std::vector<QByteArray> words;
    std::vector<std::vector<int>> wordElements; // per word, its elements in order
    QHash<QByteArray, int> wordIndex;
    std::vector<int> table; // open addressing: word index or -1
    quint32 mask = 0;
    quint64 lengths[256] = {}; // per first byte, bit n: a word of length n (63: or more)

    // The bit that stands for byte c on a line, 0 when c is not looked for.
    quint64 need(uchar c)
    {
        for (int i = 0; i < neededCount; ++i) {
            if (needed[i][0] == c)
                return quint64(1) << i;
        }
        if (neededCount == MaxNeeded)
            return 0;
        needed[neededCount] = Bytes16{} + c;
        return quint64(1) << neededCount++;
    }
    void addWord(const QByteArray &w, int element)
    {
        const auto found = wordIndex.constFind(w);
        if (found != wordIndex.constEnd()) {
            wordElements[size_t(found.value())].push_back(element);
            return;
        }
        wordIndex.insert(w, int(words.size()));
        words.push_back(w);
        wordElements.push_back({element});
    }
    void build()
    {
        quint32 size = 16;
        while (size < words.size() * 2)
            size <<= 1;
        mask = size - 1;
        table.assign(size, -1);
        for (size_t i = 0; i < words.size(); ++i) {
            const QByteArray &w = words[i];
            quint32 h = wordHash(w.constData(), int(w.size())) & mask;
            while (table[h] >= 0)
                h = (h + 1) & mask;
            table[h] = int(i);
            lengths[uchar(w.at(0))] |= quint64(1) << std::min<qsizetype>(w.size(), 63);
        }
        wordIndex.clear();
    }
    int lookup(const char *s, int n) const
    {
        if (!((lengths[uchar(s[0])] >> std::min(n, 63)) & 1))
            return -1;
        quint32 h = wordHash(s, n) & mask;
        while (table[h] >= 0) {
            const QByteArray &w = words[size_t(table[h])];
            if (w.size() == n && std::memcmp(w.constData(), s, size_t(n)) == 0)
                return table[h];
            h = (h + 1) & mask;
        }
        return -1;
    }
    void addHits(const char *s, int start, int end, std::vector<Hit> &hits) const
    {
        const int w = lookup(s + start, end - start);
        if (w >= 0) {
            for (const int j : wordElements[size_t(w)])
                hits.push_back({j, start, end - start});
        }
    }

    // Appends the keyword hits of the line to `hits`, element by element and
    // each in the order of the line; returns the bits of the needed bytes
    // that the line holds.
    quint64 run(const QByteArray &line, std::vector<Hit> &hits) const
    {
        const char *s = line.constData();
        const int n = int(line.size());
        const bool findWords = !words.empty();
        quint64 seen = 0;
        int wordStart = -1; // the word that the bytes so far end in, -1 when none
        for (int base = 0; base < n; base += 16) {
            Bytes16 bytes;
            if (n - base >= 16) {
                std::memcpy(&bytes, s + base, 16);
            } else {
                // Padded with NULs: they are no word characters, and a
                // needed NUL is at worst seen where there is none.
                bytes = Bytes16{};
                std::memcpy(&bytes, s + base, size_t(n - base));
            }
            seen |= neededIn(bytes);
            if (!findWords)
                continue;
            // Where words begin, and where they end (after their last byte),
            // against the byte before each.
            const quint32 word = wordMask(bytes);
            const quint32 before = (word << 1) | (wordStart >= 0 ? 1 : 0);
            quint32 starts = word & ~before;
            quint32 ends = ~word & before & 0xffff;
            if (wordStart >= 0 && ends) {
                addHits(s, wordStart, base + __builtin_ctz(ends), hits);
                ends &= ends - 1;
                wordStart = -1;
            }
            // The rest alternate, a start first.
            for (; starts; starts &= starts - 1) {
                const int start = base + __builtin_ctz(starts);
                if (!ends) {
                    wordStart = start;
                    break;
                }
                addHits(s, start, base + __builtin_ctz(ends), hits);
                ends &= ends - 1;
            }
        }
        if (wordStart >= 0)
            addHits(s, wordStart, n, hits);
        sortByElement(hits);
        return seen;
    }

    // The bits of the needed bytes among the sixteen.
    quint64 neededIn(const Bytes16 &bytes) const
    {
        Bytes16 any = {};
        for (int i = 0; i < neededCount; ++i)
            any |= Bytes16(bytes == needed[i]);
        if (!anySet(any))
            return 0;
        quint64 bits = 0;
        for (int i = 0; i < neededCount; ++i) {
            if (anySet(Bytes16(bytes == needed[i])))
                bits |= quint64(1) << i;
        }
        return bits;
    }

    static void sortByElement(std::vector<Hit> &hits)
    {
        const auto byElement = [](const Hit &x, const Hit &y) { return x.element < y.element; };
        if (hits.size() > 32) {
            std::stable_sort(hits.begin(), hits.end(), byElement);
            return;
        }
        for (size_t i = 1; i < hits.size(); ++i) {
            const Hit h = hits[i];
            size_t k = i;
            for (; k > 0 && byElement(h, hits[k - 1]); --k)
                hits[k] = hits[k - 1];
            hits[k] = h;
        }
    }
};

// ---------------------------------------------------------------------------
// SyntaxList

SyntaxList::SyntaxList()
{
    m_slices.setInterval(0);
    connect(&m_slices, &QTimer::timeout, this, &SyntaxList::colourSlice);
}

SyntaxList::~SyntaxList() = default;

void SyntaxList::parse(const QString &text)
{
    static const QString obsolete
            = QStringLiteral("The syntax element 'line' is obsolete - use 'regex' instead.");
    const QChar blank = QLatin1Char(' ');
    qsizetype pos = 0;
    for (;;) {
        const qsizetype lineFeed = text.indexOf(QLatin1Char('\n'), pos);
        if (lineFeed < 0)
            break; // a last line without a line feed is not read
        const QString L = simplifyWhiteSpace(text.mid(pos, lineFeed - pos)) + blank;
        pos = lineFeed + 1;

        const bool fg = L.startsWith(QLatin1String("fgcolor "));
        if (fg || L.startsWith(QLatin1String("bgcolor "))) {
            const qsizetype e = L.indexOf(blank, 8);
            const QString token = e < 0 ? QString() : L.mid(8, e - 8);
            if (token.isEmpty())
                continue;
            if (fg) {
                m_hasForeground = true;
                m_foreground = x11Color(token);
            } else {
                m_hasBackground = true;
                m_background = x11Color(token);
            }
            continue;
        }

        SyntaxElement::Kind kind;
        qsizetype P;
        if (L.startsWith(QLatin1String("keyword "))) {
            kind = SyntaxElement::Keyword;
            P = 8;
        } else if (L.startsWith(QLatin1String("regex "))) {
            kind = SyntaxElement::Regex;
            P = 6;
        } else if (L.startsWith(QLatin1String("line "))) {
            kind = SyntaxElement::Line;
            P = 5;
            warnObsolete(obsolete);
        } else if (L.startsWith(QLatin1String("block "))) {
            kind = SyntaxElement::Block;
            P = 6;
        } else {
            continue;
        }

        // The words are taken by position: the pattern(s), then the colour,
        // then options found as substrings anywhere after the colour.
        const qsizetype patternEnd = L.indexOf(blank, P);
        const QString pattern = patternEnd < 0 ? QString() : L.mid(P, patternEnd - P);
        qsizetype E = patternEnd;
        QString closer;
        if (kind == SyntaxElement::Block) {
            const qsizetype closerEnd = patternEnd < 0 ? -1 : L.indexOf(blank, patternEnd + 1);
            if (closerEnd < 0) {
                E = -1; // no closer: the colour is read from the line's start
            } else {
                closer = L.mid(patternEnd + 1, closerEnd - patternEnd - 1);
                E = closerEnd;
            }
        }
        const qsizetype colorEnd = L.indexOf(blank, E + 1);
        const QString color = colorEnd < 0 ? QString() : L.mid(E + 1, colorEnd - E - 1);
        if (pattern.isEmpty() || color.isEmpty())
            continue;
        const qsizetype optionsFrom = colorEnd + 1;
        auto option = [&](QLatin1String key) {
            const qsizetype at = L.indexOf(key, optionsFrom);
            if (at < 0)
                return QString();
            const qsizetype from = at + key.size();
            const qsizetype to = L.indexOf(blank, from);
            return L.mid(from, (to < 0 ? L.size() : to) - from);
        };
        const bool bold = L.indexOf(QLatin1String("bold"), optionsFrom) >= 0;
        const bool italics = L.indexOf(QLatin1String("italics"), optionsFrom) >= 0;
        const QString id = option(QLatin1String("id="));
        const QString parent = option(QLatin1String("parent="));

        QByteArray end;
        if (kind == SyntaxElement::Line)
            end = "\n";
        else if (kind == SyntaxElement::Block)
            end = closer.toLatin1();
        addElement(pattern.toLatin1(), end, x11Color(color), bold, italics,
                   kind == SyntaxElement::Regex, id, parent);
    }
}

void SyntaxList::addElement(const QByteArray &start, const QByteArray &end, const QColor &color,
                            bool bold, bool italics, bool regex, const QString &id,
                            const QString &parent)
{
    SyntaxElement e;
    e.start = start;
    e.end = end;
    e.color = color;
    e.bold = bold;
    e.italics = italics;
    e.regex = regex;
    e.id = id;
    e.parent = parent;
    m_elements.push_back(e);
    m_prepared = false;
}

void SyntaxList::prepare()
{
    if (m_prepared)
        return;
    QHash<QString, int> names;
    auto key = [&names](const QString &name) {
        if (name.isEmpty())
            return -1;
        auto it = names.find(name);
        if (it == names.end())
            it = names.insert(name, int(names.size()));
        return it.value();
    };
    m_info.clear();
    m_info.resize(m_elements.size());
    m_units.clear();
    m_survey = std::make_unique<LineSurvey>();
    for (size_t j = 0; j < m_elements.size(); ++j) {
        const SyntaxElement &e = m_elements[j];
        ElementInfo &info = m_info[j];
        info.kind = e.kind();
        info.idKey = key(e.id);
        info.parentKey = key(e.parent);
        info.inert = e.start.isEmpty();
        if (info.kind == SyntaxElement::Keyword && isPlainWord(e.start)) {
            if (m_units.empty() || m_units.back().element >= 0)
                m_units.emplace_back();
            m_units.back().lastElement = int(j);
            m_survey->addWord(e.start, int(j));
            continue;
        }
        m_units.emplace_back();
        m_units.back().element = int(j);
        // What a match needs: the opener (a keyword, the marker of a line
        // element), or the run of characters every match of the expression
        // holds. Its first byte is as good as any.
        const QByteArray *needed = &e.start;
        if (info.kind == SyntaxElement::Regex) {
            info.rx = std::make_unique<RegExp>(e.start, true);
            needed = &info.rx->requiredRun();
        }
        if (!needed->isEmpty())
            info.needs = m_survey->need(uchar(needed->at(0)));
    }
    m_survey->build();
    m_prepared = true;
}

// ---------------------------------------------------------------------------
// Span storage: a paged pool. An address is (page << 16 | offset); a block of
// more than one page is registered under consecutive page numbers, so a line's
// spans are always contiguous.

SyntaxSpan *SyntaxList::spanPtr(quint32 addr) const
{
    return m_pages[addr >> PageBits] + (addr & (PageSize - 1));
}

quint32 SyntaxList::allocate(quint32 n)
{
    if (n == 0)
        return 0;
    if (m_blocks.empty() || m_next + quint64(n) > m_blockEnd) {
        quint32 size = std::clamp<quint32>(m_lastBlockSize * 2, 256, PageSize);
        if (n > size)
            size = (n + PageSize - 1) / PageSize * PageSize;
        const quint32 pages = (size + PageSize - 1) / PageSize;
        if (m_pages.size() + pages > MaxPages)
            compact();
        m_blocks.emplace_back(new SyntaxSpan[size]);
        const quint32 firstPage = quint32(m_pages.size());
        for (quint32 p = 0; p < pages; ++p)
            m_pages.push_back(m_blocks.back().get() + p * PageSize);
        m_next = firstPage << PageBits;
        m_blockEnd = m_next + size;
        m_lastBlockSize = size;
        m_allocated += size;
    }
    const quint32 addr = m_next;
    m_next += n;
    return addr;
}

void SyntaxList::setLineSpans(int line, const SyntaxSpan *spans, quint32 n)
{
    const LineEntry &entry = m_lines[line];
    setLineSpans(line, spans, n, entry.childEnters, entry.childLeaves);
}

void SyntaxList::setLineSpans(int line, const SyntaxSpan *spans, quint32 n, bool childEnters,
                              bool childLeaves)
{
    // More spans than the count holds would take tens of gigabytes.
    n = std::min<quint32>(n, (1u << 30) - 1);
    m_live -= m_lines[line].count;
    LineEntry entry;
    entry.childEnters = childEnters;
    entry.childLeaves = childLeaves;
    if (n > 0) {
        // allocate() may compact the pool, which rewrites the table's
        // addresses: the line's entry is written after it.
        entry.addr = allocate(n);
        entry.count = n;
        std::copy(spans, spans + n, spanPtr(entry.addr));
        m_live += n;
    }
    m_lines[line] = entry;
}

void SyntaxList::resetPool()
{
    m_blocks.clear();
    m_pages.clear();
    m_next = m_blockEnd = 0;
    m_lastBlockSize = 0;
    m_live = 0;
    m_allocated = 0;
}

void SyntaxList::compact()
{
    std::vector<std::unique_ptr<SyntaxSpan[]>> oldBlocks;
    std::vector<SyntaxSpan *> oldPages;
    oldBlocks.swap(m_blocks);
    oldPages.swap(m_pages);
    m_next = m_blockEnd = 0;
    m_lastBlockSize = quint32(std::min<qint64>(m_live, PageSize) / 2); // room for the live spans
    m_allocated = 0;
    for (int line = 0; line < m_lines.size(); ++line) {
        LineEntry &entry = m_lines[line];
        if (entry.count == 0)
            continue;
        const SyntaxSpan *from = oldPages[entry.addr >> PageBits] + (entry.addr & (PageSize - 1));
        const quint32 addr = allocate(entry.count);
        std::copy(from, from + entry.count, spanPtr(addr));
        entry.addr = addr;
    }
}

void SyntaxList::clearSpans()
{
    m_lines.clear();
    resetPool();
    m_hasTable = false;
    m_coloured = 0;
    m_slices.stop();
}

SyntaxSpanRange SyntaxList::lineSpans(int line) const
{
    // Colouring the lines is filling a cache: what a line's spans are does
    // not depend on when they are found.
    if (line >= m_coloured)
        const_cast<SyntaxList *>(this)->colourThrough(line);
    return storedSpans(line);
}

SyntaxSpanRange SyntaxList::storedSpans(int line) const
{
    if (line < 0 || line >= m_lines.size())
        return SyntaxSpanRange();
    const LineEntry &entry = m_lines[line];
    if (entry.count == 0)
        return SyntaxSpanRange();
    const SyntaxSpan *first = spanPtr(entry.addr);
    return SyntaxSpanRange(first, first + entry.count);
}

bool SyntaxList::hasMultiLineSpan(int line) const
{
    for (const SyntaxSpan &s : storedSpans(line)) {
        if (s.multiLine())
            return true;
    }
    return false;
}

qint64 SyntaxList::spanMemoryBytes() const
{
    return qint64(m_lines.capacityBytes()) + m_allocated * qint64(sizeof(SyntaxSpan))
            + qint64(m_pages.capacity() * sizeof(SyntaxSpan *));
}

// The parent rule: the first span already on the line whose element carries
// the parent's id and which holds the columns a and b of the whole stretch.
const SyntaxSpan *SyntaxList::findParent(const SyntaxSpan *begin, const SyntaxSpan *end,
                                         int element, int startCol, int endCol) const
{
    const int want = m_info[size_t(element)].parentKey;
    for (const SyntaxSpan *s = begin; s != end; ++s) {
        if (m_info[size_t(s->element())].idKey != want)
            continue;
        const int sc = s->startCol();
        const int ec = s->endCol();
        if ((sc == -1 || sc <= startCol) && (ec == -1 || ec >= endCol))
            return s;
    }
    return nullptr;
}

void SyntaxList::addSpan(int firstLine, int startCol, int lastLine, int endCol, int element)
{
    if (element < 0 || element >= elementCount() || firstLine < 0)
        return;
    prepare();
    std::vector<SyntaxSpan> spans;
    for (int i = firstLine; i <= lastLine && i < spanLines(); ++i) {
        const SyntaxSpanRange old = lineSpans(i);
        if (m_info[size_t(element)].parentKey >= 0) {
            const SyntaxSpan *p = findParent(old.begin(), old.end(), element, startCol, endCol);
            if (!p)
                continue;
            if (p->endCol() != -1 && i < lastLine) {
                lastLine = i;
                endCol = p->endCol();
            }
        }
        spans.assign(old.begin(), old.end());
        spans.emplace_back(i, firstLine, startCol, lastLine, endCol, element,
                           firstLine != lastLine || startCol == -1 || endCol == -1);
        setLineSpans(i, spans.data(), quint32(spans.size()));
    }
}

// ---------------------------------------------------------------------------
// The scan of a stretch of lines.

class SyntaxList::Scan
{
public:
    Scan(SyntaxList &list, const LineSource &src, int first, int last)
        : list(list)
        , src(src)
        , count(src.lineCount())
        , first(first)
        , minLast(last)
        , blocks(list.m_elements.size())
        , copied(list.m_elements.size(), false)
    { }

    // Copies of multi-line spans that stay valid on the edited line; their
    // elements are not scanned, and keep their old spans on lines below.
    std::vector<std::pair<int, SyntaxSpan>> copies;
    // The most regular-expression steps one line took.
    qint64 maxLineSteps = 0;

    // Rescans from `first` at least to the given last line, and on while the
    // new or the old spans run on below; returns the last line rescanned.
    int run()
    {
        for (const auto &c : copies)
            copied[size_t(c.first)] = true;
        for (const ElementInfo &info : list.m_info) {
            if (info.kind == SyntaxElement::Regex && !info.inert)
                ++regexElements;
        }
        int k = first;
        for (; k < count; ++k) {
            const SyntaxSpanRange old = list.storedSpans(k);
            oldSpans.assign(old.begin(), old.end());
            oldChildLeaves = list.m_lines[k].childLeaves;
            scratch.clear();
            scanLine(k);
            // Where the blocks with a parent found so far run.
            bool enters = false;
            bool leaves = false;
            for (size_t i = 0; i < childRuns.size();) {
                const auto &c = childRuns[i];
                enters = enters || (c.first < k && k <= c.second);
                leaves = leaves || (c.first <= k && k < c.second);
                if (c.second <= k)
                    childRuns.erase(childRuns.begin() + qsizetype(i));
                else
                    ++i;
            }
            list.setLineSpans(k, scratch.data(), quint32(scratch.size()), enters, leaves);
            if (k >= minLast && maxGrowth <= k && !oldLeaves(k))
                break;
        }
        return std::min(k, count - 1);
    }

private:
    struct BlockState
    {
        std::vector<Stretch> active; // stretches still to be written on later lines
        int resumeLine = -1; // the opener search goes on here ...
        int resumeCol = 0; // ... at this column
        // The last search for the closer on whole lines: the first line at or
        // after `searchedFrom` that holds it is `closerLine` (count: none), at
        // `closerCol`. Later searches from lines in between get the same answer,
        // so openers without a closer do not search the rest of the text again.
        int searchedFrom = -1;
        int closerLine = -1;
        int closerCol = -1;
    };

    // Did a block of a rescanned element run from line k into line k + 1
    // before the edit? Then the old spans below are stale.
    bool oldLeaves(int k) const
    {
        for (const SyntaxSpan &s : oldSpans) {
            if (s.multiLine() && s.endCol() == -1 && !copied[size_t(s.element())])
                return true;
        }
        for (const SyntaxSpan &s : list.storedSpans(k + 1)) {
            if (s.multiLine() && s.startCol() == -1 && !copied[size_t(s.element())])
                return true;
        }
        return oldChildLeaves;
    }

    // A block with a parent depends on the lines from its opener to its
    // closer (or the text's end) even where the parent rule cut it short.
    void childStretch(int j, int from, int to)
    {
        if (to > from && list.m_info[size_t(j)].parentKey >= 0)
            childRuns.emplace_back(from, to);
    }

    // The first line from `from` on that holds the closer of element j, and
    // where; count when none does.
    int findCloserBelow(BlockState &st, const QByteArray &closer, int from, int *col)
    {
        if (st.searchedFrom < 0 || from < st.searchedFrom || from > st.closerLine) {
            st.searchedFrom = from;
            st.closerLine = count;
            for (int i = from; i < count; ++i) {
                const int c = find(src.line(i), closer, 0);
                if (c >= 0) {
                    st.closerLine = i;
                    st.closerCol = c;
                    break;
                }
            }
        }
        *col = st.closerCol;
        return st.closerLine;
    }

    void grow(int line) { maxGrowth = std::max(maxGrowth, line); }

    // Writes the part of stretch s that lies on line k, applying the parent
    // rule (which may cut the stretch short at this line).
    void record(int j, int k, Stretch &s)
    {
        if (list.m_info[size_t(j)].parentKey >= 0) {
            const SyntaxSpan *p
                    = list.findParent(scratch.data(), scratch.data() + scratch.size(), j, s.a, s.b);
            if (!p)
                return;
            if (p->endCol() != -1 && k < s.G) {
                s.G = k;
                s.b = p->endCol();
            }
        }
        scratch.emplace_back(k, s.F, s.a, s.G, s.b, j, s.F != s.G || s.a == -1 || s.b == -1);
    }

    void recordSingle(int j, int k, int a, int b)
    {
        Stretch s{k, a, k, b};
        record(j, k, s);
    }

    void scanLine(int k)
    {
        const QByteArray &line = src.line(k);
        const qint64 lineBudget = SyntaxList::lineStepBudget(int(line.size()));
        budget = lineBudget;
        regexLeft = regexElements;
        hits.clear();
        const quint64 seen = list.m_survey->run(line, hits);
        auto hit = hits.cbegin();
        for (const ScanUnit &u : list.m_units) {
            if (u.element >= 0) {
                const quint64 needs = list.m_info[size_t(u.element)].needs;
                scanElement(u.element, k, line, !needs || (seen & needs));
                continue;
            }
            for (; hit != hits.cend() && hit->element <= u.lastElement; ++hit)
                recordSingle(hit->element, k, hit->start, hit->start + hit->length);
        }
        maxLineSteps = std::max(maxLineSteps, lineBudget - std::max<qint64>(budget, 0));
    }

    // Applies element j to line k. Without `possible` the line lacks a byte
    // that every match needs: only what reaches the line from above is left.
    void scanElement(int j, int k, const QByteArray &line, bool possible)
    {
        const SyntaxElement &e = list.m_elements[size_t(j)];
        const ElementInfo &info = list.m_info[size_t(j)];
        if (info.inert)
            return;
        const int n = int(line.size());
        switch (info.kind) {
        case SyntaxElement::Keyword: {
            if (!possible)
                break;
            const int w = int(e.start.size());
            for (int p = find(line, e.start, 0); p >= 0; p = find(line, e.start, p + w)) {
                if ((p == 0 || !isWordChar(line.at(p - 1)))
                    && (p + w == n || !isWordChar(line.at(p + w))))
                    recordSingle(j, k, p, p + w);
            }
            break;
        }
        case SyntaxElement::Regex: {
            // All expressions of the line share its budget: each may take an
            // even share of what is left, and what it does not need passes on.
            const int sharers = std::max(regexLeft--, 1);
            if (!possible)
                break; // it would take no steps
            const qint64 share = std::max<qint64>(budget, 0) / sharers;
            qint64 mine = share;
            int pos = 0;
            int len = 0;
            while (pos <= n) {
                const int p = info.rx->match(line, pos, &len, false, &mine);
                if (p < 0)
                    break;
                if (len == 0) { // an empty match colours nothing; step past it
                    pos = p + 1;
                    continue;
                }
                recordSingle(j, k, p, p + len);
                pos = p + len;
            }
            budget -= share - mine;
            break;
        }
        case SyntaxElement::Line: {
            const int p = possible ? find(line, e.start, 0) : -1;
            if (p >= 0)
                recordSingle(j, k, p, n);
            break;
        }
        case SyntaxElement::Block:
            if (possible || !blocks[size_t(j)].active.empty() || copied[size_t(j)])
                scanBlock(j, k, line, e, possible);
            break;
        }
    }

    void scanBlock(int j, int k, const QByteArray &line, const SyntaxElement &e, bool possible)
    {
        if (copied[size_t(j)]) {
            // The edited line keeps the multi-line spans it had, and the
            // lines below keep this element's old spans.
            if (k == first) {
                for (const auto &c : copies) {
                    if (c.first == j)
                        recordSingle(j, k, c.second.startCol(), c.second.endCol());
                }
            } else {
                for (const SyntaxSpan &s : oldSpans) {
                    if (s.element() == j)
                        scratch.push_back(s);
                }
            }
            return;
        }
        BlockState &st = blocks[size_t(j)];
        // Stretches from lines above that reach this line.
        for (size_t i = 0; i < st.active.size();) {
            Stretch &s = st.active[i];
            record(j, k, s);
            if (s.G <= k) {
                if (s.open) {
                    // Openers are looked for again after the block's end.
                    st.resumeLine = k;
                    st.resumeCol = s.b;
                }
                st.active.erase(st.active.begin() + qsizetype(i));
            } else {
                ++i;
            }
        }
        if (st.resumeLine > k || !possible)
            return;
        const int olen = int(e.start.size());
        const int clen = int(e.end.size());
        int pos = st.resumeLine == k ? st.resumeCol : 0;
        for (;;) {
            const int p = find(line, e.start, pos);
            if (p < 0)
                return;
            int c = find(line, e.end, p + olen);
            if (c >= 0) {
                recordSingle(j, k, p, c + clen);
                pos = c + clen;
                continue;
            }
            if (e.end == e.start) { // quotes pair within one line only
                pos = p + olen;
                continue;
            }
            const int i = findCloserBelow(st, e.end, k + 1, &c);
            if (i < count) {
                Stretch s{k, p, i, c + clen};
                record(j, k, s);
                if (s.G > k)
                    st.active.push_back(s);
                childStretch(j, k, i);
                grow(i);
                st.resumeLine = i;
                st.resumeCol = c + clen;
                return;
            }
            // No closer: the block runs to the end of the text, unless its
            // parent ends first. Every later opener has no closer either, so
            // the search for them goes on only after the block's end: blocks
            // of one element never overlap, and the spans stay linear in the
            // text.
            Stretch s{k, p, count - 1, int(src.line(count - 1).size()), true};
            record(j, k, s);
            childStretch(j, k, count - 1);
            grow(count - 1);
            if (s.G > k) {
                st.active.push_back(s);
                st.resumeLine = INT_MAX; // set where the block ends
                return;
            }
            pos = std::max(s.b, p + olen);
        }
    }

    SyntaxList &list;
    const LineSource &src;
    const int count;
    const int first;
    const int minLast;
    int maxGrowth = -1; // the last line that a block found so far reaches
    std::vector<BlockState> blocks;
    std::vector<bool> copied;
    std::vector<SyntaxSpan> oldSpans; // the spans the line had before
    bool oldChildLeaves = false; // and its flag: a block with a parent went on below
    // (first, last line) of the blocks with a parent found so far that may
    // still reach the line being scanned.
    std::vector<std::pair<int, int>> childRuns;
    qint64 budget = 0; // regular-expression steps left for the line
    int regexElements = 0; // regular-expression elements that colour anything
    int regexLeft = 0; // of which not yet applied to the line
    std::vector<SyntaxSpan> scratch; // the spans of the line being scanned
    std::vector<Hit> hits;
};

void SyntaxList::highlight(const LineSource &lines, const EditRange *edit)
{
    m_store = nullptr;
    m_slices.stop();
    rescan(lines, edit);
    const int count = lines.lineCount();
    if (m_coloured < count) {
        Scan scan(*this, lines, m_coloured, count - 1);
        scan.run();
        m_maxLineSteps = std::max(m_maxLineSteps, scan.maxLineSteps);
        m_coloured = count;
    }
}

void SyntaxList::highlight(const LineStore &lines, const EditRange *edit)
{
    m_store = &lines;
    const StoreLines source(lines);
    rescan(source, edit);
    if (m_coloured < spanLines())
        m_slices.start();
    else
        m_slices.stop();
}

bool SyntaxList::colourSlice()
{
    if (m_store && m_coloured < spanLines())
        colourThrough(std::min(m_coloured + SliceLines, spanLines()) - 1);
    if (m_coloured < spanLines())
        return true;
    m_slices.stop();
    return false;
}

// Colours the lines from the first one not coloured down to `line` at least,
// and on to a line that no stretch leaves.
void SyntaxList::colourThrough(int line)
{
    if (!m_store || line < m_coloured || m_store->size() != spanLines())
        return;
    const StoreLines source(*m_store);
    Scan scan(*this, source, m_coloured, std::min(line, spanLines() - 1));
    m_coloured = scan.run() + 1;
    m_maxLineSteps = std::max(m_maxLineSteps, scan.maxLineSteps);
}

void SyntaxList::rescan(const LineSource &lines, const EditRange *edit)
{
    prepare();
    const int count = lines.lineCount();

    bool full = !edit || !m_hasTable;
    int d = 0;
    int oldCount = 0;
    if (!full) {
        d = edit->endLine - edit->startLine;
        oldCount = edit->inserted ? count - d : count + d;
        // A report that does not fit the table (never from the widget) is
        // answered with a full rescan rather than a guess.
        full = d < 0 || edit->startLine < 0 || oldCount != spanLines()
                || edit->endLine >= (edit->inserted ? count : oldCount);
    }
    if (full) {
        m_lines.clear();
        resetPool();
        m_lines.assign(std::max(count, 0), LineEntry());
        m_hasTable = true;
        m_coloured = 0;
        m_maxLineSteps = 0;
        // A text of one slice is coloured at once.
        if ((!m_store || count <= SliceLines) && count > 0) {
            Scan scan(*this, lines, 0, count - 1);
            m_coloured = scan.run() + 1;
            m_maxLineSteps = scan.maxLineSteps;
        }
        Q_EMIT repaintLines(0, count - 1);
        return;
    }

    const int startLine = edit->startLine;
    if (d != 0) {
        // Shift the table: the edited lines start empty.
        if (edit->inserted) {
            m_live -= m_lines[startLine].count;
            m_lines[startLine] = LineEntry();
            m_lines.insert(startLine + 1, d, LineEntry());
        } else {
            for (int i = startLine; i <= startLine + d; ++i)
                m_live -= m_lines[i].count;
            m_lines[startLine] = LineEntry();
            m_lines.erase(startLine + 1, d);
        }
    }
    // Not every line is coloured yet: the lines from the first one that is not
    // are coloured afresh when their turn comes, whatever they held before.
    const bool partly = m_coloured < oldCount;
    if (partly) {
        if (startLine >= m_coloured) {
            Q_EMIT repaintLines(startLine, edit->inserted ? edit->endLine : startLine);
            return;
        }
        if (edit->inserted)
            m_coloured += d;
        else
            m_coloured = startLine + d < m_coloured ? m_coloured - d : startLine + 1;
    } else {
        m_coloured = count;
    }
    // Is line i within the run of a block with a parent (which may have no
    // span there)?
    const auto inChildStretch = [this](int i, bool fromAbove) {
        const LineEntry &entry = m_lines[i];
        return entry.childEnters || (!fromAbove && entry.childLeaves);
    };

    std::vector<std::pair<int, SyntaxSpan>> copies;
    bool oneLine = false;
    // The elements that the fast path leaves unscanned would not be found on
    // lines that are not coloured yet, should the rescan reach them.
    if (d == 0 && !partly) {
        // An edit within one line keeps the line's multi-line spans when it
        // cannot have changed them; then only this line is rescanned.
        const QByteArray &T = lines.line(startLine);
        const int n = int(edit->text.size());
        const int x = edit->inserted ? edit->endCol : edit->startCol;
        oneLine = !inChildStretch(startLine, false);
        for (const SyntaxSpan &span : storedSpans(startLine)) {
            if (!oneLine)
                break;
            if (!span.multiLine())
                continue;
            const SyntaxElement &el = m_elements[size_t(span.element())];
            SyntaxSpan copy = span;
            if (span.startCol() != -1 || span.endCol() != -1) {
                const bool begins = span.startCol() != -1;
                const QByteArray &mark = begins ? el.start : el.end;
                const int f = find(T, mark, 0);
                if (f < 0 || (f < x && x < f + int(mark.size()))) {
                    oneLine = false;
                    break;
                }
                if (begins) {
                    int col = span.startCol();
                    if (f >= x)
                        col = edit->inserted ? col + n : std::max(0, col - n);
                    // The stretch must still begin at the line's first opener
                    // (typing an opener in front of it moves the block).
                    if (col != f) {
                        oneLine = false;
                        break;
                    }
                    copy.setStartCol(col);
                }
            }
            // A child's spans below depend on its parent's, which may change.
            if (find(T, el.end, 0) >= 0 || m_info[size_t(span.element())].parentKey >= 0) {
                oneLine = false;
                break;
            }
            copies.emplace_back(span.element(), copy);
        }
    }

    int first = startLine;
    int last = startLine;
    if (!oneLine) {
        copies.clear();
        first = startLine == 0 ? 0 : startLine - 1;
        while (first > 0 && (hasMultiLineSpan(first) || inChildStretch(first, true)))
            --first;
        const int spanLast = spanLines() - 1;
        last = std::min((edit->inserted ? edit->endLine : startLine) + 1, spanLast);
        while (last < spanLast && hasMultiLineSpan(last))
            ++last;
    }

    Scan scan(*this, lines, first, last);
    scan.copies = std::move(copies);
    last = scan.run();
    m_maxLineSteps = scan.maxLineSteps;
    if (partly)
        m_coloured = std::max(m_coloured, last + 1);

    const qint64 waste = m_allocated - m_live;
    if (waste > m_live && waste > qint64(PageSize))
        compact();
    Q_EMIT repaintLines(first, last);
}
