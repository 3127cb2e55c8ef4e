/*
 * Tests WindowList, a singly linked list of ListedWindow entries that fills a window menu and
 * raises editors by file path. Each test appends TestWindow objects with a kind, shows, minimizes
 * or deletes some, then calls fillWindowMenu, remove or raiseEditor. It checks the menu texts
 * through actionTexts from testutil.h, the displayWin counts, or the window states. The global
 * pixmaps registry is shared by all tests, so cleanup deletes and clears it after each one.
 * QTEST_MAIN creates a full application because windows are shown and activated.
 */
#include "common/globals.h"
#include "common/pixmaps.h"
#include "common/windowlist.h"
#include "testutil.h"

#include <QtTest>

#include <QAction>
#include <QMenu>
#include <QWidget>

#include <memory>

// A top-level window with the two contracts of a listed window.
class TestWindow : public QWidget, public ListedWindow
{
    Q_OBJECT
public:
    explicit TestWindow(const QString &title, const QString &filePath = QString())
        : path(filePath)
    {
        setWindowTitle(title);
        resize(200, 100);
    }
    // Counts displayWin calls, so a test can see which window a triggered menu entry reached.
    int displayed = 0;
    void displayWin() override { ++displayed; }
    QString filePath() const override { return path; }

private:
    QString path;
};

class TestWindowList : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void cleanup();
    void menuListsOpenWindowsInOrder();
    void menuSkipsHiddenListsMinimized();
    void menuShowsCaptionAsWritten_data();
    void menuShowsCaptionAsWritten();
    void removeLeavesNavigator();
    void entryOfClosedWindowDoesNothing();
    void raiseEditorRestoresFirstMatch();
    void raiseEditorFindsNothing();
};

static QString s(const char *latin1)
{
    return QString::fromLatin1(latin1);
}

static QStringList texts(const QMenu &menu)
{
    return actionTexts(menu.actions());
}

// Runs after every test function, so an icon registry created by one test is never seen by the
// next.
void TestWindowList::cleanup()
{
    delete pixmaps;
    pixmaps = nullptr;
}

void TestWindowList::menuListsOpenWindowsInOrder()
{
    TestWindow nav(s("Velmorand")), capture(s("Captured")), one(s("one.c")), two(s("two.c"));
    WindowList list;
    QCOMPARE(list.first(), nullptr);
    // append returns the new item, and first() returns the head. The item exposes its window, its
    // kind as an int and its next link.
    WindowListItem *first = list.append(&nav, NavigatorWindow);
    list.append(&capture, CaptureWindow);
    list.append(&one, EditorWindow);
    WindowListItem *last = list.append(&two, EditorWindow);
    QCOMPARE(list.first(), first);
    QCOMPARE(last->window, &two);
    QCOMPARE(last->kind, int(EditorWindow));
    QCOMPARE(last->next, nullptr);
    for (QWidget *w : {static_cast<QWidget *>(&nav), static_cast<QWidget *>(&capture),
                       static_cast<QWidget *>(&one), static_cast<QWidget *>(&two)})
        w->show();

    // With a registry present every menu entry gets an icon. Without one (below) the entries are
    // still listed, but with null icons.
    pixmaps = new Pixmaps(9973);
    QMenu menu;
    // The stale action and the second fill show that fillWindowMenu replaces the menu's actions
    // rather than adding to them.
    menu.addAction(s("stale entry"));
    list.fillWindowMenu(&menu);
    list.fillWindowMenu(&menu); // refilling replaces, never adds
    QCOMPARE(texts(menu), (QStringList{s("Velmorand"), s("Captured"), s("one.c"), s("two.c")}));
    for (QAction *action : menu.actions())
        QVERIFY(!action->icon().isNull());

    // The menu follows list order, so entry 2 is "one.c", and triggering it calls displayWin on
    // that window alone.
    menu.actions().at(2)->trigger();
    QCOMPARE(one.displayed, 1);
    QCOMPARE(nav.displayed + capture.displayed + two.displayed, 0);

    // Without a picture registry the entries simply have no icon.
    delete pixmaps;
    pixmaps = nullptr;
    list.fillWindowMenu(&menu);
    QCOMPARE(menu.actions().size(), 4);
    QVERIFY(menu.actions().at(0)->icon().isNull());
}

// A window that is hidden and not minimized is left out, while a minimized one is still listed.
// The capture window is never shown, so it is missing from the first fill.
void TestWindowList::menuSkipsHiddenListsMinimized()
{
    TestWindow nav(s("Velmorand")), capture(s("Captured")), editor(s("min.c"));
    WindowList list;
    list.append(&nav, NavigatorWindow);
    list.append(&capture, CaptureWindow);
    list.append(&editor, EditorWindow);
    nav.show();
    editor.showMinimized();
    QVERIFY(editor.isMinimized());

    QMenu menu;
    list.fillWindowMenu(&menu);
    QCOMPARE(texts(menu), (QStringList{s("Velmorand"), s("min.c")}));
    menu.actions().at(1)->trigger();
    QCOMPARE(editor.displayed, 1);

    // The menu shows the list as it is when refilled.
    capture.show();
    editor.hide();
    // The minimized state is cleared after hiding, so the editor now counts as merely hidden and
    // drops out of the menu.
    editor.setWindowState(Qt::WindowNoState);
    list.fillWindowMenu(&menu);
    QCOMPARE(texts(menu), (QStringList{s("Velmorand"), s("Captured")}));
}

