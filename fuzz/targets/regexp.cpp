// The regular-expression engine, against a small reference matcher of the
// documented dialect (see textview/regexp.h) written the plain way: parse into
// character sets with quantifiers, then a recursive greedy backtracking match.
// Short patterns over short lines are compared call by call, forward and
// backward; constructs whose reading the dialect leaves open are not compared.
// The pattern is also run with 64 atoms in front that match no byte of the
// line, which changes no answer but takes the engine's path for long patterns:
// it must answer as the short one does, on any line. Any line up to a few KB
// is timed.
// Input: flags, pattern, NUL, line.
#include "fuzzsupport.h"

#include "textview/regexp.h"

#include <bitset>
#include <vector>

namespace {

class Reference
{
public:
    Reference(const QByteArray &pattern, bool caseSensitive)
        : p(pattern)
        , cs(caseSensitive)
    {
        parse();
    }

    bool valid = true;
    bool unsure = false; // the dialect leaves this pattern's reading open

    // As RegExp::matchAt; -2 when the search grew too large to be a reference.
    int matchAt(const QByteArray &line, int pos, bool indexIsStart)
    {
        if (!valid || pos < 0 || pos > line.size())
            return -1;
        if (anchorStart && !indexIsStart && pos != 0)
            return -1;
        steps = 0;
        const int end = step(line, 0, pos);
        if (steps > stepLimit)
            return -2;
        return end < 0 ? -1 : end - pos;
    }

    // As RegExp::match; -2 as above.
    int match(const QByteArray &line, int index, int *len, bool indexIsStart)
    {
        if (!valid || index < 0 || index > line.size())
            return -1;
        for (int p = index; p <= line.size(); ++p) {
            if (anchorStart && p != (indexIsStart ? index : 0))
                continue;
            const int n = matchAt(line, p, indexIsStart);
            if (n == -2)
                return -2;
            if (n >= 0) {
                *len = n;
                return p;
            }
        }
        return -1;
    }

    // As RegExp::matchBackward; -2 as above.
    int matchBackward(const QByteArray &line, int from, int *len)
    {
        if (!valid || from < 0 || from > line.size())
            return -1;
        for (int p = from; p >= 0; --p) {
            const int n = matchAt(line, p, true);
            if (n == -2)
                return -2;
            if (n >= 0) {
                *len = n;
                return p;
            }
        }
        return -1;
    }

private:
    enum Quant { One, Opt, Star };
    struct Node
    {
        std::bitset<256> set;
        Quant quant = One;
    };

    static int fold(int c)
    {
        if (c >= 'A' && c <= 'Z')
            return c + 32;
        if (c >= 'a' && c <= 'z')
            return c - 32;
        if (c >= 0xc0 && c <= 0xde && c != 0xd7)
            return c + 32;
        if (c >= 0xe0 && c <= 0xfe && c != 0xf7)
            return c - 32;
        return c;
    }

    int at(int i) const { return i < p.size() ? (unsigned char)p.at(i) : -1; }

    static bool isHex(int c) { return std::isxdigit(c) && c < 128; }

    // Reads the escape after the "\" at i-1; i moves past it. A class
    // escape fills `set` and returns -1; otherwise the character's code
    // (which may exceed 255).
    int escape(int &i, std::bitset<256> &set)
    {
        const int raw = at(i);
        if (raw < 0)
            return '\\'; // a trailing lone "\"
        ++i;
        const int c = (raw >= 'A' && raw <= 'Z') ? raw + 32 : raw;
        if (raw >= 'A' && raw <= 'Z' && !std::strchr("TNRFVABSDX", raw))
            unsure = true; // "\Q": the letter itself or its lower case
        switch (c) {
        case 't':
            return 9;
        case 'n':
            return 10;
        case 'r':
            return 13;
        case 'f':
            return 12;
        case 'v':
            return 11;
        case 'a':
            return 7;
        case 'b':
            return 8;
        case 's':
            for (int b : {9, 10, 11, 12, 13, 32})
                set.set(size_t(b));
            return -1;
        case 'd':
            for (int b = '0'; b <= '9'; ++b)
                set.set(size_t(b));
            return -1;
        case 'x': {
            int value = 0;
            for (int k = 0; k < 4 && isHex(at(i)); ++k, ++i)
                value = value * 16 + (std::isdigit(at(i)) ? at(i) - '0' : (at(i) | 32) - 'a' + 10);
            return value;
        }
        case '0': {
            int value = 0;
            for (int k = 0; k < 3 && at(i) >= '0' && at(i) <= '7'; ++k, ++i)
                value = value * 8 + at(i) - '0';
            return value;
        }
        default:
            return raw;
        }
    }

