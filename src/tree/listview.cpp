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
#include "navigator/navpreferences.h"
#include "navigator/navshell.h"

#include <QApplication>
#include <QBitmap>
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

QImage blankCursorImage()
{
    QImage image(32, 32, QImage::Format_Mono);
    image.setColorCount(2);
    image.setColor(0, qRgb(255, 255, 255));
    image.setColor(1, qRgb(0, 0, 0));
    image.fill(0);
    return image;
}

void setCursorBit(QImage &image, int x, int y)
{
    if (x >= 0 && y >= 0 && x < 32 && y < 32)
        image.setPixel(x, y, 1);
}

bool isFolderRow(const QTreeWidgetItem *row)
{
    return row && row->type() == ListItem::FolderRowType;
}

} // namespace

DragCursorImages dragCursorImages(const QPixmap &picture)
{
    DragCursorImages result{blankCursorImage(), blankCursorImage()};
    if (!picture.isNull()) {
        const QImage image = picture.toImage().convertToFormat(QImage::Format_ARGB32);
        const int x0 = 16 - image.width() / 2;
        const int y0 = 16 - image.height() / 2;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QRgb pixel = image.pixel(x, y);
                if (qRed(pixel) + qGreen(pixel) + qBlue(pixel) <= 376)
                    setCursorBit(result.bits, x + x0, y + y0);
            }
        }
        if (picture.hasAlphaChannel()) {
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < image.width(); ++x) {
                    if (qAlpha(image.pixel(x, y)) >= 128)
                        setCursorBit(result.mask, x + x0, y + y0);
                }
            }
        } else {
            result.mask = result.bits;
        }
        return result;
    }
    // A page: its outline and three lines of text.
    for (int x = 10; x <= 21; ++x) {
        setCursorBit(result.bits, x, 8);
        setCursorBit(result.bits, x, 23);
    }
    for (int y = 8; y <= 23; ++y) {
        setCursorBit(result.bits, 10, y);
        setCursorBit(result.bits, 21, y);
    }
    for (int line : {12, 15, 18}) {
        for (int x = 12; x <= 18; ++x)
            setCursorBit(result.bits, x, line);
    }
    for (int x = 9; x <= 22; ++x) {
        for (int y = 7; y <= 24; ++y)
            setCursorBit(result.mask, x, y);
    }
    return result;
}

QCursor dragCursor(const QPixmap &picture)
{
    const DragCursorImages images = dragCursorImages(picture);
    return QCursor(QBitmap::fromImage(images.bits), QBitmap::fromImage(images.mask));
}

ListView::ListView(QWidget *parent, Project *project, CaptureDialog *capture,
                   NavPreferences *preferences)
    : QTreeWidget(parent)
    , captureDialog(capture)
    , preferences(preferences)
    , project(project)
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
                beginSortPass();
                sortItems(column, order);
            });

    connect(this, &ListView::rowDoubleClicked, this, &ListView::launchDefaultAction);
    // Editor windows opened from the tree close when the navigator exits.
    if (NavShell::shell())
        connect(this, SIGNAL(quorLaunched(QuorShell *)), NavShell::shell(),
                SLOT(quorLaunched(QuorShell *)));

    // Texts that do not fit are cut off at the cell's edge, never shortened
    // with "..."; the default widths fit the usual texts in this font.
    setTextElideMode(Qt::ElideNone);
    const int margin = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1;
    layout = ColumnLayout(fittingColumnWidths(fontMetrics(), margin));
    if (preferences && !preferences->columnText.isEmpty())
        ::readColumnSettings(preferences->columnText, layout);
    applyColumns();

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
    plainRowHeight = fontMetrics().height() + 2;
}

ListView::~ListView()
{
    closeRoot();
}

void ListView::applyColumns()
{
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
    if (column >= 0 && column < treeColumnCount)
        layout.visible[column] = !layout.visible[column];
}

