#include "capture/capturedialog.h"

#include "app/globals.h"
#include "common/windowlist.h"

CaptureDialog::CaptureDialog()
{
    setWindowTitle(QStringLiteral("Captured Commands"));
    if (windowList)
        windowList->append(this, CaptureWindow);
}

CaptureDialog::~CaptureDialog()
{
    if (windowList)
        windowList->remove(this);
}

void CaptureDialog::displayWin()
{
    showNormal();
    raise();
    activateWindow();
}
