#include "textview/regexp.h"

#include <cstring>
#include <limits>
#include <type_traits>

int latin1OtherCase(int c)
{
    if (c >= 'A' && c <= 'Z')
        return c + 32;
    if (c >= 'a' && c <= 'z')
        return c - 32;
    if (c >= 0xc0 && c <= 0xde && c != 0xd7)
        return c + 32;
    if (c >= 0xe0 && c <= 0xfe && c != 0xf7)
        return c - 32;
    return -1;
}

namespace {

// Node bit sets of 256 bits.
void setBit(quint64 *bits, int c)
{
    if (c >= 0 && c <= 255)
        bits[c >> 6] |= quint64(1) << (c & 63);
}

void setRange(quint64 *bits, int lo, int hi)
{
    if (hi > 255)
        hi = 255;
    for (int c = lo; c <= hi; ++c)
        setBit(bits, c);
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// One escape or plain character of the pattern: a character value (which may
// lie above 255 and then matches nothing) or a class.
struct Member
{
    bool isClass = false;
    int value = 0;
    quint64 bits[4] = {0, 0, 0, 0};
};

Member readEscape(const char *p, int &i, int end)
{
    Member m;
    if (i + 1 >= end) { // a lone trailing backslash
        m.value = '\\';
        i += 1;
        return m;
    }
    const char e = p[i + 1];
    i += 2;
    switch (e >= 'A' && e <= 'Z' ? char(e + 32) : e) {
    case 't':
        m.value = '\t';
        break;
    case 'n':
        m.value = '\n';
        break;
    case 'r':
        m.value = '\r';
        break;
    case 'f':
        m.value = '\f';
        break;
    case 'v':
        m.value = '\v';
        break;
    case 'a':
        m.value = 7;
        break;
    case 'b':
        m.value = 8;
        break;
    case 's':
        m.isClass = true;
        setRange(m.bits, 9, 13);
        setBit(m.bits, ' ');
        break;
    case 'd':
        m.isClass = true;
        setRange(m.bits, '0', '9');
        break;
    case 'x':
        for (int k = 0; k < 4 && i < end && hexValue(p[i]) >= 0; ++k, ++i)
            m.value = m.value * 16 + hexValue(p[i]);
        break;
    case '0':
        for (int k = 0; k < 3 && i < end && p[i] >= '0' && p[i] <= '7'; ++k, ++i)
            m.value = m.value * 8 + (p[i] - '0');
        break;
    default:
        m.value = uchar(e);
        break;
    }
    return m;
}

Member readMember(const char *p, int &i, int end)
{
    if (p[i] == '\\')
        return readEscape(p, i, end);
    Member m;
    m.value = uchar(p[i]);
    ++i;
    return m;
}

// Reads a set starting at the "[" at p[i]; false when it is not terminated.
bool readSet(const char *p, int &i, int end, quint64 *bits)
{
    ++i;
    bool negate = false;
    if (i < end && p[i] == '^') {
        negate = true;
        ++i;
    }
    bool first = true;
    for (;;) {
        if (i >= end)
            return false;
        if (p[i] == ']' && !first) {
            ++i;
            break;
        }
        first = false;
        const Member lo = readMember(p, i, end);
        if (lo.isClass) {
            for (int k = 0; k < 4; ++k)
                bits[k] |= lo.bits[k];
            continue;
        }
        if (i + 1 < end && p[i] == '-' && p[i + 1] != ']') {
            ++i;
            const Member hi = readMember(p, i, end);
            if (hi.isClass) { // a "-" before a class is a member itself
                setBit(bits, lo.value);
                setBit(bits, '-');
                for (int k = 0; k < 4; ++k)
                    bits[k] |= hi.bits[k];
            } else {
                setRange(bits, lo.value, hi.value); // reversed: adds nothing
            }
        } else {
            setBit(bits, lo.value);
        }
    }
    if (negate) {
        for (int k = 0; k < 4; ++k)
            bits[k] = ~bits[k];
    }
    return true;
}

int popCount(const quint64 *bits)
{
    int n = 0;
    for (int k = 0; k < 4; ++k)
        n += __builtin_popcountll(bits[k]);
    return n;
}

int lowestBit(const quint64 *bits)
{
    for (int k = 0; k < 4; ++k) {
        if (bits[k])
            return k * 64 + __builtin_ctzll(bits[k]);
    }
    return -1;
}

// The first occurrence of needle in s[0..n), or null. Lines are mostly short
// and mostly without the needle: finding its first byte with memchr is the
// quickest test then.
const unsigned char *findBytes(const unsigned char *s, size_t n, const QByteArray &needle)
{
    const size_t m = size_t(needle.size());
    if (m > n)
        return nullptr;
    const auto *pattern = reinterpret_cast<const unsigned char *>(needle.constData());
    if (m > 32)
        return static_cast<const unsigned char *>(memmem(s, n, pattern, m));
    const unsigned char *p = s;
    const unsigned char *last = s + (n - m);
    while (p <= last) {
        p = static_cast<const unsigned char *>(std::memchr(p, pattern[0], size_t(last - p) + 1));
        if (!p)
            return nullptr;
        if (std::memcmp(p + 1, pattern + 1, m - 1) == 0)
            return p;
        ++p;
    }
    return nullptr;
}

// The work done on this thread (see RegExp::workDone).
thread_local qint64 workCount = 0;

void setPosition(std::vector<quint64> &words, qsizetype offset, int bit)
{
    words[size_t(offset + (bit >> 6))] |= quint64(1) << (bit & 63);
}

// Adds to the set `d` (one word) what its threads reach without reading: from
// each run's lowest position held, every later one of the run and the
// position after it. With the position after each run always counted as
// held, subtracting the runs' first positions borrows exactly up to the
// lowest position held in each run.
inline quint64 closeRuns(quint64 d, quint64 first, quint64 last, quint64 blocks)
{
    const quint64 held = d | last;
    return d | (blocks & (~(held - first) ^ held));
}

} // namespace

RegExp::RegExp(const QByteArray &pattern, bool caseSensitive)
    : m_pattern(pattern)
    , m_caseSensitive(caseSensitive)
{
    compile();
}

void RegExp::compile()
{
    const char *p = m_pattern.constData();
    int i = 0;
    int end = int(m_pattern.size());
    if (end > 0 && p[0] == '^') {
        m_anchorStart = true;
        i = 1;
    }
    if (end > i && p[end - 1] == '$') {
        int backslashes = 0;
        for (int k = end - 2; k >= i && p[k] == '\\'; --k)
            ++backslashes;
        if (backslashes % 2 == 0) {
            m_anchorEnd = true;
            --end;
        }
    }

    bool quantifiable = false; // an unquantified atom stands just before
    while (i < end) {
        const char c = p[i];
        if (c == '*' || c == '+' || c == '?') {
            if (!quantifiable)
                return; // invalid: nothing (or a quantified atom) to repeat
            if (c == '*') {
                m_nodes.back().quant = Star;
            } else if (c == '?') {
                m_nodes.back().quant = Opt;
            } else {
                Node more = m_nodes.back();
                more.quant = Star;
                m_nodes.push_back(more);
            }
            quantifiable = false;
            ++i;
            continue;
        }
        Node node;
        std::memset(node.bits, 0, sizeof node.bits);
        node.quant = One;
        if (c == '.') {
            for (int k = 0; k < 4; ++k)
                node.bits[k] = ~quint64(0);
            ++i;
        } else if (c == '[') {
            if (!readSet(p, i, end, node.bits))
                return; // invalid: unterminated set
        } else {
            const Member m = readMember(p, i, end);
            if (m.isClass) {
                std::memcpy(node.bits, m.bits, sizeof node.bits);
            } else {
                setBit(node.bits, m.value);
                if (!m_caseSensitive && m.value <= 255)
                    setBit(node.bits, latin1OtherCase(m.value));
            }
        }
        m_nodes.push_back(node);
        quantifiable = true;
    }
    m_valid = true;
    prepare();
}

// What helps the matcher before and beside the threads: the quick scans, the
// longest match, and the bit programs.
void RegExp::prepare()
{
    const int m = int(m_nodes.size());
    QByteArray run;
    int runAt = 0;
    bool fixedOffset = true; // only single characters before the run
    for (int k = 0; k <= m; ++k) {
        if (k < m && m_nodes[size_t(k)].quant == One && popCount(m_nodes[size_t(k)].bits) == 1) {
            if (run.isEmpty())
                runAt = k;
            run.append(char(lowestBit(m_nodes[size_t(k)].bits)));
            continue;
        }
        if (run.size() > m_required.size()) {
            m_required = run;
            m_requiredAt = fixedOffset ? runAt : -1;
        }
        run.clear();
        if (k < m && m_nodes[size_t(k)].quant != One)
            fixedOffset = false;
    }

    m_matchesEmpty = true;
    quint64 firstSet[4] = {0, 0, 0, 0};
    for (const Node &node : m_nodes) {
        for (int k = 0; k < 4; ++k)
            firstSet[k] |= node.bits[k];
        if (node.quant == One) {
            m_matchesEmpty = false;
            break;
        }
    }
    for (int c = 0; c < 256; ++c)
        m_begins[c] = (firstSet[c >> 6] >> (c & 63)) & 1;
    if (popCount(firstSet) == 1)
        m_firstByte = lowestBit(firstSet);
    m_maxLength = m;
    for (const Node &node : m_nodes) {
        if (node.quant == Star)
            m_maxLength = -1;
    }

    if (m < 64) {
        for (int k = 0; k < m; ++k) {
            const Node &node = m_nodes[size_t(k)];
            if (node.quant == Star && popCount(node.bits) == 256)
                m_anyStars |= quint64(1) << k;
        }
        buildProgram(m_forward, false);
        m_seed = closeRuns(1, m_forward.runFirst[0], m_forward.runLast[0], m_forward.runBlocks[0]);
    }
    buildProgram(m_backward, true);
}

// Position k of a program stands for node k going forward, and for node
// m - k going backward, where m, the end of the pattern, is position m forward
// and 0 backward. Going forward a thread at an optional node is also at the
// next one; going backward a thread at a node is also at the optional node
// before it.
void RegExp::buildProgram(Program &program, bool reverse) const
{
    const int m = int(m_nodes.size());
    const int words = (m + 1 + 63) / 64;
    program.words = words;
    program.test.assign(size_t(256 * words), 0);
    program.stay.assign(size_t(words), 0);
    program.runFirst.assign(size_t(words), 0);
    program.runLast.assign(size_t(words), 0);
    program.runBlocks.assign(size_t(words), 0);
    for (int i = 0; i < m; ++i) {
        const Node &node = m_nodes[size_t(i)];
        const int position = reverse ? m - i : i;
        for (int c = 0; c < 256; ++c) {
            if (node.test(uchar(c)))
                setPosition(program.test, qsizetype(c) * words, position);
        }
        if (node.quant == Star)
            setPosition(program.stay, 0, position);
    }
    // Does a thread at position k reach k + 1 without reading?
    const auto passes = [&](int k) {
        return m_nodes[size_t(reverse ? m - 1 - k : k)].quant != One;
    };
    for (int k = 0; k < m;) {
        if (!passes(k)) {
            ++k;
            continue;
        }
        int after = k;
        while (after < m && passes(after))
            ++after;
        setPosition(program.runFirst, 0, k);
        setPosition(program.runLast, 0, after);
        for (int b = k; b <= after; ++b)
            setPosition(program.runBlocks, 0, b);
        k = after;
    }
}

// The threads of a forward search over a pattern of fewer than 64 nodes, in
// the order that backtracking would try them: by start, and within a start
// by node (a thread further back has taken more characters at an earlier
// quantifier). Each start's threads are one word; a position is held by the
// earliest start that reaches it, since later ones would only repeat what it
// does. Starts hold different positions, at least one each: 64 at most.
class RegExp::Narrow
{
public:
    explicit Narrow(const RegExp &rx)
        : test(rx.m_forward.test.data())
        , stay(rx.m_forward.stay[0])
        , first(rx.m_forward.runFirst[0])
        , last(rx.m_forward.runLast[0])
        , blocks(rx.m_forward.runBlocks[0])
        , seed(rx.m_seed)
        , end(quint64(1) << rx.m_nodes.size())
    { }
    Q_DISABLE_COPY_MOVE(Narrow)

