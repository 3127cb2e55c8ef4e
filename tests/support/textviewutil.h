// Helpers of the text widget's tests: table texts with escapes and as lines,
// the cursor, selection and undo history as short texts, two colourings
// compared, and a script run in the widget's next modal dialog.
#ifndef VELMORAND_TESTS_TEXTVIEWUTIL_H
#define VELMORAND_TESTS_TEXTVIEWUTIL_H

#include "textview/editrange.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

class ColorTextWidget;
class QDialog;
class SyntaxList;
class TextModel;

// A table text made real: "|" stands for a line feed, "\t" for a tab.
QString unescape(QString text);

// The lines of a table text made real, each as its Latin-1 bytes.
class TableLines : public LineSource
{
public:
    explicit TableLines(const QString &text);
    int lineCount() const override { return int(lines.size()); }
    const QByteArray &line(int index) const override { return lines.at(index); }

private:
    QList<QByteArray> lines;
};
// "line.col" of the widget's cursor.
QString cursorOf(const ColorTextWidget &w);
// "anchorLine.anchorCol-headLine.headCol text" of the selection; empty when
// there is none.
QString selectionOf(const TextModel &m);
// How many steps the undo history holds.
int undoCount(const TextModel &m);

// The first difference between the span lists of an incrementally updated
// colouring and a fresh one of the same text, or "". The stretch lines of a
// span kept from before an edit are not compared: only the lists, columns and
// elements that painting and the parent rule use.
QString compareLists(const SyntaxList &got, const SyntaxList &want);

// Runs `open`, which shows a modal dialog, and the script in that dialog once
// it is the active window (its shortcuts work then); false when no dialog
// came. A dialog that the script left open (a failed check) is closed.
bool withDialog(const std::function<void()> &open, const std::function<void(QDialog *)> &script);

#endif
