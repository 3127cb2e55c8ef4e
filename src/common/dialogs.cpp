/*
 * Builds the About box and the one-line text dialog from widgets at fixed pixel positions in
 * dialogs whose size cannot change, runs each with exec() and then deletes it. getText builds
 * nothing itself: it asks the Prompter instance, so the installed prompter decides how the text is
 * got, and textInputDialog is the dialog such a prompter can run.
 */
#include "common/dialogs.h"

#include "common/fixeddialog.h"
#include "common/globals.h"
#include "common/pixmaps.h"
#include "common/prompter.h"

#include <QColor>
#include <QDialog>
#include <QFrame>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPixmap>
#include <QPushButton>

namespace {

// The maker texts of the About box.
const char makerName[] = "The Velmorand team";
const char makerAddress[] = "velmorand.example.org";
const char makerRights[] = "(c) 2026 Velmorand team";

// A frame showing a registry picture as its background; plain when the picture
// is missing.
QFrame *pictureFrame(QWidget *parent, const QString &objectName, const QRect &geometry,
                     const QString &picture)
{
    auto *frame = new QFrame(parent);
    frame->setObjectName(objectName);
    frame->setGeometry(geometry);
    QPixmap pixmap;
    if (pixmaps && pixmaps->get(picture, &pixmap)) {
        QPalette palette = frame->palette();
        palette.setBrush(QPalette::Window, QBrush(pixmap));
        frame->setPalette(palette);
        // A found picture's brush is painted only because autoFillBackground is set; when pixmaps
        // is null or lacks the name, the frame keeps the plain palette.
        frame->setAutoFillBackground(true);
    }
    return frame;
}

QLabel *centredLabel(QWidget *parent, const QRect &geometry, const QString &text)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QStringLiteral("Name"));
    label->setGeometry(geometry);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    return label;
}

void fixSize(QDialog *dialog, int width, int height)
{
    dialog->resize(width, height);
    // Equal minimum and maximum sizes keep the dialog from being resized, so the fixed child
    // geometries below stay valid.
    dialog->setMinimumSize(width, height);
    dialog->setMaximumSize(width, height);
}

} // namespace

void InitialLineEdit::focusInEvent(QFocusEvent *event)
{
    // Qt's handling runs first and may select the whole text; only on the first focus is that
    // undone and the cursor put at the end, and later focus changes keep Qt's behaviour.
    QLineEdit::focusInEvent(event);
    if (focusedBefore)
        return;
    focusedBefore = true;
    deselect();
    end(false);
}

QString getText(QWidget *parent, const QString &caption, const QString &label,
                const QString &button, const QString &initial)
{
    return Prompter::instance()->text(parent, caption, label, button, initial);
}

void showAboutBox()
{
    // With no parent the box is a top-level window; deleting it after exec() also deletes every
    // child made below.
    auto *dialog = new QDialog(nullptr);
    dialog->setObjectName(QStringLiteral("About"));
    dialog->setModal(true);
    dialog->setWindowTitle(QStringLiteral("About"));
    fixSize(dialog, 225, 165);

    // The maker's name in blue, in every state of the window.
    QPalette blue = dialog->palette();
    // Setting all three colour groups keeps the name blue while the window is inactive or
    // disabled, not only while active.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        blue.setColor(group, QPalette::WindowText, QColor(0, 0, 255));
        blue.setColor(group, QPalette::Text, QColor(0, 0, 255));
    }

    pictureFrame(dialog, QStringLiteral("Name Frame"), QRect(30, 5, 165, 27),
                 QStringLiteral("velmorand-picVelmorand"));
    pictureFrame(dialog, QStringLiteral("Logo Frame"), QRect(5, 65, 49, 64),
                 QStringLiteral("velmorand-picLogo"));
    centredLabel(dialog, QRect(5, 35, 215, 15),
                 QStringLiteral("Version ") + QLatin1String(velmorandVersion));
    centredLabel(dialog, QRect(55, 65, 165, 15), QStringLiteral("Created by:"));
    centredLabel(dialog, QRect(55, 80, 165, 15), QLatin1String(makerName))->setPalette(blue);
    centredLabel(dialog, QRect(55, 95, 165, 15), QLatin1String(makerAddress));
    centredLabel(dialog, QRect(55, 110, 165, 15), QLatin1String(makerRights));

    auto *ok = new QPushButton(QStringLiteral("OK"), dialog);
    // Centred in the 225-pixel width: (225 - 50) / 2 = 87.5, kept as 87.
    ok->setGeometry(87, 135, 50, 25);
    ok->setShortcut(QKeySequence(Qt::Key_Return));
    QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    finishFixedDialog(dialog);

    dialog->exec();
    delete dialog;
}

QString textInputDialog(QWidget *parent, const QString &caption, const QString &label,
                        const QString &button, const QString &initial)
{
    auto *dialog = new QDialog(parent);
    dialog->setObjectName(caption);
    dialog->setModal(true);
    dialog->setWindowTitle(caption);
    fixSize(dialog, 145, 90);

    auto *text = new QLabel(label, dialog);
    text->setObjectName(QStringLiteral("Name"));
    text->setGeometry(10, 5, 130, 25);

    auto *edit = new InitialLineEdit(initial, dialog);
    edit->setGeometry(5, 30, 135, 25);

    auto *accept = new QPushButton(button, dialog);
    // Two 50-pixel buttons at x 20 and 75, with 5 between, span 20 to 125, leaving 20 pixels on
    // each side of the 145-pixel width.
    accept->setGeometry(20, 60, 50, 25);
    accept->setShortcut(QKeySequence(Qt::Key_Return));
    QObject::connect(accept, &QPushButton::clicked, dialog, &QDialog::accept);

    auto *cancel = new QPushButton(QStringLiteral("Cancel"), dialog);
    cancel->setGeometry(75, 60, 50, 25);
    cancel->setShortcut(QKeySequence(Qt::Key_Escape));
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    finishFixedDialog(dialog);

    // The edit gets the first focus when the dialog shows, which is when InitialLineEdit puts the
    // cursor at the end instead of leaving all selected.
    edit->setFocus();
    QString result = QStringLiteral("");
    // Cancel, Escape and closing the window all leave the empty result; the text is read before
    // the dialog, which owns the edit, is deleted.
    if (dialog->exec() == QDialog::Accepted)
        result = edit->text();
    delete dialog;
    return result;
}
