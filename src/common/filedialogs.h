// The single factory of the system's file dialogs: every chooser is a Qt-drawn
// QFileDialog that shows the current module's pictures.
#ifndef VELMORAND_COMMON_FILEDIALOGS_H
#define VELMORAND_COMMON_FILEDIALOGS_H

#include <QString>

class QAbstractFileIconProvider;
class QFileDialog;
class QWidget;

// The icon provider that new file dialogs get (not owned); null for Qt's own
// icons. The loaded module installs its provider and removes it when it goes.
void setFileDialogIconProvider(QAbstractFileIconProvider *provider);
QAbstractFileIconProvider *fileDialogIconProvider();

// A new, non-native file dialog with the installed icon provider; the caller
// runs and deletes it.
QFileDialog *createFileDialog(QWidget *parent, const QString &caption, const QString &start,
                              const QString &filter);

#endif
