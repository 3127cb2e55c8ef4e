// The customiser of the tool bar and the right-click popup: its dialog, Add and
// Remove, Shift+Up and Shift+Down, the drag rules of its two lists with their
// automatic scrolling, Ok and Cancel, and the window's tool bar and popup made
// anew after Ok.
#include "editorfixture.h"

#include "editor/enhancedlistview.h"
#include "editor/quoractionlist.h"
#include "editor/quorpreferences.h"

#include <QDialog>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QToolBar>

#include <functional>

namespace {

QString s(const char *text)
{
    return QString::fromLatin1(text);
}

QStringList texts(const QTreeWidget *view)
{
    QStringList list;
    for (int i = 0; i < view->topLevelItemCount(); ++i)
        list.append(view->topLevelItem(i)->text(0));
    return list;
}

QString currentText(const QTreeWidget *view)
{
    QTreeWidgetItem *item = view->currentItem();
    return item && item->isSelected() ? item->text(0) : QStringLiteral("<none>");
}

QTreeWidgetItem *itemOf(const QTreeWidget *view, const QString &text)
{
    const QList<QTreeWidgetItem *> found = view->findItems(text, Qt::MatchExactly);
    return found.isEmpty() ? nullptr : found.first();
}

QPushButton *button(QDialog *dialog, const char *text)
{
    for (QPushButton *each : dialog->findChildren<QPushButton *>()) {
        if (each->text() == QLatin1String(text))
            return each;
    }
    return nullptr;
}

// Whether the item shows the registered picture of the action named by its text.
bool showsOwnPicture(const QTreeWidgetItem *item)
{
    QString name = item->text(0);
    name.remove(QLatin1Char(' '));
    QPixmap registered;
    pixmaps->get(QStringLiteral("velmorand-pic") + name, &registered);
    const QPixmap shown = item->data(0, Qt::DecorationRole).value<QPixmap>();
    return !shown.isNull() && shown.toImage() == registered.toImage();
}

} // namespace

class TestCustomiser : public EditorFixture
{
    Q_OBJECT
private Q_SLOTS:
    void init() { setUpEditor(); }
    void cleanup() { tearDownEditor(); }

    void dialog_data();
    void dialog();
    void okAndCancel_data();
    void okAndCancel();
    void keys();
    void shiftKeys_data();
    void shiftKeys();
    void dragRules_data();
    void dragRules();
    void itemRemovedWhileDragged();
    void autoScroll();
    void windowEntries();

private:
    // A list over Undo, Redo, Copy, Cut and Paste with their pictures.
    static QuorActionList *makeList(const QString &names);
    // Runs the dialog: steps act while it shows, then it ends with Ok or Cancel.
    static bool runDialog(QuorActionList *list, const std::function<void()> &steps, bool ok,
                          const QString &title = QStringLiteral("Custom"));
    // The dialog shown again, without a modal loop, for steps the test
    // checks as they go.
    static QDialog *showDialog(QuorActionList *list);
    // Sends a mouse event at a position in the viewport of view.
    static void mouse(EnhancedListView *view, QEvent::Type type, const QPoint &pos,
                      Qt::MouseButtons buttons = Qt::LeftButton);
    // Where a drop target lies, in viewport coordinates of from.
    static QPoint target(QuorActionList *list, EnhancedListView *from, const QString &where);

    std::unique_ptr<QuorActionList> owned;
};

QuorActionList *TestCustomiser::makeList(const QString &names)
{
    std::vector<QuorAction> available;
    for (const char *name : {"Undo", "Redo", "Copy", "Cut", "Paste"}) {
        QuorAction action;
        action.name = QString::fromLatin1(name);
        action.pixmapName = QStringLiteral("velmorand-pic") + action.name;
        available.push_back(action);
    }
    return new QuorActionList(nullptr, available, names);
}

bool TestCustomiser::runDialog(QuorActionList *list, const std::function<void()> &steps, bool ok,
                               const QString &title)
{
    // The timer goes with the call: should no dialog run, it never runs later.
    QObject context;
    QTimer::singleShot(0, &context, [list, steps, ok] {
        steps();
        button(list->dialog(), ok ? "Ok" : "Cancel")->click();
    });
    return list->customize(title);
}

