/*
 * Tests the syntax highlighter: how syntax text is parsed into elements and colours, which spans
 * each line gets after a full highlight or after an edit, and the limits on regular-expression
 * work, span count and memory. TestLines holds a text, performs inserts and removals, and returns
 * the EditRange that is then passed to SyntaxList::highlight. colourMap turns spans into one
 * letter per character, so expected colourings read as strings. ReferenceHighlighter recomputes
 * spans plainly, element by element, and compareSpans checks the packed table against it.
 * Incremental results are also checked against a fresh SyntaxList built from the same elements,
 * and later tests mirror every TestLines edit into a LineStore that is coloured in slices.
 */
#include "textview/linestore.h"
#include "textview/regexp.h"
#include "textview/syntax.h"
#include "textview/x11colors.h"
#include "testutil.h"
#include "textviewutil.h"

#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>

namespace {

// A text as the widget keeps it, with the widget's two edit primitives.
class TestLines : public LineSource
{
public:
    // Splitting on '\n' always gives at least one line: an empty text is one empty line, and a
    // trailing newline adds an empty last line.
    explicit TestLines(const QByteArray &text)
        : lines(text.split('\n'))
    { }
    int lineCount() const override { return int(lines.size()); }
    const QByteArray &line(int i) const override { return lines.at(i); }

    EditRange insert(int line, int col, const QByteArray &text)
    {
        EditRange e;
        e.inserted = true;
        e.startLine = line;
        e.startCol = col;
        e.text = text;
        const QList<QByteArray> pieces = text.split('\n');
        // The rest of the line is taken before line is overwritten below, so it can be moved
        // behind the last inserted piece.
        const QByteArray tail = lines[line].mid(col);
        if (pieces.size() == 1) {
            lines[line].insert(col, text);
            e.endLine = line;
            e.endCol = col + int(text.size());
            return e;
        }
        // Each piece after the first becomes a new line inserted after line, in order.
        lines[line] = lines[line].left(col) + pieces.first();
        for (int i = 1; i < pieces.size(); ++i)
            lines.insert(line + i, pieces[i]);
        e.endLine = line + int(pieces.size()) - 1;
        // The end column is taken from the last piece before the tail is added, so it points
        // between the inserted text and the moved tail.
        e.endCol = int(pieces.last().size());
        lines[e.endLine] += tail;
        return e;
    }

    // Removes from (l1,c1) up to but not including (l2,c2), and returns the removed text with '\n'
    // between lines, with the range given as it stood before removal. Positions are used as given,
    // so the end must not come before the start. Example: on lines "abcd" and "efg",
    // remove(0,2,1,1) returns "cd\ne" and leaves one line, "abfg".
    EditRange remove(int l1, int c1, int l2, int c2)
    {
        EditRange e;
        e.inserted = false;
        e.startLine = l1;
        e.startCol = c1;
        e.endLine = l2;
        e.endCol = c2;
        if (l1 == l2) {
            e.text = lines[l1].mid(c1, c2 - c1);
            lines[l1].remove(c1, c2 - c1);
            return e;
        }
        e.text = lines[l1].mid(c1);
        for (int i = l1 + 1; i < l2; ++i)
            e.text += '\n' + lines[i];
        e.text += '\n' + lines[l2].left(c2);
        // The start of l1 joins the rest of l2 before the lines in between are erased, because the
        // erase invalidates nothing that is read afterwards.
        lines[l1] = lines[l1].left(c1) + lines[l2].mid(c2);
        // Erases lines l1+1 through l2 inclusive; their remaining content is already in line l1.
        lines.erase(lines.begin() + l1 + 1, lines.begin() + l2 + 1);
        return e;
    }

    QList<QByteArray> lines;
};

// Which element paints each character, as the painter draws: spans in list
// order, later ones over earlier ones; '.' where none does, 'a' for element 0.
QByteArray colourMap(const SyntaxList &list, const LineSource &lines)
{
    // Rows are joined by '\n', so the map has the same shape as the text and can be compared with
    // it character by character.
    QByteArray out;
    for (int i = 0; i < lines.lineCount(); ++i) {
        const int n = int(lines.line(i).size());
        QByteArray row(n, '.');
        for (const SyntaxSpan &s : list.lineSpans(i)) {
            // A start column of -1 marks a span carried over from an earlier line, so it paints
            // from column 0.
            const int from = s.startCol() < 0 ? 0 : s.startCol();
            // An end column of -1 marks a span going on to a later line, so it paints to the
            // line's end. Ends past the line are clamped to its length.
            const int to = s.endCol() < 0 ? n : std::min(s.endCol(), n);
            for (int c = from; c < to; ++c)
                row[c] = char('a' + s.element());
        }
        if (i)
            out += '\n';
        out += row;
    }
    return out;
}

// Builds the single-line form that parse_data expects. It gives the kind, the start pattern, the
// end pattern for blocks only, the colour as "#rrggbb" or "invalid", then bold, italics, id and
// parent when they are set.
QString describe(const SyntaxElement &e)
{
    // kind() indexes these four names directly.
    static const char *const kinds[] = {"keyword", "regex", "line", "block"};
    QString s = QString::fromLatin1(kinds[e.kind()]) + QLatin1Char(' ')
            + QString::fromLatin1(e.start);
    if (e.kind() == SyntaxElement::Block)
        s += QLatin1Char(' ') + QString::fromLatin1(e.end);
    s += QLatin1Char(' ') + (e.color.isValid() ? e.color.name() : QStringLiteral("invalid"));
    if (e.bold)
        s += QStringLiteral(" bold");
    if (e.italics)
        s += QStringLiteral(" italics");
    if (!e.id.isEmpty())
        s += QStringLiteral(" id=") + e.id;
    if (!e.parent.isEmpty())
        s += QStringLiteral(" parent=") + e.parent;
    return s;
}

// The highlighter of a whole text written out the plain way: element after
// element over all lines, spans appended to per-line lists. Serves as the
// reference for the packed, line-by-line implementation.
class ReferenceHighlighter
{
public:
    // One recorded span on one line. ml is the multi-line flag, sl and el are the first and last
    // line of the whole stretch, and sc and ec are -1 on lines where the stretch does not start or
    // end.
    struct Span
    {
        bool ml;
        int sl, sc, el, ec, element;
    };

    // Keeps a reference, so the SyntaxList must outlive this object and keep its elements
    // unchanged.
    explicit ReferenceHighlighter(const SyntaxList &defs)
        : defs(defs)
    { }