    void parse()
    {
        int i = 0;
        if (at(0) == '^') {
            anchorStart = true;
            i = 1;
        }
        const int n = int(p.size());
        bool lastWasQuant = false;
        while (i < n) {
            const int c = at(i);
            if (c == '$' && i == n - 1) {
                anchorEnd = true;
                ++i;
                break;
            }
            if (c == '*' || c == '+' || c == '?') {
                if (nodes.empty() || lastWasQuant) {
                    valid = false;
                    return;
                }
                if (c == '+') {
                    Node copy = nodes.back();
                    copy.quant = Star;
                    nodes.push_back(copy);
                } else {
                    nodes.back().quant = c == '*' ? Star : Opt;
                }
                lastWasQuant = true;
                ++i;
                continue;
            }
            lastWasQuant = false;
            Node node;
            if (c == '.') {
                node.set.set();
                ++i;
            } else if (c == '[') {
                if (!parseSet(i, node.set)) {
                    valid = false;
                    return;
                }
            } else if (c == '\\') {
                ++i;
                const int code = escape(i, node.set);
                if (code >= 0)
                    addLiteral(node.set, code);
            } else {
                addLiteral(node.set, c);
                ++i;
            }
            nodes.push_back(node);
        }
    }

    void addLiteral(std::bitset<256> &set, int code)
    {
        if (code > 255)
            return;
        set.set(size_t(code));
        if (!cs)
            set.set(size_t(fold(code)));
    }

    // The set starting with "[" at i; i moves past its "]". False when
    // unterminated.
    bool parseSet(int &i, std::bitset<256> &set)
    {
        ++i;
        bool negate = false;
        if (at(i) == '^') {
            negate = true;
            ++i;
        }
        std::bitset<256> members;
        bool first = true;
        while (true) {
            int c = at(i);
            if (c < 0)
                return false;
            if (c == ']' && !first)
                break;
            first = false;
            int code;
            ++i;
            if (c == '\\') {
                code = escape(i, members);
                if (code < 0) {
                    if (at(i) == '-' && at(i + 1) != ']' && at(i + 1) >= 0)
                        unsure = true; // a class as a range end
                    continue;
                }
                if (at(i) == '-')
                    unsure = true; // an escape as a range end
            } else {
                code = c;
            }
            if (at(i) == '-' && at(i + 1) >= 0 && at(i + 1) != ']') {
                int to = at(i + 1);
                if (to == '\\' || to == '[' || code == '-' || to == '-')
                    unsure = true;
                i += 2;
                for (int b = code; b <= to && b <= 255; ++b)
                    members.set(size_t(b));
                continue;
            }
            if (code <= 255)
                members.set(size_t(code));
        }
        ++i;
        set = negate ? ~members : members;
        return true;
    }

    // The end position of a match of nodes[k..] from pos, or -1.
    int step(const QByteArray &line, size_t k, int pos)
    {
        if (++steps > stepLimit)
            return -1;
        if (k == nodes.size())
            return (anchorEnd && pos != line.size()) ? -1 : pos;
        const Node &node = nodes[k];
        auto fits = [&](int at) {
            return at < line.size() && node.set.test((unsigned char)line.at(at));
        };
        if (node.quant == One)
            return fits(pos) ? step(line, k + 1, pos + 1) : -1;
        if (node.quant == Opt) {
            if (fits(pos)) {
                const int end = step(line, k + 1, pos + 1);
                if (end >= 0)
                    return end;
            }
            return step(line, k + 1, pos);
        }
        int count = 0;
        while (fits(pos + count))
            ++count;
        for (; count >= 0; --count) {
            const int end = step(line, k + 1, pos + count);
            if (end >= 0)
                return end;
        }
        return -1;
    }

