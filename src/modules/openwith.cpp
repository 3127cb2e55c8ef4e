/*
 * Keeps the user's Open With commands in a file in the user directory, one "description, command,
 * Yes|No" line per entry, and offers the dialog that picks one of them. The file functions convert
 * between that text and a UserCommandList, and they report whether the file was read whole. The
 * dialog reads the list when it is built and shows it as a three-column table sorted by
 * description. The user can add and remove entries there, and the dialog writes the list back when
 * it is destroyed. getCommand runs it modally and hands back the chosen command and description.
 */
#include "modules/openwith.h"

#include "common/encoding.h"
#include "common/filesys.h"
#include "common/fixeddialog.h"
#include "common/pathutil.h"
#include "common/prompter.h"
#include "common/textutil.h"
#include "common/waitcursor.h"
#include "common/windowlist.h"

#include <QFrame>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>

namespace {

QString yesNo(bool captured)
{
    return captured ? QStringLiteral("Yes") : QStringLiteral("No");
}

// The entry a table row shows.
UserCommand rowEntry(const QTreeWidgetItem *row)
{
    // Captured is true only when the third column reads exactly "Yes", the word yesNo writes.
    return UserCommand(row->text(0), row->text(1), row->text(2) == QLatin1String("Yes"));
}

QString nextField(QString &line)
{
    return nextToken(line, u",", u"\n");
}

} // namespace

// Compares description and command exactly and ignores captured, so addPressed rejects an entry
// that differs from an existing one only in its captured field. The pointer refers into the list
// and is valid only until the list changes.
const UserCommand *UserCommandList::find(const QString &description, const QString &command) const
{
    for (const UserCommand &entry : *this) {
        if (entry.description() == description && entry.command() == command)
            return &entry;
    }
    return nullptr;
}

QString openWithFile()
{
    return userDirectory() + QStringLiteral("/OpenWith");
}

UserCommandList parseUserCommands(const QString &text)
{
    // Prepending leaves the list in reverse file order: a file with the lines A then B gives the
    // list B, A.
    UserCommandList list;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (QString line : lines) {
        // Each line on its own: a blank or broken one costs only itself.
        const QString description = nextField(line);
        // A line without a description or a command is skipped; a missing third field is treated
        // as "No".
        if (description.isEmpty())
            continue;
        const QString command = nextField(line);
        if (command.isEmpty())
            continue;
        const QString captured = nextField(line);
        list.prepend(UserCommand(description, command, captured == QLatin1String("Yes")));
    }
    return list;
}

// Each entry becomes a line such as "List, ls -l, Yes", and the list text ends with one extra
// blank line.
QByteArray userCommandsText(const UserCommandList &list)
{
    QByteArray text;
    for (const UserCommand &entry : list) {
        text += toBytes(entry.description()) + ", " + toBytes(entry.command()) + ", "
                + toBytes(yesNo(entry.captured())) + '\n';
    }
    text += '\n';
    return text;
}

UserCommandsRead readUserCommandList(const QString &path, UserCommandList &list)
{
    // The list is cleared first, so it is empty on every return that is not Read, except where a
    // zero byte cut the text short.
    list.clear();
    if (!pathExists(path))
        return UserCommandsRead::Missing;
    QByteArray bytes;
    if (!readFileBytes(path, bytes))
        return UserCommandsRead::Incomplete;
    // An empty file counts as Missing, so the dialog may rewrite it.
    if (bytes.isEmpty())
        return UserCommandsRead::Missing;
    // The list ends at a zero byte, as every file of the system does; what
    // stands behind it would be lost by rewriting.
    const qsizetype zero = bytes.indexOf('\0');
    list = parseUserCommands(
            fromBytes(QByteArrayView(bytes.constData(), zero < 0 ? bytes.size() : zero)));
    // For example, the bytes "a, b, No\n\0x" give one entry and Incomplete.
    if (zero >= 0)
        return UserCommandsRead::Incomplete;
    return UserCommandsRead::Read;
}

bool writeUserCommandList(const QString &path, const UserCommandList &list)
{
    return writeFileReplacing(path, userCommandsText(list));
}