    bool empty() const { return count == 0; }
    int size() const { return count; }
    // The threads of a start at p, after all others.
    void add(int p)
    {
        const quint64 set = seed & ~held;
        if (set) {
            starts[count] = {p, set};
            ++count;
            held |= set;
        }
    }
    void restart(int p)
    {
        count = 0;
        held = 0;
        add(p);
    }
    // Threads at the pattern's end stop there. With `counts`, the first one
    // is a match (its *start returned), and the threads after it can only
    // find later ones: they end too.
    bool finish(bool counts, int *start)
    {
        if (!(held & end))
            return false;
        bool found = false;
        int k = 0;
        held = 0;
        for (int i = 0; i < count; ++i) {
            Start t = starts[i];
            if (t.set & end) {
                t.set &= ~end;
                if (counts) {
                    found = true;
                    *start = t.start;
                    count = i + 1;
                }
            }
            if (t.set) {
                starts[k++] = t;
                held |= t.set;
            }
        }
        count = k;
        return found;
    }
    // Only the threads of a start at p, as add(p) makes them after all
    // others are gone.
    bool onlyStartAt(int p) const
    {
        return count == 1 && starts[0].start == p && starts[0].set == seed;
    }
    // With one start left (count 1): its start, and the positions it holds,
    // the pattern's end not among them once finish() has run.
    int loneStart() const { return starts[0].start; }
    quint64 loneSet() const { return starts[0].set; }
    // The positions that threads at `set` hold after reading c, and whether
    // one of them is the pattern's end.
    quint64 next(quint64 set, unsigned char c) const
    {
        const quint64 x = set & test[c];
        return closeRuns(((x & ~stay) << 1) | (x & stay), first, last, blocks);
    }
    bool reachesEnd(quint64 set) const { return set & end; }
    quint64 withoutEnd(quint64 set) const { return set & ~end; }

