// The editor window: menus and accelerators, option submenus, fonts, the tool
// bar and the popup from the action lists, the status bar and caption, the
// Tabs dialog, "Save Current", and its place in the window list.
#include "editorfixture.h"
#include "everydialog.h"

#include "editor/quoractionlist.h"
#include "editor/quorpreferences.h"

#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>

// Each test opens windows through EditorFixture, which supplies the temporary home, the prompter,
// the pixmaps and the paste buffer.
class TestQuorShell : public EditorFixture
{
    Q_OBJECT
private Q_SLOTS:
    void init() { setUpEditor(); }
    void cleanup() { tearDownEditor(); }

    void menus_data();
    void menus();
    void statusAndCaption_data();
    void statusAndCaption();
    void statusSurvivesMenusAndButtons();
    void fonts();
    void fontIdOutsideTable();
    void optionSubmenus();
    void toolbarAndPopup();
    void tabsDialog_data();
    void tabsDialog();
    void saveCurrent();
    void sizeFromPreferences_data();
    void sizeFromPreferences();
    void windowList();

private:
    // This looks for the bar entry by its exact text, ampersand included, and returns its menu, or
    // nullptr when no entry matches.
    QMenu *barMenu(QuorShell *window, const char *text);
    static QStringList bullets(const QMenu *menu, const QPixmap &on);
    // The window reads this file when it opens, so the file has to be written before open.
    void writePrefs(const QByteArray &text)
    {
        QVERIFY(writeFile(home->path() + QStringLiteral("/.velmorand/QuorPreferences"), text));
    }
};

QMenu *TestQuorShell::barMenu(QuorShell *window, const char *text)
{
    for (QAction *entry : window->menuBar()->actions()) {
        if (entry->text() == QLatin1String(text))
            return entry->menu();
    }
    return nullptr;
}

// The texts of the entries that carry the "on" bullet.
QStringList TestQuorShell::bullets(const QMenu *menu, const QPixmap &on)
{
    QStringList texts;
    for (QAction *entry : menu->actions()) {
        if (!entry->icon().isNull() && entry->icon().pixmap(on.size()).toImage() == on.toImage())
            texts.append(entry->text());
    }
    return texts;
}

// In each row the separators appear as "---", with an empty shortcut at the same position.
void TestQuorShell::menus_data()
{
    QTest::addColumn<QString>("menu");
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QStringList>("keys");
    QTest::newRow("File") << QStringLiteral("&File")
                          << sl({"New", "Open", "Save", "Save As", "Revert", "Close", "---",
                                 "Print", "Print Selection"})
                          << sl({"Ctrl+N", "Ctrl+O", "Ctrl+S", "Ctrl+A", "Ctrl+E", "Ctrl+Q", "",
                                 "Ctrl+P", "Ctrl+J"});
    QTest::newRow("Edit") << QStringLiteral("&Edit")
                          << sl({"Undo", "Redo", "---", "Copy", "Cut", "Paste", "---",
                                 "Insert Ctrl Char", "---", "Preferences"})
                          << sl({"Ctrl+Z", "Ctrl+D", "", "Ctrl+C", "Ctrl+X", "Ctrl+V", "", "Ctrl+I",
                                 "", ""});
    QTest::newRow("Search") << QStringLiteral(
            "&Search") << sl({"Find", "Find Again", "Replace", "Replace Again", "---", "Goto Line"})
                            << sl({"Ctrl+F", "Ctrl+G", "Ctrl+R", "Ctrl+T", "", "Ctrl+L"});
    QTest::newRow("Macro") << QStringLiteral("&Macro")
                           << sl({"Start/Finish Learning", "Cancel Learn", "Replay Keystrokes",
                                  "---", "Load Macro", "Save Current"})
                           << sl({"Alt+L", "Alt+C", "Alt+R", "", "Alt+O", "Alt+A"});
    QTest::newRow("Preferences") << QStringLiteral("Preferences")
                                 << sl({"Font", "Tabs", "Syntax Highlighting",
                                        "Incremental Backups", "Toolbar", "Right Click Menu",
                                        "Match Parenthesis", "Word Wrapping", "---",
                                        "Save Current"})
                                 << sl({"", "", "", "", "", "", "", "", "", "Ctrl+U"});
}

