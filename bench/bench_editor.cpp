// Benchmark of the editor window on a large C-like file: opening it (read,
// load, full syntax colouring, first paint) against Qt's own QPlainTextEdit
// with an equivalent highlighter, typing in it with crash backups on (every
// eleventh keystroke writes a backup of the whole text), and saving it: once
// against cp, then in rounds against the save as it was before a whole copy
// of the text was written beside the document first (landedsave.h), on the
// same document, each save after a keystroke so that it has something to
// save. The rounds time two cases: no backup holds the text being saved (a
// keystroke since the last one), and the last backup holds exactly that text
// (eleven keystrokes, the backup written, then the save). The file is the
// repeated function of cfixture.h. Run with a Release build:
//   bench_editor [lines]
// BENCH_SKIP_QT=1 leaves out the QPlainTextEdit reference; BENCH_SAVE_ROUNDS
// (default 5) sets the rounds of each save.
#include "benchline.h"
#include "cfixture.h"
#include "landedsave.h"

#include "common/globals.h"
#include "editor/backupfiles.h"
#include "editor/quorshell.h"
#include "textview/colortextwidget.h"
#include "textview/keys.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace {

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t index = std::min(values.size() - 1, size_t(p * double(values.size())));
    return values[index];
}

void figureLine(const char *figure, const QString &ours, const QString &reference,
                const QString &ratio, const char *target)
{
    // Timed inside the program, not from the user's input to the screen.
    bench::textLine(("in-process: " + QByteArray(figure)).constData(), ours.toUtf8(), reference.toUtf8(),
                    ratio.toUtf8(), target);
}