    // Rebuilds the whole table on every call by running each element in list order over all lines.
    // A line's spans are therefore ordered by element first and by position second. Regular
    // expressions take turns at each line's step budget in the same order.
    void highlight(const LineSource &src)
    {
        const int count = src.lineCount();
        // Clears any earlier table, so one reference object can be highlighted again after each
        // edit.
        table.assign(size_t(count), {});
        // The regular expressions of a line share its budget of steps.
        std::vector<qint64> budget(static_cast<size_t>(count));
        for (int k = 0; k < count; ++k)
            budget[size_t(k)] = SyntaxList::lineStepBudget(int(src.line(k).size()));
        // Counts the regular-expression elements with a non-empty pattern. The bool adds one for
        // each such element.
        int regexLeft = 0;
        for (const SyntaxElement &e : defs.elements())
            regexLeft += e.kind() == SyntaxElement::Regex && !e.start.isEmpty();
        for (int j = 0; j < defs.elementCount(); ++j) {
            const SyntaxElement &e = defs.element(j);
            // Elements with an empty start pattern are skipped for every kind and produce no
            // spans.
            if (e.start.isEmpty())
                continue;
            const int w = int(e.start.size());
            switch (e.kind()) {
            case SyntaxElement::Regex: {
                const RegExp rx(e.start);
                for (int k = 0; k < count; ++k) {
                    const QByteArray &T = src.line(k);
                    // Splits what is left of the line's budget evenly among the expressions not
                    // yet run, and reads a negative remainder as zero. Example: a budget of 900
                    // and three expressions give the first 300. If it uses 100, the line keeps 800
                    // and the second gets 400. The current element is always counted, so regexLeft
                    // is at least one here.
                    const qint64 share = std::max<qint64>(budget[size_t(k)], 0) / regexLeft;
                    // match lowers mine as it works, and the same allowance carries across all
                    // matches on this line.
                    qint64 mine = share;
                    int pos = 0, len = 0;
                    for (;;) {
                        const int p = rx.match(T, pos, &len, false, &mine);
                        if (p < 0)
                            break;
                        // An empty match paints nothing. The search moves one column on, so "a*"
                        // can still find "aa" further along without looping forever.
                        if (len == 0) {
                            pos = p + 1;
                            continue;
                        }
                        addSpan(k, p, k, p + len, j);
                        // The search resumes after the match, so matches on a line never overlap.
                        pos = p + len;
                    }
                    // Takes off only what this expression actually used; the rest stays available
                    // to the expressions after it.
                    budget[size_t(k)] -= share - mine;
                }
                // Lowered once per element, after all lines, so on every line the following
                // expressions divide by the same smaller count.
                --regexLeft;
                break;
            }
            case SyntaxElement::Keyword:
                for (int k = 0; k < count; ++k) {
                    const QByteArray &T = src.line(k);
                    // Only ASCII letters and digits count as word characters, so '_' and '#' are
                    // boundaries: "x_if" still matches "if", as the keyword boundary row expects.
                    auto word = [](char c) { return std::isalnum(uchar(c)) && uchar(c) < 128; };
                    // Each search starts after the previous occurrence, so occurrences never
                    // overlap: "aa" is found only at column 0 of "aaa", and that one fails the
                    // boundary test.
                    for (int p = int(T.indexOf(e.start)); p >= 0;
                         p = int(T.indexOf(e.start, p + w))) {
                        if ((p == 0 || !word(T[p - 1])) && (p + w == T.size() || !word(T[p + w])))
                            addSpan(k, p, k, p + w, j);
                    }
                }
                break;
            case SyntaxElement::Line:
                for (int k = 0; k < count; ++k) {
                    // Only the first occurrence on a line counts, and its span runs to the end of
                    // the line.
                    const int p = int(src.line(k).indexOf(e.start));
                    if (p >= 0)
                        addSpan(k, p, k, int(src.line(k).size()), j);
                }
                break;
            case SyntaxElement::Block: {
                const int cl = int(e.end.size());
                // (k, pos) is the scan cursor. After a block closes it moves past the closer,
                // which may be on a later line.
                int k = 0, pos = 0;
                while (k < count) {
                    const int p = int(src.line(k).indexOf(e.start, pos));
                    if (p < 0) {
                        ++k;
                        pos = 0;
                        continue;
                    }
                    int i = k;
                    int c = int(src.line(k).indexOf(e.end, p + w));
                    // Blocks whose closer equals their opener, such as quotes, never look past
                    // their own line.
                    if (c < 0 && e.end != e.start) {
                        for (i = k + 1; i < count; ++i) {
                            c = int(src.line(i).indexOf(e.end));
                            if (c >= 0)
                                break;
                        }
                    }
                    if (c >= 0) {
                        // The span ends just after the closer, which may be on line i below the
                        // opener.
                        addSpan(k, p, i, c + cl, j);
                        k = i;
                        pos = c + cl;
                        continue;
                    }
                    if (e.end != e.start) {
                        // The search goes on where the block ends: at the
                        // text's end, or where its parent cut it short.
                        int G = count - 1, b = int(src.line(count - 1).size());
                        addStretch(k, p, G, b, j);
                        // When the stretch was cut on a later line, scanning resumes there. On the
                        // same line, pos moves at least past the opener, so the loop always makes
                        // progress.
                        if (G > k) {
                            k = G;
                            pos = b;
                        } else {
                            pos = std::max(b, p + w);
                        }
                        continue;
                    }
                    // An unpaired quote is skipped, and the rest of its line is searched for
                    // another opener.
                    pos = p + w;
                }
                break;
            }
            }
        }
    }

    // The same as addStretch, for callers that do not need the shortened end. G and b are copies
    // here.
    void addSpan(int F, int a, int G, int b, int j) { addStretch(F, a, G, b, j); }

    // Records the stretch; G and b become where the parent rule ended it.
    void addStretch(int F, int a, int &G, int &b, int j)
    {
        // A child element (one with a parent id) is recorded only on lines where a span of that
        // parent, already in the table, covers the columns a to b; other lines are skipped. A
        // child listed before its parent therefore finds no parent spans and paints nothing, as
        // the "child before parent" row shows.
        const SyntaxElement &e = defs.element(j);
        for (int i = F; i <= G; ++i) {
            if (!e.parent.isEmpty()) {
                const Span *P = nullptr;
                for (const Span &s : table[i]) {
                    if (defs.element(s.element).id == e.parent && (s.sc == -1 || s.sc <= a)
                        && (s.ec == -1 || s.ec >= b)) {
                        P = &s;
                        break;
                    }
                }
                if (!P)
                    continue;
                if (P->ec != -1 && i < G) {
                    G = i;
                    b = P->ec;
                }
            }
            // The stretch is multi-line if it crosses lines or either end is open. The start
            // column is kept only on the first line and the end column only on the last; every
            // other line gets -1.
            table[i].push_back(
                    {F != G || a == -1 || b == -1, F, i == F ? a : -1, G, i == G ? b : -1, j});
        }
    }

