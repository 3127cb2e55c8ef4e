// Benchmark of find and replace, soft word wrap and bracket matching in the
// text widget, on the realistic C fixture of the text widget's benchmark
// (1,000,000 lines by default), each figure beside grep -n, sed or the widget
// without the feature, measured in the same run:
//  - Find of a word and of a regular expression that occur only on the last
//    line, from the top (case folded, as the dialog starts, and exact);
//  - Replace All of a word with 100,000 occurrences, and the undo of one;
//  - a keystroke with its repaint in the middle of the file, and a full
//    viewport paint, with Continuous wrap on;
//  - a cursor move beside an unmatched bracket at the top of the file;
//  - regular expressions with many starred atoms over a 17 MB line, forward
//    from its start and in reverse from its end, beside grep -E on that line.
// Run a Release build, under xvfb-run for the figures with an X server:
//   bench_search [lines]
#include "benchline.h"
#include "cfixture.h"

#include "common/x11display.h"
#include "textview/colortextwidget.h"
#include "textview/keys.h"
#include "textview/search.h"
#include "textview/textmodel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <X11/Xlib.h>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

const char *const lastWord = "quokka_sentinel";
const char *const replacedWord = "wombat";
const int replacements = 100000;

// Lets the widget paint and waits until the X server has the pixels.
void settle(QApplication &app)
{
    app.processEvents();
    if (Display *display = x11Display())
        XSync(display, False);
}

// The median wall time of a command run `rounds` times, its output thrown away.
double commandMs(const std::vector<std::string> &args, int rounds = 5)
{
    std::vector<double> times;
    for (int i = 0; i < rounds; ++i) {
        std::vector<char *> argv;
        for (const std::string &a : args)
            argv.push_back(const_cast<char *>(a.c_str()));
        argv.push_back(nullptr);
        QElapsedTimer t;
        t.start();
        const pid_t pid = fork();
        if (pid == 0) {
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, 1);
            execvp(argv[0], argv.data());
            _exit(255);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        times.push_back(bench::elapsedMs(t));
        if (!WIFEXITED(status) || WEXITSTATUS(status) > 1) {
            std::fprintf(stderr, "%s failed\n", args[0].c_str());
            return -1;
        }
    }
    return bench::median(times);
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush();
}

// The fixture with the first `count` occurrences of the words of the source
// maker's vocabulary that occur most, taken in turn, renamed to `word`.
QByteArray withOccurrences(QByteArray text, const QByteArray &word, int count)
{
    const char *const vocabulary[] = {"count", "value", "index", "total", "name",
                                      "entry", "state", "node",  "size",  "list"};
    int done = 0;
    for (const char *from : vocabulary) {
        const QByteArray f(from);
        qsizetype at = 0;
        QByteArray out;
        out.reserve(text.size() + count * 2);
        qsizetype copied = 0;
        while (done < count && (at = text.indexOf(f, at)) >= 0) {
            out.append(text.constData() + copied, at - copied);
            out.append(word);
            at += f.size();
            copied = at;
            ++done;
        }
        out.append(text.constData() + copied, text.size() - copied);
        text = std::move(out);
        if (done == count)
            break;
    }
    return text;
}

void figureLine(const QString &figure, const QString &ours, const QString &reference, double ratio,
                const char *target)
{
    bench::ratioLine(figure.toUtf8().constData(), ours.toUtf8(), reference.toUtf8(), ratio, target);
}

QString msText(double value, const QString &prefix = QString())
{
    return prefix + QString::fromLatin1(bench::ms(value));
}

