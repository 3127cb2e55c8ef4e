// Which lines of a text changed since a moment (the mark), for a reader that
// keeps its own copy of the text and brings it up to date from the changed
// lines alone (the editor's crash backups): the text as it is now, as runs of
// lines, each either unchanged since the mark (with the place it had then) or
// changed. Edits far apart make many runs; past a limit, and after the whole
// text was replaced, the changes are no longer known and the reader takes the
// whole text again.
#ifndef VELMORAND_TEXTVIEW_LINECHANGES_H
#define VELMORAND_TEXTVIEW_LINECHANGES_H

#include <vector>

class LineChanges
{
public:
    struct Run
    {
        int count; // lines in the run, at least 1
        int markedStart; // where the first of them stood at the mark; -1: changed
    };

    // Whether the runs are known: set by mark, cleared by forget and when the
    // runs grow past the limit.
    bool known() const { return m_known; }
    // The runs, in text order, covering every line of the text now (while known).
    const std::vector<Run> &runs() const { return m_runs; }

    // The text of lineCount lines is now the mark: one unchanged run.
    void mark(int lineCount);
    // Nothing is known from now on (until the next mark).
    void forget();
    // The lines from `line` on, `removed` of them, were replaced by `added`
    // changed ones (an edit within one line replaces it by one).
    void replace(int line, int removed, int added);

private:
    std::vector<Run> m_runs;
    bool m_known = false;
};

#endif