OpenWith::OpenWith(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("Open With"));
    setModal(true);
    setWindowTitle(QStringLiteral("Open file with..."));
    // Minimum and maximum equal the start size, which fixes the window at 405 by 235.
    resize(405, 235);
    setMinimumSize(405, 235);
    setMaximumSize(405, 235);

    // The list is read before the widgets exist; its rows are added only at the end, once the
    // table is built.
    readUserCommands();

    tableFrame = new QFrame(this);
    tableFrame->setGeometry(5, 5, 395, 195);
    tableFrame->setFrameStyle(QFrame::Box | QFrame::Raised);

    commandTable = new QTreeWidget(tableFrame);
    commandTable->setObjectName(QStringLiteral("Commands"));
    commandTable->setGeometry(3, 2, 389, 168);
    commandTable->setColumnCount(3);
    commandTable->setHeaderLabels(
            {QStringLiteral("Description"), QStringLiteral("Command"), QStringLiteral("Captured")});
    commandTable->header()->setMinimumSectionSize(0);
    commandTable->header()->setStretchLastSection(false);
    commandTable->setColumnWidth(0, 120);
    commandTable->setColumnWidth(1, 200);
    commandTable->setColumnWidth(2, 68);
    commandTable->setAllColumnsShowFocus(true);
    commandTable->setRootIsDecorated(false);
    commandTable->setItemsExpandable(false);
    commandTable->setSelectionMode(QAbstractItemView::SingleSelection);
    commandTable->setSortingEnabled(true);
    // Sorting by description means the table order never depends on the list's order.
    commandTable->sortByColumn(0, Qt::AscendingOrder);
    connect(commandTable, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem *item, int) { doubleClick(item); });

    descriptionEdit = new QLineEdit(tableFrame);
    descriptionEdit->setObjectName(QStringLiteral("Description"));
    descriptionEdit->setGeometry(3, 172, 128, 20);
    commandEdit = new QLineEdit(tableFrame);
    commandEdit->setObjectName(QStringLiteral("Command"));
    commandEdit->setGeometry(133, 172, 178, 20);

    capturedButton = new QRadioButton(QStringLiteral("Captured"), this);
    capturedButton->setGeometry(320, 177, 75, 20);
    // A lone radio button would stay on once switched on.
    capturedButton->setAutoExclusive(false);
    capturedButton->setChecked(false);

    struct ButtonSpec
    {
        QPushButton **button;
        const char *text;
        int x;
        void (OpenWith::*slot)();
    };
    // Every button sits at y 205 and is 60 wide; the loop stores each button in its member pointer
    // and connects it to its slot.
    const ButtonSpec buttons[] = {
            {&browseButton, "Browse", 5, &OpenWith::browsePressed},
            {&addButton, "Add", 70, &OpenWith::addPressed},
            {&removeButton, "Remove", 135, &OpenWith::removePressed},
            {&okButton, "OK", 220, &OpenWith::okPressed},
            {&cancelButton, "Cancel", 285, &OpenWith::cancelPressed},
    };
    for (const ButtonSpec &spec : buttons) {
        auto *button = new QPushButton(QLatin1String(spec.text), this);
        button->setObjectName(QLatin1String(spec.text));
        button->setGeometry(spec.x, 205, 60, 25);
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this, spec.slot);
        *spec.button = button;
    }
    // No button is the default: Return in the edits must not pick the
    // highlighted row while a new entry is being typed.
    finishFixedDialog(this);

    // Rows are filled after the buttons so that every widget already exists.
    for (const UserCommand &entry : std::as_const(userCommands))
        addRow(entry);
}

OpenWith::~OpenWith()
{
    // The list is saved on every close, OK or Cancel, and writeUserCommands decides whether that
    // is allowed.
    writeUserCommands();
}

bool OpenWith::getCommand(QWidget *parent, QString &command, QString &description)
{
    auto *dialog = new OpenWith(parent);
    // When the dialog is rejected, command and description keep the values the caller passed in.
    const bool accepted = dialog->exec() == QDialog::Accepted;
    if (accepted) {
        command = dialog->resultCommand;
        description = dialog->resultDescription;
    }
    // Deleting the dialog runs its destructor, which saves the list.
    delete dialog;
    return accepted;
}

void OpenWith::addRow(const UserCommand &entry)
{
    new QTreeWidgetItem(commandTable,
                        {entry.description(), entry.command(), yesNo(entry.captured())});
}

QTreeWidgetItem *OpenWith::firstSelectedRow() const
{
    // Goes through the rows in the order the table shows them; single selection allows at most one
    // selected row.
    for (int i = 0; i < commandTable->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = commandTable->topLevelItem(i);
        if (item->isSelected())
            return item;
    }
    return nullptr;
}

void OpenWith::doubleClick(QTreeWidgetItem *item)
{
    if (!item)
        return;
    const UserCommand entry = rowEntry(item);
    resultCommand = entry.command();
    // The "@" prefix marks a captured command: the row "List", "ls -l", "Yes" gives the command
    // "@ls -l" and the description "List".
    if (entry.captured())
        resultCommand.prepend(QLatin1Char('@'));
    resultDescription = entry.description();
    accept();
}

