// Helpers of the tree tests: the ground each test case stands on (a scratch
// folder, the working directory given back, a scripted prompter, the picture
// registry; for the main window also HOME, the window list and the modules),
// fixture folders on disk, the fixture module (data/tree.module: folder
// pictures, Text *.txt, Tall *.tall, <executable>, hidden names, one picture
// per permission state) and views of the rows.
#ifndef VELMORAND_TESTS_TREE_TREEFIXTURE_H
#define VELMORAND_TESTS_TREE_TREEFIXTURE_H

#include "common/globals.h"
#include "app/startup.h"
#include "common/pixmaps.h"
#include "common/windowlist.h"
#include "modules/module.h"
#include "navigator/navshell.h"
#include "scriptedprompter.h"
#include "testutil.h"
#include "tree/listitems.h"
#include "tree/listview.h"
#include "windowground.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QObject>
#include <QStringList>
#include <QTemporaryDir>
#include <QTreeWidgetItem>
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>

#include <ctime>
#include <functional>
#include <optional>

namespace treefixture {

// A scripted prompter that runs a callback before it answers a message box,
// so that a case can look at the tree while a question is open.
class CallbackPrompter : public ScriptedPrompter
{
public:
    std::function<void()> onMessage;
    int message(const Message &message) override
    {
        if (onMessage)
            onMessage();
        return ScriptedPrompter::message(message);
    }
};

// The ground of a tree test case, made in init() by openCase() and taken
// down in cleanup() by closeCase(): a scratch folder (dir), the working
// directory (which actions change on purpose) given back afterwards, and the
// parts asked for: a prompter whose unanswered questions fail the case, the
// picture registry.
class TreeTest : public QObject
{
protected:
    enum Part { WithPrompter = 0x1, WithPictures = 0x2 };

    void openCase(int parts)
    {
        oldCwd = QDir::currentPath();
        dir = new QTemporaryDir;
        if (parts & WithPrompter)
            prompter = new CallbackPrompter;
        ownsPictures = parts & WithPictures;
        if (ownsPictures)
            pixmaps = new Pixmaps(9973);
    }

    // What the test made on this ground goes before this.
    void closeCase()
    {
        if (ownsPictures) {
            delete pixmaps;
            pixmaps = nullptr;
        }
        if (prompter) {
            verifyAllAnswered(*prompter);
            delete prompter;
            prompter = nullptr;
        }
        QDir::setCurrent(oldCwd);
        delete dir;
        dir = nullptr;
    }

    // An entry of the scratch folder.
    QString path(const QString &relative) const
    {
        return dir->path() + QLatin1Char('/') + relative;
    }

    QTemporaryDir *dir = nullptr;
    CallbackPrompter *prompter = nullptr;

private:
    QString oldCwd;
    bool ownsPictures = false;
};

// The ground of a case that runs the main window (shell) on a real X server,
// made by openCase() and taken down by closeCase(): HOME a fresh folder, the
// picture registry and the window list, the checkout's modules, a prompter
// whose unanswered questions fail the case, a project chooser that chooses
// nothing, and the working directory given back afterwards.
class ShellTest : public QObject
{
protected:
    void openCase()
    {
        ground.emplace();
        home = new TemporaryHome;
        modulePath = buildModulePath(VELMORAND_SOURCE_DIR "/modules");
        userModulePath = buildUserModulePath(QFile::encodeName(home->path()).constData());
        prompter = new ScriptedPrompter;
        NavShell::setProjectChooser([](bool, QString &) { return false; });
    }

    // The shell goes first.
    void closeCase()
    {
        delete shell;
        shell = nullptr;
        NavShell::setProjectChooser(nullptr);
        verifyAllAnswered(*prompter);
        delete prompter;
        prompter = nullptr;
        ground.reset();
        delete home;
        home = nullptr;
    }

    // The project file of "demo", a project of the generic module.
    QString demoProjectFile() const
    {
        return home->path() + QStringLiteral("/.velmorand/projects/demo.velm");
    }

    // Writes the project "demo" with that root; rest follows the module line.
    bool writeDemoProject(const QString &root, const QByteArray &rest = QByteArray()) const
    {
        return QDir().mkpath(home->path() + QStringLiteral("/.velmorand/projects"))
                && ::writeFile(demoProjectFile(),
                               "#Velmorand Project File\nRoot:" + QFile::encodeName(root)
                                       + "\nModule:generic\n" + rest);
    }

