/*
 * Builds and runs an editor main window. The constructor reads the preferences, creates the text
 * widget and two QuorActionList objects (tool bar and right-click popup) from actionTable, then
 * builds the menus, status bar and window size and loads the file. Each option submenu of
 * Preferences is rebuilt from scratch whenever its value changes. placeOptionMenu swaps the new
 * submenu in, matching it by the number stored in the entry's data. The tool bar and popup are
 * rebuilt from their lists after each customize. savePreferences collects the live values into
 * QuorPreferences::save. The caption and status text are worked out from the file name, the
 * read-only state, the saved flag and the learning flag.
 */
#include "editor/quorshell.h"

#include "common/dialogs.h"
#include "common/fixeddialog.h"
#include "common/globals.h"
#include "common/pixmaps.h"
#include "common/windowfocus.h"
#include "common/windowframe.h"
#include "common/x11display.h"
#include "editor/backupwriter.h"
#include "editor/quoractionlist.h"
#include "editor/quorpreferences.h"
#include "modules/actionblock.h"
#include "textview/colortextwidget.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStatusBar>
#include <QToolBar>

// The index into this table is the font id stored in the preferences. text is the label shown in
// the Font submenu, and family and pointSize are passed to setEditorFont.
const QuorShell::FontEntry QuorShell::fontTable[10] = {
        {"Courier  8 pt", "Courier", 8},   {"Courier  10 pt", "Courier", 10},
        {"Clean    12 pt", "Clean", 12},   {"Fixed    12 pt", "Fixed", 12},
        {"Courier  12 pt", "Courier", 12}, {"Fixed    14 pt", "Fixed", 14},
        {"Courier  14 pt", "Courier", 14}, {"Clean    16 pt", "Clean", 16},
        {"Courier  16 pt", "Courier", 16}, {"Courier  20 pt", "Courier", 20},
};

namespace {

QPixmap picture(const char *name)
{
    return registryPicture(QString::fromLatin1(name));
}

QIcon iconOf(const QString &name)
{
    return registryIcon(name);
}

QIcon iconOf(const char *name)
{
    return registryIcon(QString::fromLatin1(name));
}

// One blank for each bound the number does not exceed.
QString padding(int number, std::initializer_list<int> bounds)
{
    QString blanks;
    // Each bound the number does not exceed adds one blank, which keeps the field a fixed width.
    // For example, with bounds {9, 99, 999}, 7 gets three blanks, 42 gets two and 1234 gets none,
    // so each takes four characters.
    for (int bound : bounds) {
        if (number <= bound)
            blanks += QLatin1Char(' ');
    }
    return blanks;
}

template<typename Receiver, typename Slot>
QAction *addItem(QMenu *menu, const char *text, const char *pictureName, QKeySequence key,
                 Receiver *receiver, Slot slot)
{
    // The receiver is the connection's context, so Qt drops the connection when the receiver is
    // destroyed. The action is returned so that callers can tag it with setData.
    QAction *item = menu->addAction(iconOf(pictureName), QString::fromLatin1(text));
    if (!key.isEmpty())
        item->setShortcut(key);
    QObject::connect(item, &QAction::triggered, receiver,
                     [receiver, slot] { (receiver->*slot)(); });
    return item;
}

// One side of the window for count characters or lines of cell pixels and
// the frame's pixels around them, worked out in 64 bits (the preferences
// hold the numbers as the user wrote them) and no longer than limit; a count
// below 0 counts as 0.
int extent(int count, int cell, int frame, int limit)
{
    // For example, 80 columns of 8-pixel cells plus a frame of 21 gives 661. A huge preference
    // count such as 2000000000 would overflow int when multiplied, so the product is built in
    // qint64 and then capped at limit.
    const qint64 pixels = qint64(qMax(count, 0)) * cell + frame;
    return int(qMin<qint64>(pixels, limit));
}

QKeySequence ctrl(Qt::Key key)
{
    return QKeySequence(Qt::CTRL | key);
}

QKeySequence alt(Qt::Key key)
{
    return QKeySequence(Qt::ALT | key);
}

} // namespace

