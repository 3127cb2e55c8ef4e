/*
 * A directory tree widget on QTreeWidget that does its own selection, keyboard and mouse handling,
 * column layout, sorted row insertion and periodic refresh, and hands file actions to an
 * ActionRunner. openRoot splits the root path, sizes rows, starts the 2.5 s refresh timer and
 * connects the module's menus; closeRoot undoes each of these and deletes the rows. Rows are
 * deleted only after rowAboutToBeDeleted, which clears anchorItem, notedRow, tickFolders entries
 * and rootItem when they point into the rows that go. Sort state lives in the header's sort
 * indicator, and every insertion and re-sort reads it from there.
 */
#include "tree/listview.h"

#include "common/globals.h"
#include "common/encoding.h"
#include "common/filesys.h"
#include "common/pathutil.h"
#include "common/pixmaps.h"
#include "common/textutil.h"
#include "modules/actionblock.h"
#include "modules/filetype.h"
#include "modules/module.h"
#include "tree/actionrunner.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>

#include <algorithm>

#include <fcntl.h>
#include <unistd.h>

namespace {

// A null row counts as a non-folder, so callers may pass currentItem() or rowAt() results
// unchecked.
bool isFolderRow(const QTreeWidgetItem *row)
{
    return row && row->type() == ListItem::FolderRowType;
}

} // namespace

ListView::ListView(QWidget *parent, const QString &columnText)
    : QTreeWidget(parent)
    , runner(new ActionRunner(this))
{
    setFrameStyle(QFrame::WinPanel | QFrame::Sunken);
    setAllColumnsShowFocus(true);
    setRootIsDecorated(true);
    // Selection, the current row, opening folders, dragging and the context
    // menu are the tree's own: Qt's handling of them stays out.
    setSelectionMode(QAbstractItemView::MultiSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setItemsExpandable(false);
    setExpandsOnDoubleClick(false);
    setAutoScroll(false);
    setDragDropMode(QAbstractItemView::NoDragDrop);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setContextMenuPolicy(Qt::PreventContextMenu);
    viewport()->setContextMenuPolicy(Qt::PreventContextMenu);
    setMouseTracking(false);
    viewport()->setMouseTracking(false);

    // Every column always exists in the header; a hidden column is a section of width 0 rather
    // than a removed one.
    setColumnCount(treeColumnCount);
    setHeaderLabels(columnTitles());
    QHeaderView *head = header();
    head->setMinimumSectionSize(0);
    head->setStretchLastSection(false);
    head->setSectionsMovable(false);
    head->setSectionResizeMode(QHeaderView::Interactive);
    head->setSectionsClickable(true);
    head->setSortIndicatorShown(true);
    head->setSortIndicator(NameColumn, Qt::AscendingOrder);
    // A double click on a divider would size the column to its contents.
    disconnect(head, &QHeaderView::sectionHandleDoubleClicked, this, nullptr);
    connect(head, &QHeaderView::sortIndicatorChanged, this,
            [this](int column, Qt::SortOrder order) {
                // Each re-sort starts a sort pass first, as openRoot and keepSorted also do before
                // rows move.
                beginSortPass();
                sortItems(column, order);
            });

    connect(this, &ListView::rowDoubleClicked, this, &ListView::launchDefaultAction);
    connect(runner, &ActionRunner::quorLaunched, this, &ListView::quorLaunched);

    // Texts that do not fit are cut off at the cell's edge, never shortened
    // with "..."; the default widths fit the usual texts in this font.
    setTextElideMode(Qt::ElideNone);
    // The focus frame margin plus one pixel is the padding fittingColumnWidths adds when it
    // measures the default widths.
    const int margin = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1;
    layout = ColumnLayout(fittingColumnWidths(fontMetrics(), margin));
    // Saved settings override the measured defaults; an empty text keeps the defaults.
    if (!columnText.isEmpty())
        ::readColumnSettings(columnText, layout);
    applyColumns();

    // Active colours are copied into the inactive and disabled groups, so selection and frame
    // colours stay the same whether the tree has focus or not; text is always black on white.
    QPalette colours = palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        for (QPalette::ColorRole role :
             {QPalette::Button, QPalette::Light, QPalette::Dark, QPalette::Mid, QPalette::Highlight,
              QPalette::HighlightedText})
            colours.setColor(group, role, colours.color(QPalette::Active, role));
        colours.setColor(group, QPalette::WindowText, Qt::black);
        colours.setColor(group, QPalette::Text, Qt::black);
        colours.setColor(group, QPalette::Base, Qt::white);
    }
    setPalette(colours);
    // Only a first value: openRoot recomputes it once the module's pictures are known.
    plainRowHeight = fontMetrics().height() + 2;
}

ListView::~ListView()
{
    closeRoot();
}

