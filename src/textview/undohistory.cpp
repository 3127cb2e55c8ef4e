/*
 * Keeps undo steps in a doubly linked chain that the history owns and frees, reached from newest
 * back through older. lastUndone tracks how far undo has gone: it is null when nothing is undone;
 * otherwise that step and every newer one are undone and wait for redo. popUndo moves it older,
 * popRedo moves it newer, and push drops the undone steps before linking a new one on top.
 */
#include "textview/undohistory.h"

UndoHistory::~UndoHistory()
{
    UndoStep *step = newest;
    while (step) {
        UndoStep *older = step->older;
        delete step;
        step = older;
    }
}

void UndoHistory::push(int startLine, int startCol, int endLine, int endCol, const QString &text,
                       bool isDeletion)
{
    // The steps from newest down to lastUndone are the undone ones; a new edit puts them out of
    // redo's reach, so they are freed.
    if (lastUndone) {
        UndoStep *keep = lastUndone->older;
        UndoStep *step = newest;
        while (step != keep) {
            UndoStep *older = step->older;
            delete step;
            step = older;
        }
        newest = keep;
        if (newest)
            newest->newer = nullptr;
        lastUndone = nullptr;
    }

    auto *step = new UndoStep;
    step->startLine = startLine;
    step->startCol = startCol;
    step->endLine = endLine;
    step->endCol = endCol;
    step->text = text;
    step->isDeletion = isDeletion;
    step->older = newest;
    if (newest)
        newest->newer = step;

    UndoStep *previous = newest;
    if (!isDeletion && previous && previous->isDeletion && previous->startLine == startLine
        && previous->startCol == startCol) {
        step->grouped = true;
        previous->grouped = true;
    }
    newest = step;
}

UndoStep *UndoHistory::popUndo()
{
    if (!newest)
        return nullptr;
    if (lastUndone && !lastUndone->older)
        return nullptr;
    lastUndone = lastUndone ? lastUndone->older : newest;
    return lastUndone;
}

UndoStep *UndoHistory::popRedo()
{
    if (!newest || !lastUndone)
        return nullptr;
    UndoStep *step = lastUndone;
    lastUndone = step->newer;
    return step;
}
