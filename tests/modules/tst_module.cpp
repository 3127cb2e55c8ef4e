/*
 * Qt Test cases for Module, which loads "<name>.module" from the user module path or else from
 * modulePath and builds file types with patterns, pictures, popup blocks and syntax, menu-bar
 * drop-downs, event commands, column pictures, hidden-name patterns, navigator entries, a PATH
 * extension and a file dialog icon provider. Most tests load the fixture module; others write one
 * with writeModule, which searches the scratch folder first. init resets the global state a load
 * changes and makes a fresh prompter and scratch folder; cleanup restores PATH, the working
 * directory and the icon provider, then fails the test on recorded prompter failures.
 */
#include "modules/module.h"

#include "common/globals.h"
#include "app/startup.h"
#include "common/filedialogs.h"
#include "common/pixmaps.h"
#include "modules/action.h"
#include "modules/actionblock.h"
#include "common/menubar.h"
#include "scriptedprompter.h"
#include "testutil.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// The folder of the fixture module and of the pictures that the modules written here name.
const QString fixtureDir = QStringLiteral(VELMORAND_TEST_DATA "/fixture");

// The colour of a picture's top-left pixel; 0 for no picture.
QRgb colorOf(const QPixmap *picture)
{
    if (!picture || picture->isNull())
        return 0;
    // OR-ing in full alpha makes the pixel comparable with the opaque qRgb colours below; 0, for
    // no picture, equals none of them.
    return picture->toImage().pixel(0, 0) | 0xff000000u;
}

QRgb colorOf(const QIcon &icon)
{
    if (icon.isNull())
        return 0;
    // A small size is enough, since only the top-left pixel is read.
    const QPixmap picture = icon.pixmap(QSize(2, 2));
    return colorOf(&picture);
}

const QRgb red = qRgb(255, 0, 0);
const QRgb green = qRgb(0, 255, 0);
const QRgb blue = qRgb(0, 0, 255);
const QRgb yellow = qRgb(255, 255, 0);

QRgb registered(const QString &name)
{
    // The colour of the picture the global registry keeps under name, or 0 when it keeps none.
    return colorOf(pixmaps->lookup(name));
}

bool samePicture(const QPixmap &picture, const QString &builtIn)
{
    const QPixmap *expected = pixmaps->lookup(builtIn);
    // Compares pixel contents with the built-in picture of that name; false when either picture is
    // missing.
    return expected && !picture.isNull() && picture.toImage() == expected->toImage();
}

// The entries of a block in order: "cmd:Path", "sub:Path" or "sep".
QStringList entries(const ActionBlock *block)
{
    QStringList result;
    for (int id = 1; id <= block->count(); ++id) {
        const ItemInfo *info = block->item(id);
        // Ids without an entry are skipped.
        if (!info)
            continue;
        switch (info->kind) {
        case ItemInfo::Separator:
            result.append(QStringLiteral("sep"));
            break;
        case ItemInfo::Command:
            result.append(QStringLiteral("cmd:") + block->itemPath(id));
            break;
        // Any kind other than separator or command counts as a submenu.
        default:
            result.append(QStringLiteral("sub:") + block->itemPath(id));
            break;
        }
    }
    return result;
}

// What the fixture's common menu gives; every type that gets common entries begins with these
// three.
const QStringList commonEntries{QStringLiteral("cmd:Edit"), QStringLiteral("cmd:Open &With"),
                                QStringLiteral("sep")};

FileType *typeNamed(const Module &module, const QString &name)
{
    // The first type of that name, or null; callers use the result without a check.
    for (FileType *type : module.types()) {
        if (type->name() == name)
            return type;
    }
    return nullptr;
}

// The menu bar of the main window: the module's menus go between Preferences
// and Window.
void fillMenuBar(QMenuBar *bar)
{
    const struct
    {
        const char *text;
        // Ids 0, 1, 2 and 500; the module's drop-downs get ids counting from 100, as
        // dropDownMenusInMenuBar shows.
        int id;
    } menus[] = {{"Project", 0}, {"Preferences", 1}, {"Window", 2}, {"Help", 500}};
    for (const auto &menu : menus)
        insertMenuBarItem(bar, QString::fromLatin1(menu.text), new QMenu(bar), menu.id);
}

// A folder, or a file that may be executable, at path.
bool makeEntry(const QString &path, bool folder, bool executable)
{
    if (folder)
        return QDir().mkpath(path);
    QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner;
    // Execute permission for owner and user makes the file count as a program.
    if (executable)
        permissions |= QFile::ExeOwner | QFile::ExeUser;
    return writeFile(path, "x\n", permissions);
}

QStringList menuBarLayout(const QMenuBar *bar)
{
    QStringList layout;
    const QList<QAction *> actions = bar->actions();
    for (const QAction *entry : actions)
        layout.append(QString::number(menuBarItemId(entry)) + QLatin1Char(' ') + entry->text());
    return layout;
}

QString colourName(const QIcon &icon)
{
    // Each name starts with a blank so it can be appended to an entry line as is; colours not
    // listed read " other".
    switch (colorOf(icon)) {
    case 0:
        return QString();
    case red:
        return QStringLiteral(" red");
    case green:
        return QStringLiteral(" green");
    case blue:
        return QStringLiteral(" blue");
    case yellow:
        return QStringLiteral(" yellow");
    default:
        return QStringLiteral(" other");
    }
}

// A popup tree as lines, depth first: the root's name and flags, then per
// entry its id, text, icon colour and shortcut; a separator as "---"; a
// submenu with its name and flags and its entries indented below; a command
// with what choosing it emits from block: the commands, label, picture name
// and history flag of the command list. Every command list emitted is added
// to emitted; one met twice is marked "SHARED".
QStringList popupTree(const QMenu *menu, ActionBlock *block, QSet<const Action *> &emitted,
                      const QString &indent = QString())
{
    QStringList lines;
    // leftCloses exists only on PopupMenu, so a plain submenu reports 0.
    const auto flags = [](const QMenu *popup) {
        const auto *root = qobject_cast<const PopupMenu *>(popup);
        return QStringLiteral("%1 left closes %2, separators collapse %3")
                .arg(popup->objectName())
                .arg(root && root->leftCloses)
                .arg(popup->separatorsCollapsible());
    };
    // The name-and-flags line is written for the top-level menu only; a submenu puts its own on
    // its entry's line.
    if (indent.isEmpty())
        lines.append(flags(menu));
    for (QAction *entry : menu->actions()) {
        // The entry id, read from data() as text.
        QString line = indent + entry->data().toString();
        if (entry->isSeparator()) {
            lines.append(line + QStringLiteral(" ---"));
            continue;
        }
        line += QLatin1Char(' ') + entry->text() + colourName(entry->icon());
        if (!entry->shortcut().isEmpty())
            line += QLatin1Char(' ') + entry->shortcut().toString();
        if (const QMenu *submenu = entry->menu()) {
            lines.append(line + QStringLiteral(" > ") + flags(submenu) + QStringLiteral(", ")
                         + submenu->title());
            lines += popupTree(submenu, block, emitted, indent + QStringLiteral("  "));
            continue;
        }
        // A spy per entry counts only the emissions of this one trigger.
        QSignalSpy spy(block, &ActionBlock::action);
        entry->trigger();
        // Anything but exactly one emission is written with its count and the entry goes no
        // further.
        if (spy.size() != 1) {
            lines.append(line + QStringLiteral(" emits %1 times").arg(spy.size()));
            continue;
        }
        const auto *action = spy.at(0).at(0).value<Action *>();
        if (!action) {
            lines.append(line + QStringLiteral(" => nothing"));
            continue;
        }
        line += QStringLiteral(" => ") + action->commandList().join(QStringLiteral("; "))
                + QStringLiteral(" | ") + action->label() + QStringLiteral(" | ")
                + action->pictureName()
                + (action->addsToHistory() ? QStringLiteral(" | history") : QString());
        // emitted outlives the call, so an Action emitted before, by this tree or by another given
        // the same set, is marked.
        if (emitted.contains(action))
            line += QStringLiteral(" SHARED");
        emitted.insert(action);
        lines.append(line);
    }
    return lines;
}

} // namespace