// Expressions whose starred atoms all match the long run of a line that then
// ends differently, searched forward from the line's start and in reverse from
// its middle (where the search reads the line back from its end), each beside
// grep -E on a file of that line.
void longLineSearches(const QTemporaryDir &dir)
{
    const int run = 17000000;
    const int middle = run / 2;
    struct Case
    {
        const char *name;
        QByteArray pattern;
        QByteArray ending;
        QByteArray forward; // the hit, as "line.col+length" or "-"
        QByteArray reverse;
    };
    QByteArray stars59;
    for (int i = 0; i < 59; ++i)
        stars59 += "a*";
    const QByteArray whole = "0.0+" + QByteArray::number(run + 1);
    const QByteArray back = "0." + QByteArray::number(middle) + "+"
            + QByteArray::number(run + 1 - middle);
    const std::vector<Case> cases = {
            {"a* 59 times then c, a line of a then bc", stars59 + "c", "bc",
             "0." + QByteArray::number(run + 1) + "+1", "-"},
            {"a* 8 times then c, a line of a then c", "a*a*a*a*a*a*a*a*c", "c", whole, back},
            {"a*a*c, a line of a then c", "a*a*c", "c", whole, back},
    };
    auto hitText = [](const SearchHit &hit) {
        return hit.found() ? QByteArray::number(hit.line) + "." + QByteArray::number(hit.col) + "+"
                        + QByteArray::number(hit.length)
                           : QByteArray("-");
    };
    for (const Case &c : cases) {
        TextModel line;
        line.setText(QByteArray(run, 'a') + c.ending);
        const QString path = dir.filePath(QStringLiteral("long.txt"));
        if (!writeFile(path, line.line(0) + '\n')) {
            std::fprintf(stderr, "cannot write the long line\n");
            return;
        }
        const TextSearch search(QString::fromLatin1(c.pattern), true, true);
        const double grep = commandMs({"grep", "-E", c.pattern.toStdString(), path.toStdString()});
        for (const bool reverse : {false, true}) {
            SearchHit hit;
            const double ours = bench::medianMs(3, [&] {
                hit = reverse ? search.find(line, 0, middle, true) : search.find(line, 0, 0, false);
            });
            const QByteArray &want = reverse ? c.reverse : c.forward;
            if (hitText(hit) != want)
                std::fprintf(stderr, "(%s: found %s, not %s)\n", c.name, hitText(hit).constData(),
                             want.constData());
            figureLine(QStringLiteral("find %1 %2, %3 MB, %4")
                               .arg(QLatin1String(reverse ? "in reverse from the middle" : "forward"),
                                    QLatin1String(c.name))
                               .arg(line.line(0).size() / 1e6, 0, 'f', 0)
                               .arg(want == "-" ? QStringLiteral("no match there")
                                                : QStringLiteral("found")),
                       msText(ours), msText(grep, QStringLiteral("grep -E ")), ours / grep,
                       "< 500 ms");
        }
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int lineCount = argc > 1 ? QByteArray(argv[1]).toInt() : 1000000;

    // The fixture: the last line alone holds the searched word; a copy holds
    // the word to replace 100,000 times.
    QTemporaryDir dir;
    const QString findPath = dir.filePath(QStringLiteral("find.c"));
    const QString replacePath = dir.filePath(QStringLiteral("replace.c"));
    QByteArray source = SourceMaker(lineCount - 1).make();
    source += "int " + QByteArray(lastWord) + " = 1;";
    const QByteArray replaceSource = withOccurrences(source, replacedWord, replacements);
    if (source.count(lastWord) != 1 || replaceSource.count(replacedWord) != replacements
        || !writeFile(findPath, source) || !writeFile(replacePath, replaceSource)) {
        std::fprintf(stderr, "cannot make the fixtures\n");
        return 1;
    }
    std::printf("realistic fixture, %d lines, %.1f MB%s\n", lineCount, source.size() / 1e6,
                x11Display() ? " (timed until the X server has the pixels)" : " (no X server)");
    const std::string file = findPath.toStdString();

    ColorTextWidget widget(nullptr, "bench", syntaxText(), nullptr);
    widget.resize(1024, 768);
    widget.show();
    widget.setSyntaxHighlighting(true);
    settle(app);
    widget.setTextBytes(source);
    settle(app);

    // Find from the top to the last line.
    auto findMs = [&](const char *pattern, bool caseSensitive, bool regex) {
        std::vector<double> times;
        for (int i = 0; i < 5; ++i) {
            widget.model()->dropSelection(true);
            widget.setCursorPosition(0, 0);
            widget.ensureCharVisible(0, 0);
            settle(app);
            QElapsedTimer t;
            t.start();
            const int found = widget.searchText(QString::fromLatin1(pattern), 0, 0, false,
                                                caseSensitive, regex, false);
            settle(app);
            times.push_back(bench::elapsedMs(t));
            if (found != 0 || widget.cursorLine() != widget.lineCount() - 1)
                std::fprintf(stderr, "(%s not found on the last line)\n", pattern);
        }
        return bench::median(times);
    };
    const char *const regex = "quok+a_sen[a-z]*l";
    struct Find
    {
        const char *name;
        const char *pattern;
        bool caseSensitive;
        bool regex;
        std::vector<std::string> grep;
    };
    const std::vector<Find> finds = {
            {"word, case folded", lastWord, false, false, {"grep", "-n", "-i", lastWord, file}},
            {"word, exact case", lastWord, true, false, {"grep", "-n", lastWord, file}},
            {"regular expression, case folded",
             regex,
             false,
             true,
             {"grep", "-n", "-i", "-E", regex, file}},
            {"regular expression, exact case",
             regex,
             true,
             true,
             {"grep", "-n", "-E", regex, file}},
    };
    longLineSearches(dir);
    for (const Find &f : finds) {
        const double ours = findMs(f.pattern, f.caseSensitive, f.regex);
        const double grep = commandMs(f.grep);
        std::string command;
        for (size_t k = 0; k + 1 < f.grep.size(); ++k)
            command += f.grep[k] + " ";
        figureLine(QStringLiteral("find %1 on the last line, %2 lines")
                           .arg(QLatin1String(f.name))
                           .arg(lineCount),
                   msText(ours), msText(grep, QString::fromStdString(command)), ours / grep,
                   "< 150 ms; within 4x of grep -n");
    }

    // Replace All, then the undo of one replacement.
    widget.setTextBytes(replaceSource);
    settle(app);
    {
        ReplaceRequest request;
        request.pattern = QString::fromLatin1(replacedWord);
        request.replacement = QStringLiteral("kangaroo");
        request.direction = 2;
        QElapsedTimer t;
        t.start();
        widget.replaceWith(&request);
        settle(app);
        const double ours = bench::elapsedMs(t);
        const std::string script = std::string("s/") + replacedWord + "/kangaroo/g";
        const double sed = commandMs({"sed", script, replacePath.toStdString()});
        if (widget.textBytes().count("kangaroo") != replacements)
            std::fprintf(stderr, "(not every occurrence was replaced)\n");
        figureLine(QStringLiteral("replace all of a word with %1 occurrences, %2 lines")
                           .arg(replacements)
                           .arg(lineCount),
                   msText(ours), msText(sed, QStringLiteral("sed s///g ")), ours / sed,
                   "< 3000 ms");

        // The last replacement undone (and redone, untimed, for the next round).
        std::vector<double> undos;
        std::vector<double> repaints;
        for (int i = 0; i < 21; ++i) {
            QElapsedTimer u;
            u.start();
            widget.undoLast();
            undos.push_back(bench::elapsedMs(u));
            settle(app);
            repaints.push_back(bench::elapsedMs(u));
            widget.redoLast();
            settle(app);
        }
        figureLine(QStringLiteral("undo of one replacement, %1 lines").arg(lineCount),
                   msText(bench::median(undos)),
                   msText(bench::median(repaints), QStringLiteral("with the repaint ")),
                   bench::median(undos) / bench::median(repaints), "< 1 ms");
    }

    // Continuous wrap: a keystroke in the middle, and a full paint, beside the
    // same with wrap off. The window is narrow enough for many lines to wrap.
    widget.setTextBytes(source);
    widget.resize(400, 768);
    settle(app);
    auto keystrokeMs = [&](int line) {
        widget.setContentsPos(0, qMax(0, line - 10) * widget.lineHeight());
        widget.setCursorPosition(line, 8);
        widget.drawContents();
        settle(app);
        std::vector<double> times;
        for (int i = 0; i < 300; ++i) {
            QElapsedTimer t;
            t.start();
            widget.handleKey('X', 'x', 0);
            settle(app);
            times.push_back(bench::elapsedMs(t));
            widget.handleKey(TextKey::Backspace, 8, 0);
            settle(app);
        }
        return bench::median(times);
    };
    auto paintMs = [&] {
        return bench::medianMs(100, [&] {
            widget.drawContents();
            widget.backingImage();
        });
    };
    const int middle = lineCount / 2;
    const double keyPlain = keystrokeMs(middle);
    const double paintPlain = paintMs();
    widget.setWordWrapping(2);
    settle(app);
    const double keyWrapped = keystrokeMs(middle);
    const double paintWrapped = paintMs();
    int wrapped = 0;
    for (int l = middle - 10; l < middle + 30; ++l)
        wrapped += widget.rowCountOf(l) > 1 ? 1 : 0;
    std::printf("(%d of the 40 lines around the middle wrap at %d cells a row)\n", wrapped,
                widget.rowWidth());
    figureLine(QStringLiteral("keystroke with repaint in the middle, Continuous wrap, %1 lines")
                       .arg(lineCount),
               msText(keyWrapped), msText(keyPlain, QStringLiteral("wrap off ")),
               keyWrapped / keyPlain, "< 1 ms median");
    figureLine(QStringLiteral("full viewport paint, Continuous wrap, %1 lines").arg(lineCount),
               msText(paintWrapped), msText(paintPlain, QStringLiteral("wrap off ")),
               paintWrapped / paintPlain, "< 5 ms");
    widget.setWordWrapping(0);

    // Bracket matching: the cursor comes to stand after an opening bracket
    // that nothing closes, and the scan runs through the whole text.
    widget.setCursorPosition(0, 0);
    widget.insertText(QStringLiteral("("), true);
    widget.setParenMatching(true);
    std::vector<double> moves;
    for (int i = 0; i < 20; ++i) {
        widget.handleKey(TextKey::Home, 0, 0);
        settle(app);
        QElapsedTimer t;
        t.start();
        widget.handleKey(TextKey::Right, 0, 0);
        settle(app);
        moves.push_back(bench::elapsedMs(t));
    }
    if (widget.parenFound)
        std::fprintf(stderr, "(the bracket at the top found a partner)\n");
    const double grep = commandMs({"grep", "-c", "(", file});
    figureLine(QStringLiteral("cursor move beside an unmatched bracket at the top, %1 lines")
                       .arg(lineCount),
               msText(bench::median(moves)), msText(grep, QStringLiteral("grep -c ( ")),
               bench::median(moves) / grep, "< 16 ms");
    return 0;
}
