// The editor window's size from the preferences under a reparenting window
// manager (openbox, started here on the test's X server): a window that would
// not fit is made small enough that its whole frame, title bar to status bar,
// lies on the screen, as large as the screen allows; one that fits keeps the
// size the preferences ask for. At Qt's scale factor 2 (as Qt sets it from
// Xft.dpi 192 on a dense screen) the X server counts twice Qt's pixels: a
// window that fits is twice its size at scale 1 there, and one that does not
// still ends with its whole frame on the screen.
#include "editorfixture.h"

#include "common/windowframe.h"
#include "common/x11display.h"

#include <QProcess>
#include <QScreen>
#include <QStatusBar>
#include <QWindow>

// Xlib last: its macros clash with Qt's names.
#include "x11util.h"

class TestX11EditorSize : public EditorFixture
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init() { setUpEditor(); }
    void cleanup() { tearDownEditor(); }

    void frameOnScreen_data();
    void frameOnScreen();

private:
    void runScaled(int scale);

    Display *display = nullptr;
    WindowManager windowManager;
    VirtualXServer scaledServer; // started for the first row at another scale
};

void TestX11EditorSize::initTestCase()
{
    display = x11Display();
    QVERIFY2(display, "no X server");
    QVERIFY2(windowManager.start(display),
             "openbox did not start (scripts/install-deps.sh installs it)");
}

void TestX11EditorSize::cleanupTestCase()
{
    windowManager.stop();
    scaledServer.stop();
}

// Qt takes its scale factor once, when the application starts: the row runs
// in this program started again at that scale, on an X server of its own with
// a screen as large as the one where scaled windows took the whole screen.
void TestX11EditorSize::runScaled(int scale)
{
    if (scaledServer.displayName().isEmpty())
        QVERIFY2(scaledServer.start(QSize(2560, 2048)), "Xvfb did not start");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), scaledServer.displayName());
    env.insert(QStringLiteral("QT_SCALE_FACTOR"), QString::number(scale));
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("-silent"),
                 QStringLiteral("frameOnScreen:") + QString::fromUtf8(QTest::currentDataTag())});
    QVERIFY(child.waitForFinished(60000));
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 0);
}

void TestX11EditorSize::frameOnScreen_data()
{
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("rows");
    QTest::addColumn<bool>("fits"); // whether the frame fits around the size asked for
    QTest::addColumn<int>("scale"); // Qt's scale factor
    QTest::newRow("defaults") << 80 << 24 << true << 1;
    QTest::newRow("wide") << 100000 << 24 << false << 1;
    QTest::newRow("tall") << 80 << 100000 << false << 1;
    QTest::newRow("both") << 100000 << 100000 << false << 1;
    QTest::newRow("defaults at scale 2") << 80 << 24 << true << 2;
    QTest::newRow("tall at scale 2") << 80 << 100000 << false << 2;
    QTest::newRow("both at scale 2") << 100000 << 100000 << false << 2;
}

// Each side is the preferences' size, or the screen's room less the frame
// when the frame would not fit on it. A row at a scale other than the one
// this program started with (QT_SCALE_FACTOR, 1 when unset) runs in a child.
void TestX11EditorSize::frameOnScreen()
{
    QFETCH(int, columns);
    QFETCH(int, rows);
    QFETCH(bool, fits);
    QFETCH(int, scale);
    if (QString::number(scale) != qEnvironmentVariable("QT_SCALE_FACTOR", QStringLiteral("1"))) {
        runScaled(scale);
        return;
    }
    QVERIFY(writeFile(home->path() + QStringLiteral("/.velmorand/QuorPreferences"),
                      "columns: " + QByteArray::number(columns)
                              + "\nrows: " + QByteArray::number(rows) + "\n"));
    QuorShell *window = open(QString());
    ColorTextWidget *text = window->textWidget();
    const Window id = Window(window->winId());
    QCOMPARE(window->devicePixelRatio(), qreal(scale));
    // Qt's figures are scaled pixels; xRoom is the room in the X server's.
    const QRect room = window->screen()->availableGeometry();
    const QRect xRoom(room.topLeft() * scale, room.size() * scale);
    QVERIFY(QRect(0, 0, DisplayWidth(display, DefaultScreen(display)),
                  DisplayHeight(display, DefaultScreen(display)))
                    .contains(xRoom));

    // Framed, and Qt knows the frame (the X server's, in scaled pixels).
    QVERIFY(QTest::qWaitFor(
            [&] {
                const FramedWindow now = framedWindow(display, id);
                return !now.client.isEmpty()
                        && window->windowHandle()->frameMargins() == now.frame / qreal(scale);
            },
            10000));
    const QMargins frame = framedWindow(display, id).frame;
    QVERIFY(frame.top() > 0);

    const auto side = [](int count, int cell, int fixed, int limit) {
        return int(qMin(qint64(count) * cell + fixed, qint64(limit)));
    };
    const QSize asked(side(columns, text->charWidth(), 21, room.width()),
                      side(rows, text->lineHeight(), 68, room.height()));
    const QSize xAsked = asked * scale;
    const QSize xFree = xRoom.size().shrunkBy(frame);
    QCOMPARE(xAsked.boundedTo(xFree) == xAsked, fits);
    // A side that does not fit is as long as the room allows, less what a
    // scaled position and a scaled length can lose to rounding.
    const auto sideFits = [scale](int shown, int asked, int free) {
        return asked <= free ? shown == asked : shown <= free && free - shown <= 2 * (scale - 1);
    };
    const auto sizeFits = [&](const QSize &shown) {
        return sideFits(shown.width(), xAsked.width(), xFree.width())
                && sideFits(shown.height(), xAsked.height(), xFree.height());
    };
    // Sizes are looked at once the window has been fitted and the window
    // manager has taken the new geometry: until then a configure event that it
    // sent before may still give Qt the old size. Qt's size and the X server's
    // agree once it has.
    QTRY_VERIFY_WITH_TIMEOUT(!fittingFrame(window), 10000);
    QSize shownSize;
    QSize xSize;
    const auto settled = [&] {
        shownSize = window->size() * scale;
        xSize = framedWindow(display, id).client.size();
        return xSize == shownSize && sizeFits(shownSize);
    };
    QTRY_VERIFY2_WITH_TIMEOUT(settled(),
                              qPrintable(QStringLiteral("%1x%2 (X server %3x%4), asked %5x%6, "
                                                        "room %7x%8")
                                                 .arg(shownSize.width())
                                                 .arg(shownSize.height())
                                                 .arg(xSize.width())
                                                 .arg(xSize.height())
                                                 .arg(xAsked.width())
                                                 .arg(xAsked.height())
                                                 .arg(xFree.width())
                                                 .arg(xFree.height())),
                              10000);
    const FramedWindow shown = framedWindow(display, id);
    QVERIFY2(xRoom.contains(shown.outer()),
             qPrintable(QStringLiteral("frame %1,%2 %3x%4")
                                .arg(shown.outer().x())
                                .arg(shown.outer().y())
                                .arg(shown.outer().width())
                                .arg(shown.outer().height())));
    const QRect bar = window->infoStatusBar()->geometry();
    QVERIFY(xRoom.contains(
            QRect(shown.client.topLeft() + bar.topLeft() * scale, bar.size() * scale)));
}

QTEST_MAIN(TestX11EditorSize)
#include "tst_x11_editorsize.moc"
