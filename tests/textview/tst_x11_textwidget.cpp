// The text widget on a real X server: Qt key events through the widget's own
// event path on the xcb platform, and the PRIMARY selection shared with another
// X client (this test program started again as a small helper).
#include "textview/colortextwidget.h"
#include "textview/xselection.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QProcess>
#include <QSocketNotifier>
#include <QtTest>

#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "x11util.h"

#include <X11/keysym.h>

namespace {

// X's names, taken before the macros that clash with Qt's go.
constexpr unsigned xShift = ShiftMask;
constexpr unsigned xControl = ControlMask;

} // namespace

#include "x11unmacro.h"

namespace {

// Helper modes of this program, run as a separate X client.
int readPrimary(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    const QByteArray text = QGuiApplication::clipboard()->text(QClipboard::Selection).toUtf8();
    std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
    return 0;
}

int ownPrimary(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    QGuiApplication::clipboard()->setText(QString::fromUtf8(argv[2]), QClipboard::Selection);
    std::fputs("ready\n", stdout);
    std::fflush(stdout);
    // Serve the selection until the test closes our input (or a minute passes).
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [] {
        char buffer[64];
        if (::read(STDIN_FILENO, buffer, sizeof buffer) <= 0)
            QCoreApplication::exit(0);
    });
    QTimer::singleShot(60000, &app, [] { QCoreApplication::exit(1); });
    return app.exec();
}

} // namespace

class TestX11TextWidget : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void keysThroughQtEvents();
    void selectionBecomesPrimary();
    void middleClickPastesAnotherClientsPrimary();
    void findDialogThroughRealKeys();

private:
    QString helper;
};

void TestX11TextWidget::initTestCase()
{
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    QVERIFY(QGuiApplication::clipboard()->supportsSelection());
    QCOMPARE(XSelection::mode(), QClipboard::Selection);
    helper = QCoreApplication::applicationFilePath();
}

void TestX11TextWidget::keysThroughQtEvents()
{
    QWidget window;
    auto *w = new ColorTextWidget(&window, "keys", QString(), nullptr);
    w->setGeometry(0, 0, 300, 150);
    window.resize(300, 150);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    w->setFocus(); // the window's focus widget, active or not

    // Real key events: X keycodes and states that Qt translates itself.
    for (KeySym symbol : {XK_i, XK_n, XK_t, XK_space, XK_x, XK_semicolon})
        sendXKey(&window, symbol);
    sendXKey(&window, XK_Home);
    sendXKey(&window, XK_Tab);
    sendXKey(&window, XK_End);
    sendXKey(&window, XK_Return);
    sendXKey(&window, XK_y, xShift);
    sendXKey(&window, XK_Left, xControl | xShift);
    QTRY_COMPARE(w->text(), QStringLiteral("\tint x;\n\tY"));
    QTRY_COMPARE(w->selectedText(), QStringLiteral("Y"));
    sendXKey(&window, XK_BackSpace);
    sendXKey(&window, XK_BackSpace);
    sendXKey(&window, XK_BackSpace);
    QTRY_COMPARE(w->text(), QStringLiteral("\tint x;"));
    // Control+letter gives a control character, which belongs to the window's
    // menus and not to the text; the letter after it does go in.
    sendXKey(&window, XK_b, xControl);
    sendXKey(&window, XK_z);
    QTRY_COMPARE(w->text(), QStringLiteral("\tint x;z"));

    // QTest's events take the same road through the widget's event handling.
    QTest::keyClick(w, Qt::Key_Tab);
    QTest::keyClicks(w, QStringLiteral("ok"));
    QCOMPARE(w->text(), QStringLiteral("\tint x;z\tok"));
}

void TestX11TextWidget::selectionBecomesPrimary()
{
    ColorTextWidget w(nullptr, "primary", QString(), nullptr);
    w.resize(300, 150);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.setLines({"alpha beta", "gamma"}, false);
    w.setCursorPosition(0, 6);
    for (int i = 0; i < 4; ++i)
        QTest::keyClick(&w, Qt::Key_Right, Qt::ShiftModifier);
    QCOMPARE(w.selectedText(), QStringLiteral("beta"));

    // Another client reads PRIMARY while this one serves it.
    QProcess reader;
    reader.start(helper, {QStringLiteral("--read-primary")});
    QVERIFY(reader.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(reader.state() == QProcess::NotRunning, 20000);
    QCOMPARE(QString::fromUtf8(reader.readAllStandardOutput()), QStringLiteral("beta"));
}

void TestX11TextWidget::middleClickPastesAnotherClientsPrimary()
{
    ColorTextWidget w(nullptr, "paste", QString(), nullptr);
    w.resize(300, 150);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.setLines({"one two"}, false);
    w.setSelection(0, 0, 0, 3);
    QVERIFY(w.hasSelectedText());

    QProcess owner;
    owner.start(helper, {QStringLiteral("--own-primary"), QStringLiteral("from afar")});
    QVERIFY(owner.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(owner.canReadLine(), 20000);
    QCOMPARE(owner.readLine(), QByteArray("ready\n"));
    // The other owner took PRIMARY: our selection goes.
    QTRY_VERIFY(!w.hasSelectedText());

    const QPoint at(4 + 3 * w.charWidth() + 1, w.lineHeight() / 2);
    QTest::mouseClick(w.viewport(), Qt::MiddleButton, Qt::NoModifier, at);
    QCOMPARE(w.text(), QStringLiteral("onefrom afar two"));

    owner.closeWriteChannel();
    QTRY_VERIFY_WITH_TIMEOUT(owner.state() == QProcess::NotRunning, 20000);
}

void TestX11TextWidget::findDialogThroughRealKeys()
{
    ColorTextWidget w(nullptr, "find", QString(), nullptr);
    w.resize(300, 150);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.setLines({"alpha gamma", "gamma beta"}, false);
    XSelection::setText(QString()); // the search text starts empty

    // Once the dialog shows, the word and Return arrive as X key events.
    NextDialogKeys keys({XK_b, XK_e, XK_t, XK_a, XK_Return});
    // Nothing may keep the dialog open for good should the keys not arrive;
    // the timer goes with this test's widget.
    QTimer::singleShot(20000, &w, [] {
        if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
            dialog->reject();
    });
    w.findText();
    QVERIFY(keys.typed());
    QCOMPARE(w.selectedText(), QStringLiteral("beta"));
    QCOMPARE(w.cursorLine(), 1);
    QCOMPARE(w.cursorCol(), 10);
    // The match is the PRIMARY selection.
    QCOMPARE(QGuiApplication::clipboard()->text(QClipboard::Selection), QStringLiteral("beta"));
}

int main(int argc, char **argv)
{
    if (argc >= 2 && std::strcmp(argv[1], "--read-primary") == 0)
        return readPrimary(argc, argv);
    if (argc >= 3 && std::strcmp(argv[1], "--own-primary") == 0)
        return ownPrimary(argc, argv);
    QApplication app(argc, argv);
    TestX11TextWidget test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_x11_textwidget.moc"
