// The project tree as a widget: the column settings text and the Columns
// dialog, the mouse and the keys on a fixture tree, dragging with its cursor
// and auto-scroll, the refresh tick, and what becomes of the pointers the tree
// keeps when rows go.
#include "modules/action.h"
#include "modules/actionblock.h"
#include "modules/filetype.h"
#include "navigator/navpreferences.h"
#include "recordinglauncher.h"
#include "scriptedprompter.h"
#include "treefixture.h"

#include <QApplication>
#include <QBitmap>
#include <QButtonGroup>
#include <QCheckBox>
#include <QHeaderView>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

using namespace treefixture;

namespace {

// The tree with the runner's menu and move recorded instead of run.
class RecordingTree : public ListView
{
public:
    using ListView::ListView;

    void launchActionMenu(QTreeWidgetItem *item, const QPoint &point, int index) override
    {
        menus.append(item ? item->text(NameColumn) : QStringLiteral("<none>"));
        menuPoints.append(point);
        menuIndexes.append(index);
    }
    void moveSelectedTo(QTreeWidgetItem *target) override
    {
        moves.append(target ? target->text(NameColumn) : QStringLiteral("<none>"));
    }

    // The four lists grow once per call of the overrides above and are never cleared. Each test
    // builds a new tree, so they start empty.
    QStringList menus;
    QList<QPoint> menuPoints;
    QList<int> menuIndexes;
    QStringList moves;
};

// The tree's parent: counts the keys that reach it.
class Host : public QWidget
{
public:
    // Key codes that the tree left unaccepted and Qt passed on to its parent, in order. input()
    // compares them with the keys a case expects to pass through.
    QList<int> keys;

protected:
    // Reached only for key events the tree ignored, since Qt hands an ignored key event on to the
    // parent widget.
    void keyPressEvent(QKeyEvent *event) override
    {
        // QTest presses modifiers as keys of their own.
        if (event->key() != Qt::Key_Shift && event->key() != Qt::Key_Control)
            keys.append(event->key());
    }
};

// Builds the event with both the viewport-local and the global position and delivers it at once
// with sendEvent. This lets a test compose exact press, move, release and double-click sequences,
// with any held buttons. buttons is the state after the event: the pressed button on a press or a
// drag move, Qt::NoButton on a release.
void sendMouse(QWidget *target, QEvent::Type type, const QPoint &pos, Qt::MouseButton button,
               Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QMouseEvent event(type, QPointF(pos), QPointF(target->mapToGlobal(pos)), button, buttons,
                      modifiers);
    QApplication::sendEvent(target, &event);
}

// Maps the key words of the step language to Qt keys. Any other word, such as a row name from a
// mouse step, gives Qt::Key_unknown, so it never equals one of the keys input() counts.
Qt::Key keyNamed(const QString &name)
{
    static const QHash<QString, Qt::Key> keys{{QStringLiteral("Up"), Qt::Key_Up},
                                              {QStringLiteral("Down"), Qt::Key_Down},
                                              {QStringLiteral("Space"), Qt::Key_Space},
                                              {QStringLiteral("Return"), Qt::Key_Return},
                                              {QStringLiteral("Enter"), Qt::Key_Enter},
                                              {QStringLiteral("Right"), Qt::Key_Right},
                                              {QStringLiteral("Left"), Qt::Key_Left},
                                              {QStringLiteral("Tab"), Qt::Key_Tab},
                                              {QStringLiteral("Home"), Qt::Key_Home},
                                              {QStringLiteral("PageDown"), Qt::Key_PageDown},
                                              {QStringLiteral("A"), Qt::Key_A}};
    return keys.value(name, Qt::Key_unknown);
}

} // namespace

// Widget-level tests of the tree. Each test builds its own fixture tree or view. init() loads a
// fresh module and records which file types' default actions fire. cleanup() tears everything down
// again.
class TestTreeView : public treefixture::TreeTest
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void columnSettings_data();
    void columnSettings();
    void columnWidthsFollowTheHeader();
    void columnDialog_data();
    void columnDialog();

    void input_data();
    void input();
    void keysWithoutRoot();
    void doubleClick_data();
    void doubleClick();
    void rightKeyMenuPoint();

    void dragCursorImages_data();
    void dragCursorImages();
    void dragAndDrop_data();
    void dragAndDrop();
    void autoScroll();

    void tickFollowsTheDisk();
    void tickListsOnlyChangedFolders();
    void tickSkipsWithoutActiveWindow();
    void tickLeavesRowsOutOfSight();
    void deletedRowsLeaveNoPointer();
    void closeRootEndsTheRun();

private:
    // Builds the fixture tree (proj: a/ open with a1.txt a2.txt, d/ closed
    // with x.txt, b.txt, c.txt) in a shown host window.
    void makeTree();
    // The tree (width by height) in a new host window, root opened in it.
    void makeHost(const QString &root, int width, int height);
    // Plays a list of mouse and key steps against the tree, in the order given. The step syntax is
    // described where it is defined.
    void runSteps(const QStringList &steps);
    // Centre of a shown row in viewport coordinates, or (-1, -1) when no shown row has that name.
    QPoint rowPoint(const QString &name) const;

    // Loaded fresh in init() and deleted in cleanup(). Roots are opened with it, so it has to live
    // as long as any tree.
    Module *module = nullptr;
    // Parent of the tree. Deleting it deletes the tree, which is why cleanup() only nulls tree.
    Host *host = nullptr;
    RecordingTree *tree = nullptr;
    QStringList actions; // the types whose default entries ran
    RecordingLauncher *launcher = nullptr; // what the entries start
};

// Runs before each test function and each data row.
void TestTreeView::init()
{
    openCase(WithPrompter | WithPictures);
    // Made anew per test. closeRootEndsTheRun() reads what it recorded as started.
    launcher = new RecordingLauncher;
    module = loadFixtureModule();
    QVERIFY(module);
    actions.clear();
    // Each type's action block reports its entries. The lambda captures the type pointer, which
    // stays valid until cleanup() deletes the module. For example, Return on b.txt appends "Text".
    for (FileType *type : module->types()) {
        connect(type->actionBlock(), &ActionBlock::action, this,
                [this, type](Action *) { actions.append(type->name()); });
    }
}

// Order matters. Deleting host destroys the tree it owns before the module that tree's root was
// opened with is deleted. closeCase() runs last.
void TestTreeView::cleanup()
{
    delete host;
    host = nullptr;
    // Already destroyed as host's child, so only the dangling pointer is cleared.
    tree = nullptr;
    delete module;
    module = nullptr;
    delete launcher;
    launcher = nullptr;
    closeCase();
}

// The fixture names with a trailing "/" are folders. The other names are files inside the folder
// named before the slash.
void TestTreeView::makeTree()
{
    const QString root = dir->path() + QStringLiteral("/proj");
    QVERIFY(makeEntries(root,
                        {QStringLiteral("a/"), QStringLiteral("a/a1.txt"),
                         QStringLiteral("a/a2.txt"), QStringLiteral("d/"),
                         QStringLiteral("d/x.txt"), QStringLiteral("b.txt"),
                         QStringLiteral("c.txt")}));
    // 600 by 400 leaves empty viewport below the seven rows. The "below" step and drops rely on
    // that space.
    makeHost(root, 600, 400);
    // The list is newline-separated, with paths starting from the root's own name. Only a opens,
    // so d shows as a closed row.
    tree->openFolders(QStringLiteral("proj/a\n"));
    host->show();
    // Row rectangles, rowAt() and mapToGlobal() are only meaningful once the window is on screen.
    QVERIFY(QTest::qWaitForWindowExposed(host));
    QCOMPARE(shownNames(*tree),
             (QStringList{QStringLiteral("proj"), QStringLiteral("a"), QStringLiteral("a1.txt"),
                          QStringLiteral("a2.txt"), QStringLiteral("d"), QStringLiteral("b.txt"),
                          QStringLiteral("c.txt")}));
}

