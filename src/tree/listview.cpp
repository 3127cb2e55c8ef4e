#include "tree/listview.h"

#include "navigator/navpreferences.h"
#include "navigator/navshell.h"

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

QString ListView::columnSettings() const
{
    return preferences ? preferences->columnText : QString();
}

void ListView::columnDialog() { }

void ListView::refreshView() { }

void ListView::dropDownActions(Action *) { }
