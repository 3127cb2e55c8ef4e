// End-to-end benchmark of an output flood in the captured-command window, as a
// user sees it on a real X server (run it under Xvfb on the xcb platform).
// The program starts as a user starts it (e2eapp.h) with the project "bench":
// the shipped generic module, and in the root an executable "flood" holding
// `exec seq 1 2000000` (about 15 MB in 2 million lines), whose default action
// runs it captured.
// Timed: from the second press of a double click on the row of "flood", sent
// through XTest, to the first frame on the X server after which the output
// pane's pixels no longer change once "--complete!" has been appended, that
// is the frame that shows "--complete!" (the pane is then checked to show the
// end of its text). Frames are copies of the pane's area taken after each
// Damage event, at most one per 2 ms (xdriver.h). The window starts hidden and
// empty in each round (its "Hide Dialog"), so the time holds the queue's
// delay, /bin/sh, showing the window and the whole flood. Also measured: the
// worst lateness of a 10 ms timer in the program's event loop from the
// double click to the end of the output.
// Beside it, in the same rounds: peer_flood (QProcess and QPlainTextEdit, see
// there), from a click in its text area to its last frame, measured the same
// way, with the same lateness timer; and `seq 1 2000000 | cat` as the floor.
//   bench_e2e_flood [lines]
// BENCH_E2E_ROUNDS (default 3) rounds follow a warm-up round;
// BENCH_SKIP_QT=1 leaves out the peer.
#include "benchline.h"
#include "e2eapp.h"

#include "capture/capturedialog.h"
#include "textview/colortextwidget.h"
#include "textview/textmodel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include "xdriver.h"

#include <sys/stat.h>

namespace {

// The worst lateness of a 10 ms timer in the main thread while on.
struct Lateness
{
    QElapsedTimer clock;
    qint64 last = -1;
    std::atomic<bool> on{false};
    std::atomic<long long> worstNs{0};

    void tick()
    {
        if (!on) {
            last = -1;
            return;
        }
        const qint64 now = clock.nsecsElapsed();
        if (last >= 0 && now - last - 10000000 > worstNs)
            worstNs = now - last - 10000000;
        last = now;
    }
};

struct Round
{
    double shownMs = -1;
    double worstDelayMs = -1;
};

} // namespace

