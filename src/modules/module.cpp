/*
 * Loads a module file: it is found on the module search path, its first line is checked, and its
 * keyword sections are read into a common FileType, the file types with their menus, drop-down
 * ActionBlocks on the menu bar, column pictures and tagged event Actions. Menus are read
 * recursively by readMenu; menuLines caches each parsed block for the load and menuTagsInRead
 * keeps a block from being read inside itself. Pictures go through addPixmap, which registers each
 * name and file once per load. When no common-menu picture would be registered anew, file types
 * begin with shared copies of the common menu instead of reading it again.
 */
#include "modules/module.h"

#include "common/globals.h"
#include "common/encoding.h"
#include "common/filedialogs.h"
#include "common/filesys.h"
#include "common/menubar.h"
#include "common/pathutil.h"
#include "common/pixmaps.h"
#include "common/prompter.h"
#include "common/textutil.h"
#include "modules/action.h"
#include "modules/actionblock.h"

#include <QByteArray>
#include <QMenu>
#include <QMenuBar>

#include <cstdlib>

namespace {

// The name by which the executable type is recognized here and in FileType::rule.
const QString executableType = QStringLiteral("<executable>");
// Each keyword, colon included, tags one event's command list; readEventCommands looks for each of
// them.
const QString eventKeywords[] = {
        QStringLiteral("drag and drop:"),
        QStringLiteral("open project:"),
        QStringLiteral("close project:"),
        QStringLiteral("save project:"),
};

// An empty string that, unlike QString(), is not null.
QString emptyText()
{
    return QString(QLatin1String(""));
}

// A picture field: "none", "<none>" and an empty field mean no picture.
QString pictureField(const QString &field)
{
    if (field.isEmpty() || field == QLatin1String("none") || field == QLatin1String("<none>"))
        return QString();
    return field;
}

QString lineValue(const SectionIndex &sections, const QString &keyword)
{
    return sections.value(keyword, u"\n");
}

QString blockValue(const SectionIndex &sections, const QString &keyword)
{
    return sections.value(keyword, u"\n\n");
}

// The next line of a block; blank lines come back empty.
QString nextLine(QString &block)
{
    return nextToken(block, u"\n", u"\n\n");
}

QString nextField(QString &line)
{
    return nextToken(line, u",", u"\n");
}

void loadModuleBox(const QString &text)
{
    criticalBox(nullptr, QStringLiteral("Load Module"), text);
}

// The last part of a path (the whole path when it holds no "/").
QString lastComponent(const QString &path)
{
    // lastIndexOf gives -1 without a "/", so mid(0) keeps the whole path; "a/b/c.txt" gives
    // "c.txt", while a trailing "/" gives an empty string.
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

bool matchesAny(const QStringList &patterns, const QString &path)
{
    return matchesPatterns(patterns, lastComponent(path));
}

// PATH with the module's "bin" directory and the module directory appended
// (dir ends with "/"). No empty entry is made: an empty entry would put the
// working directory, a project folder, on the search path.
QByteArray extendedPath(const QByteArray &current, const QString &dir)
{
    QByteArray path = current;
    // Example: PATH "/usr/bin" and dir "/opt/m/" give "/usr/bin:/opt/m/bin:/opt/m/"; an empty PATH
    // gets no leading colon.
    if (!path.isEmpty() && !path.endsWith(':'))
        path += ':';
    path += toBytes(QString(dir + QStringLiteral("bin:") + dir));
    return path;
}

} // namespace

TaggedItem::~TaggedItem()
{
    delete action;
}

OtherTagsList::~OtherTagsList()
{
    clearAll();
}

void OtherTagsList::addAction(const QString &tag, Action *action)
{
    append(new TaggedItem(tag, action));
}

TaggedItem *OtherTagsList::findTag(const QString &tag) const
{
    for (TaggedItem *item : *this) {
        if (item->tag == tag)
            return item;
    }
    return nullptr;
}

void OtherTagsList::clearAll()
{
    qDeleteAll(*this);
    QList<TaggedItem *>::clear();
}

Module::Module(QMenuBar *menuBar)
    : menuBar(menuBar)
    , capturedSyntaxText(emptyText())
{
    // Defaults before any module sets its own: readable, writable and executable show the "On"
    // attribute picture, the other states (owner-writable included) the "Off" one. Without a
    // registry all stay null.
    if (pixmaps) {
        pixmaps->get(QStringLiteral("velmorand-picAttrOn"), &readablePixmap);
        pixmaps->get(QStringLiteral("velmorand-picAttrOff"), &unreadablePixmap);
        pixmaps->get(QStringLiteral("velmorand-picAttrOn"), &writablePixmap);
        pixmaps->get(QStringLiteral("velmorand-picAttrOff"), &unwritablePixmap);
        pixmaps->get(QStringLiteral("velmorand-picAttrOff"), &ownerWritablePixmap);
        pixmaps->get(QStringLiteral("velmorand-picAttrOn"), &executablePixmap);
        pixmaps->get(QStringLiteral("velmorand-picAttrOff"), &unexecutablePixmap);
    }
}

Module::~Module()
{
    clear();
}

bool Module::load(const QString &moduleName)
{
    // The name is set first so that checkHeader's messages can name the module.
    name = moduleName;
    // The picture and menu caches hold for one load only; a picture named by an earlier module is
    // registered again.
    picturesRead.clear();
    menuBlocks.clear();
    commonPictureKeys.clear();
    copyCommonMenu = false;
    if (!findModuleFile(moduleName))
        return false;

    // moduleDir has no trailing "/"; moduleDirectory keeps the same value as well.
    moduleDir = filePath.left(filePath.lastIndexOf(QLatin1Char('/')));
    moduleDirectory = moduleDir;

    QString text;
    if (!readWholeFile(filePath, text))
        return false;
    if (!checkHeader(text))
        return false;

    // The readers depend on this order: readCommonMenu sets commonTag, commonDefault and
    // copyCommonMenu, and readFileTypes fills fileTypes, all of which readTypeMenus uses.
    const SectionIndex sections(text);
    readCommonMenu(sections);
    readCapturedSyntax(sections);
    readHideLists(sections);
    readFileTypes(sections);
    readTypeMenus(sections);
    readDropDownMenus(sections);
    readColumnPixmaps(sections);
    readEventCommands(sections);

    // The module's entries of the navigator menus; their defaults mean nothing.
    if (projectActions)
        readMenu(sections, projectActions, QStringLiteral("<project>:"), 0, true);
    if (preferencesActions)
        readMenu(sections, preferencesActions, QStringLiteral("<preferences>:"), 0, true);
    if (helpActions)
        readMenu(sections, helpActions, QStringLiteral("<help>:"), 0, true);
    // Parsed blocks are reused only within one load.
    menuBlocks.clear();

    // The old provider leaves the dialogs before it is deleted, and the new one is built after the
    // types so that it copies their rules and pictures.
    if (iconProvider && fileDialogIconProvider() == iconProvider)
        setFileDialogIconProvider(nullptr);
    delete iconProvider;
    iconProvider = new FileDialogPixmaps(this);
    setFileDialogIconProvider(iconProvider);
    return true;
}

bool Module::findModuleFile(const QString &moduleName)
{
    if (moduleName.isEmpty()) {
        loadModuleBox(QStringLiteral("A module was not defined in the project file"));
        return false;
    }

    const QString fileName = moduleName + str.moduleExtension;
    // The user's module path is searched before the system one.
    const QString searchList = userModulePath + modulePath;
    const QString dir = findInPath(searchList, fileName);
    if (dir.isEmpty()) {
        loadModuleBox(QStringLiteral("The module\n  '") + fileName
                      + QStringLiteral("'\nwas not found in\n  '") + searchList
                      + QStringLiteral("'."));
        return false;
    }

    // The changed PATH reaches every process started afterwards, so the module's programs are
    // found by name.
    const QByteArray path = extendedPath(qgetenv("PATH"), dir);
    ::setenv("PATH", path.constData(), 1);

    filePath = absolutePath(dir + fileName);
    return true;
}

bool Module::checkHeader(const QString &text)
{
    const qsizetype end = text.indexOf(QLatin1Char('\n'));
    // Only the first line is compared; a file without a newline is compared whole.
    const QString firstLine = end < 0 ? text : text.left(end);
    // The older format gets its own message; any other first line is rejected as invalid.
    if (firstLine == str.oldModuleMagic) {
        loadModuleBox(QStringLiteral("Module ") + name
                      + QStringLiteral(" has a format predating v0.9.7.\n"
                                       "This module must be updated using the script\n"
                                       "convert-module-to-0.9.7-format.sh located\n"
                                       "under /usr/share/velmorand/ before it can be used."));
        return false;
    }
    if (firstLine != str.moduleMagic) {
        loadModuleBox(QStringLiteral("Module ") + name + QStringLiteral(" has an invalid format."));
        return false;
    }
    return true;
}

void Module::readCommonMenu(const SectionIndex &sections)
{
    // Each load starts a new common type; the previous one goes with its block and popups.
    delete commonFileType;
    commonFileType = new FileType(str.commonTag);

    const QString &text = sections.text();
    QString syntax = blockValue(sections, str.quorTag);
    // The second keyword is read only when the first gives nothing; a found syntax gets a trailing
    // newline.
    if (syntax.isEmpty())
        syntax = blockValue(sections, str.quorSyntax);
    if (!syntax.isEmpty())
        commonFileType->setSyntax(syntax + QLatin1Char('\n'));

    // The whole file text is searched, not only keywords, so the current tag is taken whenever it
    // appears anywhere.
    if (text.contains(str.commonTag, Qt::CaseSensitive)) {
        commonTag = str.commonTag;
    } else {
        commonTag = str.commonObsolete;
        if (text.contains(str.commonObsolete, Qt::CaseSensitive))
            warnObsolete(QStringLiteral(
                    "The common menu tag 'common:' is obsolete - use '<common>:' instead."));
    }
    QSet<QString> pictures;
    commonDefault
            = readMenu(sections, commonFileType->actionBlock(), commonTag, 0, false, &pictures);
    // A name met in two spellings was registered again at the second: every
    // reading registers (and reports) it again.
    copyCommonMenu = true;
    // Example: "Up.png" and then "up.png" in the common menu leave "up.png" stored under their
    // shared lowercase key, so "Up.png" no longer matches and each type reads the common menu
    // itself.
    for (const QString &picture : std::as_const(pictures)) {
        const QString key = picture.toLower();
        commonPictureKeys.insert(key);
        if (picturesRead.value(key).first != picture)
            copyCommonMenu = false;
    }
}

void Module::readCapturedSyntax(const SectionIndex &sections)
{
    QString syntax = blockValue(sections, str.capturedTag);
    if (syntax.isEmpty())
        syntax = blockValue(sections, str.capturedSyntax);
    // A missing syntax leaves a non-null empty text; a found one gets a trailing newline.
    capturedSyntaxText = syntax.isEmpty() ? emptyText() : syntax + QLatin1Char('\n');
}

void Module::readHideLists(const SectionIndex &sections)
{
    const auto readPatterns = [&sections](const QString &keyword, QStringList &patterns) {
        // Patterns are split at spaces; empty tokens from runs of spaces are dropped.
        QString value = lineValue(sections, keyword);
        while (!value.isEmpty()) {
            const QString pattern = nextToken(value, u" ", u"\n");
            if (!pattern.isEmpty())
                patterns.append(pattern);
        }
    };
    readPatterns(str.hideDirectories, hiddenDirectories);
    readPatterns(str.hideFiles, hiddenFiles);
}

void Module::readFileTypes(const SectionIndex &sections)
{
    QString block = blockValue(sections, str.fileTypeDefinitions);
    // Each line holds a name and a picture, then the open-folder picture for the directory type or
    // space-separated patterns for an ordinary type.
    while (!block.isEmpty()) {
        QString line = nextLine(block);
        const QString typeName = nextField(line);
        // A blank line, or one without a name, makes no type.
        if (typeName.isEmpty())
            continue;

        auto *type = new FileType(typeName);
        const QString picture = pictureField(nextField(line));
        // Each folder picture stands in for the other when one is missing; the closed one also
        // serves as the directory type's own picture.
        if (typeName == str.directoryType) {
            QString closed = picture;
            QString opened = pictureField(nextField(line));
            if (closed.isEmpty())
                closed = opened;
            if (opened.isEmpty())
                opened = closed;
            if (!closed.isEmpty())
                addPixmap(str.folderClosed, closed);
            if (!opened.isEmpty())
                addPixmap(str.folderOpened, opened);
            if (!closed.isEmpty())
                addPixmap(typeName, closed);
        } else if (typeName == executableType) {
            // The executable type takes no patterns: it fits an entry by its access.
            if (!picture.isEmpty())
                addPixmap(typeName, picture);
        } else {
            if (!picture.isEmpty())
                addPixmap(typeName, picture);
            while (!line.isEmpty()) {
                const QString pattern = nextToken(line, u" ", u"\n");
                if (!pattern.isEmpty())
                    type->addPattern(pattern);
            }
        }
        // typeRules stays parallel to fileTypes in module order, so an index from findFileType
        // picks the type, and the first fitting type wins.
        fileTypes.append(type);
        typeRules.append(type->rule());
    }
}

void Module::readTypeMenus(const SectionIndex &sections)
{
    // Taken once and shared by every type that begins with it.
    const std::shared_ptr<const ItemDefinitions> commonEntries
            = commonFileType->actionBlock()->definitions();
    for (FileType *type : std::as_const(fileTypes)) {
        const QString typeName = type->name();
        // The directory type gets neither the common menu nor a syntax.
        const bool isDirectory = typeName == str.directoryType;
        int defaultId = 0;
        // beginWith keeps the common entries at ids 1 to n in each copy, so commonDefault names
        // the same entry in every type's block.
        if (!isDirectory && copyCommonMenu) {
            // The same entries as reading the common menu again would give,
            // made when the type's menu is first needed.
            type->actionBlock()->beginWith(commonEntries);
            defaultId = commonDefault;
        } else if (!isDirectory) {
            // Reading the common menu into this block gives it the same ids as the copies would.
            defaultId = readMenu(sections, type->actionBlock(), commonTag, 0, false);
        }
        if (!isDirectory && typeName != executableType) {
            const QString syntax = sections.taggedValue(typeName, u"syntax:", u"\n\n");
            if (!syntax.isEmpty())
                type->setSyntax(syntax + QLatin1Char('\n'));
        }
        // The type's own entries follow the common ones and take the ids after them; their default
        // replaces the common one. 0 means none, since only the root has id 0.
        const int own = readMenu(sections, type->actionBlock(), typeName, 0, false);
        if (own != 0)
            defaultId = own;
        if (defaultId != 0)
            type->setDefaultAction(defaultId);
    }
}

void Module::readDropDownMenus(const SectionIndex &sections)
{
    // Menu names come from one comma-separated line.
    QString names = simplifyWhiteSpace(lineValue(sections, str.dropDownMenus));
    while (!names.isEmpty()) {
        const QString menuName = stripWhiteSpace(nextField(names));
        if (menuName.isEmpty())
            continue;
        auto *block = new ActionBlock(menuName);
        readMenu(sections, block, QStringLiteral("drop down ") + menuName + QLatin1Char(':'), 0,
                 false);
        // A menu without entries gets no menu bar item and is not kept.
        if (block->count() == 0) {
            delete block;
            continue;
        }
        QMenu *popup = block->menu(block->createMenu());
        // Only kept menus are counted, so their ids run from firstDropDownId without a gap, which
        // clear relies on when it removes them.
        const int index = int(dropDownMenus.size());
        if (menuBar)
            insertMenuBarItem(menuBar, menuName, popup, firstDropDownId + index, index + 2);
        dropDownMenus.append(block);
    }
}

void Module::readColumnPixmaps(const SectionIndex &sections)
{
    struct Column
    {
        const QString &keyword;
        // Fields go in this order: the "off" picture, the "on" picture and, for the write column,
        // the owner-writable one; a null pointer ends a shorter column.
        QPixmap *pictures[3];
    };
    const Column columns[] = {
            {str.readColumnPixmaps, {&unreadablePixmap, &readablePixmap, nullptr}},
            {str.writeColumnPixmaps, {&unwritablePixmap, &writablePixmap, &ownerWritablePixmap}},
            {str.execColumnPixmaps, {&unexecutablePixmap, &executablePixmap, nullptr}},
    };
    const QString pixDir = moduleDir + QLatin1Char('/') + str.pixDir + QLatin1Char('/');
    for (const Column &column : columns) {
        QString value = lineValue(sections, column.keyword);
        // A missing keyword keeps the constructor's defaults.
        if (value.isEmpty())
            continue;
        for (QPixmap *picture : column.pictures) {
            if (!picture)
                break;
            const QString file = pictureField(nextField(value));
            // An empty or "none" field clears the picture, so that state shows none.
            if (file.isEmpty()) {
                *picture = QPixmap();
                continue;
            }
            // A file that cannot be loaded leaves the picture as it was.
            QPixmap loaded;
            if (loadPixmapFile(pixDir + file, loaded))
                *picture = loaded;
        }
    }
}

void Module::readEventCommands(const SectionIndex &sections)
{
    for (const QString &keyword : eventKeywords) {
        // The keyword is searched anywhere in the text; an event without one gets no command list,
        // and tagCommand gives null for it.
        if (!sections.text().contains(keyword, Qt::CaseSensitive))
            continue;
        auto *action
                = new Action(lineValue(sections, keyword), keyword.chopped(1), QString(), false);
        // Tags keep the colon, so tagCommand must be asked with it.
        tags.addAction(keyword, action);
    }
}

QList<Module::MenuLine> Module::menuLines(const SectionIndex &sections, const QString &keyword)
{
    // By the keyword as written: the same keyword in another case finds the
    // same block too, and is merely read once more.
    const QString &key = keyword;
    // A block met twice in one load, such as the common menu read into each type's block, is
    // parsed once.
    const auto read = menuBlocks.constFind(key);
    if (read != menuBlocks.cend())
        return *read;

    QList<MenuLine> result;
    QString lines = blockValue(sections, keyword);
    while (!lines.isEmpty()) {
        QString line = nextLine(lines);
        MenuLine entry;
        entry.label = nextField(line);
        // The separator word is checked before a leading "*" is removed, so a starred one makes an
        // ordinary entry.
        if (entry.label == str.separatorWord) {
            entry.separator = true;
            result.append(entry);
            continue;
        }
        // A leading "*" marks the default entry; a label of "*" alone makes no entry.
        if (entry.label.startsWith(QLatin1Char('*'))) {
            entry.label.remove(0, 1);
            entry.isDefault = true;
        }
        // A blank line, or one without a label, makes no entry.
        if (entry.label.isEmpty())
            continue;
        entry.picture = pictureField(nextField(line));
        // Everything after the picture field, commas included, is the command.
        entry.command = stripWhiteSpace(line);
        entry.isSubmenu = true;
        // An empty command makes a submenu filled from the block named by the label; a command
        // such as "<Tools>" makes one filled from "Tools".
        if (entry.command.isEmpty())
            entry.submenuTag = entry.label;
        else if (entry.command.startsWith(QLatin1Char('<')))
            entry.submenuTag = entry.command.mid(1, entry.command.size() - 2);
        else
            entry.isSubmenu = false;
        result.append(entry);
    }
    menuBlocks.insert(key, result);
    return result;
}

int Module::readMenu(const SectionIndex &sections, ActionBlock *block, const QString &tag,
                     int parentId, bool separatorFirst, QSet<QString> *pictures)
{
    QString keyword = tag;
    if (!keyword.endsWith(QLatin1Char(':')))
        keyword += QLatin1Char(':');
    // Blocks are found ignoring case, so "A:" and "a:" are one block.
    const QString key = keyword.toLower();
    // Marks the block as being read, by its lowercase keyword, until it is done; nested reads
    // check this set.
    menuTagsInRead.insert(key);

    int result = 0;
    const QList<MenuLine> lines = menuLines(sections, keyword);
    for (const MenuLine &line : lines) {
        if (line.separator) {
            block->insertSeparator(parentId);
            continue;
        }
        if (!line.picture.isEmpty()) {
            // Menu pictures are registered under their own file name; when pictures is given,
            // every picture met, nested ones included, is collected.
            addPixmap(line.picture, line.picture);
            if (pictures)
                pictures->insert(line.picture);
        }

        // One extra separator goes right before the first top-level entry that is not a separator,
        // setting the module's entries apart from those the block already holds.
        if (parentId == 0 && separatorFirst) {
            block->insertSeparator(0);
            separatorFirst = false;
        }

        if (!line.isSubmenu) {
            const int id = block->addCommand(line.label, line.picture, line.command, -1, parentId);
            // The last default met wins, nested ones included: with "*Open" at the top and
            // "*Close" in a later submenu, Close's id is returned.
            if (line.isDefault)
                result = id;
            continue;
        }

        const int id = block->addSubmenu(line.label, line.picture, parentId);
        if (line.isDefault)
            result = id;
        QString submenuKeyword = line.submenuTag;
        if (!submenuKeyword.endsWith(QLatin1Char(':')))
            submenuKeyword += QLatin1Char(':');
        // A block already being read stays an empty submenu here: reading it
        // again would never end. So does "<>", which names no block.
        if (line.submenuTag.isEmpty() || menuTagsInRead.contains(submenuKeyword.toLower()))
            continue;
        // Nested entries go into the same block, under the submenu's id.
        const int inner = readMenu(sections, block, submenuKeyword, id, false, pictures);
        if (inner != 0)
            result = inner;
    }

    // Unmarking the block lets it fill another submenu later: two sibling submenus naming one
    // block both get its entries.
    menuTagsInRead.remove(key);
    return result;
}

bool Module::addPixmap(const QString &registryName, const QString &fileName)
{
    // The common menu is read into every type's block: its pictures, and any
    // picture named again, are read from disk once a load.
    const QString key = registryName.toLower();
    const auto read = picturesRead.constFind(key);
    if (read != picturesRead.cend() && read->first == fileName)
        return read->second;
    // Registering a common-menu picture anew means reading the common menu again would no longer
    // give its copies.
    if (commonPictureKeys.contains(key))
        copyCommonMenu = false;
    const bool registered = registerPixmap(registryName, fileName);
    picturesRead.insert(key, {fileName, registered});
    return registered;
}

bool Module::registerPixmap(const QString &registryName, const QString &fileName)
{
    const QString relative = str.pixDir + QLatin1Char('/') + fileName;
    // The module directory is searched before the system module path, for the file under the
    // pictures directory of each.
    const QString searchList = moduleDir + QLatin1Char(':') + modulePath;
    const QString dir = findInPath(searchList, relative);
    if (dir.isEmpty()) {
        // Names as they stand on disk, written out as text, never as a format.
        const QByteArray line = "velmorand: Pixmap " + toBytes(fileName) + " is nowhere in "
                + toBytes(searchList) + "\n";
        writeOut(line);
        return false;
    }
    // Without a registry nothing is loaded, even when the file was found.
    if (!pixmaps)
        return false;
    return pixmaps->loadFile(registryName, dir + relative);
}

FileType *Module::fileType(const QString &path) const
{
    // Patterns are matched against the name alone, while the whole path is asked whether it is a
    // folder or executable.
    const qsizetype index
            = findFileType(typeRules, lastComponent(path), isDirectory(path), isExecutable(path));
    return index < 0 ? nullptr : fileTypes.at(index);
}

FileType *Module::fileType(const QString &fileName, bool isDir, bool isExecutable) const
{
    const qsizetype index = findFileType(typeRules, fileName, isDir, isExecutable);
    return index < 0 ? nullptr : fileTypes.at(index);
}

Action *Module::tagCommand(const QString &tag)
{
    TaggedItem *item = tags.findTag(tag);
    // Null for a tag that the module gave no event command.
    return item ? item->action : nullptr;
}

bool Module::isHiddenDirectory(const QString &path) const
{
    // Only the last path component is matched.
    return matchesAny(hiddenDirectories, path);
}

bool Module::isHiddenFile(const QString &path) const
{
    return matchesAny(hiddenFiles, path);
}

QList<ActionBlock *> Module::typeMenus() const
{
    // The common block comes first, then each type's in module order.
    QList<ActionBlock *> blocks;
    if (commonFileType)
        blocks.append(commonFileType->actionBlock());
    for (FileType *type : fileTypes)
        blocks.append(type->actionBlock());
    return blocks;
}

void Module::clear()
{
    moduleDir.clear();
    filePath.clear();
    name.clear();
    hiddenDirectories.clear();
    hiddenFiles.clear();
    capturedSyntaxText = emptyText();
    picturesRead.clear();
    commonPictureKeys.clear();
    copyCommonMenu = false;

    // Menu bar items are removed by the ids readDropDownMenus gave them, before the blocks owning
    // their popups are deleted below.
    if (menuBar) {
        for (int i = 0; i < dropDownMenus.size(); ++i)
            removeMenuBarItem(menuBar, firstDropDownId + i);
    }

    qDeleteAll(fileTypes);
    fileTypes.clear();
    typeRules.clear();
    qDeleteAll(dropDownMenus);
    dropDownMenus.clear();
    tags.clearAll();

    // After this, drop-down menus read by a later load are put on no menu bar.
    menuBar = nullptr;

    // The provider leaves the dialogs before it is deleted.
    if (iconProvider && fileDialogIconProvider() == iconProvider)
        setFileDialogIconProvider(nullptr);
    delete iconProvider;
    iconProvider = nullptr;

    delete commonFileType;
    commonFileType = nullptr;

    // The pictures end null, not at the constructor's defaults.
    readablePixmap = QPixmap();
    unreadablePixmap = QPixmap();
    writablePixmap = QPixmap();
    unwritablePixmap = QPixmap();
    ownerWritablePixmap = QPixmap();
    executablePixmap = QPixmap();
    unexecutablePixmap = QPixmap();
}
