// Moving the selected entries by drag and drop (ListView::moveSelectedTo):
// onto a folder, onto a file, onto their own place, over an existing entry
// (Replace or Cancel), a move that fails, and the module's "drag and drop:"
// event after each moved entry ("$cd" allowed, other builtins refused).
#include "common/globals.h"
#include "common/pixmaps.h"
#include "modules/module.h"
#include "runnerfixture.h"
#include "scriptedprompter.h"
#include "tree/listitems.h"
#include "tree/listview.h"
#include "treefixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace treefixture;
using namespace runnerfixture;

// Tests ListView::moveSelectedTo with one data row per case. Each row gives the entries to select
// below proj, a drop target, the module's drag-and-drop event text and the answers for any
// dialogs. move() then checks the dialogs shown, the commands started, the disk and the rows
// afterwards, the selection and the current row.
class TestRunnerMove : public treefixture::TreeTest
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void move_data();
    void move();
};

// Each case gets a fresh temporary folder with the scripted prompter and pictures; move() queues
// the prompter's answers before the drop.
void TestRunnerMove::init()
{
    openCase(WithPrompter | WithPictures);
    QVERIFY(dir->isValid());
}

// Closing the case after each row keeps one row's files and dialog answers out of the next.
void TestRunnerMove::cleanup()
{
    closeCase();
}

