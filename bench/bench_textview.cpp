// Benchmark of the text widget on large C-like files: loading with full syntax
// colouring and the first paint, typing a character and a line feed at the top,
// in the middle and at the end with the repaint, the keystroke as it reaches an
// X server (when one is there), and the peak memory; then the same file in
// Qt's own QPlainTextEdit with an equivalent highlighter, for comparison.
//
// Two fixtures are made here: a realistic one (functions of varied shape and
// size, strings, comments of every kind, varied indentation and line lengths)
// and, for comparison, the same 15-line function repeated. Every measurement
// runs in a process of its own, so that each peak memory is that program's
// alone. Then one long line of words (1 MB and 10 MB) among short ones: a
// keystroke in its middle with Continuous wrap beside the same keystroke with
// wrap off, and with wrap off beside a keystroke in a short line. Run a Release
// build, under xvfb-run for the figures with an X server:
//   bench_textview [lines ...]        (default: 125000 1000000 2000000)
//   bench_textview longline           (the long-line figures only)
#include "benchline.h"
#include "cfixture.h"

#include "common/x11display.h"
#include "textview/colortextwidget.h"
#include "textview/keys.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTemporaryDir>

#include <X11/Xlib.h>
#undef KeyPress // the X name would hide Qt's event type

#include <algorithm>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// Waits until the X server has handled every request sent so far (the
// repainted pixels included).
void syncX(Display *display)
{
    if (display)
        XSync(display, False);
}

// A measured figure for the parent: "FIG name value".
void figure(const char *name, double value)
{
    std::printf("FIG\t%s\t%.6f\n", name, value);
    std::fflush(stdout);
}

bool writeFixture(const QString &path, const QByteArray &source)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(source) == source.size() && file.flush();
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray makeFixture(const QByteArray &kind, int lineCount)
{
    return kind == "pattern" ? makePattern(lineCount) : SourceMaker(lineCount).make();
}

// Our widget: load, paint, edit, memory. Prints FIG lines.
int runOurs(QApplication &app, const QByteArray &kind, int lineCount, bool editing)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("big.c"));
    qint64 fileSize = 0;
    {
        const QByteArray source = makeFixture(kind, lineCount);
        if (!writeFixture(path, source)) {
            std::fprintf(stderr, "cannot write the fixture\n");
            return 1;
        }
        fileSize = source.size();
    }
    bench::resetPeak();
    figure("file", double(fileSize));
    figure("base", double(bench::peakKilobytes()) * 1024);

    ColorTextWidget widget(nullptr, "bench", syntaxText(), nullptr);
    widget.resize(1024, 768);
    widget.show();
    widget.setSyntaxHighlighting(true);
    app.processEvents();
    Display *display = x11Display();
    syncX(display);

    QElapsedTimer total;
    total.start();
    widget.setTextBytes(readFile(path)); // replaces the text and colours all of it
    widget.backingImage();
    app.processEvents();
    syncX(display);
    figure("load", bench::elapsedMs(total));
    figure("peak", double(bench::peakKilobytes()) * 1024);
    if (!editing)
        return 0;

    const int loadedLines = widget.lineCount();
    // Each key is undone (untimed) so the text stays the same. The edited line
    // stands in the middle of the view, as when typing.
    auto editMedian = [&](int line, int key, int ascii, int state, int rounds) {
        widget.setContentsPos(0, qMax(0, line - 10) * widget.lineHeight());
        widget.setCursorPosition(line, 8);
        widget.drawContents();
        app.processEvents();
        syncX(display);
        std::vector<double> times;
        for (int i = 0; i < rounds; ++i) {
            QElapsedTimer t;
            t.start();
            widget.handleKey(key, ascii, state);
            app.processEvents();
            syncX(display);
            times.push_back(bench::elapsedMs(t));
            widget.handleKey(TextKey::Backspace, 8, 0);
            app.processEvents();
        }
        if (widget.lineCount() != loadedLines)
            std::fprintf(stderr, "(line count now %d after editing line %d)\n", widget.lineCount(),
                         line);
        return bench::median(times);
    };
    const int rounds = 300;
    const int places[3] = {10, lineCount / 2, lineCount - 20};
    const char *const names[3] = {"top", "middle", "end"};
    for (int i = 0; i < 3; ++i) {
        const QByteArray feed = "feed " + QByteArray(names[i]);
        figure(feed.constData(),
               editMedian(places[i], TextKey::Return, 13, TextKey::ShiftButton, rounds));
        const QByteArray key = "char " + QByteArray(names[i]);
        figure(key.constData(), editMedian(places[i], 'X', 'x', 0, rounds));
    }
    figure("x11", display ? 1 : 0);

    figure("paint", bench::medianMs(100, [&] {
               widget.drawContents();
               widget.backingImage();
           }));
    return 0;
}

