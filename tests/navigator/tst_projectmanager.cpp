// The project manager dialog driven through its widgets: the lists it shows,
// creating, editing, renaming and deleting projects, opening one, and the keys
// that reach its buttons.
#include "common/globals.h"
#include "everydialog.h"
#include "navigator/projectmanager.h"
#include "scriptedprompter.h"
#include "testutil.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QtTest>

namespace {

// Returns the item texts in row order, so one QCOMPARE checks both which projects are listed and
// the order they are listed in.
QStringList listTexts(const QListWidget *list)
{
    QStringList texts;
    for (int row = 0; row < list->count(); ++row)
        texts.append(list->item(row)->text());
    return texts;
}

// Returns the entries in index order, so the combo can be compared with the list that modules()
// returns.
QStringList comboTexts(const QComboBox *combo)
{
    QStringList texts;
    for (int i = 0; i < combo->count(); ++i)
        texts.append(combo->itemText(i));
    return texts;
}

} // namespace

// Qt Test runs every slot between init and cleanup. Each test therefore starts with an empty
// temporary home, freshly set module paths, a new prompter, and no dialog.
class TestProjectManager : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void layout();
    void startsInCreateModeWithoutProjects();
    void moduleLists_data();
    void moduleLists();
    void morePanel();
    void create();
    void createRefused_data();
    void createRefused();
    void createCancelledQuestion();
    void edit();
    void rename();
    void renameOntoExistingRefused();
    void failedRenameReported();
    void highlightWhileEditingKeepsRecord();
    void cancelEdit();
    void deleteEntries();
    void open_data();
    void open();
    void returnReachesSelectOnce();
    void acceleratorsInLineEdits();
    void browse_data();
    void browse();

private:
    // The folder the dialog reads project files from. init creates it, so a test that adds no
    // project sees an empty folder rather than a missing one.
    QString projects() const { return home->path() + QStringLiteral("/.velmorand/projects"); }
    // The ".velm" suffix is always appended, so the name "beta.velm" gives the file
    // beta.velm.velm, which the dialog lists as "beta.velm".
    QString projectFile(const QString &name) const
    {
        return projects() + QLatin1Char('/') + name + QStringLiteral(".velm");
    }
    QString folder(const QString &name) const { return home->path() + QLatin1Char('/') + name; }
    // A project file whose root is a folder of that name in HOME (made when
    // makeRoot is set).
    void addProject(const QString &name, const QString &module, bool makeRoot = true);
    // The exact bytes the dialog is expected to write for a project. The create, edit and rename
    // tests compare whole files against this, so any change to the header, the key order or the
    // final newline makes them fail.
    QByteArray projectText(const QString &root, const QString &module) const
    {
        return "#Velmorand Project File\nRoot:" + QFile::encodeName(root)
                + "\nModule:" + module.toLatin1() + '\n';
    }
    // The dialog is kept in the member so that cleanup deletes it even when a check returns from
    // the test early.
    ProjectManager *makeDialog();

    TemporaryHome *home = nullptr;
    // Restored in cleanup so that a working directory changed during one test does not carry into
    // the next one.
    QString oldCwd;
    // Answers message boxes and file requests from answers queued with answerMessage and
    // answerFile. It records each request in asked, and cleanup reports whatever it lists in
    // failures.
    ScriptedPrompter *prompter = nullptr;
    ProjectManager *dialog = nullptr;
    // The dialog exactly as placed: its texts fit at this font.
    PlacingFont placing;
};

// Built before each test function, and before each data row of a data-driven one. The module
// search paths are set and the system modules written before any dialog exists, because the dialog
// reads its modules while it is being built: morePanel gets its warning from makeDialog alone.
void TestProjectManager::init()
{
    oldCwd = QDir::currentPath();
    home = new TemporaryHome;
    QVERIFY(QDir().mkpath(projects()));
    QVERIFY(QDir().mkpath(home->path() + QStringLiteral("/.velmorand/modules")));
    QVERIFY(QDir().mkpath(home->path() + QStringLiteral("/system")));
    // The user and system module folders made just above. morePanel replaces modulePath with a
    // missing folder before it builds its dialog.
    userModulePath = home->path() + QStringLiteral("/.velmorand/modules/:");
    modulePath = home->path() + QStringLiteral("/system:");
    // The modules are written as generic, java, cpp, but the dialog offers them as cpp, generic,
    // java (see moduleLists). That is why index 0 is cpp and index 2 is java in the create tests.
    for (const char *module : {"generic", "java", "cpp"})
        QVERIFY(writeFile(home->path() + QStringLiteral("/system/") + QLatin1String(module)
                                  + QStringLiteral(".module"),
                          "#Velmorand Module File\n"));
    prompter = new ScriptedPrompter;
}

