// End-to-end benchmark of saving a large file in the editor, as a user meets
// it on a real X server (run it under Xvfb on the xcb platform). The program
// starts as a user starts it (e2eapp.h) with the project "bench" (in the root
// big.c, the 1,000,000-line C file of cfixture.h), and big.c is opened with a
// double click on its row (e2eeditor.h); the editor keeps its default
// preferences, so crash backups are on.
// Timed, in each of a few rounds: from the press of Ctrl+S, sent through
// XTest, to the first copy of the editor's status bar on the X server whose
// pixels differ from those before (it then says "(Saved)" in place of
// "(Modified)"; copies are taken after each Damage event, xdriver.h). Each
// save follows a keystroke ("x" and BackSpace in turn, so that the text keeps
// its size), in two cases: no backup holds the text being saved (one
// keystroke since the last save), and the last backup holds exactly that text
// (keystrokes until the eleventh change writes a backup, which is waited for).
// Beside each, as the reference: the save as it was before a whole copy of the
// text was written beside the document first (landedsave.h), timed inside the
// program on the same document after the same keystrokes, in rounds taken in
// turn with the others. After every save the document is checked to hold the
// window's text, outside the times.
//   bench_e2e_save [lines]
// BENCH_E2E_SAVES (default 5) rounds each; BENCH_E2E_FRAME=file.ppm writes the
// status bar as the last save left it (for checking by eye).
#include "benchline.h"
#include "cfixture.h"
#include "e2eapp.h"
#include "landedsave.h"

#include <QApplication>
#include <QElapsedTimer>

#include "xdriver.h"

#include "e2eeditor.h"

