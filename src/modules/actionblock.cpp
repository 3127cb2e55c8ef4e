/*
 * Keeps one menu's entries as a list of ItemInfo records indexed by id, each linked to its parent
 * by parentId, and builds any number of QMenu trees from them. addCommand, addSubmenu and
 * insertSeparator all go through addItem, which appends the record and inserts it into every tree
 * built so far, while createMenu replays the whole list into a new tree. A block given shared
 * definitions by beginWith keeps them pending and makes its own copies on first need; until then
 * findItem shifts the ids of entries added later. A chosen command entry reaches activate, which
 * emits action with that entry's Action.
 */
#include "modules/actionblock.h"

#include "common/globals.h"
#include "common/pixmaps.h"
#include "common/textutil.h"
#include "modules/action.h"

#include <QAction>
#include <QIcon>
#include <QKeyEvent>
#include <QKeySequence>
#include <QStringList>

ItemInfo::~ItemInfo()
{
    delete action;
}

PopupMenu::PopupMenu(const QString &name)
{
    setObjectName(name);
}

void PopupMenu::keyPressEvent(QKeyEvent *event)
{
    if (leftCloses && event->key() == Qt::Key_Left) {
        // Left closes the root popup the way it closes a submenu.
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, event->modifiers());
        QMenu::keyPressEvent(&escape);
        return;
    }
    QMenu::keyPressEvent(event);
}

// The root always sits at index 0 with id 0 and parentId -1: findItem's id-to-index mapping and
// itemPath's upward walk both end on it, and clear never removes it.
ActionBlock::ActionBlock(const QString &name)
    : blockName(name)
{
    auto *root = new ItemInfo;
    root->id = 0;
    root->kind = ItemInfo::Submenu;
    root->parentId = -1;
    root->text = name;
    items.append(root);
}

// Trees go first: their records point at the items without owning them, and deleting a record
// deletes its popup.
ActionBlock::~ActionBlock()
{
    qDeleteAll(menus);
    qDeleteAll(items);
}

int ActionBlock::addCommand(const QString &text, const QString &pictureName, const QString &command,
                            int accel, int parentId)
{
    return addItem(ItemInfo::Command, text, pictureName, command, accel, parentId);
}

int ActionBlock::addSubmenu(const QString &text, const QString &pictureName, int parentId)
{
    return addItem(ItemInfo::Submenu, text, pictureName, QString(), -1, parentId);
}

int ActionBlock::insertSeparator(int parentId)
{
    return addItem(ItemInfo::Separator, QString(), QString(), QString(), -1, parentId);
}

// Pending copies count before they are made; making them empties firstEntries, so nothing is
// counted twice. Example: a block that begins with 5 entries and then gets 2 of its own holds 3
// records and 5 pending copies: 3 - 1 + 5 = 7.
int ActionBlock::count() const
{
    return int(items.size()) - 1 + (firstEntries ? int(firstEntries->size()) : 0);
}

// The copies are made first so that they appear in the result. The picture name comes from the
// entry's Action because ItemInfo keeps only the loaded pixmap; entries without a command list
// carry an empty name. The list is shared, so many blocks can begin with it without copying it.
std::shared_ptr<const ItemDefinitions> ActionBlock::definitions() const
{
    makeFirstEntries();
    auto entries = std::make_shared<ItemDefinitions>();
    entries->reserve(items.size() - 1);
    for (const ItemInfo *info : std::as_const(items)) {
        if (info->id == 0)
            continue;
        entries->append({info->id, info->kind, info->accel, info->parentId, info->text,
                         info->command, info->picture,
                         info->action ? info->action->pictureName() : QString()});
    }
    return entries;
}

void ActionBlock::beginWith(std::shared_ptr<const ItemDefinitions> entries)
{
    Q_ASSERT(items.size() == 1 && menus.isEmpty() && !firstEntries);
    // A null or empty list leaves the block as it was.
    if (!entries || entries->isEmpty())
        return;
    Q_ASSERT(entries->constFirst().id == 1 && entries->constLast().id == entries->size());
    // Entries added later then take ids from n + 1 on, right after the copies, as they would had
    // the copies been added one by one.
    largestId = entries->constLast().id;
    firstEntries = std::move(entries);
}

