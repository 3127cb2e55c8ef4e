// The project tree, the main window's central widget: the open project's root
// folder as a tree of ListFolder and ListItem rows (tree/listitems.h) in ten
// columns, kept fresh by polling the file system every 2500 ms while the
// application is active. Selection, the current row, dragging entries onto
// folders and the keyboard follow the tree's own rules; nothing of Qt's item
// view behaviour is used for them. The tree owns the action runner
// (tree/actionrunner.h) and keeps the runner's members as forwards to it.
//
// Sorting is ours too: Qt's automatic sorting stays off, rows go into their
// sorted place when inserted (binary search on the row keys), and a click on a
// header sorts the whole tree by that column. The file data a sort key needs
// is read once per row and sort pass.
#ifndef VELMORAND_TREE_LISTVIEW_H
#define VELMORAND_TREE_LISTVIEW_H

#include "common/dragcursor.h"
#include "common/shellcommand.h"
#include "tree/columndialog.h"
#include "tree/listitems.h"

#include <QCursor>
#include <QImage>
#include <QList>
#include <QPixmap>
#include <QPointer>
#include <QTreeWidget>

#include <ctime>
#include <functional>

class Action;
class ActionRunner;
class Module;
class QLineEdit;
class QTimer;

class ListView : public QTreeWidget
{
    Q_OBJECT
public:
    // columnText: the column settings kept in the preferences ("" for the
    // default layout). The tree's window is its main window: it shows the
    // drag cursor and is widened by the Columns dialog.
    explicit ListView(QWidget *parent, const QString &columnText = QString());
    ~ListView() override;

    // The column settings for the preferences file: one line per column,
    // "Title=width,yes" or "Title=width,no"; a hidden column reports its last
    // known width.
    QString columnSettings() const;
    // Applies a column settings text (the constructor's reading).
    void readColumnSettings(const QString &text);
    // The modal "Columns" dialog.
    void columnDialog();
    // Whether a column is shown, and its last known width.
    bool isColumnShown(int column) const { return layout.visible[column]; }
    int knownColumnWidth(int column) const { return layout.widths[column]; }

    // The open folders below the root, one per line, each line ending in
    // "\n"; "" without a root.
    QString openFolderList() const;
    // Opens the folder row of each line of an open-folder list.
    void openFolders(const QString &list);
    // The row of a path below the root (absolute, relative to the working
    // directory, or relative to rootParent()); null when it has no row.
    ListItem *findItem(const QString &path) const;

    // The folder holding the root, ending in "/", and the root folder's own
    // name: together the root's absolute path, variables expanded. "" without
    // a root.
    QString rootParent() const { return rootParentPath; }
    QString rootName() const { return rootNameText; }
    // The root folder was renamed in place.
    void setRootName(const QString &name) { rootNameText = name; }
    bool hasRoot() const { return rootOpen; }
    Module *rootModule() const;
    // The root row; null without a root (or when the root folder vanished).
    ListFolder *rootFolder() const { return rootItem; }
    const QPixmap &openFolderPicture() const { return openFolderPixmap; }
    const QPixmap &closedFolderPicture() const { return closedFolderPixmap; }
    // The height of a row without a Name picture: as high as the row of the
    // tallest folder or file-type picture, so that the rows do not look
    // ragged, and never lower than its text.
    int textRowHeight() const { return plainRowHeight; }

    // Rows, selection and the current row.
    // The row at a viewport y (x does not matter); null below the last row.
    QTreeWidgetItem *rowAt(int y) const;
    // The selected rows that are shown (every folder above them open), from
    // the top.
    QList<ListItem *> selectedRows() const;
    // The next selected shown row below row; null when none.
    ListItem *nextSelectedBelow(QTreeWidgetItem *row) const;
    // Makes the row current without selecting it or scrolling.
    void setCurrentRow(QTreeWidgetItem *row);
    // Whether every folder above the row is open.
    bool isRowShown(const QTreeWidgetItem *row) const;
    // The row above in the tree's order (the last shown row of the folder
    // above, or the parent); null for the first row.
    QTreeWidgetItem *rowAbove(QTreeWidgetItem *row) const;

    // The action runner, and its variables and state (for inspection).
    ActionRunner *actionRunner() const { return runner; }
    const RunnerVariables &runnerVariables() const;
    Action *runningAction() const;
    // The row whose commands are running. Guarded: when that row goes, it
    // becomes the row above the deleted one (null when there is none).
    ListItem *runnerItem() const;
    void setRunnerItem(ListItem *item);
    // The placeholder row of the name editor; cleared when it goes.
    QTreeWidgetItem *placeholderRow() const;
    void setPlaceholderRow(QTreeWidgetItem *row);
    bool isEditing() const;

    // Called by every row (and by the placeholder row) about to be deleted,
    // before its rows below go: forgets whatever pointer the tree keeps to the
    // row or a row below it. childrenOnly: only the rows below row go.
    void rowAboutToBeDeleted(QTreeWidgetItem *row, bool childrenOnly = false);
    // Whether item goes when row does: item is row or lies below it (row
    // itself stays when childrenOnly). False for no item.
    static bool goesWithRow(const QTreeWidgetItem *item, const QTreeWidgetItem *row,
                            bool childrenOnly);
    // Deletes every row below folder.
    void deleteChildRows(QTreeWidgetItem *folder);

