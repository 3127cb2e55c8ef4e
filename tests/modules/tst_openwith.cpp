// The Open With list: its reader from a table of file texts, the round trip
// through the dialog, adding and removing entries, picking one, and the
// file that must not be rewritten or cannot be written. The dialog is driven
// offscreen through its slots and, for getCommand, through its buttons.
#include "everydialog.h"
#include "modules/openwith.h"
#include "scriptedprompter.h"
#include "testutil.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>

#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// The shared file text: the Editor line, then the Grep line, then the empty line at the end. After
// two rewrites it comes back byte for byte, since each rewrite turns the line order round.
const QByteArray twoEntries = "Editor, xterm -e vi, No\nGrep, grep -n main, Yes\n\n";

// Flattens each entry to "description|command|Yes/No" in the list's own order, so a single
// comparison checks the order and all three fields.
QStringList entries(const UserCommandList &list)
{
    QStringList result;
    for (const UserCommand &entry : list) {
        result.append(entry.description() + u'|' + entry.command() + u'|'
                      + (entry.captured() ? u"Yes"_s : u"No"_s));
    }
    return result;
}

// Flattens the dialog's top-level rows the same way, in display order. For twoEntries that is the
// file's line order, not the list's.
QStringList rows(const QTreeWidget *table)
{
    QStringList result;
    for (int i = 0; i < table->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *item = table->topLevelItem(i);
        result.append(item->text(0) + u'|' + item->text(1) + u'|' + item->text(2));
    }
    return result;
}

// Finds the first row whose description column matches exactly, or returns null. The callers
// dereference it unchecked, so the description must be in the table.
QTreeWidgetItem *rowOf(QTreeWidget *table, const QString &description)
{
    const QList<QTreeWidgetItem *> found = table->findItems(description, Qt::MatchExactly, 0);
    return found.isEmpty() ? nullptr : found.first();
}

// What OpenWith::getCommand gave back, its command and description "old"
// before, and whether the steps reached its dialog.
struct Pick
{
    // The value getCommand returned.
    bool accepted = false;
    // Set only when the timer found an OpenWith as the active modal widget, so a test can tell
    // that its steps really ran.
    bool driven = false;
    // Starts as "old" so a cancelled pick can show that getCommand left its out-parameters
    // untouched.
    QString command = u"old"_s;
    QString description = u"old"_s;
};

// Runs OpenWith::getCommand; steps act on its dialog once it shows. The
// timer goes with the call: should no dialog run, it never runs later.
Pick pickWith(const std::function<void(OpenWith *)> &steps)
{
    Pick pick;
    QObject context;
    // The zero-delay shot fires only once events are processed, which here happens while
    // getCommand is blocked on its modal dialog. Capturing by reference is fine because pick and
    // steps outlive the call.
    QTimer::singleShot(0, &context, [&] {
        if (auto *dialog = qobject_cast<OpenWith *>(QApplication::activeModalWidget())) {
            pick.driven = true;
            steps(dialog);
        }
    });
    // Command and description are passed as out-parameters and are filled only by a pick.
    pick.accepted = OpenWith::getCommand(nullptr, pick.command, pick.description);
    return pick;
}

} // namespace

class TestOpenWith : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void reader_data();
    void reader();
    void filePath();
    void roundTrip();
    void adding();
    void removing();
    void nothingSelected();
    void browse();
    void getCommandPicks();
    void getCommandCancelled();
    void returnInTheEditsPicksNothing();
    void incompleteFileKept();
    void writeFailureReported();

private:
    // The path the tests expect the dialog to read and write, built from the HOME that init() saw;
    // filePath() checks that openWithFile() agrees.
    QString file() const { return home + u"/.velmorand/OpenWith"_s; }

    // init() empties HOME's .velmorand: never the real one, however the test is run.
    std::unique_ptr<TemporaryHome> temporaryHome;
    // Read from HOME on every init() and written back in cleanup(), because filePath() points HOME
    // somewhere else.
    QString home;
    // A fresh prompter for each test. Answers must be queued before the call that asks, and
    // anything it records as a failure fails the test in cleanup().
    ScriptedPrompter *prompter = nullptr;
};

void TestOpenWith::initTestCase()
{
    temporaryHome = std::make_unique<TemporaryHome>();
    QVERIFY(temporaryHome->isValid());
}

void TestOpenWith::init()
{
    // Taking HOME from the environment here, not from the temporary home, lets cleanup() restore
    // whatever a test changed.
    home = QFile::decodeName(qgetenv("HOME"));
    QDir(home + u"/.velmorand"_s).removeRecursively(); // left by the test before
    QVERIFY(QDir().mkpath(home + u"/.velmorand"_s));
    prompter = new ScriptedPrompter;
}

