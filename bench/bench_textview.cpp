// Benchmark of the text widget on a large C-like file: loading with full syntax
// colouring and the first paint, typing a character and a line feed in the
// middle with the repaint, painting a full viewport, and the peak memory; then
// the same file in Qt's own QPlainTextEdit with an equivalent highlighter, for
// comparison. The fixtures are made here. Run with a Release build:
//   bench_textview [lines]
#include "textview/colortextwidget.h"
#include "textview/keys.h"

#include "benchline.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QSyntaxHighlighter>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

const char *const keywords[40]
        = {"auto",   "break",  "case",   "char",     "const",  "continue", "default", "do",
           "double", "else",   "enum",   "extern",   "float",  "for",      "goto",    "if",
           "inline", "int",    "long",   "register", "return", "short",    "signed",  "sizeof",
           "static", "struct", "switch", "typedef",  "union",  "unsigned", "void",    "volatile",
           "while",  "bool",   "true",   "false",    "NULL",   "size_t",   "FILE",    "printf"};

QString syntaxText()
{
    QString text;
    for (const char *word : keywords)
        text += QStringLiteral("keyword %1 blue bold\n").arg(QLatin1String(word));
    text += QStringLiteral("regex \"[^\"]*\" red3\n");
    text += QStringLiteral("regex [0-9][0-9]* magenta4\n");
    text += QStringLiteral("line // gray40 italics\n");
    text += QStringLiteral("block /* */ gray40 italics\n");
    text += QStringLiteral("bgcolor white\nfgcolor black\n");
    return text;
}