// The tree fills the host exactly, so viewport points near the edges still fall inside the window.
void TestTreeView::makeHost(const QString &root, int width, int height)
{
    host = new Host;
    tree = new RecordingTree(host);
    tree->setGeometry(0, 0, width, height);
    host->resize(width, height);
    tree->openRoot(root, module);
}

// The (-1, -1) fallback lets runSteps detect a name that is not shown by checking y >= 0.
QPoint TestTreeView::rowPoint(const QString &name) const
{
    QTreeWidgetItem *row = shownRow(*tree, name);
    return row ? tree->visualItemRect(row).center() : QPoint(-1, -1);
}

// Steps: "click NAME", "ctrl NAME", "shift NAME", "right NAME", "ctrl-right
// NAME", "shift-right NAME", "below" (a click under the last row), "current
// NAME", "dclick NAME", "key [shift+|ctrl+]KEY".
void TestTreeView::runSteps(const QStringList &steps)
{
    // Mouse events go to the viewport, where item views receive them. Key events go to the tree
    // widget itself.
    QWidget *viewport = tree->viewport();
    for (const QString &step : steps) {
        // Splits at the first space: "key shift+Down" gives the verb "key" and the name
        // "shift+Down". section(' ', 1) keeps everything after the verb.
        const QString verb = step.section(QLatin1Char(' '), 0, 0);
        const QString name = step.section(QLatin1Char(' '), 1);
        if (verb == QLatin1String("current")) {
            // Moves the current row without touching the selection. This sets up the keyboard
            // cases.
            tree->setCurrentRow(shownRow(*tree, name));
        } else if (verb == QLatin1String("key")) {
            Qt::KeyboardModifiers modifiers;
            QString key = name;
            // Prefixes are stripped only in this order, "shift+" and then "ctrl+". mid(6) and
            // mid(5) drop exactly those prefixes.
            if (key.startsWith(QLatin1String("shift+"))) {
                modifiers |= Qt::ShiftModifier;
                key = key.mid(6);
            }
            if (key.startsWith(QLatin1String("ctrl+"))) {
                modifiers |= Qt::ControlModifier;
                key = key.mid(5);
            }
            QTest::keyClick(tree, keyNamed(key), modifiers);
        } else if (verb == QLatin1String("dclick")) {
            const QPoint pos = rowPoint(name);
            sendMouse(viewport, QEvent::MouseButtonPress, pos, Qt::LeftButton, Qt::LeftButton);
            sendMouse(viewport, QEvent::MouseButtonRelease, pos, Qt::LeftButton, Qt::NoButton);
            sendMouse(viewport, QEvent::MouseButtonDblClick, pos, Qt::LeftButton, Qt::LeftButton);
            sendMouse(viewport, QEvent::MouseButtonRelease, pos, Qt::LeftButton, Qt::NoButton);
        } else {
            // What remains are mouse clicks. "click" and "below" use the left button with no
            // modifier. "ctrl…"/"shift…" add a modifier, and "…right" switches to the right
            // button: "ctrl-right" is a right click with Control held.
            Qt::KeyboardModifiers modifiers;
            Qt::MouseButton button = Qt::LeftButton;
            if (verb.startsWith(QLatin1String("ctrl")))
                modifiers |= Qt::ControlModifier;
            if (verb.startsWith(QLatin1String("shift")))
                modifiers |= Qt::ShiftModifier;
            if (verb.endsWith(QLatin1String("right")))
                button = Qt::RightButton;
            QPoint pos;
            if (verb == QLatin1String("below")) {
                // Five pixels above the viewport's bottom edge, at x 20. The check below makes
                // sure no row lies there.
                pos = QPoint(20, viewport->height() - 5);
                QVERIFY(!tree->rowAt(pos.y()));
            } else {
                pos = rowPoint(name);
                // Fails with the step's own text when the named row is not shown.
                QVERIFY2(pos.y() >= 0, qPrintable(step));
            }
            // Press and release at the same point with the same modifiers. With no movement in
            // between, no drag can start.
            sendMouse(viewport, QEvent::MouseButtonPress, pos, button, button, modifiers);
            sendMouse(viewport, QEvent::MouseButtonRelease, pos, button, Qt::NoButton, modifiers);
        }
    }
}

void TestTreeView::columnSettings_data()
{
    // Each row maps a stored settings text to the text columnSettings() reports for it. Every
    // entry has the form "Title=width,flag" and ends in a line end.
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("reported");
    // The default widths are those of a fresh tree (they fit the font).
    const QString defaults = ListView(nullptr).columnSettings();
    // Cuts "Title=width" out of the defaults, up to the comma, leaving the flag off. This is used
    // for Size and Date, whose default widths depend on the font. The rows write Name=250,
    // Type=100, Link=80 and Owner=60 out in full.
    auto entry = [&defaults](const char *title) {
        const QString start = QLatin1String(title) + QLatin1Char('=');
        const qsizetype at = defaults.indexOf(start);
        return defaults.mid(at, defaults.indexOf(QLatin1Char(','), at) - at);
    };
    // Once any text is stored, a column it does not name is reported hidden at its default width.
    // So every case starts from the defaults with each "yes" turned into "no".
    const QString hidden = QString(defaults).replace(QStringLiteral("yes"), QStringLiteral("no"));
    // Takes the text by value, so each replacement works on a copy and hidden stays unchanged.
    auto with = [](QString text, const QString &from, const QString &to) {
        return text.replace(from, to);
    };
    const QString size = entry("Size");
    // An empty text stores nothing, and the fresh defaults come back with their flags untouched.
    QTest::newRow("none stored") << QString() << defaults;
    QTest::newRow("as written") << defaults << defaults;
    // Only Name and Type are named, so they alone are shown, with their stored widths. The report
    // follows the defaults' column order, not the stored order (Type came first).
    QTest::newRow("some columns") << QStringLiteral("Type=90,yes\nName=200,yes\n")
                                  << with(with(hidden, QStringLiteral("Name=250,no"),
                                               QStringLiteral("Name=200,yes")),
                                          QStringLiteral("Type=100,no"),
                                          QStringLiteral("Type=90,yes"));
    // Titles match with case: "size" names no column, so every column comes out hidden.
    QTest::newRow("title in the wrong case") << QStringLiteral("size=70,yes\n") << hidden;
    // Only the exact flag "no" hides a column. "No" counts as shown.
    QTest::newRow("No is not no") << QStringLiteral("Size=70,No\n")
                                  << with(hidden, size + QStringLiteral(",no"),
                                          QStringLiteral("Size=70,yes"));
    // A missing flag counts as shown.
    QTest::newRow("no flag") << QStringLiteral("Size=70\n")
                             << with(hidden, size + QStringLiteral(",no"),
                                     QStringLiteral("Size=70,yes"));
    // A width of 0 or below falls back to the default while the column is still shown: Link=-5
    // reports Link=80,yes.
    QTest::newRow("width 0 is the default")
            << QStringLiteral("Size=0,yes\nLink=-5,yes\n")
            << with(with(hidden, size + QStringLiteral(",no"), size + QStringLiteral(",yes")),
                    QStringLiteral("Link=80,no"), QStringLiteral("Link=80,yes"));
    // A width that does not parse as a number also falls back to the default.
    QTest::newRow("width not a number")
            << QStringLiteral("Size=abc,yes\n")
            << with(hidden, size + QStringLiteral(",no"), size + QStringLiteral(",yes"));
    // A stored width smaller than the default is kept, not raised: Size=65 and Date=70 stay.
    QTest::newRow("stored widths kept, narrower than the default")
            << QStringLiteral("Size=65,yes\nDate=70,yes\n")
            << with(with(hidden, size + QStringLiteral(",no"), QStringLiteral("Size=65,yes")),
                    entry("Date") + QStringLiteral(",no"), QStringLiteral("Date=70,yes"));
    // A hidden column still reports the width it was stored with, 120 and not the default 80.
    QTest::newRow("hidden keeps its width")
            << QStringLiteral("Link=120,no\nName=300,yes\n")
            << with(with(hidden, QStringLiteral("Link=80,no"), QStringLiteral("Link=120,no")),
                    QStringLiteral("Name=250,no"), QStringLiteral("Name=300,yes"));
    // Unknown titles are skipped, and a last line without a line end is still read.
    QTest::newRow("unknown titles and no final line end")
            << QStringLiteral("Bogus=5,yes\nOwner=33,yes")
            << with(hidden, QStringLiteral("Owner=60,no"), QStringLiteral("Owner=33,yes"));
}

