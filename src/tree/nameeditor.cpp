#include "tree/nameeditor.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QTimer>

NameEditor::NameEditor(QWidget *parent)
    : QLineEdit(parent)
{
    setObjectName(QStringLiteral("nameEditor"));
    setFrame(true);
}

void NameEditor::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
        event->accept();
        Q_EMIT cancelled();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        QLineEdit::keyPressEvent(event);
        // QLineEdit passes Return on (for dialogs' default buttons): here it
        // would reach the tree and run the new row's default action.
        event->accept();
        return;
    default:
        QLineEdit::keyPressEvent(event);
        // Keys the editor does not take stay with it: the tree would act on
        // them while a name is being typed.
        event->accept();
        return;
    }
}

void NameEditor::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    const Qt::FocusReason reason = event->reason();
    if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason)
        return;
    // After the event that took the focus: a click on the tree then still
    // finds the placeholder row it was made on.
    QTimer::singleShot(0, this, [this] { Q_EMIT cancelled(); });
}
