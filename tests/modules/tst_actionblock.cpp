/*
 * Qt Test cases for ActionBlock: how entries get ids, which fields an entry keeps, how popup trees
 * made by createMenu follow entries added before and after, and what clear, itemPath, activate,
 * beginWith and setLeftCloses do. The helpers entryLines and treeLines flatten a block's entries
 * and a popup tree into string lists, so a whole block or tree compares in one QCOMPARE.
 * initTestCase makes the global pixmaps registry in which entries look up their pictures, and
 * cleanupTestCase deletes it; apart from that registry each test builds its own blocks. Choices
 * are observed through QSignalSpy on ActionBlock::action, whose argument is an Action pointer or
 * null.
 */
#include "common/globals.h"
#include "common/pixmaps.h"
#include "modules/action.h"
#include "modules/actionblock.h"
#include "testutil.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPointer>
#include <QSignalSpy>
#include <QtTest>

namespace {

// Every entry of a block: its fields and those of its command list.
QStringList entryLines(const ActionBlock &block)
{
    QStringList lines;
    // Ids run from 1 to count(); an id without an entry is written as "missing" instead of ending
    // the loop, so a gap still shows in a comparison.
    for (int id = 1; id <= block.count(); ++id) {
        const ItemInfo *info = block.item(id);
        if (!info) {
            lines.append(QStringLiteral("%1 missing").arg(id));
            continue;
        }
        // The cache key stands for the picture's data: distinct pixmaps share a key only when they
        // refer to the same contents, so two blocks compare equal here only if their entries took
        // the same registered picture.
        QString line = QStringLiteral("%1 kind %2 accel %3 parent %4 %5 [%6] picture %7")
                               .arg(info->id)
                               .arg(info->kind)
                               .arg(info->accel)
                               .arg(info->parentId)
                               .arg(info->text, info->command)
                               .arg(info->picture.cacheKey());
        // Only entries with a command list add its fields; separators and entries without a
        // command end after the picture key.
        if (const Action *action = info->action)
            line += QStringLiteral(" => ") + action->commandList().join(u';') + QLatin1Char('|')
                    + action->label() + QLatin1Char('|') + action->pictureName() + QLatin1Char('|')
                    + QString::number(action->addsToHistory());
        lines.append(line);
    }
    return lines;
}

// A popup tree, depth first: each entry's id, text, icon, shortcut and submenu.
QStringList treeLines(const QMenu *menu, const QString &indent = QString())
{
    QStringList lines;
    // Each QAction of the tree carries the block's entry id in data().
    for (const QAction *entry : menu->actions()) {
        lines.append(indent
                     + QStringLiteral("%1 %2 icon %3 key %4 separator %5")
                               .arg(entry->data().toInt())
                               .arg(entry->text())
                               .arg(!entry->icon().isNull())
                               .arg(entry->shortcut().toString())
                               .arg(entry->isSeparator()));
        if (const QMenu *submenu = entry->menu()) {
            // A submenu adds a line with its object name, title and separator flag, then its own
            // entries two spaces further in, so the lines come depth first.
            lines.append(indent + QStringLiteral("> ") + submenu->objectName() + QLatin1Char(' ')
                         + submenu->title() + QLatin1Char(' ')
                         + QString::number(submenu->separatorsCollapsible()));
            lines += treeLines(submenu, indent + QStringLiteral("  "));
        }
    }
    return lines;
}

} // namespace

// Each private slot is one test; a slot ending in _data supplies the rows of the test of the same
// name without that ending.
class TestActionBlock : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void ids();
    void entryFields();
    void entriesAddedAfterCreateMenu();
    void treesAreIndependent();
    void oneChoiceInSubmenuEmitsOnce();
    void clearKeepsEmptyRoots();
    void itemPath_data();
    void itemPath();
    void activateUnknownAndNull();
    void beginWithEqualsAddingTheEntries();
    void clearBeforeTheCopiesAreMade();
    void leftCloses_data();
    void leftCloses();
};

void TestActionBlock::initTestCase()
{
    // Lets QSignalSpy store the Action pointer of ActionBlock::action so that value<Action *>()
    // can read it back.
    qRegisterMetaType<Action *>();
    // Entries look pictures up in this global registry; entryFields relies on it to find a picture
    // by name.
    pixmaps = new Pixmaps(9973);
}