// The view reads the text from the preferences field when it is built.
void TestTreeView::columnSettings()
{
    QFETCH(QString, stored);
    QFETCH(QString, reported);
    NavPreferences preferences;
    preferences.columnText = stored;
    ListView view(nullptr, preferences.columnText);
    QCOMPARE(view.columnSettings(), reported);
    // What the header shows: a hidden column is 0 wide under the label " ".
    for (int i = 0; i < treeColumnCount; ++i) {
        const bool shown = view.isColumnShown(i);
        QCOMPARE(view.header()->sectionSize(i), shown ? view.knownColumnWidth(i) : 0);
        QCOMPARE(view.headerItem()->text(i), shown ? columnTitles().at(i) : QStringLiteral(" "));
    }
    // Read back, the text gives the same layout.
    NavPreferences again;
    // Feeding the report back into a new view must give the same report, so the format is a fixed
    // point.
    again.columnText = view.columnSettings();
    QCOMPARE(ListView(nullptr, again.columnText).columnSettings(), reported);
}

// Dragging a header section changes the width the settings report. The leading "\n" in the check
// confirms Size is not the first line.
void TestTreeView::columnWidthsFollowTheHeader()
{
    NavPreferences preferences;
    preferences.columnText = QStringLiteral("Name=250,yes\nSize=65,yes\nLink=80,no\n");
    ListView view(nullptr, preferences.columnText);
    view.header()->resizeSection(SizeColumn, 99);
    QVERIFY(view.columnSettings().contains(QStringLiteral("\nSize=99,yes\n")));
    // A shown column dragged to nothing keeps its last width.
    view.header()->resizeSection(NameColumn, 0);
    QVERIFY(view.columnSettings().startsWith(QStringLiteral("Name=250,yes\n")));
    QVERIFY(view.columnSettings().endsWith(QStringLiteral("Link=80,no\n")));
}

void TestTreeView::columnDialog_data()
{
    // clicks lists the column boxes to click in order, and each click flips a box. accept chooses
    // OK or Cancel. windowWidth is the host window's width afterwards.
    QTest::addColumn<QList<int>>("clicks");
    QTest::addColumn<bool>("accept");
    QTest::addColumn<QString>("reported");
    QTest::addColumn<int>("windowWidth");
    const QString stored = QStringLiteral("Name=250,yes\nSize=65,yes\nType=100,no\nDate=70,yes\n"
                                          "Time=60,yes\nOwner=60,yes\nRead=12,yes\nWrite=12,yes\n"
                                          "Exec=12,yes\nLink=80,no\n");
    // Size and Type flip, and Link flips twice. Cancel then brings back the text from before, and
    // the 400-wide window keeps its width.
    QTest::newRow("cancel restores")
            << QList<int>{SizeColumn, TypeColumn, LinkColumn, LinkColumn} << false << stored << 400;
    // After OK the window is resized to the sum of the shown widths plus 21. Name 250, Type 100,
    // Date 70, Time 60, Owner 60, three flags of 12 and Link 80 make 656, so the width is 677.
    QTest::newRow("ok applies")
            << QList<int>{SizeColumn, TypeColumn, LinkColumn} << true
            << QString(stored)
                       .replace(QStringLiteral("Size=65,yes"), QStringLiteral("Size=65,no"))
                       .replace(QStringLiteral("Type=100,no"), QStringLiteral("Type=100,yes"))
                       .replace(QStringLiteral("Link=80,no"), QStringLiteral("Link=80,yes"))
            << 250 + 100 + 70 + 60 + 60 + 12 + 12 + 12 + 80 + 21;
    // Unticking the eight shown boxes hides every column. The window shrinks to the 21 alone.
    QTest::newRow("no box ticked")
            << QList<int>{NameColumn,  SizeColumn, DateColumn,  TimeColumn,
                          OwnerColumn, ReadColumn, WriteColumn, ExecColumn}
            << true << QString(stored).replace(QStringLiteral("yes"), QStringLiteral("no")) << 21;
}

void TestTreeView::columnDialog()
{
    QFETCH(QList<int>, clicks);
    QFETCH(bool, accept);
    QFETCH(QString, reported);
    QFETCH(int, windowWidth);
    NavPreferences preferences;
    preferences.columnText = QStringLiteral("Name=250,yes\nSize=65,yes\nType=100,no\nDate=70,yes\n"
                                            "Time=60,yes\nOwner=60,yes\nRead=12,yes\nWrite=12,yes\n"
                                            "Exec=12,yes\nLink=80,no\n");
    QWidget window;
    window.resize(400, 300);
    // A child of the window, so accepting the dialog can resize that window.
    auto *view = new ListView(&window, preferences.columnText);
    // Kept so the Cancel row can check that the text is unchanged.
    const QString before = view->columnSettings();

    // Set inside the timer so the test can prove the dialog was really driven.
    bool checked = false;
    // The answer goes with this row: should no dialog run, it never runs later.
    QObject context;
    // A zero timer fires once events are processed. columnDialog() below does that while its modal
    // dialog is up, so the lambda finds the dialog as the active modal widget.
    QTimer::singleShot(0, &context, [&] {
        auto *dialog = qobject_cast<ColumnDialog *>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        QCOMPARE(dialog->objectName(), QStringLiteral("visibleColumns"));
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Columns"));
        // The dialog is fixed at 145 by 170: its size, minimum and maximum all match.
        QCOMPARE(dialog->size(), QSize(145, 170));
        QCOMPARE(dialog->minimumSize(), QSize(145, 170));
        QCOMPARE(dialog->maximumSize(), QSize(145, 170));
        for (int i = 0; i < treeColumnCount; ++i) {
            QCOMPARE(dialog->box(i)->text(), columnTitles().at(i));
            QCOMPARE(dialog->box(i)->objectName(), columnTitles().at(i));
            // The boxes start out from the stored text: ticked for shown columns, which is all but
            // Type and Link.
            QCOMPARE(dialog->box(i)->isChecked(), i != TypeColumn && i != LinkColumn);
        }
        for (int column : clicks)
            dialog->box(column)->click();
        (accept ? dialog->okButton() : dialog->cancelButton())->click();
        checked = true;
    });
    view->columnDialog();
    QVERIFY(checked);
    // No modal widget is left behind once the dialog has closed.
    QVERIFY(!QApplication::activeModalWidget());
    QCOMPARE(view->columnSettings(), accept ? reported : before);
    for (int i = 0; i < treeColumnCount; ++i) {
        const bool shown = view->isColumnShown(i);
        QCOMPARE(view->header()->sectionSize(i), shown ? view->knownColumnWidth(i) : 0);
        QCOMPARE(view->headerItem()->text(i), shown ? columnTitles().at(i) : QStringLiteral(" "));
    }
    // The width follows the data row, and the height is never touched.
    QCOMPARE(window.width(), windowWidth);
    QCOMPARE(window.height(), 300);
}