QDialog *TestCustomiser::showDialog(QuorActionList *list)
{
    const auto nothing = [] {};
    runDialog(list, nothing, false);
    list->dialog()->show();
    return list->dialog();
}

void TestCustomiser::mouse(EnhancedListView *view, QEvent::Type type, const QPoint &pos,
                           Qt::MouseButtons buttons)
{
    QWidget *viewport = view->viewport();
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, QPointF(pos), QPointF(viewport->mapTo(viewport->window(), pos)),
                      QPointF(viewport->mapToGlobal(pos)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(viewport, &event);
}

// where: "selected:<text>" or "available:<text>" (on that item), "selected:below"
// (the empty space below the items), "available" (its middle), "outside"
// (between the two lists) or "cancel" (the Cancel button below "Selected").
QPoint TestCustomiser::target(QuorActionList *list, EnhancedListView *from, const QString &where)
{
    QPoint global;
    if (where == QLatin1String("outside")) {
        global = list->dialog()->mapToGlobal(QPoint(200, 150));
    } else if (where == QLatin1String("cancel")) {
        global = button(list->dialog(), "Cancel")->mapToGlobal(QPoint(25, 12));
    } else if (where == QLatin1String("available")) {
        global = list->availableView()->mapToGlobal(list->availableView()->rect().center());
    } else {
        const bool selected = where.startsWith(QLatin1String("selected:"));
        EnhancedListView *view = selected ? list->selectedView() : list->availableView();
        const QString text = where.mid(where.indexOf(QLatin1Char(':')) + 1);
        QPoint pos;
        if (text == QLatin1String("below"))
            pos = QPoint(20, view->viewport()->height() - 3);
        else
            pos = view->visualItemRect(itemOf(view, text)).center();
        global = view->viewport()->mapToGlobal(pos);
    }
    return from->viewport()->mapFromGlobal(global);
}

void TestCustomiser::dialog_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("names");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("current");
    QTest::newRow("titled") << QStringLiteral("Add/Remove Toolbar Buttons")
                            << QStringLiteral("Undo,Separator,Copy")
                            << QStringLiteral("Add/Remove Toolbar Buttons")
                            << QStringLiteral("Undo");
    QTest::newRow("untitled, nothing selected")
            << QString() << QString() << QStringLiteral("Custom Action Dialog")
            << QStringLiteral("<none>");
}

// What the dialog shows: the available actions after a "Separator" item, the
// selected entries in order, the first of each current; a header click sorts
// nothing.
void TestCustomiser::dialog()
{
    QFETCH(QString, title);
    QFETCH(QString, names);
    QFETCH(QString, caption);
    QFETCH(QString, current);
    owned.reset(makeList(names));
    QuorActionList *list = owned.get();
    QString focus;
    runDialog(
            list, [&] { focus = list->dialog()->focusWidget()->objectName(); }, true, title);
    QDialog *dialog = list->dialog();
    QCOMPARE(dialog->windowTitle(), caption);
    QCOMPARE(dialog->size(), QSize(400, 300));
    QVERIFY(dialog->isModal());
    QCOMPARE(focus, QStringLiteral("Selected"));
    QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("Available"))->text(),
             QStringLiteral("Available"));

    EnhancedListView *available = list->availableView();
    EnhancedListView *selected = list->selectedView();
    QCOMPARE(available->geometry(), QRect(5, 30, 190, 235));
    QCOMPARE(selected->geometry(), QRect(205, 30, 190, 235));
    QCOMPARE(available->headerItem()->text(0), QStringLiteral("Item Name"));
    QCOMPARE(available->columnWidth(0), 170);
    QCOMPARE(texts(available), (sl({"Separator", "Undo", "Redo", "Copy", "Cut", "Paste"})));
    QCOMPARE(currentText(available), QStringLiteral("Separator"));
    QVERIFY(available->topLevelItem(0)->data(0, Qt::DecorationRole).isNull());
    QVERIFY(showsOwnPicture(available->topLevelItem(5)));
    QCOMPARE(texts(selected).join(QLatin1Char(',')), names);
    QCOMPARE(currentText(selected), current);
    QCOMPARE(list->nameList(), names);

    showDialog(list);
    QHeaderView *header = list->availableView()->header();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(0) + 10, header->height() / 2));
    QCOMPARE(texts(list->availableView()).at(1), QStringLiteral("Undo"));
}