    const SyntaxList &defs;
    // One span list per line of the text, indexed by line.
    std::vector<std::vector<Span>> table;
};

// The first difference between the packed spans and the reference, or "".
QString compareSpans(const SyntaxList &list, const ReferenceHighlighter &ref)
{
    // Checks the line count first, then each line's span count, then each span's fields in order,
    // and reports only the first mismatch.
    if (list.spanLines() != int(ref.table.size()))
        return QStringLiteral("table sizes %1 and %2").arg(list.spanLines()).arg(ref.table.size());
    for (int i = 0; i < list.spanLines(); ++i) {
        const SyntaxSpanRange got = list.lineSpans(i);
        const auto &want = ref.table[size_t(i)];
        if (got.size() != int(want.size()))
            return QStringLiteral("line %1: %2 spans, want %3")
                    .arg(i)
                    .arg(got.size())
                    .arg(want.size());
        for (int k = 0; k < got.size(); ++k) {
            const SyntaxSpan &g = got[k];
            const auto &w = want[size_t(k)];
            // startLine and endLine are asked with the index of the line the span is stored on.
            if (g.multiLine() != w.ml || g.startCol() != w.sc || g.endCol() != w.ec
                || g.element() != w.element || g.startLine(i) != w.sl || g.endLine(i) != w.el)
                return QStringLiteral(
                               "line %1 span %2: (%3 %4 %5-%6 el %7) want (%8 %9 %10-%11 el %12)")
                        .arg(i)
                        .arg(k)
                        .arg(g.startLine(i))
                        .arg(g.startCol())
                        .arg(g.endLine(i))
                        .arg(g.endCol())
                        .arg(g.element())
                        .arg(w.sl)
                        .arg(w.sc)
                        .arg(w.el)
                        .arg(w.ec)
                        .arg(w.element);
        }
    }
    return QString();
}

// The text and both colourings, for a failure message.
QByteArray showDifference(const LineSource &lines, const SyntaxList &got, const SyntaxList &want)
{
    QByteArray text;
    // Every line is followed by '\n', so the text block ends with a newline before the next
    // heading.
    for (int i = 0; i < lines.lineCount(); ++i)
        text += lines.line(i) + '\n';
    return "\ntext:\n" + text + "incremental:\n" + colourMap(got, lines) + "\nfull:\n"
            + colourMap(want, lines);
}

// Highlights (after the edit, if any) and checks the work of the regular
// expressions, counted by the engine: each line's budget, plus twice the
// line's length for the last step that runs it out and the scans for the
// characters a match needs or begins with. Empty, or what went over.
QString highlightWithinBudgets(SyntaxList &list, const LineSource &lines, const EditRange *edit)
{
    // workDone is a running total, so only the difference across this call is counted.
    const qint64 before = RegExp::workDone();
    list.highlight(lines, edit);
    const qint64 work = RegExp::workDone() - before;
    qint64 bound = 0;
    for (int i = 0; i < lines.lineCount(); ++i) {
        const int n = int(lines.line(i).size());
        // Example: lines of length 10 and 0 give lineStepBudget(10) + 20 + lineStepBudget(0).
        bound += SyntaxList::lineStepBudget(n) + 2 * qint64(n);
    }
    return work <= bound ? QString() : QStringLiteral("work %1 > %2").arg(work).arg(bound);
}

// Parses without letting the warnings of "line" elements through.
void parseQuietly(SyntaxList &list, const QString &syntax)
{
    // captureStderr keeps the warnings from reaching the test output.
    captureStderr([&] { list.parse(syntax); });
}

// A list with the same elements, without parsing again.
void copyElements(const SyntaxList &from, SyntaxList &to)
{
    // The elements are added in the same order, so element indices in the two lists' spans match
    // and can be compared directly.
    for (const SyntaxElement &e : from.elements())
        to.addElement(e.start, e.end, e.color, e.bold, e.italics, e.regex, e.id, e.parent);
}

// Either an insertion of text at (l1,c1) or a removal from (l1,c1) to (l2,c2). An insertion leaves
// l2 and c2 at zero and does not use them.
struct Edit
{
    bool insert;
    int l1, c1, l2, c2;
    QByteArray text;
};

Edit ins(int line, int col, const QByteArray &text)
{
    return {true, line, col, 0, 0, text};
}
Edit del(int l1, int c1, int l2, int c2)
{
    return {false, l1, c1, l2, c2, QByteArray()};
}

EditRange apply(TestLines &lines, const Edit &e)
{
    // Returns the range TestLines reports, ready to be passed to SyntaxList::highlight.
    return e.insert ? lines.insert(e.l1, e.c1, e.text) : lines.remove(e.l1, e.c1, e.l2, e.c2);
}

const char *const cSyntax = "keyword if blue\n"
                            "keyword int blue bold\n"
                            "keyword size_t blue\n"
                            "regex [0-9]+ green\n"
                            "line // gray\n"
                            "block /* */ gray id=comment\n"
                            "keyword FIXME red parent=comment\n"
                            "block \" \" magenta\n";

// A long text of the given pieces, in lines of a few pieces each, so that
// blocks run across many lines and across the slices of colouring.
QByteArray longText(quint32 seed, int lineCount, const char *const *pieces, int pieceCount)
{
    // The generator is seeded, so the same seed always builds the same text.
    QRandomGenerator rng(seed);
    QByteArray text;
    for (int line = 0; line < lineCount; ++line) {
        if (line)
            text += '\n';
        // Zero to four pieces per line, so some lines are empty.
        for (int n = int(rng.bounded(5)); n > 0; --n)
            text += pieces[rng.bounded(pieceCount)];
    }
    return text;
}

// Blocks inside blocks, and a regular expression.
const char *const childSyntax = "block /* */ gray id=c\nblock { } blue id=b\n"
                                "keyword if red parent=c\nblock a b red parent=b\n"
                                "regex ^x+ green\n";

// Holds openers and closers of every block kind, quotes, keywords and digits, so blocks open on
// one line and close many lines later.
const char *const longPieces[] = {"/*",  "*/",   "if ",  "x",      "FIXME ", "\"", "12 ",
                                  "// ", "int ", "a b ", "size_t", "   ",    "{",  "}"};

// The lines of a TestLines put into a line store in place, after an edit.
void mirror(LineStore &store, const TestLines &lines, const EditRange &e)
{
    // d is the number of lines the edit added or removed after startLine.
    const int d = e.endLine - e.startLine;
    if (e.inserted)
        store.insertLines(e.startLine + 1, d);
    else
        store.removeLines(e.startLine + 1, d);
    // An insertion rewrites every line it touched. A removal rewrites only startLine, which now
    // holds the joined text.
    for (int i = e.startLine; i <= (e.inserted ? e.endLine : e.startLine); ++i)
        store.at(i) = lines.line(i);
}

// A random edit at (l1, c1): mostly an insertion of one of the pieces, else a
// removal reaching at most two lines further.
EditRange randomEdit(TestLines &lines, QRandomGenerator &rng, int l1, int c1,
                     const char *const *pieces, int pieceCount)
{
    // Six times in ten it is an insertion, and always an insertion when there is only one line to
    // remove across.
    if (rng.bounded(10) < 6 || lines.lineCount() < 2)
        return lines.insert(l1, c1, pieces[rng.bounded(pieceCount)]);
    // The removal's last line is up to two lines below l1 and clamped to the last line.
    const int l2 = std::min(lines.lineCount() - 1, l1 + int(rng.bounded(3)));
    // On the same line c2 lies between c1 and the line's end. On a later line it may be any column
    // up to that line's length, so the range is never reversed.
    const int c2 = l2 == l1 ? c1 + int(rng.bounded(int(lines.line(l1).size()) - c1 + 1))
                            : int(rng.bounded(int(lines.line(l2).size()) + 1));
    return lines.remove(l1, c1, l2, c2);
}

} // namespace

// Registers the list type so it can be a QTest data column.
Q_DECLARE_METATYPE(QList<Edit>)