void TestProjectManager::cleanup()
{
    // The dialog is deleted first, while the prompter and the temporary home it was built against
    // still exist.
    delete dialog;
    dialog = nullptr;
    // A failure here fails the test that just ran, with the prompter's failures shown one per
    // line.
    QVERIFY2(prompter->failures.isEmpty(), qPrintable(prompter->failures.join(u'\n')));
    delete prompter;
    prompter = nullptr;
    QDir::setCurrent(oldCwd);
    delete home;
}

// With makeRoot false, the file names a root folder that does not exist. open and
// returnReachesSelectOnce use this to get the "Root directory does not exist." message.
void TestProjectManager::addProject(const QString &name, const QString &module, bool makeRoot)
{
    if (makeRoot)
        QVERIFY(QDir().mkpath(folder(name)));
    QVERIFY(writeFile(projectFile(name), projectText(folder(name), module)));
}

ProjectManager *TestProjectManager::makeDialog()
{
    dialog = new ProjectManager;
    return dialog;
}

// With one project, the dialog opens collapsed in open mode. Its size is fixed at 225x225 because
// the minimum and maximum are both that size.
void TestProjectManager::layout()
{
    addProject(QStringLiteral("demo"), QStringLiteral("java"));
    makeDialog();
    QCOMPARE(dialog->objectName(), QStringLiteral("Projects"));
    QVERIFY(dialog->isModal());
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Open Project"));
    QCOMPARE(dialog->size(), QSize(225, 225));
    QCOMPARE(dialog->minimumSize(), QSize(225, 225));
    QCOMPARE(dialog->maximumSize(), QSize(225, 225));
    QCOMPARE(dialog->projectListWidget()->objectName(), QStringLiteral("projects"));
    QCOMPARE(dialog->projectListWidget()->geometry(), QRect(5, 5, 215, 185));
    const QList<QPushButton *> buttons{dialog->openButtonWidget(), dialog->deleteButtonWidget(),
                                       dialog->cancelButtonWidget(), dialog->moreButtonWidget()};
    const QStringList texts{QStringLiteral("Open"), QStringLiteral("Delete"),
                            QStringLiteral("Cancel"), QStringLiteral("---->")};
    for (int i = 0; i < buttons.size(); ++i) {
        QCOMPARE(buttons.at(i)->text(), texts.at(i));
        // Each button's x is 5 + 55 * i, so Open, Delete, Cancel and ----> sit at 5, 60, 115 and
        // 170. Each is 50 wide with a 5 pixel gap, all at y 195.
        QCOMPARE(buttons.at(i)->geometry(), QRect(5 + 55 * i, 195, 50, 25));
        // Only Open is the default button.
        QCOMPARE(buttons.at(i)->isDefault(), i == 0);
        // The other buttons have autoDefault off, so Return reaches Open whichever button has
        // focus (see returnReachesSelectOnce).
        if (i > 0)
            QVERIFY(!buttons.at(i)->autoDefault());
    }
    QCOMPARE(dialog->deleteButtonWidget()->shortcut(), QKeySequence(Qt::Key_Delete));
    QCOMPARE(dialog->moreButtonWidget()->shortcut(), QKeySequence(Qt::Key_Right));
    // Both panels share one rectangle to the right of the list. The expanded width is 225 + 337 =
    // 562, which matches the expanded size checked in morePanel and
    // startsInCreateModeWithoutProjects.
    QCOMPARE(dialog->infoPanelWidget()->geometry(), QRect(220, 0, 337, 225));
    QCOMPARE(dialog->editPanelWidget()->geometry(), QRect(220, 0, 337, 225));
    QVERIFY(dialog->infoPanelWidget()->isHidden() && dialog->editPanelWidget()->isHidden());
    QCOMPARE(dialog->editButtonWidget()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_E));
    QCOMPARE(dialog->newButtonWidget()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_N));
    QCOMPARE(dialog->nameEditWidget()->geometry(), QRect(5, 25, 322, 20));
    QCOMPARE(dialog->rootEditWidget()->geometry(), QRect(5, 65, 267, 20));
    QCOMPARE(dialog->browseButtonWidget()->geometry(), QRect(277, 63, 50, 25));
    QCOMPARE(dialog->moduleComboWidget()->geometry(), QRect(5, 108, 322, 20));
    QCOMPARE(dialog->cancelEditButtonWidget()->text(), QStringLiteral("C&ancel"));
    QCOMPARE(dialog->cancelEditButtonWidget()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_A));
    // The first entry is highlighted and its project shown.
    QCOMPARE(dialog->projectListWidget()->currentRow(), 0);
    QCOMPARE(dialog->rootLabelWidget()->text(), folder(QStringLiteral("demo")));
    QCOMPARE(dialog->moduleLabelWidget()->text(), QStringLiteral("java"));
    QVERIFY(dialog->selectedProject().isEmpty());
}

