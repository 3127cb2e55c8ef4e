// The unlimited, linear undo history of a text widget. Every insertion and
// removal made with undo recording becomes one step; a removal directly followed
// by an insertion at the same place (typing over a selection, a replacement, a
// tab turned into spaces) forms a grouped pair that undo and redo take as one.
#ifndef VELMORAND_TEXTVIEW_UNDOHISTORY_H
#define VELMORAND_TEXTVIEW_UNDOHISTORY_H

#include <QString>

struct UndoStep
{
    int startLine = 0;
    int startCol = 0;
    int endLine = 0;
    int endCol = 0;
    QString text; // the inserted or removed text, line feeds included
    bool isDeletion = false;
    bool grouped = false;
    UndoStep *newer = nullptr;
    UndoStep *older = nullptr;
};

class UndoHistory
{
public:
    UndoHistory() = default;
    ~UndoHistory();
    UndoHistory(const UndoHistory &) = delete;
    UndoHistory &operator=(const UndoHistory &) = delete;

    // Records a step; steps undone before are dropped.
    void push(int startLine, int startCol, int endLine, int endCol, const QString &text,
              bool isDeletion);
    // The next step to undo (it becomes the last undone one), or null.
    UndoStep *popUndo();
    // The next step to redo, or null.
    UndoStep *popRedo();

    UndoStep *newest = nullptr;
    UndoStep *lastUndone = nullptr;
};

#endif