void ActionBlock::makeFirstEntries() const
{
    if (!firstEntries)
        return;
    // Built trees show every entry, so none was built before these were made.
    Q_ASSERT(menus.isEmpty());
    // Moving the list out empties firstEntries first, so findItem, called by itemPath below,
    // neither shifts ids nor comes back here.
    const std::shared_ptr<const ItemDefinitions> entries = std::move(firstEntries);
    // Each copy takes the place of its id.
    items.insert(1, entries->size(), nullptr);
    for (const ItemDefinition &entry : *entries) {
        auto *info = new ItemInfo;
        info->id = entry.id;
        info->kind = entry.kind;
        info->accel = entry.accel;
        info->parentId = entry.parentId;
        info->text = entry.text;
        info->command = entry.command;
        info->picture = entry.picture;
        items[info->id] = info;
        // Parents come first, so the path is complete.
        if (!info->command.isEmpty())
            info->action = new Action(info->command, itemPath(info->id), entry.pictureName, true);
    }
}

int ActionBlock::addItem(int kind, const QString &text, const QString &pictureName,
                         const QString &command, int accel, int parentId)
{
    // findItem makes the pending copies when parentId lies among them; an unknown or negative
    // parentId adds nothing and gives -1.
    if (!findItem(parentId))
        return -1;

    auto *info = new ItemInfo;
    // largestId already covers the pending copies (beginWith set it), so the new id never meets
    // one of theirs.
    info->id = ++largestId;
    info->kind = kind;
    info->text = text;
    info->parentId = parentId;
    info->accel = accel;
    // Appending keeps each record at index id, or at id minus the pending copies while they are
    // pending, which is what findItem relies on.
    items.append(info);

    // Without a pixmap registry the entry keeps a null picture, and insertIntoMenu then gives it
    // no icon.
    if (!pictureName.isEmpty() && pixmaps)
        pixmaps->get(pictureName, &info->picture);
    if (!command.isEmpty()) {
        info->command = command;
        // The label is the entry's path, so the entry must be in the list.
        info->action = new Action(command, itemPath(info->id), pictureName, true);
    }

    for (CascadingMenu *tree : std::as_const(menus))
        insertIntoMenu(tree, info);
    return info->id;
}

int ActionBlock::createMenu()
{
    // Copies must exist before the first tree, since a built tree only receives entries afterwards
    // through addItem.
    makeFirstEntries();
    // The new tree takes one more than the largest tree id in use, so the first tree gets 0.
    int largest = -1;
    for (const CascadingMenu *tree : std::as_const(menus))
        largest = qMax(largest, tree->id);
    auto *tree = new CascadingMenu(largest + 1);
    menus.append(tree);
    // List order puts the root first, which creates the tree's root popup, and parents before
    // children, so each submenu's popup is in the table before its entries arrive.
    for (ItemInfo *info : std::as_const(items))
        insertIntoMenu(tree, info);
    return tree->id;
}

void ActionBlock::insertIntoMenu(CascadingMenu *tree, ItemInfo *info)
{
    if (info->id == 0) {
        auto *root = new PopupMenu(info->text);
        // Separators are kept even at the edges or side by side, so the popup shows exactly the
        // defined entries, a leading separator included.
        root->setSeparatorsCollapsible(false);
        tree->records.append(new CascadingMenuItem(info, root));
        return;
    }

    // Most menus have no submenu: their trees need no table of popups.
    QMenu *parent = info->parentId == 0 ? tree->records.constFirst()->popup
                                        : tree->popups.value(info->parentId);
    // A parent that is not a submenu has no popup in the table, so its children appear in no tree.
    if (!parent)
        return;

    const int id = info->id;
    switch (info->kind) {
    case ItemInfo::Command: {
        QAction *entry = parent->addAction(info->text);
        entry->setData(id);
        if (!info->picture.isNull())
            entry->setIcon(QIcon(info->picture));
        if (info->accel >= 0)
            entry->setShortcut(QKeySequence(info->accel));
        // Each entry reports itself; the popups' own triggered() would also reach
        // every parent popup and report one choice several times.
        connect(entry, &QAction::triggered, this, [this, id] { activate(id); });
        break;
    }
    case ItemInfo::Separator:
        parent->addSeparator()->setData(id);
        break;
    case ItemInfo::Submenu: {
        // The popup has no Qt parent: its record owns it, and deleting it in clear also drops its
        // entry from the parent popup.
        auto *popup = new QMenu;
        popup->setObjectName(info->text);
        popup->setTitle(info->text);
        popup->setSeparatorsCollapsible(false);
        tree->records.append(new CascadingMenuItem(info, popup));
        tree->popups.insert(id, popup);
        QAction *entry = parent->addMenu(popup);
        entry->setData(id);
        if (!info->picture.isNull())
            entry->setIcon(QIcon(info->picture));
        break;
    }
    }
}