    // Sorting. The column and order the tree sorts by.
    int sortColumnNow() const;
    Qt::SortOrder sortOrderNow() const;
    // Starts a sort pass: the rows read their sort data afresh once in it.
    void beginSortPass() { ++sortPassId; }
    quint64 sortPass() const { return sortPassId; }
    // Whether a sorts before b in the tree's current order.
    bool sortsBefore(const QTreeWidgetItem *a, const QTreeWidgetItem *b) const;
    // Puts rows not yet in the tree into parent, each in its sorted place.
    void insertRows(QTreeWidgetItem *parent, QList<QTreeWidgetItem *> rows);
    // Re-sorts the row's siblings when the row is out of order.
    void keepSorted(QTreeWidgetItem *row);

    // Folder listings. How many the rows have read so far (for inspection).
    quint64 listingCount() const { return listings; }
    // The clock that tells whether a folder's times lay in the past when it
    // was listed (isListingConfirmed): the system's real-time clock, unless
    // another is set (tests; an empty function restores the real one).
    void setListingClock(std::function<timespec()> clock) { listingClock = std::move(clock); }
    timespec listingTime() const;

    // The drag cursor's state (for inspection).
    bool isDragging() const { return dragging; }
    bool isAutoScrolling() const { return scrolling; }
    bool ignoresMouse() const { return ignoreMouse; }
    QTreeWidgetItem *rangeAnchor() const { return anchorItem; }

    // The action runner's members, forwarded to it (tree/actionrunner.h).
    // Moves the selected entries into the target row's folder.
    virtual void moveSelectedTo(QTreeWidgetItem *target);
    // Runs the builtin of the current command, written being the command as
    // the module wrote it (only "%openwith" and "%print" substituted). True
    // when the command is still to be run by Action::execute; false when the
    // builtin has scheduled the next step itself or stopped the action.
    bool runBuiltin(const QString &written);
    // Opens the in-place name editor on row; its Return calls onReturn.
    void startInlineEdit(QTreeWidgetItem *row, void (ListView::*onReturn)());
    // Opens the file folder/fileName in an editor window, or raises the one
    // that shows it already.
    void openInEditor(const QString &folder, const QString &fileName);
    // The in-place name editor while it is open.
    QLineEdit *inlineEditor() const;

public Q_SLOTS:
    void fileTypeActions(Action *action);
    void dropDownActions(Action *action);
    // Pops up the file-type menu of the selection at point.
    virtual void launchActionMenu(QTreeWidgetItem *item, const QPoint &point, int index);
    // Runs the default action of a file row's type (never of a folder).
    void launchDefaultAction(QTreeWidgetItem *item);
    void refreshView();
    void openRoot(QString root, Module *module);
    void closeRoot();
    bool containsBuiltin(Action *action);
    // Closes the name editor and its placeholder row and ends the running
    // action as at the end of its run.
    void cancelRename();
    // Flips whether a column is shown (the Columns dialog's check boxes).
    void toggleColumn(int column);
    void scrollUp();
    void scrollDown();
    void processVariables();
    // One step of a file-type action, and the step after the current command.
    void processAction();
    void continueAction();
    // Return in the name editor after "$newfile", "$newfolder", "$rename".
    void newFile();
    void newFolder();
    void renameFile();

Q_SIGNALS:
    // An editor window opened by "$quor".
    void quorLaunched(QWidget *quor);
    void rightButtonPressed(QTreeWidgetItem *item, const QPoint &point, int column);
    void rightButtonClicked(QTreeWidgetItem *item, const QPoint &point, int column);
    void rowDoubleClicked(QTreeWidgetItem *item);

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;

private:
    // Shows the columns from the layout (labels and widths).
    void applyColumns();
    // Takes the header's current widths into the layout (widths above 0).
    void takeColumnWidths() const;
    // Deselects every selected folder row that is shown.
    void deselectShownFolders();
    // Keyboard range of Shift+Up/Down.
    void extendRange(QTreeWidgetItem *prev, QTreeWidgetItem *now, bool down);
    void stopAutoScroll();
    // The height of a shown row.
    int heightOfRow(QTreeWidgetItem *row) const;
    // The height of the tallest picture a row can show by its name: the
    // folder pictures and those of the module's file types.
    int tallestNamePicture() const;

    ActionRunner *runner;
    // The root's module; null without one, or once it was deleted (a module
    // may go before the root closes).
    QPointer<Module> module;
    QString rootNameText;
    QString rootParentPath;

    QPixmap openFolderPixmap;
    QPixmap closedFolderPixmap;
    mutable ColumnLayout layout;
    QTimer *refreshTimer = nullptr;
    ListFolder *rootItem = nullptr;
    QTreeWidgetItem *anchorItem = nullptr;
    bool extendDown = true;
    bool dragging = false;
    bool ignoreMouse = true;
    QTimer *scrollTimer = nullptr;
    bool scrolling = false;
    bool rootOpen = false;
    int plainRowHeight = 0;
    quint64 sortPassId = 1;
    // What a refresh holds across deletions: the row noted by a folder's
    // refresh and the folders a tick refreshes.
    QTreeWidgetItem *notedRow = nullptr;
    QList<ListFolder *> tickFolders;
    quint64 listings = 0;
    std::function<timespec()> listingClock;

    friend class ListFolder;
};

#endif
