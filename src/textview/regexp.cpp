#include "textview/regexp.h"

#include <cstring>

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

// Once a call has taken this many steps, failed states are remembered.
constexpr qint64 MemoAfterSteps = 4096;
// ... unless the table of states would exceed this many bits (8 MB).
constexpr qint64 MemoMaxBits = qint64(1) << 26;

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
    m_tail = int(m_nodes.size());
    if (m_anchorEnd) {
        ++m_tail;
    } else {
        while (m_tail > 0 && m_nodes[size_t(m_tail - 1)].quant != One)
            --m_tail;
    }
    if (!m_nodes.empty() && m_nodes[0].quant == One && popCount(m_nodes[0].bits) == 1)
        m_firstByte = lowestBit(m_nodes[0].bits);
    QByteArray run;
    for (const Node &node : m_nodes) {
        if (node.quant == One && popCount(node.bits) == 1) {
            run.append(char(lowestBit(node.bits)));
            continue;
        }
        if (run.size() > m_required.size())
            m_required = run;
        run.clear();
    }
    if (run.size() > m_required.size())
        m_required = run;
}

namespace {

struct Frame
{
    int node;
    int pos;
    int alt; // the next alternative to try
};

} // namespace

// Depth-first search over (node, position) states, in the order of greedy
// backtracking. A state's failure does not depend on how it was reached, so
// failures can be remembered across start positions of one call.
class RegExp::Matcher
{
public:
    Matcher(const RegExp &rx, const unsigned char *s, int n, qint64 *budget)
        : rx(rx)
        , nodes(rx.m_nodes.data())
        , m(int(rx.m_nodes.size()))
        , tail(rx.m_tail)
        , s(s)
        , n(n)
        , budget(budget)
        , st(stack())
        , startBudget(*budget)
    { }
    ~Matcher() { workCount += startBudget - *budget; }
    Q_DISABLE_COPY_MOVE(Matcher)

    bool exhausted = false;

    // The end of the match starting at `start`, or -1.
    int tryAt(int start)
    {
        st.clear();
        st.push_back({0, start, 0});
        while (!st.empty()) {
            Frame &f = st.back();
            const int i = f.node;
            const int j = f.pos;
            if (i >= tail) {
                // Greedy "*" and "?" with nothing after them that can fail.
                int e = j;
                for (int k = i; k < m; ++k) {
                    if (nodes[k].quant == Star) {
                        while (e < n && nodes[k].test(s[e]))
                            ++e;
                    } else if (e < n && nodes[k].test(s[e])) {
                        ++e;
                    }
                }
                *budget -= e - j;
                return e;
            }
            if (i == m) {
                if (!rx.m_anchorEnd || j == n)
                    return j;
                st.pop_back();
                continue;
            }
            if (f.alt == 0) {
                if (--*budget < 0) {
                    exhausted = true;
                    return -1;
                }
                if (memo) {
                    if (known(i, j)) {
                        st.pop_back();
                        continue;
                    }
                } else if (++steps > MemoAfterSteps) {
                    startMemo();
                }
            }
            const Node &nd = nodes[i];
            const bool can = j < n && nd.test(s[j]);
            switch (nd.quant) {
            case One:
                if (f.alt == 0 && can) {
                    f.alt = 2;
                    st.push_back({i + 1, j + 1, 0});
                    continue;
                }
                break;
            case Opt:
            case Star:
                // First the character taken (a star stays on its node to take
                // more), then the node skipped.
                if (f.alt == 0) {
                    f.alt = 1;
                    if (can) {
                        st.push_back({nd.quant == Star ? i : i + 1, j + 1, 0});
                        continue;
                    }
                }
                if (f.alt == 1) {
                    f.alt = 2;
                    st.push_back({i + 1, j, 0});
                    continue;
                }
                break;
            }
            if (memo)
                remember(i, j);
            st.pop_back();
        }
        return -1;
    }

private:
    static std::vector<Frame> &stack()
    {
        static thread_local std::vector<Frame> frames;
        return frames;
    }

    void startMemo()
    {
        const qint64 bits = qint64(m + 1) * (n + 1);
        if (bits > MemoMaxBits)
            return;
        static thread_local std::vector<quint64> table;
        table.assign(size_t((bits + 63) / 64), 0);
        memo = table.data();
        // Clearing the table is work too: one step per 64 bytes.
        *budget -= bits / 512;
    }
    bool known(int i, int j) const
    {
        const qint64 k = qint64(i) * (n + 1) + j;
        return (memo[k >> 6] >> (k & 63)) & 1;
    }
    void remember(int i, int j)
    {
        const qint64 k = qint64(i) * (n + 1) + j;
        memo[k >> 6] |= quint64(1) << (k & 63);
    }

