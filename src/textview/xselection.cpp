/*
 * Reads and writes the text of the X primary selection where the clipboard supports it, else of
 * the ordinary clipboard. A Batch held in scope defers setText: nested batches share one depth
 * counter and only the last text set is kept, which text() returns meanwhile. The outermost
 * Batch's destructor passes that text on.
 */
#include "textview/xselection.h"

#include <QGuiApplication>

QClipboard *XSelection::clipboard()
{
    // No application object (a model used from a plain program): no clipboard.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return nullptr;
    return QGuiApplication::clipboard();
}

QClipboard::Mode XSelection::mode()
{
    QClipboard *board = clipboard();
    return board && board->supportsSelection() ? QClipboard::Selection : QClipboard::Clipboard;
}

namespace {

int batchDepth = 0;
bool batchHolds = false; // a text was noted in the batch
QString batchText;

} // namespace

QString XSelection::text()
{
    if (batchHolds)
        return batchText;
    QClipboard *board = clipboard();
    return board ? board->text(mode()) : QString();
}

void XSelection::setText(const QString &text)
{
    if (batchDepth > 0) {
        batchHolds = true;
        batchText = text;
        return;
    }
    if (QClipboard *board = clipboard())
        board->setText(text, mode());
}

XSelection::Batch::Batch()
{
    ++batchDepth;
}

XSelection::Batch::~Batch()
{
    // Only the outermost Batch writes, and only if a text was noted. batchHolds and batchText are
    // cleared first, so text() reads the clipboard again afterwards.
    if (--batchDepth > 0 || !batchHolds)
        return;
    batchHolds = false;
    const QString text = std::move(batchText);
    batchText = QString();
    setText(text);
}
