/*
 * Runs the modal dialog that picks, creates, edits and deletes projects: a sorted list of project
 * files on the left, with a panel that slides out to its right. That panel shows either the
 * highlighted project's root and module, read fresh from its file, or an editor that works on the
 * shared record. Edit loads record with an existing project, so Save edits it; New empties record,
 * so Save creates one. While the editor is open, setInfo leaves everything alone; Save, Create and
 * Cancel return to the info panel. Open accepts the dialog, with the name in selection, only when
 * the project's root folder exists.
 */
#include "navigator/projectmanager.h"

#include "common/globals.h"
#include "common/filesys.h"
#include "common/fixeddialog.h"
#include "common/pathutil.h"
#include "common/prompter.h"
#include "common/waitcursor.h"
#include "navigator/navshell.h"

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

namespace {

// Only Open answers Return: a focused button must not take the key for itself.
QPushButton *button(QWidget *parent, const QString &text, int x, int y)
{
    auto *result = new QPushButton(text, parent);
    result->setGeometry(x, y, 50, 25);
    result->setAutoDefault(false);
    return result;
}

QLabel *label(QWidget *parent, const QString &text, const QRect &geometry)
{
    auto *result = new QLabel(text, parent);
    result->setGeometry(geometry);
    return result;
}

// Both panels get the same inner frame, inset five pixels, and the panels share one geometry, so
// only one of them is shown at a time.
QFrame *innerFrame(QWidget *panel)
{
    auto *frame = new QFrame(panel);
    frame->setGeometry(5, 5, 332, 185);
    frame->setFrameStyle(QFrame::Box | QFrame::Raised);
    return frame;
}

QKeySequence ctrl(Qt::Key key)
{
    return QKeySequence(Qt::CTRL | key);
}

// False, telling the user, when a field of the edit panel is empty.
bool fieldsFilled(const QString &name, const QString &root, const QString &module)
{
    if (!name.isEmpty() && !root.isEmpty() && !module.isEmpty())
        return true;
    criticalBox(nullptr, QStringLiteral("Missing Info"),
                QStringLiteral("All required information must be entered before a new "
                               "project can be created."));
    return false;
}

// True, telling the user, when the project file of that name exists.
bool projectFileExists(const QString &name, QString &path)
{
    // Project::filePath also fails for a refused name, so such a name counts as not existing here;
    // callers check validity themselves (renameProject) or through Project::create
    // (createPressed).
    if (!Project::filePath(name, path))
        return false;
    criticalBox(nullptr, QStringLiteral("Project File Exists"),
                QStringLiteral("Project file already exists."));
    return true;
}

// The names in a folder list, each cut before its last extension.
QStringList entryNames(const QString &pathList, const QString &extension)
{
    QStringList names;
    const QStringList entries = listPathEntries(pathList, QLatin1Char('*') + extension);
    for (const QString &entry : entries) {
        // The last match is cut, so "a.velm" gives "a" and "x.velm.velm" gives "x.velm"; an entry
        // without the extension stays whole.
        const qsizetype at = entry.lastIndexOf(extension);
        names.append(at < 0 ? entry : entry.left(at));
    }
    return names;
}

} // namespace