// The unnamed const char * argument is ignored.
QuorShell::QuorShell(QApplication *app, const char *, const QString &fileName, QString *pasteBuffer,
                     const QString &syntaxText)
    : QMainWindow(nullptr)
    , m_application(app)
    , m_pasteBuffer(pasteBuffer)
    , m_syntaxText(syntaxText)
    , m_backups(new BackupWriter)
{
    // The constructor has no early return, so this override is always matched by the restore at
    // the end.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The writer calls this back when it becomes idle. The queued invoke makes backupWriterIdle
    // run later from this window's event loop, and with this window as the context the call is
    // dropped if the window is gone by then.
    m_backups->setIdleCallback([this] {
        QMetaObject::invokeMethod(
                this, [this] { backupWriterIdle(); }, Qt::QueuedConnection);
    });

    m_bulletOn = picture("velmorand-picBulletOn");
    m_bulletOff = picture("velmorand-picBulletOff");
    setWindowIcon(iconOf("velmorand-picLogo"));

    // The preferences must exist before anything below reads them: the action lists, the option
    // submenus and the window size.
    m_preferences.reset(new QuorPreferences);

    // The widget must exist before actionTable, whose entries capture it, and before any option
    // setter, since each setter changes it.
    m_textWidget = new ColorTextWidget(this, "Main Widget", m_syntaxText, m_pasteBuffer);
    setCentralWidget(m_textWidget);

    // Each list gets its own copy of the action table.
    m_toolbarActions.reset(
            new QuorActionList(this, actionTable(), m_preferences->toolbarButtons()));
    m_rightClickActions.reset(
            new QuorActionList(this, actionTable(), m_preferences->rightClickMenu()));

    // The popup is built before the right-click signal is connected, so displayRightClickMenu
    // finds one from the start.
    buildRightClickMenu();
    connect(m_textWidget, &ColorTextWidget::rightClick, this, &QuorShell::displayRightClickMenu);

    auto *fileMenu = new QMenu(this);
    addItem(fileMenu, "New", "velmorand-picNew", ctrl(Qt::Key_N), this, &QuorShell::newEditor);
    addItem(fileMenu, "Open", "velmorand-picOpen", ctrl(Qt::Key_O), this, &QuorShell::openFile);
    addItem(fileMenu, "Save", "velmorand-picSave", ctrl(Qt::Key_S), this, &QuorShell::saveFile);
    addItem(fileMenu, "Save As", "velmorand-picSaveAs", ctrl(Qt::Key_A), this,
            &QuorShell::saveFileAs);
    addItem(fileMenu, "Revert", "velmorand-picRevert", ctrl(Qt::Key_E), this,
            &QuorShell::revertFile);
    addItem(fileMenu, "Close", "velmorand-picClose", ctrl(Qt::Key_Q), this,
            &QuorShell::closeEditor);
    fileMenu->addSeparator();
    addItem(fileMenu, "Print", "velmorand-picPrint", ctrl(Qt::Key_P), this, &QuorShell::printFile);
    addItem(fileMenu, "Print Selection", "velmorand-picPrintSel", ctrl(Qt::Key_J), this,
            &QuorShell::printSelection);

    m_preferencesMenu = new QMenu(this);
    m_preferencesMenu->setSeparatorsCollapsible(false);
    // The option setters and the two plain items are added in the order of their numbers: Font 0,
    // Tabs 1, Syntax 2, Backups 3, Toolbar 4, Right Click 5, Parens 6, Wrapping 7. On this first
    // build each entry's index in the menu equals its number, which placeOptionMenu relies on when
    // it finds no entry to replace. displayToolbar needs m_toolbarActions, which is created above.
    setFont(m_preferences->fontId());
    QAction *tabs = addItem(m_preferencesMenu, "Tabs", "velmorand-picTabWidth", QKeySequence(),
                            this, &QuorShell::tabDialog);
    // The number 1 keeps its place in the numbering, although no option setter uses it.
    tabs->setData(1);
    m_textWidget->setTabWidth(m_preferences->tabWidth());
    m_textWidget->setTabStyle(m_preferences->tabStyle());
    // The option slots take 0 for "On" and 1 for "Off", so a stored true becomes 0.
    syntaxHighlighting(m_preferences->syntax() ? 0 : 1);
    maintainBackups(m_preferences->backup() ? 0 : 1);
    displayToolbar(m_preferences->toolbar() ? 0 : 1);
    QAction *rightClick = addItem(m_preferencesMenu, "Right Click Menu", "velmorand-picRcmenu",
                                  QKeySequence(), this, &QuorShell::rightClickMenuControl);
    rightClick->setData(5);
    parenMatching(m_preferences->parenMatching() ? 0 : 1);
    wordWrapping(m_preferences->wordWrapping());
    m_preferencesMenu->addSeparator();
    addItem(m_preferencesMenu, "Save Current", "velmorand-picPref", ctrl(Qt::Key_U), this,
            &QuorShell::savePreferences);

    ColorTextWidget *widget = m_textWidget;
    auto *editMenu = new QMenu(this);
    addItem(editMenu, "Undo", "velmorand-picUndo", ctrl(Qt::Key_Z), widget,
            &ColorTextWidget::undoLast);
    addItem(editMenu, "Redo", "velmorand-picRedo", ctrl(Qt::Key_D), widget,
            &ColorTextWidget::redoLast);
    editMenu->addSeparator();
    addItem(editMenu, "Copy", "velmorand-picCopy", ctrl(Qt::Key_C), widget,
            &ColorTextWidget::copyText);
    addItem(editMenu, "Cut", "velmorand-picCut", ctrl(Qt::Key_X), widget,
            &ColorTextWidget::cutText);
    addItem(editMenu, "Paste", "velmorand-picPaste", ctrl(Qt::Key_V), widget,
            &ColorTextWidget::pasteText);
    editMenu->addSeparator();
    addItem(editMenu, "Insert Ctrl Char", "velmorand-picControlChar", ctrl(Qt::Key_I), widget,
            &ColorTextWidget::insertCtrlChar);
    editMenu->addSeparator();
    // Preferences hangs under Edit as a submenu. The option setters swap its entries in place.
    QAction *preferences = editMenu->addMenu(m_preferencesMenu);
    preferences->setText(QStringLiteral("Preferences"));
    preferences->setIcon(iconOf("velmorand-picPref"));

    auto *searchMenu = new QMenu(this);
    addItem(searchMenu, "Find", "velmorand-picFind", ctrl(Qt::Key_F), widget,
            &ColorTextWidget::findText);
    addItem(searchMenu, "Find Again", "velmorand-picFindAgain", ctrl(Qt::Key_G), widget,
            &ColorTextWidget::findAgain);
    addItem(searchMenu, "Replace", "velmorand-picReplace", ctrl(Qt::Key_R), widget,
            &ColorTextWidget::replaceText);
    addItem(searchMenu, "Replace Again", "velmorand-picReplaceAgain", ctrl(Qt::Key_T), widget,
            &ColorTextWidget::replaceAgain);
    searchMenu->addSeparator();
    addItem(searchMenu, "Goto Line", "velmorand-picGoto", ctrl(Qt::Key_L), widget,
            &ColorTextWidget::gotoLine);

    auto *macroMenu = new QMenu(this);
    addItem(macroMenu, "Start/Finish Learning", "velmorand-picLearnKeys", alt(Qt::Key_L), widget,
            &ColorTextWidget::learnFinishKeys);
    addItem(macroMenu, "Cancel Learn", "velmorand-picCancelLearn", alt(Qt::Key_C), widget,
            &ColorTextWidget::cancelLearn);
    addItem(macroMenu, "Replay Keystrokes", "velmorand-picReplayKeys", alt(Qt::Key_R), widget,
            &ColorTextWidget::replayKeys);
    macroMenu->addSeparator();
    addItem(macroMenu, "Load Macro", "velmorand-picLoadMacro", alt(Qt::Key_O), widget,
            &ColorTextWidget::loadMacro);
    addItem(macroMenu, "Save Current", "velmorand-picSaveMacro", alt(Qt::Key_A), widget,
            &ColorTextWidget::saveMacro);

    // This registers the window in the shared window list. finishClose and the destructor remove
    // it again.
    if (windowList)
        windowList->append(this, EditorWindow);

    m_windowMenu = new QMenu(this);
    // The Window menu is filled again each time it is about to open, so it lists the windows open
    // at that moment.
    connect(m_windowMenu, &QMenu::aboutToShow, this, &QuorShell::updateWinlist);

    QMenuBar *bar = menuBar();
    bar->addMenu(fileMenu)->setText(QStringLiteral("&File"));
    bar->addMenu(editMenu)->setText(QStringLiteral("&Edit"));
    bar->addMenu(searchMenu)->setText(QStringLiteral("&Search"));
    bar->addMenu(macroMenu)->setText(QStringLiteral("&Macro"));
    bar->addMenu(m_windowMenu)->setText(QStringLiteral("&Window"));
    bar->addSeparator();
    // The Help entries, the module's included, are handled by the navigator.
    QMenu *help = helpActions ? helpActions->menu(helpActions->createMenu()) : nullptr;
    if (!help)
        help = new QMenu(this);
    bar->addMenu(help)->setText(QStringLiteral("&Help"));

    m_infoStatusBar = new QStatusBar(this);
    m_infoStatusBar->setObjectName(QStringLiteral("InfoStatusBar"));
    setStatusBar(m_infoStatusBar);
    // Slots connected to the same signal run in the order they were connected: on textChanged the
    // saved flag is cleared first, then backupFile counts the change.
    connect(m_textWidget, &ColorTextWidget::cursorChanged, this, &QuorShell::updateStatusBar);
    connect(m_textWidget, &ColorTextWidget::textChanged, this, &QuorShell::setSaveFlagFalse);
    connect(m_textWidget, &ColorTextWidget::textChanged, this, &QuorShell::backupFile);
    connect(m_textWidget, &ColorTextWidget::macroSet, this, &QuorShell::setMacroFlag);

    const QSize room = screen()->availableSize();
    // The 21 and 68 pixels added here are subtracted again in savePreferences, so the size saved
    // maps back to the same columns and rows.
    resize(extent(m_preferences->columns(), m_textWidget->charWidth(), 21, room.width()),
           extent(m_preferences->rows(), m_textWidget->lineHeight(), 68, room.height()));
    show();
    // The window manager's frame comes on top of that size.
    fitFrameOnScreen(this);

    // These flags are set before loadFile, which then sets m_saved according to whether a backup
    // was restored.
    m_saved = false;
    m_learning = false;
    m_closingAll = false;
    if (!fileName.isEmpty()) {
        loadFile(fileName);
    } else {
        m_textWidget->setReadOnly(false);
        m_fileName = QStringLiteral("");
    }

    // The change count is reset after the load, whatever loadFile left in it.
    m_changeCount = 0;
    updateStatusBar();
    ::setIconName(this, fileName);
    QApplication::restoreOverrideCursor();
}

