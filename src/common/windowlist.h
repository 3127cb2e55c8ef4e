// The list of the system's top-level windows: it fills every Window menu and
// finds an editor window by the file it shows. It holds guarded pointers and
// reaches the windows through the two contracts of ListedWindow only.
#ifndef VELMORAND_COMMON_WINDOWLIST_H
#define VELMORAND_COMMON_WINDOWLIST_H

#include <QPointer>
#include <QString>
#include <QWidget>

class QMenu;

// What the window list asks of a listed window. Every window that goes into
// the list derives from it besides its QWidget base: the main window, the
// captured-command window and the editor windows.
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
    QPointer<QWidget> window; // not owned; null once the window has gone
    WindowListItem *next;
};

class WindowList
{
public:
    WindowList();
    ~WindowList();

    // window: a QWidget that is a ListedWindow.
    WindowListItem *append(QWidget *window, int kind);
    void remove(QWidget *window);
    // Shows normal, raises and activates the first editor window whose
    // filePath() is path; false when there is none.
    bool raiseEditor(const QString &path);
    void fillWindowMenu(QMenu *menu);

    WindowListItem *first() const { return head; }

private:
    WindowListItem *head;
};

// The main window: the first window of the application-wide list; null
// without a list or a main window.
QWidget *navigatorWindow();

#endif