int main(int argc, char **argv)
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const int count = argc > 1 ? std::atoi(argv[1]) : 2000000;
    const int rounds = e2e::environmentNumber("BENCH_E2E_ROUNDS", 3);
    const bool withPeer = qEnvironmentVariableIsEmpty("BENCH_SKIP_QT");
    e2e::Workbench bench;
    const QByteArray root = QFile::encodeName(bench.projectRoot());
    const std::string script
            = bench.addFile("flood", "#!/bin/sh\nexec seq 1 " + QByteArray::number(count) + "\n");
    if (script.empty() || chmod(script.c_str(), 0755) != 0)
        return 1;

    return bench.run([&]() -> int {
        xbench::XDriver x;
        if (!x.ok()) {
            std::fprintf(stderr, "bench_e2e_flood: %s\n", x.problem.c_str());
            return 1;
        }
        Lateness lateness;
        std::atomic<bool> complete{false};
        QTimer *ticks = nullptr;
        CaptureDialog *dialog = nullptr;
        Window window = 0;
        int rowX = 0, rowY = 0;
        bool found = false;
        e2e::inMain([&] {
            dialog = NavShell::captureDialog();
            ColorTextWidget *pane = dialog->outputPane();
            QObject::connect(pane, &ColorTextWidget::textChanged, pane, [&, pane] {
                const int lines = pane->lineCount();
                if (!complete && lines >= 2 && pane->lineLength(lines - 1) == 0
                    && pane->model()->lineView(lines - 2).endsWith("--complete!")) {
                    lateness.on = false;
                    complete = true;
                }
            });
            lateness.clock.start();
            ticks = new QTimer;
            ticks->setTimerType(Qt::PreciseTimer);
            QObject::connect(ticks, &QTimer::timeout, [&] { lateness.tick(); });
            ticks->start(10);
            window = Window(dialog->winId());
            found = e2e::Workbench::rowOnScreen(QStringLiteral("bench/flood"), rowX, rowY);
        });
        if (!found) {
            std::fprintf(stderr, "bench_e2e_flood: no row for the flood script\n");
            return 1;
        }
        x.minGrabMs = 2;
        xbench::Rect paneArea; // learnt in the warm-up round

        auto ours = [&]() -> Round {
            Round round;
            e2e::inMain([&] { dialog->closePressed(); });
            xbench::sleepMs(300);
            complete = false;
            lateness.worstNs = 0;
            x.watch(window, paneArea);
            lateness.on = true;
            const double start = x.doubleClick(rowX, rowY);
            if (!x.waitFor([&] { return complete.load(); }, 600000)) {
                std::fprintf(stderr, "bench_e2e_flood: no --complete! in the pane\n");
                return round;
            }
            x.settle(300, 30000);
            round.shownMs = x.lastFrameTime(start) - start;
            round.worstDelayMs = double(lateness.worstNs) / 1e6;
            bool atEnd = false;
            e2e::inMain([&] {
                ColorTextWidget *pane = dialog->outputPane();
                atEnd = pane->contentsY() + pane->visibleHeight() >= pane->contentsHeight();
                const QPoint at = pane->viewport()->mapTo(dialog, QPoint(0, 0));
                paneArea = {at.x(), at.y(), pane->viewport()->width(),
                            pane->viewport()->height()};
            });
            std::printf("ours: %.1f ms to --complete! on screen, worst event-loop delay %.1f ms, "
                        "%d copies, %zu frames%s\n",
                        round.shownMs, round.worstDelayMs, x.grabs, x.frames.size(),
                        atEnd ? "" : " (the pane does NOT show the end)");
            if (!qEnvironmentVariableIsEmpty("BENCH_E2E_SNAP"))
                x.saveLast(qgetenv("BENCH_E2E_SNAP").toStdString() + "/flood-ours.ppm");
            x.grabs = 0;
            x.unwatch();
            return round;
        };

        const std::string peerProgram = BENCH_BINARY_DIR "/peer_flood";
        auto peer = [&]() -> Round {
            Round round;
            xbench::PeerProgram program;
            if (!program.start(x, {peerProgram, root.toStdString(), "./flood",
                                   std::to_string(paneArea.w), std::to_string(paneArea.h)})) {
                std::fprintf(stderr, "bench_e2e_flood: the peer did not start\n");
                return round;
            }
            const double start = program.click(x);
            std::string rest;
            if (!xbench::waitLine(x, program.program, "DONE ", rest, 600000)) {
                std::fprintf(stderr, "bench_e2e_flood: the peer did not finish\n");
                x.unwatch();
                return round;
            }
            x.settle(300, 30000);
            round.shownMs = x.lastFrameTime(start) - start;
            round.worstDelayMs = std::atof(rest.c_str());
            std::printf("peer: %.1f ms to its last line on screen, worst event-loop delay %.1f ms, "
                        "%d copies, %zu frames\n",
                        round.shownMs, round.worstDelayMs, x.grabs, x.frames.size());
            if (!qEnvironmentVariableIsEmpty("BENCH_E2E_SNAP"))
                x.saveLast(qgetenv("BENCH_E2E_SNAP").toStdString() + "/flood-peer.ppm");
            x.grabs = 0;
            x.unwatch();
            return round;
        };

        std::printf("warm-up round\n");
        ours();
        if (withPeer)
            peer();
        std::vector<Round> oursRounds, peerRounds;
        for (int i = 0; i < rounds; ++i) {
            std::printf("round %d\n", i + 1);
            oursRounds.push_back(ours());
            if (withPeer)
                peerRounds.push_back(peer());
        }
        const std::string pipeline = "cd '" + root.toStdString() + "' && ./flood | cat";
        const double floorMs = bench::commandMs({"/bin/sh", "-c", pipeline.c_str()}, 5);
        e2e::inMain([&] {
            delete ticks;
            dialog->closePressed();
        });

        const double shown = bench::medianOf(oursRounds, &Round::shownMs);
        const double peerShown = bench::medianOf(peerRounds, &Round::shownMs);
        const QByteArray lines = QByteArray::number(count);
        bench::timeLine(QByteArray("flood e2e: double click to --complete! on screen, seq 1 " + lines)
                                .constData(),
                        shown, "QProcess+QPlainTextEdit", peerShown,
                        "< 1000 ms; <= 0.1x the QPlainTextEdit program");
        bench::timeLine("flood e2e: the same beside its floor", shown, "seq | cat", floorMs,
                        "(floor: the output alone)");
        bench::timeLine("flood e2e: worst event-loop delay",
                        bench::medianOf(oursRounds, &Round::worstDelayMs), "QProcess+QPlainTextEdit",
                        bench::medianOf(peerRounds, &Round::worstDelayMs), "< 50 ms");
        return shown > 0 ? 0 : 1;
    });
}