void TestTreeView::input_data()
{
    // Each row holds a step list for runSteps and the state expected after it. The default-valued
    // columns hold the menus, moves, default actions that ran, and the open-folder list.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("selected");
    QTest::addColumn<QString>("current");
    QTest::addColumn<QStringList>("menus");
    QTest::addColumn<QStringList>("moves");
    QTest::addColumn<QStringList>("ran"); // the types whose default entry ran
    QTest::addColumn<QString>("open"); // the open-folder list

    const QString a = QStringLiteral("proj/a\n");
    // Fills in the usual expectations: no menu, no move, nothing run, and only proj/a open.
    auto row = [&](const char *name, const QStringList &steps, const QStringList &selected,
                   const QString &current, const QStringList &menus = {},
                   const QStringList &moves = {}, const QStringList &ran = {},
                   const QString &open = QStringLiteral("proj/a\n")) {
        QTest::newRow(name) << steps << selected << current << menus << moves << ran << open;
    };
    const QString b = QStringLiteral("b.txt");
    const QString c = QStringLiteral("c.txt");
    const QString a1 = QStringLiteral("a1.txt");
    const QString a2 = QStringLiteral("a2.txt");

    // Mouse.
    row("click selects one row", {QStringLiteral("click b.txt"), QStringLiteral("click c.txt")},
        {c}, c);
    row("click on a folder", {QStringLiteral("click b.txt"), QStringLiteral("click a")},
        {QStringLiteral("a")}, QStringLiteral("a"));
    row("control adds", {QStringLiteral("click b.txt"), QStringLiteral("ctrl c.txt")}, {b, c}, c);
    // Control on a selected row unselects it but still makes it current.
    row("control takes away",
        {QStringLiteral("click b.txt"), QStringLiteral("ctrl c.txt"), QStringLiteral("ctrl b.txt")},
        {c}, b);
    // Control-click on a folder is ignored: the selection and the current row stay at b.txt.
    row("control on a folder does nothing",
        {QStringLiteral("click b.txt"), QStringLiteral("ctrl a")}, {b}, b);
    // Control-click on a file drops a selected folder instead of adding to it, so files and
    // folders are not selected together here.
    row("control drops a selected folder",
        {QStringLiteral("click a"), QStringLiteral("ctrl b.txt")}, {b}, b);
    // The range runs from the current row a1.txt to c.txt in shown order (a1, a2, d, b, c). The
    // folder d inside it is left out.
    row("shift range down", {QStringLiteral("click a1.txt"), QStringLiteral("shift c.txt")},
        {a1, a2, b, c}, c);
    row("shift range up", {QStringLiteral("click c.txt"), QStringLiteral("shift a2.txt")},
        {a2, b, c}, a2);
    // The range starts at folder a, but only its files a1.txt, a2.txt and b.txt end up selected.
    row("shift from a folder drops it", {QStringLiteral("click a"), QStringLiteral("shift b.txt")},
        {a1, a2, b}, b);
    row("shift on a folder does nothing",
        {QStringLiteral("click b.txt"), QStringLiteral("shift d")}, {b}, b);
    // Without a current row, a shift-click acts as a plain click.
    row("shift without a current row", {QStringLiteral("shift b.txt")}, {b}, b);
    row("right button", {QStringLiteral("right b.txt")}, {b}, b, {b});
    // A right click on one row of a selection keeps only that row and opens its menu.
    row("right button on a selection keeps one",
        {QStringLiteral("click b.txt"), QStringLiteral("ctrl c.txt"),
         QStringLiteral("right b.txt")},
        {b}, b, {b});
    row("control+right keeps the selection",
        {QStringLiteral("click b.txt"), QStringLiteral("ctrl c.txt"),
         QStringLiteral("ctrl-right b.txt")},
        {b, c}, b, {b});
    // Compare the Control+Right key on a folder further down, which does select it and open a
    // menu.
    row("control+right on a folder: no menu",
        {QStringLiteral("click b.txt"), QStringLiteral("ctrl-right a")}, {b}, b);
    // Shift with the right button on a folder does nothing at all: no row selected, none current,
    // no menu.
    row("shift+right on a folder: no menu", {QStringLiteral("shift-right d")}, {}, QString());
    row("right button on a folder", {QStringLiteral("right d")}, {QStringLiteral("d")},
        QStringLiteral("d"), {QStringLiteral("d")});
    // A press in the empty space under the rows leaves the selection and the current row alone.
    row("press below the rows changes nothing",
        {QStringLiteral("click b.txt"), QStringLiteral("below")}, {b}, b);

    // Keys.
    row("keys without a current row do nothing",
        {QStringLiteral("key Down"), QStringLiteral("key Up"), QStringLiteral("key Space"),
         QStringLiteral("key Return"), QStringLiteral("key Enter"), QStringLiteral("key Right"),
         QStringLiteral("key Tab"), QStringLiteral("key shift+Down")},
        {}, QString());
    // Arrow keys move only the current row: from proj, two Downs reach a and then a1.txt, and
    // nothing gets selected.
    row("down moves the current row",
        {QStringLiteral("current proj"), QStringLiteral("key Down"), QStringLiteral("key Down")},
        {}, a1);
    row("up at the top stays", {QStringLiteral("current proj"), QStringLiteral("key Up")}, {},
        QStringLiteral("proj"));
    row("down at the bottom stays", {QStringLiteral("click c.txt"), QStringLiteral("key Down")},
        {c}, c);
    // Shift+Down from a1.txt selects a2.txt and then moves onto folder d, which becomes current
    // but is not selected.
    row("shift+down selects files only",
        {QStringLiteral("click a1.txt"), QStringLiteral("key shift+Down"),
         QStringLiteral("key shift+Down")},
        {a1, a2}, QStringLiteral("d"));
    // Shift+Down from a selected folder drops the folder and selects the file below it.
    row("shift+down from a folder drops it",
        {QStringLiteral("click a"), QStringLiteral("key shift+Down")}, {a1}, a1);
    // The anchor is b.txt. The range grows down to c.txt, shrinks back to b.txt, then grows up
    // past folder d to a2.txt. Only a2.txt and b.txt end up selected.
    row("shift range turns at its anchor",
        {QStringLiteral("current b.txt"), QStringLiteral("key shift+Down"),
         QStringLiteral("key shift+Up"), QStringLiteral("key shift+Up"),
         QStringLiteral("key shift+Up")},
        {a2, b}, a2);
    // Anchored at a1.txt, three Shift+Downs reach b.txt. One Shift+Up back onto d leaves the files
    // of a1.txt..d, which are a1.txt and a2.txt.
    row("shift range shrinks",
        {QStringLiteral("current a1.txt"), QStringLiteral("key shift+Down"),
         QStringLiteral("key shift+Down"), QStringLiteral("key shift+Down"),
         QStringLiteral("key shift+Up")},
        {a1, a2}, QStringLiteral("d"));
    // Space makes the current row the whole selection, so b.txt drops out.
    row("space selects the current row",
        {QStringLiteral("click b.txt"), QStringLiteral("key Down"), QStringLiteral("key Space")},
        {c}, c);
    // Control+Space toggles the current row: c.txt is added, then b.txt is removed after Up. That
    // leaves c.txt selected with b.txt current.
    row("control+space flips it",
        {QStringLiteral("click b.txt"), QStringLiteral("key Down"),
         QStringLiteral("key ctrl+Space"), QStringLiteral("key Up"),
         QStringLiteral("key ctrl+Space")},
        {c}, b);
    row("control+space on a folder selects it alone",
        {QStringLiteral("click b.txt"), QStringLiteral("current d"),
         QStringLiteral("key ctrl+Space")},
        {QStringLiteral("d")}, QStringLiteral("d"));
    // Return on a closed folder opens it, selects it alone and runs no action. proj/d joins the
    // open-folder list.
    row("return opens a folder and runs nothing",
        {QStringLiteral("click b.txt"), QStringLiteral("current d"), QStringLiteral("key Return")},
        {QStringLiteral("d")}, QStringLiteral("d"), {}, {}, {}, QStringLiteral("proj/a\nproj/d\n"));
    // Enter on an open folder closes it, leaving the open-folder list empty.
    row("enter closes an open folder", {QStringLiteral("current a"), QStringLiteral("key Enter")},
        {QStringLiteral("a")}, QStringLiteral("a"), {}, {}, {}, QString());
    // Return on a file selects it alone and runs the default action of its type. The file type
    // here is named "Text".
    row("return on a file runs its default",
        {QStringLiteral("click c.txt"), QStringLiteral("current b.txt"),
         QStringLiteral("key Return")},
        {b}, b, {}, {}, {QStringLiteral("Text")});
    // Control keeps the existing selection while the default action still runs.
    row("control+return keeps the selection",
        {QStringLiteral("click c.txt"), QStringLiteral("current b.txt"),
         QStringLiteral("key ctrl+Return")},
        {b, c}, b, {}, {}, {QStringLiteral("Text")});
    // The Right key opens the menu for the current row and selects it alone. rightKeyMenuPoint()
    // checks where the menu opens.
    row("right pops up the menu",
        {QStringLiteral("click c.txt"), QStringLiteral("current b.txt"),
         QStringLiteral("key Right")},
        {b}, b, {b});
    row("shift+right keeps the selection",
        {QStringLiteral("click c.txt"), QStringLiteral("current b.txt"),
         QStringLiteral("key shift+Right")},
        {b, c}, b, {b});
    row("control+right on a folder selects it alone",
        {QStringLiteral("click c.txt"), QStringLiteral("current a"),
         QStringLiteral("key ctrl+Right")},
        {QStringLiteral("a")}, QStringLiteral("a"), {QStringLiteral("a")});
    // Tab asks to move the selection to the current row d. The selection itself stays as it was.
    row("tab moves the selection into the current row",
        {QStringLiteral("click b.txt"), QStringLiteral("current d"), QStringLiteral("key Tab")},
        {b}, QStringLiteral("d"), {}, {QStringLiteral("d")});
    // These keys are not handled by the tree. input() expects each of them to reach the host.
    row("other keys leave the tree alone",
        {QStringLiteral("click b.txt"), QStringLiteral("key Left"), QStringLiteral("key Home"),
         QStringLiteral("key PageDown"), QStringLiteral("key A")},
        {b}, b);
    Q_UNUSED(a);
}