    void step(unsigned char c)
    {
        const quint64 takes = test[c];
        quint64 taken = 0;
        int k = 0;
        for (int i = 0; i < count; ++i) {
            const quint64 x = starts[i].set & takes;
            if (!x)
                continue;
            const quint64 set = closeRuns(((x & ~stay) << 1) | (x & stay), first, last, blocks)
                    & ~taken;
            if (set) {
                taken |= set;
                starts[k++] = {starts[i].start, set};
            }
        }
        count = k;
        held = taken;
    }

private:
    struct Start
    {
        int start;
        quint64 set;
    };
    const quint64 *test;
    const quint64 stay;
    const quint64 first;
    const quint64 last;
    const quint64 blocks;
    const quint64 seed;
    const quint64 end;
    Start starts[64];
    int count = 0;
    quint64 held = 0;
};

// The same for a longer pattern: the threads one by one, in that order, each
// node held by one thread at most, and so work and memory in proportion to
// the pattern.
class RegExp::Wide
{
public:
    explicit Wide(const RegExp &rx)
        : nodes(rx.m_nodes.data())
        , m(int(rx.m_nodes.size()))
        , mark(size_t(m) + 1, -1)
    {
        threads.reserve(size_t(m) + 1);
        next.reserve(size_t(m) + 1);
    }
    Q_DISABLE_COPY_MOVE(Wide)

