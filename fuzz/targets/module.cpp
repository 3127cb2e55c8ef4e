// The module reader: the whole Module::load on a module file made of the
// input, in a module folder whose pix/ holds the shipped pictures. After a
// load the module answers the questions the tree and the action runner ask.
// Budget: a module of 100 KB loads well under 100 ms (release build), plus the
// time for the menu entries it makes. Those can be many more than the file's
// lines: the common menu goes into every type's menu, and each type's popup
// is built at once, so 500 types and a common menu of 200 entries make 100,000
// entries (a few microseconds each). The budget follows the entries, so that
// only time out of proportion to the work is a finding.
#include "fuzzsupport.h"

#include "common/filedialogs.h"
#include "common/globals.h"
#include "common/menubar.h"
#include "common/pixmaps.h"
#include "modules/action.h"
#include "modules/actionblock.h"
#include "modules/module.h"

#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMenuBar>

namespace {

QString moduleFolder;
QByteArray originalPath;
QMenuBar *menuBar = nullptr;

void setUp()
{
    fuzz::ensureApplication();
    fuzz::installQuietPrompter();
    const QString home = fuzz::privateHome();
    moduleFolder = home + QStringLiteral("/.velmorand/modules");
    QDir().mkpath(moduleFolder);
    QFile::link(QStringLiteral(VELMORAND_SOURCE_DIR "/modules/pix"),
                moduleFolder + QStringLiteral("/pix"));
    userModulePath = moduleFolder + QStringLiteral("/:");
    modulePath = QStringLiteral(VELMORAND_SOURCE_DIR "/modules:");
    projectActions = new ActionBlock(QStringLiteral("Project"));
    preferencesActions = new ActionBlock(QStringLiteral("Preferences"));
    helpActions = new ActionBlock(QStringLiteral("Help"));
    originalPath = qgetenv("PATH");
    menuBar = new QMenuBar;
    const char *const menus[] = {"Project", "Preferences", "Window"};
    for (int id = 0; id < 3; ++id)
        insertMenuBarItem(menuBar, QString::fromLatin1(menus[id]), new QMenu(menuBar), id);
    insertMenuBarItem(menuBar, QStringLiteral("Help"), new QMenu(menuBar), helpMenuId);
}

// Loads the module; returns the number of menu entries made.
qsizetype loadOnce(const QByteArray &text)
{
    delete pixmaps;
    pixmaps = new Pixmaps(9973);
    projectActions->clear();
    preferencesActions->clear();
    helpActions->clear();
    qputenv("PATH", originalPath);

    qsizetype entries = 0;
    Module module(menuBar);
    if (module.load(QStringLiteral("fuzz"))) {
        // What the tree and the runner ask of a loaded module.
        const QString names[]
                = {QStringLiteral("main.c"), QStringLiteral("Makefile"), QStringLiteral(".git"),
                   QStringLiteral("a b"), QString::fromLatin1(text.left(12))};
        for (const QString &name : names) {
            module.fileType(name, false, false);
            module.fileType(name, true, false);
            module.fileType(name, false, true);
            module.isHiddenFile(name);
            module.isHiddenDirectory(name);
        }
        for (const char *tag :
             {"open project:", "close project:", "save project:", "drag and drop:"})
            module.tagCommand(QString::fromLatin1(tag));
        for (FileType *type : module.types())
            type->actionBlock()->createMenu();
        for (const ActionBlock *block : module.typeMenus())
            entries += block->count();
        for (const ActionBlock *block : module.dropDowns())
            entries += block->count();
    }
    setFileDialogIconProvider(nullptr);
    return entries;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    setUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray text(reinterpret_cast<const char *>(data), qsizetype(size));
    fuzz::writeFileOrDie(moduleFolder + QStringLiteral("/fuzz.module"), text);
    // 100 ms for 100 KB and 5 us for each menu entry (two popups of it are
    // built here), ten times that for the instrumented build, and a floor for
    // the fixed costs of a load (pictures, menus).
    fuzz::withinBudget("Module::load", [&] {
        const qsizetype entries = loadOnce(text);
        return 50.0 + 10.0 * double(size) / 1024.0 + 0.05 * double(entries);
    });
    return 0;
}