// Preferences is a submenu of Edit, not a bar entry, so it is reached through preferencesMenu().
// Every entry except a separator must carry an icon, and a failure names the entry.
void TestQuorShell::menus()
{
    QFETCH(QString, menu);
    QFETCH(QStringList, entries);
    QFETCH(QStringList, keys);
    QuorShell *window = open(QString());
    QCOMPARE(actionTexts(window->menuBar()->actions()),
             (sl({"&File", "&Edit", "&Search", "&Macro", "&Window", "---", "&Help"})));
    QMenu *popup = menu == QLatin1String("Preferences") ? window->preferencesMenu()
                                                        : barMenu(window, qPrintable(menu));
    QVERIFY(popup);
    QCOMPARE(actionTexts(popup->actions()), entries);
    QStringList shortcuts;
    for (QAction *entry : popup->actions())
        shortcuts.append(entry->shortcut().toString());
    QCOMPARE(shortcuts, keys);
    for (QAction *entry : popup->actions())
        QVERIFY2(entry->isSeparator() || !entry->icon().isNull(), qPrintable(entry->text()));
}

void TestQuorShell::statusAndCaption_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("caption");
    QTest::newRow("untitled") << QStringLiteral("untitled")
                              << QStringLiteral("Line: 1    Column: 0   (Untitled)          ")
                              << QStringLiteral("Untitled");
    QTest::newRow("saved") << QStringLiteral("saved")
                           << QStringLiteral("Line: 1    Column: 0   (Saved)             ")
                           << QStringLiteral("a[*]b.c");
    QTest::newRow("modified") << QStringLiteral("modified")
                              << QStringLiteral("Line: 1    Column: 1   (Modified)          ")
                              << QStringLiteral("a[*]b.c (Modified)");
    QTest::newRow("macro") << QStringLiteral("macro")
                           << QStringLiteral("Line: 1    Column: 0   (Saved)     (Macro) ")
                           << QStringLiteral("a[*]b.c");
    QTest::newRow("line 1000, column 100")
            << QStringLiteral("far")
            << QStringLiteral("Line: 1000 Column: 100 (Saved)             ")
            << QStringLiteral("a[*]b.c");
    QTest::newRow("line 10, column 10 with a tab")
            << QStringLiteral("tab")
            << QStringLiteral("Line: 10   Column: 10  (Saved)             ")
            << QStringLiteral("a[*]b.c");
}

void TestQuorShell::statusAndCaption()
{
    QFETCH(QString, state);
    QFETCH(QString, status);
    QFETCH(QString, caption);
    QByteArray content;
    for (int i = 0; i < 1000; ++i)
        content += (i == 9 ? QByteArray("\tabcdefgh") : QByteArray(120, 'x')) + '\n';
    QVERIFY(writeFile(doc("a[*]b.c"), content));
    QuorShell *window = open(state == QLatin1String("untitled") ? QString() : doc("a[*]b.c"));
    ColorTextWidget *text = window->textWidget();
    if (state == QLatin1String("modified"))
        type(window, "x");
    if (state == QLatin1String("macro"))
        Q_EMIT text->macroSet(true);
    if (state == QLatin1String("far"))
        text->setCursorPosition(999, 100);
    if (state == QLatin1String("tab")) {
        text->setTabWidth(8);
        text->setCursorPosition(9, 3);
    }
    window->updateStatusBar();
    QCOMPARE(window->infoStatusBar()->currentMessage(), status);
    QCOMPARE(window->infoStatusBar()->objectName(), QStringLiteral("InfoStatusBar"));
    // Qt treats "[*]" in a title as the modified marker and shows a doubled "[*][*]" as a literal
    // one, so the doubled form is collapsed before comparing.
    QCOMPARE(window->windowTitle().replace(QStringLiteral("[*][*]"), QStringLiteral("[*]")),
             caption);
}