void TestActionBlock::cleanupTestCase()
{
    delete pixmaps;
    // Reset so that nothing after the last test reaches the deleted registry.
    pixmaps = nullptr;
}

void TestActionBlock::ids()
{
    ActionBlock block(QStringLiteral("Tools"));
    QCOMPARE(block.count(), 0);
    QCOMPARE(block.name(), QStringLiteral("Tools"));
    // The first entry of an empty block gets id 1; the last argument is the parent id, 0 for the
    // root.
    QCOMPARE(block.addCommand(QStringLiteral("Make"), QString(), QStringLiteral("make"), -1, 0), 1);
    QCOMPARE(block.addSubmenu(QStringLiteral("More"), QString(), 0), 2);
    // The argument is the parent: the separator goes into the submenu with id 2 and itself takes
    // id 3.
    QCOMPARE(block.insertSeparator(2), 3);
    QCOMPARE(block.addCommand(QStringLiteral("Clean"), QString(), QStringLiteral("make clean"), -1,
                              2),
             4);
    // Unknown parents add nothing, whatever the kind.
    QCOMPARE(block.insertSeparator(42), -1);
    // A failed add returns -1 and uses up no id, so count() is still 4 below.
    QCOMPARE(block.addCommand(QStringLiteral("X"), QString(), QStringLiteral("x"), -1, 42), -1);
    // -1 is no known parent either.
    QCOMPARE(block.addSubmenu(QStringLiteral("Y"), QString(), -1), -1);
    QCOMPARE(block.count(), 4);
    // Ids follow the largest id, also under a command entry used as parent.
    QCOMPARE(block.addCommand(QStringLiteral("Z"), QString(), QStringLiteral("z"), -1, 1), 5);
}

void TestActionBlock::entryFields()
{
    ActionBlock block(QStringLiteral("Project"));
    // toCombined packs the modifier and the key into the single int that the entry keeps as accel.
    const int ctrlN = (Qt::CTRL | Qt::Key_N).toCombined();
    const int withPicture
            = block.addCommand(QStringLiteral("New"), QStringLiteral("VELMORAND-PICNEW"),
                               QStringLiteral("$new"), ctrlN, 0);
    const int noCommand = block.addCommand(QStringLiteral("Nothing"),
                                           QStringLiteral("no-such-picture"), QString(), -1, 0);
    // A separator in the root takes the next id, 3, and gets neither picture nor command list.
    const int separator = block.insertSeparator(0);

    const ItemInfo *info = block.item(withPicture);
    QVERIFY(info);
    QCOMPARE(info->kind, int(ItemInfo::Command));
    QCOMPARE(info->accel, ctrlN);
    QCOMPARE(info->parentId, 0);
    QVERIFY(!info->picture.isNull()); // looked up ignoring case
    // An entry with a non-empty command gets a command list whose label is the entry text.
    QVERIFY(info->action);
    QCOMPARE(info->action->command(), QStringLiteral("$new"));
    QCOMPARE(info->action->label(), QStringLiteral("New"));
    QCOMPARE(info->action->pictureName(), QStringLiteral("VELMORAND-PICNEW"));
    // Entries added through addCommand are recorded in the history.
    QVERIFY(info->action->addsToHistory());

    // A picture name the registry lacks leaves a null picture, and an empty command makes no
    // command list.
    QVERIFY(block.item(noCommand)->picture.isNull());
    QVERIFY(!block.item(noCommand)->action);
    QCOMPARE(block.item(separator)->kind, int(ItemInfo::Separator));
    QVERIFY(!block.item(separator)->action);

    QMenu *root = block.menu(block.createMenu());
    // Separators are not collapsible, so the trailing separator of this block still shows.
    QVERIFY(!root->separatorsCollapsible());
    QCOMPARE(
            actionTexts(root->actions()),
            (QStringList{QStringLiteral("New"), QStringLiteral("Nothing"), QStringLiteral("---")}));
    const QList<QAction *> entries = root->actions();
    // Each QAction carries its entry id in data().
    QCOMPARE(entries.at(0)->data().toInt(), withPicture);
    QCOMPARE(entries.at(0)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_N));
    QVERIFY(!entries.at(0)->icon().isNull());
    // An accelerator of -1 gives no shortcut, and a null picture gives no icon.
    QVERIFY(entries.at(1)->shortcut().isEmpty());
    QVERIFY(entries.at(1)->icon().isNull());
}