void ListView::applyColumns()
{
    // A hidden column keeps its stored width in layout and gets a one-space title, so showing it
    // again restores its last width.
    for (int i = 0; i < treeColumnCount; ++i) {
        if (layout.visible[i]) {
            headerItem()->setText(i, columnTitles().at(i));
            header()->resizeSection(i, layout.widths[i]);
        } else {
            headerItem()->setText(i, QStringLiteral(" "));
            header()->resizeSection(i, 0);
        }
    }
}

// Although const, this writes layout. A width of 0 means a hidden column and is skipped, so a
// column hidden at 120 pixels keeps 120 as its stored width.
void ListView::takeColumnWidths() const
{
    for (int i = 0; i < treeColumnCount; ++i) {
        const int width = header()->sectionSize(i);
        if (width > 0)
            layout.widths[i] = width;
    }
}

QString ListView::columnSettings() const
{
    // Widths dragged by the user are taken from the header before they are written out.
    takeColumnWidths();
    return columnSettingsText(layout);
}

void ListView::readColumnSettings(const QString &text)
{
    ::readColumnSettings(text, layout);
    applyColumns();
}

void ListView::toggleColumn(int column)
{
    // Ids outside the column range are ignored. Only layout changes here; the header is updated by
    // applyColumns when the dialog is accepted.
    if (column >= 0 && column < treeColumnCount)
        layout.visible[column] = !layout.visible[column];
}

void ListView::columnDialog()
{
    auto *dialog = new ColumnDialog(this);
    for (int i = 0; i < treeColumnCount; ++i) {
        const int width = header()->sectionSize(i);
        // Columns that currently have a width are ticked; a hidden column's box keeps whatever
        // state the dialog gave it.
        if (width > 0) {
            layout.widths[i] = width;
            dialog->box(i)->setChecked(true);
        }
        layout.visible[i] = dialog->box(i)->isChecked();
    }
    // The visibility before editing is kept, because each box click flips layout at once through
    // toggleColumn.
    const ColumnLayout shown = layout;
    connect(dialog->boxGroup(), &QButtonGroup::idClicked, this, &ListView::toggleColumn);

    // On accept the window is sized to the visible columns plus 21 pixels: widths 200, 80 and 120
    // make the window 421 wide.
    if (dialog->exec() == QDialog::Accepted) {
        int total = 0;
        for (int i = 0; i < treeColumnCount; ++i) {
            if (layout.visible[i])
                total += layout.widths[i];
        }
        applyColumns();
        QWidget *main = window();
        main->resize(total + 21, main->height());
    } else {
        // On cancel only visibility is restored; the widths taken from the header above stay.
        std::copy(std::begin(shown.visible), std::end(shown.visible), std::begin(layout.visible));
    }
    delete dialog;
}

int ListView::tallestNamePicture() const
{
    // The directory type is left out because folders draw the open and closed folder pictures
    // instead; types with no picture do not count.
    int tallest = qMax(openFolderPixmap.height(), closedFolderPixmap.height());
    if (module && pixmaps) {
        for (const FileType *type : module->types()) {
            if (type->name() == str.directoryType)
                continue;
            if (const QPixmap *picture = pixmaps->lookup(type->name()))
                tallest = qMax(tallest, picture->height());
        }
    }
    return tallest;
}

Module *ListView::rootModule() const
{
    return module;
}

void ListView::openRoot(QString root, Module *module)
{
    // The main window always closes a root before it opens another.
    if (rootOpen)
        closeRoot();
    // Variables are expanded in place before the path is made absolute.
    expandVariables(root);
    // Cleaned once, here: a last part "." or ".." would otherwise stay the
    // root row's name while its parent is taken clean, and a trailing "/"
    // would leave the root without a name.
    const QString absolute = absolutePath(root);
    root = absolute;
    // For "/home/u/docs" the parent path is "/home/u/" (kept with its slash) and the root name is
    // "docs"; findItem relies on the trailing slash when it strips the parent.
    const qsizetype slash = absolute.lastIndexOf(QLatin1Char('/'));
    rootParentPath = absolute.left(slash + 1);
    rootNameText = absolute.mid(slash + 1);
    this->module = module;
    if (pixmaps) {
        pixmaps->get(str.folderOpened, &openFolderPixmap);
        pixmaps->get(str.folderClosed, &closedFolderPixmap);
    }
    // The row must fit the tallest permission picture as well as the text.
    int textHeight = fontMetrics().height();
    if (module) {
        for (const QPixmap *picture :
             {&module->readablePixmap, &module->unreadablePixmap, &module->writablePixmap,
              &module->unwritablePixmap, &module->ownerWritablePixmap, &module->executablePixmap,
              &module->unexecutablePixmap})
            textHeight = qMax(textHeight, picture->height());
    }
    // For a 14-pixel font, 16-pixel permission pictures and 16-pixel name pictures, textHeight is
    // 16 and the row height is max(18, 20) = 20.
    plainRowHeight = qMax(textHeight + 2, tallestNamePicture() + 4);

    // The action menu answers right clicks only while a root is open; closeRoot disconnects it.
    connect(this, &ListView::rightButtonPressed, this, &ListView::launchActionMenu);
    refreshTimer = new QTimer(this);
    connect(refreshTimer, &QTimer::timeout, this, &ListView::refreshView);
    refreshTimer->start(2500);
    rootOpen = true;

    // The root's rows are inserted while createRoot runs, so the sort pass has to begin first.
    beginSortPass();
    rootItem = ListFolder::createRoot(this, root);

    // The module's type and drop-down menus send their actions to this tree until closeRoot
    // disconnects them.
    if (module) {
        module->connectTypeMenus(this, &ListView::fileTypeActions);
        module->connectDropDownMenus(this, &ListView::dropDownActions);
    }
}