void TestRunnerMove::move_data()
{
    QTest::addColumn<QStringList>("selection"); // below proj
    QTest::addColumn<QString>("target");
    QTest::addColumn<QByteArray>("event");
    QTest::addColumn<QStringList>("answers");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QStringList>("present"); // entries with their rows afterwards
    QTest::addColumn<QStringList>("absent"); // entries gone with their rows
    QTest::addColumn<QStringList>("selected"); // the selection afterwards
    QTest::addColumn<QStringList>("starts");
    // The current row afterwards: the last entry selected, or the folder it
    // went into when that is closed.
    QTest::addColumn<QString>("current");

    // In the event, %s becomes the entry's name, shell-quoted when needed (it's.txt turns into
    // 'it'\''s.txt in the second row). %oldpath becomes the folder it left and %path the folder it
    // went into.
    const QByteArray report = "@moved %s from %oldpath to %path";
    // The dialog shown when b already holds an a1.txt, in the kind|title|text|buttons form the
    // prompter's log records.
    const QString exists = QStringLiteral(
            "Warning|File Exists|The file <root>/b/a1.txt already exists.\nDo you wish to "
            "replace this file?.|Replace/Cancel");

    QTest::newRow("onto a folder")
            << QStringList{QStringLiteral("top.txt")} << QStringLiteral("b") << report
            << QStringList() << QStringList() << QStringList{QStringLiteral("b/top.txt")}
            << QStringList{QStringLiteral("top.txt")} << QStringList{QStringLiteral("b/top.txt")}
            << QStringList{QStringLiteral("C|cd <dir>;moved top.txt from <root> to <root>/b")}
            << QStringLiteral("b/top.txt");
    // A file as target stands for its folder: both entries go into b, and one event runs per entry
    // in row order, it's.txt first.
    QTest::newRow("onto a file in another folder, two entries")
            << QStringList{QStringLiteral("it's.txt"), QStringLiteral("top.txt")}
            << QStringLiteral("b/b1.txt") << report << QStringList() << QStringList()
            << QStringList{QStringLiteral("b/top.txt"), QStringLiteral("b/it's.txt")}
            << QStringList{QStringLiteral("top.txt"), QStringLiteral("it's.txt")}
            << QStringList{QStringLiteral("b/it's.txt"), QStringLiteral("b/top.txt")}
            << QStringList{QStringLiteral(
                                   "C|cd <dir>;moved 'it'\\''s.txt' from <root> to <root>/b"),
                           QStringLiteral("C|cd <dir>;moved top.txt from <root> to <root>/b")}
            << QStringLiteral("b/top.txt");
    // The target's folder is the entry's own folder, so nothing moves, no event runs and the entry
    // stays selected and current.
    QTest::newRow("onto a file in the same folder")
            << QStringList{QStringLiteral("b/b1.txt")} << QStringLiteral("b/a1.txt") << report
            << QStringList() << QStringList() << QStringList{QStringLiteral("b/b1.txt")}
            << QStringList() << QStringList{QStringLiteral("b/b1.txt")} << QStringList()
            << QStringLiteral("b/b1.txt");
    QTest::newRow("onto its own folder")
            << QStringList{QStringLiteral("b/b1.txt")} << QStringLiteral("b") << report
            << QStringList() << QStringList() << QStringList{QStringLiteral("b/b1.txt")}
            << QStringList() << QStringList{QStringLiteral("b/b1.txt")} << QStringList()
            << QStringLiteral("b/b1.txt");
    // A folder dropped on itself moves nowhere; its subfolder s is still there and no event runs.
    QTest::newRow("a folder onto itself")
            << QStringList{QStringLiteral("a")} << QStringLiteral("a") << report << QStringList()
            << QStringList() << QStringList{QStringLiteral("a/s")} << QStringList()
            << QStringList{QStringLiteral("a")} << QStringList() << QStringLiteral("a");
    // Replace overwrites b/a1.txt with a's copy, which move() checks by content further down.
    QTest::newRow("over an existing file, Replace")
            << QStringList{QStringLiteral("a/a1.txt")} << QStringLiteral("b") << report
            << QStringList{QStringLiteral("Replace")} << QStringList{exists}
            << QStringList{QStringLiteral("b/a1.txt")} << QStringList{QStringLiteral("a/a1.txt")}
            << QStringList{QStringLiteral("b/a1.txt")}
            << QStringList{QStringLiteral("C|cd <dir>;moved a1.txt from <root>/a to <root>/b")}
            << QStringLiteral("b/a1.txt");
    // Cancel leaves both files in place, runs no event, leaves nothing selected and no current row
    // to check.
    QTest::newRow("over an existing file, Cancel")
            << QStringList{QStringLiteral("a/a1.txt")} << QStringLiteral("b") << report
            << QStringList{QStringLiteral("Cancel")} << QStringList{exists}
            << QStringList{QStringLiteral("a/a1.txt"), QStringLiteral("b/a1.txt")} << QStringList()
            << QStringList() << QStringList() << QString();
    // Moving a into its own subfolder s fails; the error dialog is answered with OK and a/s stays
    // where it was.
    QTest::newRow("failed move") << QStringList{QStringLiteral("a")} << QStringLiteral("a/s")
                                 << report << QStringList{QStringLiteral("OK")}
                                 << QStringList{QStringLiteral(
                                            "Critical|Error|Cannot move the file <root>/a\n"
                                            "Premission denied.|OK")}
                                 << QStringList{QStringLiteral("a/s")} << QStringList()
                                 << QStringList() << QStringList() << QString();
    // $cd .. is taken as a builtin and not started: the command runs in <root>/b instead of <dir>,
    // and only the @pwd part shows in the start.
    QTest::newRow("event with $cd ..")
            << QStringList{QStringLiteral("c")} << QStringLiteral("b")
            << QByteArray("$cd ..; @pwd %s %path") << QStringList() << QStringList()
            << QStringList{QStringLiteral("b/c")} << QStringList{QStringLiteral("c")}
            << QStringList{QStringLiteral("b/c")}
            << QStringList{QStringLiteral("C|cd <root>/b;pwd c <root>/b")} << QStringLiteral("b/c");
    // Any other builtin brings a warning; the part before it still runs, the part after it does
    // not, and the move itself stands.
    QTest::newRow("event with $quor refused")
            << QStringList{QStringLiteral("top.txt")} << QStringLiteral("b")
            << QByteArray("@before %s; $quor; @after %s") << QStringList{QStringLiteral("OK")}
            << QStringList{QStringLiteral("Warning|Drag and Drop Action|Only the $cd builtin is "
                                          "supported in the drag and drop action.|OK")}
            << QStringList{QStringLiteral("b/top.txt")} << QStringList{QStringLiteral("top.txt")}
            << QStringList{QStringLiteral("b/top.txt")}
            << QStringList{QStringLiteral("C|cd <dir>;before top.txt")}
            << QStringLiteral("b/top.txt");
    // An empty event starts nothing; c was never opened, so the current row is the folder c, not
    // the moved file.
    QTest::newRow("no event") << QStringList{QStringLiteral("top.txt")} << QStringLiteral("c")
                              << QByteArray() << QStringList() << QStringList()
                              << QStringList{QStringLiteral("c/top.txt")}
                              << QStringList{QStringLiteral("top.txt")}
                              << QStringList{QStringLiteral("c/top.txt")} << QStringList()
                              << QStringLiteral("c");
}

