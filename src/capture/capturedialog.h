// The captured-command window. For now it is the hidden, empty window that the
// main window creates and deletes and that the Window menus list while shown.
#ifndef VELMORAND_CAPTURE_CAPTUREDIALOG_H
#define VELMORAND_CAPTURE_CAPTUREDIALOG_H

#include "common/windowlist.h"

#include <QMainWindow>

class CaptureDialog : public QMainWindow, public ListedWindow
{
    Q_OBJECT
public:
    CaptureDialog();
    ~CaptureDialog() override;

public Q_SLOTS:
    // Shows the window normal, raises and activates it.
    void displayWin() override;

public:
    // The entry point of captured actions: queues "cd " + folder + ";" +
    // command. For now it runs nothing.
    void runInDirectory(const QString &folder, const QString &command, const QString &fileName,
                        const QString &title, const QString &pictureName, bool addToHistory);
};

#endif