void TestActionBlock::entriesAddedAfterCreateMenu()
{
    ActionBlock block(QStringLiteral("Tools"));
    const int sub = block.addSubmenu(QStringLiteral("&Build"), QString(), 0);
    block.addCommand(QStringLiteral("Make"), QString(), QStringLiteral("make"), -1, sub);
    const int menuId = block.createMenu();
    // The first tree gets id 0; menu() of an id not yet made returns null.
    QCOMPARE(menuId, 0);
    QCOMPARE(block.menuCount(), 1);
    QVERIFY(!block.menu(1));

    // Entries added after createMenu join the existing tree in place, a new submenu under an old
    // one included, with its own entries.
    block.addCommand(QStringLiteral("Run"), QString(), QStringLiteral("run"), -1, 0);
    block.addCommand(QStringLiteral("Install"), QString(), QStringLiteral("make install"), -1, sub);
    const int nested = block.addSubmenu(QStringLiteral("Deep"), QString(), sub);
    block.addCommand(QStringLiteral("Inner"), QString(), QStringLiteral("inner"), -1, nested);

    QMenu *root = block.menu(menuId);
    QCOMPARE(actionTexts(root->actions()),
             (QStringList{QStringLiteral("&Build"), QStringLiteral("Run")}));
    QMenu *build = root->actions().at(0)->menu();
    QVERIFY(build);
    // The QAction that opens a submenu carries the submenu's entry id.
    QCOMPARE(root->actions().at(0)->data().toInt(), sub);
    QCOMPARE(actionTexts(build->actions()),
             (QStringList{QStringLiteral("Make"), QStringLiteral("Install"),
                          QStringLiteral("Deep")}));
    QMenu *deep = build->actions().at(2)->menu();
    QVERIFY(deep);
    QCOMPARE(actionTexts(deep->actions()), QStringList{QStringLiteral("Inner")});
}

void TestActionBlock::treesAreIndependent()
{
    ActionBlock block(QStringLiteral("Help"));
    const int about
            = block.addCommand(QStringLiteral("About"), QString(), QStringLiteral("$about"), -1, 0);
    const int first = block.createMenu();
    const int second = block.createMenu();
    // Trees are numbered in the order they are made, from 0.
    QCOMPARE(second, 1);
    QCOMPARE(block.menuCount(), 2);
    QMenu *one = block.menu(first);
    QMenu *two = block.menu(second);
    QVERIFY(one && two && one != two);
    // Each tree has QAction objects of its own for the same entry.
    QVERIFY(one->actions().at(0) != two->actions().at(0));

    QSignalSpy spy(&block, &ActionBlock::action);
    // Triggering the entry in either tree emits the one command list that the entry holds, once
    // per trigger.
    one->actions().at(0)->trigger();
    two->actions().at(0)->trigger();
    QCOMPARE(spy.count(), 2);
    Action *expected = block.item(about)->action;
    QCOMPARE(spy.at(0).at(0).value<Action *>(), expected);
    QCOMPARE(spy.at(1).at(0).value<Action *>(), expected);
}