void ListView::columnDialog()
{
    auto *dialog = new ColumnDialog(this);
    for (int i = 0; i < treeColumnCount; ++i) {
        const int width = header()->sectionSize(i);
        if (width > 0) {
            layout.widths[i] = width;
            dialog->box(i)->setChecked(true);
        }
        layout.visible[i] = dialog->box(i)->isChecked();
    }
    const ColumnLayout shown = layout;
    connect(dialog->boxGroup(), &QButtonGroup::idClicked, this, &ListView::toggleColumn);

    if (dialog->exec() == QDialog::Accepted) {
        int total = 0;
        for (int i = 0; i < treeColumnCount; ++i) {
            if (layout.visible[i])
                total += layout.widths[i];
        }
        applyColumns();
        QWidget *window = mainWindow();
        window->resize(total + 21, window->height());
    } else {
        std::copy(std::begin(shown.visible), std::end(shown.visible), std::begin(layout.visible));
    }
    delete dialog;
}

QWidget *ListView::mainWindow() const
{
    if (NavShell *shell = NavShell::shell())
        return shell;
    return window();
}

void ListView::openRoot(QString root, Module *module, NavPreferences *preferences)
{
    // The main window always closes a root before it opens another.
    if (rootOpen)
        closeRoot();
    expandVariables(root);
    // Cleaned once, here: a last part "." or ".." would otherwise stay the
    // root row's name while its parent is taken clean, and a trailing "/"
    // would leave the root without a name.
    const QString absolute = absolutePath(root);
    root = absolute;
    const qsizetype slash = absolute.lastIndexOf(QLatin1Char('/'));
    rootParentPath = absolute.left(slash + 1);
    rootNameText = absolute.mid(slash + 1);
    this->preferences = preferences;
    this->module = module;
    moduleAlive = module;
    if (pixmaps) {
        pixmaps->get(str.folderOpened, &openFolderPixmap);
        pixmaps->get(str.folderClosed, &closedFolderPixmap);
    }
    int textHeight = fontMetrics().height();
    if (module) {
        for (const QPixmap *picture :
             {&module->readablePixmap, &module->unreadablePixmap, &module->writablePixmap,
              &module->unwritablePixmap, &module->ownerWritablePixmap, &module->executablePixmap,
              &module->unexecutablePixmap})
            textHeight = qMax(textHeight, picture->height());
    }
    plainRowHeight = textHeight + 2;

    connect(this, &ListView::rightButtonPressed, this, &ListView::launchActionMenu);
    refreshTimer = new QTimer(this);
    connect(refreshTimer, &QTimer::timeout, this, &ListView::refreshView);
    refreshTimer->start(2500);
    rootOpen = true;

    beginSortPass();
    rootItem = ListFolder::createRoot(this, root);

    if (module) {
        module->connectTypeMenus(this, SLOT(fileTypeActions(Action *)));
        module->connectDropDownMenus(this, SLOT(dropDownActions(Action *)));
    }
}

void ListView::closeRoot()
{
    if (!rootOpen)
        return;
    if (editing)
        cancelRename();
    // A stepping action ends here as at the end of its run: its rows go. An
    // action of a module deleted before this went with it.
    if (module && !moduleAlive)
        currentAction = nullptr;
    endRun();
    delete refreshTimer;
    refreshTimer = nullptr;
    stopAutoScroll();
    if (dragging) {
        dragging = false;
        mainWindow()->setCursor(Qt::ArrowCursor);
    }

    disconnect(this, &ListView::rightButtonPressed, this, &ListView::launchActionMenu);
    if (module && moduleAlive) {
        // The module may stay (a test may open it again): its menus must not
        // reach this tree twice.
        QList<ActionBlock *> blocks = module->dropDowns();
        if (module->commonType())
            blocks.append(module->commonType()->actionBlock());
        for (FileType *type : module->types())
            blocks.append(type->actionBlock());
        for (ActionBlock *block : std::as_const(blocks))
            disconnect(block, SIGNAL(action(Action *)), this, nullptr);
    }

    delete rootItem;
    rootItem = nullptr;
    anchorItem = nullptr;
    preferences = nullptr;
    module = nullptr;
    moduleAlive = nullptr;
    rootParentPath.clear();
    rootNameText.clear();
    openFolderPixmap = QPixmap();
    closedFolderPixmap = QPixmap();
    rootOpen = false;
}

QString ListView::openFolderList() const
{
    return rootItem ? rootItem->openFolderList() : QString();
}

void ListView::openFolders(const QString &list)
{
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
    const QString located = pathExists(path) ? path : rootParentPath + path;
    QString rest = absolutePath(located);
    if (rest == rootParentPath || rest + QLatin1Char('/') == rootParentPath)
        return rootItem;
    if (!rest.startsWith(rootParentPath))
        return nullptr;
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
    return rest.isEmpty() ? row : nullptr;
}