void TestOpenWith::cleanup()
{
    // Checked before deleting, so a missing or unexpected prompt is reported under this test's
    // name.
    QVERIFY2(prompter->failures.isEmpty(), qPrintable(prompter->failures.join(u'\n')));
    delete prompter;
    prompter = nullptr;
    qputenv("HOME", QFile::encodeName(home));
}

void TestOpenWith::reader_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("expected"); // in list order: the last line first

    // List order is the reverse of the file: Grep comes first.
    QTest::newRow("two entries") << QString::fromLatin1(
            twoEntries) << QStringList{u"Grep|grep -n main|Yes"_s, u"Editor|xterm -e vi|No"_s};
    QTest::newRow("empty") << u""_s << QStringList{};
    // Empty lines and whitespace-only lines both give no entry.
    QTest::newRow("blank line between")
            << u"A, a, No\n\n  \nB, b, Yes\n\n"_s << QStringList{u"B|b|Yes"_s, u"A|a|No"_s};
    // A comma in a field splits it: the rest is the captured field.
    QTest::newRow("comma in the command") << u"Grep, grep -n a,b, Yes\nC, c, Yes\n"_s
                                          << QStringList{u"C|c|Yes"_s, u"Grep|grep -n a|No"_s};
    // A missing third field reads as not captured.
    QTest::newRow("captured field missing")
            << u"A, a\nB, b, Yes\n"_s << QStringList{u"B|b|Yes"_s, u"A|a|No"_s};
    // A line without a comma and a line with an empty description are both dropped.
    QTest::newRow("command missing")
            << u"Lonely\n, orphan, Yes\nB, b, Yes\n"_s << QStringList{u"B|b|Yes"_s};
    // Only the exact text "Yes" counts as captured.
    QTest::newRow("lower-case yes") << u"A, a, yes\n"_s << QStringList{u"A|a|No"_s};
    // The carriage return before each line end is not kept in the captured field.
    QTest::newRow("carriage returns")
            << u"A, a, Yes\r\nB, b, No\r\n"_s << QStringList{u"B|b|No"_s, u"A|a|Yes"_s};
    // A last line without a line end is still read.
    QTest::newRow("no final line end") << u"A, a, Yes"_s << QStringList{u"A|a|Yes"_s};
}

void TestOpenWith::reader()
{
    QFETCH(QString, text);
    QFETCH(QStringList, expected);
    QCOMPARE(entries(parseUserCommands(text)), expected);
}

void TestOpenWith::filePath()
{
    QCOMPARE(openWithFile(), home + u"/.velmorand/OpenWith"_s);
    // A trailing slash in HOME does not double: "/tmp/h/" gives "/tmp/h/.velmorand/OpenWith".
    qputenv("HOME", "/tmp/h/");
    QCOMPARE(openWithFile(), u"/tmp/h/.velmorand/OpenWith"_s);
}

void TestOpenWith::roundTrip()
{
    QVERIFY(writeFile(file(), twoEntries));
    {
        // Exactly as placed where its texts fit.
        const PlacingFont placing;
        // The constructor reads the file; the table shows the entries in the file's line order.
        OpenWith dialog(nullptr);
        QCOMPARE(dialog.windowTitle(), u"Open file with..."_s);
        // Minimum and maximum are equal, so under PlacingFont the size is fixed at 405 by 235.
        QCOMPARE(dialog.minimumSize(), QSize(405, 235));
        QCOMPARE(dialog.maximumSize(), QSize(405, 235));
        QCOMPARE(rows(dialog.table()),
                 QStringList({u"Editor|xterm -e vi|No"_s, u"Grep|grep -n main|Yes"_s}));
    }
    // Written back in list order: the lines turn round, then the empty line.
    QCOMPARE(readFile(file()), QByteArray("Grep, grep -n main, Yes\nEditor, xterm -e vi, No\n\n"));
    {
        // Opening and closing with no change still rewrites the file, turning the order back to
        // the original bytes.
        OpenWith dialog(nullptr);
    }
    QCOMPARE(readFile(file()), twoEntries);

    // No file at all: an empty list, and the file is made on closing.
    QVERIFY(QFile::remove(file()));
    {
        OpenWith dialog(nullptr);
        QCOMPARE(dialog.table()->topLevelItemCount(), 0);
    }
    // An empty list is written as only the final empty line.
    QCOMPARE(readFile(file()), QByteArray("\n"));
    QVERIFY(prompter->asked.isEmpty());
}

