/*
 * Decides which file type an entry belongs to from plain FileTypeRule copies, gives each FileType
 * its own ActionBlock whose root popup is built on first request, and supplies the file dialogs'
 * icon provider. The provider judges entries with the same rules and picks from icons it built
 * when constructed, falling back to Qt's own provider.
 */
#include "modules/filetype.h"

#include "common/globals.h"
#include "common/pathutil.h"
#include "common/pixmaps.h"
#include "modules/actionblock.h"
#include "modules/module.h"

#include <QFileInfo>
#include <QMenu>

bool matchesPatterns(const QStringList &patterns, const QString &fileName)
{
    // An empty pattern list never matches; the first matching pattern ends the search.
    for (const QString &pattern : patterns) {
        if (wildcardMatch(pattern, fileName))
            return true;
    }
    return false;
}

qsizetype findFileType(const QList<FileTypeRule> &rules, const QFileInfo &info)
{
    return findFileType(rules, info.fileName(), info.isDir(), info.isExecutable());
}

qsizetype findFileType(const QList<FileTypeRule> &rules, const QString &fileName, bool isDir,
                       bool isExecutable)
{
    // A folder is first checked against the whole list for a directory rule, so one anywhere in
    // the list wins over earlier rules.
    if (isDir) {
        for (qsizetype i = 0; i < rules.size(); ++i) {
            if (rules.at(i).kind == FileTypeRule::Directory)
                return i;
        }
    }
    // This pass skips directory rules, so a folder without one is judged like a file, and order
    // decides: with rules [*.c, executable], an executable "a.c" gets 0.
    for (qsizetype i = 0; i < rules.size(); ++i) {
        const FileTypeRule &rule = rules.at(i);
        switch (rule.kind) {
        case FileTypeRule::Directory:
            break;
        case FileTypeRule::Executable:
            if (isExecutable)
                return i;
            break;
        case FileTypeRule::Ordinary:
            if (matchesPatterns(rule.patterns, fileName))
                return i;
            break;
        }
    }
    return -1;
}

FileType::FileType(const QString &name)
    : syntaxText(QLatin1String(""))
    , block(new ActionBlock(name))
    , typeName(name)
{ }

FileType::~FileType()
{
    delete block;
}

QMenu *FileType::popupMenu() const
{
    // Built once; later calls return the same popup, which the block owns and keeps up to date as
    // entries are added.
    if (!popup) {
        menuId = block->createMenu();
        popup = block->menu(menuId);
        // The root popup closes on Left like a submenu.
        block->setLeftCloses(menuId);
    }
    return popup;
}

int FileType::menu() const
{
    // Building the popup first makes menuId valid.
    popupMenu();
    return menuId;
}

void FileType::addPattern(const QString &pattern)
{
    patterns.append(pattern);
}

bool FileType::matches(const QString &fileName) const
{
    return matchesPatterns(patterns, fileName);
}

void FileType::launchDefaultAction()
{
    // An id unknown to the block activates nothing there.
    if (defaultId != -1)
        block->activate(defaultId);
}

FileTypeRule FileType::rule() const
{
    // Only ordinary types carry patterns; the two special names set the kind instead.
    FileTypeRule rule;
    if (typeName == str.directoryType)
        rule.kind = FileTypeRule::Directory;
    else if (typeName == QLatin1String("<executable>"))
        rule.kind = FileTypeRule::Executable;
    else
        rule.patterns = patterns;
    return rule;
}

FileDialogPixmaps::FileDialogPixmaps(Module *module)
{
    // Everything the provider needs is taken here, on the calling thread; a null module leaves
    // only the folder icon and no rules.
    folderIcon = registryIcon(str.folderClosed);
    if (!module)
        return;
    const QList<FileType *> types = module->types();
    for (const FileType *type : types) {
        rules.append(type->rule());
        typeIcons.append(registryIcon(type->name()));
    }
}

FileDialogPixmaps::~FileDialogPixmaps() = default;

QIcon FileDialogPixmaps::icon(IconType type) const
{
    return fallback.icon(type);
}

QIcon FileDialogPixmaps::moduleIcon(const QFileInfo &info) const
{
    // The entry itself, wherever the process's working directory is.
    const QFileInfo entry(info.absoluteFilePath());
    // Folders always get the folder icon, even a null one, in which case icon() shows the dialog's
    // own.
    if (entry.isDir())
        return folderIcon;
    const qsizetype index = findFileType(rules, entry);
    return index < 0 ? QIcon() : typeIcons.at(index);
}

QIcon FileDialogPixmaps::icon(const QFileInfo &info) const
{
    const QIcon own = moduleIcon(info);
    return own.isNull() ? fallback.icon(info) : own;
}

QString FileDialogPixmaps::type(const QFileInfo &info) const
{
    return fallback.type(info);
}
