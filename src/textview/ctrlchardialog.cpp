/*
 * Builds a modal, fixed-size dialog with one line edit for a decimal character code and Insert and
 * Cancel buttons; code() returns the typed text once the dialog closes.
 */
#include "textview/ctrlchardialog.h"

#include "common/fixeddialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

CtrlCharDialog::CtrlCharDialog(QWidget *parent)
    : QDialog(parent)
{
    setModal(true);
    setWindowTitle(QStringLiteral("Insert Control Char"));
    setFixedSize(165, 65);

    auto *label = new QLabel(QStringLiteral("ASCII Code (decimal):"), this);
    label->setGeometry(5, 5, 125, 25);
    edit = new QLineEdit(this);
    edit->setGeometry(135, 5, 25, 25);
    setWidestText(edit, QStringLiteral("255"));

    insert = new QPushButton(QStringLiteral("Insert"), this);
    insert->setGeometry(30, 35, 50, 25);
    insert->setDefault(true); // Return
    connect(insert, &QPushButton::clicked, this, &QDialog::accept);

    auto *cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setGeometry(85, 35, 50, 25);
    // Without this, Return would trigger Cancel whenever Cancel has focus, instead of Insert.
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject); // Escape rejects too
    finishFixedDialog(this);

    edit->setFocus();
}

QString CtrlCharDialog::code() const
{
    // Returns the raw text without checking it, so it may be empty or not a number; the caller
    // must parse it and check its range.
    return edit->text();
}
