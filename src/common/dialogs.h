// The About box and the one-line text input dialog.
#ifndef VELMORAND_COMMON_DIALOGS_H
#define VELMORAND_COMMON_DIALOGS_H

#include <QString>

class QWidget;

// Shows the About box modally; returns when it is closed.
void showAboutBox();

// Asks for one line of text through the installed prompter: the entered text
// when the accepting button was used, "" otherwise.
QString getText(QWidget *parent, const QString &caption, const QString &label,
                const QString &button, const QString &initial);

// The real dialog behind getText (used by the dialog prompter).
QString textInputDialog(QWidget *parent, const QString &caption, const QString &label,
                        const QString &button, const QString &initial);

#endif