QuorShell::~QuorShell()
{
    if (windowList)
        windowList->remove(this);
    // A backup still being written finishes before the window goes.
    m_backups.reset();
}

// Each call builds a fresh vector. The names here ("New File", "Save Current Macro") are the ones
// stored in the preference lists, and they differ from the menu labels. Each entry keeps its
// receiver in a QPointer, so a tool bar or popup that is rebuilt later skips the slot of a
// receiver that is gone.
std::vector<QuorAction> QuorShell::actionTable()
{
    std::vector<QuorAction> table;
    auto add = [&table](const char *name, const char *pictureName, QObject *receiver,
                        std::function<void()> slot) {
        QuorAction action;
        action.name = QString::fromLatin1(name);
        action.pixmapName = QString::fromLatin1(pictureName);
        action.receiver = receiver;
        action.slot = std::move(slot);
        table.push_back(std::move(action));
    };
    ColorTextWidget *w = m_textWidget;
    add("New File", "velmorand-picNew", this, [this] { newEditor(); });
    add("Open File", "velmorand-picOpen", this, [this] { openFile(); });
    add("Save File", "velmorand-picSave", this, [this] { saveFile(); });
    add("Save File As", "velmorand-picSaveAs", this, [this] { saveFileAs(); });
    add("Revert File", "velmorand-picRevert", this, [this] { revertFile(); });
    add("Close", "velmorand-picClose", this, [this] { closeEditor(); });
    add("Print File", "velmorand-picPrint", this, [this] { printFile(); });
    add("Print Selection", "velmorand-picPrintSel", this, [this] { printSelection(); });
    add("Undo", "velmorand-picUndo", w, [w] { w->undoLast(); });
    add("Redo", "velmorand-picRedo", w, [w] { w->redoLast(); });
    add("Copy", "velmorand-picCopy", w, [w] { w->copyText(); });
    add("Cut", "velmorand-picCut", w, [w] { w->cutText(); });
    add("Paste", "velmorand-picPaste", w, [w] { w->pasteText(); });
    add("Insert Ctrl Char", "velmorand-picControlChar", w, [w] { w->insertCtrlChar(); });
    add("Find", "velmorand-picFind", w, [w] { w->findText(); });
    add("Find Again", "velmorand-picFindAgain", w, [w] { w->findAgain(); });
    add("Replace", "velmorand-picReplace", w, [w] { w->replaceText(); });
    add("Replace Again", "velmorand-picReplaceAgain", w, [w] { w->replaceAgain(); });
    add("Goto Line", "velmorand-picGoto", w, [w] { w->gotoLine(); });
    add("Start/Finish Learning Macro", "velmorand-picLearnKeys", w, [w] { w->learnFinishKeys(); });
    add("Cancel Learn", "velmorand-picCancelLearn", w, [w] { w->cancelLearn(); });
    add("Replay Keystrokes", "velmorand-picReplayKeys", w, [w] { w->replayKeys(); });
    add("Load Macro", "velmorand-picLoadMacro", w, [w] { w->loadMacro(); });
    add("Save Current Macro", "velmorand-picSaveMacro", w, [w] { w->saveMacro(); });
    add("About", "velmorand-picAbout", this, [this] { helpAbout(); });
    return table;
}