class TestSyntax : public QObject
{
    Q_OBJECT

private slots:
    // Each *_data slot fills the table that its namesake reads with QFETCH.
    void parse_data();
    void parse();
    void parseColours();
    void obsoleteLineWarns();
    void spans_data();
    void spans();
    void multiLineSpanFields();
    void stretch_data();
    void stretch();
    void oracle_data();
    void oracle();
    void randomEditsMatchReference_data();
    void randomEditsMatchReference();
    void addSpanAppliesParentRule();
    void clearSpansDropsTable();
    void pathologicalRegexStaysBounded();
    void regexElementsShareTheLineBudget();
    void unclosedChildBlocksStayLinear();
    void spansStayCompact();
    void colouringAsShownMatchesFullPass_data();
    void colouringAsShownMatchesFullPass();
    void editsWhileColouringMatchFullPass_data();
    void editsWhileColouringMatchFullPass();
};

void TestSyntax::parse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("elements");

    // QString::fromLatin1 of nullptr gives a null string, so the first row tests parsing of a null
    // text.
    auto row = [](const char *name, const char *text, QStringList elements) {
        QTest::newRow(name) << QString::fromLatin1(text) << elements;
    };
    // In these rows, lowercase keywords are required, an element needs a colour, "bold" counts
    // anywhere in the trailing words, a last line without a newline is ignored, and fgcolor lines
    // add no element.
    row("null text", nullptr, {});
    row("empty text", "", {});
    row("capitalised keyword", "Keyword if red\n", {});
    row("keyword without colour", "keyword if\n", {});
    row("bold italics", "keyword if red bold italics\n",
        {QStringLiteral("keyword if #ff0000 bold italics")});
    row("blanks normalised", "  keyword \t if   red  \n", {QStringLiteral("keyword if #ff0000")});
    row("last line unterminated", "keyword if red", {});
    row("bold inside id", "keyword x red id=bolder\n",
        {QStringLiteral("keyword x #ff0000 bold id=bolder")});
    row("bold as pattern", "keyword bold red\n", {QStringLiteral("keyword bold #ff0000")});
    row("bold substring", "keyword if red boldface\n", {QStringLiteral("keyword if #ff0000 bold")});
    row("id and parent", "keyword FIXME red parent=comment id=fix\n",
        {QStringLiteral("keyword FIXME #ff0000 id=fix parent=comment")});
    row("block with nothing after", "block x\n", {QStringLiteral("keyword x invalid")});
    row("block without colour", "block /* */\n", {});
    row("block", "block /* */ gray70 id=comment\n",
        {QStringLiteral("block /* */ #b3b3b3 id=comment")});
    row("quote block", "block \" \" red\n", {QStringLiteral("block \" \" #ff0000")});
    row("regex", "regex ^#[a-z]* green\n", {QStringLiteral("regex ^#[a-z]* #00ff00")});
    row("hex colour", "keyword if #00f\n", {QStringLiteral("keyword if #0000f0")});
    row("unknown colour", "keyword if nocolour\n", {QStringLiteral("keyword if invalid")});
    row("glued beginning", "keywordif red\n", {});
    row("comment line", "# keyword if red\n", {});
    row("order kept", "keyword b red\n\nregex a blue\nfgcolor red\nkeyword c red\n",
        {QStringLiteral("keyword b #ff0000"), QStringLiteral("regex a #0000ff"),
         QStringLiteral("keyword c #ff0000")});
}

void TestSyntax::parse()
{
    QFETCH(QString, text);
    QFETCH(QStringList, elements);
    SyntaxList list;
    // Parsing is done without parseQuietly, so no row may contain a "line" element.
    list.parse(text);
    QStringList got;
    for (const SyntaxElement &e : list.elements())
        got << describe(e);
    QCOMPARE(got, elements);
}

// The last fgcolor line wins and a bare bgcolor line is ignored. An unknown colour still counts as
// set but gives an invalid QColor. Colour lines add no elements.
void TestSyntax::parseColours()
{
    SyntaxList none;
    none.parse(QStringLiteral("keyword if red\n"));
    QVERIFY(!none.hasForegroundColor());
    QVERIFY(!none.hasBackgroundColor());

    SyntaxList list;
    list.parse(
            QStringLiteral("fgcolor red\nbgcolor\nbgcolor gray70 extra\nfgcolor DarkSlateGray\n"));
    QVERIFY(list.hasForegroundColor());
    QCOMPARE(list.foregroundColor(), QColor(0x2f, 0x4f, 0x4f));
    QVERIFY(list.hasBackgroundColor());
    QCOMPARE(list.backgroundColor(), QColor(0xb3, 0xb3, 0xb3));
    QCOMPARE(list.elementCount(), 0);

    SyntaxList bad;
    bad.parse(QStringLiteral("fgcolor nosuch\n"));
    QVERIFY(bad.hasForegroundColor());
    QVERIFY(!bad.foregroundColor().isValid());
}

void TestSyntax::obsoleteLineWarns()
{
    SyntaxList list;
    // A bare "line" warns too but adds no element, so three warnings go with two elements.
    const QByteArray err = captureStderr(
            [&] { list.parse(QStringLiteral("line // blue\nline # red\nline\n")); });
    const QByteArray message
            = "Obsolete : The syntax element 'line' is obsolete - use 'regex' instead.\n";
    QCOMPARE(err, message + message + message); // "line" alone warns too
    QCOMPARE(list.elementCount(), 2);
    QCOMPARE(list.element(0).kind(), SyntaxElement::Line);
    // The parsed end of a "line" element is a newline.
    QCOMPARE(list.element(0).end, QByteArray("\n"));
}

void TestSyntax::spans_data()
{
    QTest::addColumn<QString>("syntax");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("map");

    // Each map has one letter or '.' per character of the text, with element 0 as 'a', and keeps
    // the text's line breaks.
    auto row = [](const char *name, const char *syntax, const QByteArray &text,
                  const QByteArray &map) {
        QTest::newRow(name) << QString::fromLatin1(syntax) << text << map;
    };
    row("keyword boundaries", "keyword if blue\n",
        "if (x)\nx_if\nelif\niff\nif2\nif\nx if\n_if_", //
        "aa....\n..aa\n....\n...\n...\naa\n..aa\n.aa.");
    row("keyword occurrences do not overlap", "keyword aa red\n", "aaa\naa aaa aa",
        "...\naa.....aa");
    row("keyword with underscore", "keyword size_t red\n", "size_t x\nxsize_t\nsize_t2\na_size_t",
        "aaaaaa..\n.......\n.......\n..aaaaaa");
    row("keyword with symbol", "keyword #if red\n", "#if x\nx#if\n#ifdef", "aaa..\n....\n......");
    // Both elements match the same word and the later one paints over the earlier, so the map
    // shows 'b'.
    row("keywords of one word twice", "keyword if red\nkeyword if blue\n", "if", "bb");
    row("regex anchored", "regex ^#[a-z]* green\n", "#define X\na #b", "aaaaaaa..\n....");
    row("regex empty matches skip", "regex a* red\n", "baac\naa", ".aa.\naa");
    row("regex invalid colours nothing", "regex a** red\n", "aa", "..");
    row("line element", "line // red\n", "a // b // c\nx", "..aaaaaaaaa\n.");
    row("later element wins", "keyword if red\nregex i blue\n", "if", "ba");
    row("block on one line", "block /* */ gray\n", "x /* y */ z", "..aaaaaaa..");
    row("block across lines", "block /* */ gray\n", "a /* b\nc\nd */ e /* f */", //
        "..aaaa\na\naaaa...aaaaaaa");
    row("block without closer", "block /* */ gray\n", "a\nb /* c\nd /* e\nf",
        ".\n..aaaa\naaaaaa\na");
    row("quotes pair on a line", "block \" \" red\n", "say \"hi\" now\na \" b\n\"c", //
        "....aaaa....\n.....\n..");
    row("child in parent", "block /* */ gray id=comment\nkeyword FIXME red parent=comment\n",
        "FIXME /* FIXME */\n/* x\nFIXME */ FIXME", //
        "......aaabbbbbaaa\naaaa\nbbbbbaaa......");
    row("child before parent", "keyword FIXME red parent=comment\nblock /* */ gray id=comment\n",
        "/* FIXME */", "bbbbbbbbbbb");
    row("child block inside parent", "block /* */ gray id=c\nblock [ ] red parent=c\n",
        "/* [ a\nb */ c ]", "aaabbb\naaaa....");
    // The child [ block would close on the next line, but it is cut where its parent comment ends,
    // so "ab]c" stays plain.
    row("child block cut at parent end", "block /* */ gray id=c\nblock [ ] red parent=c\n",
        "/* [ xxxxxxx */\nab]c", "aaabbbbbbbbbbbb\n....");
    row("unclosed with nested openers", "block /* */ gray\n", "x\n/* a\n/* b\nc",
        ".\naaaa\naaaa\na");
    row("unclosed child inside unclosed parent", "block /* */ gray id=c\nblock ( ) red parent=c\n",
        "/*\n(\nx (\n(", "aa\nb\nbbb\nb");
    // A child that never closes, inside a comment that does close, stops at the comment's end. A
    // later opener starts a new child inside the next comment.
    row("unclosed child goes on after its parent's end",
        "block /* */ gray id=c\nblock ( ) red parent=c\n", "/* ( */ (\n/* x\n( y\n*/ z",
        "aaabbbb..\naaaa\nbbb\naa..");
}