// initTestCase runs once before all tests; init before and cleanup after each test function.
class TestModule : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void typesInFileOrder();
    void typePicturesAndDiagnostics();
    void menuPicturesReadOnce();
    void directoryLineVariants_data();
    void directoryLineVariants();
    void syntaxTexts();
    void menusOfTypes_data();
    void menusOfTypes();
    void defaultEntries_data();
    void defaultEntries();
    void popupsShowTheEntries();
    void wholePopupOfEveryType();
    void commonPicturesReadAgain_data();
    void commonPicturesReadAgain();
    void dropDownMenusInMenuBar();
    void eventCommands_data();
    void eventCommands();
    void columnPictures();
    void columnPicturesStayWithoutLines();
    void hiddenNames_data();
    void hiddenNames();
    void navigatorMenus();
    void pathExtension_data();
    void pathExtension();
    void everyLoadExtendsPath();
    void headerCheck_data();
    void headerCheck();
    void missingModule();
    void userModulesComeFirst();
    void obsoleteCommonTag();
    void fileTypeOfPaths_data();
    void fileTypeOfPaths();
    void executableTakesItsPlace_data();
    void executableTakesItsPlace();
    void iconProvider();
    void iconProviderWithoutFolderPicture();
    void shippedModule();
    void shippedModuleTypes_data();
    void shippedModuleTypes();

private:
    // Loads the fixture module; its diagnostics go to output.
    std::unique_ptr<Module> loadFixture(QMenuBar *bar = nullptr, CapturedOutput *output = nullptr);
    // Loads the module of that name; null when it does not load.
    std::unique_ptr<Module> loadModule(const QString &name, QMenuBar *bar = nullptr,
                                       CapturedOutput *output = nullptr);
    // A module "<name>.module" holding text in a fresh folder; the fixture's
    // pictures stay reachable through the system module path.
    QString writeModule(const QString &name, const QByteArray &text);

    // Answers the prompts that loads raise; made anew for each test.
    std::unique_ptr<ScriptedPrompter> prompter;
    // A fresh temporary folder per test, removed in cleanup.
    std::unique_ptr<QTemporaryDir> scratch;
    // PATH as the tests found it; loads extend PATH and cleanup puts this value back.
    QByteArray originalPath;
    QString originalDir;
};

void TestModule::initTestCase()
{
    // The global navigator blocks a load adds entries to; made once here and cleared before each
    // test.
    projectActions = new ActionBlock(QStringLiteral("Project"));
    preferencesActions = new ActionBlock(QStringLiteral("Preferences"));
    helpActions = new ActionBlock(QStringLiteral("Help"));
    originalPath = qgetenv("PATH");
    originalDir = QDir::currentPath();
}

void TestModule::init()
{
    // A fresh registry for each test, since loads register pictures under names and
    // menuPicturesReadOnce counts them.
    delete pixmaps;
    pixmaps = new Pixmaps(9973);
    projectActions->clear();
    preferencesActions->clear();
    helpActions->clear();
    // The module path is a list of folders, each ended by ':'.
    modulePath = fixtureDir + QLatin1Char(':');
    userModulePath = buildUserModulePath(qgetenv("HOME").constData());
    moduleDirectory = QString();
    prompter.reset();
    prompter = std::make_unique<ScriptedPrompter>();
    scratch = std::make_unique<QTemporaryDir>();
    QVERIFY(scratch->isValid());
}

void TestModule::cleanup()
{
    // Copied first, because the prompter is destroyed on the next line.
    const QStringList failures = prompter->failures;
    prompter.reset();
    scratch.reset();
    // Restored before the check below, which returns early when it fails.
    qputenv("PATH", originalPath);
    QDir::setCurrent(originalDir);
    setFileDialogIconProvider(nullptr);
    QVERIFY2(failures.isEmpty(), qPrintable(failures.join(u'\n')));
}

std::unique_ptr<Module> TestModule::loadFixture(QMenuBar *bar, CapturedOutput *output)
{
    return loadModule(QStringLiteral("fixture"), bar, output);
}

std::unique_ptr<Module> TestModule::loadModule(const QString &name, QMenuBar *bar,
                                               CapturedOutput *output)
{
    auto module = std::make_unique<Module>(bar);
    bool loaded = false;
    // captureOutput runs the load and returns what it wrote to standard output and standard error.
    const CapturedOutput printed = captureOutput([&] { loaded = module->load(name); });
    if (output)
        *output = printed;
    // A module that did not load is destroyed here; the caller gets null.
    if (!loaded)
        return nullptr;
    return module;
}

QString TestModule::writeModule(const QString &name, const QByteArray &text)
{
    const QString dir = scratch->filePath(name);
    QDir().mkpath(dir);
    writeFile(dir + QLatin1Char('/') + name + QStringLiteral(".module"), text);
    // Only the new folder and the fixture folder are searched, in that order, so modules written
    // earlier are found no more.
    modulePath = dir + QLatin1Char(':') + fixtureDir + QLatin1Char(':');
    return dir;
}

void TestModule::typesInFileOrder()
{
    const auto module = loadFixture();
    QVERIFY(module);
    // Type names in the order the module file lists them, the special types included.
    QStringList names;
    for (const FileType *type : module->types())
        names.append(type->name());
    // The blank-only line between the types makes no type.
    QCOMPARE(
            names,
            (QStringList{QStringLiteral("<directory>"), QStringLiteral("Code"),
                         QStringLiteral("Script"), QStringLiteral("<executable>"),
                         QStringLiteral("Runner"), QStringLiteral("Bare"), QStringLiteral("Single"),
                         QStringLiteral("Comma"), QStringLiteral("Broken")}));

    // The pattern list of the named type, which must exist.
    const auto patterns = [&module](const char *type) {
        return typeNamed(*module, QString::fromLatin1(type))->patternList();
    };
    // Patterns keep their file order.
    QCOMPARE(patterns("Code"), (QStringList{QStringLiteral("*.c"), QStringLiteral("*.h")}));
    QCOMPARE(patterns("Runner"), (QStringList{QStringLiteral("*.sh"), QStringLiteral("*.run")}));
    // A comma between patterns stays part of the first one.
    QCOMPARE(patterns("Comma"), (QStringList{QStringLiteral("*.x,"), QStringLiteral("*.y")}));
    // A name with one more field only: that field is the picture.
    QVERIFY(patterns("Single").isEmpty());
    // Bare and the two special types carry no patterns.
    QVERIFY(patterns("Bare").isEmpty());
    QVERIFY(patterns("<directory>").isEmpty());
    QVERIFY(patterns("<executable>").isEmpty());

    QCOMPARE(module->moduleName(), QStringLiteral("fixture"));
    // directory() is the absolute form of the folder in which the file was found.
    QCOMPARE(module->directory(), QDir(fixtureDir).absolutePath());
    // A load also sets the global moduleDirectory.
    QCOMPARE(moduleDirectory, module->directory());
    QCOMPARE(module->moduleFilePath(), module->directory() + QStringLiteral("/fixture.module"));
    // The tag that opens the common menu section.
    QCOMPARE(module->commonMenuTag(), QStringLiteral("<common>:"));
    // A good load asks the user nothing.
    QVERIFY(prompter->asked.isEmpty());
}

void TestModule::typePicturesAndDiagnostics()
{
    CapturedOutput output;
    const auto module = loadFixture(nullptr, &output);
    QVERIFY(module);
    // The folder type's picture also serves as the closed folder picture; the opened one is
    // separate.
    QCOMPARE(registered(QStringLiteral("<directory>")), red);
    QCOMPARE(registered(QStringLiteral("folder-closed")), red);
    QCOMPARE(registered(QStringLiteral("folder-opened")), green);
    QCOMPARE(registered(QStringLiteral("Code")), blue);
    QCOMPARE(registered(QStringLiteral("code")), blue); // registry lookups ignore case
    QCOMPARE(registered(QStringLiteral("Script")), yellow);
    QCOMPARE(registered(QStringLiteral("<executable>")), green);
    // Types whose picture is "none", missing or invalid register nothing under their name.
    QCOMPARE(registered(QStringLiteral("Runner")), 0u);
    QCOMPARE(registered(QStringLiteral("Bare")), 0u);
    QCOMPARE(registered(QStringLiteral("Comma")), 0u);
    QCOMPARE(registered(QStringLiteral("Single")), 0u);
    QCOMPARE(registered(QStringLiteral("Broken")), 0u);
    // Menu pictures go in under their file names.
    QCOMPARE(registered(QStringLiteral("yellow.xpm")), yellow);
    QCOMPARE(registered(QStringLiteral("blue.xpm")), blue);

    // The search list in the message is the module folder followed by modulePath.
    const QByteArray searchList
            = QFile::encodeName(module->directory() + QLatin1Char(':') + modulePath);
    // Two reports on standard output, the missing picture first and the unreadable file second,
    // and none on standard error.
    QCOMPARE(output.out,
             "velmorand: Pixmap *.one is nowhere in " + searchList + "\n" + "velmorand: Pixmap "
                     + QFile::encodeName(fixtureDir) + "/pix/broken.xpm is not valid\n");
    QCOMPARE(output.err, QByteArray());
}