void TestOpenWith::adding()
{
    QVERIFY(writeFile(file(), twoEntries));
    // Made on the heap so that delete, which writes the file, can be placed before the file is
    // read back.
    auto *dialog = new OpenWith(nullptr);
    auto *description = dialog->findChild<QLineEdit *>(u"Description"_s);
    auto *command = dialog->findChild<QLineEdit *>(u"Command"_s);
    // The only radio button in the dialog is the captured switch.
    auto *captured = dialog->findChild<QRadioButton *>();
    QVERIFY(description && command && captured);
    QVERIFY(!captured->isChecked());

    struct Case
    {
        const char *description;
        const char *command;
        const char *refusal; // caption of the box, null when added
    };
    // The cases run in order on one dialog. A refusal leaves the edits as typed; an addition
    // clears them.
    const Case cases[] = {
            {"Pager", "", "No Command"},
            {"", "less", "No Description"},
            {"Pager, long", "less", "Invalid Entry"},
            {"Pager", "less -S,x", "Invalid Entry"},
            {"Grep", "grep -n main", "Duplicate"},
            {"Grep2", "grep -n main", nullptr}, // same command, other description
            {"Pager", "less", nullptr},
    };
    for (const Case &c : cases) {
        description->setText(QLatin1String(c.description));
        command->setText(QLatin1String(c.command));
        // Switched on every time so that added entries are stored as captured and the reset
        // afterwards is visible.
        captured->setChecked(true);
        const qsizetype before = prompter->asked.size();
        // Each refusal shows one message box, so one answer is queued before the press.
        if (c.refusal)
            prompter->answerMessage(0);
        dialog->addPressed();
        if (c.refusal) {
            QCOMPARE(prompter->asked.size(), before + 1);
            QCOMPARE(prompter->asked.last().message.caption, QLatin1String(c.refusal));
            QCOMPARE(prompter->asked.last().message.icon, Prompter::Critical);
            QCOMPARE(description->text(), QLatin1String(c.description));
        } else {
            QCOMPARE(prompter->asked.size(), before);
            QCOMPARE(description->text(), QString());
            QCOMPARE(command->text(), QString());
            QVERIFY(!captured->isChecked()); // switched off again
        }
    }
    // Log entries 0 to 2 are the first three refusals; entry 3, the comma in the command, repeats
    // entry 2's text and is skipped; entry 4 is the duplicate.
    QCOMPARE(prompter->messageLog().mid(0, 3),
             QStringList({u"Critical|No Command|Please specify a command to add.|OK"_s,
                          u"Critical|No Description|Please include a description of the "
                          u"command.|OK"_s,
                          u"Critical|Invalid Entry|A description or command cannot contain a "
                          u"comma.|OK"_s}));
    QCOMPARE(prompter->messageLog().at(4),
             u"Critical|Duplicate|A copy of that command is already in the list.|OK"_s);
    // Two entries from the file plus Grep2 and Pager.
    QCOMPARE(dialog->table()->topLevelItemCount(), 4);
    // New entries go to the front of the list, latest first: Pager, then Grep2.
    QCOMPARE(entries(dialog->commands()).mid(0, 2),
             QStringList({u"Pager|less|Yes"_s, u"Grep2|grep -n main|Yes"_s}));
    delete dialog;
    // The list is written in its order (Pager, Grep2, Grep, Editor), and reading turns it round,
    // so the additions appear in the order they were made.
    QCOMPARE(entries(parseUserCommands(QString::fromLatin1(readFile(file())))),
             QStringList({u"Editor|xterm -e vi|No"_s, u"Grep|grep -n main|Yes"_s,
                          u"Grep2|grep -n main|Yes"_s, u"Pager|less|Yes"_s}));
}