void TestSyntax::spans()
{
    QFETCH(QString, syntax);
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, map);
    SyntaxList list;
    parseQuietly(list, syntax);
    TestLines lines(text);
    // The spy is attached before the only highlight, so it sees exactly that full pass.
    QSignalSpy repaint(&list, &SyntaxList::repaintLines);
    list.highlight(lines, nullptr);
    QCOMPARE(colourMap(list, lines), map);
    QCOMPARE(repaint.size(), 1);
    QCOMPARE(repaint.at(0).at(0).toInt(), 0);
    QCOMPARE(repaint.at(0).at(1).toInt(), lines.lineCount() - 1);

    // Built from the same list, so element indices agree with the packed spans.
    ReferenceHighlighter ref(list);
    ref.highlight(lines);
    QCOMPARE(compareSpans(list, ref), QString());
}

void TestSyntax::multiLineSpanFields()
{
    SyntaxList list;
    parseQuietly(list, QStringLiteral("block /* */ gray\n"));
    TestLines lines("a /* b\nc\nd */ e");
    list.highlight(lines, nullptr);
    QCOMPARE(list.spanLines(), 3);
    struct Want
    {
        int sc, ec;
    } want[] = {{2, -1}, {-1, -1}, {-1, 4}};
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(list.lineSpans(i).size(), 1);
        const SyntaxSpan &s = list.lineSpans(i)[0];
        QVERIFY(s.multiLine());
        QCOMPARE(s.startCol(), want[i].sc);
        QCOMPARE(s.endCol(), want[i].ec);
        // Every line of the block reports the block's first and last lines, 0 and 2.
        QCOMPARE(s.startLine(i), 0);
        QCOMPARE(s.endLine(i), 2);
        QCOMPARE(s.element(), 0);
    }
    // Lines outside the table, below or above it, give an empty span range.
    QVERIFY(list.lineSpans(3).isEmpty());
    QVERIFY(list.lineSpans(-1).isEmpty());
}

// Which lines an edit rescans (the repaint stretch).
void TestSyntax::stretch_data()
{
    // first and last are the repaint range of the last edit. Edits that do not change where a
    // block opens or closes repaint only the edited line; edits that do repaint a wider range.
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QList<Edit>>("edits");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("last");

    const QByteArray text = "a\n/* b\nc\nd */\ne\nf\ng";
    QTest::newRow("typing inside a comment") << text << QList<Edit>{ins(2, 1, "x")} << 2 << 2;
    QTest::newRow("typing on a plain line") << text << QList<Edit>{ins(5, 0, "x")} << 5 << 5;
    QTest::newRow("typing before the opener") << text << QList<Edit>{ins(1, 0, "x")} << 1 << 1;
    QTest::newRow("typing a closer") << text << QList<Edit>{ins(2, 1, "*/")} << 0 << 4;
    QTest::newRow("typing on the closing line") << text << QList<Edit>{ins(3, 0, "x")} << 0 << 4;
    QTest::newRow("splitting a line") << text << QList<Edit>{ins(2, 1, "\n")} << 0 << 5;
    QTest::newRow("joining lines") << text << QList<Edit>{del(2, 1, 3, 0)} << 0 << 3;
    QTest::newRow("opener without closer") << text << QList<Edit>{ins(4, 0, "/*")} << 4 << 6;
    QTest::newRow("opener before the opener")
            << QByteArray("a\nx /* b\nc */\nd") << QList<Edit>{ins(1, 0, "/*")} << 0 << 3;
    QTest::newRow("deleting the opener") << text << QList<Edit>{del(1, 0, 1, 2)} << 0 << 4;
}

void TestSyntax::stretch()
{
    QFETCH(QByteArray, text);
    QFETCH(QList<Edit>, edits);
    QFETCH(int, first);
    QFETCH(int, last);
    SyntaxList list;
    parseQuietly(list, QString::fromLatin1(cSyntax));
    TestLines lines(text);
    list.highlight(lines, nullptr);
    // Attached after the first highlight, so only the signals from the edits are counted: one per
    // edit.
    QSignalSpy repaint(&list, &SyntaxList::repaintLines);
    for (const Edit &e : edits) {
        const EditRange range = apply(lines, e);
        list.highlight(lines, &range);
    }
    QCOMPARE(repaint.size(), edits.size());
    QCOMPARE(repaint.last().at(0).toInt(), first);
    QCOMPARE(repaint.last().at(1).toInt(), last);

    // Whatever range was repainted, the resulting table must equal a full highlight of the edited
    // text.
    SyntaxList fresh;
    copyElements(list, fresh);
    fresh.highlight(lines, nullptr);
    QCOMPARE(compareLists(list, fresh), QString());
}

