// What the small dialogs of the text widget (find, replace, go to line, the
// macro lists) are built from.
#ifndef VELMORAND_TEXTVIEW_DIALOGPARTS_H
#define VELMORAND_TEXTVIEW_DIALOGPARTS_H

#include "common/fixeddialog.h"

#include <QDialog>
#include <QString>

// A modal dialog of a fixed size with that caption. As it first shows, its
// parts grow to their texts (the size being the least it has) and its
// accelerators win over the keys of a focused line edit.
inline QDialog *newFixedDialog(QWidget *parent, const QString &caption, int width, int height)
{
    auto *dialog = new QDialog(parent);
    dialog->setModal(true);
    dialog->setWindowTitle(caption);
    dialog->setFixedSize(width, height);
    finishWhenShown(dialog);
    return dialog;
}

#endif