// The menu text doubles "&" so it is not read as a shortcut marker. It turns "[*]" into "*" when
// the window is modified and removes it otherwise, and shows "[*][*]" as a literal "[*]".
void TestWindowList::menuShowsCaptionAsWritten_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("modified");
    QTest::addColumn<QString>("text");

    QTest::newRow("ampersand stays visible") << s("a&b.c") << false << s("a&&b.c");
    QTest::newRow("placeholder, unmodified") << s("x.c[*]") << false << s("x.c");
    QTest::newRow("placeholder, modified") << s("x.c[*]") << true << s("x.c*");
    QTest::newRow("escaped placeholder") << s("x[*][*].c") << false << s("x[*].c");
}

void TestWindowList::menuShowsCaptionAsWritten()
{
    QFETCH(QString, title);
    QFETCH(bool, modified);
    QFETCH(QString, text);

    TestWindow nav(title);
    nav.setWindowModified(modified);
    nav.show();
    WindowList list;
    list.append(&nav, NavigatorWindow);
    QMenu menu;
    list.fillWindowMenu(&menu);
    QCOMPARE(texts(menu), QStringList{text});
}

void TestWindowList::removeLeavesNavigator()
{
    TestWindow nav(s("Velmorand")), one(s("one.c")), two(s("two.c"));
    WindowList list;
    list.append(&nav, NavigatorWindow);
    list.append(&one, EditorWindow);
    list.append(&two, EditorWindow);
    // "one.c" is appended twice, so remove must drop both of its entries.
    list.append(&one, EditorWindow);
    nav.show();
    one.show();
    two.show();

    list.remove(&one); // every entry of the window goes
    list.remove(&nav); // the first entry is never touched
    // Removing a null window, or any window from an empty list (below), changes nothing.
    list.remove(nullptr);
    QMenu menu;
    list.fillWindowMenu(&menu);
    QCOMPARE(texts(menu), (QStringList{s("Velmorand"), s("two.c")}));

    list.remove(&two);
    QCOMPARE(list.first()->next, nullptr);
    WindowList empty;
    empty.remove(&nav);
    QCOMPARE(empty.first(), nullptr);
}

void TestWindowList::entryOfClosedWindowDoesNothing()
{
    TestWindow nav(s("Velmorand"));
    auto editor = std::make_unique<TestWindow>(s("gone.c"));
    WindowList list;
    list.append(&nav, NavigatorWindow);
    list.append(editor.get(), EditorWindow);
    nav.show();
    editor->show();
    QMenu menu;
    list.fillWindowMenu(&menu);
    QCOMPARE(menu.actions().size(), 2);

    // The window goes while the menu still holds its entry.
    list.remove(editor.get());
    editor.reset();
    // The stale action of a removed and deleted window can still be triggered and must not reach
    // that window.
    menu.actions().at(1)->trigger();
    list.fillWindowMenu(&menu);
    QCOMPARE(texts(menu), QStringList{s("Velmorand")});

    // A window that goes without telling the list is never reached again.
    auto silent = std::make_unique<TestWindow>(s("silent.c"), s("/p/silent.c"));
    list.append(silent.get(), EditorWindow);
    silent->show();
    // The window is deleted without remove. The later fill and raiseEditor must still skip it.
    silent.reset();
    list.fillWindowMenu(&menu);
    QCOMPARE(texts(menu), QStringList{s("Velmorand")});
    QVERIFY(!list.raiseEditor(s("/p/silent.c")));
    list.remove(&nav);
    // remove(&nav) never drops the head, so the missing next shows that the deleted window's entry
    // is gone as well.
    QCOMPARE(list.first()->next, nullptr);
}

void TestWindowList::raiseEditorRestoresFirstMatch()
{
    TestWindow nav(s("Velmorand")), capture(s("Captured"), s("/p/a.c"));
    TestWindow first(s("a.c"), s("/p/a.c")), second(s("a.c"), s("/p/a.c"));
    WindowList list;
    list.append(&nav, NavigatorWindow);
    // raiseEditor considers only EditorWindow entries, so the capture window with the same path
    // stays hidden.
    list.append(&capture, CaptureWindow); // not an editor, even with the property
    list.append(&first, EditorWindow);
    list.append(&second, EditorWindow);
    nav.show();
    first.showMinimized();
    second.showMinimized();

    // Only the first matching editor is restored and shown, while the second stays minimized.
    QVERIFY(list.raiseEditor(s("/p/a.c")));
    QVERIFY(!first.isMinimized());
    QVERIFY(first.isVisible());
    QVERIFY(second.isMinimized());
    QVERIFY(capture.isHidden());
    // Activation can arrive after the call returns, so the check retries for up to 2000 ms.
    QTRY_COMPARE_WITH_TIMEOUT(QApplication::activeWindow(), &first, 2000);
}

void TestWindowList::raiseEditorFindsNothing()
{
    // The navigator is never taken for an editor, whatever its kind.
    TestWindow nav(s("Velmorand"), s("/p/a.c")), editor(s("b.c"), s("/p/b.c"));
    WindowList list;
    QVERIFY(!list.raiseEditor(s("/p/a.c")));
    // The head entry is appended as an editor with a matching path, yet raiseEditor still ignores
    // it.
    list.append(&nav, EditorWindow);
    list.append(&editor, EditorWindow);
    editor.showMinimized();

    QVERIFY(!list.raiseEditor(s("/p/a.c")));
    // Paths are compared exactly: a different case or a trailing slash finds nothing, and the
    // editor stays minimized.
    QVERIFY(!list.raiseEditor(s("/p/B.c"))); // compared exactly
    QVERIFY(!list.raiseEditor(s("/p/b.c/")));
    QVERIFY(editor.isMinimized());
    QVERIFY(nav.isHidden());
}

QTEST_MAIN(TestWindowList)
#include "tst_windowlist.moc"