// The common menu goes into every type's block: its pictures are read (and a
// missing one reported) once, and every block shows them.
void TestModule::menuPicturesReadOnce()
{
    // Three types share a common menu of View (yellow.xpm) and Lost (gone.xpm), and type A adds
    // Run with yellow.xpm.
    writeModule(QStringLiteral("pictures"),
                "#Velmorand Module File\nfile type definitions:\n"
                "A, none, *.a\nB, none, *.b\nC, none, *.c\n\n"
                "<common>:\nView, yellow.xpm, cat %s\nLost, gone.xpm, true\n\n"
                "A:\nRun, yellow.xpm, ./%s\n");
    const int before = pixmaps->count();
    Module module(nullptr);
    bool loaded = false;
    const CapturedOutput output
            = captureOutput([&] { loaded = module.load(QStringLiteral("pictures")); });
    QVERIFY(loaded);
    // Only yellow.xpm is added, once, though five entries use it; a missing picture adds nothing.
    QCOMPARE(pixmaps->count(), before + 1);
    // gone.xpm is reported once though four blocks name it.
    QCOMPARE(output.out,
             "velmorand: Pixmap gone.xpm is nowhere in "
                     + QFile::encodeName(module.directory() + QLatin1Char(':') + modulePath)
                     + "\n");
    // The common type first, then the types in file order.
    QList<const FileType *> types{module.commonType()};
    for (const FileType *type : module.types())
        types.append(type);
    QCOMPARE(types.size(), 4);
    for (const FileType *type : std::as_const(types)) {
        // Entry 1 is View and entry 2 is Lost in every block.
        QCOMPARE(colorOf(&type->actionBlock()->item(1)->picture), yellow);
        QVERIFY(type->actionBlock()->item(2)->picture.isNull());
    }
    // types.at(1) is A, whose own Run follows the two common entries as id 3.
    QCOMPARE(colorOf(&types.at(1)->actionBlock()->item(3)->picture), yellow);
}

void TestModule::directoryLineVariants_data()
{
    // The three colours are those the registry keeps under "folder-closed", "folder-opened" and
    // "<directory>", 0 for nothing.
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QRgb>("closed");
    QTest::addColumn<QRgb>("opened");
    QTest::addColumn<QRgb>("typePicture");

    QTest::newRow("both") << QByteArray("<directory>, red.xpm, green.xpm") << red << green << red;
    // A single picture serves both folder states and the type.
    QTest::newRow("closed only") << QByteArray("<directory>, red.xpm") << red << red << red;
    // "none" for the closed picture lets the opened one serve everywhere.
    QTest::newRow("closed none") << QByteArray("<directory>, none, green.xpm") << green << green
                                 << green;
    QTest::newRow("open none") << QByteArray("<directory>, blue.xpm, <none>") << blue << blue
                               << blue;
    QTest::newRow("no pictures") << QByteArray("<directory>") << 0u << 0u << 0u;
}

void TestModule::directoryLineVariants()
{
    QFETCH(QByteArray, line);
    QFETCH(QRgb, closed);
    QFETCH(QRgb, opened);
    QFETCH(QRgb, typePicture);

    // Only the header, the types keyword and the one folder line.
    writeModule(QStringLiteral("dirs"),
                "#Velmorand Module File\nfile type definitions:\n" + line + "\n");
    Module module(nullptr);
    bool loaded = false;
    const CapturedOutput output
            = captureOutput([&] { loaded = module.load(QStringLiteral("dirs")); });
    QVERIFY(loaded);
    // No variant prints anything.
    QCOMPARE(output.out, QByteArray());
    QCOMPARE(registered(QStringLiteral("folder-closed")), closed);
    QCOMPARE(registered(QStringLiteral("folder-opened")), opened);
    QCOMPARE(registered(QStringLiteral("<directory>")), typePicture);
}

void TestModule::syntaxTexts()
{
    const auto module = loadFixture();
    QVERIFY(module);
    // The common type's syntax text is kept apart from the module's captured syntax.
    QCOMPARE(module->commonType()->syntax(), QStringLiteral("fgcolor black\nbgcolor gray90\n"));
    QCOMPARE(module->capturedSyntax(), QStringLiteral("regex error red3\n"));
    // A type's text begins with the keyword itself.
    const QString typeSyntax = QStringLiteral("syntax:\nkeyword if blue\n");
    // Code and Script carry the same text.
    QCOMPARE(typeNamed(*module, QStringLiteral("Code"))->syntax(), typeSyntax);
    QCOMPARE(typeNamed(*module, QStringLiteral("Script"))->syntax(), typeSyntax);
    // Types without a syntax section keep an empty text, never a null one.
    for (const char *name : {"Runner", "Bare", "<directory>", "<executable>"}) {
        const QString syntax = typeNamed(*module, QString::fromLatin1(name))->syntax();
        QVERIFY2(syntax.isEmpty() && !syntax.isNull(), name);
    }

    // Without any section the captured syntax is empty, not null.
    writeModule(QStringLiteral("bare"), "#Velmorand Module File\n");
    Module bare(nullptr);
    // A module with the header alone still loads.
    QVERIFY(bare.load(QStringLiteral("bare")));
    QVERIFY(bare.capturedSyntax().isEmpty() && !bare.capturedSyntax().isNull());
    QVERIFY(bare.commonType()->syntax().isEmpty() && !bare.commonType()->syntax().isNull());
}

void TestModule::menusOfTypes_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QStringList>("expected");

    // Code: the three common entries first, then its own in file order, each submenu's entries
    // right after it.
    QTest::newRow("own entries after the common ones") << QStringLiteral("Code")
                                                       << commonEntries
                    + QStringList{
                            QStringLiteral("cmd:Compile"), QStringLiteral("cmd:Build"),
                            QStringLiteral("sub:Tools"),   QStringLiteral("cmd:Tools->Lint"),
                            QStringLiteral("sub:More"),    QStringLiteral("cmd:More->Indent")};
    // The folder type holds only its own entry.
    QTest::newRow("folders get no common entries")
            << QStringLiteral("<directory>") << QStringList{QStringLiteral("cmd:New &File")};
    // Runner has no section of its own.
    QTest::newRow("common entries only") << QStringLiteral("Runner") << commonEntries;
    QTest::newRow("executable gets the common entries")
            << QStringLiteral("<executable>") << commonEntries;
    // Cycles are cut where a block already being read is named again.
    QTest::newRow("cycles cut") << QStringLiteral("Bare")
                                << commonEntries
                    + QStringList{QStringLiteral("sub:Loop"), QStringLiteral("sub:Loop->Into B"),
                                  QStringLiteral("sub:Loop->Into B->Back to A"),
                                  QStringLiteral("sub:Self"), QStringLiteral("sub:Self->Again")};
}

void TestModule::menusOfTypes()
{
    QFETCH(QString, type);
    QFETCH(QStringList, expected);
    const auto module = loadFixture();
    QVERIFY(module);
    QCOMPARE(entries(typeNamed(*module, type)->actionBlock()), expected);
    // The common type's block keeps just the three common entries, whichever type is checked.
    QCOMPARE(entries(module->commonType()->actionBlock()), commonEntries);
}

void TestModule::defaultEntries_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("defaultEntry");

    // The last "*" entry met, submenus included, and the type's own over the
    // common one.
    QTest::newRow("own default in a submenu")
            << QStringLiteral("Code") << QStringLiteral("More->Indent");
    // Script has no default of its own, so the common "Edit" serves.
    QTest::newRow("common default") << QStringLiteral("Script") << QStringLiteral("Edit");
    QTest::newRow("common default, executable")
            << QStringLiteral("<executable>") << QStringLiteral("Edit");
    // An empty path means the type must have no default, -1.
    QTest::newRow("no default for folders") << QStringLiteral("<directory>") << QString();
}

void TestModule::defaultEntries()
{
    QFETCH(QString, type);
    QFETCH(QString, defaultEntry);
    const auto module = loadFixture();
    QVERIFY(module);
    const FileType *fileType = typeNamed(*module, type);
    if (defaultEntry.isEmpty()) {
        QCOMPARE(fileType->defaultAction(), -1);
        return;
    }
    // The default is an entry id; its path names it.
    QCOMPARE(fileType->actionBlock()->itemPath(fileType->defaultAction()), defaultEntry);
}

