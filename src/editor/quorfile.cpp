// The file side of the editor window: loading, New, Open, Save, Save As,
// Revert, Close, Print, and the crash backups.
#include "editor/quorshell.h"

#include "common/globals.h"
#include "common/launcher.h"
#include "common/print.h"
#include "common/prompter.h"
#include "common/waitcursor.h"
#include "editor/backupfiles.h"
#include "editor/backupwriter.h"
#include "editor/documentfile.h"
#include "modules/filetype.h"
#include "modules/module.h"
#include "textview/colortextwidget.h"
#include "textview/textmodel.h"

#include <QApplication>
#include <QCloseEvent>

namespace {

QString baseName(const QString &path)
{
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

bool isEmptyText(const ColorTextWidget *widget)
{
    return widget->lineCount() == 1 && widget->lineLength(0) == 0;
}

} // namespace

QString QuorShell::syntaxOf(const QString &path)
{
    QString syntax = QStringLiteral("");
    Module *module = currentModule;
    if (!module)
        return syntax;
    if (FileType *type = module->fileType(path))
        syntax = type->syntax();
    if (syntax.isEmpty() && module->commonType())
        syntax = module->commonType()->syntax();
    return syntax;
}

// ---------------------------------------------------------------------------
// Loading

bool QuorShell::offerRestore(const QString &path, QByteArray *restored)
{
    const LeftBackup candidate = DocumentFile::restoreCandidate(path);
    if (candidate.isNull())
        return true;
    const int answer = messageBox(
            this, Prompter::Warning, QStringLiteral("Backup File Detected"),
            QStringLiteral("A backup file was detected for this data\nfile.  This means that "
                           "Velmorand closed\nunexpectedly while this file was open and\n"
                           "contained unsaved data.  You can either\nrestore this file from the "
                           "backup or\nignore and remove the backup and load\nthe file from the "
                           "last save."),
            {QStringLiteral("Restore"), QStringLiteral("Ignore")}, 0, 1);
    if (answer != 0)
        return true;
    // The backup's bytes go into the document itself, which keeps its mode,
    // owner and links.
    QByteArray bytes;
    if (!candidate.read(&bytes))
        bytes = QByteArray();
    else if (DocumentFile::writeInPlace(path, TextSnapshot(bytes)))
        return true;
    *restored = std::move(bytes);
    criticalBox(this, QStringLiteral("Restore Failed"),
                QStringLiteral("The file ") + path
                        + QStringLiteral(" could not be restored from its backup.\n"
                                         "The backup files are kept beside it."),
                QStringLiteral("Ok"));
    return false;
}

bool QuorShell::loadFile(const QString &path)
{
    if (path.isEmpty())
        return false;
    // A backup that could not be written into the document is what the
    // window shows, as changes not yet saved.
    QByteArray restored;
    const bool keepBackups = !offerRestore(path, &restored);

    QByteArray bytes;
    if (!DocumentFile::read(path, &bytes)) {
        setCursor(Qt::ArrowCursor);
        return false;
    }
    const bool unsaved = !restored.isNull();
    m_textWidget->setTextBytes(unsaved ? std::move(restored) : std::move(bytes));

    m_filePath = DocumentFile::absolutePath(path);
    m_fileName = baseName(path);
    setCaptionText(m_fileName);
    // Recovered text stays editable, so that it can be saved elsewhere.
    m_textWidget->setReadOnly(!unsaved && !DocumentFile::isWritable(path));

    if (keepBackups)
        m_changeCount = 0;
    else
        removeBackups();
    m_saved = !unsaved;
    // A new text does not end the learning of a macro: the flag shows it on.
    m_learning = m_textWidget->isLearning();
    updateStatusBar();
    return true;
}

// ---------------------------------------------------------------------------
// Backups

void QuorShell::backupFile()
{
    if (!m_backupsOn || m_fileName.isEmpty())
        return;
    if (m_changeCount <= 9) {
        // The first change of a count readies the room for the snapshot of a
        // large text while the next ten are typed, when the whole text is to
        // be taken.
        const int lines = m_textWidget->lineCount();
        if (m_changeCount == 0 && lines > 100000 && needsWholeText())
            m_backups->prepare(lines + lines / 16);
        ++m_changeCount;
        return;
    }
    m_changeCount = 0;
    requestBackup();
}

bool QuorShell::needsWholeText() const
{
    return !m_textWidget->model()->lineChanges().known() || m_backups->wantsWholeText();
}

void QuorShell::requestBackup()
{
    // The writing thread keeps the text of the last backup: the changes since
    // are all it needs, and they are taken at once. Taking the whole text
    // while a backup is written would slow both: it waits until that is done.
    TextModel *model = m_textWidget->model();
    if (!needsWholeText()) {
        m_backupWanted = false;
        m_backups->writeChanges(m_filePath, takeChanges(model), model->revision());
        return;
    }
    if (m_backups->isBusy()) {
        m_backupWanted = true;
        return;
    }
    m_backupWanted = false;
    TextSnapshot text = takeSnapshot(model, m_backups->emptySnapshot());
    model->markLines();
    m_backups->write(m_filePath, std::move(text), model->revision());
}

void QuorShell::backupWriterIdle()
{
    if ((m_backupWanted || m_backups->backupLost()) && !m_closing && m_backupsOn
        && !m_fileName.isEmpty())
        requestBackup();
}

void QuorShell::removeBackups()
{
    if (m_filePath.isEmpty())
        return;
    m_backupWanted = false;
    m_backups->remove(m_filePath);
    m_changeCount = 0;
    // Another window of the same file shares the backup's name, and this
    // window's backups (the copy a save writes first among them) may have
    // taken the place of its own: its unsaved text is written there again.
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget *widget : windows) {
        auto *other = qobject_cast<QuorShell *>(widget);
        if (other && other != this && other->m_filePath == m_filePath && !other->m_closing
            && !other->m_saved && other->m_backupsOn && !other->m_fileName.isEmpty())
            other->requestBackup();
    }
}

