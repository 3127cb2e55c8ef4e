// The navigator's main window: the project tree in its centre, the Project,
// Preferences, Window and Help menus, the navigator preferences and the
// captured-command window; it carries out the project roads and the exit
// sequence.
#ifndef VELMORAND_NAVIGATOR_NAVSHELL_H
#define VELMORAND_NAVIGATOR_NAVSHELL_H

#include <QByteArray>
#include <QMainWindow>
#include <QPalette>

#include <functional>

class Action;
class CaptureDialog;
class ColorDialog;
class ListView;
class Module;
class NavPreferences;
class Project;
class QApplication;
class QMenu;
class QMenuBar;
class QuorShell;

// Menu-bar entries carry integer ids in their QAction's data, the way the
// module's drop-down menus (ids firstDropDownId + n at index 2 + n) and the
// navigator's own menus (0, 1, 2, helpMenuId) are found again.
//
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

// A palette for the project tree: every colour group is the tree's current one,
// with base as the base colour.
QPalette treePalette(const QPalette &current, const QColor &base);

// A name for a window caption: Qt would take "[*]" for the modified marker.
QString captionText(const QString &text);

class NavShell : public QMainWindow
{
    Q_OBJECT
public:
    // projectName: the project named on the command line, null when none was.
    NavShell(QApplication *app, const char *name, const QByteArray &projectName);
    ~NavShell() override;

    static NavShell *shell();
    static CaptureDialog *captureDialog();

    // The current module; null while no project is open.
    Module *module() const { return currentModule; }
    NavPreferences *preferences() const { return navPreferences; }
    Project *project() const { return projectRecord; }
    ListView *projectTree() const { return listView; }
    QMenu *windowMenuPopup() const { return windowMenu; }
    ColorDialog *backgroundColorDialog() const { return colorDialog; }

    // Replaces the project manager dialog of Open and New (tests script the
    // choice with it): given the create mode, it returns true with the chosen
    // project's name, or false for a cancelled dialog. Null restores the dialog.
    using ProjectChooser = std::function<bool(bool createMode, QString &selected)>;
    static void setProjectChooser(ProjectChooser chooser);

    // Connects exiting() to the receiver's slot (a SLOT() signature).
    void connectExiting(QObject *receiver, const char *slot);

    // Menu-bar entries by id (see insertMenuBarItem).
    QAction *insertMenu(const QString &text, QMenu *popup, int id, int index = -1);
    void removeMenu(int id);

    // The built-in items of the three navigator menus.
    void addProjectItems();
    void addPreferencesItems();
    void addHelpItems();
    void addExitItem();

public Q_SLOTS:
    void refresh();
    void displayWin();
    void updateWinlist();
    void exitShell();
    void preferencesMenuAction(Action *action);
    void projectMenuAction(Action *action);
    void helpMenuAction(Action *action);
    void quorLaunched(QuorShell *quor);
    void newProject();
    bool openProject(QString name);
    void closeProject();
    void saveProject();
    void projectManager();

Q_SIGNALS:
    void exiting();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    // Closes the open project, lets the user choose one in the project manager
    // and opens it, or opens the former one again when the choice is cancelled.
    void runProjectManager(bool createMode);
    // The project manager dialog: true and the chosen name when accepted.
    bool chooseProject(bool createMode, QString &selected);
    // Runs one of the module's project events through the tree.
    void runProjectEvent(const QString &tag);
    // Takes the tree's open folders and root path into the project record;
    // the root is replaced only when it names another folder, so that the
    // variables written in it stay.
    void takeTreeState();

    QApplication *app;
    ListView *listView = nullptr;
    Project *projectRecord = nullptr;
    Module *currentModule = nullptr;
    NavPreferences *navPreferences = nullptr;
    QMenu *windowMenu = nullptr;
    ColorDialog *colorDialog = nullptr;
    bool exitStarted = false;
};

#endif