void TestTreeView::input()
{
    QFETCH(QStringList, steps);
    QFETCH(QStringList, selected);
    QFETCH(QString, current);
    QFETCH(QStringList, menus);
    QFETCH(QStringList, moves);
    QFETCH(QStringList, ran);
    QFETCH(QString, open);
    makeTree();
    runSteps(steps);
    QCOMPARE(selectedNames(*tree), selected);
    // Compares by name, with an empty string when there is no current row.
    QCOMPARE(tree->currentItem() ? tree->currentItem()->text(NameColumn) : QString(), current);
    QCOMPARE(tree->menus, menus);
    // Every menu the tree opened was opened at index 0.
    QCOMPARE(tree->menuIndexes, QList<int>(menus.size(), 0));
    QCOMPARE(tree->moves, moves);
    QCOMPARE(actions, ran);
    QCOMPARE(tree->openFolderList(), open);
    // The tree keeps its keys: only the others reach the parent.
    QList<int> passed;
    // Builds the expected host keys from the steps. The key word is the part after the last "+",
    // so "key shift+Down" yields Down. Only Left, Home, PageDown and A count as passed on.
    for (const QString &step : std::as_const(steps)) {
        const Qt::Key key
                = keyNamed(step.section(QLatin1Char(' '), 1).section(QLatin1Char('+'), -1));
        if (step.startsWith(QLatin1String("key "))
            && (key == Qt::Key_Left || key == Qt::Key_Home || key == Qt::Key_PageDown
                || key == Qt::Key_A))
            passed.append(key);
    }
    QCOMPARE(host->keys, passed);
}

// With no root opened, the tree handles none of these keys.
void TestTreeView::keysWithoutRoot()
{
    host = new Host;
    tree = new RecordingTree(host);
    for (Qt::Key key : {Qt::Key_Down, Qt::Key_Return, Qt::Key_Tab, Qt::Key_Right})
        QTest::keyClick(tree, key);
    // Down, Return and Right reach the host, so 3 keys arrive.
    QCOMPARE(host->keys.size(), 3); // Tab moves the focus instead
    QVERIFY(!host->keys.contains(Qt::Key_Tab));
}

void TestTreeView::doubleClick_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("open");
    QTest::addColumn<QStringList>("ran");
    // Each row names the row to double-click, the open-folder list after it, and the types whose
    // default action ran.
    QTest::newRow("closed folder opens, runs nothing")
            << QStringLiteral("d") << QStringLiteral("proj/a\nproj/d\n") << QStringList();
    // Double-clicking open folder a closes it, so the open-folder list becomes empty.
    QTest::newRow("open folder closes, runs nothing")
            << QStringLiteral("a") << QString() << QStringList();
    QTest::newRow("file runs its default") << QStringLiteral("b.txt") << QStringLiteral("proj/a\n")
                                           << QStringList{QStringLiteral("Text")};
}

void TestTreeView::doubleClick()
{
    QFETCH(QString, name);
    QFETCH(QString, open);
    QFETCH(QStringList, ran);
    makeTree();
    // The double click must emit rowDoubleClicked once. The spy on rightButtonClicked checks that
    // the release after it is swallowed.
    QSignalSpy doubled(tree, &ListView::rowDoubleClicked);
    QSignalSpy released(tree, &ListView::rightButtonClicked);
    runSteps({QStringLiteral("dclick ") + name});
    QCOMPARE(doubled.count(), 1);
    QCOMPARE(tree->openFolderList(), open);
    QCOMPARE(actions, ran);
    // The double-clicked row ends up as the whole selection.
    QCOMPARE(selectedNames(*tree), QStringList{name});
    // The release that ends the double click is ignored, a right one too.
    QVERIFY(tree->ignoresMouse());
    // A right-button release while the tree ignores the mouse emits no rightButtonClicked.
    sendMouse(tree->viewport(), QEvent::MouseButtonRelease, rowPoint(QStringLiteral("c.txt")),
              Qt::RightButton, Qt::NoButton);
    QCOMPARE(released.count(), 0);
    // A double click under the rows does nothing.
    const QPoint below(20, tree->viewport()->height() - 5);
    // The count stays at 1: a double click where no row lies emits nothing.
    sendMouse(tree->viewport(), QEvent::MouseButtonDblClick, below, Qt::LeftButton, Qt::LeftButton);
    QCOMPARE(doubled.count(), 1);
}

void TestTreeView::rightKeyMenuPoint()
{
    makeTree();
    // With the Name column 300 wide, the menu's x is half of that, 150.
    tree->header()->resizeSection(NameColumn, 300);
    runSteps({QStringLiteral("current b.txt"), QStringLiteral("key Right")});
    const QRect rect = tree->visualItemRect(shownRow(*tree, QStringLiteral("b.txt")));
    // The menu opens at the row's top edge, 150 pixels in, mapped to global coordinates.
    QCOMPARE(tree->menuPoints,
             QList<QPoint>{tree->viewport()->mapToGlobal(QPoint(150, rect.top()))});
}

