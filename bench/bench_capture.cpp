// Benchmark of the captured-command window under output floods, with the
// shipped generic module's captured-command syntax on:
//   - `seq 1 2000000` (about 15 MB in 2 million lines) and one 20 MB line
//     without a line feed, each run through /bin/sh in the window, timed from
//     the first byte in the pane to "--complete!" painted, with the worst
//     delay of a 10 ms repeating timer meanwhile and the memory it left;
//   - the same bytes appended chunk by chunk (4095 bytes, one chunk per
//     event-loop turn, as the window reads them) to Qt's QPlainTextEdit with
//     an equivalent QSyntaxHighlighter, in the same program, for comparison;
//   - the cost of one appended chunk in an empty pane and in a pane of two
//     million lines, and the paints per event-loop turn and per display frame.
// Run it on a Release build:
//     QT_QPA_PLATFORM=offscreen ./bench_capture [qt-cap-seconds]
// QPlainTextEdit stops after qt-cap-seconds (default 120) of each flood; its
// figure is then marked incomplete. BENCH_SKIP_QT=1 skips it, BENCH_SKIP_LINE=1
// the 20 MB line.
#include "benchline.h"
#include "capturedsyntax.h"

#include "capture/capturedialog.h"
#include "common/globals.h"
#include "common/pixmaps.h"
#include "modules/module.h"
#include "textview/colortextwidget.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

const int chunkSize = 4095; // what the window reads per turn

qint64 rssKilobytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> lines = status.readAll().split('\n');
    for (const QByteArray &line : lines) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

double ms(qint64 nanoseconds)
{
    return double(nanoseconds) / 1e6;
}

QByteArray seqBytes(int count)
{
    QByteArray out;
    out.reserve(qsizetype(count) * 8);
    for (int i = 1; i <= count; ++i) {
        out.append(QByteArray::number(i));
        out.append('\n');
    }
    return out;
}

// Measures the worst gap between the ticks of a 10 ms repeating timer.
class TickWatch
{
public:
    TickWatch()
    {
        timer.setInterval(10);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            const qint64 now = clock.nsecsElapsed();
            worst = std::max(worst, now - last);
            last = now;
        });
    }
    void start()
    {
        worst = 0;
        clock.start();
        last = 0;
        timer.start();
    }
    // The worst delay beyond the 10 ms interval, in ms.
    double stop()
    {
        timer.stop();
        worst = std::max(worst, clock.nsecsElapsed() - last);
        return std::max(0.0, ms(worst) - 10.0);
    }

private:
    QTimer timer;
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 worst = 0;
};

struct Flood
{
    double shownMs = 0; // first byte to "--complete!" painted
    double worstDelayMs = 0;
    qint64 memoryKb = 0; // resident memory the run left
    qint64 paneBytes = 0;
    int appends = 0;
    int paints = 0;
    bool complete = false;
};

// One command in the window, timed from its first byte in the pane to the
// paint that shows "--complete!".
Flood runInWindow(CaptureDialog &dialog, const QString &command)
{
    Flood result;
    ColorTextWidget *pane = dialog.outputPane();
    dialog.clearPressed();
    QCoreApplication::processEvents();
    const qint64 before = rssKilobytes();

    QElapsedTimer clock;
    TickWatch ticks;
    bool started = false;
    bool completeSeen = false;
    QEventLoop loop;
    const auto connection = QObject::connect(pane, &ColorTextWidget::textChanged, [&] {
        const int lines = pane->lineCount();
        if (!started && (lines > 3 || (lines == 3 && pane->lineLength(2) > 0))) {
            started = true;
            clock.start();
            ticks.start();
        }
        if (started)
            ++result.appends;
        // Output without a final line feed ends on the marker's line.
        if (lines >= 2 && pane->lineLength(lines - 1) == 0
            && pane->model()->lineView(lines - 2).endsWith("--complete!"))
            completeSeen = true;
    });
    struct PaintWatch : QObject
    {
        std::function<void()> onPaint;
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::Paint)
                onPaint();
            return false;
        }
    } watch;
    watch.onPaint = [&] {
        if (!started)
            return;
        ++result.paints;
        if (completeSeen && !result.complete) {
            pane->backingImage(); // composes what this paint shows
            result.shownMs = ms(clock.nsecsElapsed());
            result.worstDelayMs = ticks.stop();
            result.complete = true;
            QTimer::singleShot(0, &loop, &QEventLoop::quit);
        }
    };
    pane->viewport()->installEventFilter(&watch);
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
    guard.start(600000);

    QTemporaryDir dir;
    dialog.runInDirectory(dir.path(), command, QString(), QStringLiteral("Flood"), QString(),
                          false);
    loop.exec();
    QObject::disconnect(connection);
    pane->viewport()->removeEventFilter(&watch);
    QCoreApplication::processEvents();
    result.memoryKb = rssKilobytes() - before;
    qint64 bytes = pane->lineCount() - 1;
    for (int i = 0; i < pane->lineCount(); ++i)
        bytes += pane->lineLength(i);
    result.paneBytes = bytes;
    return result;
}