// With no project files, the dialog starts expanded straight into create mode. The save button
// reads "&Create" with Ctrl+C, and the arrow already points left.
void TestProjectManager::startsInCreateModeWithoutProjects()
{
    makeDialog();
    QCOMPARE(dialog->size(), QSize(562, 225));
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Create Project"));
    QVERIFY(!dialog->editPanelWidget()->isHidden());
    QVERIFY(dialog->infoPanelWidget()->isHidden());
    QCOMPARE(dialog->saveButtonWidget()->text(), QStringLiteral("&Create"));
    QCOMPARE(dialog->saveButtonWidget()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_C));
    QCOMPARE(dialog->moreButtonWidget()->text(), QStringLiteral("<----"));
    // New from the main window on such a dialog keeps the panel open.
    dialog->createMode();
    QCOMPARE(dialog->size(), QSize(562, 225));
    QVERIFY(!dialog->editPanelWidget()->isHidden());
    QVERIFY(dialog->isPanelOpen());
}

// User modules come first, in their own order, followed by the system modules not already offered.
// java is in both folders and appears only once, at its user position.
void TestProjectManager::moduleLists_data()
{
    QTest::addColumn<QStringList>("userModules");
    QTest::addColumn<QStringList>("offered");
    QTest::newRow("system only") << QStringList()
                                 << QStringList{QStringLiteral("cpp"), QStringLiteral("generic"),
                                                QStringLiteral("java")};
    QTest::newRow("user first, each once")
            << QStringList{QStringLiteral("java"), QStringLiteral("mine")}
            << QStringList{QStringLiteral("java"), QStringLiteral("mine"), QStringLiteral("cpp"),
                           QStringLiteral("generic")};
}

// The same dialog also shows which files count as projects. Only *.velm files are listed;
// notes.txt and .hidden.velm are left out. One suffix is removed, and the names come sorted.
void TestProjectManager::moduleLists()
{
    QFETCH(QStringList, userModules);
    QFETCH(QStringList, offered);
    for (const QString &module : userModules)
        QVERIFY(writeFile(home->path() + QStringLiteral("/.velmorand/modules/") + module
                                  + QStringLiteral(".module"),
                          "#Velmorand Module File\n"));
    addProject(QStringLiteral("zeta"), QStringLiteral("cpp"));
    addProject(QStringLiteral("Alpha"), QStringLiteral("cpp"));
    addProject(QStringLiteral("beta.velm"), QStringLiteral("cpp")); // beta.velm.velm
    QVERIFY(writeFile(projects() + QStringLiteral("/notes.txt"), "x"));
    QVERIFY(writeFile(projects() + QStringLiteral("/.hidden.velm"), "x"));
    makeDialog();
    QCOMPARE(dialog->modules(), offered);
    QCOMPARE(comboTexts(dialog->moduleComboWidget()), offered);
    QCOMPARE(listTexts(dialog->projectListWidget()),
             (QStringList{QStringLiteral("Alpha"), QStringLiteral("beta.velm"),
                          QStringLiteral("zeta")}));
    // When modules exist, building the dialog asks nothing.
    QVERIFY(prompter->asked.isEmpty());
}

void TestProjectManager::morePanel()
{
    // No module at all: said at once.
    modulePath = QStringLiteral("/nonexistent:");
    addProject(QStringLiteral("demo"), QStringLiteral("java"));
    prompter->answerMessage(QStringLiteral("OK"));
    makeDialog();
    QCOMPARE(prompter->messageLog(),
             QStringList{
                     QStringLiteral("Warning|Project Manager|There are no modules installed!|OK")});

    // morePressed toggles the panel. The first press expands the dialog to 562, shows the info
    // panel rather than the edit panel, and switches the arrow to <---- with Left as its shortcut.
    // The second press undoes all of that.
    dialog->morePressed();
    QCOMPARE(dialog->size(), QSize(562, 225));
    QCOMPARE(dialog->moreButtonWidget()->text(), QStringLiteral("<----"));
    QCOMPARE(dialog->moreButtonWidget()->shortcut(), QKeySequence(Qt::Key_Left));
    QVERIFY(!dialog->infoPanelWidget()->isHidden());
    QVERIFY(dialog->editPanelWidget()->isHidden());
    dialog->morePressed();
    QCOMPARE(dialog->size(), QSize(225, 225));
    QCOMPARE(dialog->moreButtonWidget()->text(), QStringLiteral("---->"));
    QCOMPARE(dialog->moreButtonWidget()->shortcut(), QKeySequence(Qt::Key_Right));
    QVERIFY(dialog->infoPanelWidget()->isHidden());
}