void TestModule::popupsShowTheEntries()
{
    const auto module = loadFixture();
    QVERIFY(module);
    const FileType *code = typeNamed(*module, QStringLiteral("Code"));
    QCOMPARE(actionTexts(code->popupMenu()->actions()),
             (QStringList{QStringLiteral("&Edit"), QStringLiteral("Open &With"),
                          QStringLiteral("---"), QStringLiteral("&Compile"),
                          QStringLiteral("&Build"), QStringLiteral("Tools"),
                          QStringLiteral("More")}));
    // Id 4 is the first own entry, after Edit, Open With and the separator.
    const ItemInfo *compile = code->actionBlock()->item(4);
    QVERIFY(compile && compile->action);
    QCOMPARE(compile->action->commandList(), QStringList{QStringLiteral("@cc -c %s")});
    // The label drops the ampersand of "&Compile".
    QCOMPARE(compile->action->label(), QStringLiteral("Compile"));
    QCOMPARE(compile->action->pictureName(), QStringLiteral("blue.xpm"));
    QVERIFY(compile->action->addsToHistory());
    QCOMPARE(colorOf(&compile->picture), blue);
    const ItemInfo *openWith = code->actionBlock()->item(2);
    // Open &With carries two commands in its list.
    QCOMPARE(openWith->action->commandList(),
             (QStringList{QStringLiteral("$openwith"), QStringLiteral("%openwith")}));
}

// Every type's popup, built when first asked for, shows the common entries
// and then its own, each with its own ids and command lists, whenever it is
// asked for: before or after the default entry ran, twice, after the common
// type's block grew.
void TestModule::wholePopupOfEveryType()
{
    // Tools and, inside it, Deeper are submenus read from their own sections; ids go depth first:
    // Edit 1, Tools 2, Lint 3, Deeper 4, Bottom 5, separator 6, Open With 7. Code's "*Sub" makes a
    // submenu its default entry.
    writeModule(QStringLiteral("popups"),
                "#Velmorand Module File\n<common>:\n*&Edit, yellow.xpm, $quor\nTools, blue.xpm\n"
                "separator\nOpen &With, none, $openwith; %openwith\n\n"
                "Tools:\n&Lint, red.xpm, lint %s\nDeeper, none, <deep>\n\n"
                "deep:\nBottom, none, echo bottom\n\n"
                "file type definitions:\n<directory>, red.xpm\nCode, blue.xpm, *.c\n"
                "<executable>, green.xpm\nPlain, none, *.txt\nOwn, none, *.own\n\n"
                "<directory>:\nNew &File, none, $newfile\n\n"
                "Code:\n&Compile, blue.xpm, cc %s\n*Sub, none, <code sub>\n\n"
                "code sub:\n&Indent, green.xpm, indent %s\n\n"
                "Own:\n*&Run, none, ./%s\n");
    CapturedOutput output;
    const auto module = loadModule(QStringLiteral("popups"), nullptr, &output);
    QVERIFY(module);
    // Every picture named exists, so nothing is reported.
    QCOMPARE(output.out, QByteArray());
    ActionBlock *commonBlock = module->commonType()->actionBlock();
    QCOMPARE(commonBlock->count(), 7);
    // What the common type gets later reaches no file type.
    commonBlock->addCommand(QStringLiteral("Late"), QString(), QStringLiteral("late"), -1, 0);

    // A leading "*" marks the default and does not show in the text; a command list's label is the
    // entry's path, without the leading ampersand.
    const QStringList common{
            QStringLiteral("1 &Edit yellow => $quor | Edit | yellow.xpm | history"),
            QStringLiteral("2 Tools blue > Tools left closes 0, separators collapse 0, Tools"),
            QStringLiteral("  3 &Lint red => lint %s | Tools->Lint | red.xpm | history"),
            QStringLiteral("  4 Deeper > Deeper left closes 0, separators collapse 0, Deeper"),
            QStringLiteral("    5 Bottom => echo bottom | Tools->Deeper->Bottom |  | history"),
            QStringLiteral("6 ---"),
            QStringLiteral("7 Open &With => $openwith; %openwith | Open &With |  | history")};
    // Every type's root closes on Left and keeps its separators.
    const auto root = [](const char *name) {
        return QStringList{QString::fromLatin1(name)
                           + QStringLiteral(" left closes 1, separators collapse 0")};
    };
    const struct
    {
        QString name;
        QStringList tree;
        QString defaultRun; // the label of what the default entry emits; "-" for nothing
    } expected[] = {
            {QStringLiteral("<directory>"),
             root("<directory>")
                     + QStringList{QStringLiteral(
                             "1 New &File => $newfile | New &File |  | history")},
             QStringLiteral("-")},
            {QStringLiteral("Code"),
             root("Code") + common
                     + QStringList{QStringLiteral("8 &Compile blue => cc %s | Compile | blue.xpm | "
                                                  "history"),
                                   QStringLiteral(
                                           "9 Sub > Sub left closes 0, separators collapse 0, Sub"),
                                   QStringLiteral("  10 &Indent green => indent %s | Sub->Indent | "
                                                  "green.xpm | history")},
             // A submenu as default entry emits no command list.
             QStringLiteral("null")},
            {QStringLiteral("<executable>"), root("<executable>") + common, QStringLiteral("Edit")},
            {QStringLiteral("Plain"), root("Plain") + common, QStringLiteral("Edit")},
            {QStringLiteral("Own"),
             root("Own") + common
                     + QStringList{QStringLiteral("8 &Run => ./%s | Run |  | history")},
             QStringLiteral("Run")},
    };
    // One expectation per type of the module.
    QCOMPARE(module->types().size(), qsizetype(std::size(expected)));

    QSet<const Action *> emitted;
    for (const auto &type : expected) {
        FileType *fileType = typeNamed(*module, type.name);
        QVERIFY2(fileType, qPrintable(type.name));
        ActionBlock *block = fileType->actionBlock();
        // Each entry is one line after the root line: Code has 1 + 7 + 3 lines and 10 entries.
        QCOMPARE(block->count(), int(type.tree.size()) - 1);
        // The default entry runs before any popup was asked for.
        QSignalSpy spy(block, &ActionBlock::action);
        fileType->launchDefaultAction();
        // "-" stays unless exactly one emission came.
        QString ran = QStringLiteral("-");
        if (spy.size() == 1) {
            const Action *action = spy.at(0).at(0).value<Action *>();
            ran = action ? action->label() : QStringLiteral("null");
        }
        QCOMPARE(ran, type.defaultRun);

        QMenu *popup = fileType->popupMenu();
        QVERIFY(popup);
        // Sharing emitted across all types marks any command list used by two entries as SHARED;
        // no line may have it.
        QCOMPARE(popupTree(popup, block, emitted), type.tree);
        // Asked for again: the same popup, nothing added twice.
        QCOMPARE(fileType->popupMenu(), popup);
        QCOMPARE(block->menu(fileType->menu()), popup);
        QCOMPARE(block->menuCount(), 1);
        QSet<const Action *> again;
        // A fresh set, since this pass emits the same command lists once more.
        QCOMPARE(popupTree(popup, block, again), type.tree);
    }
    // Only the common type's own popup shows Late, as id 8.
    QCOMPARE(popupTree(module->commonType()->popupMenu(), commonBlock, emitted),
             root("<common>:") + common
                     + QStringList{QStringLiteral("8 Late => late | Late |  | history")});
}

void TestModule::commonPicturesReadAgain_data()
{
    // reports is how many "is nowhere in" lines the load prints; typePicture is the colour of the
    // second entry in every type's popup.
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("reports");
    QTest::addColumn<QString>("typePicture");

    // Two spellings of one name: every type's menu reads both again, and the
    // one that is nowhere is reported each time; the registry keeps the
    // yellow picture under the name.
    QTest::newRow("name in two spellings") << QByteArray(
            "#Velmorand Module File\n<common>:\nA, yellow.xpm, a\nB, YELLOW.xpm, b\n\n"
            "file type definitions:\nOne, none, *.1\nTwo, none, *.2\n")
                                           << 3 << QStringLiteral("yellow");
    // A type named after a common picture that is nowhere puts its own
    // picture under that name: the types' menus show it, the common one not.
    QTest::newRow("type named after a missing picture")
            << QByteArray("#Velmorand Module File\n<common>:\nA, none, a\nB, gone.xpm, b\n\n"
                          "file type definitions:\nOne, none, *.1\nGone.XPM, red.xpm, *.2\n")
            << 2 << QStringLiteral("red");
}

