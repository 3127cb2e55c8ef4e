// The C-like fixtures of the text widget's and the editor's benchmarks: a
// syntax for C with a highlighter for Qt's own QPlainTextEdit that colours by
// the same rules, the same 15-line function repeated, and C source of varied
// shape made from a fixed seed (the same line count always gives the same
// text).
#ifndef VELMORAND_BENCH_CFIXTURE_H
#define VELMORAND_BENCH_CFIXTURE_H

#include <QByteArray>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QSyntaxHighlighter>
#include <QTextCharFormat>

#include <iterator>
#include <random>

namespace {

// The 40 words coloured as keywords by both syntaxText() and CHighlighter, so the two widgets
// colour the same words; the list also holds names that are not C keywords, such as NULL, size_t
// and printf.
const char *const keywords[40]
        = {"auto",   "break",  "case",   "char",     "const",  "continue", "default", "do",
           "double", "else",   "enum",   "extern",   "float",  "for",      "goto",    "if",
           "inline", "int",    "long",   "register", "return", "short",    "signed",  "sizeof",
           "static", "struct", "switch", "typedef",  "union",  "unsigned", "void",    "volatile",
           "while",  "bool",   "true",   "false",    "NULL",   "size_t",   "FILE",    "printf"};

// Builds the syntax as text with one rule per line: one keyword line for each of the 40 words,
// then rules for strings, numbers, line comments and block comments, and last the page's
// background and foreground colours.
inline QString syntaxText()
{
    QString text;
    for (const char *word : keywords)
        text += QStringLiteral("keyword %1 blue bold\n").arg(QLatin1String(word));
    // A string runs from one double quote to the next, with no escapes, which is the same span
    // stringRule matches in CHighlighter.
    text += QStringLiteral("regex \"[^\"]*\" red3\n");
    text += QStringLiteral("regex [0-9][0-9]* magenta4\n");
    text += QStringLiteral("line // gray40 italics\n");
    text += QStringLiteral("block /* */ gray40 italics\n");
    text += QStringLiteral("bgcolor white\nfgcolor black\n");
    return text;
}

// Qt's own widget with the colouring rules of syntaxText().
class CHighlighter : public QSyntaxHighlighter
{
public:
    // Joins the 40 words into one alternation wrapped in \b, so a word is coloured only when it
    // stands alone: "int" is not coloured inside "print", though "printf" is coloured as a whole.
    explicit CHighlighter(QTextDocument *document)
        : QSyntaxHighlighter(document)
    {
        QStringList words;
        for (const char *word : keywords)
            words << QLatin1String(word);
        keywordRule.setPattern(QStringLiteral("\\b(") + words.join(QLatin1Char('|'))
                               + QStringLiteral(")\\b"));
        stringRule.setPattern(QStringLiteral("\"[^\"]*\""));
        // Matches the same runs of digits as the syntax's regex [0-9][0-9]*.
        numberRule.setPattern(QStringLiteral("[0-9]+"));
        // Blue bold for keywords; darkRed, darkMagenta and italic darkGray are the Qt colours used
        // for the syntax's red3, magenta4 and italic gray40.
        keywordFormat.setForeground(Qt::blue);
        keywordFormat.setFontWeight(QFont::Bold);
        stringFormat.setForeground(Qt::darkRed);
        numberFormat.setForeground(Qt::darkMagenta);
        commentFormat.setForeground(Qt::darkGray);
        commentFormat.setFontItalic(true);
    }

protected:
    void highlightBlock(const QString &text) override
    {
        applyRule(text, keywordRule, keywordFormat);
        applyRule(text, stringRule, stringFormat);
        applyRule(text, numberRule, numberFormat);
        // Colours from the first "//" to the end of the line; for "x = 1; // y" that is from index
        // 7 on.
        const int line = int(text.indexOf(QStringLiteral("//")));
        if (line >= 0)
            setFormat(line, int(text.size()) - line, commentFormat);
        setCurrentBlockState(0);
        int start = previousBlockState() == 1 ? 0 : int(text.indexOf(QStringLiteral("/*")));
        while (start >= 0) {
            const int end = int(text.indexOf(QStringLiteral("*/"), start));
            if (end < 0) {
                setCurrentBlockState(1);
                setFormat(start, int(text.size()) - start, commentFormat);
                break;
            }
            setFormat(start, end + 2 - start, commentFormat);
            start = int(text.indexOf(QStringLiteral("/*"), end + 2));
        }
    }

private:
    // Formats every match that globalMatch yields for the rule, across the whole line.
    void applyRule(const QString &text, const QRegularExpression &rule, const QTextCharFormat &f)
    {
        auto it = rule.globalMatch(text);
        while (it.hasNext()) {
            const auto match = it.next();
            setFormat(int(match.capturedStart()), int(match.capturedLength()), f);
        }
    }

