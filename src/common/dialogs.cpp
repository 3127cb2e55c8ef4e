#include "common/dialogs.h"

#include "common/prompter.h"

QString getText(QWidget *parent, const QString &caption, const QString &label,
                const QString &button, const QString &initial)
{
    return Prompter::instance()->text(parent, caption, label, button, initial);
}

// Placeholders until the dialogs are built.
void showAboutBox() { }

QString textInputDialog(QWidget *, const QString &, const QString &, const QString &,
                        const QString &)
{
    return QStringLiteral("");
}