    bool empty() const { return threads.empty(); }
    int size() const { return int(threads.size()); }
    void add(int p) { add(threads, 0, p); }
    void restart(int p)
    {
        threads.clear();
        ++generation;
        ended = -1;
        add(p);
    }
    bool finish(bool counts, int *start)
    {
        if (ended < 0)
            return false;
        const size_t i = size_t(ended);
        ended = -1;
        if (counts) {
            *start = threads[i].start;
            threads.resize(i);
            return true;
        }
        threads.erase(threads.begin() + qsizetype(i));
        return false;
    }
    void step(unsigned char c)
    {
        ++generation;
        ended = -1;
        next.clear();
        for (const Thread &t : threads) {
            if (t.node < m && nodes[t.node].test(c))
                add(next, nodes[t.node].quant == Star ? t.node : t.node + 1, t.start);
        }
        threads.swap(next);
    }

private:
    struct Thread
    {
        int node;
        int start;
    };
    void add(std::vector<Thread> &list, int node, int start)
    {
        for (;; ++node) {
            if (mark[size_t(node)] == generation)
                return; // held, and so are the nodes after it
            mark[size_t(node)] = generation;
            if (node == m)
                ended = int(list.size());
            list.push_back({node, start});
            if (node == m || nodes[node].quant == One)
                return;
        }
    }