int main(int argc, char **argv)
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const int lineCount = argc > 1 ? std::atoi(argv[1]) : 1000000;
    const int rounds = qMax(1, e2e::environmentNumber("BENCH_E2E_SAVES", 5));
    e2e::Workbench bench;
    const std::string path = bench.addFile("big.c", makePattern(lineCount));
    if (path.empty())
        return 1;
    const QString document = QFile::decodeName(QByteArray::fromStdString(path));
    const QByteArray backupFile = DocumentFile::backupName(document);
    const int line = (lineCount + 1) / 2 + 5; // from 0
    const int column = 10;

    return bench.run([&]() -> int {
        xbench::XDriver x;
        if (!x.ok()) {
            std::fprintf(stderr, "bench_e2e_save: %s\n", x.problem.c_str());
            return 1;
        }
        e2e::OpenedEditor opened;
        if (!e2e::openInEditor(x, QStringLiteral("bench/big.c"), lineCount + 1, line, column,
                               &opened, "bench_e2e_save"))
            return 1;
        QByteArray lineBefore;
        e2e::inMain([&] { lineBefore = e2e::Workbench::editor()->textWidget()->line(line); });
        QByteArray lineTyped = lineBefore;
        lineTyped.insert(column, 'x');
        const QRect bar = opened.statusArea;
        x.watch(opened.window, {bar.x(), bar.y(), bar.width(), bar.height()});
        x.settle(200, 5000);

        bool ok = true;
        auto note = [&](const char *text) {
            std::printf("note: %s\n", text);
            ok = false;
        };
        // One keystroke, "x" and BackSpace in turn, waited for until the text
        // shows it and the status bar is still.
        int keystrokes = 0;
        auto keystroke = [&] {
            const bool typing = keystrokes++ % 2 == 0;
            x.tap(typing ? XK_x : XK_BackSpace);
            bool landedKey = false;
            x.waitFor(
                    [&] {
                        e2e::inMain([&] {
                            landedKey = e2e::Workbench::editor()->textWidget()->line(line)
                                    == (typing ? lineTyped : lineBefore);
                        });
                        return landedKey;
                    },
                    5000);
            if (!landedKey)
                note("a keystroke did not land in the text");
            x.settle(50, 5000);
        };
        // Whether the file holds the window's text.
        auto holdsText = [&](const QString &file) {
            QByteArray text;
            e2e::inMain([&] { text = e2e::Workbench::editor()->textWidget()->textBytes(); });
            QByteArray bytes;
            return DocumentFile::read(file, &bytes) && bytes == text;
        };
        // Keystrokes until a backup is written (the eleventh change since the
        // count began), then the wait until it is on disk; for the save
        // before the safety copy, the backup is then left as it left it.
        auto backupNow = [&](bool forOurs) {
            int count = 0;
            e2e::inMain([&] { count = e2e::Workbench::editor()->changeCount(); });
            for (int i = count; i <= 10; ++i)
                keystroke();
            e2e::inMain([] { e2e::Workbench::editor()->flushBackups(); });
            if (!holdsText(QFile::decodeName(backupFile))
                || (!forOurs && !landed::replaceByClosedCopy(backupFile)))
                note("the backup did not hold the text");
        };

        // Ctrl+S to the first changed frame of the status bar.
        auto saveOurs = [&]() -> double {
            bool saved = true;
            e2e::inMain([&] { saved = e2e::Workbench::editor()->isSaved(); });
            if (saved)
                note("the window had nothing to save");
            const uint64_t before = x.currentHash();
            const double start = x.keyWith(XK_Control_L, XK_s);
            x.waitFor([&] { return x.firstChangeAfter(start, before) >= 0; }, 60000);
            const double shown = x.firstChangeAfter(start, before);
            x.releaseWith(XK_Control_L, XK_s);
            x.settle(100, 60000);
            // The frame timed is the one that shows the window saved: the
            // status bar changes once.
            if (shown >= 0 && x.lastFrameTime(start) != shown)
                note("the status bar changed more than once after Ctrl+S");
            if (qEnvironmentVariableIsSet("BENCH_E2E_FRAME"))
                x.saveLast(qgetenv("BENCH_E2E_FRAME").toStdString());
            e2e::inMain([&] { saved = e2e::Workbench::editor()->isSaved(); });
            if (shown < 0 || !saved || !holdsText(document))
                note("Ctrl+S did not save the text");
            if (QFile::exists(QFile::decodeName(backupFile)))
                note("the save left its backup behind");
            return shown < 0 ? -1 : shown - start;
        };
        // The save before the safety copy, timed in the program's thread.
        auto saveLanded = [&]() -> double {
            double ms = -1;
            bool written = false;
            e2e::inMain([&] {
                QElapsedTimer timer;
                timer.start();
                written = landed::save(e2e::Workbench::editor()->textWidget(), document);
                ms = bench::elapsedMs(timer);
            });
            if (!written || !holdsText(document))
                note("the save before the safety copy did not write the text");
            return ms;
        };
        // Ctrl+S timed to the frame, the save before the safety copy inside
        // the program.
        const std::vector<landed::SaveRound> changed = landed::saveRounds(
                rounds, "a keystroke since the last backup", [&](bool) { keystroke(); }, saveOurs,
                saveLanded);
        const std::vector<landed::SaveRound> backedUp = landed::saveRounds(
                rounds, "the last backup holds the text", backupNow, saveOurs, saveLanded);
        x.unwatch();

        auto figure = [&](const char *name, const std::vector<landed::SaveRound> &rs,
                          const char *target) {
            bench::timeLine(name, bench::medianOf(rs, &landed::SaveRound::ours),
                            "save before the safety copy, in-process",
                            bench::medianOf(rs, &landed::SaveRound::landed), target);
        };
        figure("save e2e: Ctrl+S to the frame showing it saved, no backup holds the text, median",
               changed, "<= 2.5x the landed save");
        figure("save e2e: Ctrl+S to the frame showing it saved, the last backup holds the text, "
               "median",
               backedUp, "close to the landed save");
        return ok ? 0 : 1;
    });
}