// ---------------------------------------------------------------------------
// Tool bar and right-click popup

void QuorShell::buildToolbar()
{
    // While the tool bar is off, changes to the list are not shown. displayToolbar(0) rebuilds the
    // bar when it is switched on.
    if (!m_toolbarOn)
        return;
    // The old bar leaves the window at once and is deleted later from the event loop.
    if (m_customToolBar) {
        m_customToolBar->hide();
        removeToolBar(m_customToolBar);
        m_customToolBar->deleteLater();
    }
    m_customToolBar = new QToolBar(this);
    m_customToolBar->setObjectName(QStringLiteral("CustomToolBar"));
    addToolBar(m_customToolBar);
    for (const QuorAction &entry : m_toolbarActions->actions()) {
        // A separator entry adds two separators in the tool bar, but only one in the right-click
        // popup.
        if (entry.separator) {
            m_customToolBar->addSeparator();
            m_customToolBar->addSeparator();
            continue;
        }
        QAction *button = m_customToolBar->addAction(iconOf(entry.pixmapName), entry.name);
        button->setToolTip(entry.name);
        // With the receiver as context, the button stops working once its receiver is destroyed. A
        // receiver that is already gone leaves the button with no action.
        if (entry.receiver)
            connect(button, &QAction::triggered, entry.receiver.data(), entry.slot);
    }
    m_customToolBar->show();
}

