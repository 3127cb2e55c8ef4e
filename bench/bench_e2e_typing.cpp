// End-to-end benchmark of typing in a large file in the editor, as a user sees
// it on a real X server (run it under Xvfb on the xcb platform). The program
// starts as a user starts it (e2eapp.h) with the project "bench" (the shipped
// generic module; in the root big.c, the 1,000,000-line C file of cfixture.h),
// and big.c is opened with a double click on its row; the editor keeps its
// default preferences, so crash backups are on. The cursor is put at column
// 10 of line 500,006 (the text around it in view) and the window is given the
// keyboard.
// Timed, for each of a few hundred keys: from the press of the key, sent
// through XTest, to the first copy of the editor's text area on the X server
// whose pixels differ from those before the key (copies are taken after each
// Damage event, xdriver.h); the key is let go after that and the next one
// follows once the window has been still for 30 ms (and a random 0-20 ms
// more). The keys are "x" and BackSpace in turn, so that the line keeps its
// length: a line typed on and on would leave the other lines behind and, once
// the view only scrolls it along, show the same pixels after a key as before.
// Given: median, 90th and 99th percentile and maximum, and the CPU time per
// key of the program (all its threads but the benchmark's own) and of the X
// server, over the whole run of keys.
// Beside it, measured the same way: vim in xterm (vim's own defaults, so its
// swap file is on) on the same file at the same place, in insert mode, with
// the CPU time of vim and xterm.
//   bench_e2e_typing [lines]
// BENCH_E2E_KEYS (default 300) keys each; vim is left out, with a note, when
// vim or xterm is not installed.
#include "benchline.h"
#include "cfixture.h"
#include "e2eapp.h"

#include <QApplication>
#include <QTimer>

#include "xdriver.h"

#include "e2eeditor.h"

#include <random>

namespace {

struct Typing
{
    std::vector<double> latencies;
    double cpuPerKeyMs = -1;
    double serverPerKeyMs = -1;
    int missed = 0;
};

// Types `keys` keys, "x" and BackSpace in turn, into the window that has the
// keyboard and watches the area x watches; cpu gives the CPU time of the
// program typed into.
Typing typeKeys(xbench::XDriver &x, int keys, const std::function<double()> &cpu)
{
    Typing result;
    std::mt19937 random(4711);
    const pid_t server = xbench::xServerPid();
    x.settle(200, 5000);
    const double cpuBefore = cpu();
    const double serverBefore = server ? xbench::cpuMs(server) : 0;
    for (int i = 0; i < keys; ++i) {
        const KeySym symbol = i % 2 ? XK_BackSpace : XK_x;
        const uint64_t before = x.currentHash();
        const double start = x.key(symbol);
        x.waitFor([&] { return x.firstChangeAfter(start, before) >= 0; }, 5000);
        const double changed = x.firstChangeAfter(start, before);
        x.release(symbol);
        if (changed < 0)
            ++result.missed;
        else
            result.latencies.push_back(changed - start);
        x.settle(30, 5000);
        xbench::sleepMs(double(random() % 21));
    }
    result.cpuPerKeyMs = (cpu() - cpuBefore) / keys;
    if (server)
        result.serverPerKeyMs = (xbench::cpuMs(server) - serverBefore) / keys;
    return result;
}

void report(const char *who, const Typing &t)
{
    std::printf("%s: %zu keys, median %.2f ms, p90 %.2f ms, p99 %.2f ms, max %.2f ms, "
                "CPU %.2f ms per key (X server %.2f ms)%s\n",
                who, t.latencies.size(), xbench::percentileOf(t.latencies, 0.5),
                xbench::percentileOf(t.latencies, 0.9), xbench::percentileOf(t.latencies, 0.99),
                xbench::percentileOf(t.latencies, 1.0), t.cpuPerKeyMs, t.serverPerKeyMs,
                t.missed ? " (some keys showed nothing within 5 s)" : "");
}

} // namespace

int main(int argc, char **argv)
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const int lineCount = argc > 1 ? std::atoi(argv[1]) : 1000000;
    const int keys = e2e::environmentNumber("BENCH_E2E_KEYS", 300);
    const bool withVim = xbench::onPath("vim") && xbench::onPath("xterm");
    if (!withVim)
        std::printf("note: vim or xterm is not installed; vim in xterm is left out\n");
    e2e::Workbench bench;
    const std::string root = QFile::encodeName(bench.projectRoot()).toStdString();
    const std::string path = bench.addFile("big.c", makePattern(lineCount));
    if (path.empty())
        return 1;
    const std::string vimHome = bench.peerHome();
    const int line = (lineCount + 1) / 2 + 5; // from 0
    const int column = 10;

    return bench.run([&]() -> int {
        xbench::XDriver x;
        if (!x.ok()) {
            std::fprintf(stderr, "bench_e2e_typing: %s\n", x.problem.c_str());
            return 1;
        }
        const pid_t driver = xbench::threadId();

        // Ours: open, place the cursor, give the window the keyboard.
        e2e::OpenedEditor opened;
        if (!e2e::openInEditor(x, QStringLiteral("bench/big.c"), lineCount + 1, line, column,
                               &opened, "bench_e2e_typing"))
            return 1;
        const Window window = opened.window;
        const QRect area = opened.textArea;
        QByteArray typedLine;
        e2e::inMain([&] { typedLine = e2e::Workbench::editor()->textWidget()->line(line); });
        if (keys % 2)
            typedLine.insert(column, 'x');
        x.watch(window, {area.x(), area.y(), area.width(), area.height()});
        const Typing ours = typeKeys(x, keys, [driver] {
            return xbench::cpuMs(getpid(), driver);
        });
        bool typed = false;
        e2e::inMain([&] {
            ColorTextWidget *text = e2e::Workbench::editor()->textWidget();
            typed = text->line(line) == typedLine;
        });
        report("ours", ours);
        if (!typed)
            std::printf("note: the keys did not all land in the text\n");
        x.unwatch();

        Typing vim;
        if (withVim) {
            xbench::VimInXterm peer;
            if (peer.start(x, root, vimHome, {path})) {
                x.focus(peer.window);
                x.type(":" + std::to_string(line + 1) + "\n" + std::to_string(column + 1) + "|i");
                x.settle(300, 10000, [&] { return peer.busy(); });
                vim = typeKeys(x, keys, [&] { return peer.cpu(); });
                report("vim in xterm", vim);
                peer.stop();
            } else {
                std::fprintf(stderr, "bench_e2e_typing: vim in xterm did not come up\n");
            }
            x.unwatch();
        }

        auto figure = [&](const char *name, double p, const char *target) {
            const double theirs = vim.latencies.empty()
                    ? -1
                    : xbench::percentileOf(vim.latencies, p);
            bench::timeLine(name, xbench::percentileOf(ours.latencies, p), "vim in xterm", theirs,
                            target);
        };
        figure("typing e2e: key to changed pixels, median", 0.5, "-");
        figure("typing e2e: key to changed pixels, 90th percentile", 0.9, "-");
        figure("typing e2e: key to changed pixels, 99th percentile", 0.99, "< 16 ms");
        figure("typing e2e: key to changed pixels, maximum", 1.0, "< 50 ms");
        bench::timeLine("typing e2e: CPU per key, the program", ours.cpuPerKeyMs,
                        "vim+xterm", vim.cpuPerKeyMs, "near vim's");
        bench::timeLine("typing e2e: CPU per key, the X server", ours.serverPerKeyMs,
                        "for vim+xterm", vim.serverPerKeyMs, "-");
        return ours.latencies.empty() ? 1 : 0;
    });
}