    const RegExp &rx;
    const Node *nodes;
    const int m;
    const int tail;
    const unsigned char *s;
    const int n;
    qint64 *budget;
    std::vector<Frame> &st;
    const qint64 startBudget;
    qint64 steps = 0;
    quint64 *memo = nullptr;
};

int RegExp::run(const QByteArray &line, int from, int to, int *len, qint64 *budget) const
{
    if (*budget <= 0)
        return -1;
    const auto *s = reinterpret_cast<const unsigned char *>(line.constData());
    const int n = int(line.size());
    // Every match starts at or after `from` and contains the required run.
    if (!m_required.isEmpty()) {
        if (from > n)
            return -1;
        const unsigned char *found = findBytes(s + from, size_t(n - from), m_required);
        workCount += found ? found - (s + from) + m_required.size() : n - from;
        if (!found)
            return -1;
    }
    Matcher matcher(*this, s, n, budget);
    const bool firstNeeded = !m_nodes.empty() && m_nodes[0].quant == One;
    for (int j = from; j <= to; ++j) {
        if (firstNeeded) {
            if (j >= n)
                break;
            if (m_firstByte >= 0) {
                const auto *hit = static_cast<const unsigned char *>(
                        std::memchr(s + j, m_firstByte, size_t(n - j)));
                workCount += hit ? hit - (s + j) + 1 : n - j;
                if (!hit)
                    break;
                j = int(hit - s);
                if (j > to)
                    break;
            } else if (!m_nodes[0].test(s[j])) {
                continue;
            }
        }
        const int e = matcher.tryAt(j);
        if (e >= 0) {
            if (len)
                *len = e - j;
            return j;
        }
        if (matcher.exhausted)
            return -1;
    }
    return -1;
}

int RegExp::match(const QByteArray &line, int index, int *len, bool indexIsStart) const
{
    qint64 budget = DefaultStepLimit;
    return match(line, index, len, indexIsStart, &budget);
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

int RegExp::matchBackward(const QByteArray &line, int from, int *len) const
{
    if (!m_valid || from < 0 || from > line.size())
        return -1;
    // A match holds the required run at or after its start: none begins after
    // the run's last occurrence, and every position up to there has one, so
    // the positions are tried without looking for it again.
    int top = from;
    if (!m_required.isEmpty()) {
        const qsizetype last = line.lastIndexOf(m_required);
        workCount += last < 0 ? line.size() : line.size() - last;
        if (last < 0)
            return -1;
        top = qMin(top, int(last));
    }
    // No position before the first one where anything matches can match.
    const int n = int(line.size());
    qint64 budget = lineBudget(n);
    int firstLength = 0;
    const int first = run(line, 0, top, &firstLength, &budget);
    if (first < 0)
        return -1;
    // One matcher for all the positions above it: a state that failed from
    // one position fails from every other.
    const auto *s = reinterpret_cast<const unsigned char *>(line.constData());
    const bool firstNeeded = !m_nodes.empty() && m_nodes[0].quant == One;
    qint64 steps = lineBudget(n);
    Matcher matcher(*this, s, n, &steps);
    for (int p = top; p > first; --p) {
        if (firstNeeded && (p >= n || !m_nodes[0].test(s[p])))
            continue;
        const int e = matcher.tryAt(p);
        if (e >= 0) {
            *len = e - p;
            return p;
        }
        if (matcher.exhausted)
            return -1;
    }
    *len = firstLength;
    return first;
}

int RegExp::matchAt(const QByteArray &line, int p, bool indexIsStart) const
{
    qint64 budget = DefaultStepLimit;
    return matchAt(line, p, indexIsStart, &budget);
}

int RegExp::matchAt(const QByteArray &line, int p, bool indexIsStart, qint64 *budget) const
{
    if (!m_valid || p < 0 || p > line.size())
        return -1;
    if (m_anchorStart && !indexIsStart && p != 0)
        return -1;
    int len = -1;
    return run(line, p, p, &len, budget) == p ? len : -1;
}

qint64 RegExp::workDone()
{
    return workCount;
}
