// Menu-bar entries by integer id. Each entry carries its id in its QAction's
// data, the way the module's drop-down menus (ids firstDropDownId + n at
// index 2 + n) and the navigator's own menus (0, 1, 2, helpMenuId) are found
// again.
#ifndef VELMORAND_COMMON_MENUBAR_H
#define VELMORAND_COMMON_MENUBAR_H

#include <QString>

class QAction;
class QMenu;
class QMenuBar;

// Inserts popup with the given text before the entry at index (appended when
// index is negative or past the end) and gives it the id.
QAction *insertMenuBarItem(QMenuBar *bar, const QString &text, QMenu *popup, int id,
                           int index = -1);
// The entry with that id, or null.
QAction *findMenuBarItem(const QMenuBar *bar, int id);
// Takes the entry with that id out of the menu bar (the popup is not deleted).
void removeMenuBarItem(QMenuBar *bar, int id);
// The id of a menu-bar entry, -1 when it has none (separators).
int menuBarItemId(const QAction *entry);

#endif