QString msText(double value)
{
    return QString::fromLatin1(bench::ms(value));
}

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
        const QByteArray source = makePattern(lineCount);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(source) != source.size()) {
            std::fprintf(stderr, "cannot write the fixture\n");
            return 1;
        }
        fileSize = source.size();
    }
    bench::resetPeak();
    const qint64 baseKb = bench::peakKilobytes();
    std::printf("fixture: %d lines, %.1f MB\n", lineCount, double(fileSize) / 1e6);

    // Open: the window reads the file, loads and colours it, and paints.
    QElapsedTimer timer;
    timer.start();
    auto *editor = new QuorShell(&app, nullptr, path, &pasteBuffer, syntaxText());
    editor->textWidget()->backingImage();
    app.processEvents();
    const double openMs = bench::elapsedMs(timer);
    const qint64 peakKb = bench::peakKilobytes();
    ColorTextWidget *widget = editor->textWidget();
    if (widget->lineCount() != lineCount + 1 || !editor->isSaved()) {
        std::fprintf(stderr, "the file did not load\n");
        return 1;
    }
    std::printf("open (read, load, highlight, first paint): %.1f ms\n", openMs);
    std::printf("peak memory: %.1f MB (%.1f MB before loading)\n", double(peakKb) / 1024,
                double(baseKb) / 1024);

    double qtMs = 0;
    std::vector<double> qtKeys;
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
        qtMs = bench::elapsedMs(qt);
        // The same typing as below, in the same place.
        QTextCursor cursor(edit.document()->findBlockByNumber(lineCount / 2 + 5));
        cursor.movePosition(QTextCursor::Right, QTextCursor::MoveAnchor, 10);
        edit.setTextCursor(cursor);
        edit.centerCursor();
        app.processEvents();
        for (int i = 0; i < 200; ++i) {
            QElapsedTimer t;
            t.start();
            edit.insertPlainText(QStringLiteral("x"));
            app.processEvents();
            qtKeys.push_back(bench::elapsedMs(t));
        }
    }
    figureLine("editor open 40 MB C file", msText(openMs),
               qtMs > 0 ? QStringLiteral("QPlainTextEdit ") + msText(qtMs) : QStringLiteral("-"),
               qtMs > 0 ? QString::number(openMs / qtMs, 'f', 3) + QStringLiteral("x")
                        : QStringLiteral("-"),
               "< 1500 ms; >= 5x faster than QPlainTextEdit");
    figureLine("editor open peak memory",
               QString::number(double(peakKb) / 1024, 'f', 1) + QStringLiteral(" MB"),
               QStringLiteral("file ") + QString::number(double(fileSize) / 1048576, 'f', 1)
                       + QStringLiteral(" MB"),
               QString::number(double(peakKb) * 1024 / double(fileSize), 'f', 2)
                       + QStringLiteral("x"),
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
        keys.push_back(bench::elapsedMs(t));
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
    // Typing widens the longest line in view after a few keys: from then on
    // each keystroke repaints the horizontal scroll bar, in both widgets.
    auto keyFigure = [&](const char *figure, double p, const char *target) {
        const double ours = percentile(keys, p);
        const double theirs = percentile(qtKeys, p);
        figureLine(figure, msText(ours),
                   qtKeys.empty() ? QStringLiteral("-")
                                  : QStringLiteral("QPlainTextEdit, no backups ") + msText(theirs),
                   qtKeys.empty() ? QStringLiteral("-")
                                  : QString::number(ours / theirs, 'f', 2) + QStringLiteral("x"),
                   target);
    };
    keyFigure("editor keystroke (handleKey and paint) with backups, median", 0.5, "< 1 ms");
    keyFigure("editor keystroke (handleKey and paint) with backups, 99th percentile", 0.99, "< 16 ms");

    // Save (the text is modified by the typing) against cp of the same file.
    timer.restart();
    const bool saved = editor->saveFile();
    const double saveMs = bench::elapsedMs(timer);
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
    const double cpMs = bench::elapsedMs(timer);
    figureLine("editor save 40 MB C file", msText(saveMs), QStringLiteral("cp ") + msText(cpMs),
               QString::number(saveMs / cpMs, 'f', 2) + QStringLiteral("x"), "within 3x of cp");

    // The save against the save before the safety copy, on the same document.
    // Each save follows a keystroke ("x" and BackSpace in turn, so that the
    // text keeps its size) and is checked afterwards, untimed: the document
    // holds the window's text, and the window's save left no backup.
    const int saveRounds = qMax(1,
                                qEnvironmentVariableIsEmpty("BENCH_SAVE_ROUNDS")
                                        ? 5
                                        : qEnvironmentVariableIntValue("BENCH_SAVE_ROUNDS"));
    const QByteArray backupFile = DocumentFile::backupName(path);
    int keystrokes = 0;
    auto keystroke = [&] {
        if (keystrokes++ % 2)
            widget->handleKey(TextKey::Backspace, 8, 0);
        else
            widget->handleKey('X', 'x', 0);
        app.processEvents();
    };
    bool savesOk = true;
    auto holdsText = [&](const QString &file) {
        QByteArray bytes;
        return DocumentFile::read(file, &bytes) && bytes == widget->textBytes();
    };
    auto saveOurs = [&]() -> double {
        QElapsedTimer t;
        t.start();
        const bool ok = editor->saveFile();
        const double ms = bench::elapsedMs(t);
        if (!ok || !editor->isSaved() || !holdsText(path)) {
            std::printf("note: the editor's save did not write the text\n");
            savesOk = false;
        }
        if (QFile::exists(QFile::decodeName(backupFile))) {
            std::printf("note: the editor's save left its backup behind\n");
            savesOk = false;
        }
        return ms;
    };
    auto saveLanded = [&]() -> double {
        QElapsedTimer t;
        t.start();
        const bool ok = landed::save(widget, path);
        const double ms = bench::elapsedMs(t);
        if (!ok || !holdsText(path)) {
            std::printf("note: the save before the safety copy did not write the text\n");
            savesOk = false;
        }
        return ms;
    };
    // The keystrokes until a backup is written (the eleventh change since the
    // count began), then the wait until it is on disk, noted when the backup
    // does not hold the text. For the save before the safety copy, the backup
    // is then left as it left it (replaceByClosedCopy).
    auto backupNow = [&](bool forOurs) {
        for (int i = editor->changeCount(); i <= 10; ++i)
            keystroke();
        editor->flushBackups();
        if (!holdsText(QFile::decodeName(backupFile))
            || !(forOurs || landed::replaceByClosedCopy(backupFile))) {
            std::printf("note: the backup did not hold the text\n");
            savesOk = false;
        }
    };
    const std::vector<landed::SaveRound> changed = landed::saveRounds(
            saveRounds, "a keystroke since the last backup", [&](bool) { keystroke(); }, saveOurs,
            saveLanded);
    const std::vector<landed::SaveRound> backedUp = landed::saveRounds(
            saveRounds, "the last backup holds the text", backupNow, saveOurs, saveLanded);
    auto saveFigure = [&](const char *figure, const std::vector<landed::SaveRound> &rounds,
                          const char *target) {
        const double ours = bench::medianOf(rounds, &landed::SaveRound::ours);
        const double reference = bench::medianOf(rounds, &landed::SaveRound::landed);
        figureLine(figure, msText(ours),
                   QStringLiteral("save before the safety copy ") + msText(reference),
                   QString::number(ours / reference, 'f', 2) + QStringLiteral("x"), target);
    };
    saveFigure("editor save 40 MB C file, no backup holds the text, median", changed,
               "<= 2.5x the landed save");
    saveFigure("editor save 40 MB C file, the last backup holds the text, median", backedUp,
               "close to the landed save");

    delete editor;
    return savesOk ? 0 : 1;
}
