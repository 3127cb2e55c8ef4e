#include "common/globals.h"

#include "common/encoding.h"

QString moduleDirectoryUnder(const QString &dataDirectory)
{
    return dataDirectory + QStringLiteral("/velmorand/modules");
}

QString defaultModuleDirectory()
{
    // The build passes the data folder of the configured install prefix.
    return moduleDirectoryUnder(fromBytes(VELMORAND_DATADIR));
}

// The constant table first, then the mutable strings: static destruction runs in
// the reverse order after main() returns.
const StringTable str;

QString modulePath;
QString userModulePath;
QString moduleDirectory;
QString browserCommand = QStringLiteral("netscape");
QString printCommand = QStringLiteral("lpr");
QString pasteBuffer = QStringLiteral("");

Pixmaps *pixmaps = nullptr;
WindowList *windowList = nullptr;
ActionBlock *projectActions = nullptr;
ActionBlock *preferencesActions = nullptr;
ActionBlock *helpActions = nullptr;
Module *currentModule = nullptr;

int firstDropDownId = 100;
int helpMenuId = 500;
