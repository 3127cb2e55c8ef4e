// The key handler of the text widget: key triples (movement with and without
// Shift and Control, Return, Tab in every tab style, Backspace, Delete, paste,
// copy and cut keys, printable characters) on a text from the input, with the
// widget on screen-less offscreen painting. The cursor and the selection stay
// in the text, and since every key's edit is recorded, undoing to the start
// gives the first text back and redoing to the end the last.
// Input: settings byte, text, NUL, then one or two bytes per key.
#include "fuzzsupport.h"

#include "textview/colortextwidget.h"
#include "textview/keys.h"
#include "textview/undohistory.h"

namespace {

using namespace TextKey;

const int keyCodes[] = {Return, Enter, Tab, Backtab, Backspace, Delete, Insert, Home,  End,
                        Left,   Right, Up,  Down,    Prior,     Next,   Escape, Shift, Control};

ColorTextWidget *widget = nullptr;
} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz::ensureApplication();
    widget = new ColorTextWidget(nullptr, "fuzz", QString(), nullptr);
    widget->resize(320, 200);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::Input in(data, size);
    const uint8_t settings = in.byte();
    const QByteArray first = in.until('\0');
    TextModel &m = *widget->model();
    m.setText(first);
    m.readOnly = false;
    widget->setTabStyle(settings % 3);
    widget->setTabWidth(1 + (settings >> 2) % 8);
    widget->setWordWrapping((settings >> 5) % 3);
    *m.pasteBuffer() = QStringLiteral("pasted\n text");

    for (int n = 0; n < 200 && !in.atEnd(); ++n) {
        const uint8_t b = in.byte();
        const int state = ((b >> 5) & 1 ? ShiftButton : 0) | ((b >> 6) & 1 ? ControlButton : 0)
                | ((b >> 7) & 1 ? AltButton : 0);
        int key;
        int ascii = 0;
        if ((b & 31) < int(std::size(keyCodes))) {
            key = keyCodes[b & 31];
            if (key == Tab)
                ascii = 9;
            else if (key == Return || key == Enter)
                ascii = 13;
        } else {
            ascii = in.byte();
            key = (ascii >= 'a' && ascii <= 'z') ? ascii - 32 : ascii;
        }
        widget->handleKey(key, ascii, state);
        fuzz::checkCursorAndSelection(m,
                                      "key " + QByteArray::number(n) + " ("
                                              + QByteArray::number(key, 16) + ","
                                              + QByteArray::number(ascii) + ","
                                              + QByteArray::number(state) + ")",
                                      true);
    }
    widget->backingImage();

    const QByteArray last = m.textBytes();
    for (int guard = 0; m.undoHistory()->newest && guard < 100000; ++guard) {
        const UndoHistory *h = m.undoHistory();
        if (h->lastUndone && !h->lastUndone->older)
            break;
        widget->undoLast();
    }
    fuzz::check(m.textBytes() == first, "undo to the start does not give the first text",
                "expected [" + first.toPercentEncoding() + "]\ngot ["
                        + m.textBytes().toPercentEncoding() + "]");
    for (int guard = 0; m.undoHistory()->lastUndone && guard < 100000; ++guard)
        widget->redoLast();
    fuzz::check(m.textBytes() == last, "redo to the end does not give the last text",
                "expected [" + last.toPercentEncoding() + "]\ngot ["
                        + m.textBytes().toPercentEncoding() + "]");
    return 0;
}