// After every edit the incremental result paints each character as a fresh
// full highlight of the same text does.
void TestSyntax::oracle_data()
{
    // The edits of a row are applied in order, and each position refers to the text as the
    // previous edits left it.
    QTest::addColumn<QString>("syntax");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QList<Edit>>("edits");

    const QString c = QString::fromLatin1(cSyntax);
    const QByteArray prog = "int a; // x\n"
                            "/* FIXME one\n"
                            "   if two */ if (b) { \"s\" }\n"
                            "size_t c = 12;\n"
                            "/* three\n"
                            "four */\n"
                            "if end";
    QTest::newRow("type inside a comment")
            << c << prog << QList<Edit>{ins(4, 4, "x"), ins(4, 5, "FIXME "), del(4, 4, 4, 6)};
    QTest::newRow("type a closer")
            << c << prog << QList<Edit>{ins(1, 3, "*"), ins(1, 4, "/"), del(1, 3, 1, 5)};
    QTest::newRow("split and join lines")
            << c << prog
            << QList<Edit>{ins(2, 5, "\n"), ins(0, 3, "\n\n"), del(0, 3, 2, 0), del(1, 2, 3, 4),
                           ins(1, 0, "x */ y\n/*")};
    QTest::newRow("opener with no closer")
            << c << prog << QList<Edit>{ins(6, 6, " /* open"), ins(3, 0, "/*"), del(3, 0, 3, 2)};
    QTest::newRow("delete an opener")
            << c << prog << QList<Edit>{del(1, 0, 1, 2), del(4, 0, 4, 1), ins(4, 0, "/")};
    QTest::newRow("opener typed before an opener") << c << QByteArray("a\nx /* b\nc */\nd")
                                                   << QList<Edit>{ins(1, 0, "/*"), ins(1, 0, "q")};
    QTest::newRow("parent and child")
            << QStringLiteral("block /* */ gray id=c\nblock { } blue id=b\nblock [ ] red parent=c\n"
                              "keyword a red parent=b\n")
            << QByteArray("x { a\n/* [ a */ a }\n[ /* a ] */\n{ a")
            << QList<Edit>{ins(0, 0, "/* "), ins(1, 14, "]"), del(0, 0, 0, 3),
                           ins(3, 3, " }"),  del(1, 0, 1, 2), ins(2, 0, "*/ ")};
    QTest::newRow("quotes") << c << QByteArray("a \"b\" c\n\"d")
                            << QList<Edit>{ins(1, 2, "\""), ins(0, 0, "\""), del(0, 0, 1, 0)};
}

void TestSyntax::oracle()
{
    QFETCH(QString, syntax);
    QFETCH(QByteArray, text);
    QFETCH(QList<Edit>, edits);
    SyntaxList list;
    parseQuietly(list, syntax);
    TestLines lines(text);
    list.highlight(lines, nullptr);
    // Checking after every edit catches a difference at the edit that caused it, not later when
    // other edits may have hidden it.
    for (int k = 0; k < edits.size(); ++k) {
        const EditRange range = apply(lines, edits[k]);
        list.highlight(lines, &range);
        SyntaxList fresh;
        copyElements(list, fresh);
        fresh.highlight(lines, nullptr);
        const QByteArray where = "after edit " + QByteArray::number(k);
        // The painted maps are compared first so that a failure shows the text and both
        // colourings. compareLists then compares the spans themselves.
        QVERIFY2(colourMap(list, lines) == colourMap(fresh, lines),
                 (where + showDifference(lines, list, fresh)).constData());
        QVERIFY2(compareLists(list, fresh).isEmpty(),
                 (where + ": " + compareLists(list, fresh).toLatin1()).constData());
    }
}

// Random edits of random texts: the incremental spans equal those of a fresh
// highlight, which equal the plain reference's.
void TestSyntax::randomEditsMatchReference_data()
{
    // Fixed seeds make every failure repeatable.
    QTest::addColumn<QString>("syntax");
    QTest::addColumn<quint32>("seed");
    QTest::newRow("c-like") << QString::fromLatin1(cSyntax) << 1u;
    QTest::newRow("c-like 2") << QString::fromLatin1(cSyntax) << 2u;
    QTest::newRow("child blocks") << QStringLiteral(
            "block /* */ gray id=c\nblock { } blue id=b\nblock [ ] red parent=c\n"
            "keyword a red parent=b\nregex ^x+ green\nkeyword if blue\n"
            "block a b red id=q\nkeyword ab green parent=q\n"
            "block ab ba red parent=b\n")
                                  << 3u;
    QTest::newRow("nested children")
            << QStringLiteral("block /* */ gray id=c\nblock [ ] red parent=c id=s\n"
                              "block { } blue parent=s\nblock a b red parent=c\n"
                              "keyword x green parent=s\n")
            << 5u;
    QTest::newRow("overlapping markers")
            << QStringLiteral("block ab ba red\nblock a b blue id=q\nkeyword ab green parent=q\n"
                              "line // gray\nblock /* */ gray\nblock { } blue\n")
            << 4u;
}

void TestSyntax::randomEditsMatchReference()
{
    QFETCH(QString, syntax);
    QFETCH(quint32, seed);
    static const char *const pieces[]
            = {"/*", "*/", "\n", "if", " ", "x", "FIXME",  "\"",   "{",  "}",
               "[",  "]",  "//", "12", "a", "b", "size_t", "\n\n", "ab", "ba"};
    QRandomGenerator rng(seed);
    QByteArray text;
    // Sixty random pieces, including "\n" and "\n\n", so the text has many lines and many open and
    // close markers.
    for (int i = 0; i < 60; ++i)
        text += pieces[rng.bounded(int(std::size(pieces)))];
    TestLines lines(text);
    SyntaxList list;
    parseQuietly(list, syntax);
    list.highlight(lines, nullptr);
    // The reference keeps no state between calls, so one object serves for all 400 edits.
    ReferenceHighlighter ref(list);

    for (int k = 0; k < 400; ++k) {
        // The text before the edit goes into the failure message, so the failing edit can be
        // replayed.
        const QByteArray before = lines.lines.join('\n');
        // Any line, and any column up to and including the line's end.
        const int l1 = rng.bounded(lines.lineCount());
        const int c1 = rng.bounded(int(lines.line(l1).size()) + 1);
        const EditRange range = randomEdit(lines, rng, l1, c1, pieces, int(std::size(pieces)));
        list.highlight(lines, &range);
        SyntaxList fresh;
        copyElements(list, fresh);
        fresh.highlight(lines, nullptr);
        QVERIFY2(compareLists(list, fresh).isEmpty(),
                 ("edit " + QByteArray::number(k) + ": " + compareLists(list, fresh).toLatin1()
                  + "\nbefore:\n" + before + "\nedit: " + (range.inserted ? "insert " : "remove ")
                  + QByteArray::number(range.startLine) + ',' + QByteArray::number(range.startCol)
                  + ' ' + QByteArray::number(range.endLine) + ',' + QByteArray::number(range.endCol)
                  + showDifference(lines, list, fresh))
                         .constData());
        ref.highlight(lines);
        // The fresh list is compared with the reference. The incremental list has already been
        // found equal to the fresh one.
        const QString diff = compareSpans(fresh, ref);
        QVERIFY2(diff.isEmpty(), qPrintable(QStringLiteral("edit %1: ").arg(k) + diff));
    }
}

