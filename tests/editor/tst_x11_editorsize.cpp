// The editor window's size from the preferences under a reparenting window
// manager (openbox, started here on the test's X server): a window that would
// not fit is made small enough that its whole frame, title bar to status bar,
// lies on the screen, as large as the screen allows; one that fits keeps the
// size the preferences ask for.
#include "editorfixture.h"

#include "common/x11display.h"

#include <QScreen>
#include <QStatusBar>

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
    Display *display = nullptr;
    WindowManager windowManager;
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
}

void TestX11EditorSize::frameOnScreen_data()
{
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("rows");
    QTest::addColumn<bool>("fits"); // whether the frame fits around the size asked for
    QTest::newRow("defaults") << 80 << 24 << true;
    QTest::newRow("wide") << 100000 << 24 << false;
    QTest::newRow("tall") << 80 << 100000 << false;
    QTest::newRow("both") << 100000 << 100000 << false;
}

// Each side is the preferences' size, or the screen's room less the frame
// when the frame would not fit on it.
void TestX11EditorSize::frameOnScreen()
{
    QFETCH(int, columns);
    QFETCH(int, rows);
    QFETCH(bool, fits);
    QVERIFY(writeFile(home->path() + QStringLiteral("/.velmorand/QuorPreferences"),
                      "columns: " + QByteArray::number(columns)
                              + "\nrows: " + QByteArray::number(rows) + "\n"));
    QuorShell *window = open(QString());
    ColorTextWidget *text = window->textWidget();
    const Window id = Window(window->winId());
    const QRect room = window->screen()->availableGeometry();
    QVERIFY(QRect(0, 0, DisplayWidth(display, DefaultScreen(display)),
                  DisplayHeight(display, DefaultScreen(display)))
                    .contains(room));

    // Framed, and Qt knows the frame.
    QVERIFY(QTest::qWaitFor(
            [&] {
                const FramedWindow now = framedWindow(display, id);
                return !now.client.isEmpty() && window->frameGeometry() == now.outer();
            },
            10000));
    const QMargins frame = framedWindow(display, id).frame;
    QVERIFY(frame.top() > 0);

    const auto side = [](int count, int cell, int fixed, int limit) {
        return int(qMin(qint64(count) * cell + fixed, qint64(limit)));
    };
    const QSize asked(side(columns, text->charWidth(), 21, room.width()),
                      side(rows, text->lineHeight(), 68, room.height()));
    const QSize fitting = asked.boundedTo(room.size().shrunkBy(frame));
    QCOMPARE(fitting == asked, fits);
    QTRY_COMPARE_WITH_TIMEOUT(framedWindow(display, id).client.size(), fitting, 5000);
    QTRY_COMPARE_WITH_TIMEOUT(window->size(), fitting, 5000);
    const FramedWindow shown = framedWindow(display, id);
    QVERIFY2(room.contains(shown.outer()),
             qPrintable(QStringLiteral("frame %1,%2 %3x%4")
                                .arg(shown.outer().x())
                                .arg(shown.outer().y())
                                .arg(shown.outer().width())
                                .arg(shown.outer().height())));
    QVERIFY(room.contains(window->infoStatusBar()->geometry().translated(shown.client.topLeft())));
}

QTEST_MAIN(TestX11EditorSize)
#include "tst_x11_editorsize.moc"