// New clears the name field and picks module index 0. After a save, the list is read again and
// sorted, and the new entry is highlighted at row 1 between alpha and zeta.
void TestProjectManager::create()
{
    addProject(QStringLiteral("alpha"), QStringLiteral("cpp"));
    addProject(QStringLiteral("zeta"), QStringLiteral("cpp"));
    makeDialog();
    dialog->morePressed();
    dialog->newButtonWidget()->click();
    QVERIFY(dialog->isCreating());
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Create Project"));
    QVERIFY(dialog->nameEditWidget()->text().isEmpty());
    QCOMPARE(dialog->moduleComboWidget()->currentIndex(), 0);

    QVERIFY(QDir().mkdir(folder(QStringLiteral("mid"))));
    dialog->nameEditWidget()->setText(QStringLiteral("mid"));
    // The root is typed with a trailing slash, but the file is expected to hold the folder without
    // it, so the dialog drops the slash before writing.
    dialog->rootEditWidget()->setText(folder(QStringLiteral("mid")) + QLatin1Char('/'));
    dialog->moduleComboWidget()->setCurrentIndex(2); // java
    dialog->saveButtonWidget()->click();

    QVERIFY(prompter->asked.isEmpty());
    QCOMPARE(readFile(projectFile(QStringLiteral("mid"))),
             projectText(folder(QStringLiteral("mid")), QStringLiteral("java")));
    QVERIFY(!dialog->isCreating());
    QVERIFY(dialog->editPanelWidget()->isHidden());
    QVERIFY(!dialog->infoPanelWidget()->isHidden());
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Open Project"));
    QCOMPARE(listTexts(dialog->projectListWidget()),
             (QStringList{QStringLiteral("alpha"), QStringLiteral("mid"), QStringLiteral("zeta")}));
    QCOMPARE(dialog->projectListWidget()->currentRow(), 1);
    QVERIFY(dialog->projectListWidget()->item(1)->isSelected());
    QCOMPARE(dialog->rootLabelWidget()->text(), folder(QStringLiteral("mid")));
    QCOMPARE(dialog->moduleLabelWidget()->text(), QStringLiteral("java"));
}

// Each row gives the one message a refused create must show, in the pipe-joined form that
// messageLog returns, ending with the button that was answered.
void TestProjectManager::createRefused_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("root");
    QTest::addColumn<QString>("box");
    const QString missing = QStringLiteral(
            "Critical|Missing Info|All required information must be entered before a new project "
            "can be created.|OK");
    QTest::newRow("no name") << QString() << QStringLiteral("/tmp") << missing;
    QTest::newRow("no root") << QStringLiteral("new") << QString() << missing;
    QTest::newRow("file exists")
            << QStringLiteral("alpha") << QStringLiteral("/tmp")
            << QStringLiteral("Critical|Project File Exists|Project file already exists.|OK");
    // Joined onto the projects folder, "../evil" would name .velmorand/evil.velm. createRefused
    // checks that this file never appears.
    QTest::newRow("name with a slash")
            << QStringLiteral("../evil") << QStringLiteral("/tmp")
            << QStringLiteral("Critical|Project Name|The project name <../evil> is not "
                              "valid.\nA project name must not be empty, contain \"/\" or be \".\" "
                              "or \"..\".|OK");
}

// After each refusal the panel stays open, the list still shows only alpha, alpha's file is byte
// for byte unchanged, and no other file appears in the projects folder.
void TestProjectManager::createRefused()
{
    QFETCH(QString, name);
    QFETCH(QString, root);
    QFETCH(QString, box);
    addProject(QStringLiteral("alpha"), QStringLiteral("cpp"));
    const QByteArray former = readFile(projectFile(QStringLiteral("alpha")));
    makeDialog();
    dialog->createMode();
    dialog->nameEditWidget()->setText(name);
    dialog->rootEditWidget()->setText(root);
    // Exactly one answer is queued because exactly one message is expected.
    prompter->answerMessage(QStringLiteral("OK"));
    dialog->saveButtonWidget()->click();
    QCOMPARE(prompter->messageLog(), QStringList{box});
    QVERIFY(!dialog->editPanelWidget()->isHidden());
    QCOMPARE(listTexts(dialog->projectListWidget()), QStringList{QStringLiteral("alpha")});
    QCOMPARE(readFile(projectFile(QStringLiteral("alpha"))), former);
    QCOMPARE(QDir(projects()).entryList(QDir::Files), QStringList{QStringLiteral("alpha.velm")});
    QVERIFY(!QFileInfo::exists(home->path() + QStringLiteral("/.velmorand/evil.velm")));
}

