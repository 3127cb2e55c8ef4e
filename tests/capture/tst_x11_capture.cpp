// The captured-command window on a real X server: keys sent as X events, so
// that Qt's own shortcut handling decides between the focused input line or
// output pane and the accelerators of the window's menus.
#include "capture/capturedialog.h"
#include "common/globals.h"
#include "textview/colortextwidget.h"

#include <QApplication>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QtTest>

// Xlib last: its macros clash with Qt's names.
#include "x11util.h"

#include <X11/keysym.h>

using namespace Qt::StringLiterals;

class TestX11Capture : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void acceleratorsWinOverFocusedWidgets();
};

void TestX11Capture::acceleratorsWinOverFocusedWidgets()
{
    QTemporaryDir temp;
    QVERIFY(temp.isValid());
    CaptureDialog dialog;
    const auto pane = [&] { return QString::fromLatin1(dialog.outputPane()->textBytes()); };
    dialog.runInDirectory(temp.path(), u"cat"_s, QString(), u"Cat"_s, QString(), true);
    QTRY_VERIFY_WITH_TIMEOUT(dialog.isBusy(), 5000);
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    QLineEdit *input = dialog.inputLine();
    input->setFocus();
    QTRY_VERIFY(input->hasFocus());

    // Typed keys reach the line; Return sends it.
    sendXKey(&dialog, XK_a);
    sendXKey(&dialog, XK_b);
    QTRY_COMPARE(input->text(), u"ab"_s);
    sendXKey(&dialog, XK_Return);
    const QString echo = u"> cd "_s + temp.path() + u";\ncat\n"_s;
    QTRY_COMPARE_WITH_TIMEOUT(pane(), echo + u"ab\nab\n"_s, 5000);

    // Ctrl+U pauses and resumes although the line has the focus.
    input->setText(u"xy"_s);
    sendXKey(&dialog, XK_u, ControlMask);
    QTRY_COMPARE(dialog.pauseEntry()->text(), u"Resume"_s);
    QCOMPARE(input->text(), u"xy"_s);
    sendXKey(&dialog, XK_u, ControlMask);
    QTRY_COMPARE(dialog.pauseEntry()->text(), u"Pause"_s);

    // Ctrl+C copies the pane's selection, not the line's.
    dialog.outputPane()->setSelection(2, 0, 2, 2);
    input->selectAll();
    pasteBuffer.clear();
    sendXKey(&dialog, XK_c, ControlMask);
    QTRY_COMPARE(pasteBuffer, u"ab"_s);

    // The same in the output pane: Ctrl+U is the menu's.
    dialog.outputPane()->setFocus();
    QTRY_VERIFY(dialog.outputPane()->hasFocus());
    sendXKey(&dialog, XK_u, ControlMask);
    QTRY_COMPARE(dialog.pauseEntry()->text(), u"Resume"_s);
    sendXKey(&dialog, XK_u, ControlMask);
    QTRY_COMPARE(dialog.pauseEntry()->text(), u"Pause"_s);

    // Ctrl+A in the input line aborts.
    input->setFocus();
    QTRY_VERIFY(input->hasFocus());
    sendXKey(&dialog, XK_a, ControlMask);
    QTRY_COMPARE_WITH_TIMEOUT(pane(), echo + u"ab\nab\n--abort!\n"_s, 5000);
    QVERIFY(!dialog.isBusy());
}

QTEST_MAIN(TestX11Capture)
#include "tst_x11_capture.moc"
