/*
 * Keeps one icon provider in a file-local pointer and hands it to each dialog createFileDialog
 * makes; it is read at creation, so changing it leaves dialogs already made as they are.
 */
#include "common/filedialogs.h"

#include <QFileDialog>
#include <QFileInfo>

namespace {
QAbstractFileIconProvider *currentProvider = nullptr;
}

void setFileDialogIconProvider(QAbstractFileIconProvider *provider)
{
    currentProvider = provider;
}

QAbstractFileIconProvider *fileDialogIconProvider()
{
    return currentProvider;
}

QFileDialog *createFileDialog(QWidget *parent, const QString &caption, const QString &start,
                              const QString &filter)
{
    auto *dialog = new QFileDialog(parent, caption);
    dialog->setOption(QFileDialog::DontUseNativeDialog, true);
    if (currentProvider)
        dialog->setIconProvider(currentProvider);
    if (!filter.isEmpty())
        dialog->setNameFilter(filter);
    if (!start.isEmpty()) {
        QFileInfo info(start);
        if (info.isDir()) {
            dialog->setDirectory(start);
        } else {
            // A start that is not a folder opens its containing folder with that name preselected,
            // whether or not such a file exists.
            dialog->setDirectory(info.absolutePath());
            if (!info.fileName().isEmpty())
                dialog->selectFile(info.fileName());
        }
    }
    return dialog;
}
