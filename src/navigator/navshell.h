// The navigator's main window: the project tree in its centre, the Project,
// Preferences, Window and Help menus, the navigator preferences and the
// captured-command window; it carries out the project roads and the exit
// sequence.
#ifndef VELMORAND_NAVIGATOR_NAVSHELL_H
#define VELMORAND_NAVIGATOR_NAVSHELL_H

#include "common/windowlist.h"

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

// A palette for the project tree: every colour group is the tree's current one,
// with base as the base colour.
QPalette treePalette(const QPalette &current, const QColor &base);

// A name for a window caption: Qt would take "[*]" for the modified marker.
QString captionText(const QString &text);

class NavShell : public QMainWindow, public ListedWindow
{
    Q_OBJECT
public:
    // projectName: the project named on the command line, null when none was.
    // The application and the name are not used.
    NavShell(QApplication *app, const char *name, const QByteArray &projectName);
    ~NavShell() override;

    static NavShell *shell();
    static CaptureDialog *captureDialog();

    // The current module (the global currentModule); null while no project
    // is open.
    Module *module() const;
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

    // Menu-bar entries by id (see common/menubar.h).
    QAction *insertMenu(const QString &text, QMenu *popup, int id, int index = -1);
    void removeMenu(int id);

    // The built-in items of the three navigator menus.
    void addProjectItems();
    void addPreferencesItems();
    void addHelpItems();
    void addExitItem();

public Q_SLOTS:
    void refresh();
    void displayWin() override;
    void updateWinlist();
    void exitShell();
    void preferencesMenuAction(Action *action);
    void projectMenuAction(Action *action);
    void helpMenuAction(Action *action);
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

    ListView *listView = nullptr;
    Project *projectRecord = nullptr;
    NavPreferences *navPreferences = nullptr;
    QMenu *windowMenu = nullptr;
    ColorDialog *colorDialog = nullptr;
    bool exitStarted = false;
};

#endif
