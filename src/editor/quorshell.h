// The editor window: one top-level window per document around a text widget,
// with the File, Edit (and its Preferences), Search, Macro, Window and Help
// menus, a tool bar and a right-click popup made from the window's action
// table, and a status bar showing the cursor position and the document's
// state. Its file operations and crash backups live in quorfile.cpp.
#ifndef VELMORAND_EDITOR_QUORSHELL_H
#define VELMORAND_EDITOR_QUORSHELL_H

#include "common/windowlist.h"

#include <QByteArray>
#include <QMainWindow>
#include <QPixmap>
#include <QString>

#include <memory>
#include <vector>

class BackupWriter;
class ColorTextWidget;
class QApplication;
class QMenu;
class QMouseEvent;
class QStatusBar;
class QToolBar;
class QuorActionList;
class QuorPreferences;
struct QuorAction;

class QuorShell : public QMainWindow, public ListedWindow
{
    Q_OBJECT
public:
    // fileName: a path (a bare name is taken in the working directory), or ""
    // for a new untitled text. The window shows itself and loads the file.
    QuorShell(QApplication *app, const char *name, const QString &fileName, QString *pasteBuffer,
              const QString &syntaxText);
    ~QuorShell() override;

    // ListedWindow
    QString filePath() const override { return m_filePath; }

    // The font table: menu text, family and point size of each font id.
    struct FontEntry
    {
        const char *text;
        const char *family;
        int pointSize;
    };
    static const FontEntry fontTable[10];

    // The 25 actions of the tool bar and the right-click popup, in table order.
    std::vector<QuorAction> actionTable();

    QString fileName() const { return m_fileName; }
    ColorTextWidget *textWidget() const { return m_textWidget; }
    QMenu *preferencesMenu() const { return m_preferencesMenu; }
    QMenu *windowMenu() const { return m_windowMenu; }
    QMenu *rightClickPopup() const { return m_rightClickPopup; }
    QToolBar *customToolBar() const { return m_customToolBar; }
    QStatusBar *infoStatusBar() const { return m_infoStatusBar; }
    QuorActionList *toolbarActions() const { return m_toolbarActions.get(); }
    QuorActionList *rightClickActions() const { return m_rightClickActions.get(); }
    QString syntaxText() const { return m_syntaxText; }
    bool isSaved() const { return m_saved; }
    bool isLearning() const { return m_learning; }
    bool backupsOn() const { return m_backupsOn; }
    bool toolbarOn() const { return m_toolbarOn; }
    int changeCount() const { return m_changeCount; }
    // Whether the window is closing (its question answered; it goes soon).
    bool isClosing() const { return m_closing; }

    // The status bar message and the caption for the current state.
    QString statusText() const;

    // Loads path into the window, after offering to restore a backup left
    // beside it. False when the file cannot be read: the window keeps its
    // text, names and state.
    bool loadFile(const QString &path);
    // Deletes both backup files of the document.
    void removeBackups();
    // Waits until the backups asked for are on disk.
    void flushBackups();

    // The syntax text of a file by the current module's file types: its
    // type's text, else the common type's; "" while no project is open.
    static QString syntaxOf(const QString &path);

public Q_SLOTS:
    void closeQuor();
    void displayWin() override;
    void newEditor();
    void openFile();
    bool saveFile();
    bool saveFileAs();
    void revertFile();
    // Asks about unsaved changes and closes the window; false when it stays.
    bool closeEditor();
    void printFile();
    void printSelection();
    void helpAbout();
    void setFont(int id);
    void syntaxHighlighting(int v);
    void tabDialog();
    void maintainBackups(int v);
    void displayToolbar(int v);
    void parenMatching(int v);
    void wordWrapping(int v);
    void savePreferences();
    void updateStatusBar();
    void setSaveFlagFalse();
    void setMacroFlag(bool on);
    void updateWinlist();
    void backupFile();
    void toolbarControl();
    void rightClickMenuControl();
    void displayRightClickMenu(QMouseEvent *event);

Q_SIGNALS:
    void quorLaunched(QuorShell *quor);

protected:
    void closeEvent(QCloseEvent *event) override;
    bool event(QEvent *event) override;

private:
    void buildToolbar();
    void buildRightClickMenu();
    // Replaces the Preferences item of that number by menu (see the option
    // submenus); the old submenu is deleted.
    QMenu *newOptionMenu(int number, QMenu *&field);
    void placeOptionMenu(int number, QMenu *menu, const char *picture, const char *text,
                         QMenu *old);
    void addBulletItem(QMenu *menu, const QString &text, int id, bool current,
                       void (QuorShell::*slot)(int));
    // The "On" (0) and "Off" (1) items of an option submenu whose value is v.
    void addOnOffItems(QMenu *menu, int v, void (QuorShell::*slot)(int));
    void setCaptionText(const QString &caption);
    // Offers to restore a backup of path; false when a restore failed (the
    // backups then stay, and restored gets the backup's text, null when it
    // could not be read).
    bool offerRestore(const QString &path, QByteArray *restored);
    // Writes a backup of the text now, or, while one is being written, as
    // soon as that is done (from the text as it is then).
    void requestBackup();
    // Whether the next backup takes the whole text rather than the changes.
    bool needsWholeText() const;
    void backupWriterIdle();
    // Closes the window without asking; backups go unless keepBackups.
    void finishClose(bool keepBackups);

    QApplication *m_application = nullptr;
    QString m_fileName;
    QString m_filePath;
    ColorTextWidget *m_textWidget = nullptr;
    QMenu *m_preferencesMenu = nullptr;
    QMenu *m_fontMenu = nullptr;
    QMenu *m_syntaxMenu = nullptr;
    QMenu *m_backupMenu = nullptr;
    QMenu *m_toolbarMenu = nullptr;
    QMenu *m_parenMenu = nullptr;
    QMenu *m_wrapMenu = nullptr;
    QMenu *m_windowMenu = nullptr;
    QStatusBar *m_infoStatusBar = nullptr;
    QToolBar *m_customToolBar = nullptr;
    QMenu *m_rightClickPopup = nullptr;
    QString *m_pasteBuffer = nullptr;
    QString m_syntaxText;
    bool m_saved = false;
    bool m_learning = false;
    bool m_closingAll = false;
    bool m_closing = false;
    int m_changeCount = 0;
    bool m_backupWanted = false;
    bool m_backupsOn = false;
    bool m_toolbarOn = false;
    std::unique_ptr<QuorPreferences> m_preferences;
    QPixmap m_bulletOn;
    QPixmap m_bulletOff;
    std::unique_ptr<QuorActionList> m_toolbarActions;
    std::unique_ptr<QuorActionList> m_rightClickActions;
    std::unique_ptr<BackupWriter> m_backups;
};

#endif