// Pointing at a menu entry or a tool-bar button (which carry no status tips)
// leaves the position and the state in the status bar.
void TestQuorShell::statusSurvivesMenusAndButtons()
{
    QVERIFY(writeFile(doc("s.c"), "abc\n"));
    QuorShell *window = open(doc("s.c"));
    const QString status = QStringLiteral("Line: 1    Column: 0   (Saved)             ");
    QCOMPARE(window->infoStatusBar()->currentMessage(), status);
    QMenu *file = barMenu(window, "&File");
    QVERIFY(file);
    // Both the menu entry's status text and an empty status tip on the last tool-bar button (the
    // kind of tip Qt sends when the pointer leaves) must keep the current message.
    file->actions().first()->showStatusText(file);
    QCOMPARE(window->infoStatusBar()->currentMessage(), status);
    QToolBar *bar = window->findChild<QToolBar *>(QStringLiteral("CustomToolBar"));
    QVERIFY(bar);
    QWidget *button = bar->widgetForAction(bar->actions().last());
    QVERIFY(button);
    QStatusTipEvent leave{QString()};
    QCoreApplication::sendEvent(button, &leave);
    QCOMPARE(window->infoStatusBar()->currentMessage(), status);
}

// Every family of the table resolves to a monospace font of its size.
void TestQuorShell::fonts()
{
    QuorShell *window = open(QString());
    ColorTextWidget *text = window->textWidget();
    QCOMPARE(text->fontId(), 4);
    QMenu *fontMenu = qobject_cast<QMenu *>(window->preferencesMenu()->actions().at(0)->menu());
    QVERIFY(fontMenu);
    QCOMPARE(actionTexts(fontMenu->actions()),
             (sl({"Courier  8 pt", "Courier  10 pt", "Clean    12 pt", "Fixed    12 pt",
                  "Courier  12 pt", "Fixed    14 pt", "Courier  14 pt", "Clean    16 pt",
                  "Courier  16 pt", "Courier  20 pt"})));
    QPixmap on;
    pixmaps->get(QStringLiteral("velmorand-picBulletOn"), &on);
    QCOMPARE(bullets(fontMenu, on), sl({"Courier  12 pt"}));

    menuEntry(fontMenu, QStringLiteral("Fixed    14 pt"))->trigger();
    QCOMPARE(text->fontId(), 5);
    QCOMPARE(text->fontPointSize(), 14);
    // The first Preferences entry is fetched again to check that, after the change, it is still
    // "Font" and its bullet has moved.
    QAction *first = window->preferencesMenu()->actions().at(0);
    QCOMPARE(first->text(), QStringLiteral("Font"));
    QCOMPARE(bullets(first->menu(), on), sl({"Fixed    14 pt"}));

    for (int id = 0; id < 10; ++id) {
        window->setFont(id);
        // Monospace by its glyphs: fontconfig does not mark every monospace
        // font (Noto Sans Mono) as fixed pitch.
        const QFontMetrics metrics(text->editorFont());
        // A narrow and a wide glyph with equal advances show a fixed pitch, and the point size
        // must match the table for each of the ten ids.
        QVERIFY2(metrics.horizontalAdvance(QLatin1Char('i'))
                         == metrics.horizontalAdvance(QLatin1Char('W')),
                 QuorShell::fontTable[id].text);
        QCOMPARE(text->fontPointSize(), QuorShell::fontTable[id].pointSize);
    }
}

// Id 12 is beyond the ten-entry table. The window keeps 12, uses 20 points, shows no bullet, and
// savePreferences writes 12 back unchanged.
void TestQuorShell::fontIdOutsideTable()
{
    writePrefs("fontId: 12\n");
    QuorShell *window = open(QString());
    QCOMPARE(window->textWidget()->fontId(), 12);
    QCOMPARE(window->textWidget()->fontPointSize(), 20);
    QPixmap on;
    pixmaps->get(QStringLiteral("velmorand-picBulletOn"), &on);
    QCOMPARE(bullets(window->preferencesMenu()->actions().at(0)->menu(), on), QStringList());
    window->savePreferences();
    QCOMPARE(QuorPreferences().fontId(), 12);
}