// QPlainTextEdit with the same rules: load, memory, a keystroke.
int runQt(QApplication &app, const QByteArray &kind, int lineCount)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("big.c"));
    if (!writeFixture(path, makeFixture(kind, lineCount))) {
        std::fprintf(stderr, "cannot write the fixture\n");
        return 1;
    }
    bench::resetPeak();
    QPlainTextEdit edit;
    edit.resize(1024, 768);
    QFont font(QStringLiteral("Courier"), 12);
    font.setStyleHint(QFont::TypeWriter);
    edit.setFont(font);
    CHighlighter highlighter(edit.document());
    edit.show();
    app.processEvents();
    Display *display = x11Display();
    syncX(display);

    QElapsedTimer total;
    total.start();
    edit.setPlainText(QString::fromLatin1(readFile(path)));
    edit.viewport()->repaint();
    app.processEvents();
    syncX(display);
    figure("load", bench::elapsedMs(total));
    figure("peak", double(bench::peakKilobytes()) * 1024);

    QTextCursor cursor(edit.document()->findBlockByNumber(lineCount / 2));
    cursor.movePosition(QTextCursor::Right, QTextCursor::MoveAnchor, 8);
    edit.setTextCursor(cursor);
    edit.centerCursor();
    edit.setFocus();
    app.processEvents();
    std::vector<double> times;
    for (int i = 0; i < 300; ++i) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
        QKeyEvent back(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
        QElapsedTimer t;
        t.start();
        QApplication::sendEvent(&edit, &press);
        app.processEvents();
        syncX(display);
        times.push_back(bench::elapsedMs(t));
        QApplication::sendEvent(&edit, &back);
        app.processEvents();
    }
    figure("char middle", bench::median(times));
    return 0;
}

// A text of short lines with one line of `bytes` bytes of words in the
// middle (blanks between words of 1 to 12 letters, as prose or a log).
QByteArray longLineText(int bytes)
{
    std::mt19937 random(7);
    QByteArray text;
    for (int i = 0; i < 20; ++i)
        text += "short line " + QByteArray::number(i) + " of the text around the long one\n";
    QByteArray line;
    line.reserve(bytes + 16);
    while (line.size() < bytes) {
        const int length = 1 + int(random() % 12);
        for (int k = 0; k < length; ++k)
            line += char('a' + random() % 26);
        line += ' ';
    }
    line.truncate(bytes);
    text += line + '\n';
    for (int i = 0; i < 20; ++i)
        text += "short line " + QByteArray::number(i + 21) + " after the long one\n";
    return text;
}

// Keystrokes in one long line: the median time of a typed character with its
// repaint, in the middle of the long line with wrap off and with Continuous
// wrap, and in a short line with wrap off. Each key is undone (untimed) by
// Backspace. Prints FIG lines.
int runLongLine(QApplication &app, int bytes)
{
    ColorTextWidget widget(nullptr, "bench", QStringLiteral(""), nullptr);
    widget.resize(1024, 768);
    widget.show();
    app.processEvents();
    Display *display = x11Display();
    syncX(display);
    widget.setTextBytes(longLineText(bytes));
    const int longLine = 20;
    // At most `rounds` keys, fewer once they have taken 5 s (at least 5).
    auto keyMedian = [&](int line, int col, int rounds) {
        widget.setCursorPosition(line, col);
        widget.ensureCharVisible(line, col);
        widget.drawContents();
        app.processEvents();
        syncX(display);
        std::vector<double> times;
        QElapsedTimer all;
        all.start();
        for (int i = 0; i < rounds && (i < 5 || all.elapsed() < 5000); ++i) {
            QElapsedTimer t;
            t.start();
            widget.handleKey('X', 'x', 0);
            app.processEvents();
            syncX(display);
            times.push_back(bench::elapsedMs(t));
            widget.handleKey(TextKey::Backspace, 8, 0);
            app.processEvents();
        }
        return bench::median(times);
    };
    const int middle = widget.lineLength(longLine) / 2;
    figure("short", keyMedian(5, 8, 300));
    figure("plain", keyMedian(longLine, middle, 300));
    widget.setWordWrapping(2);
    app.processEvents();
    figure("wrapped", keyMedian(longLine, middle, 300));
    figure("rows", widget.rowCountOf(longLine));
    figure("x11", display ? 1 : 0);
    return 0;
}

