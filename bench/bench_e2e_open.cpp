// End-to-end benchmark of opening a large C file in the editor, as a user sees
// it on a real X server (run it under Xvfb on the xcb platform). The program
// starts as a user starts it (e2eapp.h) with the project "bench": the shipped
// generic module and, in the root, big.c, the 1,000,000-line C file of
// cfixture.h (about 40 MB).
// Timed: from the second press of a double click on the row of big.c, sent
// through XTest, to the first frame on the X server after which the text area
// of the new editor window no longer changes once the file is loaded: the
// first frame that shows the file coloured (the frame is checked to hold
// coloured pixels). Frames are copies of the text area taken after each
// Damage event of the window (xdriver.h), watched from its creation on. Each
// round opens the file in a new window; the window is closed after it.
// Beside it, measured the same way in the same rounds: vim in xterm (80 x 24,
// vim's own defaults: syntax colouring on), from the Return that ends
// ":e big.c" in a running vim to its last frame showing the file, and the Qt
// probe (peer_open: QPlainTextEdit with an equivalent highlighter), from a
// click in its text area to its last frame.
//   bench_e2e_open [lines]
// BENCH_E2E_ROUNDS (default 3) rounds follow a warm-up round; BENCH_SKIP_QT=1
// leaves out the Qt probe; vim is left out, with a note, when vim or xterm is
// not installed.
#include "benchline.h"
#include "cfixture.h"
#include "e2eapp.h"

#include <QApplication>
#include <QTimer>

#include "xdriver.h"

namespace {

struct Round
{
    double ours = -1;
    double vim = -1;
    double qt = -1;
};

void snap(xbench::XDriver &x, const char *name)
{
    if (!qEnvironmentVariableIsEmpty("BENCH_E2E_SNAP"))
        x.saveLast(qgetenv("BENCH_E2E_SNAP").toStdString() + "/" + name + ".ppm");
}

} // namespace

