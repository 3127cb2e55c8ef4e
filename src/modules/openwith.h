// The Open With list and dialog. The user keeps a personal list of commands to
// open files with, each with a description and whether it runs captured; the
// list lives in $HOME/.velmorand/OpenWith, one entry a line:
//
//     description, command, Yes|No
//
// followed by one empty line. Fields are not quoted, so a "," cannot be part
// of a description or command; the dialog refuses one.
#ifndef VELMORAND_MODULES_OPENWITH_H
#define VELMORAND_MODULES_OPENWITH_H

#include <QByteArray>
#include <QDialog>
#include <QList>
#include <QString>

class QFrame;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTreeWidget;
class QTreeWidgetItem;

class UserCommand
{
public:
    UserCommand(const QString &description, const QString &command, bool captured)
        : desc(description)
        , cmd(command)
        , capt(captured)
    { }
    QString description() const { return desc; }
    QString command() const { return cmd; }
    bool captured() const { return capt; }

private:
    QString desc;
    QString cmd;
    bool capt;
};

// Entries read or added are put at the front; the file is written in list
// order.
class UserCommandList : public QList<UserCommand>
{
public:
    // The first entry with exactly this description and command, or null.
    const UserCommand *find(const QString &description, const QString &command) const;
};

// $HOME/.velmorand/OpenWith.
QString openWithFile();

// The entries of the file's text, each line's entry put at the front. Every
// line stands alone: a blank line, or one without a description or command,
// is skipped and reading goes on with the next line. Only the captured field
// "Yes" (exactly) means captured.
UserCommandList parseUserCommands(const QString &text);

// The file's text for the list.
QByteArray userCommandsText(const UserCommandList &list);

enum class UserCommandsRead {
    Read, // the whole file was read
    Missing, // no file, or an empty one: an empty list
    Incomplete // the file could not be read whole (it must not be rewritten)
};
UserCommandsRead readUserCommandList(const QString &path, UserCommandList &list);

// Replaces the file with the list's text (through a temporary file, so a
// failure leaves the old file whole). False on failure.
bool writeUserCommandList(const QString &path, const UserCommandList &list);

// The modal dialog: a table of the list, edits to add an entry, Browse, Add,
// Remove, OK and Cancel. It reads the file when it is made and writes it when
// it goes away, after OK as after Cancel.
class OpenWith : public QDialog
{
    Q_OBJECT
public:
    explicit OpenWith(QWidget *parent);
    ~OpenWith() override;

    // Runs the dialog. True when a command was picked: command is then the
    // picked command ("@" in front when it runs captured) and description its
    // description.
    static bool getCommand(QWidget *parent, QString &command, QString &description);

    QString command() const { return resultCommand; }
    QString description() const { return resultDescription; }
    const UserCommandList &commands() const { return userCommands; }
    QTreeWidget *table() const { return commandTable; }

public Q_SLOTS:
    void doubleClick(QTreeWidgetItem *item);
    void browsePressed();
    void addPressed();
    void removePressed();
    void okPressed();
    void cancelPressed();
    void readUserCommands();
    QString userCommandsFile();
    // Writes the list to the file; reports a failure. A file that could not
    // be read whole is left alone (false).
    bool writeUserCommands();

private:
    void addRow(const UserCommand &entry);
    QTreeWidgetItem *firstSelectedRow() const;

    QTreeWidget *commandTable = nullptr;
    QString resultCommand;
    QString resultDescription;
    QFrame *tableFrame = nullptr;
    QLineEdit *descriptionEdit = nullptr;
    QLineEdit *commandEdit = nullptr;
    QRadioButton *capturedButton = nullptr;
    QPushButton *browseButton = nullptr;
    QPushButton *addButton = nullptr;
    QPushButton *removeButton = nullptr;
    QPushButton *okButton = nullptr;
    QPushButton *cancelButton = nullptr;
    UserCommandList userCommands;
    bool readWhole = true; // false: the file is never rewritten
    bool changed = false; // entries were added or removed
};

#endif
