#include "tree/listview.h"

#include "common/pathutil.h"
#include "modules/module.h"
#include "navigator/navpreferences.h"
#include "navigator/navshell.h"

#include <QFileInfo>

ListView::ListView(QWidget *parent, Project *project, CaptureDialog *capture,
                   NavPreferences *preferences)
    : QTreeWidget(parent)
    , project(project)
    , capture(capture)
    , preferences(preferences)
{
    // Editor windows opened from the tree close when the navigator exits.
    if (NavShell::shell())
        connect(this, SIGNAL(quorLaunched(QuorShell *)), NavShell::shell(),
                SLOT(quorLaunched(QuorShell *)));
}

ListView::~ListView()
{
    closeRoot();
}

QString ListView::columnSettings() const
{
    return preferences ? preferences->columnText : QString();
}

void ListView::columnDialog() { }

void ListView::refreshView() { }

void ListView::openRoot(QString root, Module *module, NavPreferences *preferences)
{
    expandVariables(root);
    // A trailing "/" would leave the root without a name.
    while (root.size() > 1 && root.endsWith(QLatin1Char('/')))
        root.chop(1);
    const QFileInfo info(root);
    const QString absolute = info.absoluteFilePath();
    const qsizetype slash = absolute.lastIndexOf(QLatin1Char('/'));
    rootParentPath = absolute.left(slash + 1);
    rootNameText = absolute.mid(slash + 1);
    if (preferences)
        this->preferences = preferences;
    this->module = module;
    rootOpen = true;
    folderList.clear();
    if (module)
        module->connectDropDownMenus(this, SLOT(dropDownActions(Action *)));
}

void ListView::closeRoot()
{
    if (!rootOpen)
        return;
    // The menus' connections end with the module, which the main window
    // deletes right after.
    rootOpen = false;
    module = nullptr;
    rootParentPath.clear();
    rootNameText.clear();
    folderList.clear();
}

QString ListView::openFolderList() const
{
    return rootOpen ? folderList : QString();
}

void ListView::openFolders(const QString &list)
{
    if (!rootOpen || list.isEmpty())
        return;
    folderList = list;
}