// There are no projects, so the dialog is already in create mode. The root names a folder that
// does not exist, so saving first asks a "Create Project" question. Answering Cancel must leave no
// folder, no file and no list entry behind.
void TestProjectManager::createCancelledQuestion()
{
    makeDialog();
    dialog->nameEditWidget()->setText(QStringLiteral("new"));
    dialog->rootEditWidget()->setText(folder(QStringLiteral("missing")));
    prompter->answerMessage(QStringLiteral("Cancel"));
    dialog->saveButtonWidget()->click();
    QCOMPARE(prompter->asked.size(), 1);
    QCOMPARE(prompter->asked.constFirst().message.caption, QStringLiteral("Create Project"));
    QVERIFY(!dialog->editPanelWidget()->isHidden());
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Create Project"));
    QVERIFY(!QFileInfo::exists(projectFile(QStringLiteral("new"))));
    QVERIFY(!QFileInfo::exists(folder(QStringLiteral("missing"))));
    QCOMPARE(dialog->projectListWidget()->count(), 0);

    // Create then makes the folder and the project.
    prompter->answerMessage(QStringLiteral("Create"));
    dialog->saveButtonWidget()->click();
    QVERIFY(QFileInfo(folder(QStringLiteral("missing"))).isDir());
    QCOMPARE(readFile(projectFile(QStringLiteral("new"))),
             projectText(folder(QStringLiteral("missing")), QStringLiteral("cpp")));
    QCOMPARE(listTexts(dialog->projectListWidget()), QStringList{QStringLiteral("new")});
}

// Edit loads the highlighted project into the panel, hides the info panel, and relabels the save
// button "&Save" with Ctrl+S. Saving without a name change rewrites alpha.velm in place with the
// new root and module.
void TestProjectManager::edit()
{
    addProject(QStringLiteral("alpha"), QStringLiteral("java"));
    makeDialog();
    dialog->morePressed();
    dialog->editButtonWidget()->click();
    QVERIFY(!dialog->isCreating());
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Edit Project"));
    QCOMPARE(dialog->saveButtonWidget()->text(), QStringLiteral("&Save"));
    QCOMPARE(dialog->saveButtonWidget()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_S));
    QCOMPARE(dialog->nameEditWidget()->text(), QStringLiteral("alpha"));
    QCOMPARE(dialog->rootEditWidget()->text(), folder(QStringLiteral("alpha")));
    QCOMPARE(dialog->moduleComboWidget()->currentText(), QStringLiteral("java"));
    QVERIFY(dialog->infoPanelWidget()->isHidden());

    QVERIFY(QDir().mkdir(folder(QStringLiteral("other"))));
    dialog->rootEditWidget()->setText(folder(QStringLiteral("other")));
    dialog->moduleComboWidget()->setCurrentText(QStringLiteral("generic"));
    dialog->saveButtonWidget()->click();
    QVERIFY(prompter->asked.isEmpty());
    QCOMPARE(readFile(projectFile(QStringLiteral("alpha"))),
             projectText(folder(QStringLiteral("other")), QStringLiteral("generic")));
    QVERIFY(dialog->editPanelWidget()->isHidden());
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Open Project"));
    QCOMPARE(dialog->rootLabelWidget()->text(), folder(QStringLiteral("other")));
    QCOMPARE(dialog->moduleLabelWidget()->text(), QStringLiteral("generic"));
}

// A new name on save moves alpha.velm to gamma.velm with the same root and module. The list is
// sorted again with gamma last, and gamma is kept as the current entry.
void TestProjectManager::rename()
{
    addProject(QStringLiteral("alpha"), QStringLiteral("java"));
    addProject(QStringLiteral("beta"), QStringLiteral("cpp"));
    addProject(QStringLiteral("delta"), QStringLiteral("cpp"));
    makeDialog();
    dialog->morePressed();
    dialog->editButtonWidget()->click(); // alpha
    dialog->nameEditWidget()->setText(QStringLiteral("gamma"));
    dialog->saveButtonWidget()->click();
    QVERIFY(prompter->asked.isEmpty());
    QVERIFY(!QFileInfo::exists(projectFile(QStringLiteral("alpha"))));
    QCOMPARE(readFile(projectFile(QStringLiteral("gamma"))),
             projectText(folder(QStringLiteral("alpha")), QStringLiteral("java")));
    QCOMPARE(listTexts(dialog->projectListWidget()),
             (QStringList{QStringLiteral("beta"), QStringLiteral("delta"),
                          QStringLiteral("gamma")}));
    QCOMPARE(dialog->projectListWidget()->currentItem()->text(), QStringLiteral("gamma"));
    QVERIFY(dialog->editPanelWidget()->isHidden());
}