void TestActionBlock::oneChoiceInSubmenuEmitsOnce()
{
    // Two blocks, each with a tree: the choice goes through the real popups
    // (root, then submenu) so that every menu on the way sees it.
    ActionBlock other(QStringLiteral("Other"));
    // A second block with its own tree: its spy must stay at zero, so a choice in one block
    // reaches no other block's receivers.
    other.addCommand(QStringLiteral("Elsewhere"), QString(), QStringLiteral("x"), -1, 0);
    other.createMenu();
    QSignalSpy otherSpy(&other, &ActionBlock::action);

    ActionBlock block(QStringLiteral("Tools"));
    const int sub = block.addSubmenu(QStringLiteral("Build"), QString(), 0);
    const int make
            = block.addCommand(QStringLiteral("Make"), QString(), QStringLiteral("make"), -1, sub);
    block.createMenu();
    // The block has two trees; the test uses the second, id 1, so the first tree must add no
    // emission.
    QMenu *root = block.menu(block.createMenu());
    QSignalSpy spy(&block, &ActionBlock::action);
    QSignalSpy rootTriggered(root, &QMenu::triggered);

    root->popup(QPoint(10, 10));
    QVERIFY(QTest::qWaitForWindowExposed(root));
    // Down selects the first entry, the submenu Build, and Right opens it; Down then Return choose
    // Make.
    QTest::keyClick(root, Qt::Key_Down);
    QTest::keyClick(root, Qt::Key_Right);
    QMenu *build = root->actions().at(0)->menu();
    // The submenu opens through the event loop, so its visibility is polled.
    QTRY_VERIFY(build->isVisible());
    QTest::keyClick(build, Qt::Key_Down);
    QTest::keyClick(build, Qt::Key_Return);

    // A choice closes the whole chain of popups, the root included.
    QTRY_VERIFY(!root->isVisible());
    QCOMPARE(rootTriggered.count(), 1); // the parent popup saw the choice too...
    QCOMPARE(spy.count(), 1); // ...but the block reports it once
    QCOMPARE(spy.at(0).at(0).value<Action *>(), block.item(make)->action);
    QCOMPARE(otherSpy.count(), 0);
}

void TestActionBlock::clearKeepsEmptyRoots()
{
    ActionBlock block(QStringLiteral("Tools"));
    const int a = block.addSubmenu(QStringLiteral("A"), QString(), 0);
    const int b = block.addSubmenu(QStringLiteral("B"), QString(), a);
    block.addCommand(QStringLiteral("x"), QString(), QStringLiteral("x"), -1, b);
    block.addSubmenu(QStringLiteral("C"), QString(), 0);
    block.insertSeparator(0);
    QMenu *one = block.menu(block.createMenu());
    QMenu *two = block.menu(block.createMenu());
    // QPointer turns null once its QMenu is deleted, which lets the test see that clear deleted
    // every submenu.
    QPointer<QMenu> subA = one->actions().at(0)->menu();
    QPointer<QMenu> subB = subA->actions().at(0)->menu();
    // The root holds A, C and a separator in that order, so index 1 is C.
    QPointer<QMenu> subC = two->actions().at(1)->menu();
    QVERIFY(subA && subB && subC);

    block.clear();
    QCOMPARE(block.count(), 0);
    // clear keeps both roots, emptied, under their ids, while the submenus are deleted.
    QCOMPARE(block.menuCount(), 2);
    QCOMPARE(block.menu(0), one);
    QCOMPARE(block.menu(1), two);
    QVERIFY(one->actions().isEmpty());
    QVERIFY(two->actions().isEmpty());
    QVERIFY(!subA && !subB && !subC);

    // Ids start again at 1, and both kept roots take the new entry.
    QCOMPARE(block.addCommand(QStringLiteral("again"), QString(), QStringLiteral("y"), -1, 0), 1);
    QCOMPARE(actionTexts(one->actions()), QStringList{QStringLiteral("again")});
    QCOMPARE(actionTexts(two->actions()), QStringList{QStringLiteral("again")});

    // Clearing a block that holds only its root changes nothing.
    ActionBlock empty(QStringLiteral("Empty"));
    QMenu *root = empty.menu(empty.createMenu());
    empty.clear();
    QCOMPARE(empty.menu(0), root);
}

void TestActionBlock::itemPath_data()
{
    // path is the entry text joined to its submenu titles with "->", one leading ampersand removed
    // from each, white space simplified; the block's own name "&Root" is never part of it.
    QTest::addColumn<QString>("submenu");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("path");

    QTest::newRow("top-level entry")
            << QString() << QStringLiteral("&Open") << QStringLiteral("Open");
    QTest::newRow("in a submenu") << QStringLiteral("&Build") << QStringLiteral("&Make")
                                  << QStringLiteral("Build->Make");
    QTest::newRow("only one ampersand removed")
            << QString() << QStringLiteral("&&Copy") << QStringLiteral("&Copy");
    QTest::newRow("inner ampersand stays")
            << QString() << QStringLiteral("Save &As") << QStringLiteral("Save &As");
    // Simplifying comes after the join: "  Run\t " + "->" + " all  of\n it " becomes "Run -> all
    // of it", with blanks kept around the arrow.
    QTest::newRow("white space simplified")
            << QStringLiteral("  Run\t ") << QStringLiteral(" all  of\n it ")
            << QStringLiteral("Run -> all of it");
}