QByteArray makeSource(int lineCount)
{
    QByteArray out;
    out.reserve(qsizetype(lineCount) * 42);
    int lines = 0;
    int n = 0;
    auto add = [&](const QByteArray &line) {
        if (lines < lineCount) {
            out.append(line);
            out.append('\n');
            ++lines;
        }
    };
    while (lines < lineCount) {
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

qint64 peakKilobytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

double ms(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

// Qt's own widget with the same colouring rules.
class CHighlighter : public QSyntaxHighlighter
{
public:
    explicit CHighlighter(QTextDocument *document)
        : QSyntaxHighlighter(document)
    {
        QStringList words;
        for (const char *word : keywords)
            words << QLatin1String(word);
        keywordRule.setPattern(QStringLiteral("\\b(") + words.join(QLatin1Char('|'))
                               + QStringLiteral(")\\b"));
        stringRule.setPattern(QStringLiteral("\"[^\"]*\""));
        numberRule.setPattern(QStringLiteral("[0-9]+"));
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
    void applyRule(const QString &text, const QRegularExpression &rule, const QTextCharFormat &f)
    {
        auto it = rule.globalMatch(text);
        while (it.hasNext()) {
            const auto match = it.next();
            setFormat(int(match.capturedStart()), int(match.capturedLength()), f);
        }
    }

    QRegularExpression keywordRule, stringRule, numberRule;
    QTextCharFormat keywordFormat, stringFormat, numberFormat, commentFormat;
};

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int lineCount = argc > 1 ? QByteArray(argv[1]).toInt() : 1000000;

    // Fixture: the file is written and the memory given back before loading.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("big.c"));
    qint64 fileSize = 0;
    {
        const QByteArray source = makeSource(lineCount);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(source) != source.size()) {
            std::fprintf(stderr, "cannot write the fixture\n");
            return 1;
        }
        fileSize = source.size();
    }
    // The fixture's own memory is not the widget's: start the peak afresh.
    {
        QFile clear(QStringLiteral("/proc/self/clear_refs"));
        if (!clear.open(QIODevice::WriteOnly) || clear.write("5") != 1)
            std::printf("(cannot reset the peak memory; it includes the fixture)\n");
    }
    const qint64 baseKb = peakKilobytes();
    std::printf("fixture: %d lines, %.1f MB\n", lineCount, double(fileSize) / 1e6);

    ColorTextWidget widget(nullptr, "bench", syntaxText(), nullptr);
    widget.resize(1024, 768);
    widget.show();
    widget.setSyntaxHighlighting(true);
    app.processEvents();

    QElapsedTimer total;
    total.start();
    QElapsedTimer step;
    step.start();
    QByteArray data;
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "cannot read the fixture\n");
            return 1;
        }
        data = file.readAll();
    }
    const double readMs = ms(step);
    step.restart();
    widget.setTextBytes(std::move(data)); // replaces the text and colours all of it
    const double loadMs = ms(step);
    step.restart();
    widget.backingImage();
    app.processEvents();
    const double firstPaintMs = ms(step);
    const double oursMs = ms(total);
    const qint64 ourPeakKb = peakKilobytes();

    std::printf("read file:                 %8.1f ms\n", readMs);
    std::printf("setLines + full highlight: %8.1f ms\n", loadMs);
    std::printf("first paint:               %8.1f ms\n", firstPaintMs);
    std::printf("load + highlight + paint:  %8.1f ms (target < 1500)\n", oursMs);
    std::printf("peak memory (VmHWM):       %8.1f MB = %.2f x the file (target < 4; %.1f MB "
                "before loading)\n",
                double(ourPeakKb) / 1024, double(ourPeakKb) * 1024 / double(fileSize),
                double(baseKb) / 1024);
    const QByteArray fixturePath = QFile::encodeName(path);
    bench::timeLine("read the file", readMs, "cat",
                    bench::commandMs({"cat", fixturePath.constData()}), "-");
    const double wcMs = bench::commandMs({"wc", "-l", fixturePath.constData()});
    bench::timeLine("load + highlight + paint", oursMs, "wc -l", wcMs, "< 1500 ms");
    bench::textLine("peak memory", QByteArray::number(double(ourPeakKb) / 1024, 'f', 1) + " MB",
                    "file " + QByteArray::number(double(fileSize) / 1e6, 'f', 1) + " MB",
                    QByteArray::number(double(ourPeakKb) * 1024 / double(fileSize), 'f', 2) + "x",
                    "< 4x the file");

    // The file ends with a line feed: one more, empty, line.
    const int loadedLines = widget.lineCount();
    // Editing: one character, and one line feed, typed in the middle; each
    // undone (untimed) so the text stays the same.
    auto editMedian = [&](int line, int key, int ascii, int state) {
        widget.setCursorPosition(line, 10);
        widget.setContentsPos(0, qMax(0, line - 10) * widget.lineHeight());
        widget.drawContents();
        app.processEvents();
        std::vector<double> times;
        for (int i = 0; i < 1000; ++i) {
            QElapsedTimer t;
            t.start();
            widget.handleKey(key, ascii, state);
            app.processEvents();
            times.push_back(ms(t));
            widget.handleKey(TextKey::Backspace, 8, 0);
            app.processEvents();
        }
        if (widget.lineCount() != loadedLines)
            std::printf("  (line count now %d after editing line %d)\n", widget.lineCount(), line);
        return median(times);
    };
    const int middle = lineCount / 2 + 5; // a line of code inside a function
    // The edited line stands in the middle of the view, as when typing.
    widget.setContentsPos(0, (middle - 10) * widget.lineHeight());
    std::printf("widget line %d: '%s'\n", middle, widget.line(middle).constData());
    const double charMs = editMedian(middle, 'X', 'x', 0);
    const double feedMs = editMedian(middle, TextKey::Return, 13, TextKey::ShiftButton);
    const double charStartMs = editMedian(10, 'X', 'x', 0);
    const double feedStartMs = editMedian(10, TextKey::Return, 13, TextKey::ShiftButton);
    const double charEndMs = editMedian(lineCount - 100, 'X', 'x', 0);
    const double feedEndMs = editMedian(lineCount - 100, TextKey::Return, 13, TextKey::ShiftButton);
    // The last lines, with the view at the bottom: every added or joined line
    // also moves the scroll bar's slider off or onto its end.
    const double charLastMs = editMedian(lineCount - 5, 'X', 'x', 0);
    const double feedLastMs = editMedian(lineCount - 5, TextKey::Return, 13, TextKey::ShiftButton);
    const double commentFeedMs = editMedian(middle - 9, TextKey::Return, 13, TextKey::ShiftButton);
    std::printf("type a character, middle:  %8.3f ms median (target < 1)\n", charMs);
    std::printf("type a line feed, middle:  %8.3f ms median (target < 1)\n", feedMs);
    std::printf("  at the start:            %8.3f / %.3f ms\n", charStartMs, feedStartMs);
    std::printf("  near the end:            %8.3f / %.3f ms\n", charEndMs, feedEndMs);
    std::printf("  last lines, view at the bottom: %.3f / %.3f ms\n", charLastMs, feedLastMs);
    std::printf("  line feed in a comment:  %8.3f ms\n", commentFeedMs);
    bench::timeLine("type a character, middle", charMs, "", -1, "< 1 ms");
    bench::timeLine("type a line feed, middle", feedMs, "", -1, "< 1 ms");

    // A full viewport.
    std::vector<double> paints;
    for (int i = 0; i < 200; ++i) {
        QElapsedTimer t;
        t.start();
        widget.drawContents();
        widget.backingImage();
        paints.push_back(ms(t));
    }
    std::printf("full viewport paint:       %8.3f ms median, %d x %d pixels, %d lines "
                "(target < 5)\n",
                median(paints), widget.visibleWidth(), widget.visibleHeight(),
                widget.visibleHeight() / widget.lineHeight());
    bench::timeLine("full viewport paint", median(paints), "", -1, "< 5 ms");
    std::vector<double> shown;
    for (int i = 0; i < 50; ++i) {
        QElapsedTimer t;
        t.start();
        widget.drawContents();
        widget.viewport()->repaint();
        shown.push_back(ms(t));
    }
    std::printf("  and shown on screen:     %8.3f ms median\n", median(shown));

    // Qt's own widget, same file, same rules.
    if (qEnvironmentVariableIsEmpty("BENCH_SKIP_QT")) {
        QElapsedTimer qt;
        qt.start();
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        const QString text = QString::fromLatin1(file.readAll());
        file.close();
        QPlainTextEdit edit;
        edit.resize(1024, 768);
        QFont font(QStringLiteral("Courier"), 12);
        font.setStyleHint(QFont::TypeWriter);
        edit.setFont(font);
        CHighlighter highlighter(edit.document());
        edit.setPlainText(text);
        edit.show();
        edit.viewport()->repaint();
        app.processEvents();
        const double qtMs = ms(qt);
        std::printf("QPlainTextEdit + QSyntaxHighlighter: %.1f ms, peak memory now %.1f MB\n", qtMs,
                    double(peakKilobytes()) / 1024);
        std::printf("ratio Qt / ours:           %8.1f x (target >= 5)\n", qtMs / oursMs);
        bench::timeLine("load + highlight + paint, beside Qt", oursMs, "QPlainTextEdit", qtMs,
                        "<= 0.2x (>= 5x faster than QPlainTextEdit)");
    }
    return 0;
}