// The same bytes appended to QPlainTextEdit, one chunk per event-loop turn;
// stops after capMs (complete is then false).
Flood runInPlainTextEdit(const QByteArray &bytes, double capMs)
{
    Flood result;
    const qint64 before = rssKilobytes();
    QPlainTextEdit edit;
    edit.resize(600, 330);
    QFont font(QStringLiteral("Clean"), 12);
    font.setStyleHint(QFont::TypeWriter);
    edit.setFont(font);
    edit.setReadOnly(true);
    CapturedHighlighter highlighter(edit.document());
    edit.show();
    QCoreApplication::processEvents();

    QElapsedTimer clock;
    clock.start();
    qint64 worst = 0;
    qint64 done = 0;
    while (done < bytes.size()) {
        const qint64 turn = clock.nsecsElapsed();
        const qsizetype n = std::min<qsizetype>(chunkSize, bytes.size() - done);
        edit.moveCursor(QTextCursor::End);
        edit.insertPlainText(QString::fromLatin1(bytes.constData() + done, n));
        done += n;
        ++result.appends;
        QCoreApplication::processEvents();
        worst = std::max(worst, clock.nsecsElapsed() - turn);
        if (ms(clock.nsecsElapsed()) > capMs)
            break;
    }
    edit.moveCursor(QTextCursor::End);
    edit.insertPlainText(QStringLiteral("--complete!\n"));
    edit.viewport()->repaint();
    result.shownMs = ms(clock.nsecsElapsed());
    result.worstDelayMs = ms(worst);
    result.complete = done == bytes.size();
    result.paneBytes = done;
    result.memoryKb = rssKilobytes() - before;
    return result;
}

// The cost of one appended chunk with its paint, in the full pane and in a
// fresh one set up alike, taken in turns so that both see the same load.
std::pair<double, double> appendCostsMs(ColorTextWidget *full, const QString &syntax, int samples)
{
    ColorTextWidget fresh(nullptr, "fresh", QStringLiteral(""), nullptr);
    fresh.setReadOnly(true);
    fresh.setEditorFont(QStringLiteral("Clean"), 12, 2);
    fresh.setSyntaxHighlighting(true);
    fresh.setSyntax(syntax);
    fresh.resize(full->size());
    fresh.show();
    QCoreApplication::processEvents();
    const QString text = QString::fromLatin1(seqBytes(700).right(chunkSize));
    auto once = [&](ColorTextWidget *pane) {
        QElapsedTimer t;
        t.start();
        pane->appendText(text);
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        return ms(t.nsecsElapsed());
    };
    std::vector<double> fullTimes;
    std::vector<double> freshTimes;
    for (int i = 0; i < samples; ++i) {
        fullTimes.push_back(once(full));
        freshTimes.push_back(once(&fresh));
    }
    return {bench::median(fullTimes), bench::median(freshTimes)};
}

void figure(const char *name, const QString &ours, const QString &reference, const QString &ratio,
            const char *target)
{
    // Timed inside the program, not from the user's input to the screen.
    std::printf("BENCH\tin-process: %s\t%s\t%s\t%s\t%s\n", name, qPrintable(ours), qPrintable(reference),
                qPrintable(ratio), target);
}

QString msText(double value)
{
    return QString::asprintf("%.1f ms", value);
}