// The clash is refused before anything is written. Neither file changes, the switch to generic is
// not saved, and the panel stays open in edit mode.
void TestProjectManager::renameOntoExistingRefused()
{
    addProject(QStringLiteral("alpha"), QStringLiteral("java"));
    addProject(QStringLiteral("beta"), QStringLiteral("cpp"));
    const QByteArray alpha = readFile(projectFile(QStringLiteral("alpha")));
    const QByteArray beta = readFile(projectFile(QStringLiteral("beta")));
    makeDialog();
    dialog->morePressed();
    dialog->editButtonWidget()->click(); // alpha
    dialog->nameEditWidget()->setText(QStringLiteral("beta"));
    dialog->moduleComboWidget()->setCurrentText(QStringLiteral("generic"));
    prompter->answerMessage(QStringLiteral("OK"));
    dialog->saveButtonWidget()->click();
    QCOMPARE(prompter->messageLog(),
             QStringList{QStringLiteral(
                     "Critical|Project File Exists|Project file already exists.|OK")});
    QCOMPARE(readFile(projectFile(QStringLiteral("alpha"))), alpha);
    QCOMPARE(readFile(projectFile(QStringLiteral("beta"))), beta);
    QCOMPARE(listTexts(dialog->projectListWidget()),
             (QStringList{QStringLiteral("alpha"), QStringLiteral("beta")}));
    QVERIFY(!dialog->editPanelWidget()->isHidden());
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Edit Project"));
}

// The file is removed after Edit, so the rename has nothing to move. The message names both the
// old and the new name, no omega file appears, and the list still shows alpha.
void TestProjectManager::failedRenameReported()
{
    addProject(QStringLiteral("alpha"), QStringLiteral("java"));
    makeDialog();
    dialog->morePressed();
    dialog->editButtonWidget()->click();
    // The file went away meanwhile.
    QVERIFY(QFile::remove(projectFile(QStringLiteral("alpha"))));
    dialog->nameEditWidget()->setText(QStringLiteral("omega"));
    prompter->answerMessage(QStringLiteral("OK"));
    dialog->saveButtonWidget()->click();
    QCOMPARE(prompter->messageLog(),
             QStringList{QStringLiteral("Critical|Project Rename|The project file of alpha could "
                                        "not be renamed to omega.|OK")});
    QVERIFY(!QFileInfo::exists(projectFile(QStringLiteral("omega"))));
    QCOMPARE(listTexts(dialog->projectListWidget()), QStringList{QStringLiteral("alpha")});
    QVERIFY(!dialog->editPanelWidget()->isHidden());
}

// The dialog keeps track of the project that Edit loaded. Moving the highlight to beta afterwards
// must neither turn the save into a create, which would ask questions, nor touch beta's file.
void TestProjectManager::highlightWhileEditingKeepsRecord()
{
    addProject(QStringLiteral("alpha"), QStringLiteral("java"));
    addProject(QStringLiteral("beta"), QStringLiteral("cpp"));
    const QByteArray beta = readFile(projectFile(QStringLiteral("beta")));
    makeDialog();
    dialog->morePressed();
    dialog->editButtonWidget()->click(); // alpha
    dialog->projectListWidget()->setCurrentRow(1);
    dialog->moduleComboWidget()->setCurrentText(QStringLiteral("generic"));
    dialog->saveButtonWidget()->click();
    // Still the edit of alpha, not the creation of a new project.
    QVERIFY(prompter->asked.isEmpty());
    QCOMPARE(readFile(projectFile(QStringLiteral("alpha"))),
             projectText(folder(QStringLiteral("alpha")), QStringLiteral("generic")));
    QCOMPARE(readFile(projectFile(QStringLiteral("beta"))), beta);

    // Renaming acts on the entry being edited, not on the highlighted one.
    dialog->projectListWidget()->setCurrentRow(0);
    dialog->editButtonWidget()->click(); // alpha
    dialog->projectListWidget()->setCurrentRow(1);
    dialog->nameEditWidget()->setText(QStringLiteral("gamma"));
    dialog->saveButtonWidget()->click();
    QCOMPARE(listTexts(dialog->projectListWidget()),
             (QStringList{QStringLiteral("beta"), QStringLiteral("gamma")}));
    QCOMPARE(readFile(projectFile(QStringLiteral("beta"))), beta);
}

// Cancel drops the typed root, closes the edit panel, brings back the info panel and the "Open
// Project" title, and leaves the file untouched.
void TestProjectManager::cancelEdit()
{
    addProject(QStringLiteral("alpha"), QStringLiteral("java"));
    const QByteArray alpha = readFile(projectFile(QStringLiteral("alpha")));
    makeDialog();
    dialog->morePressed();
    dialog->editButtonWidget()->click();
    dialog->rootEditWidget()->setText(QStringLiteral("/elsewhere"));
    dialog->cancelEditButtonWidget()->click();
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Open Project"));
    QVERIFY(dialog->editPanelWidget()->isHidden());
    QVERIFY(!dialog->infoPanelWidget()->isHidden());
    QCOMPARE(dialog->rootLabelWidget()->text(), folder(QStringLiteral("alpha")));
    QCOMPARE(readFile(projectFile(QStringLiteral("alpha"))), alpha);
    // New after cancelling an edit creates, whatever was loaded before.
    dialog->newButtonWidget()->click();
    QVERIFY(dialog->rootEditWidget()->text().isEmpty());
}