void QuorShell::buildRightClickMenu()
{
    if (m_rightClickPopup)
        m_rightClickPopup->deleteLater();
    m_rightClickPopup = new QMenu(this);
    // Separators do not collapse, so every "Separator" in the list shows, even when two are next
    // to each other.
    m_rightClickPopup->setSeparatorsCollapsible(false);
    for (const QuorAction &entry : m_rightClickActions->actions()) {
        if (entry.separator) {
            m_rightClickPopup->addSeparator();
            continue;
        }
        QAction *item = m_rightClickPopup->addAction(iconOf(entry.pixmapName), entry.name);
        if (entry.receiver)
            connect(item, &QAction::triggered, entry.receiver.data(), entry.slot);
    }
}

void QuorShell::displayRightClickMenu(QMouseEvent *event)
{
    // The popup opens at the mouse's screen position. A null event or missing popup does nothing.
    if (m_rightClickPopup && event)
        m_rightClickPopup->popup(event->globalPosition().toPoint());
}

void QuorShell::toolbarControl()
{
    // The result of customize is not checked: after Cancel the list is unchanged and the rebuild
    // shows the same buttons.
    m_toolbarActions->customize(QStringLiteral("Add/Remove Toolbar Buttons"));
    buildToolbar();
}

void QuorShell::rightClickMenuControl()
{
    m_rightClickActions->customize(QStringLiteral("Add/Remove Right Click Menu Items"));
    buildRightClickMenu();
}

// ---------------------------------------------------------------------------
// Option submenus

QMenu *QuorShell::newOptionMenu(int, QMenu *&field)
{
    // The field points to the new menu before the caller's old one is deleted, so each caller
    // saves the old pointer first.
    field = new QMenu(this);
    return field;
}

void QuorShell::placeOptionMenu(int number, QMenu *menu, const char *pictureName, const char *text,
                                QMenu *old)
{
    QAction *before = nullptr;
    const QList<QAction *> items = m_preferencesMenu->actions();
    for (QAction *item : items) {
        // Only option entries carry data in this menu. Separators and "Save Current" have none,
        // and isValid skips them.
        if (item->data().isValid() && item->data().toInt() == number) {
            before = item;
            break;
        }
    }
    QAction *entry = menu->menuAction();
    entry->setText(QString::fromLatin1(text));
    entry->setIcon(iconOf(pictureName));
    entry->setData(number);
    if (before) {
        m_preferencesMenu->insertAction(before, entry);
        // removeAction only takes the old entry out of the menu. Its submenu is deleted below.
        m_preferencesMenu->removeAction(before);
    } else {
        // Built in order at construction: the item's index is its number.
        QAction *next = number < items.size() ? items.at(number) : nullptr;
        m_preferencesMenu->insertAction(next, entry);
    }
    // The old submenu may be the one whose item called us.
    if (old)
        old->deleteLater();
}