    static constexpr long stepLimit = 200000;
    QByteArray p;
    bool cs;
    bool anchorStart = false;
    bool anchorEnd = false;
    std::vector<Node> nodes;
    long steps = 0;
};

QByteArray show(const QByteArray &pattern, const QByteArray &line, int index, bool cs,
                bool indexIsStart)
{
    return "pattern [" + pattern.toPercentEncoding() + "] line [" + line.toPercentEncoding()
            + "] index " + QByteArray::number(index) + (cs ? " case-sensitive" : " ignoring case")
            + (indexIsStart ? " index-is-start" : "");
}

QByteArray answer(int pos, int len)
{
    return QByteArray::number(pos) + (pos >= 0 ? "+" + QByteArray::number(len) : QByteArray());
}

// The pattern with 64 atoms "\xHH*" in front (after a "^"), HH a byte that
// (in either case, when case is folded) the line does not hold: they take
// nothing, so every answer stays the same, and a quantifier misplaced at the
// pattern's start stays misplaced. Empty when the line holds every byte.
QByteArray padded(const QByteArray &pattern, const QByteArray &line)
{
    bool present[256] = {};
    for (char c : line)
        present[uchar(c)] = true;
    for (int b = 0; b < 256; ++b) {
        const int other = latin1OtherCase(b);
        if (present[b] || (other >= 0 && present[other]))
            continue;
        const QByteArray atom = "\\x" + QByteArray::number(b, 16).rightJustified(2, '0') + "*";
        const int at = pattern.startsWith('^') ? 1 : 0;
        return pattern.left(at) + atom.repeated(64) + pattern.mid(at);
    }
    return QByteArray();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::Input in(data, size);
    const uint8_t flags = in.byte();
    const bool cs = !(flags & 1);
    const bool indexIsStart = flags & 2;
    const QByteArray pattern = in.until('\0');
    const QByteArray line = in.rest();

    const RegExp rx(pattern, cs);
    Reference ref(pattern, cs);
    const int step = 1 + (flags >> 4);

    if (pattern.size() <= 24 && line.size() <= 64 && !ref.unsure) {
        fuzz::check(rx.isValid() == ref.valid, "validity differs from the reference",
                    show(pattern, line, 0, cs, indexIsStart) + " engine "
                            + (rx.isValid() ? "valid" : "invalid"));
        for (int index = 0; index <= line.size(); index += step) {
            int len = -1;
            int refLen = -1;
            const int got = rx.match(line, index, &len, indexIsStart);
            const int want = ref.match(line, index, &refLen, indexIsStart);
            if (want == -2)
                break;
            // The details only on a finding: the line is shown whole.
            if (got != want || (got >= 0 && len != refLen))
                fuzz::fail("match differs from the reference",
                           show(pattern, line, index, cs, indexIsStart) + ": engine "
                                   + answer(got, len) + ", reference " + answer(want, refLen));
            const int at = rx.matchAt(line, index, indexIsStart);
            const int refAt = ref.matchAt(line, index, indexIsStart);
            if (refAt != -2 && at != refAt)
                fuzz::fail("matchAt differs from the reference",
                           show(pattern, line, index, cs, indexIsStart) + ": engine "
                                   + QByteArray::number(at) + ", reference "
                                   + QByteArray::number(refAt));
            const int back = rx.matchBackward(line, index, &len);
            const int refBack = ref.matchBackward(line, index, &refLen);
            if (refBack != -2 && (back != refBack || (back >= 0 && len != refLen)))
                fuzz::fail("matchBackward differs from the reference",
                           show(pattern, line, index, cs, indexIsStart) + ": engine "
                                   + answer(back, len) + ", reference "
                                   + answer(refBack, refLen));
        }
    }

    // The long form of the pattern, on every line short enough to try each
    // index of.
    const QByteArray longPattern = padded(pattern, line);
    if (!longPattern.isEmpty() && line.size() <= 512) {
        const RegExp wide(longPattern, cs);
        fuzz::check(wide.isValid() == rx.isValid(), "validity differs with atoms in front",
                    show(longPattern, line, 0, cs, indexIsStart));
        for (int index = 0; index <= line.size(); index += step) {
            int len = -1;
            int wideLen = -1;
            const int got = rx.match(line, index, &len, indexIsStart);
            const int wideGot = wide.match(line, index, &wideLen, indexIsStart);
            if (got != wideGot || (got >= 0 && len != wideLen))
                fuzz::fail("match differs with atoms in front",
                           show(longPattern, line, index, cs, indexIsStart) + ": "
                                   + answer(wideGot, wideLen) + ", without them "
                                   + answer(got, len));
            const int back = rx.matchBackward(line, index, &len);
            const int wideBack = wide.matchBackward(line, index, &wideLen);
            if (back != wideBack || (back >= 0 && len != wideLen))
                fuzz::fail("matchBackward differs with atoms in front",
                           show(longPattern, line, index, cs, indexIsStart) + ": "
                                   + answer(wideBack, wideLen) + ", without them "
                                   + answer(back, len));
        }
    }

    // A search over a line of a few KB: within milliseconds in a release
    // build, some ten times that instrumented.
    fuzz::withinBudget("RegExp::match over the line", 50.0, [&] {
        int len = 0;
        rx.match(line, 0, &len, indexIsStart);
        rx.matchBackward(line, int(line.size()), &len);
    });
    return 0;
}