void ListView::closeRoot()
{
    // Closing twice does nothing, so the destructor can call this after the main window already
    // has.
    if (!rootOpen)
        return;
    // Running actions end here as at the end of their runs: their rows go.
    // Without the module (deleted before this) its actions went with it.
    runner->rootClosing(!module);
    // Deleting the timer stops further refreshes, which would otherwise walk rows about to go.
    delete refreshTimer;
    refreshTimer = nullptr;
    stopAutoScroll();
    if (dragging) {
        dragging = false;
        window()->setCursor(Qt::ArrowCursor);
    }

    disconnect(this, &ListView::rightButtonPressed, this, &ListView::launchActionMenu);
    if (module) {
        // The module may stay (a test may open it again): its menus must not
        // reach this tree twice.
        const QList<ActionBlock *> blocks = module->dropDowns() + module->typeMenus();
        for (ActionBlock *block : std::as_const(blocks))
            disconnect(block, &ActionBlock::action, this, nullptr);
    }

    // Deleting the root row removes the whole tree; anchorItem is cleared by hand as well.
    delete rootItem;
    rootItem = nullptr;
    anchorItem = nullptr;
    module = nullptr;
    rootParentPath.clear();
    rootNameText.clear();
    // The folder pictures are dropped so the next openRoot fetches them again for its own pixmap
    // set.
    openFolderPixmap = QPixmap();
    closedFolderPixmap = QPixmap();
    rootOpen = false;
}

QString ListView::openFolderList() const
{
    // Empty when no root is open.
    return rootItem ? rootItem->openFolderList() : QString();
}

void ListView::openFolders(const QString &list)
{
    // The list holds one path per line; reading stops at the first empty line, and paths that are
    // not found or are not folders are skipped.
    if (!rootOpen || list.isEmpty())
        return;
    QString rest = list;
    for (;;) {
        const QString line = nextToken(rest, u"\n", u"\n\n");
        if (line.isEmpty())
            break;
        if (ListFolder *folder = ListItem::folderFromRow(findItem(line)))
            folder->setOpen(true);
    }
}

ListItem *ListView::findItem(const QString &path) const
{
    if (path.isEmpty() || !rootOpen)
        return nullptr;
    // A path that does not exist as given is taken relative to the root's parent, so "docs/a.txt"
    // under parent "/home/u/" becomes "/home/u/docs/a.txt".
    const QString located = pathExists(path) ? path : rootParentPath + path;
    QString rest = absolutePath(located);
    // The parent path itself, with or without its trailing slash, maps to the root row.
    if (rest == rootParentPath || rest + QLatin1Char('/') == rootParentPath)
        return rootItem;
    if (!rest.startsWith(rootParentPath))
        return nullptr;
    // After stripping, "/home/u/docs/a.txt" leaves "docs/a.txt"; the next line drops "docs" and
    // the loop looks up "a.txt" among the root's children.
    rest.remove(0, rootParentPath.size());
    // The first component stands for the root folder.
    nextToken(rest, u"/", u"\n");
    ListItem *row = rootItem;
    while (!rest.isEmpty() && row) {
        ListFolder *folder = ListItem::folderFromRow(row);
        if (!folder)
            break;
        const QString component = nextToken(rest, u"/", u"\n");
        row = folder->findChild(component);
    }
    // The search stops at a missing component or at a non-folder that still has components left;
    // only a fully used path returns a row.
    return rest.isEmpty() ? row : nullptr;
}