// Where reading the common menu again gives a type other pictures or
// reports, every type reads it again.
void TestModule::commonPicturesReadAgain()
{
    QFETCH(QByteArray, text);
    QFETCH(int, reports);
    QFETCH(QString, typePicture);
    writeModule(QStringLiteral("again"), text);
    CapturedOutput output;
    const auto module = loadModule(QStringLiteral("again"), nullptr, &output);
    QVERIFY(module);
    // Counted over the whole captured standard output.
    QCOMPARE(output.out.count("is nowhere in"), reports);
    // The common type's own entry 2 keeps yellow in the first row and has no picture in the
    // second.
    QCOMPARE(colourName(QIcon(module->commonType()->actionBlock()->item(2)->picture)),
             typePicture == QLatin1String("red") ? QString() : QStringLiteral(" yellow"));
    for (const FileType *type : module->types()) {
        const QList<QAction *> entries = type->popupMenu()->actions();
        // Each type holds just the two common entries.
        QCOMPARE(entries.size(), 2);
        QCOMPARE(colourName(entries.at(1)->icon()), QLatin1Char(' ') + typePicture);
    }
}

void TestModule::dropDownMenusInMenuBar()
{
    // A bar with Project, Preferences, Window and Help, as the main window has.
    QMenuBar bar;
    fillMenuBar(&bar);
    auto module = loadFixture(&bar);
    QVERIFY(module);
    // Blank-padded names; a name without a block or with an empty block adds
    // no menu and takes no id.
    QCOMPARE(menuBarLayout(&bar),
             (QStringList{QStringLiteral("0 Project"), QStringLiteral("1 Preferences"),
                          QStringLiteral("100 Build"), QStringLiteral("101 Tools Menu"),
                          QStringLiteral("2 Window"), QStringLiteral("500 Help")}));
    // Two drop-down blocks, one per menu added.
    QCOMPARE(module->dropDownMenuCount(), 2);
    QCOMPARE(module->dropDowns().size(), 2);
    // Build holds one entry, Tools Menu a separator and one entry.
    QCOMPARE(actionTexts(findMenuBarItem(&bar, 100)->menu()->actions()),
             QStringList{QStringLiteral("&Make")});
    QCOMPARE(actionTexts(findMenuBarItem(&bar, 101)->menu()->actions()),
             (QStringList{QStringLiteral("---"), QStringLiteral("&Lint All")}));

    // Chosen entries reach the receiver connected for drop-down menus.
    QSignalSpy spy(module->dropDowns().constFirst(), &ActionBlock::action);
    // Make is the first and only entry of Build.
    findMenuBarItem(&bar, 100)->menu()->actions().constFirst()->trigger();
    QCOMPARE(spy.size(), 1);
    QCOMPARE(spy.at(0).at(0).value<Action *>()->commandList(), QStringList{QStringLiteral("make")});

    // Destroying the module takes its menus out of the bar and leaves the others.
    module.reset();
    QCOMPARE(menuBarLayout(&bar),
             (QStringList{QStringLiteral("0 Project"), QStringLiteral("1 Preferences"),
                          QStringLiteral("2 Window"), QStringLiteral("500 Help")}));
}

void TestModule::eventCommands_data()
{
    QTest::addColumn<QString>("tag");
    QTest::addColumn<QString>("command");

    // Each row gives a tag, colon included, and the single command the fixture gives it; an empty
    // command means the tag has none.
    QTest::newRow("open project") << QStringLiteral("open project:")
                                  << QStringLiteral("echo opened %project");
    QTest::newRow("save project") << QStringLiteral("save project:")
                                  << QStringLiteral("echo saved");
    QTest::newRow("capital keyword is not read") << QStringLiteral("close project:") << QString();
    QTest::newRow("absent") << QStringLiteral("drag and drop:") << QString();
    QTest::newRow("tag without colon") << QStringLiteral("open project") << QString();
    QTest::newRow("tag in another case") << QStringLiteral("Open project:") << QString();
}

void TestModule::eventCommands()
{
    QFETCH(QString, tag);
    QFETCH(QString, command);
    const auto module = loadFixture();
    QVERIFY(module);
    // The tag must match exactly, case and colon included.
    Action *action = module->tagCommand(tag);
    if (command.isEmpty()) {
        QVERIFY(!action);
        return;
    }
    QVERIFY(action);
    QCOMPARE(action->commandList(), QStringList{command});
    // The label is the tag without its colon.
    QCOMPARE(action->label(), tag.chopped(1));
    QVERIFY(action->pictureName().isEmpty());
    // Event commands carry no picture and are not added to the history.
    QVERIFY(!action->addsToHistory());
    // The fixture defines two tags.
    QCOMPARE(module->tagList().size(), 2);
}

void TestModule::columnPictures()
{
    auto module = loadFixture();
    QVERIFY(module);
    // Each column picture comes from the module's line for it.
    QCOMPARE(colorOf(&module->unreadablePixmap), red);
    QCOMPARE(colorOf(&module->readablePixmap), green);
    // A single field: the others become empty.
    QCOMPARE(colorOf(&module->unwritablePixmap), blue);
    QVERIFY(module->writablePixmap.isNull());
    QVERIFY(module->ownerWritablePixmap.isNull());
    // A file that cannot be loaded leaves the built-in; "<none>" empties.
    QVERIFY(samePicture(module->unexecutablePixmap, QStringLiteral("velmorand-picAttrOff")));
    QVERIFY(module->executablePixmap.isNull());

    // clear empties the pictures instead of putting the built-ins back, and drops the types, the
    // common type, the folder and the tags.
    module->clear();
    QVERIFY(module->readablePixmap.isNull());
    QVERIFY(module->unexecutablePixmap.isNull());
    QVERIFY(module->types().isEmpty());
    QVERIFY(!module->commonType());
    QVERIFY(module->directory().isEmpty());
    QVERIFY(!module->tagCommand(QStringLiteral("open project:")));
}

void TestModule::columnPicturesStayWithoutLines()
{
    // A module without any column-picture line.
    writeModule(QStringLiteral("plain"), "#Velmorand Module File\n");
    Module module(nullptr);
    QVERIFY(module.load(QStringLiteral("plain")));
    const QString on = QStringLiteral("velmorand-picAttrOn");
    const QString off = QStringLiteral("velmorand-picAttrOff");
    // The "on" built-in stands for readable, writable and executable, the "off" one for the other
    // four columns.
    QVERIFY(samePicture(module.readablePixmap, on));
    QVERIFY(samePicture(module.writablePixmap, on));
    QVERIFY(samePicture(module.executablePixmap, on));
    QVERIFY(samePicture(module.unreadablePixmap, off));
    QVERIFY(samePicture(module.unwritablePixmap, off));
    QVERIFY(samePicture(module.ownerWritablePixmap, off));
    QVERIFY(samePicture(module.unexecutablePixmap, off));
}

void TestModule::hiddenNames_data()
{
    // path is checked both as a file and as a folder.
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("hiddenFile");
    QTest::addColumn<bool>("hiddenDirectory");

    QTest::newRow("object file") << QStringLiteral("a.o") << true << false;
    // Only the last part of the path is matched.
    QTest::newRow("object file in a folder") << QStringLiteral("/src/lib/a.o") << true << false;
    // Matching is case sensitive.
    QTest::newRow("other case") << QStringLiteral("a.O") << false << false;
    // The pattern must cover the whole name.
    QTest::newRow("part of a name only") << QStringLiteral("a.oo") << false << false;
    QTest::newRow("backup") << QStringLiteral("notes~") << true << false;
    // A tab does not split patterns: "*.tmp\tcore" is one pattern, so "core" alone is not hidden,
    // while a name holding the tab is.
    QTest::newRow("tab joins patterns") << QStringLiteral("core") << false << false;
    QTest::newRow("tab joined pattern") << QStringLiteral("x.tmp\tcore") << true << false;
    QTest::newRow("folder") << QStringLiteral("/p/CVS") << false << true;
    QTest::newRow("folder other case") << QStringLiteral("/p/cvs") << false << false;
    QTest::newRow("folder longer name") << QStringLiteral("/p/CVSROOT") << false << false;
    QTest::newRow("dot folder") << QStringLiteral(".git") << false << true;
    // Folder patterns see only the last name, "x", and not CVS above it.
    QTest::newRow("folder above does not count") << QStringLiteral("/p/CVS/x") << false << false;
}

