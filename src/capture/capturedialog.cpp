#include "capture/capturedialog.h"

#include "common/globals.h"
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

void CaptureDialog::runInDirectory(const QString &, const QString &, const QString &,
                                   const QString &, const QString &, bool)
{ }