void TestCustomiser::okAndCancel_data()
{
    // Steps: "add", "remove", "pick <text>" (current in Available), "unpick"
    // (no current there), "select <row>" (current in Selected).
    QTest::addColumn<QString>("names");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("current"); // in Selected, after the steps
    QTest::addColumn<QString>("result");
    QTest::newRow("add into an empty list")
            << QString() << sl({"pick Copy", "add"}) << true << s("Copy") << s("Copy");
    QTest::newRow("add after the current item")
            << s("Undo,Redo") << sl({"select 0", "add", "pick Paste", "add"}) << true << s("Paste")
            << s("Undo,Separator,Paste,Redo");
    QTest::newRow("nothing to add")
            << s("Undo") << sl({"unpick", "add"}) << true << s("Undo") << s("Undo");
    QTest::newRow("remove: the item below becomes current")
            << s("Undo,Redo,Copy") << sl({"select 1", "remove"}) << true << s("Copy")
            << s("Undo,Copy");
    QTest::newRow("remove the last: the item above becomes current")
            << s("Undo,Redo,Copy") << sl({"select 2", "remove"}) << true << s("Redo")
            << s("Undo,Redo");
    QTest::newRow("remove in an empty list")
            << QString() << sl({"remove"}) << true << s("<none>") << QString();
    QTest::newRow("ok with nothing selected")
            << s("Undo,Separator") << sl({"remove", "remove"}) << true << s("<none>") << QString();
    QTest::newRow("cancel leaves the entries")
            << s("Undo,Redo") << sl({"pick Cut", "add", "select 0", "remove"}) << false << s("Cut")
            << s("Undo,Redo");
}

void TestCustomiser::okAndCancel()
{
    QFETCH(QString, names);
    QFETCH(QStringList, steps);
    QFETCH(bool, ok);
    QFETCH(QString, current);
    QFETCH(QString, result);
    owned.reset(makeList(names));
    QuorActionList *list = owned.get();
    QString currentAfterSteps;
    const bool accepted = runDialog(
            list,
            [&] {
                EnhancedListView *available = list->availableView();
                EnhancedListView *selected = list->selectedView();
                for (const QString &step : std::as_const(steps)) {
                    const QString argument = step.section(QLatin1Char(' '), 1);
                    if (step == QLatin1String("add"))
                        button(list->dialog(), "Add")->click();
                    else if (step == QLatin1String("remove"))
                        button(list->dialog(), "Remove")->click();
                    else if (step.startsWith(QLatin1String("pick")))
                        available->setCurrentItem(itemOf(available, argument));
                    else if (step == QLatin1String("unpick"))
                        available->setCurrentItem(nullptr);
                    else if (step.startsWith(QLatin1String("select")))
                        selected->setCurrentItem(selected->topLevelItem(argument.toInt()));
                }
                currentAfterSteps = currentText(selected);
            },
            ok);
    QCOMPARE(accepted, ok);
    QCOMPARE(currentAfterSteps, current);
    QCOMPARE(list->nameList(), result);
    // The entries taken over are the available actions, pictures and all.
    for (const QuorAction &entry : list->actions())
        QVERIFY(entry.separator
                || entry.pixmapName == QStringLiteral("velmorand-pic") + entry.name);
}

