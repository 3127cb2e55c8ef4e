// The project manager: the modal dialog in which the user picks the project to
// open, creates one, edits a project's name, root folder and module, or
// deletes a project file. It works through a project record of its own.
#ifndef VELMORAND_NAVIGATOR_PROJECTMANAGER_H
#define VELMORAND_NAVIGATOR_PROJECTMANAGER_H

#include "navigator/project.h"

#include <QDialog>
#include <QStringList>

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

class ProjectManager : public QDialog
{
    Q_OBJECT
public:
    ProjectManager();

    // Opens the side panel (unless it is open already) in create mode.
    void createMode();
    // The project chosen with Open; "" until then.
    QString selectedProject() const { return selection; }
    // Makes the entry with exactly that text current (and selected or not).
    void selectByName(const QString &name, bool select);

    // The widgets, for the main window's tests and for keyboard focus.
    QListWidget *projectListWidget() const { return projectList; }
    QPushButton *openButtonWidget() const { return openButton; }
    QPushButton *deleteButtonWidget() const { return deleteButton; }
    QPushButton *cancelButtonWidget() const { return cancelButton; }
    QPushButton *moreButtonWidget() const { return moreButton; }
    QPushButton *editButtonWidget() const { return editButton; }
    QPushButton *newButtonWidget() const { return newButton; }
    QPushButton *saveButtonWidget() const { return saveButton; }
    QPushButton *cancelEditButtonWidget() const { return cancelEditButton; }
    QPushButton *browseButtonWidget() const { return browseButton; }
    QFrame *infoPanelWidget() const { return infoPanel; }
    QFrame *editPanelWidget() const { return editPanel; }
    QLabel *rootLabelWidget() const { return rootLabel; }
    QLabel *moduleLabelWidget() const { return moduleLabel; }
    QLineEdit *nameEditWidget() const { return nameEdit; }
    QLineEdit *rootEditWidget() const { return rootEdit; }
    QComboBox *moduleComboWidget() const { return moduleCombo; }
    QStringList modules() const { return moduleNames; }
    bool isPanelOpen() const { return panelOpen; }
    bool isCreating() const { return creating; }

public Q_SLOTS:
    void morePressed();
    void deletePressed();
    void selectPressed();
    void setInfo(int index);
    void editPressed();
    void newPressed();
    void savePressed();
    void createPressed();
    void cancelEditPressed();
    void browse();

private:
    // Grows the parts to their texts, and the sizes of the dialog with them.
    void fitParts();
    void fixSize(int width);
    // Inserts the name in sorted order (as the list has always been kept).
    void insertSorted(const QString &name);
    QString currentName() const;
    bool editPanelOpen() const;
    // Back from the edit panel to the info panel, out of create mode.
    void showInfoPanel();
    // Renames the project file of the record to newName; reports a refusal.
    bool renameProject(const QString &newName);

    QString selection = QStringLiteral("");
    QListWidget *projectList = nullptr;
    QPushButton *openButton = nullptr;
    QPushButton *deleteButton = nullptr;
    QPushButton *cancelButton = nullptr;
    QPushButton *moreButton = nullptr;
    QFrame *infoPanel = nullptr;
    QLabel *rootLabel = nullptr;
    QLabel *moduleLabel = nullptr;
    QPushButton *editButton = nullptr;
    QPushButton *newButton = nullptr;
    Project record;
    QStringList moduleNames;
    QFrame *editPanel = nullptr;
    QLineEdit *nameEdit = nullptr;
    QLineEdit *rootEdit = nullptr;
    QPushButton *browseButton = nullptr;
    QPushButton *saveButton = nullptr;
    QPushButton *cancelEditButton = nullptr;
    QComboBox *moduleCombo = nullptr;
    bool panelOpen = false;
    bool creating = false;
    // The sizes as placed, closed and open; fitParts grows them to the texts.
    static constexpr int placedClosedWidth = 225;
    static constexpr int placedOpenWidth = 562;
    static constexpr int placedHeight = 225;
    int closedWidth = placedClosedWidth;
    int openWidth = placedOpenWidth;
    int dialogHeight = placedHeight;
};

#endif
