// The About box, the one-line text input dialog and the line edit of text
// dialogs.
#ifndef VELMORAND_COMMON_DIALOGS_H
#define VELMORAND_COMMON_DIALOGS_H

#include <QLineEdit>
#include <QString>

class QWidget;

// A line edit that, when it first gets the focus, shows its text with the
// cursor at the end and nothing selected (Qt 6 gives a dialog's first focus
// the Tab reason, which selects the whole text).
class InitialLineEdit : public QLineEdit
{
public:
    InitialLineEdit(const QString &text, QWidget *parent)
        : QLineEdit(text, parent)
    { }

protected:
    void focusInEvent(QFocusEvent *event) override;

private:
    bool focusedBefore = false;
};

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