// Insert adds, Delete removes, Return takes the list over and Escape leaves it.
void TestCustomiser::keys()
{
    owned.reset(makeList(QStringLiteral("Undo,Redo")));
    QuorActionList *list = owned.get();
    for (bool ok : {false, true}) {
        int shown = 0;
        // Both timers go with this round: neither runs in the next one.
        QObject round;
        QTimer::singleShot(0, &round, [list, ok, &shown, &round] {
            QDialog *dialog = list->dialog();
            // Accelerators work in the active window.
            dialog->activateWindow();
            if (!QTest::qWaitForWindowActive(dialog))
                return dialog->reject();
            QTest::keyClick(dialog, ok ? Qt::Key_Delete : Qt::Key_Insert);
            // The button clicks itself a moment later.
            QTimer::singleShot(300, &round, [list, ok, dialog, &shown] {
                shown = list->selectedView()->topLevelItemCount();
                QTest::keyClick(dialog, ok ? Qt::Key_Return : Qt::Key_Escape);
            });
        });
        QCOMPARE(list->customize(QString()), ok);
        QCOMPARE(shown, ok ? 1 : 3);
        QCOMPARE(list->nameList(), ok ? QStringLiteral("Redo") : QStringLiteral("Undo,Redo"));
    }
}

void TestCustomiser::shiftKeys_data()
{
    QTest::addColumn<bool>("inSelected");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("key");
    QTest::addColumn<QStringList>("order");
    QTest::addColumn<QString>("current");
    QTest::newRow("up") << true << 1 << int(Qt::Key_Up) << sl({"Redo", "Undo", "Copy"})
                        << s("Redo");
    QTest::newRow("up from the top")
            << true << 0 << int(Qt::Key_Up) << sl({"Undo", "Redo", "Copy"}) << s("Undo");
    QTest::newRow("down") << true << 1 << int(Qt::Key_Down) << sl({"Undo", "Copy", "Redo"})
                          << s("Redo");
    QTest::newRow("down from the bottom")
            << true << 2 << int(Qt::Key_Down) << sl({"Undo", "Redo", "Copy"}) << s("Copy");
    // The list view's own handling: the current item moves, the items stay.
    QTest::newRow("in Available") << false << 2 << int(Qt::Key_Up)
                                  << sl({"Separator", "Undo", "Redo", "Copy", "Cut", "Paste"})
                                  << s("Undo");
}

// Shift+Up and Shift+Down move the current entry of "Selected" with its
// picture; Ok keeps the new order.
void TestCustomiser::shiftKeys()
{
    QFETCH(bool, inSelected);
    QFETCH(int, row);
    QFETCH(int, key);
    QFETCH(QStringList, order);
    QFETCH(QString, current);
    owned.reset(makeList(QStringLiteral("Undo,Redo,Copy")));
    QuorActionList *list = owned.get();
    runDialog(
            list,
            [&] {
                EnhancedListView *view = inSelected ? list->selectedView() : list->availableView();
                view->setFocus();
                view->setCurrentItem(view->topLevelItem(row));
                QTest::keyClick(view, Qt::Key(key), Qt::ShiftModifier);
            },
            true);
    EnhancedListView *view = inSelected ? list->selectedView() : list->availableView();
    QCOMPARE(texts(view), order);
    QCOMPARE(currentText(view), current);
    for (int i = 1; i < view->topLevelItemCount(); ++i)
        QVERIFY(showsOwnPicture(view->topLevelItem(i)));
    QCOMPARE(list->nameList(), inSelected ? order.join(QLatin1Char(',')) : s("Undo,Redo,Copy"));
}

