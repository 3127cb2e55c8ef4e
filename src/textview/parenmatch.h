// Parenthesis matching: the partner of the bracket just before the cursor,
// counting the nesting of the same kind of bracket over the whole text. Only
// the two characters of the pair count; brackets of the other kinds, and
// brackets in quotes or comments, are passed over or counted like any others.
#ifndef VELMORAND_TEXTVIEW_PARENMATCH_H
#define VELMORAND_TEXTVIEW_PARENMATCH_H

class LineSource;
class TextModel;

struct BracketPair
{
    // The opening and the closing bracket; line -1 while none is known.
    int openLine = -1;
    int openCol = -1;
    int closeLine = -1;
    int closeCol = -1;

    bool found() const { return openLine >= 0 && closeLine >= 0; }
};

// The character tested is the one before cursorCol on the cursor's line, or
// the line's last one when cursorCol lies past its end; nothing is tested at
// index 0. An opener ("(", "[", "{") is matched forwards, a closer backwards.
// The pair is not found when no bracket stands there or the scan reaches the
// end or the start of the text without a partner.
BracketPair matchBracket(const LineSource &lines, int cursorLine, int cursorCol);
// The same over a model's lines, reached without a virtual call each.
BracketPair matchBracket(const TextModel &lines, int cursorLine, int cursorCol);

#endif