void TestSyntax::addSpanAppliesParentRule()
{
    SyntaxList list;
    // Element 0 is an x..y block with id p and element 1 is keyword k with parent p. The digit
    // text contains neither, so highlight makes the table but adds no spans, and the test adds
    // spans by hand.
    list.addElement("x", "y", QColor(Qt::red), false, false, false, QStringLiteral("p"));
    list.addElement("k", "", QColor(Qt::blue), false, false, false, QString(), QStringLiteral("p"));
    TestLines lines("0123456789\n0123456789\n0123456789");
    list.highlight(lines, nullptr);
    list.addSpan(0, 2, 1, 5, 0); // the parent stretch
    list.addSpan(0, 3, 0, 4, 1); // inside: kept
    list.addSpan(0, 1, 0, 4, 1); // starts before the parent: dropped
    list.addSpan(2, 0, 2, 1, 1); // no parent on the line: dropped
    QCOMPARE(colourMap(list, lines), QByteArray("..abaaaaaa\naaaaa.....\n.........."));
    list.addSpan(0, 4, 2, 3, 1); // cut where the parent ends: (0,4)..(1,5)
    QCOMPARE(list.lineSpans(0).size(), 3);
    QCOMPARE(list.lineSpans(1).size(), 2);
    const SyntaxSpan &cut = list.lineSpans(1)[1];
    QCOMPARE(cut.startCol(), -1);
    QCOMPARE(cut.endCol(), 5);
    QCOMPARE(cut.startLine(1), 0);
    QCOMPARE(cut.endLine(1), 1);
    QVERIFY(list.lineSpans(2).isEmpty());
}

void TestSyntax::clearSpansDropsTable()
{
    SyntaxList list;
    parseQuietly(list, QString::fromLatin1(cSyntax));
    TestLines lines("if x\n/* a\nb */");
    list.highlight(lines, nullptr);
    QVERIFY(list.hasSpanTable());
    QCOMPARE(list.spanLines(), 3);
    list.clearSpans();
    QVERIFY(!list.hasSpanTable());
    QCOMPARE(list.spanLines(), 0);
    // Without a table there are no lines, and any line's spans are empty.
    QVERIFY(list.lineSpans(0).isEmpty());
    // Without a table an edit highlights everything.
    const EditRange range = lines.insert(0, 0, "x");
    QSignalSpy repaint(&list, &SyntaxList::repaintLines);
    list.highlight(lines, &range);
    QCOMPARE(repaint.size(), 1);
    QCOMPARE(repaint.at(0).at(0).toInt(), 0);
    QCOMPARE(repaint.at(0).at(1).toInt(), 2);
    QCOMPARE(list.lineSpans(1).size(), 1);
}

// An expression with many stars that reads a long line to its end without a
// match: a highlight, full or after a keystroke, stays within the lines'
// budgets.
void TestSyntax::pathologicalRegexStaysBounded()
{
    SyntaxList list;
    // Only the second line has a 'b' after its 'a's. On the 100000-character first line the
    // expression reads all the way to the end without a match.
    parseQuietly(list,
                 QStringLiteral("regex a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*[bc] red\n"
                                "regex x+ blue\n"));
    TestLines lines(QByteArray(100000, 'a') + "\n" + QByteArray(5000, 'a') + "b xx");
    QCOMPARE(highlightWithinBudgets(list, lines, nullptr), QString());
    const EditRange range = lines.insert(0, 5, "a");
    QCOMPARE(highlightWithinBudgets(list, lines, &range), QString());
    // Inserting one more 'a' still gives no match on the first line.
    QVERIFY(list.lineSpans(0).isEmpty());
    // The second line's matches are still found.
    QCOMPARE(colourMap(list, lines).mid(100002), QByteArray(5001, 'a') + ".bb");
}

void TestSyntax::regexElementsShareTheLineBudget()
{
    // A hundred expressions that read the line to its end (a set at their end
    // spares them the scan that would reject the line at once), then one that
    // finds its match at once: all of them together stay within the line's
    // budget, on a full highlight as on a keystroke, and the last one still
    // colours.
    QString syntax;
    // These hundred expressions are elements 0 to 99, so "x+" is element 100.
    for (int i = 0; i < 100; ++i)
        syntax += QStringLiteral("regex a*a*a*a*a*a*a*a*a*a*a*a*[bc] red\n");
    syntax += QStringLiteral("regex x+ blue\n");
    SyntaxList list;
    parseQuietly(list, syntax);
    TestLines lines(QByteArray(4000, 'a') + "xx\nab");
    // n is the first line's length before the edit. After the one-character insertion it is n + 1,
    // so both checks use n + 1.
    const int n = int(lines.line(0).size());
    QCOMPARE(highlightWithinBudgets(list, lines, nullptr), QString());
    // The step that runs out an expression's share may go past it by its
    // threads: less than the line's length in all.
    QVERIFY2(list.maxLineRegexSteps() <= SyntaxList::lineStepBudget(n + 1) + n + 1,
             qPrintable(QString::number(list.maxLineRegexSteps())));
    const QByteArray last(2, char('a' + 100));
    // The "xx" at columns 4000 and 4001 is painted by element 100, even after the hundred
    // expressions before it have used their shares of the line.
    QCOMPARE(colourMap(list, lines).mid(4000, 2), last);
    // Another line has a budget of its own: every expression matches there.
    QCOMPARE(colourMap(list, lines).mid(4003), QByteArray(2, char('a' + 99)));

    const EditRange range = lines.insert(0, 10, "a");
    QCOMPARE(highlightWithinBudgets(list, lines, &range), QString());
    QVERIFY2(list.maxLineRegexSteps() <= SyntaxList::lineStepBudget(n + 1) + n + 1,
             qPrintable(QString::number(list.maxLineRegexSteps())));
    // The inserted 'a' moves "xx" one column to the right.
    QCOMPARE(colourMap(list, lines).mid(4001, 2), last);
}

void TestSyntax::unclosedChildBlocksStayLinear()
{
    // Inside a comment that never ends, every line opens a child block that
    // never closes: each must not colour all the lines below it again.
    SyntaxList list;
    parseQuietly(list, QStringLiteral("block /* */ gray id=c\nblock ( ) red parent=c\n"));
    QByteArray text = "/*\n";
    // 8000 lines of "(" after a single opener, plus an empty last line from the trailing newline.
    for (int i = 0; i < 8000; ++i)
        text += "(\n";
    TestLines lines(text);
    list.highlight(lines, nullptr);
    // About one comment span and one child span per line. Recolouring each unclosed child down to
    // the end of the text would give far more.
    QVERIFY2(list.spanCount() <= 2 * qint64(lines.lineCount()),
             qPrintable(QString::number(list.spanCount())));

    const EditRange range = lines.insert(4000, 0, "x");
    list.highlight(lines, &range);
    QVERIFY2(list.spanCount() <= 2 * qint64(lines.lineCount()),
             qPrintable(QString::number(list.spanCount())));
    SyntaxList fresh;
    copyElements(list, fresh);
    fresh.highlight(lines, nullptr);
    QCOMPARE(compareLists(list, fresh), QString());
    QCOMPARE(colourMap(list, lines).mid(3, 9), QByteArray("b\nb\nb\nb\nb"));
}

