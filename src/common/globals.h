// Application-wide objects and the table of string constants shared by the
// readers and writers of the navigator.
#ifndef VELMORAND_COMMON_GLOBALS_H
#define VELMORAND_COMMON_GLOBALS_H

#include <QString>

class ActionBlock;
class Module;
class Pixmaps;
class WindowList;

// The program's version, as printed by --version and shown in the About box.
// The build passes the project's version number, so it is written in one place.
inline constexpr const char velmorandVersion[] = VELMORAND_VERSION;

// Made by main() and by the main window; null before that.
extern Pixmaps *pixmaps;
extern WindowList *windowList;
extern ActionBlock *projectActions;
extern ActionBlock *preferencesActions;
extern ActionBlock *helpActions;
// The open project's module, owned by the main window; null while no project
// is open, except after a failed load, when the empty module object stays
// current until the next project opens.
extern Module *currentModule;

extern QString modulePath; // system module directories, ends with ":"
extern QString userModulePath; // $HOME/.velmorand/modules/:
extern QString moduleDirectory; // directory of the last loaded module; null at start
extern QString browserCommand; // "netscape" until the preferences say otherwise
extern QString printCommand; // "lpr" until the "$print" builtin changes it
extern QString pasteBuffer; // the paste buffer shared by every text widget

extern int firstDropDownId; // 100: menu-bar id of the first module drop-down menu
extern int helpMenuId; // 500: menu-bar id of the Help menu

// The system's module folder: the data folder of the install prefix chosen when
// the program was configured + "/velmorand/modules" ("/usr/share/velmorand/modules"
// for the prefix /usr).
QString defaultModuleDirectory();
// The module folder under a data folder.
QString moduleDirectoryUnder(const QString &dataDirectory);

// Constants of the file formats, in the order in which they are constructed.
struct StringTable
{
    const QString defaultModuleDir = defaultModuleDirectory();
    const QString moduleExtension = QStringLiteral(".module");
    const QString projectsDir = QStringLiteral("/.velmorand/projects/");
    const QString projectExtension = QStringLiteral(".velm");
    const QString folderOpened = QStringLiteral("folder-opened");
    const QString folderClosed = QStringLiteral("folder-closed");
    const QString pixDir = QStringLiteral("pix");
    const QString moduleMagic = QStringLiteral("#Velmorand Module File");
    const QString oldModuleMagic = QStringLiteral("#Velmorand Project Module");
    const QString projectMagic = QStringLiteral("#Velmorand Project File");
    const QString commonObsolete = QStringLiteral("common:");
    const QString commonTag = QStringLiteral("<common>:");
    const QString directoryType = QStringLiteral("<directory>");
    const QString separatorWord = QStringLiteral("separator");
    const QString hideDirectories = QStringLiteral("hide directories:");
    const QString hideFiles = QStringLiteral("hide files:");
    const QString fileTypeDefinitions = QStringLiteral("file type definitions:");
    const QString dropDownMenus = QStringLiteral("drop down menus:");
    const QString quorTag = QStringLiteral("<quor>:");
    const QString quorSyntax = QStringLiteral("quor syntax:");
    const QString capturedTag = QStringLiteral("<captured>:");
    const QString capturedSyntax = QStringLiteral("captured command syntax:");
    const QString rootKey = QStringLiteral("Root:");
    const QString moduleKey = QStringLiteral("Module:");
    const QString openFoldersKey = QStringLiteral("Open Folders:");
    const QString readColumnPixmaps = QStringLiteral("read column pixmaps:");
    const QString writeColumnPixmaps = QStringLiteral("write column pixmaps:");
    const QString execColumnPixmaps = QStringLiteral("exec column pixmaps:");
};

extern const StringTable str;

#endif
