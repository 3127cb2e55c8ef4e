// Action menus: a block holds one menu's entries (commands, separators,
// submenus) as a tree of definitions, from which any number of independent
// popup trees are built. Entries added later appear in every built tree; a
// choice in any tree emits action() once with the entry's command list.
#ifndef VELMORAND_MODULES_ACTIONBLOCK_H
#define VELMORAND_MODULES_ACTIONBLOCK_H

#include <QHash>
#include <QList>
#include <QMenu>
#include <QObject>
#include <QPixmap>
#include <QString>

#include <memory>

// Complete for the signal's meta type, so that every user sees the same one.
#include "modules/action.h"

// One entry definition.
struct ItemInfo
{
    enum Kind { Command = 0, Separator = 1, Submenu = 2 };

    ItemInfo() = default;
    ItemInfo(const ItemInfo &) = delete;
    ItemInfo &operator=(const ItemInfo &) = delete;
    ~ItemInfo();

    int id = 0;
    int kind = Command;
    int accel = -1; // key code with modifier bits (Qt::CTRL | Qt::Key_N); -1 for none
    int parentId = -1; // -1 for the root
    QString text; // the root's text is the block's name
    QString command; // empty for separators and submenus
    QPixmap picture; // copy of the registry picture; null for none
    Action *action = nullptr; // owned; only for command entries with a command
};

// One entry as it stood in a block, without its command list: what another
// block's copy of the entry is made from.
struct ItemDefinition
{
    int id = 0;
    int kind = ItemInfo::Command;
    int accel = -1;
    int parentId = -1;
    QString text;
    QString command;
    QPixmap picture;
    QString pictureName; // the registry name that the command list keeps
};

using ItemDefinitions = QList<ItemDefinition>;

// A root popup that can treat the Left key as Escape (file-type menus).
class PopupMenu : public QMenu
{
    Q_OBJECT
public:
    explicit PopupMenu(const QString &name);

    bool leftCloses = false;

protected:
    void keyPressEvent(QKeyEvent *event) override;
};

// One popup of a built tree: the root's or a submenu's.
struct CascadingMenuItem
{
    CascadingMenuItem(ItemInfo *info, QMenu *popup)
        : info(info)
        , popup(popup)
    { }
    CascadingMenuItem(const CascadingMenuItem &) = delete;
    CascadingMenuItem &operator=(const CascadingMenuItem &) = delete;
    ~CascadingMenuItem() { delete popup; }

    ItemInfo *info; // not owned
    QMenu *popup; // owned
};

// One built popup tree; its first record is the root's.
struct CascadingMenu
{
    explicit CascadingMenu(int id)
        : id(id)
    { }
    CascadingMenu(const CascadingMenu &) = delete;
    CascadingMenu &operator=(const CascadingMenu &) = delete;
    ~CascadingMenu() { qDeleteAll(records); }

    int id;
    QList<CascadingMenuItem *> records; // owned
    QHash<int, QMenu *> popups; // the popup of each submenu entry by id
};

class ActionBlock : public QObject
{
    Q_OBJECT
public:
    explicit ActionBlock(const QString &name);
    ~ActionBlock() override;

    // Each returns the new entry's id, or -1 when no entry has parentId.
    int addCommand(const QString &text, const QString &pictureName, const QString &command,
                   int accel, int parentId);
    int addSubmenu(const QString &text, const QString &pictureName, int parentId);
    int insertSeparator(int parentId);

    // The entries without the root as they stand now, parents before their
    // children: what other blocks can begin with.
    std::shared_ptr<const ItemDefinitions> definitions() const;
    // Makes this block, which holds no entry yet and has no built tree, begin
    // with copies of the entries, each with its own command list, and its
    // entries added later take the ids after theirs. The copies are made when
    // one of them is first needed: to look an entry up, to emit its command
    // list or to build a popup tree. A module's file types all begin with
    // the common menu, and most of them are never shown.
    void beginWith(std::shared_ptr<const ItemDefinitions> entries);

    // Number of entries without the root.
    int count() const;
    QString name() const { return blockName; }

    // Builds a new popup tree from the current entries; returns its menu id.
    int createMenu();
    // The root popup of a built tree; null for an unknown menu id.
    QMenu *menu(int menuId) const;
    // The tree's root popup then closes on the Left key.
    void setLeftCloses(int menuId);
    int menuCount() const;

    // "Submenu->Entry": the texts from below the root down to the entry, each
    // without one leading "&", white space simplified. Empty for an unknown id.
    QString itemPath(int id) const;

    // Removes every entry but the root, from the block and from every built
    // tree; the root popups stay and take the entries added afterwards.
    void clear();

    // Connects action(Action*) to the receiver's slot.
    template<typename Receiver>
    void connectAction(Receiver *receiver, void (Receiver::*slot)(Action *))
    {
        connect(this, &ActionBlock::action, receiver, slot);
    }

    // The entry of that id, or null.
    const ItemInfo *item(int id) const;

public Q_SLOTS:
    // Emits action() for the entry of that id; nothing for an unknown id.
    void activate(int id);

Q_SIGNALS:
    void action(Action *action);

private:
    int addItem(int kind, const QString &text, const QString &pictureName, const QString &command,
                int accel, int parentId);
    void insertIntoMenu(CascadingMenu *tree, ItemInfo *info);
    ItemInfo *findItem(int id) const;
    // Makes the entries that the block begins with, if they are still to make.
    void makeFirstEntries() const;

    // Owned, in the order of their ids (parents before their children),
    // which run from 0 (the root) without a gap. The entries the block
    // begins with take the ids from 1 up; until they are made they are only
    // in firstEntries.
    mutable QList<ItemInfo *> items;
    mutable std::shared_ptr<const ItemDefinitions> firstEntries; // the copies still to make
    int largestId = 0; // the largest id in the block: the next entry takes one more
    QList<CascadingMenu *> menus; // owned
    QString blockName;
};

#endif
