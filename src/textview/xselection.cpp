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

QString XSelection::text()
{
    QClipboard *board = clipboard();
    return board ? board->text(mode()) : QString();
}

void XSelection::setText(const QString &text)
{
    if (QClipboard *board = clipboard())
        board->setText(text, mode());
}