void QuorShell::addBulletItem(QMenu *menu, const QString &text, int id, bool current,
                              void (QuorShell::*slot)(int))
{
    // The bullet icon marks the current value. A click calls the slot with this item's id, and the
    // slot rebuilds the whole submenu.
    QAction *item = menu->addAction(current ? QIcon(m_bulletOn) : QIcon(m_bulletOff), text);
    item->setData(id);
    connect(item, &QAction::triggered, this, [this, slot, id] { (this->*slot)(id); });
}

void QuorShell::addOnOffItems(QMenu *menu, int v, void (QuorShell::*slot)(int))
{
    // v equal to 0 lights "On". Any other value lights "Off".
    addBulletItem(menu, QStringLiteral("On"), 0, v == 0, slot);
    addBulletItem(menu, QStringLiteral("Off"), 1, v != 0, slot);
}

void QuorShell::setFont(int v)
{
    QMenu *old = m_fontMenu;
    QMenu *menu = newOptionMenu(0, m_fontMenu);
    // An id outside 0..9 shows Courier 20 pt but keeps the id. For example, v = 12 lights no
    // bullet, and savePreferences writes 12 back.
    if (v >= 0 && v <= 9)
        m_textWidget->setEditorFont(QString::fromLatin1(fontTable[v].family),
                                    fontTable[v].pointSize, v);
    else
        m_textWidget->setEditorFont(QStringLiteral("Courier"), 20, v);
    for (int id = 0; id <= 9; ++id)
        addBulletItem(menu, QString::fromLatin1(fontTable[id].text), id, id == v,
                      &QuorShell::setFont);
    placeOptionMenu(0, menu, "velmorand-picFontSize", "Font", old);
}

void QuorShell::syntaxHighlighting(int v)
{
    QMenu *old = m_syntaxMenu;
    QMenu *menu = newOptionMenu(2, m_syntaxMenu);
    m_textWidget->setSyntaxHighlighting(v == 0);
    addOnOffItems(menu, v, &QuorShell::syntaxHighlighting);
    placeOptionMenu(2, menu, "velmorand-picSyntax", "Syntax Highlighting", old);
}

void QuorShell::maintainBackups(int v)
{
    QMenu *old = m_backupMenu;
    QMenu *menu = newOptionMenu(3, m_backupMenu);
    // Switching backups on while the text is unsaved sets the count to 10. backupFile then sees
    // the count above 9, resets it to 0 and requests a backup at once instead of waiting for ten
    // more changes.
    if (v == 0) {
        m_backupsOn = true;
        if (!m_saved) {
            m_changeCount = 10;
            backupFile();
        } else {
            m_changeCount = 0;
        }
    } else {
        m_backupsOn = false;
        // Switching backups off also deletes the backups on disk.
        removeBackups();
    }
    addOnOffItems(menu, v, &QuorShell::maintainBackups);
    placeOptionMenu(3, menu, "velmorand-picBackup", "Incremental Backups", old);
}

void QuorShell::displayToolbar(int v)
{
    // The number 2 is the "Buttons" item. It opens the dialog for customizing the tool bar. It
    // changes neither the On/Off state nor the submenu.
    if (v == 2) {
        toolbarControl();
        return;
    }
    QMenu *old = m_toolbarMenu;
    QMenu *menu = newOptionMenu(4, m_toolbarMenu);
    if (v == 0) {
        m_toolbarOn = true;
        buildToolbar();
    } else {
        m_toolbarOn = false;
        // The bar is only hidden. Its list is kept, and switching back on rebuilds the bar from
        // that list.
        if (m_customToolBar)
            m_customToolBar->hide();
    }
    addOnOffItems(menu, v, &QuorShell::displayToolbar);
    menu->addSeparator();
    QAction *buttons = menu->addAction(iconOf("velmorand-picButtons"), QStringLiteral("Buttons"));
    buttons->setData(2);
    // The Buttons item is not a bullet item, so it never shows a current mark.
    connect(buttons, &QAction::triggered, this, [this] { displayToolbar(2); });
    placeOptionMenu(4, menu, "velmorand-picToolbar", "Toolbar", old);
}