void QuorShell::flushBackups()
{
    m_backups->flush();
    if (m_backupWanted || m_backups->backupLost()) {
        requestBackup();
        m_backups->flush();
    }
}

// ---------------------------------------------------------------------------
// File menu

void QuorShell::newEditor()
{
    QWidget *window = Launcher::instance()->openEditor(QString(), m_syntaxText);
    if (auto *quor = qobject_cast<QuorShell *>(window))
        Q_EMIT quorLaunched(quor);
}

void QuorShell::openFile()
{
    WaitCursor wait{this};
    const QString path = getOpenFileName(nullptr, m_filePath);
    if (path.isNull())
        return;
    const QString syntax = syntaxOf(path);
    if (m_fileName.isEmpty() && isEmptyText(m_textWidget)) {
        if (loadFile(path)) {
            m_textWidget->setSyntax(syntax);
            m_textWidget->drawContents();
        }
    } else {
        Launcher::instance()->openEditor(DocumentFile::absolutePath(path), syntax);
    }
}

bool QuorShell::saveFile()
{
    if (m_fileName.isEmpty())
        return saveFileAs();
    if (m_saved)
        return true;
    const TextSnapshot text = takeSnapshot(m_textWidget->model());
    // The document is written in place, and a program killed midway would
    // leave it part new, part old: a whole copy of the text stands beside it
    // first, as a backup that the next load offers (backups on or off). Where
    // it cannot be written, the save goes on without it.
    m_backups->writeNow(m_filePath, text, m_textWidget->model()->revision());
    if (!DocumentFile::writeInPlace(m_filePath, text)) {
        criticalBox(this, QStringLiteral("Save Failed"),
                    QStringLiteral("Internal save error.  Either you are not able to write to "
                                   "this file\nor there is a problem with the mount partition "
                                   "that it resides in."),
                    QStringLiteral("Ok"));
        return false;
    }
    removeBackups();
    m_saved = true;
    updateStatusBar();
    return true;
}

bool QuorShell::saveFileAs()
{
    WaitCursor wait{this};
    const QString name = getSaveFileName(nullptr, m_filePath);
    bool saved = false;
    if (!name.isNull()) {
        m_filePath = DocumentFile::absolutePath(name);
        m_fileName = baseName(name);
        setCaptionText(m_fileName);
        m_saved = false;
        m_textWidget->setSyntax(syntaxOf(m_filePath));
        m_textWidget->drawContents();
        saved = saveFile();
    }
    // Backups of the name the window had before stay where they are.
    removeBackups();
    updateStatusBar();
    return saved;
}

void QuorShell::revertFile()
{
    if (!m_textWidget->isReadOnly() && !m_saved) {
        const int answer = messageBox(
                this, Prompter::Warning, QStringLiteral("File Modified"),
                QStringLiteral("This file has been modified.\nReverting to the saved version "
                               "will result in your changes being lost.\nDo you wish to "
                               "continue?"),
                {QStringLiteral("OK"), QStringLiteral("Cancel")}, 0, 1);
        if (answer != 0)
            return;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    removeBackups();
    loadFile(m_filePath);
    QApplication::restoreOverrideCursor();
}

bool QuorShell::closeEditor()
{
    if (m_closing)
        return true;
    const bool ask = !m_textWidget->isReadOnly() && !m_saved
            && (!m_fileName.isEmpty() || !isEmptyText(m_textWidget));
    bool keepBackups = false;
    if (ask) {
        raise();
        const QString text = QStringLiteral("The file ") + m_fileName
                + QStringLiteral(" has been modified.\nDo you wish to save the changes before "
                                 "closing?");
        int answer;
        if (m_closingAll)
            answer = messageBox(this, Prompter::Warning, QStringLiteral("File Not Saved"), text,
                                {QStringLiteral("Yes"), QStringLiteral("No")}, 1, -1);
        else
            answer = messageBox(
                    this, Prompter::Warning, QStringLiteral("File Not Saved"), text,
                    {QStringLiteral("Yes"), QStringLiteral("No"), QStringLiteral("Cancel")}, 0, 2);
        if (answer == 2)
            return false;
        if (answer == 0 && !saveFile()) {
            // The text is not on disk: the window stays, except at the exit,
            // where it goes and leaves its backups for the next load.
            if (!m_closingAll)
                return false;
            keepBackups = true;
        }
    }
    finishClose(keepBackups);
    return true;
}

void QuorShell::finishClose(bool keepBackups)
{
    m_closing = true;
    if (keepBackups) {
        // The backup takes the text as it is now: it is the only place left
        // for it, whether or not backups are kept while typing.
        if (!m_fileName.isEmpty()) {
            m_backups->flush();
            requestBackup();
        }
        m_backups->flush();
    } else {
        removeBackups();
    }
    if (windowList)
        windowList->remove(this);
    hide();
    deleteLater();
}

void QuorShell::closeQuor()
{
    m_closingAll = true;
    closeEditor();
}

void QuorShell::closeEvent(QCloseEvent *event)
{
    event->ignore();
    closeEditor();
}

void QuorShell::printFile()
{
    printText(this, QStringLiteral("lpr"), m_textWidget->text());
}

void QuorShell::printSelection()
{
    const QString selection = m_textWidget->selectedText();
    if (selection.isEmpty()) {
        criticalBox(this, QStringLiteral("No Text Selected"),
                    QStringLiteral("No text selected to print."));
        return;
    }
    printText(this, QStringLiteral("lpr"), selection);
}