void TestQuorShell::optionSubmenus()
{
    writePrefs("syntax: Off\nparenMatching: Off\n");
    QuorShell *window = open(QString());
    ColorTextWidget *text = window->textWidget();
    QPixmap on;
    pixmaps->get(QStringLiteral("velmorand-picBulletOn"), &on);
    // The indexes follow the Preferences menu order: 2 is Syntax Highlighting, 6 is Match
    // Parenthesis and 7 is Word Wrapping.
    auto submenu = [window](int index) {
        return window->preferencesMenu()->actions().at(index)->menu();
    };
    QVERIFY(!text->syntaxHighlighting());
    QVERIFY(!text->parenMatching());
    QCOMPARE(bullets(submenu(2), on), sl({"Off"}));

    menuEntry(submenu(2), QStringLiteral("On"))->trigger();
    QVERIFY(text->syntaxHighlighting());
    QCOMPARE(bullets(submenu(2), on), sl({"On"}));
    menuEntry(submenu(6), QStringLiteral("On"))->trigger();
    QVERIFY(text->parenMatching());

    window->wordWrapping(2);
    QCOMPARE(text->wordWrapping(), 2);
    QCOMPARE(bullets(submenu(7), on), sl({"Continuous"}));
    // Wrapping mode 5 is outside the three entries, and the bullet falls on None.
    window->wordWrapping(5);
    QCOMPARE(bullets(submenu(7), on), sl({"None"}));
    QCOMPARE(actionTexts(submenu(7)->actions()), (sl({"None", "New Line", "Continuous"})));
    QCOMPARE(actionTexts(window->preferencesMenu()->actions()).at(7),
             QStringLiteral("Word Wrapping"));
}

// A separator stands as two in the tool bar and one in the popup; Off hides
// the tool bar, Buttons leaves the bullets and the tool bar hidden.
void TestQuorShell::toolbarAndPopup()
{
    writePrefs("toolbarButtons: Undo,Separator,Copy\nrightClickMenu: Paste,Separator,About\n");
    QuorShell *window = open(QString());
    QToolBar *bar = window->customToolBar();
    QVERIFY(bar);
    QCOMPARE(bar->objectName(), QStringLiteral("CustomToolBar"));
    // The Copy button is at index 3 because the single separator in the list takes two places.
    QCOMPARE(actionTexts(bar->actions()), (sl({"Undo", "---", "---", "Copy"})));
    QCOMPARE(bar->actions().at(0)->toolTip(), QStringLiteral("Undo"));
    QCOMPARE(actionTexts(window->rightClickPopup()->actions()), (sl({"Paste", "---", "About"})));

    // The entries run the widget's slots.
    ColorTextWidget *text = window->textWidget();
    type(window, "abc");
    text->setSelection(0, 0, 0, 3);
    bar->actions().at(3)->trigger(); // Copy
    QCOMPARE(pasteBuffer, QStringLiteral("abc"));
    // The selection is dropped and the cursor is moved to the end, so Paste inserts after "abc"
    // instead of replacing it.
    text->model()->dropSelection(false);
    text->setCursorPosition(0, 3);
    window->rightClickPopup()->actions().at(0)->trigger(); // Paste
    QCOMPARE(text->textBytes(), QByteArray("abcabc"));

    QPixmap on;
    pixmaps->get(QStringLiteral("velmorand-picBulletOn"), &on);
    QMenu *toolbarMenu = window->preferencesMenu()->actions().at(4)->menu();
    QCOMPARE(actionTexts(toolbarMenu->actions()), (sl({"On", "Off", "---", "Buttons"})));
    menuEntry(toolbarMenu, QStringLiteral("Off"))->trigger();
    QVERIFY(!window->toolbarOn());
    QVERIFY(window->customToolBar()->isHidden());
    // Customising while the tool bar is off changes the list only.
    toolbarMenu = window->preferencesMenu()->actions().at(4)->menu();
    QuorActionList *list = window->toolbarActions();
    // Triggering Buttons runs the dialog modally, so the zero timer runs inside that loop, edits
    // the list and accepts the dialog.
    QTimer::singleShot(0, window, [list] {
        list->addItem(); // the current "Separator" after the current "Undo"
        list->dialog()->accept();
    });
    menuEntry(toolbarMenu, QStringLiteral("Buttons"))->trigger();
    QCOMPARE(list->nameList(), QStringLiteral("Undo,Separator,Separator,Copy"));
    // The Toolbar submenu is the same object as before, and it still has Off as its only bullet.
    QCOMPARE(window->preferencesMenu()->actions().at(4)->menu(), toolbarMenu);
    QCOMPARE(bullets(toolbarMenu, on), sl({"Off"}));
    QVERIFY(window->customToolBar()->isHidden());
}