    const Node *nodes;
    const int m;
    std::vector<int> mark; // the generation in which each node was last taken
    int generation = 0;
    int ended = -1; // the thread at the pattern's end, or -1
    std::vector<Thread> threads;
    std::vector<Thread> next;
};

// The first character from `from` to before `to` that a match can begin
// with, or `to`.
const unsigned char *RegExp::firstStart(const unsigned char *from, const unsigned char *to) const
{
    if (from >= to)
        return to;
    if (m_firstByte >= 0) {
        const void *hit = std::memchr(from, m_firstByte, size_t(to - from));
        return hit ? static_cast<const unsigned char *>(hit) : to;
    }
    const unsigned char *q = from;
    while (q < to && !m_begins[*q])
        ++q;
    return q;
}

// The first position from p to `to` where a thread started there can read a
// character, or the line's end when one started there matches; -1 when none.
int RegExp::nextStart(const unsigned char *s, int n, int p, int to) const
{
    const int last = qMin(to, n - 1);
    if (p <= last) {
        const unsigned char *hit = firstStart(s + p, s + last + 1);
        workCount += int(hit - s) - p;
        if (hit <= s + last)
            return int(hit - s);
    }
    return p <= n && to >= n && m_matchesEmpty ? n : -1;
}

// Two stretches of a forward scan that the threads of a short pattern go
// through alike character after character, taken here at once or in a
// tight loop. Each character still costs the step that the general loop
// charges for it, and a budget that would run out is left to that loop, so
// that both give the same answer and take the same steps. At position p
// (below the line's end, after finish()), returns where the general loop
// goes on.
int RegExp::glide(Narrow &threads, const unsigned char *s, int n, int p, int to, qint64 &steps,
                  qint64 limit, int &start, int &end) const
{
    // Only a start just made at p, on a character no match begins with: it
    // dies, and the next position makes the same start, while p is below
    // `to`. One step each.
    if (start < 0 && !m_matchesEmpty && threads.onlyStartAt(p)) {
        const int stop = p + int(qMin<qint64>(qMin(n, to) - p, limit - steps));
        const int q = stop > p ? int(firstStart(s + p, s + stop) - s) : p;
        if (q > p) {
            steps += q - p;
            threads.restart(q);
            return q;
        }
    }
    // One start left, and no new ones to come: while its positions stay the
    // same after each character (".*" at the pattern's end, or before a
    // character not yet seen), only the end of its match moves on.
    if (threads.size() == 1 && (start >= 0 || p >= to)) {
        const quint64 held = threads.loneSet();
        const int stop = p + int(qMin<qint64>(n - p, limit - steps));
        int q = p;
        int ending = -1; // the last position after which it is at the end
        if (!(held & ~m_anyStars)) {
            // Only at stars that take any character: every character leads
            // to the same positions.
            const quint64 next = threads.next(held, 0);
            if (threads.withoutEnd(next) == held && stop > p) {
                q = stop;
                if (threads.reachesEnd(next))
                    ending = stop;
            }
        }
        for (; q < stop; ++q) {
            const quint64 next = threads.next(held, s[q]);
            if (threads.withoutEnd(next) != held)
                break;
            if (threads.reachesEnd(next))
                ending = q + 1;
        }
        steps += q - p;
        p = q;
        if (ending >= 0 && (!m_anchorEnd || ending == n)) {
            start = threads.loneStart();
            end = ending;
        }
    }
    return p;
}

// Threads go through the line in step: at each position the threads there
// see whether they are at the end of the pattern, then read the character,
// then a thread of the next start joins them (while no match is known). The
// first thread at the end is the match that backtracking would find unless
// a thread before it in the order finds one later; those after it are
// dropped. Once every thread is gone the last match seen is the answer.
template<typename Threads>
int RegExp::scan(Threads &threads, const unsigned char *s, int n, int from, int to, int *len,
                 qint64 *budget) const
{
    const qint64 limit = budget ? *budget : std::numeric_limits<qint64>::max();
    qint64 steps = 0;
    int start = -1;
    int end = -1;
    int p = from;
    threads.restart(p);
    for (;;) {
        int ending = -1;
        if (threads.finish(!m_anchorEnd || p == n, &ending)) {
            start = ending;
            end = p;
        }
        if (threads.empty()) {
            if (start >= 0)
                break;
            p = nextStart(s, n, p + 1, to);
            if (p < 0)
                break;
            threads.restart(p);
            continue;
        }
        if (p == n)
            break;
        if constexpr (std::is_same_v<Threads, Narrow>) {
            p = glide(threads, s, n, p, to, steps, limit, start, end);
            if (p == n)
                break;
        }
        steps += threads.size();
        if (steps > limit) {
            start = -1;
            break;
        }
        threads.step(s[p]);
        ++p;
        if (start < 0 && p <= to)
            threads.add(p);
    }
    workCount += steps;
    if (budget)
        *budget -= steps;
    if (start >= 0 && len)
        *len = end - start;
    return start;
}

int RegExp::run(const QByteArray &line, int from, int to, int *len, qint64 *budget) const
{
    if (budget && *budget <= 0)
        return -1;
    const auto *s = reinterpret_cast<const unsigned char *>(line.constData());
    const int n = int(line.size());
    // Every match starts at or after `from` and contains the required run.
    if (!m_required.isEmpty()) {
        const unsigned char *found = findBytes(s + from, size_t(n - from), m_required);
        workCount += found ? found - (s + from) + m_required.size() : n - from;
        if (!found)
            return -1;
        if (m_requiredAt >= 0) {
            const int earliest = int(found - s) - m_requiredAt;
            if (earliest > to)
                return -1;
            from = qMax(from, earliest);
        }
    }
    if (m_nodes.size() < 64) {
        Narrow threads(*this);
        return scan(threads, s, n, from, to, len, budget);
    }
    Wide threads(*this);
    return scan(threads, s, n, from, to, len, budget);
}

int RegExp::match(const QByteArray &line, int index, int *len, bool indexIsStart) const
{
    return match(line, index, len, indexIsStart, nullptr);
}

int RegExp::match(const QByteArray &line, int index, int *len, bool indexIsStart,
                  qint64 *budget) const
{
    if (!m_valid || index < 0 || index > line.size())
        return -1;
    if (m_anchorStart) {
        if (!indexIsStart && index != 0)
            return -1;
        return run(line, index, index, len, budget);
    }
    return run(line, index, int(line.size()), len, budget);
}

// The greatest p at or below `top` from which the pattern matches something
// that ends at or before `hi` (and at the line's end, when the pattern is
// anchored there, which is then `hi`), or -1. The positions that can match
// from p are worked out from those that can from p + 1, from `hi` down. With
// `Words` above 0 the sets have that many words, else as many as needed.
template<int Words>
int RegExp::lastStart(const unsigned char *s, int hi, int top) const
{
    const Program &pr = m_backward;
    const int words = Words > 0 ? Words : pr.words;
    const int m = int(m_nodes.size());
    quint64 inPlace[Words > 0 ? Words : 4] = {};
    std::vector<quint64> onHeap;
    quint64 *r = inPlace;
    if (Words <= 0 && words > 4) {
        onHeap.assign(size_t(words), 0);
        r = onHeap.data();
    }
    const quint64 *first = pr.runFirst.data();
    const quint64 *last = pr.runLast.data();
    const quint64 *blocks = pr.runBlocks.data();
    const quint64 *stay = pr.stay.data();
    const size_t startWord = size_t(m >> 6);
    const quint64 startBit = quint64(1) << (m & 63);
    // Position 0, the pattern's end, is reached at every place from which a
    // match may end there.
    const quint64 ending = m_anchorEnd ? 0 : 1;
    const auto close = [&] {
        quint64 borrow = 0;
        for (int k = 0; k < words; ++k) {
            const quint64 held = r[k] | last[k];
            const quint64 diff = held - first[k] - borrow;
            borrow = (held < first[k] || held - first[k] < borrow) ? 1 : 0;
            r[k] |= blocks[k] & (~diff ^ held);
        }
    };
    r[0] = 1;
    close();
    int p = hi;
    while (p > top || !(r[startWord] & startBit)) {
        if (--p < 0)
            break;
        const quint64 *test = pr.test.data() + size_t(s[p]) * size_t(words);
        quint64 carry = 0;
        quint64 any = ending;
        for (int k = 0; k < words; ++k) {
            const quint64 v = r[k];
            const quint64 shifted = (v << 1) | carry;
            carry = v >> 63;
            r[k] = test[k] & ((shifted & ~stay[k]) | (v & stay[k]));
            any |= r[k];
        }
        if (!any) {
            p = -1; // nothing matches to the end from here: nor from before
            break;
        }
        r[0] |= ending;
        close();
    }
    workCount += hi - qMax(p, 0);
    return p;
}

int RegExp::matchBackward(const QByteArray &line, int from, int *len) const
{
    if (!m_valid || from < 0 || from > line.size())
        return -1;
    const int n = int(line.size());
    // A match holds the required run at or after its start (where it starts
    // that many characters on, when that is fixed): none begins after the
    // run's last occurrence.
    int top = from;
    if (!m_required.isEmpty()) {
        const qsizetype last = line.lastIndexOf(m_required);
        workCount += last < 0 ? n : n - last;
        if (last < 0)
            return -1;
        top = qMin(top, int(last) - qMax(m_requiredAt, 0));
        if (top < 0)
            return -1;
    }
    // Without a "*" a match is no longer than the pattern.
    int hi = n;
    if (m_maxLength >= 0 && !m_anchorEnd)
        hi = int(qMin<qint64>(n, qint64(top) + m_maxLength));
    const auto *s = reinterpret_cast<const unsigned char *>(line.constData());
    const int p = m_backward.words == 1 ? lastStart<1>(s, hi, top) : lastStart<0>(s, hi, top);
    if (p < 0)
        return -1;
    const int at = run(line, p, p, len, nullptr);
    Q_ASSERT(at == p);
    return at;
}

int RegExp::matchAt(const QByteArray &line, int p, bool indexIsStart) const
{
    if (!m_valid || p < 0 || p > line.size())
        return -1;
    if (m_anchorStart && !indexIsStart && p != 0)
        return -1;
    int len = -1;
    return run(line, p, p, &len, nullptr) == p ? len : -1;
}

qint64 RegExp::workDone()
{
    return workCount;
}