QTreeWidgetItem *ListView::rowAt(int y) const
{
    // Any column with a width finds the row; x plays no part.
    const QHeaderView *head = header();
    // The first visible column in visual order that is not scrolled wholly off the left edge is
    // used; its x is clamped to 0 so a partly scrolled column still hits.
    for (int visual = 0; visual < head->count(); ++visual) {
        const int logical = head->logicalIndex(visual);
        const int width = head->sectionSize(logical);
        if (head->isSectionHidden(logical) || width <= 0)
            continue;
        const int x = head->sectionViewportPosition(logical);
        if (x + width <= 0)
            continue;
        return itemAt(QPoint(qMax(x, 0), y));
    }
    // Every column is hidden: walk the rows.
    for (QTreeWidgetItem *row = topLevelItem(0); row; row = itemBelow(row)) {
        const QRect rect = visualItemRect(row);
        if (y >= rect.top() && y < rect.top() + rect.height())
            return row;
        if (rect.top() > y)
            break;
    }
    return nullptr;
}

QList<ListItem *> ListView::selectedRows() const
{
    QList<ListItem *> rows;
    // Rows are collected in display order; itemBelow skips children of closed folders, so selected
    // rows inside them are not returned, nor are rows that are not ListItems.
    for (QTreeWidgetItem *row = topLevelItem(0); row; row = itemBelow(row)) {
        if (row->isSelected()) {
            if (ListItem *item = ListItem::fromRow(row))
                rows.append(item);
        }
    }
    return rows;
}

ListItem *ListView::nextSelectedBelow(QTreeWidgetItem *row) const
{
    if (!row)
        return nullptr;
    // The search starts strictly below row and, like selectedRows, sees only shown rows.
    for (QTreeWidgetItem *below = itemBelow(row); below; below = itemBelow(below)) {
        if (below->isSelected()) {
            if (ListItem *item = ListItem::fromRow(below))
                return item;
        }
    }
    return nullptr;
}

void ListView::setCurrentRow(QTreeWidgetItem *row)
{
    // NoUpdate moves the current row without touching the selection; a null row clears the current
    // index.
    selectionModel()->setCurrentIndex(row ? indexFromItem(row) : QModelIndex(),
                                      QItemSelectionModel::NoUpdate);
}

bool ListView::isRowShown(const QTreeWidgetItem *row) const
{
    // A top-level row is always shown; a null row never is.
    for (const QTreeWidgetItem *up = row ? row->parent() : nullptr; up; up = up->parent()) {
        if (!up->isExpanded())
            return false;
    }
    return row != nullptr;
}

QTreeWidgetItem *ListView::rowAbove(QTreeWidgetItem *row) const
{
    if (!row)
        return nullptr;
    // Worked from the tree rather than the view: the first child's row above is its parent, and
    // the top row's is null.
    QTreeWidgetItem *parent = row->parent();
    const int index = parent ? parent->indexOfChild(row) : indexOfTopLevelItem(row);
    if (index <= 0)
        return parent;
    QTreeWidgetItem *above = parent ? parent->child(index - 1) : topLevelItem(index - 1);
    // The row drawn above is the deepest last child of the previous sibling, descending only
    // through open folders.
    while (above->isExpanded() && above->childCount() > 0)
        above = above->child(above->childCount() - 1);
    return above;
}

bool ListView::goesWithRow(const QTreeWidgetItem *item, const QTreeWidgetItem *row,
                           bool childrenOnly)
{
    // With childrenOnly the row itself does not count, only its descendants.
    if (!item || (childrenOnly && item == row))
        return false;
    for (const QTreeWidgetItem *up = item; up; up = up->parent()) {
        if (up == row)
            return true;
    }
    return false;
}

void ListView::rowAboutToBeDeleted(QTreeWidgetItem *row, bool childrenOnly)
{
    auto goes = [row, childrenOnly](const QTreeWidgetItem *item) {
        return goesWithRow(item, row, childrenOnly);
    };
    if (goes(anchorItem))
        anchorItem = nullptr;
    if (goes(notedRow))
        notedRow = nullptr;
    // Entries are set to null rather than removed, so refreshView's index loop over tickFolders
    // stays valid while folders refresh.
    for (ListFolder *&folder : tickFolders) {
        if (goes(folder))
            folder = nullptr;
    }
    // The folder's rows change other than by a listing.
    if (ListFolder *holder = childrenOnly
                ? ListItem::folderFromRow(row)
                : (ListItem::fromRow(row) ? ListItem::folderFromRow(row->parent()) : nullptr))
        holder->forgetListing();
    runner->rowAboutToBeDeleted(row, childrenOnly);
    // The root pointer is cleared only when the root row itself goes, not when only its children
    // do.
    if (!childrenOnly && row == rootItem)
        rootItem = nullptr;
}

void ListView::deleteChildRows(QTreeWidgetItem *folder)
{
    if (!folder || folder->childCount() == 0)
        return;
    // The pointers into the children are cleared before the rows are detached and deleted.
    rowAboutToBeDeleted(folder, true);
    const QList<QTreeWidgetItem *> rows = folder->takeChildren();
    qDeleteAll(rows);
}

