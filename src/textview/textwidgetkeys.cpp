// The keyboard of the text widget: cursor movement with Shift selection and
// Control word and document moves, Backspace and Delete, Return with automatic
// indentation, Tab by the tab style, Shift+Insert, Control+Insert and
// Shift+Delete as paste, copy and cut, and every printable character.
#include "textview/colortextwidget.h"

#include "textview/ctrlchardialog.h"
#include "textview/keys.h"

#include "common/prompter.h"

#include <QKeyEvent>

using namespace TextKey;

namespace {

// Only space and tab count as blanks here, so automatic indentation copies leading spaces and tabs
// and nothing else.
bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

} // namespace

// Tab and Backtab go straight to keyPressEvent before the base class can use them for focus
// changes, and returning true ends their handling; every other event goes to QAbstractScrollArea
// unchanged.
bool ColorTextWidget::event(QEvent *event)
{
    // Tab and Backtab are keys of the text, not focus moves.
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            keyPressEvent(key);
            return true;
        }
    }
    return QAbstractScrollArea::event(event);
}

void ColorTextWidget::keyPressEvent(QKeyEvent *event)
{
    // translate turns the Qt event into the key, ascii and modifier state that handleKey and macro
    // replay share; a key handleKey refuses is ignored so that it reaches the parent widget.
    const Triple triple = translate(event);
    if (handleKey(triple.key, triple.ascii, triple.state))
        event->accept();
    else
        event->ignore();
}

// Typing over a selection replaces it only when the cursor stands at one of its two ends; with the
// cursor elsewhere the selection is just dropped and the new text goes in at the cursor.
void ColorTextWidget::typingSelectionRule()
{
    TextModel &m = *text_;
    if (!m.hasSelection)
        return;
    const bool atHead = m.cursorLine == m.headLine && m.cursorCol == m.headCol;
    const bool atAnchor = m.cursorLine == m.anchorLine && m.cursorCol == m.anchorCol;
    if (atHead || atAnchor)
        m.deleteSelection();
    else
        m.dropSelection(false); // the X selection keeps the old text
}

void ColorTextWidget::backspaceAction()
{
    TextModel &m = *text_;
    if (m.hasSelection) {
        m.deleteSelection();
        return;
    }
    m.clampCursor();
    if (m.cursorCol == 0) {
        if (m.cursorLine > 0) {
            const int previous = m.cursorLine - 1;
            m.removeText(previous, m.lineLength(previous), m.cursorLine, 0, true);
        }
    } else {
        m.removeText(m.cursorLine, m.cursorCol - 1, m.cursorLine, m.cursorCol, true);
    }
}

// With auto indent, the cursor first skips the blanks that follow it, so they do not start the new
// line, and the current line's leading blanks follow the newline. For "    foo" with the cursor at
// column 2, the cursor moves to column 4 and "\n    " is inserted, which gives "    " and "
// foo".
void ColorTextWidget::insertNewline(bool autoIndent)
{
    TextModel &m = *text_;
    QByteArray text("\n");
    if (autoIndent) {
        m.clampCursor();
        const QByteArray &current = m.line(m.cursorLine);
        int col = m.cursorCol;
        while (col < current.size() && isBlank(current.at(col)))
            ++col;
        m.setCursor(m.cursorLine, col);
        for (char c : current) {
            if (!isBlank(c))
                break;
            text.append(c);
        }
    }
    m.insertBytes(text, true);
}