    // Built once in the constructor and reused for every line highlighted.
    QRegularExpression keywordRule, stringRule, numberRule;
    QTextCharFormat keywordFormat, stringFormat, numberFormat, commentFormat;
};

// The same function over and over.
inline QByteArray makePattern(int lineCount)
{
    // The fixed function is 15 lines long, a comment of three lines included, and about 42 bytes
    // are reserved for each line.
    QByteArray out;
    out.reserve(qsizetype(lineCount) * 42);
    int lines = 0;
    int n = 0;
    // Drops lines once lineCount is reached, so the last copy can be cut off mid-function: for 20
    // lines, one whole copy then the first 5 lines of the next.
    auto add = [&](const QByteArray &line) {
        if (lines < lineCount) {
            out.append(line);
            out.append('\n');
            ++lines;
        }
    };
    while (lines < lineCount) {
        // The copy's number goes into its function name and a constant, so no two copies are quite
        // alike.
        const QByteArray id = QByteArray::number(n++);
        add("/* Helper routines of the frobnicator, part " + id + ", which count");
        add(" * the marked entries of a name table and report the others");
        add(" */");
        add("static int count_marked_entries_" + id + "(const char *name, int count, int step)");
        add("{");
        add("    int total = 0; // running sum of the marked positions so far");
        add("    for (int index = 0; index < count; index += step) {");
        add("        if (name[index] == 'x' && total < 100000)");
        add("            total += index * 3 + " + id + ";");
        add("        else");
        add("            printf(\"entry %d of %s is not marked\\n\", index, name);");
        add("    }");
        add("    return total; // the caller checks it against the limit");
        add("}");
        add("");
    }
    return out;
}

// C source of varied shape: functions of different lengths and nesting,
// declarations, comments of each kind, strings and numbers, different
// indentation and line lengths. The same seed gives the same text.
class SourceMaker
{
public:
    // About 34 bytes are reserved per line of the text to be made.
    explicit SourceMaker(int lineCount)
        : wanted(lineCount)
    {
        out.reserve(qsizetype(lineCount) * 34);
    }

    // After the three includes and a blank line, each round adds a struct (1 in 10), a run of
    // defines (1 in 10) or a function (8 in 10), then a blank line; add stops at exactly `wanted`
    // lines.
    QByteArray make()
    {
        add("#include <stdio.h>");
        add("#include <stdlib.h>");
        add("#include <string.h>");
        add("");
        while (lines < wanted) {
            switch (pick(10)) {
            case 0:
                structure();
                break;
            case 1:
                define();
                break;
            default:
                function();
                break;
            }
            add("");
        }
        return out;
    }

private:
    // A value from 0 to n - 1, drawn from the seeded generator.
    int pick(int n) { return int(rng() % unsigned(n)); }

    QByteArray word()
    {
        static const char *const words[]
                = {"count", "name",  "entry",  "table", "buffer", "index", "size",  "node",
                   "list",  "value", "offset", "limit", "state",  "flag",  "next",  "head",
                   "path",  "line",  "column", "token", "result", "error", "total", "step",
                   "width", "depth", "key",    "mode",  "item",   "cache", "queue", "owner"};
        return words[pick(int(std::size(words)))];
    }
    QByteArray identifier()
    {
        QByteArray id = word();
        // Joins one to three words with underscores, as in "count_name_entry" when pick(3) gives
        // 2.
        for (int i = pick(3); i > 0; --i)
            id += '_' + word();
        return id;
    }
    QByteArray type()
    {
        static const char *const types[]
                = {"int",    "char *",        "const char *", "size_t", "long",   "unsigned",
                   "double", "struct node *", "FILE *",       "bool",   "void *", "short"};
        return types[pick(int(std::size(types)))];
    }
    // One number in 5 is below 100000, the rest are below 64.
    QByteArray number() { return QByteArray::number(pick(5) == 0 ? pick(100000) : pick(64)); }
    QByteArray sentence(int words)
    {
        QByteArray s;
        for (int i = 0; i < words; ++i)
            s += (i ? " " : "") + word();
        return s;
    }
    QByteArray expression()
    {
        switch (pick(6)) {
        case 0:
            return identifier() + " + " + number();
        case 1:
            return identifier() + "[" + word() + "] * " + number();
        case 2:
            return "strlen(" + word() + ")";
        case 3:
            return "(" + identifier() + " - " + word() + ") / " + QByteArray::number(pick(9) + 1);
        case 4:
            return word() + "->" + word();
        default:
            return number();
        }
    }
    // Four spaces for each level of nesting.
    QByteArray indent(int depth) { return QByteArray(4 * depth, ' '); }