int ListView::sortColumnNow() const
{
    // The header's sort indicator is the only record of the sort column and order.
    return header()->sortIndicatorSection();
}

Qt::SortOrder ListView::sortOrderNow() const
{
    return header()->sortIndicatorOrder();
}

bool ListView::sortsBefore(const QTreeWidgetItem *a, const QTreeWidgetItem *b) const
{
    const int column = sortColumnNow();
    auto less = [column](const QTreeWidgetItem *x, const QTreeWidgetItem *y) {
        // The comparison is chosen by the first row's type: ListItem rows compare by column, other
        // rows use QTreeWidgetItem's own ordering.
        if (x->type() == ListItem::FileRowType || x->type() == ListItem::FolderRowType)
            return static_cast<const ListItem *>(x)->sortsBefore(*y, column);
        return *x < *y;
    };
    // Descending order swaps the arguments rather than negating, so equal rows never sort before
    // each other in either order.
    return sortOrderNow() == Qt::AscendingOrder ? less(a, b) : less(b, a);
}

void ListView::insertRows(QTreeWidgetItem *parent, QList<QTreeWidgetItem *> rows)
{
    if (!parent || rows.isEmpty())
        return;
    if (ListFolder *folder = ListItem::folderFromRow(parent))
        folder->forgetListing();
    // An empty folder gets all rows at once after a stable sort, so equal rows keep the order they
    // were given.
    if (parent->childCount() == 0) {
        std::stable_sort(rows.begin(), rows.end(),
                         [this](const QTreeWidgetItem *a, const QTreeWidgetItem *b) {
                             return sortsBefore(a, b);
                         });
        parent->insertChildren(0, rows);
        return;
    }
    for (QTreeWidgetItem *row : std::as_const(rows)) {
        // After the last row that does not sort after it.
        int low = 0;
        int high = parent->childCount();
        // An upper-bound binary search: for children [a, c, c2] with c and c2 equal, a new c'
        // compares not-before c at index 1 and not-before c2 at index 2, and lands at index 3
        // after the equal rows.
        while (low < high) {
            const int middle = low + (high - low) / 2;
            if (sortsBefore(row, parent->child(middle)))
                high = middle;
            else
                low = middle + 1;
        }
        parent->insertChild(low, row);
    }
}

void ListView::keepSorted(QTreeWidgetItem *row)
{
    QTreeWidgetItem *parent = row ? row->parent() : nullptr;
    // Top-level rows have no parent to sort within and are left where they are.
    if (!parent)
        return;
    beginSortPass();
    const int index = parent->indexOfChild(row);
    QTreeWidgetItem *before = index > 0 ? parent->child(index - 1) : nullptr;
    QTreeWidgetItem *after = index + 1 < parent->childCount() ? parent->child(index + 1) : nullptr;
    // Only the two neighbours are checked; the whole folder is re-sorted just when the row is out
    // of order with one of them.
    if ((before && sortsBefore(row, before)) || (after && sortsBefore(after, row)))
        parent->sortChildren(sortColumnNow(), sortOrderNow());
}

timespec ListView::listingTime() const
{
    // A clock set by the caller replaces the real-time clock, so listing times can be fixed from
    // outside.
    if (listingClock)
        return listingClock();
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return now;
}

int ListView::heightOfRow(QTreeWidgetItem *row) const
{
    // ListItem rows report their own height; other rows use the height the view draws them at.
    if (const ListItem *item = ListItem::fromRow(row))
        return item->rowHeight();
    return visualItemRect(row).height();
}