QString ratioText(double ours, double reference)
{
    return reference > 0 ? QString::asprintf("%.2fx", ours / reference) : QStringLiteral("-");
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const double capMs = (argc > 1 ? QByteArray(argv[1]).toDouble() : 120.0) * 1000;
    pixmaps = new Pixmaps(9973);
    modulePath = QStringLiteral(VELMORAND_SOURCE_DIR "/modules/:");
    Module module(nullptr);
    if (!module.load(QStringLiteral("generic"))) {
        std::fprintf(stderr, "bench_capture: the generic module cannot be loaded\n");
        return 1;
    }

    currentModule = &module;
    CaptureDialog dialog(nullptr);
    dialog.show();
    QCoreApplication::processEvents();

    // Two million lines.
    const Flood seq = runInWindow(dialog, QStringLiteral("seq 1 2000000"));
    const QByteArray seqData = seqBytes(2000000);
    std::printf("seq 1 2000000: %.1f MB in %d appends, %d paints; pane holds %lld bytes%s\n",
                double(seqData.size()) / 1e6, seq.appends, seq.paints,
                static_cast<long long>(seq.paneBytes), seq.complete ? "" : " (INCOMPLETE)");

    // Appending at the end of that pane, and of an empty one.
    const auto [lastChunk, firstChunk]
            = appendCostsMs(dialog.outputPane(), module.capturedSyntax(), 400);
    dialog.clearPressed();
    QCoreApplication::processEvents();

    // One 20 MB line.
    const int lineBytes = 20000000;
    Flood line;
    if (qEnvironmentVariableIsEmpty("BENCH_SKIP_LINE"))
        line = runInWindow(dialog,
                           QStringLiteral("head -c %1 /dev/zero | tr '\\000' x").arg(lineBytes));
    std::printf("one 20 MB line: %d appends, %d paints; pane holds %lld bytes%s\n", line.appends,
                line.paints, static_cast<long long>(line.paneBytes),
                line.complete ? "" : " (INCOMPLETE)");
    dialog.clearPressed();
    QCoreApplication::processEvents();

    // Qt's widget gets the cap (BENCH_SKIP_QT: none at all).
    const bool skipQt = !qEnvironmentVariableIsEmpty("BENCH_SKIP_QT");
    const Flood qtSeq = runInPlainTextEdit(seqData, skipQt ? 0 : capMs);
    std::printf("QPlainTextEdit, seq: %.1f ms for %lld of %lld bytes%s\n", qtSeq.shownMs,
                static_cast<long long>(qtSeq.paneBytes), static_cast<long long>(seqData.size()),
                qtSeq.complete ? "" : " (stopped at the cap)");
    const Flood qtLine = runInPlainTextEdit(QByteArray(lineBytes, 'x'), skipQt ? 0 : capMs);
    std::printf("QPlainTextEdit, 20 MB line: %.1f ms for %lld of %d bytes%s\n", qtLine.shownMs,
                static_cast<long long>(qtLine.paneBytes), lineBytes,
                qtLine.complete ? "" : " (stopped at the cap)");

    auto qtTime = [](const Flood &f) {
        return QStringLiteral("QPlainTextEdit ") + msText(f.shownMs)
                + (f.complete ? QString()
                              : QString::asprintf(" (stopped after %.2f MB)",
                                                  double(f.paneBytes) / 1048576));
    };
    figure("seq 1 2000000, first byte to --complete! painted", msText(seq.shownMs), qtTime(qtSeq),
           ratioText(seq.shownMs, qtSeq.shownMs),
           "< 1500 ms; <= 0.2x (>= 5x faster than QPlainTextEdit)");
    figure("memory after the seq flood", QString::asprintf("%.1f MB", double(seq.memoryKb) / 1024),
           QString::asprintf("output %.1f MB", double(seqData.size()) / 1048576),
           ratioText(double(seq.memoryKb) * 1024, double(seqData.size())), "< 4x");
    figure("worst event-loop delay, seq flood", msText(seq.worstDelayMs),
           QStringLiteral("QPlainTextEdit ") + msText(qtSeq.worstDelayMs),
           ratioText(seq.worstDelayMs, qtSeq.worstDelayMs), "< 50 ms");
    figure("append one chunk to a 2M-line pane", QString::asprintf("%.3f ms", lastChunk),
           QString::asprintf("fresh pane %.3f ms", firstChunk), ratioText(lastChunk, firstChunk),
           "about 1x (amortised O(1))");
    figure("paints per appended chunk, seq flood", QString::asprintf("%d paints", seq.paints),
           QString::asprintf("%d appends", seq.appends), ratioText(seq.paints, seq.appends),
           "<= 1x (at most one per turn)");
    // A display frame: about 16 ms at 60 Hz; the last one shows the end.
    const double frames = seq.shownMs / 16 + 1;
    figure("paints per display frame, seq flood", QString::asprintf("%d paints", seq.paints),
           QString::asprintf("%.0f frames of 16 ms", frames), ratioText(seq.paints, frames),
           "<= 1x (at most one per frame)");
    figure("one 20 MB line, first byte to --complete! painted", msText(line.shownMs), qtTime(qtLine),
           ratioText(line.shownMs, qtLine.shownMs), "no target; faster than QPlainTextEdit");
    figure("worst event-loop delay, 20 MB line", msText(line.worstDelayMs),
           QStringLiteral("QPlainTextEdit ") + msText(qtLine.worstDelayMs),
           ratioText(line.worstDelayMs, qtLine.worstDelayMs), "< 50 ms");
    figure("memory after the 20 MB line",
           QString::asprintf("%.1f MB", double(line.memoryKb) / 1024),
           QString::asprintf("output %.1f MB", double(lineBytes) / 1048576),
           ratioText(double(line.memoryKb) * 1024, double(lineBytes)), "< 4x");
    return 0;
}