int main(int argc, char **argv)
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const int lineCount = argc > 1 ? std::atoi(argv[1]) : 1000000;
    const int rounds = e2e::environmentNumber("BENCH_E2E_ROUNDS", 3);
    const bool withQt = qEnvironmentVariableIsEmpty("BENCH_SKIP_QT");
    const bool withVim = xbench::onPath("vim") && xbench::onPath("xterm");
    if (!withVim)
        std::printf("note: vim or xterm is not installed; vim in xterm is left out\n");
    e2e::Workbench bench;
    const std::string root = QFile::encodeName(bench.projectRoot()).toStdString();
    const QByteArray source = makePattern(lineCount);
    const std::string path = bench.addFile("big.c", source);
    if (path.empty())
        return 1;
    std::printf("fixture: %d lines, %.1f MB\n", lineCount, double(source.size()) / 1e6);
    const std::string vimHome = bench.peerHome();

    return bench.run([&]() -> int {
        xbench::XDriver x;
        if (!x.ok()) {
            std::fprintf(stderr, "bench_e2e_open: %s\n", x.problem.c_str());
            return 1;
        }
        int rowX = 0, rowY = 0;
        bool found = false;
        e2e::inMain([&] {
            found = e2e::Workbench::rowOnScreen(QStringLiteral("bench/big.c"), rowX, rowY);
        });
        if (!found) {
            std::fprintf(stderr, "bench_e2e_open: no row for big.c\n");
            return 1;
        }
        xbench::Rect textArea; // learnt in the warm-up round

        auto ours = [&]() -> double {
            e2e::inMain([] { e2e::Workbench::closeEditors(); });
            x.settle(200, 2000);
            x.unwatch();
            x.created.clear();
            const double start = x.doubleClick(rowX, rowY);
            // The editor's window: the first sizeable one made after the click.
            Window window = 0;
            x.waitFor(
                    [&] {
                        for (Window w : x.created) {
                            XWindowAttributes a{};
                            if (XGetWindowAttributes(x.display, w, &a) && !a.override_redirect
                                && a.width >= 200 && a.height >= 100) {
                                window = w;
                                return true;
                            }
                        }
                        x.created.clear();
                        return false;
                    },
                    60000);
            if (!window) {
                std::fprintf(stderr, "bench_e2e_open: no editor window\n");
                return -1;
            }
            x.watch(window, textArea);
            std::atomic<bool> loaded{false};
            while (!loaded && xbench::nowMs() - start < 600000) {
                e2e::postMain([&loaded, lineCount] {
                    QuorShell *shell = e2e::Workbench::editor();
                    if (shell && shell->textWidget()->lineCount() == lineCount + 1)
                        loaded = true;
                });
                x.pump(50);
            }
            x.settle(300, 30000);
            const double shown = x.lastFrameTime(start) - start;
            QRect area;
            e2e::inMain([&] { area = e2e::Workbench::textArea(e2e::Workbench::editor()); });
            textArea = {area.x(), area.y(), area.width(), area.height()};
            std::printf("ours: %.1f ms to the first coloured frame (%ld coloured pixels)\n", shown,
                        x.colouredPixels());
            snap(x, "open-ours");
            x.unwatch();
            return shown;
        };

        auto vim = [&]() -> double {
            xbench::VimInXterm peer;
            if (!peer.start(x, root, vimHome, {})) {
                std::fprintf(stderr, "bench_e2e_open: vim in xterm did not come up\n");
                return -1;
            }
            x.focus(peer.window);
            x.type(":e " + path);
            x.settle(200, 5000);
            const double start = x.key(XK_Return);
            x.release(XK_Return);
            x.settle(500, 600000, [&] {
                return peer.busy() || x.lastFrameTime(start) < 0;
            });
            const double shown = x.lastFrameTime(start) - start;
            std::printf("vim in xterm: %.1f ms to its frame showing the file (%ld coloured "
                        "pixels)\n",
                        shown, x.colouredPixels());
            snap(x, "open-vim");
            x.unwatch();
            peer.stop();
            return shown;
        };

        const std::string probe = BENCH_BINARY_DIR "/peer_open";
        auto qt = [&]() -> double {
            xbench::PeerProgram program;
            if (!program.start(x, {probe, path, std::to_string(textArea.w),
                                   std::to_string(textArea.h)})) {
                std::fprintf(stderr, "bench_e2e_open: the Qt probe did not start\n");
                return -1;
            }
            const double start = program.click(x);
            std::string rest;
            if (!xbench::waitLine(x, program.program, "DONE", rest, 600000)) {
                std::fprintf(stderr, "bench_e2e_open: the Qt probe did not finish\n");
                x.unwatch();
                return -1;
            }
            x.settle(300, 30000);
            const double shown = x.lastFrameTime(start) - start;
            std::printf("Qt probe: %.1f ms to its frame showing the file (%ld coloured pixels)\n",
                        shown, x.colouredPixels());
            snap(x, "open-qt");
            x.unwatch();
            return shown;
        };

        std::printf("warm-up round\n");
        ours();
        if (withVim)
            vim();
        std::vector<Round> results;
        for (int i = 0; i < rounds; ++i) {
            std::printf("round %d\n", i + 1);
            Round round;
            round.ours = ours();
            if (withVim)
                round.vim = vim();
            if (withQt)
                round.qt = qt();
            results.push_back(round);
        }
        e2e::inMain([] { e2e::Workbench::closeEditors(); });

        const double shown = bench::medianOf(results, &Round::ours);
        const QByteArray figure = "open e2e: double click to first coloured frame, "
                + QByteArray::number(lineCount) + "-line C file";
        bench::timeLine(figure.constData(), shown,
                        "vim in xterm (:e)", bench::medianOf(results, &Round::vim), "<= 1x vim in xterm");
        bench::timeLine("open e2e: the same beside the Qt probe", shown, "QPlainTextEdit",
                        bench::medianOf(results, &Round::qt), "faster than QPlainTextEdit");
        return shown > 0 ? 0 : 1;
    });
}