    // Opens "demo" in the main window (shell), 700 x 500, shown and active,
    // its root in the tree.
    bool showDemoProject()
    {
        shell = new NavShell(qApp, "Velmorand", "demo");
        shell->resize(700, 500);
        shell->show();
        if (!QTest::qWaitForWindowExposed(shell))
            return false;
        shell->activateWindow();
        return QTest::qWaitForWindowActive(shell) && shell->projectTree()->rootFolder();
    }

    TemporaryHome *home = nullptr;
    ScriptedPrompter *prompter = nullptr;
    NavShell *shell = nullptr;

private:
    std::optional<WindowGround> ground;
};

// A small file ("x\n", two bytes), as the fixture trees hold.
inline bool writeFile(const QString &path)
{
    return ::writeFile(path, "x\n");
}

// Makes entries below root (created too): names ending in "/" are folders,
// the others small files.
inline bool makeEntries(const QString &root, const QStringList &entries)
{
    if (!QDir().mkpath(root))
        return false;
    for (const QString &entry : entries) {
        const QString path = root + QLatin1Char('/') + entry;
        if (entry.endsWith(QLatin1Char('/')) ? !QDir().mkpath(path) : !writeFile(path))
            return false;
    }
    return true;
}

// Sets the modification time of path (seconds since the epoch).
inline bool setModified(const QString &path, time_t seconds)
{
    const struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
    return utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0;
}

// A clock for folder listings an hour ahead of the real one: every folder a
// test made lies far enough in the past for its listings to be trusted.
inline timespec hourAhead()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    now.tv_sec += 3600;
    return now;
}

// Loads the fixture module; the picture registry must exist.
inline Module *loadFixtureModule()
{
    modulePath = QStringLiteral(VELMORAND_TEST_DATA) + QLatin1Char(':');
    auto *module = new Module(nullptr);
    if (!module->load(QStringLiteral("tree"))) {
        delete module;
        return nullptr;
    }
    return module;
}

// The first entry of the menu whose text, without the accelerator marks
// ("&"), is text; null when none. Module menus mark their entries' keys.
inline QAction *shownMenuEntry(const QMenu *menu, const QString &text)
{
    const QList<QAction *> entries = menu->actions();
    for (QAction *entry : entries) {
        if (entry->text().remove(QLatin1Char('&')) == text)
            return entry;
    }
    return nullptr;
}

// Scrolls the row into view; a point on its name.
inline QPoint rowPoint(ListView *tree, QTreeWidgetItem *row)
{
    tree->scrollToItem(row);
    return QPoint(40, tree->visualItemRect(row).center().y());
}

// Right-clicks the row of that path and chooses the entry of that text
// (without "&") from the menu that pops up; false when the row is missing,
// no menu shows, the row is not selected by then, or the entry is missing.
inline bool chooseFromMenu(ListView *tree, const QString &rowPath, const QString &entry)
{
    QTreeWidgetItem *row = tree->findItem(rowPath);
    if (!row)
        return false;
    QTest::mouseClick(tree->viewport(), Qt::RightButton, Qt::NoModifier, rowPoint(tree, row));
    if (!QTest::qWaitFor([] { return qobject_cast<QMenu *>(QApplication::activePopupWidget()); },
                         5000))
        return false;
    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    if (!row->isSelected() || !QTest::qWaitForWindowExposed(menu))
        return false;
    QAction *action = shownMenuEntry(menu, entry);
    if (!action)
        return false;
    QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(action).center());
    return true;
}

// The names of the child rows, in the tree's order.
inline QStringList childNames(const QTreeWidgetItem *row)
{
    QStringList names;
    for (int i = 0; row && i < row->childCount(); ++i)
        names.append(row->child(i)->text(NameColumn));
    return names;
}

// The rows shown, from the top, as their names.
inline QStringList shownNames(const ListView &tree)
{
    QStringList names;
    for (QTreeWidgetItem *row = tree.topLevelItem(0); row; row = tree.itemBelow(row))
        names.append(row->text(NameColumn));
    return names;
}

// The shown row of that name; null when none.
inline QTreeWidgetItem *shownRow(const ListView &tree, const QString &name)
{
    for (QTreeWidgetItem *row = tree.topLevelItem(0); row; row = tree.itemBelow(row)) {
        if (row->text(NameColumn) == name)
            return row;
    }
    return nullptr;
}

// The names of the selected rows shown, from the top.
inline QStringList selectedNames(const ListView &tree)
{
    QStringList names;
    for (QTreeWidgetItem *row = tree.topLevelItem(0); row; row = tree.itemBelow(row)) {
        if (row->isSelected())
            names.append(row->text(NameColumn));
    }
    return names;
}

} // namespace treefixture

#endif
