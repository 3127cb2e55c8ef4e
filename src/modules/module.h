// The loaded module of the open project: its file types, the common type, the
// drop-down menus, the event commands by tag, the hide patterns, the pictures
// of the permission columns, the captured-output syntax and the module
// directory. Module::load reads the module file; the rest of the system asks
// the object questions.
//
// The module file (its bytes decoded by fromBytes) is read by keyword search: every section is
// found wherever its keyword first stands, ignoring case, and runs to the end
// of its line or to the next empty line. Its first line must be exactly
// "#Velmorand Module File".
#ifndef VELMORAND_MODULES_MODULE_H
#define VELMORAND_MODULES_MODULE_H

#include "modules/actionblock.h"
#include "modules/filetype.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>

#include <utility>

class Action;
class ActionBlock;
class QMenuBar;
class SectionIndex;

// One event command of the module, by its keyword ("open project:").
struct TaggedItem
{
    TaggedItem(const QString &tag, Action *action)
        : tag(tag)
        , action(action)
    { }
    ~TaggedItem();
    TaggedItem(const TaggedItem &) = delete;
    TaggedItem &operator=(const TaggedItem &) = delete;

    QString tag;
    Action *action; // owned
};

// The module's event commands; owns its entries.
class OtherTagsList : public QList<TaggedItem *>
{
public:
    OtherTagsList() = default;
    ~OtherTagsList();
    OtherTagsList(const OtherTagsList &) = delete;
    OtherTagsList &operator=(const OtherTagsList &) = delete;

    void addAction(const QString &tag, Action *action);
    // The first entry whose tag equals the given one exactly; null when none.
    TaggedItem *findTag(const QString &tag) const;
    // Deletes every entry.
    void clearAll();
};

class Module : public QObject
{
    Q_OBJECT
public:
    // menuBar: the main window's menu bar, which receives the drop-down menus.
    explicit Module(QMenuBar *menuBar);
    ~Module() override;

    // Finds "<name>.module" on the user's and then the system module path,
    // extends PATH and reads the whole module. False (after a message box
    // where the user must know) when the module cannot be used.
    bool load(const QString &name);

    // The type of the file or folder at path; null when none fits. The common
    // type is never returned.
    FileType *fileType(const QString &path) const;
    // The same for an entry whose kind and access are known already.
    FileType *fileType(const QString &fileName, bool isDir, bool isExecutable) const;
    FileType *commonType() const { return commonFileType; }
    // The event command of that keyword (exact, with its ":"); null when absent.
    Action *tagCommand(const QString &tag);
    QString capturedSyntax() const { return capturedSyntaxText; }
    // The module directory, without a trailing "/".
    QString directory() const { return moduleDir; }
    // Whether the last part of path matches a hide pattern as a whole.
    bool isHiddenDirectory(const QString &path) const;
    bool isHiddenFile(const QString &path) const;

    // Connects action(Action*) of every drop-down menu, respectively of the
    // common type and every file type, to the receiver's slot.
    template<typename Receiver>
    void connectDropDownMenus(Receiver *receiver, void (Receiver::*slot)(Action *))
    {
        for (ActionBlock *block : std::as_const(dropDownMenus))
            block->connectAction(receiver, slot);
    }
    template<typename Receiver>
    void connectTypeMenus(Receiver *receiver, void (Receiver::*slot)(Action *))
    {
        for (ActionBlock *block : typeMenus())
            block->connectAction(receiver, slot);
    }
    // The action blocks of the common type and every file type.
    QList<ActionBlock *> typeMenus() const;

    // Empties the module: takes its drop-down menus out of the menu bar,
    // deletes its types, menus, actions and icon provider.
    void clear();

    QString moduleName() const { return name; }
    QString moduleFilePath() const { return filePath; }
    QString commonMenuTag() const { return commonTag; }
    const QList<FileType *> &types() const { return fileTypes; }
    const QList<ActionBlock *> &dropDowns() const { return dropDownMenus; }
    int dropDownMenuCount() const { return int(dropDownMenus.size()); }
    const QStringList &hiddenDirectoryPatterns() const { return hiddenDirectories; }
    const QStringList &hiddenFilePatterns() const { return hiddenFiles; }
    const OtherTagsList &tagList() const { return tags; }
    FileDialogPixmaps *fileDialogPixmaps() const { return iconProvider; }

    // The pictures of the permission columns, which the tree reads directly.
    QPixmap readablePixmap;
    QPixmap unreadablePixmap;
    QPixmap writablePixmap;
    QPixmap unwritablePixmap;
    QPixmap ownerWritablePixmap;
    QPixmap executablePixmap;
    QPixmap unexecutablePixmap;

private:
    // One line of a menu block, as read.
    struct MenuLine
    {
        bool separator = false;
        bool isDefault = false;
        bool isSubmenu = false;
        QString label;
        QString picture;
        QString command;
        QString submenuTag;
    };

    bool findModuleFile(const QString &moduleName);
    bool checkHeader(const QString &text);
    // The section readers, in the order of reading; each looks its keywords
    // up in the one index of the module's text.
    void readCommonMenu(const SectionIndex &sections);
    void readCapturedSyntax(const SectionIndex &sections);
    void readHideLists(const SectionIndex &sections);
    void readFileTypes(const SectionIndex &sections);
    void readTypeMenus(const SectionIndex &sections);
    void readDropDownMenus(const SectionIndex &sections);
    void readColumnPixmaps(const SectionIndex &sections);
    void readEventCommands(const SectionIndex &sections);
    // Reads the menu lines of tag's block into block below parentId; returns
    // the id of the last default ("*") entry met, 0 for none. The picture
    // names of the entries go to pictures, where given.
    int readMenu(const SectionIndex &sections, ActionBlock *block, const QString &tag, int parentId,
                 bool separatorFirst, QSet<QString> *pictures = nullptr);
    // The lines of the menu block of keyword (ending in ":"), read from the
    // text once a load however many menus are built from them.
    QList<MenuLine> menuLines(const SectionIndex &sections, const QString &keyword);
    // Registers the module picture pix/<fileName> under registryName, unless
    // this load registered that very file under that name already.
    bool addPixmap(const QString &registryName, const QString &fileName);
    bool registerPixmap(const QString &registryName, const QString &fileName);

    QPointer<QMenuBar> menuBar;
    QString moduleDir;
    QString filePath;
    QString name;
    QString commonTag;
    FileType *commonFileType = nullptr; // owned
    QList<FileType *> fileTypes; // owned, in file order
    QList<FileTypeRule> typeRules; // parallel to fileTypes
    QList<ActionBlock *> dropDownMenus; // owned
    QStringList hiddenDirectories;
    QStringList hiddenFiles;
    FileDialogPixmaps *iconProvider = nullptr; // owned
    QString capturedSyntaxText;
    OtherTagsList tags;
    // The submenu blocks being read, lower case: a block that names itself,
    // directly or through others, is cut there.
    QSet<QString> menuTagsInRead;
    // The menu blocks read this load, by keyword.
    QHash<QString, QList<MenuLine>> menuBlocks;
    // The pictures this load registered: lower-case registry name -> the file
    // last registered under it and whether that worked.
    QHash<QString, std::pair<QString, bool>> picturesRead;
    // The common menu as read this load, for the file types to begin with:
    // its default entry and the lower-case names of its pictures. Reading it
    // again for a type gives the same entries and reports nothing as long as
    // none of these names was registered again since (copyCommonMenu).
    int commonDefault = 0;
    QSet<QString> commonPictureKeys;
    bool copyCommonMenu = false;
};

#endif