void TestTreeView::dragCursorImages_data()
{
    // Each row gives a picture, the bit and mask points that must be set, and how many bits each
    // 32 by 32 image holds in all.
    QTest::addColumn<QPixmap>("picture");
    QTest::addColumn<QList<QPoint>>("bits");
    QTest::addColumn<QList<QPoint>>("mask");
    QTest::addColumn<int>("bitCount");
    QTest::addColumn<int>("maskCount");

    // Without a picture a page is drawn. The mask is a filled 14 by 18 block from (9,7) to
    // (22,24). The bits are the outline of a 12 by 16 rectangle from (10,8) to (21,23), which is
    // 2*12 + 2*14 points. A further 3*7 bits lie inside it, among them (12,12) and (18,18).
    QTest::newRow("no picture: a page")
            << QPixmap() << QList<QPoint>{{10, 8}, {21, 23}, {12, 12}, {18, 18}}
            << QList<QPoint>{{9, 7}, {22, 24}} << (2 * 12 + 2 * 14 + 3 * 7) << (14 * 18);

    // 4 x 6: dark left half, light right half, opaque.
    QImage opaque(4, 6, QImage::Format_RGB32);
    // A pixel counts as dark while its R+G+B is at most 376, as the two pixel comments show.
    opaque.fill(qRgb(250, 250, 250));
    for (int y = 0; y < 6; ++y) {
        opaque.setPixel(0, y, qRgb(0, 0, 0));
        opaque.setPixel(1, y, qRgb(125, 125, 126)); // 376: still dark
    }
    opaque.setPixel(2, 0, qRgb(125, 125, 127)); // 377: light
    // The 4 by 6 picture is centred at (14,13), which is (32-4)/2 and (32-6)/2. Its two dark
    // columns give 6*2 = 12 bits at x 14 and 15, y 13..18. An opaque picture's mask is the same as
    // its bits.
    QTest::newRow("opaque picture: mask is the bits")
            << QPixmap::fromImage(opaque) << QList<QPoint>{{14, 13}, {15, 18}}
            << QList<QPoint>{{14, 13}, {15, 18}} << 12 << 12;

    // 3 x 3 with a transparent corner: the mask comes from the picture.
    QImage alpha(3, 3, QImage::Format_ARGB32);
    alpha.fill(qRgba(200, 200, 200, 255));
    alpha.setPixel(0, 0, qRgba(0, 0, 0, 0));
    alpha.setPixel(1, 1, qRgba(0, 0, 0, 255));
    // The 3 by 3 picture lands at (15,15). The transparent black corner is still a set bit at
    // (15,15), and the black centre adds (16,16): 2 bits. The mask keeps the 8 pixels that are not
    // transparent, from 15 to 17.
    QTest::newRow("transparent picture: its own mask")
            << QPixmap::fromImage(alpha) << QList<QPoint>{{15, 15}, {16, 16}}
            << QList<QPoint>{{16, 15}, {17, 17}} << 2 << 8;

    // Larger than the cursor: clipped.
    QImage large(40, 40, QImage::Format_RGB32);
    large.fill(qRgb(0, 0, 0));
    // A 40 by 40 black picture is cut to the 32 by 32 cursor, so all 1024 bits and all 1024 mask
    // points are set.
    QTest::newRow("large picture is clipped")
            << QPixmap::fromImage(large) << QList<QPoint>{{0, 0}, {31, 31}}
            << QList<QPoint>{{0, 0}, {31, 31}} << 1024 << 1024;
}

void TestTreeView::dragCursorImages()
{
    QFETCH(QPixmap, picture);
    QFETCH(QList<QPoint>, bits);
    QFETCH(QList<QPoint>, mask);
    QFETCH(int, bitCount);
    QFETCH(int, maskCount);
    // Called with :: to reach the free function rather than the test slot of the same name.
    const DragCursorImages images = ::dragCursorImages(picture);
    QCOMPARE(images.bits.size(), QSize(32, 32));
    QCOMPARE(images.mask.size(), QSize(32, 32));
    // Sums pixelIndex over the whole image. The images use the indices 0 and 1, so the sum is the
    // number of set points.
    auto count = [](const QImage &image) {
        int set = 0;
        for (int y = 0; y < 32; ++y) {
            for (int x = 0; x < 32; ++x)
                set += image.pixelIndex(x, y);
        }
        return set;
    };
    for (const QPoint &point : bits)
        QVERIFY2(images.bits.pixelIndex(point) == 1, qPrintable(QString::number(point.x())));
    for (const QPoint &point : mask)
        QVERIFY(images.mask.pixelIndex(point) == 1);
    QCOMPARE(count(images.bits), bitCount);
    QCOMPARE(count(images.mask), maskCount);
    // One set bit is black in the cursor's bitmap.
    const QBitmap bitmap = QBitmap::fromImage(images.bits);
    if (!bits.isEmpty())
        QCOMPARE(bitmap.toImage().pixel(bits.first()) & 0xffffff, 0u);
    // The picture is turned into a bitmap cursor rather than one of Qt's shapes.
    QCOMPARE(dragCursor(picture).shape(), Qt::BitmapCursor);
}

void TestTreeView::dragAndDrop_data()
{
    QTest::addColumn<QString>("from");
    // "below" ends in the empty space under the rows. "beside" ends 3 pixels right of the
    // viewport, level with d.
    QTest::addColumn<QString>("to"); // a row, "below" or "beside"
    QTest::addColumn<QStringList>("moves");
    QTest::newRow("onto a folder")
            << QStringLiteral("b.txt") << QStringLiteral("d") << QStringList{QStringLiteral("d")};
    // Dropping onto a file still names that file as the target. What the move does with a file
    // target is up to moveSelectedTo.
    QTest::newRow("onto a file") << QStringLiteral("a1.txt") << QStringLiteral("c.txt")
                                 << QStringList{QStringLiteral("c.txt")};
    // A drop outside any row calls no move.
    QTest::newRow("below the rows")
            << QStringLiteral("b.txt") << QStringLiteral("below") << QStringList();
    QTest::newRow("beside the rows")
            << QStringLiteral("b.txt") << QStringLiteral("beside") << QStringList();
}

void TestTreeView::dragAndDrop()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QStringList, moves);
    makeTree();
    QWidget *viewport = tree->viewport();
    const QPoint start = rowPoint(from);
    QPoint end;
    // The end point for each target, worked out before any mouse event is sent.
    if (to == QLatin1String("below"))
        end = QPoint(start.x(), viewport->height() - 5);
    else if (to == QLatin1String("beside"))
        end = QPoint(viewport->width() + 3, rowPoint(QStringLiteral("d")).y());
    else
        end = rowPoint(to);

    // The press selects the dragged row, as the selection check after the drag shows.
    sendMouse(viewport, QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
    // A move over the row itself starts nothing; a move without a button neither.
    sendMouse(viewport, QEvent::MouseMove, start + QPoint(3, 1), Qt::NoButton, Qt::LeftButton);
    QVERIFY(!tree->isDragging());
    // Far from the start but with no button held, the move does not start a drag.
    sendMouse(viewport, QEvent::MouseMove, end, Qt::NoButton, Qt::NoButton);
    QVERIFY(!tree->isDragging());
    // The same point with the left button held does start the drag. The host's cursor becomes the
    // drag bitmap cursor.
    sendMouse(viewport, QEvent::MouseMove, end, Qt::NoButton, Qt::LeftButton);
    QVERIFY(tree->isDragging());
    QCOMPARE(host->cursor().shape(), Qt::BitmapCursor);
    QCOMPARE(selectedNames(*tree), QStringList{from});
    // Releasing ends the drag, moves onto the row under the point if there is one, and restores
    // the arrow cursor.
    sendMouse(viewport, QEvent::MouseButtonRelease, end, Qt::LeftButton, Qt::NoButton);
    QVERIFY(!tree->isDragging());
    QCOMPARE(tree->moves, moves);
    QCOMPARE(host->cursor().shape(), Qt::ArrowCursor);
    QVERIFY(!tree->isAutoScrolling());
}