void TestModule::hiddenNames()
{
    QFETCH(QString, path);
    QFETCH(bool, hiddenFile);
    QFETCH(bool, hiddenDirectory);
    const auto module = loadFixture();
    QVERIFY(module);
    // A blank-only token between the patterns makes no pattern.
    QCOMPARE(module->hiddenFilePatterns(),
             (QStringList{QStringLiteral("*.o"), QStringLiteral("*~"),
                          QStringLiteral("*.tmp\tcore")}));
    // Folder patterns are plain names.
    QCOMPARE(module->hiddenDirectoryPatterns(),
             (QStringList{QStringLiteral("CVS"), QStringLiteral(".git")}));
    QCOMPARE(module->isHiddenFile(path), hiddenFile);
    QCOMPARE(module->isHiddenDirectory(path), hiddenDirectory);
}

void TestModule::navigatorMenus()
{
    const auto module = loadFixture();
    QVERIFY(module);
    // One separator before the module's first entry (after the block's own
    // separator line), none where the module adds nothing.
    QCOMPARE(entries(projectActions),
             (QStringList{QStringLiteral("sep"), QStringLiteral("sep"),
                          QStringLiteral("cmd:Project &Thing")}));
    // Help gets one separator and Manual.
    QCOMPARE(entries(helpActions),
             (QStringList{QStringLiteral("sep"), QStringLiteral("cmd:Manual")}));
    // Preferences gets nothing, not even a separator.
    QCOMPARE(preferencesActions->count(), 0);
}

void TestModule::pathExtension_data()
{
    // Whether PATH is set before the load, its value then, and the value expected after, with DIR
    // for the module folder.
    QTest::addColumn<bool>("set");
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");

    // No empty entry (the working directory) is ever made.
    QTest::newRow("unset") << false << QByteArray() << QByteArray("DIR/bin:DIR/");
    // An empty PATH ends up as an unset one does.
    QTest::newRow("empty") << true << QByteArray("") << QByteArray("DIR/bin:DIR/");
    QTest::newRow("one entry") << true << QByteArray("/usr/bin")
                               << QByteArray("/usr/bin:DIR/bin:DIR/");
    // The trailing colon is not doubled: "/usr/bin:" becomes "/usr/bin:DIR/bin:DIR/".
    QTest::newRow("ends with colon")
            << true << QByteArray("/usr/bin:") << QByteArray("/usr/bin:DIR/bin:DIR/");
}

void TestModule::pathExtension()
{
    QFETCH(bool, set);
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    // A folder name with a blank and a non-ASCII letter, compared in the file-name encoding.
    const QString dir = writeModule(QStringLiteral("pathy \u00e9"), "#Velmorand Module File\n");
    if (set)
        qputenv("PATH", before);
    else
        qunsetenv("PATH");
    Module module(nullptr);
    QVERIFY(module.load(QStringLiteral("pathy \u00e9")));
    // The load appends the module's bin folder and then the module folder itself.
    QCOMPARE(qgetenv("PATH"), after.replace("DIR", QFile::encodeName(dir)));
}

void TestModule::everyLoadExtendsPath()
{
    const QString first = writeModule(QStringLiteral("first"), "#Velmorand Module File\n");
    const QString second = writeModule(QStringLiteral("second"), "#Velmorand Module File\n");
    // Both folders are on the module path, so each load finds its module.
    modulePath = first + QLatin1Char(':') + second + QLatin1Char(':');
    qputenv("PATH", "/bin");
    Module a(nullptr);
    QVERIFY(a.load(QStringLiteral("first")));
    Module b(nullptr);
    QVERIFY(b.load(QStringLiteral("second")));
    Module again(nullptr);
    QVERIFY(again.load(QStringLiteral("first")));
    const QByteArray f = QFile::encodeName(first);
    const QByteArray s = QFile::encodeName(second);
    // Each load appends its pair again, repeats included: "/bin", then F's pair, S's pair and F's
    // pair once more.
    QCOMPARE(qgetenv("PATH"),
             "/bin:" + f + "/bin:" + f + "/:" + s + "/bin:" + s + "/:" + f + "/bin:" + f + "/");
}

void TestModule::headerCheck_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("loads");
    QTest::addColumn<QString>("message");

    // A logged message reads as severity, title, text and button joined by '|'.
    const QString invalid
            = QStringLiteral("Critical|Load Module|Module head has an invalid format.|OK");
    // The header needs no line feed after it.
    QTest::newRow("header only, no line feed")
            << QByteArray("#Velmorand Module File") << true << QString();
    QTest::newRow("header") << QByteArray("#Velmorand Module File\nhide files: x\n") << true
                            << QString();
    // The first line must equal the header exactly: a carriage return, a trailing blank, another
    // case or an empty line before it all fail.
    QTest::newRow("carriage return")
            << QByteArray("#Velmorand Module File\r\n") << false << invalid;
    QTest::newRow("trailing blank") << QByteArray("#Velmorand Module File \n") << false << invalid;
    QTest::newRow("other case") << QByteArray("#velmorand module file\n") << false << invalid;
    QTest::newRow("not first line") << QByteArray("\n#Velmorand Module File\n") << false << invalid;
    // An older header gets a message of its own.
    QTest::newRow("old format")
            << QByteArray("#Velmorand Project Module\n") << false
            << QStringLiteral("Critical|Load Module|Module head has a format predating v0.9.7.\n"
                              "This module must be updated using the script\n"
                              "convert-module-to-0.9.7-format.sh located\n"
                              "under /usr/share/velmorand/ before it can be used.|OK");
    // An empty file fails without any message.
    QTest::newRow("empty file") << QByteArray() << false << QString();
}

void TestModule::headerCheck()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, loads);
    QFETCH(QString, message);
    const QString dir = writeModule(QStringLiteral("head"), text);
    // The prompter gets an answer only where a message box is expected.
    if (!message.isEmpty())
        prompter->answerMessage(QStringLiteral("OK"));
    Module module(nullptr);
    QCOMPARE(module.load(QStringLiteral("head")), loads);
    QCOMPARE(prompter->messageLog(), message.isEmpty() ? QStringList() : QStringList{message});
    // A failed read or header check keeps what was found so far.
    QCOMPARE(module.directory(), dir);
    QCOMPARE(moduleDirectory, dir);
    // No type or syntax text was read.
    QVERIFY(module.types().isEmpty());
    QVERIFY(module.capturedSyntax().isEmpty());
    // The icon provider is installed only by a load that succeeds.
    QCOMPARE(fileDialogIconProvider() != nullptr, loads);
}

void TestModule::missingModule()
{
    // One answer for each failing load below.
    for (int i = 0; i < 3; ++i)
        prompter->answerMessage(QStringLiteral("OK"));
    Module unnamed(nullptr);
    // A load without a name fails with its own message.
    QVERIFY(!unnamed.load(QString()));
    QCOMPARE(prompter->messageLog(),
             QStringList{QStringLiteral("Critical|Load Module|A module was not defined in the "
                                        "project file|OK")});

    // A folder of the module's name is no module file.
    QDir().mkpath(scratch->filePath(QStringLiteral("folder.module")));
    // Only the scratch folder is searched, and it holds the folder "folder.module".
    modulePath = scratch->path() + QLatin1Char(':');
    for (const QString &name : {QStringLiteral("nothere"), QStringLiteral("folder")}) {
        // Cleared so that each name's messages are compared alone.
        prompter->asked.clear();
        Module module(nullptr);
        QVERIFY(!module.load(name));
        // The name is kept, and the folder stays empty when nothing is found.
        QCOMPARE(module.moduleName(), name);
        QVERIFY(module.directory().isEmpty());
        // The message gives the user module path and modulePath run together, in that order.
        QCOMPARE(prompter->messageLog(),
                 QStringList{QStringLiteral("Critical|Load Module|The module\n  '") + name
                             + QStringLiteral(".module'\nwas not found in\n  '") + userModulePath
                             + modulePath + QStringLiteral("'.|OK")});
    }
    // A failed load leaves PATH as it was.
    QCOMPARE(qgetenv("PATH"), originalPath);
}