void TestActionBlock::itemPath()
{
    QFETCH(QString, submenu);
    QFETCH(QString, entry);
    QFETCH(QString, path);
    ActionBlock block(QStringLiteral("&Root"));
    // A null submenu column puts the entry straight under the root.
    const int parent = submenu.isNull() ? 0 : block.addSubmenu(submenu, QString(), 0);
    const int id = block.addCommand(entry, QString(), QStringLiteral("cmd"), -1, parent);
    QCOMPARE(block.itemPath(id), path);
    // The command list's label is the same path.
    QCOMPARE(block.item(id)->action->label(), path);
    // The root, id 0, has an empty path; an unknown id gives a null one.
    QVERIFY(block.itemPath(0).isEmpty());
    QVERIFY(block.itemPath(99).isNull());
}

void TestActionBlock::activateUnknownAndNull()
{
    ActionBlock block(QStringLiteral("Tools"));
    const int sep = block.insertSeparator(0);
    QSignalSpy spy(&block, &ActionBlock::action);
    // An unknown id emits nothing.
    block.activate(77);
    QCOMPARE(spy.count(), 0);
    // An entry without a command list, here a separator, still emits once, with a null Action.
    block.activate(sep);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).value<Action *>(), nullptr);
}

// A block that begins with another block's entries is, entry for entry and in
// the trees built from it, the block that the same entries were added to;
// every entry has its own command list, and later changes of the other block
// do not reach it.
void TestActionBlock::beginWithEqualsAddingTheEntries()
{
    const int ctrlN = (Qt::CTRL | Qt::Key_N).toCombined();
    // fill adds the same seven entries to any block: New 1, Tools 2, a separator in Tools 3, Deep
    // 4, Lint 5 in Deep, Nothing 6 and a root separator 7.
    const auto fill = [ctrlN](ActionBlock &block) {
        block.addCommand(QStringLiteral("&New"), QStringLiteral("VELMORAND-PICNEW"),
                         QStringLiteral("$new; echo made"), ctrlN, 0);
        const int tools
                = block.addSubmenu(QStringLiteral("&Tools"), QStringLiteral("velmorand-picnew"), 0);
        block.insertSeparator(tools);
        const int deep = block.addSubmenu(QStringLiteral("Deep"), QString(), tools);
        block.addCommand(QStringLiteral("&Lint"), QStringLiteral("no-such-picture"),
                         QStringLiteral("lint %s"), -1, deep);
        block.addCommand(QStringLiteral("Nothing"), QString(), QString(), -1, 0);
        block.insertSeparator(0);
    };
    ActionBlock model(QStringLiteral("<common>:"));
    fill(model);
    ActionBlock added(QStringLiteral("Code"));
    fill(added);
    ActionBlock copied(QStringLiteral("Code"));
    // copied takes its entries from the model's definitions instead of adding them itself.
    copied.beginWith(model.definitions());
    QCOMPARE(copied.count(), added.count());

    // Added to the model after the copy; copied never gets it, as its count of 10 below shows.
    model.addCommand(QStringLiteral("Late"), QString(), QStringLiteral("late"), -1, 0);
    QList<Action *> modelActions;
    // Every model command list, Late's included, so that none may turn up in copied.
    for (int id = 1; id <= model.count(); ++id)
        modelActions.append(model.item(id)->action);
    // Entries of their own follow, under the root and in a submenu of their own.
    for (ActionBlock *block : {&added, &copied}) {
        // Own entries of either block take ids after the seven common ones: Build 8, the submenu
        // Own 9 and Run 10.
        QCOMPARE(block->addCommand(QStringLiteral("Build"), QString(), QStringLiteral("make"), -1,
                                   0),
                 8);
        const int own = block->addSubmenu(QStringLiteral("Own"), QString(), 0);
        block->addCommand(QStringLiteral("Run"), QString(), QStringLiteral("./%s"), -1, own);
    }
    QCOMPARE(copied.count(), 10);
    // Asked for before the copies are made: an entry of the block's own.
    QCOMPARE(copied.itemPath(10), QStringLiteral("Own->Run"));

    // Same kinds, accelerators, parents, texts, commands, picture keys and command list fields,
    // entry for entry.
    QCOMPARE(entryLines(copied), entryLines(added));
    for (int id = 1; id <= copied.count(); ++id) {
        const Action *action = copied.item(id)->action;
        // Every command list of copied is an object of its own, neither added's nor any of the
        // model's.
        QVERIFY(!action || (action != added.item(id)->action && !modelActions.contains(action)));
    }
    QMenu *addedTree = added.menu(added.createMenu());
    QMenu *copiedTree = copied.menu(copied.createMenu());
    QCOMPARE(treeLines(copiedTree), treeLines(addedTree));

    // Entries added after the tree was built join it.
    for (ActionBlock *block : {&added, &copied})
        block->addCommand(QStringLiteral("After"), QString(), QStringLiteral("after"), -1, 2);
    // Both blocks got "After" under Tools, id 2, and their trees still match.
    QCOMPARE(treeLines(copiedTree), treeLines(addedTree));

    // A choice emits the copy's own command list.
    QSignalSpy spy(&copied, &ActionBlock::action);
    // The first root entry is New, id 1.
    copiedTree->actions().at(0)->trigger();
    QCOMPARE(spy.size(), 1);
    QCOMPARE(spy.at(0).at(0).value<Action *>(), copied.item(1)->action);
}