void TestCustomiser::dragRules_data()
{
    QTest::addColumn<bool>("fromSelected");
    QTest::addColumn<QString>("pressed"); // the item pressed; "" for the space below the items
    QTest::addColumn<QString>("drop"); // see target()
    QTest::addColumn<QStringList>("result"); // "Selected" afterwards
    QTest::addColumn<QString>("current"); // in "Selected" afterwards
    const QStringList unchanged = sl({"Undo", "Redo", "Copy"});
    QTest::newRow("copy onto an item") << false << s("Cut") << s("selected:Undo")
                                       << sl({"Undo", "Cut", "Redo", "Copy"}) << s("Cut");
    QTest::newRow("copy below the items goes first")
            << false << s("Separator") << s("selected:below")
            << sl({"Separator", "Undo", "Redo", "Copy"}) << s("Separator");
    QTest::newRow("copy dropped outside")
            << false << s("Cut") << s("outside") << unchanged << s("Undo");
    QTest::newRow("copy dropped on a button below Selected")
            << false << s("Cut") << s("cancel") << unchanged << s("Undo");
    QTest::newRow("copy dropped in Available")
            << false << s("Cut") << s("available:Redo") << unchanged << s("Undo");
    QTest::newRow("move onto an item")
            << true << s("Undo") << s("selected:Redo") << sl({"Redo", "Undo", "Copy"}) << s("Undo");
    QTest::newRow("move below the last") << true << s("Undo") << s("selected:below")
                                         << sl({"Redo", "Copy", "Undo"}) << s("Undo");
    QTest::newRow("remove onto Available")
            << true << s("Redo") << s("available") << sl({"Undo", "Copy"}) << s("Copy");
    QTest::newRow("left in place outside")
            << true << s("Redo") << s("outside") << unchanged << s("Redo");
    QTest::newRow("press on no item, drop on Available")
            << true << s("") << s("available") << unchanged << s("Undo");
    QTest::newRow("press on no item, drop on an item")
            << true << s("") << s("selected:Undo") << unchanged << s("Undo");
    QTest::newRow("press on no item in Available, drop on Selected")
            << false << s("") << s("selected:Redo") << unchanged << s("Undo");
}

// A drag from a press on an item to its release, as the mouse sends it; the
// cursor shows the drag and comes back as an arrow.
void TestCustomiser::dragRules()
{
    QFETCH(bool, fromSelected);
    QFETCH(QString, pressed);
    QFETCH(QString, drop);
    QFETCH(QStringList, result);
    QFETCH(QString, current);
    owned.reset(makeList(QStringLiteral("Undo,Redo,Copy")));
    QuorActionList *list = owned.get();
    showDialog(list);
    EnhancedListView *from = fromSelected ? list->selectedView() : list->availableView();
    const QPoint start = pressed.isEmpty() ? QPoint(20, from->viewport()->height() - 3)
                                           : from->visualItemRect(itemOf(from, pressed)).center();
    const QPoint end = target(list, from, drop);

    mouse(from, QEvent::MouseButtonPress, start);
    mouse(from, QEvent::MouseMove, end);
    QCOMPARE(from->isDragging(), !pressed.isEmpty());
    QCOMPARE(from->cursor().shape(), pressed.isEmpty() ? Qt::ArrowCursor : Qt::BitmapCursor);
    mouse(from, QEvent::MouseButtonRelease, end, Qt::NoButton);
    QVERIFY(!from->isDragging());
    QCOMPARE(from->cursor().shape(), Qt::ArrowCursor);
    QCOMPARE(texts(list->selectedView()), result);
    QCOMPARE(currentText(list->selectedView()), current);
    QCOMPARE(texts(list->availableView()).size(), 6);
}

// The entry being dragged is removed with the Delete key before the release:
// the drop then has nothing to move.
void TestCustomiser::itemRemovedWhileDragged()
{
    owned.reset(makeList(QStringLiteral("Undo,Redo,Copy")));
    QuorActionList *list = owned.get();
    showDialog(list);
    EnhancedListView *selected = list->selectedView();
    const QPoint start
            = selected->visualItemRect(itemOf(selected, QStringLiteral("Redo"))).center();
    for (const char *drop : {"available", "selected:Undo"}) {
        const QPoint end = target(list, selected, QString::fromLatin1(drop));
        mouse(selected, QEvent::MouseButtonPress, start);
        mouse(selected, QEvent::MouseMove, end);
        QVERIFY(selected->isDragging());
        list->removeItem();
        QVERIFY(!selected->pressedItem());
        mouse(selected, QEvent::MouseButtonRelease, end, Qt::NoButton);
    }
    QCOMPARE(texts(selected), sl({"Undo"}));
}

