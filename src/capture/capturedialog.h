// The captured-command window. For now it is the hidden, empty window that the
// main window creates and deletes and that the Window menus list while shown.
#ifndef VELMORAND_CAPTURE_CAPTUREDIALOG_H
#define VELMORAND_CAPTURE_CAPTUREDIALOG_H

#include <QMainWindow>

class CaptureDialog : public QMainWindow
{
    Q_OBJECT
public:
    CaptureDialog();
    ~CaptureDialog() override;

public Q_SLOTS:
    // Shows the window normal, raises and activates it.
    void displayWin();
};

#endif