void ListView::refreshView()
{
    // Refreshing pauses while a name is being edited and while the application has no active
    // window.
    if (!rootOpen || runner->isEditing() || !QApplication::activeWindow())
        return;
    QTreeWidgetItem *row = rowAt(0);
    if (!row)
        return;
    const int bottom = viewport()->height();
    // The walk starts at the row at the top of the viewport and stops once the summed row heights
    // pass the bottom, so only rows on screen are refreshed.
    int y = visualItemRect(row).top();

    // Each folder is refreshed before its parent, whose refresh may delete it.
    tickFolders.clear();
    auto collect = [this](QTreeWidgetItem *walked) {
        QTreeWidgetItem *parent = walked->parent();
        if (!parent) {
            ListFolder *root = ListItem::folderFromRow(walked);
            // The root folder is refreshed only when its row is the first top-level row.
            if (root && walked == topLevelItem(0) && !tickFolders.contains(root))
                tickFolders.append(root);
            return;
        }
        ListFolder *folder = ListItem::folderFromRow(parent);
        if (!folder || tickFolders.contains(folder))
            return;
        ListFolder *grand = ListItem::folderFromRow(parent->parent());
        // A folder goes in just before its grandparent's entry: rows in /r/a and /r/a/b give [r],
        // then [a, r], then [b, a, r].
        const qsizetype at = grand ? tickFolders.indexOf(grand) : -1;
        if (at >= 0)
            tickFolders.insert(at, folder);
        else
            tickFolders.append(folder);
    };

    // The rows' folders are opened once each, so that every entry is looked
    // up by its name alone.
    QTreeWidgetItem *openedFolder = nullptr;
    int folderFd = -1;
    QList<ListItem *> changed;
    for (;;) {
        ListItem *item = ListItem::fromRow(row);
        if (item && !item->isFolder()) {
            // Consecutive rows in one folder share a single O_PATH handle; a new handle is opened
            // when the parent changes.
            if (row->parent() != openedFolder) {
                if (folderFd >= 0)
                    ::close(folderFd);
                openedFolder = row->parent();
                const ListFolder *folder = ListItem::folderFromRow(openedFolder);
                folderFd = folder ? ::open(toBytes(folder->fullPath()).constData(),
                                           O_PATH | O_DIRECTORY | O_CLOEXEC)
                                  : -1;
            }
            // When the folder could not be opened, the entry is refreshed by its full path
            // instead.
            if (folderFd >= 0 ? item->refreshInfoIn(folderFd) : item->refreshInfo())
                changed.append(item);
        }
        collect(row);
        QTreeWidgetItem *next = itemBelow(row);
        if (!next)
            break;
        y += heightOfRow(row);
        if (y > bottom)
            break;
        row = next;
    }
    if (folderFd >= 0)
        ::close(folderFd);
    // Re-sorting waits until the walk is over, since moving rows during it would disturb
    // itemBelow.
    for (ListItem *item : std::as_const(changed))
        keepSorted(item);
    // A folder's refresh may delete other folders in the list; rowAboutToBeDeleted nulls their
    // entries, which are skipped here.
    for (qsizetype i = 0; i < tickFolders.size(); ++i) {
        if (ListFolder *folder = tickFolders.at(i))
            folder->refresh();
    }
    tickFolders.clear();
}

void ListView::scrollUp()
{
    // Ten pixels per tick, as both scroll modes are per pixel.
    verticalScrollBar()->setValue(verticalScrollBar()->value() - 10);
}

void ListView::scrollDown()
{
    verticalScrollBar()->setValue(verticalScrollBar()->value() + 10);
}

void ListView::stopAutoScroll()
{
    scrolling = false;
    // This works when no auto-scroll is running, since deleting a null pointer does nothing.
    delete scrollTimer;
    scrollTimer = nullptr;
}

void ListView::deselectShownFolders()
{
    const QList<QTreeWidgetItem *> selected = selectedItems();
    for (QTreeWidgetItem *row : selected) {
        // Folders never join a multi-row selection; only folders shown on screen are deselected,
        // those inside closed folders keep their state.
        if (isFolderRow(row) && isRowShown(row))
            row->setSelected(false);
    }
}

void ListView::extendRange(QTreeWidgetItem *prev, QTreeWidgetItem *now, bool down)
{
    // The first Shift move fixes the anchor and direction and starts a new range from the anchor.
    if (!anchorItem) {
        anchorItem = prev;
        extendDown = down;
        deselectShownFolders();
        prev->setSelected(!isFolderRow(prev));
    }
    // With the anchor at row 3 going down and rows 4 and 5 selected, Up from 5 to 4 deselects 5;
    // Up from 4 to 3 deselects 4, flips the direction and keeps 3 selected; the next Up then
    // selects 2.
    if (down == extendDown) {
        if (!isFolderRow(now))
            now->setSelected(true);
    } else if (now == anchorItem) {
        extendDown = !extendDown;
        prev->setSelected(false);
        if (!isFolderRow(anchorItem))
            anchorItem->setSelected(true);
    } else {
        prev->setSelected(false);
    }
}

bool ListView::event(QEvent *event)
{
    // Tab is one of the tree's keys, not a focus move.
    if (event->type() == QEvent::KeyPress && rootOpen
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Tab) {
        keyPressEvent(static_cast<QKeyEvent *>(event));
        return true;
    }
    return QTreeWidget::event(event);
}

