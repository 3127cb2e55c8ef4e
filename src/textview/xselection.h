// The "X clipboard" of the text widgets: the PRIMARY selection, which a middle
// click pastes in any X client. Platforms without a selection (the offscreen
// one used by the tests) fall back to the ordinary clipboard, so every caller
// goes through these few functions and never picks a clipboard mode itself.
#ifndef VELMORAND_TEXTVIEW_XSELECTION_H
#define VELMORAND_TEXTVIEW_XSELECTION_H

#include <QClipboard>
#include <QMetaObject>
#include <QString>

namespace XSelection {

// QClipboard::Selection where the platform has one, else QClipboard::Clipboard.
QClipboard::Mode mode();

QString text();
void setText(const QString &text);

// Holds back the writes of a long run of edits (every removal of a Replace All
// writes ""): while a batch lives, setText only notes the text, and the last
// one noted reaches the clipboard once, when the outermost batch ends.
class Batch
{
public:
    Batch();
    ~Batch();
    Batch(const Batch &) = delete;
    Batch &operator=(const Batch &) = delete;
};

// Connects the clipboard's change signal of the mode above (selectionChanged or
// dataChanged) to a receiver's slot or functor.
template<typename Receiver, typename Slot>
QMetaObject::Connection connectChanged(const Receiver *receiver, Slot slot);

QClipboard *clipboard();

} // namespace XSelection

template<typename Receiver, typename Slot>
QMetaObject::Connection XSelection::connectChanged(const Receiver *receiver, Slot slot)
{
    QClipboard *board = clipboard();
    if (!board)
        return {};
    if (mode() == QClipboard::Selection)
        return QObject::connect(board, &QClipboard::selectionChanged, receiver, slot);
    return QObject::connect(board, &QClipboard::dataChanged, receiver, slot);
}

#endif
