// The list of the system's top-level windows: it fills every Window menu and
// finds an editor window by the file it shows.
#ifndef VELMORAND_COMMON_WINDOWLIST_H
#define VELMORAND_COMMON_WINDOWLIST_H

#include <QString>

class QMenu;
class QWidget;

// What the window list asks of a listed window. Every window that goes into
// the list derives from it (besides its QWidget base).
class ListedWindow
{
public:
    virtual ~ListedWindow();
    // Shows the window normal, raises and activates it (the Window menus).
    virtual void displayWin() = 0;
    // The absolute path of the file the window shows; "" for windows that
    // show no file (only editor windows are looked up by it).
    virtual QString filePath() const { return QString(); }
};

enum WindowKind { NavigatorWindow = 0, CaptureWindow = 1, EditorWindow = 2 };

struct WindowListItem
{
    int kind;
    QWidget *window; // not owned
    WindowListItem *next;
};

class WindowList
{
public:
    WindowList();
    ~WindowList();

    WindowListItem *append(QWidget *window, int kind);
    void remove(QWidget *window);
    bool raiseEditor(const QString &path);
    void fillWindowMenu(QMenu *menu);

    WindowListItem *first() const { return head; }

private:
    WindowListItem *head;
};

#endif