ProjectManager::ProjectManager()
    : QDialog(nullptr)
{
    setObjectName(QStringLiteral("Projects"));
    setModal(true);
    setWindowTitle(QStringLiteral("Open Project"));

    projectList = new QListWidget(this);
    projectList->setObjectName(QStringLiteral("projects"));
    projectList->setGeometry(5, 5, 215, 185);
    projectList->setSelectionMode(QAbstractItemView::SingleSelection);
    // Return on the list reaches Open as the dialog's default button; only the
    // double click is the list's own way to open.
    connect(projectList, &QListWidget::itemDoubleClicked, this, &ProjectManager::selectPressed);
    // Moving the highlight refreshes the root and module labels.
    connect(projectList, &QListWidget::currentRowChanged, this, &ProjectManager::setInfo);

    // insertSorted keeps the list ordered and drops duplicate names.
    const QStringList projects = entryNames(Project::projectsFolder(), str.projectExtension);
    for (const QString &name : projects)
        insertSorted(name);

    openButton = button(this, QStringLiteral("Open"), 5, 195);
    openButton->setAutoDefault(true);
    openButton->setDefault(true);
    connect(openButton, &QPushButton::clicked, this, &ProjectManager::selectPressed);
    deleteButton = button(this, QStringLiteral("Delete"), 60, 195);
    deleteButton->setShortcut(QKeySequence(Qt::Key_Delete));
    connect(deleteButton, &QPushButton::clicked, this, &ProjectManager::deletePressed);
    // Escape rejects the dialog as Cancel does.
    cancelButton = button(this, QStringLiteral("Cancel"), 115, 195);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    moreButton = button(this, QStringLiteral("---->"), 170, 195);
    // The button is sized for either arrow text, since morePressed swaps them.
    setWidestText(moreButton, QStringLiteral("<----"));
    moreButton->setShortcut(QKeySequence(Qt::Key_Right));
    connect(moreButton, &QPushButton::clicked, this, &ProjectManager::morePressed);
    fixSize(closedWidth);

    infoPanel = new QFrame(this);
    infoPanel->setGeometry(220, 0, 337, 225);
    infoPanel->setLineWidth(0);
    QFrame *infoFrame = innerFrame(infoPanel);
    label(infoFrame, QStringLiteral("Root Folder: "), QRect(7, 5, 320, 20));
    rootLabel = label(infoFrame, QString(), QRect(5, 25, 322, 20));
    rootLabel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    label(infoFrame, QStringLiteral("Module:"), QRect(7, 50, 320, 20));
    moduleLabel = label(infoFrame, QString(), QRect(5, 70, 322, 20));
    moduleLabel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    editButton = button(infoPanel, QStringLiteral("&Edit"), 10, 195);
    editButton->setShortcut(ctrl(Qt::Key_E));
    connect(editButton, &QPushButton::clicked, this, &ProjectManager::editPressed);
    newButton = button(infoPanel, QStringLiteral("&New"), 65, 195);
    newButton->setShortcut(ctrl(Qt::Key_N));
    connect(newButton, &QPushButton::clicked, this, &ProjectManager::newPressed);

    editPanel = new QFrame(this);
    editPanel->setGeometry(220, 0, 337, 225);
    editPanel->setLineWidth(0);
    QFrame *editFrame = innerFrame(editPanel);
    label(editFrame, QStringLiteral("Project Name: "), QRect(7, 5, 320, 20));
    nameEdit = new QLineEdit(editFrame);
    nameEdit->setGeometry(5, 25, 322, 20);
    label(editFrame, QStringLiteral("Root Folder: "), QRect(7, 45, 320, 20));
    rootEdit = new QLineEdit(editFrame);
    rootEdit->setGeometry(5, 65, 267, 20);
    browseButton = button(editFrame, QStringLiteral("Browse"), 277, 63);
    connect(browseButton, &QPushButton::clicked, this, &ProjectManager::browse);
    label(editFrame, QStringLiteral("Module: "), QRect(7, 88, 320, 20));
    moduleCombo = new QComboBox(editFrame);
    moduleCombo->setGeometry(5, 108, 322, 20);
    saveButton = button(editPanel, QStringLiteral("&Save"), 10, 195);
    // Sized for "&Create" too, as newPressed and editPressed switch the text.
    setWidestText(saveButton, QStringLiteral("&Create"));
    saveButton->setShortcut(ctrl(Qt::Key_S));
    connect(saveButton, &QPushButton::clicked, this, &ProjectManager::savePressed);
    cancelEditButton = button(editPanel, QStringLiteral("C&ancel"), 65, 195);
    cancelEditButton->setShortcut(ctrl(Qt::Key_A));
    connect(cancelEditButton, &QPushButton::clicked, this, &ProjectManager::cancelEditPressed);
    fitParts();

    // Modules are looked for in the user's module path followed by modulePath.
    moduleNames = entryNames(userModulePath + modulePath, str.moduleExtension);
    // The dialog still opens; with an empty combo, fieldsFilled refuses every save because the
    // module text is empty.
    if (moduleNames.isEmpty())
        messageBox(nullptr, Prompter::Warning, QStringLiteral("Project Manager"),
                   QStringLiteral("There are no modules installed!"), {QStringLiteral("OK")}, 0, 0);
    moduleCombo->addItems(moduleNames);

    infoPanel->hide();
    editPanel->hide();

    // With no projects, the panel opens straight into create mode.
    if (projectList->count() == 0) {
        morePressed();
        newPressed();
    } else {
        // setCurrentRow emits currentRowChanged only when the row changes, so when row 0 is
        // already current, setInfo has to be called by hand.
        const bool already = projectList->currentRow() == 0;
        projectList->setCurrentRow(0);
        projectList->item(0)->setSelected(true);
        if (already)
            setInfo(0);
    }
}