QTreeWidgetItem *ListView::rowAt(int y) const
{
    // Any column with a width finds the row; x plays no part.
    const QHeaderView *head = header();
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
    selectionModel()->setCurrentIndex(row ? indexFromItem(row) : QModelIndex(),
                                      QItemSelectionModel::NoUpdate);
}

bool ListView::isRowShown(const QTreeWidgetItem *row) const
{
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
    QTreeWidgetItem *parent = row->parent();
    const int index = parent ? parent->indexOfChild(row) : indexOfTopLevelItem(row);
    if (index <= 0)
        return parent;
    QTreeWidgetItem *above = parent ? parent->child(index - 1) : topLevelItem(index - 1);
    while (above->isExpanded() && above->childCount() > 0)
        above = above->child(above->childCount() - 1);
    return above;
}

void ListView::rowAboutToBeDeleted(QTreeWidgetItem *row, bool childrenOnly)
{
    auto goes = [row, childrenOnly](const QTreeWidgetItem *item) {
        if (!item || (childrenOnly && item == row))
            return false;
        for (const QTreeWidgetItem *up = item; up; up = up->parent()) {
            if (up == row)
                return true;
        }
        return false;
    };
    if (goes(anchorItem))
        anchorItem = nullptr;
    if (goes(placeholderItem))
        placeholderItem = nullptr;
    if (goes(notedRow))
        notedRow = nullptr;
    for (ListFolder *&folder : tickFolders) {
        if (goes(folder))
            folder = nullptr;
    }
    if (goes(runnerRow)) {
        // As "$delete" does: the runner carries on from the row above.
        QTreeWidgetItem *above = childrenOnly ? row : rowAbove(row);
        while (above && !ListItem::fromRow(above))
            above = rowAbove(above);
        runnerRow = ListItem::fromRow(above);
    }
    if (!childrenOnly && row == rootItem)
        rootItem = nullptr;
}

void ListView::deleteChildRows(QTreeWidgetItem *folder)
{
    if (!folder || folder->childCount() == 0)
        return;
    rowAboutToBeDeleted(folder, true);
    const QList<QTreeWidgetItem *> rows = folder->takeChildren();
    qDeleteAll(rows);
}

int ListView::sortColumnNow() const
{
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
        if (x->type() == ListItem::FileRowType || x->type() == ListItem::FolderRowType)
            return static_cast<const ListItem *>(x)->sortsBefore(*y, column);
        return *x < *y;
    };
    return sortOrderNow() == Qt::AscendingOrder ? less(a, b) : less(b, a);
}

void ListView::insertRows(QTreeWidgetItem *parent, QList<QTreeWidgetItem *> rows)
{
    if (!parent || rows.isEmpty())
        return;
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
    if (!parent)
        return;
    beginSortPass();
    const int index = parent->indexOfChild(row);
    QTreeWidgetItem *before = index > 0 ? parent->child(index - 1) : nullptr;
    QTreeWidgetItem *after = index + 1 < parent->childCount() ? parent->child(index + 1) : nullptr;
    if ((before && sortsBefore(row, before)) || (after && sortsBefore(after, row)))
        parent->sortChildren(sortColumnNow(), sortOrderNow());
}

int ListView::heightOfRow(QTreeWidgetItem *row) const
{
    if (const ListItem *item = ListItem::fromRow(row))
        return item->rowHeight();
    return visualItemRect(row).height();
}