void ListView::keyPressEvent(QKeyEvent *event)
{
    if (!rootOpen) {
        event->ignore();
        return;
    }
    // Keys are accepted by default and only unknown keys are passed on; while a name is edited
    // they are swallowed here.
    event->accept();
    if (runner->isEditing())
        return;
    QTreeWidgetItem *prev = currentItem();
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    const bool control = event->modifiers() & Qt::ControlModifier;
    // Any key without Shift ends a range, so the next Shift move starts a fresh one.
    if (!shift)
        anchorItem = nullptr;

    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down: {
        if (!prev)
            break;
        const bool down = event->key() == Qt::Key_Down;
        if (QTreeWidgetItem *next = down ? itemBelow(prev) : itemAbove(prev)) {
            setCurrentRow(next);
            if (shift)
                extendRange(prev, next, down);
        }
        if (QTreeWidgetItem *now = currentItem())
            scrollToItem(now);
        break;
    }
    case Qt::Key_Space:
        if (!prev)
            break;
        // A folder, or a file without Ctrl, becomes the only selected row; Ctrl+Space toggles a
        // file and drops shown folders from the selection.
        if (isFolderRow(prev) || !control) {
            clearSelection();
            prev->setSelected(true);
        } else {
            prev->setSelected(!prev->isSelected());
            deselectShownFolders();
        }
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (!prev)
            break;
        // Enter opens or closes a folder and selects it alone; on a file it runs the default
        // action, keeping other selections when Ctrl or Shift is held.
        if (ListFolder *folder = ListItem::folderFromRow(prev)) {
            clearSelection();
            folder->setSelected(true);
            folder->setOpen(!folder->isOpen());
        } else {
            if (!control && !shift)
                clearSelection();
            prev->setSelected(true);
            launchDefaultAction(prev);
        }
        break;
    case Qt::Key_Right: {
        if (!prev)
            break;
        if (isFolderRow(prev) || (!control && !shift))
            clearSelection();
        prev->setSelected(true);
        // The menu opens at the middle of the name column at the top of the current row, as a
        // right click there would.
        const QPoint point(header()->sectionSize(NameColumn) / 2, visualItemRect(prev).top());
        launchActionMenu(prev, viewport()->mapToGlobal(point), 0);
        break;
    }
    case Qt::Key_Tab:
        // Tab moves the selected rows onto the current row, as a drag dropped there does.
        if (prev)
            moveSelectedTo(prev);
        break;
    default:
        event->ignore();
        break;
    }
}

void ListView::mousePressEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    QTreeWidgetItem *row = rowAt(pos.y());
    // A click during a rename cancels it; a click on the row being named is used up entirely.
    if (runner->isEditing()) {
        const bool onPlaceholder = row && row == runner->placeholderRow();
        runner->cancelRename();
        if (onPlaceholder) {
            ignoreMouse = true;
            return;
        }
    }
    if (!row) {
        // A press on empty space makes the move and release that follow do nothing.
        ignoreMouse = true;
        return;
    }
    ignoreMouse = false;
    anchorItem = nullptr;

    const bool right = event->button() == Qt::RightButton;
    // Shift or Ctrl on a folder is ignored, including any right-button menu.
    if (event->modifiers() & Qt::ShiftModifier) {
        if (isFolderRow(row))
            return;
        deselectShownFolders();
        if (QTreeWidgetItem *current = currentItem()) {
            const bool down = visualItemRect(row).top() > visualItemRect(current).top();
            // Every row from the current row towards the clicked one in display order is selected,
            // folders excepted, and the current row follows the walk.
            for (QTreeWidgetItem *walked = current; walked && walked != row;
                 walked = down ? itemBelow(walked) : itemAbove(walked)) {
                walked->setSelected(!isFolderRow(walked));
                setCurrentRow(walked);
            }
        }
        row->setSelected(true);
        setCurrentRow(row);
    } else if (event->modifiers() & Qt::ControlModifier) {
        if (isFolderRow(row))
            return;
        deselectShownFolders();
        // A right click never deselects, so the menu then acts on the clicked row.
        if (!row->isSelected())
            row->setSelected(true);
        else if (!right)
            row->setSelected(false);
        setCurrentRow(row);
    } else {
        clearSelection();
        row->setSelected(true);
        setCurrentRow(row);
    }
    // While a root is open this signal opens the action menu.
    if (right)
        Q_EMIT rightButtonPressed(row, event->globalPosition().toPoint(), 0);
}

void ListView::mouseMoveEvent(QMouseEvent *event)
{
    // Moves without a button are no drags.
    if (ignoreMouse || event->buttons() == Qt::NoButton)
        return;
    const QPoint pos = event->position().toPoint();
    QTreeWidgetItem *current = currentItem();
    // A drag starts once the pointer leaves the current row with a button held, and the cursor
    // shows the row's name picture.
    if (!dragging && current && rowAt(pos.y()) != current) {
        dragging = true;
        current->setSelected(true);
        window()->setCursor(
                dragCursor(current->data(NameColumn, Qt::DecorationRole).value<QPixmap>()));
    }
    auto startScroll = [this](void (ListView::*step)()) {
        // The flag keeps a second timer from starting while the pointer stays outside the
        // viewport.
        if (scrolling)
            return;
        scrolling = true;
        scrollTimer = new QTimer(this);
        connect(scrollTimer, &QTimer::timeout, this, step);
        scrollTimer->start(50);
    };
    // Above or below the viewport scrolls every 50 ms; coming back inside stops it.
    if (pos.y() < 0)
        startScroll(&ListView::scrollUp);
    else if (pos.y() > viewport()->height())
        startScroll(&ListView::scrollDown);
    else if (scrolling)
        stopAutoScroll();
}