void TestQuorShell::tabsDialog_data()
{
    QTest::addColumn<QString>("width");
    QTest::addColumn<QString>("style");
    QTest::addColumn<bool>("replace");
    QTest::addColumn<int>("tabWidth");
    QTest::addColumn<int>("tabStyle");
    QTest::addColumn<QByteArray>("text");
    // The style is set even when the width is refused. For example, "wide", 0 and 1001 all keep
    // width 2, while Emulate still gives style 1. Replace with width 3 turns the tab into three
    // spaces.
    QTest::newRow("width and style") << QStringLiteral("4") << QStringLiteral("Space") << false << 4
                                     << 2 << QByteArray("\tx");
    QTest::newRow("replace tabs") << QStringLiteral("3") << QStringLiteral("Stop") << true << 3 << 0
                                  << QByteArray("   x");
    QTest::newRow("not a number") << QStringLiteral("wide") << QStringLiteral("Emulate") << false
                                  << 2 << 1 << QByteArray("\tx");
    QTest::newRow("zero") << QStringLiteral("0") << QStringLiteral("Stop") << false << 2 << 0
                          << QByteArray("\tx");
    QTest::newRow("above 1000") << QStringLiteral("1001") << QStringLiteral("Stop") << false << 2
                                << 0 << QByteArray("\tx");
}

// The real dialog, answered as a user would.
void TestQuorShell::tabsDialog()
{
    QFETCH(QString, width);
    QFETCH(QString, style);
    QFETCH(bool, replace);
    QFETCH(int, tabWidth);
    QFETCH(int, tabStyle);
    QFETCH(QByteArray, text);
    QVERIFY(writeFile(doc("t.txt"), "\tx"));
    QuorShell *window = open(doc("t.txt"));
    // Exactly as placed where its texts fit.
    const PlacingFont placing;
    bool seen = false;
    // The answer goes with this row: should no dialog run, it never runs later.
    QObject context;
    // The timer runs once tabDialog's modal loop is running. If no modal dialog is open, it
    // returns and leaves seen false.
    QTimer::singleShot(0, &context, [&] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        // The dialog must open as "Tabs" at 190 by 185, with the current width of 2 and the Stop
        // button checked.
        seen = dialog->windowTitle() == QLatin1String("Tabs") && dialog->size() == QSize(190, 185);
        QLineEdit *edit = dialog->findChild<QLineEdit *>();
        seen = seen && edit->text() == QLatin1String("2")
                && dialog->findChild<QRadioButton *>(QStringLiteral("Stop"))->isChecked();
        edit->setText(width);
        dialog->findChild<QRadioButton *>(style)->setChecked(true);
        dialog->findChild<QCheckBox *>(QStringLiteral("Replace"))->setChecked(replace);
        for (QPushButton *button : dialog->findChildren<QPushButton *>()) {
            if (button->text() == QLatin1String("Set"))
                button->click();
        }
    });
    window->tabDialog();
    QVERIFY(seen);
    QCOMPARE(window->textWidget()->tabWidth(), tabWidth);
    QCOMPARE(window->textWidget()->tabStyle(), tabStyle);
    QCOMPARE(window->textWidget()->textBytes(), text);
}