void ListView::refreshView()
{
    if (!rootOpen || editing || !QApplication::activeWindow())
        return;
    QTreeWidgetItem *row = rowAt(0);
    if (!row)
        return;
    const int bottom = viewport()->height();
    int y = visualItemRect(row).top();

    // Each folder is refreshed before its parent, whose refresh may delete it.
    tickFolders.clear();
    auto collect = [this](QTreeWidgetItem *walked) {
        QTreeWidgetItem *parent = walked->parent();
        if (!parent) {
            ListFolder *root = ListItem::folderFromRow(walked);
            if (root && walked == topLevelItem(0) && !tickFolders.contains(root))
                tickFolders.append(root);
            return;
        }
        ListFolder *folder = ListItem::folderFromRow(parent);
        if (!folder || tickFolders.contains(folder))
            return;
        ListFolder *grand = ListItem::folderFromRow(parent->parent());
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
            if (row->parent() != openedFolder) {
                if (folderFd >= 0)
                    ::close(folderFd);
                openedFolder = row->parent();
                const ListFolder *folder = ListItem::folderFromRow(openedFolder);
                folderFd = folder ? ::open(toBytes(folder->fullPath()).constData(),
                                           O_PATH | O_DIRECTORY | O_CLOEXEC)
                                  : -1;
            }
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
    for (ListItem *item : std::as_const(changed))
        keepSorted(item);
    for (qsizetype i = 0; i < tickFolders.size(); ++i) {
        if (ListFolder *folder = tickFolders.at(i))
            folder->refresh();
    }
    tickFolders.clear();
}

void ListView::scrollUp()
{
    verticalScrollBar()->setValue(verticalScrollBar()->value() - 10);
}

void ListView::scrollDown()
{
    verticalScrollBar()->setValue(verticalScrollBar()->value() + 10);
}

void ListView::stopAutoScroll()
{
    scrolling = false;
    delete scrollTimer;
    scrollTimer = nullptr;
}

void ListView::deselectShownFolders()
{
    const QList<QTreeWidgetItem *> selected = selectedItems();
    for (QTreeWidgetItem *row : selected) {
        if (isFolderRow(row) && isRowShown(row))
            row->setSelected(false);
    }
}

void ListView::extendRange(QTreeWidgetItem *prev, QTreeWidgetItem *now, bool down)
{
    if (!anchorItem) {
        anchorItem = prev;
        extendDown = down;
        deselectShownFolders();
        prev->setSelected(!isFolderRow(prev));
    }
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
    event->accept();
    if (editing)
        return;
    QTreeWidgetItem *prev = currentItem();
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    const bool control = event->modifiers() & Qt::ControlModifier;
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
        const QPoint point(header()->sectionSize(NameColumn) / 2, visualItemRect(prev).top());
        launchActionMenu(prev, viewport()->mapToGlobal(point), 0);
        break;
    }
    case Qt::Key_Tab:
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
    if (editing) {
        const bool onPlaceholder = row && row == placeholderItem;
        cancelRename();
        if (onPlaceholder) {
            ignoreMouse = true;
            return;
        }
    }
    if (!row) {
        ignoreMouse = true;
        return;
    }
    ignoreMouse = false;
    anchorItem = nullptr;

    const bool right = event->button() == Qt::RightButton;
    if (event->modifiers() & Qt::ShiftModifier) {
        if (isFolderRow(row))
            return;
        deselectShownFolders();
        if (QTreeWidgetItem *current = currentItem()) {
            const bool down = visualItemRect(row).top() > visualItemRect(current).top();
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
    if (!dragging && current && rowAt(pos.y()) != current) {
        dragging = true;
        current->setSelected(true);
        mainWindow()->setCursor(
                dragCursor(current->data(NameColumn, Qt::DecorationRole).value<QPixmap>()));
    }
    auto startScroll = [this](void (ListView::*step)()) {
        if (scrolling)
            return;
        scrolling = true;
        scrollTimer = new QTimer(this);
        connect(scrollTimer, &QTimer::timeout, this, step);
        scrollTimer->start(50);
    };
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
        if (row && pos.x() >= 0 && pos.x() <= viewport()->width())
            moveSelectedTo(row);
        else
            QApplication::beep();
        mainWindow()->setCursor(Qt::ArrowCursor);
    }
    anchorItem = nullptr;
    if (event->button() == Qt::RightButton)
        Q_EMIT rightButtonClicked(rowAt(pos.y()), event->globalPosition().toPoint(), 0);
}

void ListView::mouseDoubleClickEvent(QMouseEvent *event)
{
    QTreeWidgetItem *row = rowAt(event->position().toPoint().y());
    if (!row)
        return;
    anchorItem = nullptr;
    if (ListFolder *folder = ListItem::folderFromRow(row))
        folder->setOpen(!folder->isOpen());
    Q_EMIT rowDoubleClicked(row);
    ignoreMouse = true;
}

void ListView::resizeEvent(QResizeEvent *event)
{
    QTreeWidget::resizeEvent(event);
    viewport()->update();
}

void ListView::focusInEvent(QFocusEvent *event)
{
    // Qt's item view would make the first row current on focus.
    QWidget::focusInEvent(event);
    viewport()->update();
}