void QuorShell::parenMatching(int v)
{
    QMenu *old = m_parenMenu;
    QMenu *menu = newOptionMenu(6, m_parenMenu);
    m_textWidget->setParenMatching(v == 0);
    addOnOffItems(menu, v, &QuorShell::parenMatching);
    placeOptionMenu(6, menu, "velmorand-picParen", "Match Parenthesis", old);
}

void QuorShell::wordWrapping(int v)
{
    QMenu *old = m_wrapMenu;
    QMenu *menu = newOptionMenu(7, m_wrapMenu);
    m_textWidget->setWordWrapping(v);
    // "None" is lit for any value other than 1 or 2, which matches the way the preferences reader
    // maps unknown words to 0.
    addBulletItem(menu, QStringLiteral("None"), 0, v != 1 && v != 2, &QuorShell::wordWrapping);
    addBulletItem(menu, QStringLiteral("New Line"), 1, v == 1, &QuorShell::wordWrapping);
    addBulletItem(menu, QStringLiteral("Continuous"), 2, v == 2, &QuorShell::wordWrapping);
    placeOptionMenu(7, menu, "velmorand-picWordWrapping", "Word Wrapping", old);
}

// ---------------------------------------------------------------------------
// Tabs dialog and the preferences

void QuorShell::tabDialog()
{
    // The dialog lives on the stack. Its child widgets are owned by it and freed when this method
    // returns.
    QDialog dialog(this);
    dialog.setObjectName(QStringLiteral("Tabs"));
    dialog.setWindowTitle(QStringLiteral("Tabs"));
    dialog.setModal(true);
    dialog.setFixedSize(190, 185);

    auto *widthLabel = new QLabel(QStringLiteral("Tab Width:"), &dialog);
    widthLabel->setObjectName(QStringLiteral("Name"));
    widthLabel->setGeometry(5, 5, 65, 25);
    auto *width = new QLineEdit(QString::number(m_textWidget->tabWidth()), &dialog);
    width->setGeometry(75, 5, 20, 25);
    width->setAlignment(Qt::AlignRight);
    setWidestText(width, QString::number(QuorPreferences::maxTabWidth));
    auto *styleLabel = new QLabel(QStringLiteral("Tab Style:"), &dialog);
    styleLabel->setObjectName(QStringLiteral("TabStyle"));
    styleLabel->setGeometry(5, 30, 65, 25);

    auto *group = new QGroupBox(&dialog);
    group->setObjectName(QStringLiteral("styleGroup"));
    group->setGeometry(5, 55, 180, 68);
    struct Choice
    {
        const char *text;
        const char *name;
        Qt::Key key;
    };
    const Choice choices[3] = {{"Tab &Stops", "Stop", Qt::Key_S},
                               {"&Emulate Stops with Spaces", "Emulate", Qt::Key_E},
                               {"&Insert Spaces", "Space", Qt::Key_P}};
    QRadioButton *styles[3];
    for (int i = 0; i < 3; ++i) {
        styles[i] = new QRadioButton(QString::fromLatin1(choices[i].text), group);
        styles[i]->setObjectName(QString::fromLatin1(choices[i].name));
        styles[i]->setGeometry(5, 2 + 22 * i, 170, 20);
        styles[i]->setShortcut(ctrl(choices[i].key));
    }
    const int style = m_textWidget->tabStyle();
    // A style outside 0..2 checks "Tab Stops".
    styles[style >= 0 && style <= 2 ? style : 0]->setChecked(true);

    auto *replace = new QCheckBox(QStringLiteral("&Replace Tabs with Spaces"), &dialog);
    replace->setObjectName(QStringLiteral("Replace"));
    replace->setGeometry(5, 130, 180, 20);
    replace->setShortcut(ctrl(Qt::Key_R));

    auto *set = new QPushButton(QStringLiteral("Set"), &dialog);
    set->setGeometry(42, 155, 50, 25);
    set->setDefault(true);
    set->setShortcut(QKeySequence(Qt::Key_Return));
    connect(set, &QPushButton::clicked, &dialog, &QDialog::accept);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), &dialog);
    cancel->setGeometry(97, 155, 50, 25);
    cancel->setShortcut(QKeySequence(Qt::Key_Escape));
    connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    finishFixedDialog(&dialog);

    width->setFocus();
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The style applies even when the width text is invalid.
    for (int i = 0; i < 3; ++i) {
        if (styles[i]->isChecked())
            m_textWidget->setTabStyle(i);
    }
    bool ok = false;
    const int columns = width->text().toInt(&ok, 10);
    // A width that is not a whole number in 1..maxTabWidth is dropped, and the old width stays.
    if (ok && columns >= 1 && columns <= QuorPreferences::maxTabWidth)
        m_textWidget->setTabWidth(columns);
    // The replacement runs after the new style and width have been set on the widget.
    if (replace->isChecked())
        m_textWidget->replaceTabsWithSpaces();
}

