// The text model: random edit primitives (insertions, removals, selections
// deleted, cut and paste, tabs turned into spaces, undo and redo between them)
// on a text from the input. Every edit is recorded, so undoing to the start
// must give back the first text exactly, and redoing to the end the last.
// Input: text, NUL, then operations of one byte and their arguments.
#include "fuzzsupport.h"

#include "textview/textmodel.h"
#include "textview/undohistory.h"

namespace {

QByteArray show(const QByteArray &a, const QByteArray &b)
{
    return "expected [" + a.toPercentEncoding() + "]\ngot      [" + b.toPercentEncoding() + "]";
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz::ensureApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::Input in(data, size);
    QString paste;
    TextModel m(&paste);
    const QByteArray first = in.until('\0');
    m.setText(first);
    m.tabColumns = 1 + in.byte() % 8;

    for (int op = 0; op < 64 && !in.atEnd(); ++op) {
        const int line = int(in.below(unsigned(m.lineCount())));
        const int col = int(in.below(unsigned(m.lineLength(line)) + 2));
        switch (in.byte() % 9) {
        case 0:
        case 1: {
            m.cursorLine = line;
            m.cursorCol = col;
            m.insertBytes(in.take(in.byte() % 6), true);
            break;
        }
        case 2: {
            const int line2 = int(in.below(unsigned(m.lineCount())));
            m.removeText(line, col, line2, int(in.below(unsigned(m.lineLength(line2)) + 2)), true);
            break;
        }
        case 3: {
            const int line2 = int(in.below(unsigned(m.lineCount())));
            m.setSelection(line, col, line2, int(in.below(unsigned(m.lineLength(line2)) + 1)));
            break;
        }
        case 4:
            if (m.hasSelection)
                m.deleteSelection();
            break;
        case 5:
            m.cursorLine = line;
            m.cursorCol = col;
            (in.byte() & 1) ? m.cutText() : m.copyText();
            break;
        case 6:
            m.cursorLine = line;
            m.cursorCol = std::min(col, m.lineLength(line));
            m.pasteText();
            break;
        case 7:
            m.replaceTabsWithSpaces();
            break;
        case 8:
            (in.byte() & 1) ? m.undoLast() : m.redoLast();
            break;
        }
        fuzz::checkCursorAndSelection(m, "after an edit");
    }

    // The end: every step undone by the operations done again.
    for (int guard = 0; m.undoHistory()->lastUndone && guard < 100000; ++guard)
        m.redoLast();
    const QByteArray last = m.textBytes();
    for (int guard = 0; m.undoHistory()->newest && guard < 100000; ++guard) {
        const UndoHistory *h = m.undoHistory();
        if (h->lastUndone && !h->lastUndone->older)
            break;
        m.undoLast();
        fuzz::checkCursorAndSelection(m, "undoing");
    }
    fuzz::check(m.textBytes() == first, "undo to the start does not give the first text",
                show(first, m.textBytes()));
    for (int guard = 0; m.undoHistory()->lastUndone && guard < 100000; ++guard) {
        m.redoLast();
        fuzz::checkCursorAndSelection(m, "redoing");
    }
    fuzz::check(m.textBytes() == last, "redo to the end does not give the last text",
                show(last, m.textBytes()));
    return 0;
}