// Held above or below the list, the pointer scrolls it 10 pixels every 50 ms
// until it comes back or the button is released.
void TestCustomiser::autoScroll()
{
    owned.reset(makeList(QStringList(40, QStringLiteral("Undo")).join(QLatin1Char(','))));
    QuorActionList *list = owned.get();
    showDialog(list);
    EnhancedListView *selected = list->selectedView();
    QScrollBar *bar = selected->verticalScrollBar();
    QVERIFY(bar->maximum() > 100);
    const int height = selected->viewport()->height();
    const QPoint inside(20, 10);

    mouse(selected, QEvent::MouseButtonPress, inside);
    mouse(selected, QEvent::MouseMove, QPoint(20, height + 5));
    QVERIFY(selected->isScrolling());
    QTRY_VERIFY_WITH_TIMEOUT(bar->value() >= 30, 5000);
    QCOMPARE(bar->value() % 10, 0);
    mouse(selected, QEvent::MouseMove, QPoint(20, height / 2));
    QVERIFY(!selected->isScrolling());
    const int stopped = bar->value();

    mouse(selected, QEvent::MouseMove, QPoint(20, -5));
    QTRY_VERIFY_WITH_TIMEOUT(bar->value() < stopped, 5000);
    mouse(selected, QEvent::MouseButtonRelease, QPoint(20, -5), Qt::NoButton);
    QVERIFY(!selected->isScrolling());
}

// Toolbar > Buttons and Right Click Menu open the customiser of their list;
// after Ok the tool bar (a separator doubled) and the popup are made anew,
// after Cancel they stay; "Save Current" stores the new lists.
void TestCustomiser::windowEntries()
{
    QVERIFY(writeFile(home->path() + QStringLiteral("/.velmorand/QuorPreferences"),
                      "toolbar: On\ntoolbarButtons: Undo\nrightClickMenu: Copy\n"));
    QuorShell *window = open(QString());
    QStringList titles;
    auto answer = [&](QuorActionList *list, QStringList picks, bool ok) {
        QTimer::singleShot(0, window, [&titles, list, picks, ok] {
            titles.append(QApplication::activeModalWidget()->windowTitle());
            for (const QString &pick : picks) {
                list->availableView()->setCurrentItem(itemOf(list->availableView(), pick));
                button(list->dialog(), "Add")->click();
            }
            button(list->dialog(), ok ? "Ok" : "Cancel")->click();
        });
    };
    QMenu *toolbarMenu = window->preferencesMenu()->actions().at(4)->menu();
    answer(window->toolbarActions(), sl({"Separator", "Paste"}), true);
    menuEntry(toolbarMenu, QStringLiteral("Buttons"))->trigger();
    QCOMPARE(actionTexts(window->customToolBar()->actions()),
             (sl({"Undo", "---", "---", "Paste"})));

    answer(window->rightClickActions(), sl({"Separator", "About"}), true);
    menuEntry(window->preferencesMenu(), QStringLiteral("Right Click Menu"))->trigger();
    QCOMPARE(actionTexts(window->rightClickPopup()->actions()), (sl({"Copy", "---", "About"})));

    answer(window->toolbarActions(), sl({"Cut"}), false);
    window->toolbarControl();
    QCOMPARE(actionTexts(window->customToolBar()->actions()),
             (sl({"Undo", "---", "---", "Paste"})));
    QCOMPARE(titles,
             (sl({"Add/Remove Toolbar Buttons", "Add/Remove Right Click Menu Items",
                  "Add/Remove Toolbar Buttons"})));

    // The new entries run their actions.
    pasteBuffer = QStringLiteral("xy");
    window->customToolBar()->actions().at(3)->trigger();
    QCOMPARE(window->textWidget()->textBytes(), QByteArray("xy"));

    window->savePreferences();
    const QuorPreferences read;
    QCOMPARE(read.toolbarButtons(), QStringLiteral("Undo,Separator,Paste"));
    QCOMPARE(read.rightClickMenu(), QStringLiteral("Copy,Separator,About"));
}

QTEST_MAIN(TestCustomiser)
#include "tst_customiser.moc"