void QuorShell::savePreferences()
{
    // This inverts the window sizing. Integer division rounds down: a width of 661 with 8-pixel
    // cells gives (661 - 21) / 8 = 80 columns.
    const int columns = (width() - 21) / m_textWidget->charWidth();
    const int rows = (height() - 68) / m_textWidget->lineHeight();
    // Only the file is written; this record's fields and other open windows keep their values.
    // save reports its own failure, so the result is not checked here.
    m_preferences->save(this, m_textWidget->fontId(), m_textWidget->tabWidth(),
                        m_textWidget->tabStyle(), m_textWidget->syntaxHighlighting(), m_backupsOn,
                        m_toolbarOn, m_toolbarActions->nameList(), m_rightClickActions->nameList(),
                        m_textWidget->parenMatching(), m_textWidget->wordWrapping(), columns, rows);
}

// ---------------------------------------------------------------------------
// Status bar, caption and the window list

QString QuorShell::statusText() const
{
    const int line = m_textWidget->cursorLineNumber();
    const int column = m_textWidget->cursorColumn();
    QString text = QStringLiteral("Line: ") + QString::number(line) + padding(line, {9, 99, 999});
    text += QStringLiteral(" Column: ") + QString::number(column) + padding(column, {9, 99});
    // Each state label pads to 13 characters, and the macro mark to 8, so the fields after them do
    // not shift.
    if (m_fileName.isEmpty())
        text += QStringLiteral(" (Untitled)  ");
    else if (m_textWidget->isReadOnly())
        text += QStringLiteral(" (Read Only) ");
    else if (m_saved)
        text += QStringLiteral(" (Saved)     ");
    else
        text += QStringLiteral(" (Modified)  ");
    text += m_learning ? QStringLiteral("(Macro) ") : QStringLiteral("        ");
    return text;
}

void QuorShell::updateStatusBar()
{
    // The caption checks the states in the same order as statusText: untitled first, then
    // read-only, then saved.
    if (m_fileName.isEmpty())
        setCaptionText(QStringLiteral("Untitled"));
    else if (m_textWidget->isReadOnly())
        setCaptionText(m_fileName + QStringLiteral(" (Read Only)"));
    else if (m_saved)
        setCaptionText(m_fileName);
    else
        setCaptionText(m_fileName + QStringLiteral(" (Modified)"));
    m_infoStatusBar->clearMessage();
    m_infoStatusBar->showMessage(statusText());
}

bool QuorShell::event(QEvent *event)
{
    // The menu entries and tool-bar buttons carry no status tips; pointing at
    // one must not wipe the position and the state from the status bar.
    if (event->type() == QEvent::StatusTip)
        return true;
    return QMainWindow::event(event);
}

void QuorShell::setCaptionText(const QString &caption)
{
    // Qt takes "[*]" for the modified mark; a doubled one shows as written.
    QString text = caption;
    text.replace(QLatin1String("[*]"), QLatin1String("[*][*]"));
    setWindowTitle(text);
}

void QuorShell::setSaveFlagFalse()
{
    // This only clears the flag. The caption and status bar show it at the next updateStatusBar.
    m_saved = false;
}

void QuorShell::setMacroFlag(bool on)
{
    m_learning = on;
    updateStatusBar();
}

void QuorShell::updateWinlist()
{
    // This fills the menu from the shared window list. Without a list the menu stays as it is.
    if (windowList)
        windowList->fillWindowMenu(m_windowMenu);
}

void QuorShell::displayWin()
{
    // showNormal first restores a minimized or maximized window, then the window is brought to the
    // front.
    showNormal();
    bringForward(this);
}

void QuorShell::helpAbout()
{
    showAboutBox();
}