// Returns false only for Escape and modifier-only keys. Every other key counts as handled, even
// when a read-only text refuses it. The cursor is saved first so that finishKey can extend the
// selection from it and repaint its line.
bool ColorTextWidget::handleKey(int key, int ascii, int state)
{
    TextModel &m = *text_;
    const int oldLine = m.cursorLine;
    const int oldCol = m.cursorCol;
    const bool shift = state & ShiftButton;
    const bool control = state & ControlButton;
    bool movement = false;

    // Runs a paste, copy or cut that the key itself stands for in a macro.
    auto unrecorded = [&](void (TextModel::*operation)()) {
        // Learning is switched off while the operation runs, so the operation does not record
        // itself; the key is recorded instead by finishKey.
        const bool wasLearning = m.learning;
        m.learning = false;
        (m.*operation)();
        m.learning = wasLearning;
    };

    switch (key) {
    case Escape:
    case TextKey::Shift:
    case Control:
    case Meta:
    case Alt:
    case CapsLock:
    case NumLock:
    case ScrollLock:
        return false;

    case Return:
    case Enter:
        if (m.readOnly)
            return true;
        // A read-only text consumes the key but skips finishKey, so the key is neither drawn nor
        // recorded.
        typingSelectionRule();
        m.clampCursor();
        // Shift+Return inserts a bare newline without indentation.
        insertNewline(!shift);
        break;

    case Insert:
        // The test is for exact equality, so Shift with another modifier does not paste.
        // Control+Insert returns before finishKey.
        if (state == ShiftButton) {
            unrecorded(&TextModel::pasteText);
            break;
        }
        if (state == ControlButton)
            unrecorded(&TextModel::copyText);
        return true;

    case Delete:
        if (m.readOnly)
            return true;
        if (state == ShiftButton) {
            unrecorded(&TextModel::cutText);
        } else if (m.hasSelection) {
            m.deleteSelection();
        } else if (m.cursorCol >= m.lineLength(m.cursorLine) && m.cursorLine == m.lineCount() - 1) {
            m.clampCursor();
        } else {
            m.moveCursor(TextModel::CharRight);
            backspaceAction();
        }
        break;

    case Backspace:
        if (m.readOnly)
            return true;
        backspaceAction();
        break;

    case Home:
        movement = true;
        m.moveCursor(control ? TextModel::TextStart : TextModel::LineStart);
        break;

    case End:
        movement = true;
        m.moveCursor(control ? TextModel::TextEnd : TextModel::LineEnd);
        break;

    case Left:
        movement = true;
        m.moveCursor(control ? TextModel::WordLeft : TextModel::CharLeft);
        break;

    case Right:
        movement = true;
        m.moveCursor(control ? TextModel::WordRight : TextModel::CharRight);
        break;

    case Up:
    case Down:
        movement = true;
        m.moveCursor(key == Up ? TextModel::LineUp : TextModel::LineDown);
        break;

    case Prior:
    case Next:
        movement = true;
        // The page size is the visible height divided by the line height and rounded down: 400 px
        // with 16 px lines moves 25 lines.
        m.moveCursor(key == Prior ? TextModel::PageUp : TextModel::PageDown,
                     visibleHeight() / lineHeight_);
        break;

    default: {
        if (m.readOnly)
            return true;
        // Control characters reach the widget from the window's accelerators
        // (Control+letter) and are not text.
        if ((ascii < 32 || ascii > 126) && ascii != 9)
            return true;
        // Bytes above 126 are dropped as well; ascii 9 (Tab) is let through to the tab handling
        // below.
        typingSelectionRule();
        QByteArray text;
        if (key == Tab) {
            // qMax keeps the tab width at least 1, so the modulo below never divides by zero. In
            // mode 1 the tab fills to the next tab stop: with t = 4 at screen column 6 it inserts
            // 4 - 6 % 4 = 2 spaces. In mode 2 it always inserts t spaces. Any other mode inserts a
            // real tab.
            const int t = qMax(1, m.tabColumns);
            if (m.tabMode == 1)
                text = QByteArray(t - m.cursorColumn() % t, ' ');
            else if (m.tabMode == 2)
                text = QByteArray(t, ' ');
            else
                text = QByteArray("\t");
        } else {
            text = QByteArray(1, char(ascii));
        }
        m.insertBytes(text, true);
        break;
    }
    }

    // A selection is extended only by a movement key pressed with Shift; edits and plain moves
    // drop it in finishKey.
    finishKey(oldLine, oldCol, movement && shift, key, ascii, state);
    return true;
}

// Scrolls the cursor into view first. A Shift move starts a selection at the old cursor, or keeps
// the existing anchor and moves the head. The old and new cursor lines are repainted. Replay runs
// only while learning is off, so replayed keys are not recorded again.
void ColorTextWidget::finishKey(int oldLine, int oldCol, bool extendSelection, int key, int ascii,
                                int state)
{
    TextModel &m = *text_;
    if (ensureCharVisible(m.cursorLine, m.cursorCol))
        drawContents();
    if (extendSelection) {
        if (!m.hasSelection)
            m.setSelection(oldLine, oldCol, m.cursorLine, m.cursorCol);
        else
            m.setSelection(m.anchorLine, m.anchorCol, m.cursorLine, m.cursorCol);
    } else if (m.hasSelection) {
        m.dropSelection(true);
    }
    if (m.cursorLine != oldLine)
        paintLine(oldLine);
    paintLine(m.cursorLine);
    Q_EMIT cursorChanged();
    if (m.learning)
        recordKeystroke(key, ascii, state);
}

void ColorTextWidget::insertCtrlChar()
{
    CtrlCharDialog dialog(this);
    if (dialog.exec() == QDialog::Accepted) {
        bool ok = false;
        // The code is read as decimal; anything outside 1 to 255 (0 included) is refused with a
        // warning. For example, "27" inserts the single byte 27.
        const int code = dialog.code().toInt(&ok, 10);
        if (!ok || code < 1 || code > 255) {
            messageBox(nullptr, Prompter::Warning, QStringLiteral("Invalid ASCII Code"),
                       QStringLiteral("ASCII codes must be numbers between 1 and 255."),
                       {QStringLiteral("OK")}, 0, 0);
        } else {
            text_->insertBytes(QByteArray(1, char(code)), true);
        }
    }
    // Emitted even when the dialog is cancelled.
    Q_EMIT cursorChanged();
}