void ProjectManager::fitParts()
{
    // Fitted as open, so the panels keep their margin; closed, the dialog
    // ends where they start.
    const int placedPanel = infoPanel->x();
    fixSize(placedOpenWidth);
    finishFixedDialog(this);
    openWidth = width();
    // The offset that finishing adds to the panel's position is added to the closed width too: if
    // the panel moves from 220 to 226, closedWidth is placedClosedWidth + 6.
    closedWidth = placedClosedWidth + infoPanel->x() - placedPanel;
    dialogHeight = height();
    fixSize(closedWidth);
}

// Only the width varies; the height stays the one measured in fitParts.
void ProjectManager::fixSize(int width)
{
    setFixedSize(width, dialogHeight);
}

// A linear scan finds the first entry greater than the name: inserting "b" into [a, c] lands at
// row 1. The order is QString's case-sensitive one, so "B" comes before "a". An equal entry means
// nothing is inserted.
void ProjectManager::insertSorted(const QString &name)
{
    int row = 0;
    while (row < projectList->count()) {
        const QString text = projectList->item(row)->text();
        if (text == name)
            return;
        if (text > name)
            break;
        ++row;
    }
    projectList->insertItem(row, name);
}

QString ProjectManager::currentName() const
{
    const QListWidgetItem *item = projectList->currentItem();
    // Null when nothing is current; callers test isNull.
    return item ? item->text() : QString();
}

bool ProjectManager::editPanelOpen() const
{
    // isHidden answers even before the dialog is shown, when isVisible would be false for both
    // panels.
    return !editPanel->isHidden();
}

void ProjectManager::createMode()
{
    // A dialog without projects already opened in create mode: toggling the
    // panel here would close it.
    if (!panelOpen)
        morePressed();
    newPressed();
}

void ProjectManager::selectByName(const QString &name, bool select)
{
    // Only the first matching row is taken; an unknown name changes nothing.
    for (int row = 0; row < projectList->count(); ++row) {
        QListWidgetItem *item = projectList->item(row);
        if (item->text() != name)
            continue;
        projectList->setCurrentItem(item);
        item->setSelected(select);
        return;
    }
}

// Closing hides both panels; opening always shows the info panel, even after editing. The shortcut
// follows the arrow: Right opens and Left closes.
void ProjectManager::morePressed()
{
    if (panelOpen) {
        infoPanel->hide();
        editPanel->hide();
        fixSize(closedWidth);
        moreButton->setText(QStringLiteral("---->"));
        moreButton->setShortcut(QKeySequence(Qt::Key_Right));
        panelOpen = false;
    } else {
        panelOpen = true;
        moreButton->setText(QStringLiteral("<----"));
        moreButton->setShortcut(QKeySequence(Qt::Key_Left));
        editPanel->hide();
        infoPanel->show();
        fixSize(openWidth);
    }
}

void ProjectManager::setInfo(int index)
{
    // The edit panel keeps its record: highlighting another entry meanwhile
    // must not replace what is being edited or created.
    if (creating || editPanelOpen())
        return;
    // Row -1 (no current row) gives a null item; a file that fails to read leaves the previous
    // labels.
    const QListWidgetItem *item = projectList->item(index);
    if (!item)
        return;
    Project shown;
    if (!shown.read(item->text()))
        return;
    rootLabel->setText(shown.root());
    moduleLabel->setText(shown.module());
}

void ProjectManager::selectPressed()
{
    const QString name = currentName();
    if (name.isNull())
        return;
    // A local record is read so the edit record stays untouched; rootExists checks the root with
    // its variables expanded.
    Project chosen;
    if (chosen.read(name) && chosen.rootExists()) {
        selection = name;
        accept();
        return;
    }
    criticalBox(nullptr, QStringLiteral("Project Open"),
                QStringLiteral("Root directory does not exist."));
}

void ProjectManager::deletePressed()
{
    // Removal happens at once, with no question asked, and the list changes only if the file is
    // really gone.
    const int row = projectList->currentRow();
    if (row < 0)
        return;
    Project removed;
    if (!removed.remove(projectList->item(row)->text()))
        return;
    delete projectList->takeItem(row);
    if (projectList->count() == 0)
        return;
    // The highlight moves to the row that took the removed one's place, or to the last row:
    // removing row 2 of 3 gives min(2, 1) = 1.
    const int next = qMin(row, projectList->count() - 1);
    projectList->setCurrentRow(next);
    projectList->item(next)->setSelected(true);
    // After takeItem the current row may already equal next, so no signal would come; setInfo is
    // called directly.
    setInfo(next);
}

