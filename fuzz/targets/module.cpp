// The module reader: the whole Module::load on a module file made of the
// input, in a module folder whose pix/ holds the shipped pictures. After a
// load the module answers the questions the tree and the action runner ask,
// and every type's menu is used: its default entry run and its popup asked
// for, in both orders, as a double click and a right click would. Each type's
// menu begins with the same entries as the common menu's, and its popup shows
// every entry of its block.
// Budget: a module of 100 KB loads well under 100 ms (release build), plus the
// time for the file types and menu entries it makes. Those can be many more
// than the file's bytes suggest: the common menu goes into every type's menu,
// so 500 types and a common menu of 200 entries make 100,000 entries (a few
// microseconds each) once their popups are asked for. The budget follows what
// was made, so that only time out of proportion to the work is a finding.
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

// The entries of a popup tree, submenus' included.
qsizetype entriesShown(const QMenu *menu)
{
    qsizetype shown = 0;
    for (const QAction *entry : menu->actions()) {
        ++shown;
        if (const QMenu *submenu = entry->menu())
            shown += entriesShown(submenu);
    }
    return shown;
}

// What a type's menu must be: the common menu's entries first (the folder
// type's aside), each with a command list of its own, and a popup asked for
// twice that shows every entry once.
void checkTypeMenu(FileType *type, const ActionBlock *common, bool popupFirst)
{
    ActionBlock *block = type->actionBlock();
    QMenu *popup = nullptr;
    if (popupFirst)
        popup = type->popupMenu();
    type->launchDefaultAction();
    if (!popup)
        popup = type->popupMenu();
    fuzz::check(popup && type->popupMenu() == popup, "a type's popup is made once");
    fuzz::check(entriesShown(popup) == block->count(), "a type's popup shows its entries",
                type->name().toUtf8());
    if (type->name() == QLatin1String("<directory>") || block == common)
        return;
    fuzz::check(block->count() >= common->count(), "a type's menu holds the common entries");
    for (int id = 1; id <= common->count(); ++id) {
        const ItemInfo *mine = block->item(id);
        const ItemInfo *theirs = common->item(id);
        fuzz::check(mine && theirs && mine->kind == theirs->kind
                            && mine->parentId == theirs->parentId && mine->text == theirs->text
                            && mine->command == theirs->command && mine->accel == theirs->accel
                            && !mine->action == !theirs->action,
                    "a type's menu begins with the common entries", QByteArray::number(id));
        if (mine->action)
            fuzz::check(mine->action != theirs->action
                                && mine->action->commandList() == theirs->action->commandList()
                                && mine->action->label() == theirs->action->label()
                                && mine->action->pictureName() == theirs->action->pictureName(),
                        "a type's common entries have command lists of their own",
                        QByteArray::number(id));
    }
}

struct Made
{
    qsizetype types = 0;
    qsizetype entries = 0;
};

// Loads the module and asks it what the tree and the runner ask; returns what
// it made.
Made loadOnce(const QByteArray &text)
{
    delete pixmaps;
    pixmaps = new Pixmaps(9973);
    projectActions->clear();
    preferencesActions->clear();
    helpActions->clear();
    qputenv("PATH", originalPath);

    Made made;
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
        const ActionBlock *common = module.commonType()->actionBlock();
        bool popupFirst = false;
        for (FileType *type : module.types()) {
            checkTypeMenu(type, common, popupFirst);
            popupFirst = !popupFirst;
        }
        checkTypeMenu(module.commonType(), common, true);
        made.types = module.types().size();
        for (const ActionBlock *block : module.typeMenus())
            made.entries += block->count();
        for (const ActionBlock *block : module.dropDowns())
            made.entries += block->count();
    }
    setFileDialogIconProvider(nullptr);
    return made;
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
    // 100 ms for 100 KB, 5 us for each menu entry and 150 us for each file
    // type (its popup, and a wildcard match against its patterns for each
    // name asked about), ten times that
    // for the instrumented build, and a floor for the fixed costs of a load
    // (pictures, menus).
    fuzz::withinBudget("Module::load", [&] {
        const Made made = loadOnce(text);
        return 50.0 + 10.0 * double(size) / 1024.0 + 0.05 * double(made.entries)
                + 1.5 * double(made.types);
    });
    return 0;
}