void TestTreeView::autoScroll()
{
    // Sixty files named f00.txt to f59.txt overflow a 200-high view, so the scroll bar's range
    // exceeds 30.
    QStringList many;
    for (int i = 0; i < 60; ++i)
        many.append(QStringLiteral("f%1.txt").arg(i, 2, 10, QLatin1Char('0')));
    const QString root = dir->path() + QStringLiteral("/long");
    QVERIFY(makeEntries(root, many));
    makeHost(root, 300, 200);
    host->show();
    QVERIFY(QTest::qWaitForWindowExposed(host));
    QScrollBar *bar = tree->verticalScrollBar();
    QVERIFY(bar->maximum() > 30);
    bar->setValue(20);
    // Each scroll call moves the bar by 10: from 20 down to 30, then up twice to 10.
    tree->scrollDown();
    QCOMPARE(bar->value(), 30);
    tree->scrollUp();
    tree->scrollUp();
    QCOMPARE(bar->value(), 10);

    QWidget *viewport = tree->viewport();
    const QPoint start(20, 30);
    sendMouse(viewport, QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
    // Dragging above the viewport (y = -4) starts auto-scrolling upward until the bar reaches 0.
    sendMouse(viewport, QEvent::MouseMove, QPoint(20, -4), Qt::NoButton, Qt::LeftButton);
    QVERIFY(tree->isDragging());
    QVERIFY(tree->isAutoScrolling());
    QTRY_VERIFY_WITH_TIMEOUT(bar->value() == 0, 2000);
    // Moving back inside the viewport stops auto-scrolling, while the drag goes on.
    sendMouse(viewport, QEvent::MouseMove, QPoint(20, 50), Qt::NoButton, Qt::LeftButton);
    QVERIFY(!tree->isAutoScrolling());
    // Going past the bottom edge starts it again, downward this time.
    sendMouse(viewport, QEvent::MouseMove, QPoint(20, viewport->height() + 2), Qt::NoButton,
              Qt::LeftButton);
    QVERIFY(tree->isAutoScrolling());
    QTRY_VERIFY_WITH_TIMEOUT(bar->value() >= 20, 2000);
    // The release ends both the drag and the scrolling.
    sendMouse(viewport, QEvent::MouseButtonRelease, QPoint(20, viewport->height() + 2),
              Qt::LeftButton, Qt::NoButton);
    QVERIFY(!tree->isAutoScrolling());
    QVERIFY(!tree->isDragging());
}

void TestTreeView::tickFollowsTheDisk()
{
    makeTree();
    // refreshView() only acts while the tree's window is active, as tickSkipsWithoutActiveWindow()
    // shows.
    host->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(host));
    const QString root = dir->path() + QStringLiteral("/proj");
    QTreeWidgetItem *b = shownRow(*tree, QStringLiteral("b.txt"));
    const QString sizeBefore = b->text(SizeColumn);

    // New and deleted files in a shown folder, a file grown and touched.
    QVERIFY(writeFile(root + QStringLiteral("/a/a0.txt")));
    QVERIFY(QFile::remove(root + QStringLiteral("/a/a2.txt")));
    QVERIFY(writeFile(root + QStringLiteral("/b.txt"), QByteArray(2048, 'b')));
    QVERIFY(setModified(root + QStringLiteral("/b.txt"), 2000000000)); // 18 May 2033, later
    QVERIFY(setModified(root + QStringLiteral("/c.txt"), 900000000)); // 9 Jul 1998, earlier
    const QString cDate = shownRow(*tree, QStringLiteral("c.txt"))->text(DateColumn);
    // Inside the closed folder nothing is looked at.
    QVERIFY(writeFile(root + QStringLiteral("/d/y.txt")));

    // Merges the disk's state into the rows that are shown. a0.txt appears, a2.txt goes, and
    // b.txt's size and times are updated in place.
    tree->refreshView();
    QCOMPARE(shownNames(*tree),
             (QStringList{QStringLiteral("proj"), QStringLiteral("a"), QStringLiteral("a0.txt"),
                          QStringLiteral("a1.txt"), QStringLiteral("d"), QStringLiteral("b.txt"),
                          QStringLiteral("c.txt")}));
    QCOMPARE(shownRow(*tree, QStringLiteral("b.txt")), b); // kept, not rebuilt
    QCOMPARE(sizeBefore, QStringLiteral("   2 bytes"));
    // b.txt now holds 2048 bytes, and 2048 / 1024 is shown as 2.0 kb.
    QCOMPARE(b->text(SizeColumn), QStringLiteral(" 2.0 kb"));
    QCOMPARE(b->text(DateColumn), QStringLiteral(" 5/18/2033"));
    QCOMPARE(b->text(TimeColumn), QStringLiteral("03:33:20"));
    // A modification time that went backwards is no change.
    QCOMPARE(shownRow(*tree, QStringLiteral("c.txt"))->text(DateColumn), cDate);
    // The closed folder was not listed, so it still has no child rows, not even x.txt.
    QCOMPARE(childNames(tree->findItem(QStringLiteral("proj/d"))), QStringList());
    // Opening d lists it fresh, so both x.txt and y.txt appear.
    tree->openFolders(QStringLiteral("proj/d\n"));
    QCOMPARE(childNames(tree->findItem(QStringLiteral("proj/d"))),
             (QStringList{QStringLiteral("x.txt"), QStringLiteral("y.txt")}));
}

void TestTreeView::tickListsOnlyChangedFolders()
{
    makeTree();
    host->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(host));
    const QString root = dir->path() + QStringLiteral("/proj");
    quint64 listings = tree->listingCount();
    // Returns the listings made since the last call and moves the baseline on, so each check
    // counts only its own refresh.
    auto listedSince = [&] {
        const quint64 count = tree->listingCount() - listings;
        listings = tree->listingCount();
        return count;
    };
    tree->setListingClock(hourAhead);
    // The folders behind the visible rows (proj and a; d is closed) were
    // listed just after they were made: once more, and then no longer.
    tree->refreshView();
    // proj and a are listed here, 2 in all. The folder d is closed, so it is left out.
    QCOMPARE(listedSince(), 2u);
    // Clicks and selection changes do not cause any listing.
    runSteps({QStringLiteral("click b.txt"), QStringLiteral("ctrl c.txt")});
    tree->refreshView();
    QCOMPARE(listedSince(), 0u);
    QCOMPARE(tree->currentItem(), shownRow(*tree, QStringLiteral("c.txt")));

    // The visible files' own status is read all the same.
    QVERIFY(setModified(root + QStringLiteral("/b.txt"), 2000000000));
    tree->refreshView();
    QCOMPARE(listedSince(), 0u);
    QCOMPARE(shownRow(*tree, QStringLiteral("b.txt"))->text(DateColumn),
             QStringLiteral(" 5/18/2033"));

    // Only the folder that changed is listed, and merged as ever: the
    // selection and the open folders stay, the row below the top one
    // becomes current.
    QVERIFY(writeFile(root + QStringLiteral("/a/a0.txt")));
    QVERIFY(QFile::remove(root + QStringLiteral("/a/a2.txt")));
    // The folder's own modification time is set as well. Only a is then listed, a count of 1.
    QVERIFY(setModified(root + QStringLiteral("/a"), 1000000000));
    tree->refreshView();
    QCOMPARE(listedSince(), 1u);
    QCOMPARE(shownNames(*tree),
             (QStringList{QStringLiteral("proj"), QStringLiteral("a"), QStringLiteral("a0.txt"),
                          QStringLiteral("a1.txt"), QStringLiteral("d"), QStringLiteral("b.txt"),
                          QStringLiteral("c.txt")}));
    QCOMPARE(selectedNames(*tree), (QStringList{QStringLiteral("b.txt"), QStringLiteral("c.txt")}));
    QCOMPARE(tree->currentItem(), shownRow(*tree, QStringLiteral("a")));
    QCOMPARE(tree->openFolderList(), QStringLiteral("proj/a\n"));
    // Nothing changed since the merge, so the next refresh lists nothing.
    tree->refreshView();
    QCOMPARE(listedSince(), 0u);
}