// Delete removes only the project file. It asks nothing, and the root folders stay. Removing b
// from the middle lets c move up to row 1, where c becomes current and fills the labels.
void TestProjectManager::deleteEntries()
{
    for (const char *name : {"a", "b", "c"})
        addProject(QLatin1String(name), QStringLiteral("java"));
    makeDialog();
    QListWidget *list = dialog->projectListWidget();
    list->setCurrentRow(1);
    dialog->deleteButtonWidget()->click();
    QVERIFY(!QFileInfo::exists(projectFile(QStringLiteral("b"))));
    QCOMPARE(listTexts(list), (QStringList{QStringLiteral("a"), QStringLiteral("c")}));
    QCOMPARE(list->currentRow(), 1);
    QVERIFY(list->item(1)->isSelected());
    QCOMPARE(dialog->rootLabelWidget()->text(), folder(QStringLiteral("c")));

    // The last entry: the one before it takes its place.
    dialog->deletePressed();
    QCOMPARE(listTexts(list), QStringList{QStringLiteral("a")});
    QCOMPARE(list->currentRow(), 0);
    QCOMPARE(dialog->rootLabelWidget()->text(), folder(QStringLiteral("a")));

    // The only entry: the labels stay as they were.
    dialog->deletePressed();
    QCOMPARE(list->count(), 0);
    QCOMPARE(dialog->rootLabelWidget()->text(), folder(QStringLiteral("a")));
    QVERIFY(QDir(projects()).isEmpty());
    // With an empty list, Delete is a no-op.
    dialog->deletePressed(); // no entry: nothing
    QVERIFY(prompter->asked.isEmpty());
    // Nothing asked, the folders stay.
    QVERIFY(QFileInfo(folder(QStringLiteral("b"))).isDir());
}

// Each trigger, the Open button and a double click, is run both with beta's root present and with
// it missing.
void TestProjectManager::open_data()
{
    QTest::addColumn<bool>("rootThere");
    QTest::addColumn<bool>("byDoubleClick");
    QTest::newRow("Open") << true << false;
    QTest::newRow("double click") << true << true;
    QTest::newRow("Open, root missing") << false << false;
    QTest::newRow("double click, root missing") << false << true;
}

// The double click is raised by emitting the list's signal directly, not by sending mouse events.
// When the root is missing, the dialog shows one critical message, result() reads Rejected, and
// selectedProject stays empty.
void TestProjectManager::open()
{
    QFETCH(bool, rootThere);
    QFETCH(bool, byDoubleClick);
    addProject(QStringLiteral("alpha"), QStringLiteral("java"));
    addProject(QStringLiteral("beta"), QStringLiteral("java"), rootThere);
    makeDialog();
    QListWidget *list = dialog->projectListWidget();
    list->setCurrentRow(1);
    if (!rootThere)
        prompter->answerMessage(QStringLiteral("OK"));
    if (byDoubleClick)
        Q_EMIT list->itemDoubleClicked(list->item(1));
    else
        dialog->openButtonWidget()->click();
    if (rootThere) {
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
        QCOMPARE(dialog->selectedProject(), QStringLiteral("beta"));
        QVERIFY(prompter->asked.isEmpty());
    } else {
        QCOMPARE(prompter->messageLog(),
                 QStringList{QStringLiteral(
                         "Critical|Project Open|Root directory does not exist.|OK")});
        QCOMPARE(dialog->result(), int(QDialog::Rejected));
        QVERIFY(dialog->selectedProject().isEmpty());
    }
}

// alpha has no root folder, so each attempt to open shows exactly one message. Return pressed on
// the list, on Delete and on the more button must each reach the open path once: a doubled trigger
// would log two messages. The dialog stays visible because every attempt is refused.
void TestProjectManager::returnReachesSelectOnce()
{
    addProject(QStringLiteral("alpha"), QStringLiteral("java"), false);
    makeDialog();
    dialog->show();
    QApplication::setActiveWindow(dialog);
    QVERIFY(QTest::qWaitForWindowActive(dialog));
    QListWidget *list = dialog->projectListWidget();
    for (QWidget *focus :
         {static_cast<QWidget *>(list), static_cast<QWidget *>(dialog->deleteButtonWidget()),
          static_cast<QWidget *>(dialog->moreButtonWidget())}) {
        focus->setFocus();
        // Clearing asked before each press means messageLog holds only the prompts from that
        // press.
        prompter->asked.clear();
        prompter->answerMessage(QStringLiteral("OK"));
        QTest::keyClick(focus, Qt::Key_Return);
        QCOMPARE(prompter->messageLog(),
                 QStringList{QStringLiteral(
                         "Critical|Project Open|Root directory does not exist.|OK")});
    }
    QVERIFY(dialog->isVisible());
    // Escape rejects.
    QTest::keyClick(list, Qt::Key_Escape);
    QCOMPARE(dialog->result(), int(QDialog::Rejected));
    QVERIFY(!dialog->isVisible());
}