void OpenWith::browsePressed()
{
    // The wait cursor over the main window and the dialog while the file
    // chooser is up.
    WaitCursor wait({navigatorWindow(), this});
    // The chooser gets no parent; whatever it returns, an empty name included, replaces the
    // command edit's text.
    commandEdit->setText(getOpenFileName(nullptr, QString()));
}

void OpenWith::addPressed()
{
    const QString description = stripWhiteSpace(descriptionEdit->text());
    const QString command = stripWhiteSpace(commandEdit->text());
    const bool captured = capturedButton->isChecked();
    // The command is checked before the description, so with both fields empty only the command
    // message is shown.
    if (command.isEmpty()) {
        criticalBox(nullptr, QStringLiteral("No Command"),
                    QStringLiteral("Please specify a command to add."));
        return;
    }
    if (description.isEmpty()) {
        criticalBox(nullptr, QStringLiteral("No Description"),
                    QStringLiteral("Please include a description of the command."));
        return;
    }
    // The file has no quoting: a comma or line break would split the entry
    // when it is read back.
    for (const QString &field : {description, command}) {
        // A carriage return is rejected too, since the text is split only at "\n" and the "\r"
        // would stay inside a field.
        if (field.contains(QLatin1Char(',')) || field.contains(QLatin1Char('\n'))
            || field.contains(QLatin1Char('\r'))) {
            criticalBox(nullptr, QStringLiteral("Invalid Entry"),
                        QStringLiteral("A description or command cannot contain a comma."));
            return;
        }
    }
    if (userCommands.find(description, command)) {
        criticalBox(nullptr, QStringLiteral("Duplicate"),
                    QStringLiteral("A copy of that command is already in the list."));
        return;
    }
    const UserCommand entry(description, command, captured);
    addRow(entry);
    // The table shows the new row sorted into place, while the list takes the entry at its front,
    // as parseUserCommands does.
    userCommands.prepend(entry);
    // The change is only marked here; the file is written when the dialog is destroyed.
    changed = true;
    descriptionEdit->clear();
    commandEdit->clear();
    capturedButton->setChecked(false);
}

void OpenWith::removePressed()
{
    QTreeWidgetItem *row = firstSelectedRow();
    if (!row) {
        criticalBox(nullptr, QStringLiteral("No Item Selected"),
                    QStringLiteral("Please select a command to remove."));
        return;
    }
    // The file may hold entries that differ only in the captured field: the
    // one the row shows goes.
    const UserCommand removed = rowEntry(row);
    delete row;
    for (qsizetype i = 0; i < userCommands.size(); ++i) {
        const UserCommand &entry = userCommands.at(i);
        if (entry.description() == removed.description() && entry.command() == removed.command()
            && entry.captured() == removed.captured()) {
            userCommands.removeAt(i);
            break;
        }
    }
    // Set even when no list entry matched the row.
    changed = true;
}

void OpenWith::okPressed()
{
    QTreeWidgetItem *row = firstSelectedRow();
    if (!row) {
        // okPressed shares the accepting path of doubleClick, so both give the same result for the
        // same row.
        criticalBox(nullptr, QStringLiteral("No Comand Selected"),
                    QStringLiteral("Please select a command to open with."));
        return;
    }
    doubleClick(row);
}

void OpenWith::cancelPressed()
{
    // Only the command is cleared; getCommand does not read either result after a rejection.
    resultCommand.clear();
    reject();
}

void OpenWith::readUserCommands()
{
    // Both Read and Missing count as whole, so a list can be saved when no file exists yet.
    readWhole
            = readUserCommandList(userCommandsFile(), userCommands) != UserCommandsRead::Incomplete;
}

QString OpenWith::userCommandsFile()
{
    return openWithFile();
}

bool OpenWith::writeUserCommands()
{
    const QString path = userCommandsFile();
    if (!readWhole) {
        // Rewriting would lose what could not be read.
        if (changed) {
            criticalBox(nullptr, QStringLiteral("Save Failed"),
                        QStringLiteral("The file ") + path
                                + QStringLiteral(" could not be read whole, so the changes to "
                                                 "the list were not saved."));
        }
        return false;
    }
    // When the file was read whole, the list is written even if nothing changed.
    if (!writeUserCommandList(path, userCommands)) {
        criticalBox(nullptr, QStringLiteral("Save Failed"),
                    QStringLiteral("The list of commands could not be written to ") + path
                            + QLatin1Char('.'));
        return false;
    }
    return true;
}