void TestRunnerMove::move()
{
    QFETCH(QStringList, selection);
    QFETCH(QString, target);
    QFETCH(QByteArray, event);
    QFETCH(QStringList, answers);
    QFETCH(QStringList, messages);
    QFETCH(QStringList, present);
    QFETCH(QStringList, absent);
    QFETCH(QStringList, selected);
    QFETCH(QStringList, starts);
    QFETCH(QString, current);

    const QString root = dir->path() + QStringLiteral("/proj");
    // The layout every row starts from; a and b are opened below, c stays closed.
    QVERIFY(makeEntries(root,
                        {QStringLiteral("a/"), QStringLiteral("a/a1.txt"), QStringLiteral("a/s/"),
                         QStringLiteral("b/"), QStringLiteral("b/b1.txt"), QStringLiteral("c/"),
                         QStringLiteral("c/c1.txt"), QStringLiteral("top.txt"),
                         QStringLiteral("it's.txt")}));
    // Two a1.txt files with different contents, so the Replace row can tell which one survived.
    QVERIFY(writeFile(root + QStringLiteral("/b/a1.txt"), "b's own\n"));
    QVERIFY(writeFile(root + QStringLiteral("/a/a1.txt"), "from a\n"));
    // The row's event text becomes the module's drag-and-drop event; an empty one means the module
    // has no event.
    Module *module = loadRunnerModule(dir->path(), event);
    QVERIFY(module);
    // Collects each command the event starts, for the compare with starts below.
    RecordingLauncher recorder;
    ListView tree(nullptr);
    tree.openRoot(root, module);
    tree.openFolders(QStringLiteral("proj/a\nproj/b\n"));
    for (const QString &entry : std::as_const(selection))
        tree.findItem(QStringLiteral("proj/") + entry)->setSelected(true);
    // One answer per dialog, taken in the order the dialogs appear.
    for (const QString &answer : std::as_const(answers))
        prompter->answerMessage(answer);
    // The expected starts begin with cd <dir>: the event's command runs in the process's current
    // folder at the time of the move.
    QDir::setCurrent(dir->path());

    tree.moveSelectedTo(tree.findItem(QStringLiteral("proj/") + target));

    // Takes a copy of the list and puts the real paths in place of <root> and <dir>.
    auto fill = [&](QStringList list) {
        for (QString &entry : list) {
            entry.replace(QStringLiteral("<root>"), root);
            entry.replace(QStringLiteral("<dir>"), dir->path());
        }
        return list;
    };
    QCOMPARE(prompter->messageLog(), fill(messages));
    QStringList titled;
    // Each start is recorded with the title drag and drop after a bar.
    for (const QString &start : fill(starts))
        titled.append(start + QStringLiteral("|drag and drop"));
    QCOMPARE(recorder.starts, titled);
    // Each present entry must be both on disk and in the tree; each absent one must be gone from
    // both.
    for (const QString &entry : std::as_const(present)) {
        QVERIFY2(QFileInfo::exists(root + QLatin1Char('/') + entry), qPrintable(entry));
        QVERIFY2(tree.findItem(QStringLiteral("proj/") + entry), qPrintable(entry));
    }
    for (const QString &entry : std::as_const(absent)) {
        QVERIFY2(!QFileInfo::exists(root + QLatin1Char('/') + entry), qPrintable(entry));
        QVERIFY2(!tree.findItem(QStringLiteral("proj/") + entry), qPrintable(entry));
    }
    // One row for each name.
    for (const char *folder : {"proj/a", "proj/b", "proj"}) {
        // removeDuplicates shrinks the list only when a folder got a second row of one name, as a
        // replaced file could give.
        QStringList names = childNames(tree.findItem(QLatin1String(folder)));
        const qsizetype count = names.size();
        names.removeDuplicates();
        QCOMPARE(names.size(), count);
    }
    // Only the Replace row checks contents: b/a1.txt must now hold what a/a1.txt held.
    if (QLatin1String(QTest::currentDataTag()) == QLatin1String("over an existing file, Replace")) {
        QFile moved(root + QStringLiteral("/b/a1.txt"));
        QVERIFY(moved.open(QIODevice::ReadOnly));
        QCOMPARE(moved.readAll(), QByteArray("from a\n"));
    }

    QStringList selectedNow;
    for (QTreeWidgetItem *row : tree.selectedItems())
        selectedNow.append(ListItem::fromRow(row)->relativePath().mid(5));
    // Both lists are sorted because selectedItems need not follow the data's order.
    selectedNow.sort();
    QStringList expectedSelection = selected;
    expectedSelection.sort();
    QCOMPARE(selectedNow, expectedSelection);
    // An empty current, as after Cancel or a failed move, skips the current-row check.
    if (!current.isEmpty()) {
        QTreeWidgetItem *row = tree.findItem(QStringLiteral("proj/") + current);
        QCOMPARE(tree.currentItem(), row);
        // The keys move on from there.
        QTreeWidgetItem *above = tree.itemAbove(row);
        // Each current row in the data has a row above it, so Key_Up must land there.
        QVERIFY(above);
        QTest::keyClick(&tree, Qt::Key_Up);
        QCOMPARE(tree.currentItem(), above);
    }
    // Once the move is over no action is left running and the runner keeps no variables from the
    // event.
    QVERIFY(!tree.runningAction());
    QVERIFY(tree.runnerVariables().isEmpty());
    // The tree is closed before the module it was opened with is deleted.
    tree.closeRoot();
    delete module;
}

QTEST_MAIN(TestRunnerMove)
#include "tst_runnermove.moc"