    // Adds nothing more once `wanted` lines are written, so a construct begun near the end can
    // lack its closing lines.
    void add(const QByteArray &line)
    {
        if (lines < wanted) {
            out.append(line);
            out.append('\n');
            ++lines;
        }
    }

    void comment(int depth)
    {
        switch (pick(4)) {
        case 0: {
            add(indent(depth) + "/*");
            for (int i = pick(5) + 1; i > 0; --i)
                add(indent(depth) + " * " + sentence(pick(10) + 2) + ".");
            add(indent(depth) + " */");
            break;
        }
        case 1:
            add(indent(depth) + "/* " + sentence(pick(8) + 2) + " */");
            break;
        default:
            add(indent(depth) + "// " + sentence(pick(12) + 1));
            break;
        }
    }

    // One of 12 kinds of statement; the loops and ifs nest a block of their own only below depth
    // 5, and at depth 5 they add no line.
    void statement(int depth)
    {
        const QByteArray in = indent(depth);
        switch (pick(12)) {
        case 0:
            add(in + "printf(\"" + sentence(pick(5) + 1) + ": %d\\n\", " + identifier() + ");");
            break;
        case 1:
            add(in + type() + " " + identifier() + " = " + expression() + ";");
            break;
        case 2:
            add(in + identifier() + " = " + expression() + "; // " + sentence(pick(6) + 1));
            break;
        case 3:
            add(in + "if (" + identifier() + " == NULL)");
            // Returns -1 or NULL at random, whatever the enclosing function's type.
            add(in + "    return " + (pick(2) ? "-1" : "NULL") + ";");
            break;
        case 4:
            if (depth < 5) {
                add(in + "for (int i = 0; i < " + identifier() + "; ++i) {");
                block(depth + 1, pick(4) + 1);
                add(in + "}");
            }
            break;
        case 5:
            if (depth < 5) {
                add(in + "if (" + identifier() + " > " + number() + " && " + word() + ") {");
                block(depth + 1, pick(5) + 1);
                if (pick(2)) {
                    add(in + "} else {");
                    block(depth + 1, pick(3) + 1);
                }
                add(in + "}");
            }
            break;
        case 6:
            if (depth < 5) {
                add(in + "while (" + word() + "->" + word() + " != NULL) {");
                block(depth + 1, pick(3) + 1);
                add(in + "}");
            }
            break;
        case 7:
            add(in + "fprintf(stderr, \"cannot " + word() + " '%s'\\n\", " + word() + ");");
            break;
        case 8:
            comment(depth);
            break;
        case 9:
            add(in + "memcpy(" + word() + ", " + word() + " + " + number() + ", sizeof(*" + word()
                + "));");
            break;
        case 10:
            if (pick(3) == 0)
                add("");
            add(in + "return " + expression() + ";");
            break;
        default:
            add(in + identifier() + "(" + word() + ", " + number() + ");");
            break;
        }
    }

    // Stops once the text is full, which also ends the recursion through nested blocks.
    void block(int depth, int statements)
    {
        for (int i = 0; i < statements && lines < wanted; ++i)
            statement(depth);
    }

    // Two functions in 3 get a comment above them.
    void function()
    {
        if (pick(3))
            comment(0);
        QByteArray params;
        // Counts down from pick(4) to 0 inclusive, so a function takes one to four parameters.
        for (int i = pick(4); i >= 0; --i)
            params += (params.isEmpty() ? "" : ", ") + type() + " " + word();
        // Half the functions are static.
        add(QByteArray(pick(2) ? "static " : "") + type() + " " + identifier() + "(" + params
            + ")");
        add("{");
        // The body holds 2 to 13 statements at the first level of nesting.
        block(1, pick(12) + 2);
        add("}");
    }

    void structure()
    {
        add("struct " + identifier() + " {");
        // Two to seven fields, one in 3 with a trailing block comment.
        for (int i = pick(6) + 2; i > 0; --i)
            add("    " + type() + " " + word() + ";"
                + (pick(3) ? "" : " /* " + sentence(3) + " */"));
        add("};");
    }

    void define()
    {
        // One to four defines, their names in upper case.
        for (int i = pick(4) + 1; i > 0; --i)
            add("#define " + identifier().toUpper() + " " + number());
    }

    // Fixed seed: the same line count draws the same values in the same order and so makes the
    // same text.
    std::mt19937 rng{20240611u};
    const int wanted;
    // Lines written so far; add, block and make all compare it with `wanted`.
    int lines = 0;
    QByteArray out;
};

} // namespace

#endif