void TestOpenWith::removing()
{
    // A and B share a command; removing the selected B must leave A alone.
    QVERIFY(writeFile(file(), "A, same, No\nB, same, Yes\nC, c, No\n\n"));
    auto *dialog = new OpenWith(nullptr);
    rowOf(dialog->table(), u"B"_s)->setSelected(true);
    dialog->removePressed();
    QCOMPARE(rows(dialog->table()), QStringList({u"A|same|No"_s, u"C|c|No"_s}));
    // The list keeps file order reversed: C before A.
    QCOMPARE(entries(dialog->commands()), QStringList({u"C|c|No"_s, u"A|same|No"_s}));
    delete dialog;
    // Written back in list order, so C now comes before A in the file.
    QCOMPARE(readFile(file()), QByteArray("C, c, No\nA, same, No\n\n"));

    // Entries that differ only in the captured field: the chosen one goes.
    QVERIFY(writeFile(file(), "A, a, No\nA, a, Yes\n\n"));
    dialog = new OpenWith(nullptr);
    // The two rows differ only in column 2, so the match on "No" picks out exactly one.
    const QList<QTreeWidgetItem *> notCaptured
            = dialog->table()->findItems(u"No"_s, Qt::MatchExactly, 2);
    QCOMPARE(notCaptured.size(), 1);
    notCaptured.constFirst()->setSelected(true);
    dialog->removePressed();
    QCOMPARE(rows(dialog->table()), QStringList{u"A|a|Yes"_s});
    delete dialog;
    QCOMPARE(readFile(file()), QByteArray("A, a, Yes\n\n"));
    QVERIFY(prompter->asked.isEmpty());
}

void TestOpenWith::nothingSelected()
{
    QVERIFY(writeFile(file(), twoEntries));
    OpenWith dialog(nullptr);
    // Shown so that button clicks act. Two answers are queued: one for Remove and one for OK, each
    // pressed with no row selected.
    dialog.show();
    prompter->answerMessage(0);
    prompter->answerMessage(0);
    dialog.findChild<QPushButton *>(u"Remove"_s)->click();
    dialog.findChild<QPushButton *>(u"OK"_s)->click();
    QCOMPARE(prompter->messageLog(),
             QStringList({u"Critical|No Item Selected|Please select a command to remove.|OK"_s,
                          u"Critical|No Comand Selected|Please select a command to open "
                          u"with.|OK"_s}));
    // OK without a selection keeps the dialog open and the list unchanged.
    QVERIFY(dialog.isVisible());
    QCOMPARE(dialog.table()->topLevelItemCount(), 2);
}

void TestOpenWith::browse()
{
    OpenWith dialog(nullptr);
    auto *command = dialog.findChild<QLineEdit *>(u"Command"_s);
    // The chosen file goes into the Command edit; the request asks to start from an empty
    // directory.
    prompter->answerFile(u"/usr/bin/vi"_s);
    dialog.browsePressed();
    QCOMPARE(command->text(), u"/usr/bin/vi"_s);
    QCOMPARE(prompter->asked.last().request.start, QString());
    // An empty answer clears the Command edit.
    prompter->answerFile(QString());
    dialog.browsePressed();
    QCOMPARE(command->text(), QString());
    // Whatever cursor browsing set is back to the arrow afterwards.
    QCOMPARE(dialog.cursor().shape(), Qt::ArrowCursor);
}

void TestOpenWith::getCommandPicks()
{
    QVERIFY(writeFile(file(), twoEntries));
    // Each pick way: the Grep row by OK, by double click; the Editor row by OK.
    for (const QString &way : {u"ok"_s, u"double"_s, u"editor"_s}) {
        const Pick pick = pickWith([&](OpenWith *dialog) {
            QTreeWidgetItem *row
                    = rowOf(dialog->table(), way == u"editor"_s ? u"Editor"_s : u"Grep"_s);
            if (way == u"double"_s) {
                // The signal is emitted directly rather than simulating mouse clicks on the view.
                emit dialog->table()->itemDoubleClicked(row, 0);
            } else {
                row->setSelected(true);
                dialog->findChild<QPushButton *>(u"OK"_s)->click();
            }
        });
        QVERIFY(pick.accepted);
        QVERIFY(pick.driven);
        if (way == u"editor"_s) {
            QCOMPARE(pick.command, u"xterm -e vi"_s);
            QCOMPARE(pick.description, u"Editor"_s);
        } else {
            // A captured entry comes back with "@" before its command; an uncaptured one, as
            // Editor shows, comes back as stored.
            QCOMPARE(pick.command, u"@grep -n main"_s);
            QCOMPARE(pick.description, u"Grep"_s);
        }
    }
}

void TestOpenWith::getCommandCancelled()
{
    // Add is clicked before Cancel, so the new entry exists when the dialog closes.
    const Pick pick = pickWith([](OpenWith *dialog) {
        dialog->findChild<QLineEdit *>(u"Description"_s)->setText(u"Pager"_s);
        dialog->findChild<QLineEdit *>(u"Command"_s)->setText(u"less"_s);
        dialog->findChild<QPushButton *>(u"Add"_s)->click();
        dialog->findChild<QPushButton *>(u"Cancel"_s)->click();
    });
    QVERIFY(!pick.accepted);
    QVERIFY(pick.driven);
    // Cancelling leaves the out-parameters at their starting value.
    QCOMPARE(pick.command, u"old"_s);
    // The addition reaches the file all the same.
    QCOMPARE(readFile(file()), QByteArray("Pager, less, No\n\n"));
}

