/*
 * Each entry's id lives in its QAction's data; lookup and removal scan the bar's entries in order
 * and act on the first one whose id matches.
 */
#include "common/menubar.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QVariant>

QAction *insertMenuBarItem(QMenuBar *bar, const QString &text, QMenu *popup, int id, int index)
{
    const QList<QAction *> entries = bar->actions();
    // An index out of range leaves before null, which makes insertMenu append.
    QAction *before = index >= 0 && index < entries.size() ? entries.at(index) : nullptr;
    popup->setTitle(text);
    QAction *entry = bar->insertMenu(before, popup);
    entry->setData(id);
    return entry;
}

QAction *findMenuBarItem(const QMenuBar *bar, int id)
{
    const QList<QAction *> entries = bar->actions();
    for (QAction *entry : entries) {
        if (menuBarItemId(entry) == id)
            return entry;
    }
    return nullptr;
}

void removeMenuBarItem(QMenuBar *bar, int id)
{
    if (QAction *entry = findMenuBarItem(bar, id))
        bar->removeAction(entry);
}

int menuBarItemId(const QAction *entry)
{
    // Null entries, separators and entries without data give -1, as does data that toInt cannot
    // read.
    if (!entry || entry->isSeparator() || !entry->data().isValid())
        return -1;
    bool ok = false;
    const int id = entry->data().toInt(&ok);
    return ok ? id : -1;
}
