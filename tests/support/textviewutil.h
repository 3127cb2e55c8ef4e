// Helpers of the text widget's tests: table texts with escapes, and the
// selection and undo history of a line model as short texts.
#ifndef VELMORAND_TESTS_TEXTVIEWUTIL_H
#define VELMORAND_TESTS_TEXTVIEWUTIL_H

#include <QString>

class TextModel;

// A table text made real: "|" stands for a line feed, "\t" for a tab.
QString unescape(QString text);
// "anchorLine.anchorCol-headLine.headCol text" of the selection; empty when
// there is none.
QString selectionOf(const TextModel &m);
// How many steps the undo history holds.
int undoCount(const TextModel &m);

#endif