void TestModule::userModulesComeFirst()
{
    // A module of the same name in the scratch folder, whose one type is "System".
    const QString system
            = writeModule(QStringLiteral("shared"),
                          "#Velmorand Module File\nfile type definitions:\nSystem, none, *\n");
    // The user copy goes in the modules folder under HOME.
    const QString user
            = QString::fromLocal8Bit(qgetenv("HOME")) + QStringLiteral("/.velmorand/modules");
    QVERIFY(QDir().mkpath(user));
    QVERIFY(writeFile(user + QStringLiteral("/shared.module"),
                      "#Velmorand Module File\nfile type definitions:\nUser, none, *\n"));

    Module module(nullptr);
    QVERIFY(module.load(QStringLiteral("shared")));
    // The user copy is found first.
    QCOMPARE(module.directory(), user);
    QCOMPARE(module.types().constFirst()->name(), QStringLiteral("User"));

    // Without it, the copy on modulePath loads.
    QVERIFY(QFile::remove(user + QStringLiteral("/shared.module")));
    Module fallback(nullptr);
    QVERIFY(fallback.load(QStringLiteral("shared")));
    QCOMPARE(fallback.directory(), system);
    QCOMPARE(fallback.types().constFirst()->name(), QStringLiteral("System"));
}

void TestModule::obsoleteCommonTag()
{
    // The common section is opened with the bare "common:" tag.
    writeModule(QStringLiteral("old"),
                "#Velmorand Module File\nfile type definitions:\nNotes, none, *.txt\n\n"
                "common:\n*Show, none, cat %s\n\nNotes:\nCount, none, wc %s\n");
    Module module(nullptr);
    bool loaded = false;
    const CapturedOutput output
            = captureOutput([&] { loaded = module.load(QStringLiteral("old")); });
    QVERIFY(loaded);
    // The load still succeeds, with a notice on standard error.
    QCOMPARE(output.err,
             QByteArray("Obsolete : The common menu tag 'common:' is obsolete - use "
                        "'<common>:' instead.\n"));
    QCOMPARE(module.commonMenuTag(), QStringLiteral("common:"));
    const FileType *notes = module.types().constFirst();
    // The common entry comes first, and its "*" makes Show the type's default.
    QCOMPARE(entries(notes->actionBlock()),
             (QStringList{QStringLiteral("cmd:Show"), QStringLiteral("cmd:Count")}));
    QCOMPARE(notes->actionBlock()->itemPath(notes->defaultAction()), QStringLiteral("Show"));
}

void TestModule::fileTypeOfPaths_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("executable");
    QTest::addColumn<QString>("type");

    // name is made in the scratch folder, as an executable file when executable is set; type is
    // the expected type, empty for none.
    QTest::newRow("pattern") << QStringLiteral("main.c") << false << QStringLiteral("Code");
    QTest::newRow("second pattern") << QStringLiteral("main.h") << false << QStringLiteral("Code");
    QTest::newRow("patterns keep case") << QStringLiteral("MAIN.C") << false << QString();
    // Script comes before "<executable>" in the file, so an executable x.sh is Script.
    QTest::newRow("type before executable")
            << QStringLiteral("x.sh") << true << QStringLiteral("Script");
    // "<executable>" comes before Runner, so an executable x.run gets that type and a plain one
    // Runner.
    QTest::newRow("executable before later type")
            << QStringLiteral("x.run") << true << QStringLiteral("<executable>");
    QTest::newRow("later type") << QStringLiteral("x.run") << false << QStringLiteral("Runner");
    QTest::newRow("no type") << QStringLiteral("plain") << false << QString();
    QTest::newRow("comma stays in the pattern")
            << QStringLiteral("a.x,") << false << QStringLiteral("Comma");
    QTest::newRow("comma pattern needs its comma") << QStringLiteral("a.x") << false << QString();
    // Single's one extra field, "*.one", is its picture and no pattern, so a.one has no type.
    QTest::newRow("picture taken for the pattern") << QStringLiteral("a.one") << false << QString();
    // sub.c is a folder: "<directory>" wins though the name fits Code.
    QTest::newRow("folder") << QStringLiteral("sub.c") << false << QStringLiteral("<directory>");
}

void TestModule::fileTypeOfPaths()
{
    QFETCH(QString, name);
    QFETCH(bool, executable);
    QFETCH(QString, type);
    const auto module = loadFixture();
    QVERIFY(module);
    const QString path = scratch->filePath(name);
    // Only sub.c is made as a folder.
    QVERIFY(makeEntry(path, name == QLatin1String("sub.c"), executable));
    const FileType *found = module->fileType(path);
    QCOMPARE(found ? found->name() : QString(), type);
    // The common type is never the answer.
    QVERIFY(found != module->commonType());
}

void TestModule::executableTakesItsPlace_data()
{
    QTest::addColumn<QByteArray>("types");
    QTest::addColumn<QString>("scriptType");
    QTest::addColumn<QString>("folderType");

    // Shell's two patterns are split at the blank; run.sh is executable and lib.d is a folder, so
    // the first fitting type in file order wins both.
    QTest::newRow("executable first")
            << QByteArray("<executable>, none\nShell, none, *.sh *.d\n")
            << QStringLiteral("<executable>") << QStringLiteral("<executable>");
    QTest::newRow("pattern first") << QByteArray("Shell, none, *.sh *.d\n<executable>, none\n")
                                   << QStringLiteral("Shell") << QStringLiteral("Shell");
    // A "<directory>" type takes every folder, even when listed last.
    QTest::newRow("folder type wins")
            << QByteArray("Shell, none, *.sh *.d\n<executable>, none\n<directory>, none\n")
            << QStringLiteral("Shell") << QStringLiteral("<directory>");
}

void TestModule::executableTakesItsPlace()
{
    QFETCH(QByteArray, types);
    QFETCH(QString, scriptType);
    QFETCH(QString, folderType);
    writeModule(QStringLiteral("order"),
                "#Velmorand Module File\nfile type definitions:\n" + types);
    Module module(nullptr);
    QVERIFY(module.load(QStringLiteral("order")));
    const QString script = scratch->filePath(QStringLiteral("run.sh"));
    // Executable for owner and user.
    QVERIFY(writeFile(script, "x\n", QFile::ReadOwner | QFile::ExeOwner | QFile::ExeUser));
    const QString folder = scratch->filePath(QStringLiteral("lib.d"));
    QVERIFY(QDir().mkpath(folder));
    QCOMPARE(module.fileType(script)->name(), scriptType);
    // Without "<directory>" a folder is judged like a searchable file.
    QCOMPARE(module.fileType(folder)->name(), folderType);
}

void TestModule::iconProvider()
{
    auto module = loadFixture();
    QVERIFY(module);
    // A load makes a FileDialogPixmaps and installs it as the provider for file dialogs.
    FileDialogPixmaps *provider = module->fileDialogPixmaps();
    QVERIFY(provider);
    QCOMPARE(fileDialogIconProvider(), provider);
    std::unique_ptr<QFileDialog> dialog(createFileDialog(nullptr, QString(), QString(), QString()));
    // Dialogs made by createFileDialog use the installed provider.
    QCOMPARE(dialog->iconProvider(), provider);

    QDir files(scratch->path());
    QVERIFY(files.mkpath(QStringLiteral("folder")));
    QVERIFY(writeFile(files.filePath(QStringLiteral("a.c")), "x\n"));
    QVERIFY(writeFile(files.filePath(QStringLiteral("plain")), "x\n"));
    QVERIFY(writeFile(files.filePath(QStringLiteral("tool")), "x\n",
                      QFile::ReadOwner | QFile::ExeOwner | QFile::ExeUser));
    // The working directory holds a file of the same name that is no program:
    // the listed entry itself decides.
    QVERIFY(files.mkpath(QStringLiteral("elsewhere")));
    QVERIFY(writeFile(files.filePath(QStringLiteral("elsewhere/tool")), "x\n"));
    // A lookup by the bare name "tool" would now reach the copy that is no program.
    QVERIFY(QDir::setCurrent(files.filePath(QStringLiteral("elsewhere"))));

    const auto iconOf = [&](const char *name) {
        return colorOf(provider->moduleIcon(QFileInfo(files.filePath(QString::fromLatin1(name)))));
    };
    // The folder shows red, a.c blue as Code, tool green as "<executable>", and plain, which has
    // no type, nothing.
    QCOMPARE(iconOf("folder"), red);
    QCOMPARE(iconOf("a.c"), blue);
    QCOMPARE(iconOf("tool"), green);
    QCOMPARE(iconOf("plain"), 0u);

    // Destroying the module removes the provider.
    module.reset();
    QCOMPARE(fileDialogIconProvider(), nullptr);
}

void TestModule::iconProviderWithoutFolderPicture()
{
    // One type "All" matching every name, and no folder type.
    writeModule(QStringLiteral("nofolder"),
                "#Velmorand Module File\nfile type definitions:\nAll, blue.xpm, *\n");
    Module module(nullptr);
    QVERIFY(module.load(QStringLiteral("nofolder")));
    const FileDialogPixmaps *provider = module.fileDialogPixmaps();
    // Without a folder picture a folder gets no icon, though "*" fits its name.
    QVERIFY(provider->moduleIcon(QFileInfo(scratch->path())).isNull());
    QVERIFY(writeFile(scratch->filePath(QStringLiteral("any")), "x\n"));
    // A file still gets its type's picture.
    QCOMPARE(colorOf(provider->moduleIcon(QFileInfo(scratch->filePath(QStringLiteral("any"))))),
             blue);
}

