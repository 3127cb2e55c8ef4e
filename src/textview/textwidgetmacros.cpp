// Keyboard macros in the text widget: learning, replay through the same key
// handler and command slots that the keys and menus reach, and the macro
// files, which the widget's macro (keystrokelist.h) reads and writes.
#include "textview/colortextwidget.h"

#include "textview/keystrokelist.h"
#include "textview/macrorecorder.h"

#include <QPointer>

void ColorTextWidget::learnFinishKeys()
{
    TextModel &m = *text_;
    if (m.learning) {
        m.learning = false;
        Q_EMIT macroSet(false);
    } else {
        keystrokes_->clearKeystrokes();
        m.learning = true;
        Q_EMIT macroSet(true);
    }
}

void ColorTextWidget::cancelLearn()
{
    keystrokes_->clearKeystrokes();
    text_->learning = false;
    Q_EMIT macroSet(false);
}

void ColorTextWidget::replayKeys()
{
    // A macro cannot run while it is being learned.
    if (text_->learning)
        return;
    // A copy: a question asked on the way runs a nested event loop.
    const QList<Keystroke> entries = keystrokes_->entries();
    const QPointer<ColorTextWidget> self(this);
    for (const Keystroke &entry : entries) {
        if (!self)
            return;
        if (entry.isCommand())
            replayCommand(entry);
        else
            handleKey(entry.key, entry.ascii, entry.state);
    }
}

void ColorTextWidget::replayCommand(const Keystroke &entry)
{
    switch (entry.command) {
    case MacroCommand::Undo:
        undoLast();
        break;
    case MacroCommand::Redo:
        redoLast();
        break;
    case MacroCommand::Cut:
        cutText();
        break;
    case MacroCommand::Copy:
        copyText();
        break;
    case MacroCommand::Paste:
        pasteText();
        break;
    case MacroCommand::Find: {
        // The recorded request, not the newest of the find history.
        const FindRequest &r = entry.find;
        searchFromCursor(r.pattern, r.direction != 0, r.caseSensitive, r.regularExpression);
        Q_EMIT cursorChanged();
        break;
    }
    case MacroCommand::FindAgain:
        findAgain();
        break;
    case MacroCommand::Replace:
        replaceWith(&entry.replace);
        break;
    case MacroCommand::ReplaceAgain:
        replaceAgain();
        break;
    case MacroCommand::GotoLine:
        moveToLine(entry.text);
        break;
    default:
        break;
    }
}

void ColorTextWidget::loadMacro()
{
    const QString path = keystrokes_->selectMacro();
    if (path.isEmpty())
        return;
    if (text_->learning)
        cancelLearn();
    // Learning starts afresh, takes the file's entries and ends.
    learnFinishKeys();
    keystrokes_->loadMacroFile(path);
    learnFinishKeys();
}

void ColorTextWidget::saveMacro()
{
    keystrokes_->saveMacroFile();
}
