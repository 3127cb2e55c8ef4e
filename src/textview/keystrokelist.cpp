/*
 * Records a keyboard macro as an ordered list of Keystroke entries and moves it to and from files
 * in the macro folder. The add methods append key presses and commands. loadMacroFile appends the
 * entries parsed from a file, and saveMacroFile writes the whole list. selectMacro runs a modal
 * list whose Delete button calls deleteSelected, which depends on macroList being set only while
 * that list is open.
 */
#include "textview/keystrokelist.h"

#include "common/encoding.h"
#include "common/filesys.h"
#include "common/pathutil.h"
#include "common/prompter.h"
#include "textview/dialogparts.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <unistd.h>

namespace {

// Turning off auto-default keeps Return bound to the one button each dialog marks as default,
// whichever button has focus.
QPushButton *dialogButton(const QString &text, const char *name, QDialog *dialog,
                          const QRect &geometry)
{
    auto *button = new QPushButton(text, dialog);
    button->setObjectName(QLatin1String(name));
    button->setGeometry(geometry);
    button->setAutoDefault(false);
    return button;
}

// A name that stands for a file of its own in the macro folder.
bool isFileName(const QString &name)
{
    // Rejects names that would leave the macro folder or name the folder itself, because paths are
    // built by plain concatenation.
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && name != QLatin1String(".")
            && name != QLatin1String("..");
}

} // namespace

KeystrokeList::KeystrokeList(QWidget *editor)
    : editor(editor)
{ }

KeystrokeList::~KeystrokeList() = default;

// Key presses do not set commandEntry. The command entries below set it and carry their data in
// command plus text, find or replace.
void KeystrokeList::addKeystroke(int key, int ascii, int state)
{
    Keystroke entry;
    entry.key = key;
    entry.ascii = ascii;
    entry.state = state;
    list.append(entry);
}

void KeystrokeList::addCommand(int code)
{
    Keystroke entry;
    entry.commandEntry = true;
    entry.command = code;
    list.append(entry);
}

void KeystrokeList::addCommand(int code, const QString &text)
{
    Keystroke entry;
    entry.commandEntry = true;
    entry.command = code;
    entry.text = text;
    list.append(entry);
}

void KeystrokeList::addFindCommand(const FindRequest &request)
{
    Keystroke entry;
    entry.commandEntry = true;
    entry.command = MacroCommand::Find;
    entry.find = request;
    list.append(entry);
}

void KeystrokeList::addReplaceCommand(const ReplaceRequest &request)
{
    Keystroke entry;
    entry.commandEntry = true;
    entry.command = MacroCommand::Replace;
    entry.replace = request;
    list.append(entry);
}

QString KeystrokeList::macroDirectory()
{
    // The trailing slash lets callers append a file name directly.
    return userDirectory() + QStringLiteral("/macros/");
}

// ---------------------------------------------------------------------------
// Loading

QString KeystrokeList::selectMacro()
{
    // Every folder entry matched by "*" is offered. If there are none, a warning is shown and an
    // empty path is returned.
    const QStringList names = listPathEntries(macroDirectory(), QStringLiteral("*"));
    if (names.isEmpty()) {
        messageBox(editor, Prompter::Warning, QStringLiteral("No Stored Macros"),
                   QStringLiteral("No keyboard macros in the directory ~/.velmorand/macros.  "
                                  "Load aborted."),
                   {QStringLiteral("OK")});
        return QString();
    }

    QDialog *dialog = newFixedDialog(editor, QStringLiteral("Load Macro"), 170, 190);
    // Kept as a guarded pointer so that the check after exec() can tell whether the dialog was
    // destroyed while it ran.
    loadDialog = dialog;
    macroList = new QListWidget(dialog);
    macroList->setObjectName(QStringLiteral("Macros"));
    macroList->setGeometry(5, 5, 160, 150);
    macroList->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The list shows each name; the name's own bytes stay with its line.
    for (const QString &name : names) {
        auto *item = new QListWidgetItem(displayText(name), macroList);
        // The stored name, not the displayed text, is what gets joined to the folder path for
        // loading and deleting.
        item->setData(Qt::UserRole, name);
    }
    macroList->setCurrentRow(0);

    QPushButton *load
            = dialogButton(QStringLiteral("Load"), "accept", dialog, QRect(5, 160, 50, 25));
    load->setDefault(true);
    connect(load, &QPushButton::clicked, dialog, &QDialog::accept);
    QPushButton *remove
            = dialogButton(QStringLiteral("Delete"), "delete", dialog, QRect(60, 160, 50, 25));
    connect(remove, &QPushButton::clicked, this, &KeystrokeList::deleteSelected);
    QPushButton *cancel
            = dialogButton(QStringLiteral("Cancel"), "cancel", dialog, QRect(115, 160, 50, 25));
    connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);

    macroList->setFocus();
    // Runs a local event loop, during which Delete clicks reach deleteSelected.
    const bool accepted = dialog->exec() == QDialog::Accepted;
    QString path;
    if (accepted && loadDialog) {
        const QListWidgetItem *item = macroList->currentItem();
        const QString name = item ? item->data(Qt::UserRole).toString() : QString();
        // The chosen file is checked again, so a name that no longer exists gives an empty path.
        if (!name.isEmpty() && pathExists(macroDirectory() + name))
            path = macroDirectory() + name;
    }
    // Deleting the dialog also deletes macroList, its child, so the pointer is cleared to stop
    // deleteSelected from using it.
    delete loadDialog;
    macroList = nullptr;
    return path;
}