QMenu *ActionBlock::menu(int menuId) const
{
    for (const CascadingMenu *tree : menus) {
        // An id stays with its tree for the block's lifetime, so the first match is the only one.
        if (tree->id == menuId)
            return tree->records.isEmpty() ? nullptr : tree->records.constFirst()->popup;
    }
    return nullptr;
}

void ActionBlock::setLeftCloses(int menuId)
{
    // qobject_cast gives null for an unknown menu id, and nothing happens then.
    if (auto *root = qobject_cast<PopupMenu *>(menu(menuId)))
        root->leftCloses = true;
}

int ActionBlock::menuCount() const
{
    return int(menus.size());
}

QString ActionBlock::itemPath(int id) const
{
    const ItemInfo *info = findItem(id);
    if (!info)
        return QString();
    QStringList texts;
    // The walk stops at the root, whose text is left out. Example: a submenu "&File" holding "Open
    // Now" yields "File->Open Now".
    while (info && info->id != 0) {
        QString text = info->text;
        // Only one leading "&" goes, so "&&x" becomes "&x".
        if (text.startsWith(u'&'))
            text.remove(0, 1);
        texts.prepend(text);
        info = findItem(info->parentId);
    }
    return simplifyWhiteSpace(texts.join(QStringLiteral("->")));
}

void ActionBlock::clear()
{
    // Pending copies are simply dropped. largestId returns to 0 here only when the block holds no
    // entry of its own either; otherwise the reset at the end does it.
    if (firstEntries) {
        firstEntries.reset();
        if (items.size() <= 1)
            largestId = 0;
    }
    if (items.size() <= 1)
        return;

    for (CascadingMenu *tree : std::as_const(menus)) {
        // Submenu popups first: deleting one also takes its entry out of its parent.
        while (tree->records.size() > 1)
            delete tree->records.takeLast();
        // Only the top-level actions are left in the root popup now; the popup itself and its
        // settings, such as leftCloses, stay for later entries.
        if (!tree->records.isEmpty()) {
            QMenu *root = tree->records.constFirst()->popup;
            root->clear();
            tree->popups.clear();
        }
    }
    while (items.size() > 1)
        delete items.takeLast();
    // Ids start again at 1.
    largestId = 0;
}

const ItemInfo *ActionBlock::item(int id) const
{
    return findItem(id);
}

ItemInfo *ActionBlock::findItem(int id) const
{
    // Ids run from 0 without a gap in the order of the list, where the
    // entries the block begins with take their places once they are made.
    qsizetype index = id;
    // Example: with 5 copies pending, id 3 makes the copies and is then found at index 3, while id
    // 7 is found at index 2 without making them.
    if (firstEntries) {
        const qsizetype first = firstEntries->size();
        if (id > 0 && id <= first)
            makeFirstEntries();
        else if (id > first)
            index = id - first;
    }
    // Negative ids, such as the root's parentId, and ids past the end give null.
    return id >= 0 && index < items.size() ? items.at(index) : nullptr;
}

void ActionBlock::activate(int id)
{
    // Entries without a command list, such as submenus and separators, emit a null Action.
    if (const ItemInfo *info = findItem(id))
        Q_EMIT action(info->action);
}