void ListView::mouseReleaseEvent(QMouseEvent *event)
{
    if (ignoreMouse)
        return;
    if (scrolling)
        stopAutoScroll();
    const QPoint pos = event->position().toPoint();
    QTreeWidgetItem *row = rowAt(pos.y());
    if (dragging) {
        dragging = false;
        // A drop is taken only on a row within the viewport's width; anywhere else it beeps and
        // nothing moves.
        if (row && pos.x() >= 0 && pos.x() <= viewport()->width())
            moveSelectedTo(row);
        else
            QApplication::beep();
        window()->setCursor(Qt::ArrowCursor);
    }
    anchorItem = nullptr;
    // The row is looked up again for the signal, after any move done by the drop.
    if (event->button() == Qt::RightButton)
        Q_EMIT rightButtonClicked(rowAt(pos.y()), event->globalPosition().toPoint(), 0);
}

void ListView::mouseDoubleClickEvent(QMouseEvent *event)
{
    QTreeWidgetItem *row = rowAt(event->position().toPoint().y());
    if (!row)
        return;
    anchorItem = nullptr;
    // A double click toggles a folder and also emits rowDoubleClicked, which the constructor
    // connects to launchDefaultAction.
    if (ListFolder *folder = ListItem::folderFromRow(row))
        folder->setOpen(!folder->isOpen());
    Q_EMIT rowDoubleClicked(row);
    // The release that follows the double click is ignored.
    ignoreMouse = true;
}

void ListView::resizeEvent(QResizeEvent *event)
{
    QTreeWidget::resizeEvent(event);
    // The whole viewport is repainted after a resize.
    viewport()->update();
}

void ListView::focusInEvent(QFocusEvent *event)
{
    // Qt's item view would make the first row current on focus.
    QWidget::focusInEvent(event);
    // The viewport is repainted so the current row's look follows the focus.
    viewport()->update();
}

// The action runner's members.

const RunnerVariables &ListView::runnerVariables() const
{
    // Everything below forwards to the runner, which holds the action, editing and placeholder
    // state.
    return runner->variables();
}

Action *ListView::runningAction() const
{
    return runner->runningAction();
}

ListItem *ListView::runnerItem() const
{
    return runner->item();
}

void ListView::setRunnerItem(ListItem *item)
{
    runner->setItem(item);
}

QTreeWidgetItem *ListView::placeholderRow() const
{
    return runner->placeholderRow();
}

void ListView::setPlaceholderRow(QTreeWidgetItem *row)
{
    runner->setPlaceholderRow(row);
}

bool ListView::isEditing() const
{
    return runner->isEditing();
}

QLineEdit *ListView::inlineEditor() const
{
    return runner->nameEditor();
}

void ListView::moveSelectedTo(QTreeWidgetItem *target)
{
    runner->moveSelectedTo(target);
}

bool ListView::runBuiltin(const QString &written)
{
    return runner->runBuiltin(written);
}

void ListView::startInlineEdit(QTreeWidgetItem *row, void (ListView::*onReturn)())
{
    // The member pointer is wrapped in a callable that the runner calls on this tree when Return
    // ends the edit.
    runner->startInlineEdit(row, [this, onReturn] { (this->*onReturn)(); });
}

void ListView::openInEditor(const QString &folder, const QString &fileName)
{
    runner->openInEditor(folder, fileName);
}

void ListView::fileTypeActions(Action *action)
{
    runner->fileTypeActions(action);
}

void ListView::dropDownActions(Action *action)
{
    runner->dropDownActions(action);
}

void ListView::launchActionMenu(QTreeWidgetItem *, const QPoint &point, int index)
{
    // The row argument is not used; the runner works from its own state and the selection.
    runner->launchActionMenu(point, index);
}

void ListView::launchDefaultAction(QTreeWidgetItem *item)
{
    // Connected in the constructor to rowDoubleClicked, and called by Enter on a file row.
    runner->launchDefaultAction(item);
}

bool ListView::containsBuiltin(Action *action)
{
    return runner->containsBuiltin(action);
}

void ListView::cancelRename()
{
    // Also called from mousePressEvent through the runner when a click lands during an edit.
    runner->cancelRename();
}

void ListView::processVariables()
{
    runner->processVariables();
}

void ListView::processAction()
{
    runner->processAction();
}

void ListView::continueAction()
{
    runner->continueAction();
}

void ListView::newFile()
{
    // Like newFolder and renameFile, this leaves the work, including any inline edit, to the
    // runner.
    runner->newFile();
}

void ListView::newFolder()
{
    runner->newFolder();
}

void ListView::renameFile()
{
    runner->renameFile();
}