// The window's size in whole characters and lines goes to the file.
void TestQuorShell::saveCurrent()
{
    writePrefs("columns: 40\nrows: 10\ntabStyle: Space\nbackup: Off\n"
               "rightClickMenu: Copy,Separator\n");
    QuorShell *window = open(QString());
    ColorTextWidget *text = window->textWidget();
    // The frame takes 21 pixels across and 68 down, so 40 columns give 40 × charWidth + 21.
    QCOMPARE(window->size(), QSize(40 * text->charWidth() + 21, 10 * text->lineHeight() + 68));
    window->resize(500, 400);
    // After this call the saved file shows backup on, even though the file it was read from said
    // Off.
    window->maintainBackups(0);
    menuEntry(window->preferencesMenu(), QStringLiteral("Save Current"))->trigger();
    const QuorPreferences read;
    // Whole characters only: with a charWidth of 8, for example, (500 − 21) / 8 = 59 columns.
    QCOMPARE(read.columns(), (500 - 21) / text->charWidth());
    QCOMPARE(read.rows(), (400 - 68) / text->lineHeight());
    QCOMPARE(read.tabStyle(), 2);
    QVERIFY(read.backup());
    QCOMPARE(read.rightClickMenu(), QStringLiteral("Copy,Separator"));
    // The file written by Save Current starts with the 19-byte header line.
    QCOMPARE(readFile(QuorPreferences::filePath()).left(19), QByteArray("#Quor Preferences:\n"));
}

// Columns and rows as the user wrote them in the file: the window is as large
// as they ask, within the screen's room, with no overflow on the way; the
// file keeps them.
void TestQuorShell::sizeFromPreferences_data()
{
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("rows");
    QTest::newRow("defaults") << 80 << 24;
    // These are zero, negative and oversized counts; 2000000000 times a cell width does not fit in
    // an int.
    const int values[] = {0, -5, 100000, 2000000000};
    for (int value : values) {
        QTest::addRow("columns %d", value) << value << 24;
        QTest::addRow("rows %d", value) << 80 << value;
    }
}

void TestQuorShell::sizeFromPreferences()
{
    QFETCH(int, columns);
    QFETCH(int, rows);
    const QByteArray file = "columns: " + QByteArray::number(columns) + "\nrows: "
            + QByteArray::number(rows) + "\n";
    writePrefs(file);
    QuorShell *window = open(QString());
    ColorTextWidget *text = window->textWidget();
    const QSize room = window->screen()->availableSize();
    // The count is raised to at least 0, multiplied in 64 bits, and capped at the screen's room.
    // For example, −5 columns gives 21, which is then raised to the minimum width.
    const auto side = [](int count, int cell, int frame, int limit) {
        return int(qMin(qint64(qMax(count, 0)) * cell + frame, qint64(limit)));
    };
    const QSize wanted(side(columns, text->charWidth(), 21, room.width()),
                       side(rows, text->lineHeight(), 68, room.height()));
    QCOMPARE(window->size(), wanted.expandedTo(window->minimumSize()));
    QVERIFY(text->backingImage().width() <= room.width());
    QVERIFY(text->backingImage().height() <= room.height());

    const QuorPreferences read;
    // Opening the window leaves the file as written, out-of-range values included.
    QCOMPARE(read.columns(), columns);
    QCOMPARE(read.rows(), rows);
    QCOMPARE(readFile(QuorPreferences::filePath()), file);
}

// The window list finds an editor by its path and the Window menus list it.
void TestQuorShell::windowList()
{
    auto *navigator = new QWidget;
    navigator->setWindowTitle(QStringLiteral("Velmorand"));
    ::windowList->append(navigator, NavigatorWindow);
    navigator->show();
    QVERIFY(writeFile(doc("w.c"), "w"));
    QuorShell *window = open(doc("w.c"));
    QuorShell *other = open(QString());
    QCOMPARE(window->filePath(), doc("w.c"));
    QVERIFY(::windowList->raiseEditor(doc("w.c")));
    QVERIFY(!::windowList->raiseEditor(doc("other.c")));

    QMenu *menu = window->windowMenu();
    // The signal is emitted by hand because the menu is rebuilt when it is about to show.
    Q_EMIT menu->aboutToShow();
    QCOMPARE(actionTexts(menu->actions()), (sl({"Velmorand", "w.c", "Untitled"})));
    other->closeEditor();
    // The closed window must leave the list before the menu is rebuilt.
    finishClosing();
    Q_EMIT menu->aboutToShow();
    QCOMPARE(actionTexts(menu->actions()), (sl({"Velmorand", "w.c"})));
    QVERIFY(!::windowList->raiseEditor(QString()));
    delete navigator;
}

QTEST_MAIN(TestQuorShell)
#include "tst_quorshell.moc"