// Uses real key events on a shown, active window. Each shortcut is checked with QTRY because the
// button reacts only after its short click animation.
void TestProjectManager::acceleratorsInLineEdits()
{
    addProject(QStringLiteral("alpha"), QStringLiteral("java"));
    makeDialog();
    dialog->show();
    QApplication::setActiveWindow(dialog);
    QVERIFY(QTest::qWaitForWindowActive(dialog));
    // A button's shortcut clicks it after a short animation.
    QTest::keyClick(dialog->projectListWidget(), Qt::Key_Right); // ---->
    QTRY_VERIFY(dialog->isPanelOpen());
    QTest::keyClick(dialog->projectListWidget(), Qt::Key_E, Qt::ControlModifier);
    QTRY_VERIFY(!dialog->editPanelWidget()->isHidden());

    // Ctrl+S saves even from inside a line edit.
    QLineEdit *root = dialog->rootEditWidget();
    root->setFocus();
    QVERIFY(QDir().mkdir(folder(QStringLiteral("moved"))));
    root->setText(folder(QStringLiteral("moved")));
    QTest::keyClick(root, Qt::Key_S, Qt::ControlModifier);
    QTRY_COMPARE(readFile(projectFile(QStringLiteral("alpha"))),
                 projectText(folder(QStringLiteral("moved")), QStringLiteral("java")));
    QVERIFY(dialog->editPanelWidget()->isHidden());

    // Ctrl+A cancels the edit; Delete typed in a line edit deletes nothing.
    QTest::keyClick(dialog->projectListWidget(), Qt::Key_E, Qt::ControlModifier);
    QTRY_VERIFY(!dialog->editPanelWidget()->isHidden());
    dialog->nameEditWidget()->setFocus();
    // Delete typed in the name field must stay with the line edit and remove no project file.
    // Ctrl+A, typed next in the same field, must cancel the edit.
    QTest::keyClick(dialog->nameEditWidget(), Qt::Key_Delete);
    QVERIFY(QFileInfo::exists(projectFile(QStringLiteral("alpha"))));
    QTest::keyClick(dialog->nameEditWidget(), Qt::Key_A, Qt::ControlModifier);
    QTRY_VERIFY(dialog->editPanelWidget()->isHidden());
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Open Project"));
    QVERIFY(prompter->asked.isEmpty());
}

// The browse request starts at the typed root, or at the temporary home when nothing is typed. An
// empty answer stands for a cancelled chooser and leaves the typed text in place.
void TestProjectManager::browse_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("result");
    QTest::newRow("from HOME") << QString() << QStringLiteral("<home>") << QStringLiteral("/chosen")
                               << QStringLiteral("/chosen");
    QTest::newRow("from the typed root") << QStringLiteral("/typed") << QStringLiteral("/typed")
                                         << QStringLiteral("/chosen") << QStringLiteral("/chosen");
    QTest::newRow("cancelled") << QStringLiteral("/typed") << QStringLiteral("/typed") << QString()
                               << QStringLiteral("/typed");
}

void TestProjectManager::browse()
{
    QFETCH(QString, typed);
    QFETCH(QString, start);
    QFETCH(QString, answer);
    QFETCH(QString, result);
    // The home path is known only at run time, so the "<home>" placeholder in the data is replaced
    // here.
    start.replace(QStringLiteral("<home>"), home->path());
    makeDialog();
    dialog->rootEditWidget()->setText(typed);
    prompter->answerFile(answer);
    dialog->browseButtonWidget()->click();
    QCOMPARE(prompter->asked.size(), 1);
    // The request must be for an existing directory, start where the data row says, and have no
    // parent widget. Afterwards the root field holds the result and the dialog's cursor is back to
    // the arrow.
    const Prompter::FileRequest &request = prompter->asked.constFirst().request;
    QCOMPARE(request.mode, Prompter::ExistingDirectory);
    QCOMPARE(request.start, start);
    QVERIFY(!request.parent);
    QCOMPARE(dialog->rootEditWidget()->text(), result);
    QCOMPARE(dialog->cursor().shape(), Qt::ArrowCursor);
}

QTEST_MAIN(TestProjectManager)
#include "tst_projectmanager.moc"