void TestSyntax::spansStayCompact()
{
    static_assert(sizeof(SyntaxSpan) <= 16, "spans must stay compact");
    SyntaxList list;
    parseQuietly(list, QString::fromLatin1(cSyntax));
    QByteArray text;
    for (int i = 0; i < 20000; ++i)
        text += "if (x) { int y = 42; } // note\n";
    TestLines lines(text);
    list.highlight(lines, nullptr);
    // Each line gives four spans: "if", "int", "42", and the "//" line element. The trailing
    // newline adds an empty line that has none.
    QCOMPARE(list.spanCount(), qint64(20000) * 4);
    const qint64 base = list.spanMemoryBytes();
    // The table, the spans, and at most one partly used block of 65536.
    QVERIFY2(base < 20001 * 8 + (list.spanCount() + 65536) * qint64(sizeof(SyntaxSpan)) + 4096,
             qPrintable(QString::number(base)));
    // Many edits leave the store near its size: replaced lists are reclaimed.
    for (int k = 0; k < 30000; ++k) {
        // Multiplying by 7919 spreads the edits over the 20000 lines.
        const int line = (k * 7919) % 20000;
        const EditRange range = lines.insert(line, 0, "if ");
        list.highlight(lines, &range);
        // Each insertion is undone straight away, so the text ends as it began and the span count
        // returns to its starting value.
        const EditRange back = lines.remove(line, 0, line, 3);
        list.highlight(lines, &back);
    }
    QCOMPARE(list.spanCount(), qint64(20000) * 4);
    QVERIFY2(list.spanMemoryBytes() < base * 3,
             qPrintable(QString::number(list.spanMemoryBytes())));
}

void TestSyntax::colouringAsShownMatchesFullPass_data()
{
    QTest::addColumn<QString>("syntax");
    QTest::addColumn<QByteArray>("text");
    const QString c = QString::fromLatin1(cSyntax);
    const int n = int(std::size(longPieces));
    // Thirty thousand lines of random pieces, so blocks cross the slice boundaries.
    QTest::newRow("blocks across slices") << c << longText(1, 30000, longPieces, n);
    // Long comments: few lines where no block goes on below.
    QByteArray sparse;
    for (int i = 0; i < 12; ++i)
        sparse += "int a; /* FIXME\n" + QByteArray(3000 + 1000 * i, '\n') + "*/ if \"x\"\n";
    QTest::newRow("long comments") << c << sparse;
    // The last comment never closes and runs to the end of the text.
    QTest::newRow("unclosed at the end")
            << c << longText(2, 20000, longPieces, n) + "\n/* no end\nint\n";
    QTest::newRow("child blocks") << QString::fromLatin1(childSyntax)
                                  << longText(3, 25000, longPieces, n);
}

// A text coloured as it is shown (a line far down first, then the rest in
// slices) has the spans of one pass over the whole text.
void TestSyntax::colouringAsShownMatchesFullPass()
{
    QFETCH(QString, syntax);
    QFETCH(QByteArray, text);
    LineStore store;
    store.assignBlock(text);
    SyntaxList list;
    parseQuietly(list, syntax);
    QSignalSpy repaint(&list, &SyntaxList::repaintLines);
    // On a LineStore the first highlight makes a table row for every line and asks for a full
    // repaint, but it colours only part of the text.
    list.highlight(store, nullptr);
    QCOMPARE(repaint.size(), 1);
    QCOMPARE(repaint.at(0).at(1).toInt(), store.size() - 1);
    QCOMPARE(list.spanLines(), store.size());

    TestLines lines(text);
    SyntaxList full;
    copyElements(list, full);
    full.highlight(lines, nullptr);
    // A line two thirds down the text, which has not been coloured yet.
    const int far = store.size() * 2 / 3;
    QVERIFY(list.colouredLines() < far);
    // Asking for a line's spans colours at least as far as that line, which the check after the
    // loop confirms.
    const SyntaxSpanRange got = list.lineSpans(far);
    const SyntaxSpanRange want = full.lineSpans(far);
    QCOMPARE(got.size(), want.size());
    for (int k = 0; k < got.size(); ++k)
        QVERIFY(got[k] == want[k]);
    QVERIFY(list.colouredLines() > far);
    // Colours slice after slice until colourSlice reports false.
    while (list.colourSlice()) { }
    QCOMPARE(list.colouredLines(), store.size());
    // Finishing the colouring emits no further repaint: the count is still the one from the first
    // highlight.
    QCOMPARE(repaint.size(), 1); // nothing shown changes
    ReferenceHighlighter ref(list);
    ref.highlight(lines);
    const QString diff = compareSpans(list, ref);
    QVERIFY2(diff.isEmpty(), qPrintable(diff));
}

void TestSyntax::editsWhileColouringMatchFullPass_data()
{
    QTest::addColumn<QString>("syntax");
    QTest::addColumn<quint32>("seed");
    QTest::newRow("c-like") << QString::fromLatin1(cSyntax) << 1u;
    QTest::newRow("c-like 2") << QString::fromLatin1(cSyntax) << 2u;
    QTest::newRow("child blocks") << QString::fromLatin1(childSyntax) << 3u;
}

// Edits above, at and below the last coloured line, between slices and
// lines asked for, leave the spans of a full pass over the edited text.
void TestSyntax::editsWhileColouringMatchFullPass()
{
    QFETCH(QString, syntax);
    QFETCH(quint32, seed);
    QRandomGenerator rng(seed);
    static const char *const pieces[] = {"/*", "*/", "\n", "if", " ", "x", "FIXME", "\"",
                                         "{",  "}",  "//", "12", "a", "b", "\n\n"};
    // Each round builds a new text and colours it from the start, with its own seed.
    for (int round = 0; round < 12; ++round) {
        const QByteArray text = longText(seed * 100 + quint32(round), 20000, longPieces,
                                         int(std::size(longPieces)));
        TestLines lines(text);
        LineStore store;
        // The store and TestLines hold the same text, and mirror keeps them equal after every
        // edit.
        store.assignBlock(text);
        SyntaxList list;
        parseQuietly(list, syntax);
        list.highlight(store, nullptr);
        for (int op = 0; op < 12; ++op) {
            // Each step is one of three things: colour a slice, ask for a random line's spans, or
            // (for values 2 and 3) make an edit.
            const int what = int(rng.bounded(4));
            if (what == 0) {
                list.colourSlice();
                continue;
            }
            if (what == 1) {
                // The result is not used. The call only makes the list colour as far as that line.
                list.lineSpans(int(rng.bounded(lines.lineCount())));
                continue;
            }
            // Mostly near the last coloured line.
            const int near = list.colouredLines() + int(rng.bounded(41)) - 20;
            // Two times in three the line is within 20 of the last coloured line, so edits fall
            // above, at and below it. The result is clamped to the text.
            const int l1 = std::clamp(rng.bounded(3) ? near : int(rng.bounded(lines.lineCount())),
                                      0, lines.lineCount() - 1);
            const int c1 = int(rng.bounded(int(lines.line(l1).size()) + 1));
            const EditRange range = randomEdit(lines, rng, l1, c1, pieces, int(std::size(pieces)));
            // The store is brought up to date before highlight reads it with the same range.
            mirror(store, lines, range);
            list.highlight(store, &range);
        }
        SyntaxList fresh;
        copyElements(list, fresh);
        // The fresh list colours TestLines in one full pass, and its spans must equal those of the
        // list built step by step.
        fresh.highlight(lines, nullptr);
        const QString diff = compareLists(list, fresh);
        QVERIFY2(diff.isEmpty(), qPrintable(QStringLiteral("round %1: ").arg(round) + diff));
    }
}

// Runs all private slots under a QCoreApplication, so no GUI is needed.
QTEST_GUILESS_MAIN(TestSyntax)
#include "tst_syntax.moc"
