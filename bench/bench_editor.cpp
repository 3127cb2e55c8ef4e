// Benchmark of the editor window on a large C-like file: opening it (read,
// load, full syntax colouring, first paint) against Qt's own QPlainTextEdit
// with an equivalent highlighter, saving it against cp, and typing in it with
// crash backups on (every eleventh keystroke writes a backup of the whole
// text). The fixtures are made here. Run with a Release build:
//   bench_editor [lines]
// BENCH_SKIP_QT=1 leaves out the QPlainTextEdit reference.
#include "common/globals.h"
#include "editor/documentfile.h"
#include "editor/quorshell.h"
#include "textview/colortextwidget.h"
#include "textview/keys.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QSyntaxHighlighter>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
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

// The text widget benchmark's file: 1,000,000 lines are about 40 MB.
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

double ms(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t index = std::min(values.size() - 1, size_t(p * double(values.size())));
    return values[index];
}

void bench(const char *figure, const QString &ours, const QString &reference, const QString &ratio,
           const char *target)
{
    std::printf("BENCH\t%s\t%s\t%s\t%s\t%s\n", figure, qPrintable(ours), qPrintable(reference),
                qPrintable(ratio), target);
}

QString msText(double value)
{
    return QString::number(value, 'f', value < 10 ? 3 : 1) + QStringLiteral(" ms");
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

class PaintCounter : public QObject
{
public:
    int count = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++count;
        return false;
    }
};

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int lineCount = argc > 1 ? QByteArray(argv[1]).toInt() : 1000000;

    // A private HOME: the window reads the editor preferences (none: defaults,
    // backups on) and nothing of the user's is touched.
    QTemporaryDir home;
    qputenv("HOME", QFile::encodeName(home.path()));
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
    {
        QFile clear(QStringLiteral("/proc/self/clear_refs"));
        if (!clear.open(QIODevice::WriteOnly) || clear.write("5") != 1)
            std::printf("(cannot reset the peak memory; it includes the fixture)\n");
    }
    const qint64 baseKb = peakKilobytes();
    std::printf("fixture: %d lines, %.1f MB\n", lineCount, double(fileSize) / 1e6);

    // Open: the window reads the file, loads and colours it, and paints.
    QElapsedTimer timer;
    timer.start();
    auto *editor = new QuorShell(&app, nullptr, path, &pasteBuffer, syntaxText());
    editor->textWidget()->backingImage();
    app.processEvents();
    const double openMs = ms(timer);
    const qint64 peakKb = peakKilobytes();
    ColorTextWidget *widget = editor->textWidget();
    if (widget->lineCount() != lineCount + 1 || !editor->isSaved()) {
        std::fprintf(stderr, "the file did not load\n");
        return 1;
    }
    std::printf("open (read, load, highlight, first paint): %.1f ms\n", openMs);
    std::printf("peak memory: %.1f MB (%.1f MB before loading)\n", double(peakKb) / 1024,
                double(baseKb) / 1024);

    double qtMs = 0;
    if (qEnvironmentVariableIsEmpty("BENCH_SKIP_QT")) {
        QElapsedTimer qt;
        qt.start();
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        const QString text = QString::fromLatin1(file.readAll());
        file.close();
        QPlainTextEdit edit;
        edit.resize(editor->size());
        QFont font(QStringLiteral("Courier"), 12);
        font.setStyleHint(QFont::TypeWriter);
        edit.setFont(font);
        CHighlighter highlighter(edit.document());
        edit.setPlainText(text);
        edit.show();
        edit.viewport()->repaint();
        app.processEvents();
        qtMs = ms(qt);
    }
    bench("editor open 40 MB C file", msText(openMs),
          qtMs > 0 ? QStringLiteral("QPlainTextEdit ") + msText(qtMs) : QStringLiteral("-"),
          qtMs > 0 ? QString::number(openMs / qtMs, 'f', 3) + QStringLiteral("x")
                   : QStringLiteral("-"),
          "< 1500 ms; >= 5x faster than QPlainTextEdit");
    bench("editor open peak memory",
          QString::number(double(peakKb) / 1024, 'f', 1) + QStringLiteral(" MB"),
          QStringLiteral("file ") + QString::number(double(fileSize) / 1048576, 'f', 1)
                  + QStringLiteral(" MB"),
          QString::number(double(peakKb) * 1024 / double(fileSize), 'f', 2) + QStringLiteral("x"),
          "< 4x the file");

    // Typing in the middle with backups on: each keystroke with its repaint.
    const int middle = lineCount / 2 + 5;
    widget->setCursorPosition(middle, 10);
    widget->setContentsPos(0, qMax(0, middle - 10) * widget->lineHeight());
    widget->drawContents();
    app.processEvents();
    PaintCounter paints;
    widget->viewport()->installEventFilter(&paints);
    std::vector<double> keys;
    for (int i = 0; i < 200; ++i) {
        QElapsedTimer t;
        t.start();
        widget->handleKey('X', 'x', 0);
        // The event loop paints what the keystroke changed (and runs the rest).
        app.processEvents();
        keys.push_back(ms(t));
    }
    widget->viewport()->removeEventFilter(&paints);
    std::printf("typing: 200 keystrokes, %d paint events\n", paints.count);
    editor->flushBackups();
    const QByteArray backup = DocumentFile::backupName(path);
    QByteArray backupBytes;
    const bool backupOk = DocumentFile::read(QFile::decodeName(backup), &backupBytes);
    const QByteArray expected = widget->textBytes();
    std::printf("backup after typing: %s\n",
                !backupOk                                       ? "missing"
                        : backupBytes.size() <= expected.size() ? "present"
                                                                : "?");
    bench("editor keystroke with backups, median", msText(percentile(keys, 0.5)),
          QStringLiteral("-"), QStringLiteral("-"), "< 1 ms");
    bench("editor keystroke with backups, 99th percentile", msText(percentile(keys, 0.99)),
          QStringLiteral("-"), QStringLiteral("-"), "< 16 ms");

    // Save (the text is modified by the typing) against cp of the same file.
    timer.restart();
    const bool saved = editor->saveFile();
    const double saveMs = ms(timer);
    if (!saved) {
        std::fprintf(stderr, "the save failed\n");
        return 1;
    }
    const QString copy = dir.filePath(QStringLiteral("copy.c"));
    // cp replaces a file of the same size, as the save does.
    const QByteArray cp = "cp " + QFile::encodeName(path) + ' ' + QFile::encodeName(copy);
    if (std::system(cp.constData()) != 0)
        std::printf("(cp failed)\n");
    timer.restart();
    if (std::system(cp.constData()) != 0)
        std::printf("(cp failed)\n");
    const double cpMs = ms(timer);
    bench("editor save 40 MB C file", msText(saveMs), QStringLiteral("cp ") + msText(cpMs),
          QString::number(saveMs / cpMs, 'f', 2) + QStringLiteral("x"), "within 3x of cp");

    delete editor;
    return 0;
}
