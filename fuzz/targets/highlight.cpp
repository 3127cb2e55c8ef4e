// The highlighter: a syntax text, a text and a few edits from the input. The
// text model hands each edit to its highlighter, which rescans only around
// it; after every edit those spans must equal the spans of a fresh highlight
// of the whole text with the same rules.
// Input: syntax text, NUL, text, NUL, then edits of 4 bytes and a piece.
// Budget: a keystroke's highlighting stays within milliseconds.
#include "fuzzsupport.h"

#include "common/encoding.h"
#include "textview/syntax.h"
#include "textview/textmodel.h"

#include <QElapsedTimer>

namespace {

QByteArray spansOf(const SyntaxList &list, int line)
{
    QByteArray text;
    for (const SyntaxSpan &s : list.lineSpans(line))
        text += "(" + QByteArray::number(s.startCol()) + "," + QByteArray::number(s.endCol()) + " e"
                + QByteArray::number(s.element()) + (s.multiLine() ? " m" : "") + ")";
    return text;
}

// The first line whose spans differ, or "".
QByteArray difference(const SyntaxList &got, const SyntaxList &want, const TextModel &model)
{
    if (got.spanLines() != want.spanLines())
        return "span table sizes " + QByteArray::number(got.spanLines()) + " and "
                + QByteArray::number(want.spanLines());
    for (int i = 0; i < got.spanLines(); ++i) {
        const QByteArray g = spansOf(got, i);
        const QByteArray w = spansOf(want, i);
        if (g != w)
            return "line " + QByteArray::number(i) + " [" + model.line(i) + "]\nincremental: " + g
                    + "\nfresh:       " + w;
    }
    return QByteArray();
}

// Applies the input; returns the slowest edit's highlighting time in ms.
double run(const uint8_t *data, size_t size)
{
    fuzz::Input in(data, size);
    const QString syntax = fromBytes(in.until('\0'));
    const QByteArray text = in.until('\0');

    TextModel model;
    model.setSyntax(syntax);
    model.setSyntaxHighlighting(true);
    model.setText(text);

    SyntaxList fresh;
    fresh.parse(syntax);

    double slowest = 0;
    for (int edit = 0; edit < 16 && !in.atEnd(); ++edit) {
        const unsigned kind = in.byte() % 3;
        const int line = int(in.below(unsigned(model.lineCount())));
        const int col = int(in.below(unsigned(model.lineLength(line)) + 1));
        QElapsedTimer timer;
        timer.start();
        if (kind == 2) {
            const int line2 = std::min(model.lineCount() - 1, line + int(in.byte() % 3));
            const int col2 = int(in.below(unsigned(model.lineLength(line2)) + 1));
            model.removeText(line, col, line2, col2, true);
        } else {
            const QByteArray piece = in.take(in.byte() % 8 + (kind == 1 ? 0 : 1));
            model.cursorLine = line;
            model.cursorCol = col;
            model.insertBytes(kind == 1 ? QByteArray("\n") + piece : piece, true);
        }
        slowest = std::max(slowest, double(timer.nsecsElapsed()) / 1e6);

        // A syntax without elements keeps no spans at all.
        if (model.syntaxList()->elementCount() == 0)
            continue;
        fresh.clearSpans();
        fresh.highlight(model, nullptr);
        const QByteArray diff = difference(*model.syntaxList(), fresh, model);
        fuzz::check(diff.isEmpty(), "incremental spans differ from a fresh highlight",
                    "edit " + QByteArray::number(edit) + ", " + diff);
    }
    return slowest;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz::ensureApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // A keystroke in a text of a few KB: a few ms in a release build, some
    // ten times that instrumented.
    const double budget = 50.0;
    if (run(data, size) > budget && fuzz::budgetsEnabled()) {
        const double again = run(data, size);
        if (again > budget)
            fuzz::fail("too slow",
                       "an edit's highlighting took " + QByteArray::number(again, 'f', 1)
                               + " ms, budget 50 ms");
    }
    return 0;
}