// No button is the default: Return while a new entry is typed neither picks
// the highlighted row nor closes the dialog.
void TestOpenWith::returnInTheEditsPicksNothing()
{
    QVERIFY(writeFile(file(), twoEntries));
    bool openAfterReturn = false;
    const Pick pick = pickWith([&](OpenWith *dialog) {
        QTreeWidgetItem *grep = rowOf(dialog->table(), u"Grep"_s);
        // Grep is made both current and selected, so a Return that reached OK would have a row to
        // pick.
        dialog->table()->setCurrentItem(grep);
        grep->setSelected(true);
        dialog->findChild<QLineEdit *>(u"Description"_s)->setText(u"Pager"_s);
        auto *command = dialog->findChild<QLineEdit *>(u"Command"_s);
        command->setText(u"less"_s);
        command->setFocus();
        // Return is sent with the Command edit focused, while a new entry is being typed.
        QTest::keyClick(command, Qt::Key_Return);
        // Checked inside the steps, while the modal call is still running.
        openAfterReturn = dialog->isVisible();
        dialog->findChild<QPushButton *>(u"Add"_s)->click();
        dialog->findChild<QPushButton *>(u"Cancel"_s)->click();
    });
    QVERIFY(!pick.accepted);
    QVERIFY(pick.driven);
    QVERIFY(openAfterReturn);
    QCOMPARE(pick.command, u"old"_s);
    // Only the first line is checked: the file's other lines come from the existing entries.
    QVERIFY(readFile(file()).startsWith("Pager, less, No\n"));
    // A separate dialog, so that every push button is checked for being the default.
    const OpenWith dialog(nullptr);
    const QList<QPushButton *> buttons = dialog.findChildren<QPushButton *>();
    for (const QPushButton *button : buttons)
        QVERIFY2(!button->isDefault(), qPrintable(button->text()));
}

// A file that could not be read whole is never rewritten; losing changes made
// meanwhile is reported.
void TestOpenWith::incompleteFileKept()
{
    // The explicit length of 22 keeps the embedded NUL byte. Reading stops there, so only the A
    // line is taken and the read is Incomplete.
    const QByteArray content("A, a, No\n\0B, b, Yes\n\n", 22);
    QVERIFY(writeFile(file(), content));
    UserCommandList list;
    QCOMPARE(readUserCommandList(file(), list), UserCommandsRead::Incomplete);
    {
        OpenWith dialog(nullptr);
        QCOMPARE(rows(dialog.table()), QStringList{u"A|a|No"_s});
    }
    // Opening and closing without a change leaves the file as it was and asks nothing.
    QCOMPARE(readFile(file()), content);
    QVERIFY(prompter->asked.isEmpty());

    // Removing an entry is a change, so closing reports the unsaved list once; the answer is
    // queued here.
    prompter->answerMessage(0);
    {
        OpenWith dialog(nullptr);
        rowOf(dialog.table(), u"A"_s)->setSelected(true);
        dialog.removePressed();
    }
    QCOMPARE(readFile(file()), content);
    QCOMPARE(prompter->messageLog(),
             QStringList{u"Critical|Save Failed|The file "_s + file()
                         + u" could not be read whole, so the changes to the list were not "
                           u"saved.|OK"_s});

    // A folder in the file's place cannot be read either.
    QVERIFY(QFile::remove(file()));
    // mkpath leaves a directory where the file should be.
    QVERIFY(QDir().mkpath(file()));
    QCOMPARE(readUserCommandList(file(), list), UserCommandsRead::Incomplete);
    // A path that does not exist reads as Missing, which is not the same as Incomplete.
    QCOMPARE(readUserCommandList(file() + u"-none"_s, list), UserCommandsRead::Missing);
}

void TestOpenWith::writeFailureReported()
{
    // With the directory gone, the dialog opens on an empty list and the write on closing fails.
    QVERIFY(QDir(home + u"/.velmorand"_s).removeRecursively());
    prompter->answerMessage(0);
    {
        OpenWith dialog(nullptr);
    }
    QCOMPARE(prompter->messageLog(),
             QStringList{u"Critical|Save Failed|The list of commands could not be written to "_s
                         + file() + u".|OK"_s});
}

QTEST_MAIN(TestOpenWith)
#include "tst_openwith.moc"
