/*
 * Routes message boxes and file and text questions through one replaceable Prompter, by default a
 * DialogPrompter showing Qt dialogs. install swaps in another prompter, with null restoring the
 * default, and returns the previous one so a caller can put it back. The free functions pack their
 * arguments into a Message or FileRequest and ask whichever prompter is installed at the time of
 * the call.
 */
#include "common/prompter.h"

#include "common/dialogs.h"
#include "common/filedialogs.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

namespace {

DialogPrompter dialogPrompter;
// installed is never null: it starts at the default and install maps null back to it.
Prompter *installed = &dialogPrompter;

// NoIcon, and any value outside the enumeration, map to QMessageBox::NoIcon.
QMessageBox::Icon boxIcon(Prompter::Icon icon)
{
    switch (icon) {
    case Prompter::Information:
        return QMessageBox::Information;
    case Prompter::Warning:
        return QMessageBox::Warning;
    case Prompter::Critical:
        return QMessageBox::Critical;
    case Prompter::Question:
        return QMessageBox::Question;
    case Prompter::NoIcon:
        break;
    }
    return QMessageBox::NoIcon;
}

} // namespace

Prompter::~Prompter() = default;

Prompter *Prompter::instance()
{
    return installed;
}

Prompter *Prompter::install(Prompter *prompter)
{
    Prompter *previous = installed;
    // Handing back the returned pointer later restores the earlier prompter.
    installed = prompter ? prompter : &dialogPrompter;
    return previous;
}

// Returns the index in m.buttons of the answer. Roles follow position: with buttons Save, Discard,
// Cancel and escape 2, Save gets AcceptRole, Discard ActionRole and Cancel RejectRole.
int DialogPrompter::message(const Message &m)
{
    QMessageBox box(boxIcon(m.icon), m.caption, m.text, QMessageBox::NoButton, m.parent);
    QList<QAbstractButton *> buttons;
    for (int i = 0; i < m.buttons.size(); ++i) {
        // Qt picks an escape button by itself from the roles it knows as
        // rejecting; a box without one gets roles that Qt never picks.
        QMessageBox::ButtonRole role = i == m.escapeButton ? QMessageBox::RejectRole
                : i == 0                                   ? QMessageBox::AcceptRole
                                                           : QMessageBox::ActionRole;
        buttons.append(box.addButton(m.buttons.at(i), role));
    }
    // A default index outside the button list is ignored rather than passed to Qt.
    if (m.defaultButton >= 0 && m.defaultButton < buttons.size())
        box.setDefaultButton(static_cast<QPushButton *>(buttons.at(m.defaultButton)));
    if (m.escapeButton >= 0 && m.escapeButton < buttons.size())
        box.setEscapeButton(buttons.at(m.escapeButton));
    else if (m.defaultButton >= 0 && m.defaultButton < buttons.size())
        // Without an escape button Qt 6 would ignore Escape and the window's
        // close button; they answer the default, as a closed box does.
        box.setEscapeButton(buttons.at(m.defaultButton));
    box.exec();
    // indexOf gives -1 when no button of this box is recorded as clicked; then the escape index
    // answers when non-negative, else the default, which may itself be -1.
    int chosen = buttons.indexOf(box.clickedButton());
    if (chosen < 0)
        chosen = m.escapeButton >= 0 ? m.escapeButton : m.defaultButton;
    return chosen;
}

QString DialogPrompter::text(QWidget *parent, const QString &caption, const QString &label,
                             const QString &button, const QString &initial)
{
    // The caption, label, button text and initial value go to textInputDialog unchanged.
    return textInputDialog(parent, caption, label, button, initial);
}

QString DialogPrompter::file(const FileRequest &request)
{
    // The dialog is owned here and deleted after exec, whatever the answer.
    QFileDialog *dialog
            = createFileDialog(request.parent, request.caption, request.start, request.filter);
    switch (request.mode) {
    case OpenFile:
        dialog->setFileMode(QFileDialog::ExistingFile);
        dialog->setAcceptMode(QFileDialog::AcceptOpen);
        break;
    case SaveFile:
        dialog->setFileMode(QFileDialog::AnyFile);
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        // The overwrite question is suppressed exactly when the request does not ask for it.
        dialog->setOption(QFileDialog::DontConfirmOverwrite, !request.confirmOverwrite);
        break;
    case ExistingDirectory:
        dialog->setFileMode(QFileDialog::Directory);
        dialog->setOption(QFileDialog::ShowDirsOnly, true);
        dialog->setAcceptMode(QFileDialog::AcceptOpen);
        break;
    }
    QString answer;
    // A cancelled dialog, or one that reports no selection, yields an empty string.
    if (dialog->exec() == QDialog::Accepted) {
        const QStringList chosen = dialog->selectedFiles();
        if (!chosen.isEmpty())
            answer = chosen.constFirst();
    }
    delete dialog;
    return answer;
}

int messageBox(QWidget *parent, Prompter::Icon icon, const QString &caption, const QString &text,
               const QStringList &buttons, int defaultButton, int escapeButton)
{
    Prompter::Message m;
    m.parent = parent;
    m.icon = icon;
    m.caption = caption;
    m.text = text;
    m.buttons = buttons;
    m.defaultButton = defaultButton;
    m.escapeButton = escapeButton;
    // The prompter is looked up on every call, so one installed later also receives these boxes.
    return Prompter::instance()->message(m);
}

void criticalBox(QWidget *parent, const QString &caption, const QString &text,
                 const QString &button)
{
    // The single button is both default and escape, so Enter, Escape and closing the box all
    // answer 0, and the answer is dropped.
    messageBox(parent, Prompter::Critical, caption, text, QStringList{button}, 0, 0);
}

void informationBox(QWidget *parent, const QString &caption, const QString &text,
                    const QString &button)
{
    messageBox(parent, Prompter::Information, caption, text, QStringList{button}, 0, 0);
}

// Shared by the three getters; the directory getter passes an empty filter.
static QString askFile(QWidget *parent, Prompter::FileMode mode, const QString &start,
                       const QString &caption, const QString &filter)
{
    Prompter::FileRequest request;
    request.parent = parent;
    request.mode = mode;
    request.start = start;
    request.caption = caption;
    request.filter = filter;
    return Prompter::instance()->file(request);
}

QString getOpenFileName(QWidget *parent, const QString &start, const QString &caption,
                        const QString &filter)
{
    return askFile(parent, Prompter::OpenFile, start, caption, filter);
}

QString getSaveFileName(QWidget *parent, const QString &start, const QString &caption,
                        const QString &filter)
{
    return askFile(parent, Prompter::SaveFile, start, caption, filter);
}

QString getExistingDirectory(QWidget *parent, const QString &start, const QString &caption)
{
    return askFile(parent, Prompter::ExistingDirectory, start, caption, QString());
}
