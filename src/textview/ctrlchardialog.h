// The "Insert Control Char" dialog: asks for a character by its decimal code.
#ifndef VELMORAND_TEXTVIEW_CTRLCHARDIALOG_H
#define VELMORAND_TEXTVIEW_CTRLCHARDIALOG_H

#include <QDialog>

class QLineEdit;
class QPushButton;

class CtrlCharDialog : public QDialog
{
    Q_OBJECT

public:
    explicit CtrlCharDialog(QWidget *parent);

    // The text typed into the code field.
    QString code() const;
    QLineEdit *codeEdit() const { return edit; }
    QPushButton *insertButton() const { return insert; }

private:
    QLineEdit *edit;
    QPushButton *insert;
};

#endif