void KeystrokeList::deleteSelected()
{
    // Does nothing when called outside selectMacro, where macroList is null, or when the list has
    // been emptied and has no current item.
    QListWidgetItem *item = macroList ? macroList->currentItem() : nullptr;
    if (!item)
        return;
    // The item is removed only when unlink succeeds, so after a failure the list still matches the
    // folder.
    const QString path = macroDirectory() + item->data(Qt::UserRole).toString();
    // A link goes, not what it points to.
    if (::unlink(toBytes(path).constData()) == 0)
        delete item;
    else
        criticalBox(editor, QStringLiteral("Error"), QStringLiteral("Deleting macro file failed."));
}

void KeystrokeList::loadMacroFile(const QString &path)
{
    QByteArray bytes;
    // Appends to the existing entries rather than replacing them. An unreadable file changes
    // nothing.
    if (readFileBytes(path, bytes))
        list += MacroFile::read(bytes);
}

// ---------------------------------------------------------------------------
// Saving

void KeystrokeList::saveMacroFile()
{
    if (list.isEmpty()) {
        messageBox(editor, Prompter::Warning, QStringLiteral("No Stored Macro"),
                   QStringLiteral("No keyboard macros have been stored.  Save aborted."),
                   {QStringLiteral("OK")});
        return;
    }

    // A guarded pointer again: the dialog may be gone after exec(), so accepted also requires that
    // it still exists.
    QPointer<QDialog> dialog = newFixedDialog(editor, QStringLiteral("Save Macro"), 145, 90);
    auto *label = new QLabel(QStringLiteral("Macro Name:"), dialog);
    label->setGeometry(35, 5, 75, 25);
    auto *edit = new QLineEdit(dialog);
    edit->setObjectName(QStringLiteral("name"));
    edit->setGeometry(5, 30, 135, 25);
    QPushButton *save
            = dialogButton(QStringLiteral("Save"), "accept", dialog, QRect(20, 60, 50, 25));
    save->setDefault(true);
    connect(save, &QPushButton::clicked, dialog, &QDialog::accept);
    QPushButton *cancel
            = dialogButton(QStringLiteral("Cancel"), "cancel", dialog, QRect(75, 60, 50, 25));
    connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);

    edit->setFocus();
    const bool accepted = dialog->exec() == QDialog::Accepted && dialog;
    // The name is read before the delete, because the edit is the dialog's child and is destroyed
    // with it.
    const QString name = accepted ? edit->text() : QString();
    delete dialog;
    if (!accepted)
        return;

    // Checked after the dialog has closed, so an invalid name ends the save instead of asking
    // again.
    if (!isFileName(name)) {
        messageBox(editor, Prompter::Warning, QStringLiteral("Invalid Macro Name"),
                   QStringLiteral("A macro name cannot be empty, \".\" or \"..\", or contain "
                                  "\"/\".  Save aborted."),
                   {QStringLiteral("OK")});
        return;
    }
    const QString directory = macroDirectory();
    if (!isDirectory(directory)) {
        // The parent folder is created first, then the macros folder inside it.
        makeDirectory(userDirectory());
        makeDirectory(directory);
    }
    const QString path = directory + name;
    // Any answer other than the first button, "Yes", ends the save before the file is touched.
    if (pathExists(path)
        && messageBox(editor, Prompter::Warning, QStringLiteral("File Exists"),
                      QStringLiteral("A macro file with this name already exists.\nOverwrite?"),
                      {QStringLiteral("Yes"), QStringLiteral("No")}, 0, 1)
                != 0)
        return;
    // Writes the whole list, including any entries appended from loaded files.
    if (!writeFileReplacing(path, MacroFile::write(list)))
        criticalBox(editor, QStringLiteral("Error"), QStringLiteral("Writing macro file failed."));
}