// Runs this program with the arguments and collects its FIG lines.
std::map<std::string, double> runChild(const char *self, const std::vector<std::string> &args)
{
    std::map<std::string, double> figures;
    std::vector<const char *> argv;
    for (const std::string &a : args)
        argv.push_back(a.c_str());
    QByteArray output;
    bench::childOutput(self, argv, &output);
    for (const QByteArray &line : output.split('\n')) {
        const QList<QByteArray> parts = line.split('\t');
        if (parts.size() == 3 && parts[0] == "FIG")
            figures[parts[1].toStdString()] = parts[2].toDouble();
    }
    return figures;
}

void figureLine(const std::string &name, const QString &ours, const QString &reference,
                double ratio, const char *target)
{
    bench::ratioLine(name.c_str(), ours.toUtf8(), reference.toUtf8(), ratio, target);
}

QString msText(double value, const char *prefix = "")
{
    return QString::fromLatin1(prefix) + QString::fromLatin1(bench::ms(value));
}

QString mbText(double bytes, const char *prefix = "")
{
    return QString::fromLatin1(prefix) + QString::number(bytes / 1048576.0, 'f', 1)
            + QStringLiteral(" MiB");
}

std::string sizeName(int lines)
{
    return lines % 1000000 == 0 ? std::to_string(lines / 1000000) + "M"
                                : std::to_string(lines / 1000) + "k";
}