void ProjectManager::editPressed()
{
    const QString name = currentName();
    if (name.isNull())
        return;
    setWindowTitle(QStringLiteral("Edit Project"));
    saveButton->setText(QStringLiteral("&Save"));
    saveButton->setShortcut(ctrl(Qt::Key_S));
    nameEdit->setText(name);
    // The loaded record has a name, which makes savePressed edit it rather than create one.
    record.clear();
    record.read(name);
    rootEdit->setText(record.root());
    const int index = moduleNames.indexOf(record.module());
    // A module that is not installed leaves the combo at its previous choice.
    if (index >= 0)
        moduleCombo->setCurrentIndex(index);
    infoPanel->hide();
    editPanel->show();
}

void ProjectManager::newPressed()
{
    creating = true;
    setWindowTitle(QStringLiteral("Create Project"));
    saveButton->setText(QStringLiteral("&Create"));
    saveButton->setShortcut(ctrl(Qt::Key_C));
    // An empty record is what sends savePressed to createPressed.
    record.clear();
    moduleCombo->setCurrentIndex(0);
    nameEdit->setText(QStringLiteral(""));
    rootEdit->setText(QStringLiteral(""));
    infoPanel->hide();
    editPanel->show();
}

void ProjectManager::showInfoPanel()
{
    // Clearing creating lets setInfo update the labels again.
    creating = false;
    editPanel->hide();
    infoPanel->show();
    setWindowTitle(QStringLiteral("Open Project"));
}

void ProjectManager::cancelEditPressed()
{
    showInfoPanel();
    record.clear();
    setInfo(projectList->currentRow());
}

bool ProjectManager::renameProject(const QString &newName)
{
    QString target;
    // For a valid name, target receives the new file's path even though that file does not exist
    // yet.
    if (!Project::checkName(newName) || projectFileExists(newName, target))
        return false;
    QString source;
    Project::filePath(record.name(), source);
    // An existing file is never replaced, so a file that appeared meanwhile
    // is not lost either.
    if (source.isEmpty() || target.isEmpty() || !renameWithoutReplacing(source, target)) {
        criticalBox(nullptr, QStringLiteral("Project Rename"),
                    QStringLiteral("The project file of ") + record.name()
                            + QStringLiteral(" could not be renamed to ") + newName
                            + QStringLiteral("."));
        return false;
    }
    const QString oldName = record.name();
    record.clear();
    // The record is read again from the renamed file, so it carries the new name for the save that
    // follows.
    record.read(newName);
    // The old entry is removed and the new name goes into its sorted place.
    const QList<QListWidgetItem *> entries = projectList->findItems(oldName, Qt::MatchExactly);
    for (QListWidgetItem *entry : entries)
        delete projectList->takeItem(projectList->row(entry));
    insertSorted(newName);
    return true;
}

void ProjectManager::savePressed()
{
    const QString name = nameEdit->text();
    const QString root = rootEdit->text();
    const QString module = moduleCombo->currentText();
    if (!fieldsFilled(name, root, module))
        return;
    // An empty record means New was pressed, or nothing was loaded.
    if (!record.isOpen()) {
        createPressed();
        return;
    }

    // The file is renamed before it is saved, so the save writes to the new file; a failed rename
    // stops before anything is written.
    if (name != record.name() && !renameProject(name))
        return;
    record.setName(name);
    record.setRoot(Project::normalRoot(root));
    record.setModule(module);
    if (!record.save())
        return;
    showInfoPanel();
    selectByName(name, true);
    setInfo(projectList->currentRow());
    // Emptied so that the next Save without Edit creates a project.
    record.clear();
}

void ProjectManager::createPressed()
{
    const QString name = nameEdit->text();
    const QString root = rootEdit->text();
    const QString module = moduleCombo->currentText();
    record.clear();
    QString path;
    // An existing file is refused so that create does not overwrite another project.
    if (!fieldsFilled(name, root, module) || projectFileExists(name, path))
        return;
    // Project::create reports its own failures, including a failed save.
    if (!record.create(name, root, module))
        return;
    showInfoPanel();
    insertSorted(name);
    selectByName(name, true);
    setInfo(projectList->currentRow());
    record.clear();
}

void ProjectManager::browse()
{
    // The wait cursor over the main window and the dialog while the chooser
    // is up.
    WaitCursor wait({NavShell::shell(), this});

    // The start folder is the text in the field, then the record's root, then HOME. It is expanded
    // because a root may contain "$" variables.
    QString start = rootEdit->text();
    if (start.isEmpty())
        start = record.root();
    if (start.isEmpty())
        start = environmentValue(QStringLiteral("HOME"));
    expandVariables(start);
    const QString answer = getExistingDirectory(nullptr, start);
    // An empty answer (a cancelled chooser) keeps what was typed.
    if (!answer.isEmpty())
        rootEdit->setText(answer);
}