void TestTreeView::tickSkipsWithoutActiveWindow()
{
    const QString root = dir->path() + QStringLiteral("/proj");
    QVERIFY(makeEntries(root, {QStringLiteral("a.txt")}));
    // This view is never shown, so no window of the application is active.
    ListView view(nullptr);
    view.openRoot(root, module);
    QVERIFY(!QApplication::activeWindow());
    QVERIFY(writeFile(root + QStringLiteral("/b.txt")));
    view.refreshView();
    // The new b.txt is not added, since the refresh skipped the tree.
    QCOMPARE(childNames(view.rootFolder()), QStringList{QStringLiteral("a.txt")});
}

void TestTreeView::tickLeavesRowsOutOfSight()
{
    QStringList entries{QStringLiteral("far/")};
    // Forty files under far push near below the bottom of the 200-high viewport. The check below
    // confirms this.
    for (int i = 0; i < 40; ++i)
        entries.append(QStringLiteral("far/f%1.txt").arg(i, 2, 10, QLatin1Char('0')));
    entries.append(QStringLiteral("near/"));
    entries.append(QStringLiteral("near/n.txt"));
    const QString root = dir->path() + QStringLiteral("/proj");
    QVERIFY(makeEntries(root, entries));
    makeHost(root, 300, 200);
    tree->openFolders(QStringLiteral("proj/far\nproj/near\n"));
    host->show();
    host->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(host));
    QVERIFY(tree->visualItemRect(tree->findItem(QStringLiteral("proj/near"))).top()
            > tree->viewport()->height());

    // "near" lies below the viewport: its new file waits until it is seen.
    QVERIFY(writeFile(root + QStringLiteral("/near/m.txt")));
    QVERIFY(writeFile(root + QStringLiteral("/far/e.txt")));
    // far's rows are in sight, so its new e.txt appears. near lies out of sight, so its m.txt does
    // not.
    tree->refreshView();
    QCOMPARE(childNames(tree->findItem(QStringLiteral("proj/near"))),
             QStringList{QStringLiteral("n.txt")});
    QVERIFY(childNames(tree->findItem(QStringLiteral("proj/far")))
                    .contains(QStringLiteral("e.txt")));
    // With near scrolled into view, the next refresh lists it and m.txt shows before n.txt.
    tree->scrollToBottom();
    tree->refreshView();
    QCOMPARE(childNames(tree->findItem(QStringLiteral("proj/near"))),
             (QStringList{QStringLiteral("m.txt"), QStringLiteral("n.txt")}));
}

void TestTreeView::deletedRowsLeaveNoPointer()
{
    makeTree();
    host->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(host));
    const QString root = dir->path() + QStringLiteral("/proj");

    // A keyboard range anchored on a row that goes.
    runSteps({QStringLiteral("current a2.txt"), QStringLiteral("key shift+Down")});
    QCOMPARE(tree->rangeAnchor(), shownRow(*tree, QStringLiteral("a2.txt")));
    // The runner's row inside a folder that goes, the placeholder row too.
    tree->setRunnerItem(ListItem::fromRow(shownRow(*tree, QStringLiteral("a1.txt"))));
    auto *placeholder = new PlaceholderItem;
    tree->findItem(QStringLiteral("proj/a"))->addChild(placeholder);
    tree->setPlaceholderRow(placeholder);

    QVERIFY(QDir(root + QStringLiteral("/a")).removeRecursively());
    // Removing a's rows clears the range anchor and the placeholder pointer. The runner moves to
    // proj, the row above a.
    tree->refreshView();
    QVERIFY(!tree->findItem(QStringLiteral("proj/a")));
    QVERIFY(!tree->rangeAnchor());
    QVERIFY(!tree->placeholderRow());
    // As "$delete" does, the runner goes on from the row above.
    QCOMPARE(tree->runnerItem(), tree->rootFolder());
    // The range starts afresh.
    runSteps({QStringLiteral("current b.txt"), QStringLiteral("key shift+Down")});
    QCOMPARE(selectedNames(*tree), (QStringList{QStringLiteral("b.txt"), QStringLiteral("c.txt")}));

    // A file row that goes hands the runner the row above it.
    tree->setRunnerItem(ListItem::fromRow(shownRow(*tree, QStringLiteral("c.txt"))));
    QVERIFY(QFile::remove(root + QStringLiteral("/c.txt")));
    tree->refreshView();
    // Removing c.txt hands the runner to b.txt, the row above it.
    QCOMPARE(tree->runnerItem(), ListItem::fromRow(shownRow(*tree, QStringLiteral("b.txt"))));

    // The row noted below the top row goes in the same refresh: the current
    // row is not set to it.
    tree->setCurrentRow(shownRow(*tree, QStringLiteral("b.txt")));
    QVERIFY(QDir(root + QStringLiteral("/d")).removeRecursively());
    QVERIFY(writeFile(root + QStringLiteral("/e.txt")));
    // d goes and e.txt arrives in one root refresh. The current row must still be set to something
    // afterwards.
    tree->rootFolder()->refresh();
    QCOMPARE(shownNames(*tree),
             (QStringList{QStringLiteral("proj"), QStringLiteral("b.txt"),
                          QStringLiteral("e.txt")}));
    QVERIFY(tree->currentItem() != nullptr);

    // Closing the root forgets every row.
    tree->setRunnerItem(ListItem::fromRow(shownRow(*tree, QStringLiteral("e.txt"))));
    // closeRoot() drops the runner, the root folder and every top-level row.
    tree->closeRoot();
    QVERIFY(!tree->runnerItem());
    QVERIFY(!tree->rootFolder());
    QCOMPARE(tree->topLevelItemCount(), 0);
}

void TestTreeView::closeRootEndsTheRun()
{
    const QString root = dir->path() + QStringLiteral("/proj");
    QVERIFY(makeEntries(root, {QStringLiteral("a.txt")}));
    ListView view(nullptr);
    view.openRoot(root, module);
    view.setRunnerItem(view.findItem(QStringLiteral("proj/a.txt")));
    // The project closes while an action of the tree waits for an answer.
    Action action(QStringLiteral("true; $rename; true"), QStringLiteral("x"), QString(), true);
    bool checked = false;
    // Runs when the action asks its question. It closes the root mid-run and checks that the
    // running action, the runner row and its variables are all cleared.
    prompter->onMessage = [&] {
        QCOMPARE(view.runningAction(), &action);
        QVERIFY(!view.runnerVariables().isEmpty());
        view.closeRoot();
        QVERIFY(!view.runningAction());
        QVERIFY(!view.runnerItem());
        QVERIFY(view.runnerVariables().isEmpty());
        QCOMPARE(action.command(), QStringLiteral("true"));
        checked = true;
    };
    // Queues the answer that the message will get once onMessage has run.
    prompter->answerMessage(QStringLiteral("OK"));
    // Starts the action. checked then proves the prompt really came.
    view.dropDownActions(&action);
    QVERIFY(checked);
    QVERIFY(!view.hasRoot());
    // Only the "true" before "$rename" was launched, detached. The part after the prompt never
    // started once the root was closed.
    QCOMPARE(launcher->detached.size(), 1);
    QCOMPARE(launcher->detached.at(0).command, QStringLiteral("true"));
}

// QTEST_MAIN builds a QApplication here, which widget tests like these need.
QTEST_MAIN(TestTreeView)
#include "tst_treeview.moc"