void TestModule::shippedModule()
{
    // The modules folder of the source tree, made into a module path by buildModulePath.
    const QString modules = QStringLiteral(VELMORAND_SOURCE_DIR "/modules");
    modulePath = buildModulePath(QFile::encodeName(modules).constData());
    QMenuBar bar;
    fillMenuBar(&bar);
    Module module(&bar);
    bool loaded = false;
    const CapturedOutput output
            = captureOutput([&] { loaded = module.load(QStringLiteral("generic")); });
    QVERIFY(loaded);
    // The shipped module loads with no output and no questions.
    QCOMPARE(output.out, QByteArray());
    QCOMPARE(output.err, QByteArray());
    QVERIFY(prompter->asked.isEmpty());
    QCOMPARE(module.directory(), QDir(modules).absolutePath());

    // Every type has its picture, folders both.
    QVERIFY(registered(QStringLiteral("folder-closed")));
    QVERIFY(registered(QStringLiteral("folder-opened")));
    // Each type's name is registered with a picture.
    for (const FileType *type : module.types())
        QVERIFY2(pixmaps->lookup(type->name()), qPrintable(type->name()));

    // Every menu entry that names a picture shows it.
    QList<const ActionBlock *> blocks{module.commonType()->actionBlock(), projectActions,
                                      helpActions};
    for (const FileType *type : module.types())
        blocks.append(type->actionBlock());
    for (const ActionBlock *block : module.dropDowns())
        blocks.append(block);
    for (const ActionBlock *block : std::as_const(blocks)) {
        for (int id = 1; id <= block->count(); ++id) {
            const ItemInfo *info = block->item(id);
            // Separators are skipped; every other entry needs a text.
            if (info->kind == ItemInfo::Separator)
                continue;
            QVERIFY2(!info->text.isEmpty(), qPrintable(block->name()));
            // Only entries whose command list names a picture must show one.
            if (info->action && !info->action->pictureName().isEmpty())
                QVERIFY2(!info->picture.isNull(), qPrintable(block->itemPath(id)));
        }
    }

    // The shipped module adds one drop-down, Build, with id 100.
    QCOMPARE(menuBarLayout(&bar),
             (QStringList{QStringLiteral("0 Project"), QStringLiteral("1 Preferences"),
                          QStringLiteral("100 Build"), QStringLiteral("2 Window"),
                          QStringLiteral("500 Help")}));
    // All three project events have commands.
    for (const char *tag : {"open project:", "save project:", "close project:"})
        QVERIFY2(module.tagCommand(QString::fromLatin1(tag)), tag);
    // Each moved entry's event command costs a 100 ms wait: a move of many
    // entries would freeze the window for seconds.
    QVERIFY(!module.tagCommand(QStringLiteral("drag and drop:")));
    QVERIFY(!module.commonType()->syntax().isEmpty());
    QVERIFY(module.capturedSyntax().contains(QLatin1String("error:")));
    QVERIFY(module.isHiddenFile(QStringLiteral("main.o")));
    QVERIFY(module.isHiddenDirectory(QStringLiteral("/p/.git")));
    // More than one entry each, so the module added to Project and Help.
    QVERIFY(projectActions->count() > 1);
    QVERIFY(helpActions->count() > 1);

    // The module's own program is there and may run.
    QVERIFY(QFileInfo(modules + QStringLiteral("/bin/vm-fileinfo")).isExecutable());
    // Its help page is shipped alongside.
    QVERIFY(QFileInfo::exists(modules + QStringLiteral("/generic.html")));
}

void TestModule::shippedModuleTypes_data()
{
    // name is made in the scratch folder; defaultEntry is the path of the type's default, empty
    // for none; hasSyntax tells whether the type has a syntax text of its own.
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("executable");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("defaultEntry");
    QTest::addColumn<bool>("hasSyntax");

    QTest::newRow("C source") << QStringLiteral("main.c") << false << QStringLiteral("C Source")
                              << QStringLiteral("Edit") << true;
    QTest::newRow("C header") << QStringLiteral("main.h") << false << QStringLiteral("C Header")
                              << QStringLiteral("Edit") << true;
    QTest::newRow("C++ source") << QStringLiteral("w.cpp") << false << QStringLiteral("C++ Source")
                                << QStringLiteral("Edit") << true;
    QTest::newRow("C++ header") << QStringLiteral("w.hpp") << false << QStringLiteral("C++ Header")
                                << QStringLiteral("Edit") << true;
    QTest::newRow("Makefile") << QStringLiteral("Makefile") << false << QStringLiteral("Makefile")
                              << QStringLiteral("Edit") << true;
    // The second Makefile pattern.
    QTest::newRow("make include") << QStringLiteral("rules.mk") << false
                                  << QStringLiteral("Makefile") << QStringLiteral("Edit") << true;
    QTest::newRow("script, executable")
            << QStringLiteral("build.sh") << true << QStringLiteral("Shell Script")
            << QStringLiteral("Edit") << true;
    QTest::newRow("Markdown") << QStringLiteral("notes.md") << false << QStringLiteral("Markdown")
                              << QStringLiteral("Edit") << true;
    QTest::newRow("image") << QStringLiteral("logo.png") << false << QStringLiteral("Image")
                           << QStringLiteral("View") << false;
    // A path keeps any ampersand that is not leading, so "R&un" keeps its own.
    QTest::newRow("program") << QStringLiteral("tool") << true << QStringLiteral("<executable>")
                             << QStringLiteral("R&un") << false;
    QTest::newRow("readme") << QStringLiteral("README") << false << QStringLiteral("Text")
                            << QStringLiteral("Edit") << false;
    // The folder type has no default entry.
    QTest::newRow("folder") << QStringLiteral("src") << false << QStringLiteral("<directory>")
                            << QString() << false;
    QTest::newRow("no type") << QStringLiteral("data.bin") << false << QString() << QString()
                             << false;
}

void TestModule::shippedModuleTypes()
{
    QFETCH(QString, name);
    QFETCH(bool, executable);
    QFETCH(QString, type);
    QFETCH(QString, defaultEntry);
    QFETCH(bool, hasSyntax);
    // Here the macro text goes straight to buildModulePath.
    modulePath = buildModulePath(VELMORAND_SOURCE_DIR "/modules");
    Module module(nullptr);
    QVERIFY(module.load(QStringLiteral("generic")));

    const QString path = scratch->filePath(name);
    QVERIFY(makeEntry(path, name == QLatin1String("src"), executable));
    const FileType *found = module.fileType(path);
    QCOMPARE(found ? found->name() : QString(), type);
    if (!found)
        return;
    // Each type reads its own block: it holds more than the common entries.
    if (type != QLatin1String("<directory>") && type != QLatin1String("Text"))
        QVERIFY(found->actionBlock()->count() > module.commonType()->actionBlock()->count());
    // -1 maps to an empty string, matching rows without a default.
    QCOMPARE(found->defaultAction() == -1 ? QString()
                                          : found->actionBlock()->itemPath(found->defaultAction()),
             defaultEntry);
    // A type's syntax text begins with its own keyword line.
    QCOMPARE(found->syntax().startsWith(QLatin1String("syntax:\n")), hasSyntax);
    if (hasSyntax)
        QVERIFY(found->syntax().contains(QLatin1String("fgcolor black\nbgcolor white\n")));
    // Every entry of the type's popup has a key of its own: a key shared by
    // two entries only moves between them.
    const QMenu *menu = found->actionBlock()->menu(found->actionBlock()->createMenu());
    // createMenu makes a new tree of the type's block.
    QVERIFY(menu);
    QSet<QChar> keys;
    for (const QAction *action : menu->actions()) {
        const QString text = action->text();
        const qsizetype amp = text.indexOf(QLatin1Char('&'));
        // An entry without an ampersand, or ending in one, has no key.
        if (amp < 0 || amp + 1 >= text.size())
            continue;
        // Keys compare without case.
        const QChar key = text.at(amp + 1).toLower();
        QVERIFY2(!keys.contains(key), qPrintable(text));
        keys.insert(key);
    }
}

QTEST_MAIN(TestModule)
#include "tst_module.moc"