// The long-line figures, each size in a process of its own.
int longLineFigures(const char *path)
{
    for (const int megabytes : {1, 10}) {
        const std::map<std::string, double> figures
                = runChild(path, {"--longline", std::to_string(megabytes * 1000000)});
        if (figures.empty()) {
            std::fprintf(stderr, "the long-line measurement failed at %d MB\n", megabytes);
            return 1;
        }
        const std::string size = std::to_string(megabytes) + " MB line";
        std::printf("one line of %d MB of words, %d rows with wrap%s\n", megabytes,
                    int(figures.at("rows")),
                    figures.at("x11") > 0 ? " (keys timed until the X server has the pixels)"
                                          : " (no X server)");
        figureLine("typed character in the middle of a " + size + ", Continuous wrap",
                   msText(figures.at("wrapped")), msText(figures.at("plain"), "wrap off "),
                   figures.at("wrapped") / figures.at("plain"), "<= 2.00x");
        figureLine("typed character in the middle of a " + size + ", wrap off",
                   msText(figures.at("plain")), msText(figures.at("short"), "short line "),
                   figures.at("plain") / figures.at("short"),
                   "the edit's cost, not the line's");
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    // A child: one measurement.
    if (argc == 3 && std::string(argv[1]) == "--longline") {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")
            && qEnvironmentVariableIsEmpty("DISPLAY"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        QApplication app(argc, argv);
        return runLongLine(app, QByteArray(argv[2]).toInt());
    }
    if (argc == 4
        && (std::string(argv[1]) == "--ours" || std::string(argv[1]) == "--load"
            || std::string(argv[1]) == "--qt")) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")
            && qEnvironmentVariableIsEmpty("DISPLAY"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        QApplication app(argc, argv);
        const QByteArray mode = argv[1];
        const QByteArray kind = argv[2];
        const int lines = QByteArray(argv[3]).toInt();
        if (mode == "--qt")
            return runQt(app, kind, lines);
        return runOurs(app, kind, lines, mode == "--ours");
    }

    const char *self = "/proc/self/exe";
    char path[4096];
    const ssize_t len = readlink(self, path, sizeof path - 1);
    if (len <= 0)
        return 1;
    path[len] = '\0';
    if (argc == 2 && std::string(argv[1]) == "longline")
        return longLineFigures(path);

    std::vector<int> sizes;
    for (int i = 1; i < argc; ++i)
        sizes.push_back(QByteArray(argv[i]).toInt());
    if (sizes.empty())
        sizes = {125000, 1000000, 2000000};

    const std::map<std::string, double> small = runChild(path, {"--ours", "realistic", "125000"});
    bool x11 = false;
    std::vector<std::pair<double, double>> peaks; // (file size, peak memory) per size
    for (const int lines : sizes) {
        const std::string n = sizeName(lines);
        const std::map<std::string, double> ours = lines == 125000
                ? small
                : runChild(path, {"--ours", "realistic", std::to_string(lines)});
        const std::map<std::string, double> qt
                = runChild(path, {"--qt", "realistic", std::to_string(lines)});
        if (ours.empty() || qt.empty()) {
            std::fprintf(stderr, "a measurement failed at %d lines\n", lines);
            return 1;
        }
        x11 = ours.at("x11") > 0;
        std::printf("realistic fixture, %d lines, %.1f MB%s\n", lines, ours.at("file") / 1e6,
                    x11 ? " (keys timed until the X server has the pixels)" : " (no X server)");
        figureLine("load + highlight + paint, " + n + " lines", msText(ours.at("load")),
                   msText(qt.at("load"), "QPlainTextEdit "), ours.at("load") / qt.at("load"),
                   "< 1500 ms at 1M; >= 5x faster than QPlainTextEdit");
        for (const char *where : {"top", "middle", "end"}) {
            const std::string key = std::string("feed ") + where;
            figureLine("line feed at the " + std::string(where) + ", " + n + " lines",
                       msText(ours.at(key)),
                       msText(small.at("feed end"), "line feed at the end of 125k "),
                       ours.at(key) / small.at("feed end"),
                       "< 1 ms; the same anywhere in any size");
        }
        for (const char *where : {"top", "middle", "end"}) {
            const std::string key = std::string("char ") + where;
            figureLine("typed character at the " + std::string(where) + ", " + n + " lines",
                       msText(ours.at(key)),
                       where == std::string("middle")
                               ? msText(qt.at("char middle"), "QPlainTextEdit ")
                               : QStringLiteral("-"),
                       where == std::string("middle") ? ours.at(key) / qt.at("char middle") : 0,
                       x11 ? "< 1 ms with the X server" : "< 1 ms");
        }
        // About 33 MiB fixed and 2.6 times the file was the mark to hold.
        const double mark = 33 * 1048576.0 + 2.6 * ours.at("file");
        figureLine("peak memory, " + n + " lines", mbText(ours.at("peak")),
                   mbText(mark, "33 MiB + 2.6x the file = "), ours.at("peak") / mark, "<= 1.00x");
        figureLine("peak memory against QPlainTextEdit, " + n + " lines", mbText(ours.at("peak")),
                   mbText(qt.at("peak"), "QPlainTextEdit "), ours.at("peak") / qt.at("peak"),
                   "< 1.00x");
        peaks.emplace_back(ours.at("file"), ours.at("peak"));
        figureLine("full viewport paint, " + n + " lines", msText(ours.at("paint")),
                   QStringLiteral("-"), 0, "< 5 ms");
    }

    // What each further byte of file costs, between the smallest and the largest size.
    if (peaks.size() >= 2 && peaks.back().first > peaks.front().first) {
        const double slope = (peaks.back().second - peaks.front().second)
                / (peaks.back().first - peaks.front().first);
        figureLine("memory per byte of file, " + sizeName(sizes.front()) + " to "
                           + sizeName(sizes.back()) + " lines",
                   QString::number(slope, 'f', 2) + QStringLiteral(" bytes"),
                   QStringLiteral("2.6 bytes"), slope / 2.6, "<= 1.00x");
    }

    // The repeated pattern against the realistic text, for loading.
    const std::map<std::string, double> pattern = runChild(path, {"--load", "pattern", "1000000"});
    const std::map<std::string, double> real = runChild(path, {"--load", "realistic", "1000000"});
    if (!pattern.empty() && !real.empty())
        figureLine("load, repeated 15-line pattern against realistic, 1M lines",
                   msText(pattern.at("load")), msText(real.at("load"), "realistic "),
                   pattern.at("load") / real.at("load"),
                   "the realistic figure is the one that counts");
    return longLineFigures(path);
}