void TestActionBlock::clearBeforeTheCopiesAreMade()
{
    ActionBlock model(QStringLiteral("<common>:"));
    model.addCommand(QStringLiteral("Edit"), QString(), QStringLiteral("$quor"), -1, 0);
    model.addCommand(QStringLiteral("View"), QString(), QStringLiteral("less %s"), -1, 0);
    ActionBlock only(QStringLiteral("A"));
    // only holds the two model entries; withOwn adds one of its own, which takes id 3.
    only.beginWith(model.definitions());
    ActionBlock withOwn(QStringLiteral("B"));
    withOwn.beginWith(model.definitions());
    QCOMPARE(withOwn.addCommand(QStringLiteral("Run"), QString(), QStringLiteral("./%s"), -1, 0),
             3);
    for (ActionBlock *block : {&only, &withOwn}) {
        block->clear();
        QCOMPARE(block->count(), 0);
        // After clear no copied entry is left either.
        QVERIFY(!block->item(1));
        QCOMPARE(block->addCommand(QStringLiteral("again"), QString(), QStringLiteral("y"), -1, 0),
                 1);
        // A tree made after clear shows the new entry alone.
        QCOMPARE(actionTexts(block->menu(block->createMenu())->actions()),
                 QStringList{QStringLiteral("again")});
    }
}

void TestActionBlock::leftCloses_data()
{
    QTest::addColumn<bool>("flag");
    QTest::newRow("file-type menu") << true;
    QTest::newRow("other menus") << false;
}

void TestActionBlock::leftCloses()
{
    QFETCH(bool, flag);
    ActionBlock block(QStringLiteral("Type"));
    block.addCommand(QStringLiteral("Edit"), QString(), QStringLiteral("$quor"), -1, 0);
    const int menuId = block.createMenu();
    // setLeftCloses takes a menu id, not an entry id.
    if (flag)
        block.setLeftCloses(menuId);
    // The block's roots are PopupMenu objects; leftCloses stays false unless set.
    auto *root = qobject_cast<PopupMenu *>(block.menu(menuId));
    QVERIFY(root);
    QCOMPARE(root->leftCloses, flag);
    root->popup(QPoint(20, 20));
    QVERIFY(QTest::qWaitForWindowExposed(root));
    QTest::keyClick(root, Qt::Key_Left);
    // Lets the key press take effect before visibility is read.
    QCoreApplication::processEvents();
    QCOMPARE(root->isVisible(), !flag);
    // Hidden so that one row's popup does not stay up into the next row.
    root->hide();
}

QTEST_MAIN(TestActionBlock)
#include "tst_actionblock.moc"
