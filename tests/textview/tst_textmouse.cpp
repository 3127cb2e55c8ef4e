// The mouse of the text widget on small texts: cursor placement, selection by
// click, Shift+click, drag and double-click, the middle-click paste of the X
// selection, automatic scrolling during a drag, and the right click.
#include "textviewutil.h"
#include "textview/colortextwidget.h"
#include "textview/xselection.h"

#include <QtTest>

namespace {

class Mouse
{
public:
    explicit Mouse(ColorTextWidget &widget)
        : w(widget)
    { }

    // The viewport point of display column `column` of `line`; `right` picks
    // the right half of the cell.
    QPoint at(int line, int column, bool right = false) const
    {
        const int x = 4 + column * w.charWidth() + (right ? w.charWidth() - 2 : 1) - w.contentsX();
        return QPoint(x, line * w.lineHeight() + w.lineHeight() / 2 - w.contentsY());
    }

    void send(QEvent::Type type, Qt::MouseButton button, const QPoint &pos,
              Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        Qt::MouseButtons held = buttons;
        if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick)
            held |= button;
        else if (type == QEvent::MouseButtonRelease)
            held &= ~Qt::MouseButtons(button);
        buttons = held;
        QMouseEvent event(type, QPointF(pos), QPointF(w.viewport()->mapToGlobal(pos)), button, held,
                          modifiers);
        QCoreApplication::sendEvent(w.viewport(), &event);
    }
    void press(const QPoint &pos, Qt::MouseButton button = Qt::LeftButton,
               Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        send(QEvent::MouseButtonPress, button, pos, modifiers);
    }
    void release(const QPoint &pos, Qt::MouseButton button = Qt::LeftButton)
    {
        send(QEvent::MouseButtonRelease, button, pos);
    }
    void move(const QPoint &pos) { send(QEvent::MouseMove, Qt::NoButton, pos); }
    void click(const QPoint &pos, Qt::MouseButton button = Qt::LeftButton,
               Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        press(pos, button, modifiers);
        release(pos, button);
    }
    void doubleClick(const QPoint &pos)
    {
        click(pos);
        send(QEvent::MouseButtonDblClick, Qt::LeftButton, pos);
        release(pos);
    }

private:
    ColorTextWidget &w;
    Qt::MouseButtons buttons;
};

} // namespace

class TestTextMouse : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void clickPlacesTheCursor();
    void clickAndShiftClick();
    void middleClickPastesTheXSelection();
    void doubleClickSelectsAWord_data();
    void doubleClickSelectsAWord();
    void dragSelects();
    void dragScrollsBeyondTheEdges();
    void rightClickIsReported();
    void leftPressRepaintsABackwardSelection();

private:
    ColorTextWidget *w = nullptr;
};

void TestTextMouse::init()
{
    w = new ColorTextWidget(nullptr, "mouse", QStringLiteral("bgcolor white\n"), nullptr);
    w->resize(300, 160);
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    w->setLines({"hello world", "ab", "some_word2 x", "\tz"}, false);
}

void TestTextMouse::cleanup()
{
    delete w;
    w = nullptr;
}

void TestTextMouse::clickPlacesTheCursor()
{
    Mouse mouse(*w);
    QSignalSpy cursorSpy(w, &ColorTextWidget::cursorChanged);
    mouse.click(mouse.at(0, 3));
    QCOMPARE(cursorOf(*w), QStringLiteral("0.3"));
    QCOMPARE(cursorSpy.count(), 2); // press and release
    // The right half of a character puts the cursor after it.
    mouse.click(mouse.at(0, 3, true));
    QCOMPARE(cursorOf(*w), QStringLiteral("0.4"));
    // Past the end of a line: its end.
    mouse.click(mouse.at(1, 20));
    QCOMPARE(cursorOf(*w), QStringLiteral("1.2"));
    // Inside a tab's cells: the character after it.
    w->setTabWidth(4);
    mouse.click(mouse.at(3, 1));
    QCOMPARE(cursorOf(*w), QStringLiteral("3.1"));
    // Below the last line the press goes to the end of the text; the release
    // that ends the (empty) drag then takes the column under the pointer.
    const QPoint below(4 + 3 * w->charWidth(), 6 * w->lineHeight());
    mouse.press(below);
    QCOMPARE(cursorOf(*w), QStringLiteral("3.2"));
    mouse.release(below);
    QCOMPARE(cursorOf(*w), QStringLiteral("3.1"));
    mouse.click(QPoint(w->visibleWidth() - 2, 6 * w->lineHeight()));
    QCOMPARE(cursorOf(*w), QStringLiteral("3.2"));
    // Left of the text: column 0.
    mouse.click(QPoint(0, w->lineHeight() / 2));
    QCOMPARE(cursorOf(*w), QStringLiteral("0.0"));
}

void TestTextMouse::clickAndShiftClick()
{
    Mouse mouse(*w);
    w->setSelection(0, 0, 0, 5);
    QCOMPARE(XSelection::text(), QStringLiteral("hello"));
    mouse.click(mouse.at(0, 2));
    QCOMPARE(selectionOf(*w->model()), QString());
    QCOMPARE(XSelection::text(), QString());
    // Shift+click selects from the previous cursor to the click.
    mouse.click(mouse.at(2, 4), Qt::LeftButton, Qt::ShiftModifier);
    QCOMPARE(selectionOf(*w->model()), QStringLiteral("0.2-2.4 llo world\nab\nsome"));
    QCOMPARE(XSelection::text(), QStringLiteral("llo world\nab\nsome"));
    QCOMPARE(cursorOf(*w), QStringLiteral("2.4"));
}

void TestTextMouse::middleClickPastesTheXSelection()
{
    Mouse mouse(*w);
    w->setSelection(0, 1, 0, 7);
    // Strictly inside the selection: the cursor moves, nothing is pasted.
    mouse.click(mouse.at(0, 4), Qt::MiddleButton);
    QCOMPARE(w->line(0), QByteArray("hello world"));
    QCOMPARE(cursorOf(*w), QStringLiteral("0.4"));
    QCOMPARE(undoCount(*w->model()), 0);

    // Elsewhere the X selection goes in at the click, as one undo step, and a
    // selection on the line moves along with its text.
    mouse.click(mouse.at(0, 0), Qt::MiddleButton);
    QCOMPARE(w->line(0), QByteArray("ello whello world"));
    QCOMPARE(cursorOf(*w), QStringLiteral("0.6"));
    QCOMPARE(selectionOf(*w->model()), QStringLiteral("0.7-0.13 ello w"));
    QCOMPARE(undoCount(*w->model()), 1);
    w->undoLast();
    QCOMPARE(w->line(0), QByteArray("hello world"));

    // A read-only text takes nothing.
    XSelection::setText(QStringLiteral("pasted"));
    w->setReadOnly(true);
    mouse.click(mouse.at(1, 1), Qt::MiddleButton);
    QCOMPARE(w->line(1), QByteArray("ab"));
    QCOMPARE(cursorOf(*w), QStringLiteral("1.1"));
    w->setReadOnly(false);
    mouse.click(mouse.at(1, 1), Qt::MiddleButton);
    QCOMPARE(w->line(1), QByteArray("apastedb"));
}

void TestTextMouse::doubleClickSelectsAWord_data()
{
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("column");
    QTest::addColumn<bool>("rightHalf");
    QTest::addColumn<QString>("selection");
    QTest::addColumn<QString>("cursor");

    QTest::newRow("letters, digits and underscores")
            << 2 << 3 << false << QStringLiteral("2.0-2.10 some_word2") << QStringLiteral("2.10");
    QTest::newRow("first word") << 0 << 0 << false << QStringLiteral("0.0-0.5 hello")
                                << QStringLiteral("0.5");
    QTest::newRow("on a blank") << 0 << 5 << false << QString() << QStringLiteral("0.5");
    QTest::newRow("right half of the last character")
            << 0 << 4 << true << QString() << QStringLiteral("0.5");
    QTest::newRow("one-letter word at the end")
            << 2 << 11 << false << QStringLiteral("2.11-2.12 x") << QStringLiteral("2.12");
}

void TestTextMouse::doubleClickSelectsAWord()
{
    QFETCH(int, line);
    QFETCH(int, column);
    QFETCH(bool, rightHalf);
    QFETCH(QString, selection);
    QFETCH(QString, cursor);
    Mouse mouse(*w);
    XSelection::setText(QStringLiteral("<before>"));
    QSignalSpy cursorSpy(w, &ColorTextWidget::cursorChanged);
    mouse.doubleClick(mouse.at(line, column, rightHalf));
    QCOMPARE(selectionOf(*w->model()), selection);
    QCOMPARE(cursorOf(*w), cursor);
    if (!selection.isEmpty())
        QCOMPARE(XSelection::text(), selection.section(QLatin1Char(' '), 1));
    // Press and release of the first click; the double-click and the release
    // after it emit nothing.
    QCOMPARE(cursorSpy.count(), 2);
}

void TestTextMouse::dragSelects()
{
    Mouse mouse(*w);
    mouse.press(mouse.at(0, 1));
    QVERIFY(w->dragging);
    mouse.move(mouse.at(0, 3));
    QCOMPARE(selectionOf(*w->model()), QStringLiteral("0.1-0.3 el"));
    mouse.move(mouse.at(2, 2));
    QCOMPARE(selectionOf(*w->model()), QStringLiteral("0.1-2.2 ello world\nab\nso"));
    mouse.release(mouse.at(2, 2));
    QVERIFY(!w->dragging);
    QCOMPARE(selectionOf(*w->model()), QStringLiteral("0.1-2.2 ello world\nab\nso"));
    QCOMPARE(XSelection::text(), QStringLiteral("ello world\nab\nso"));
    // Moving back to the anchor drops the selection.
    mouse.press(mouse.at(1, 1));
    mouse.move(mouse.at(1, 2));
    QVERIFY(w->hasSelectedText());
    mouse.release(mouse.at(1, 1));
    QVERIFY(!w->hasSelectedText());
}

void TestTextMouse::dragScrollsBeyondTheEdges()
{
    QList<QByteArray> lines;
    for (int i = 0; i < 60; ++i)
        lines << (i == 40 ? QByteArray(200, 'w') : QByteArray("ab"));
    w->setLines(lines, false);
    const int lh = w->lineHeight();
    Mouse mouse(*w);

    // Start a drag on the long line, far to the right, and leave above the view.
    w->ensureCharVisible(40, 150);
    w->setContentsPos(w->contentsX(), 40 * lh - w->visibleHeight() / 2);
    const int top = w->contentsY();
    QVERIFY(top > lh);
    QVERIFY(w->contentsX() > 0);
    mouse.press(mouse.at(40, 150));
    QCOMPARE(cursorOf(*w), QStringLiteral("40.150"));
    mouse.move(QPoint(w->visibleWidth() / 2, -5));
    QVERIFY(w->vScrollOn);
    QVERIFY(!w->hScrollOn);
    // One step of the timer: one line up, the selection follows, and the column
    // stays within the short line it lands on.
    w->scrollUp();
    QCOMPARE(w->contentsY(), top - lh);
    QCOMPARE(w->cursorLine(), top / lh - 1);
    QVERIFY(w->cursorCol() <= 2);
    QCOMPARE(w->model()->headLine, w->cursorLine());
    QCOMPARE(w->model()->anchorLine, 40);

    // Back into the view: the timer goes.
    const QPoint middle(w->visibleWidth() / 2, w->visibleHeight() / 2);
    mouse.move(middle);
    QVERIFY(!w->vScrollOn);
    // Beyond the right edge: one cell per step.
    mouse.move(QPoint(w->visibleWidth() + 5, middle.y()));
    QVERIFY(w->hScrollOn);
    const int x = w->contentsX();
    w->scrollRight();
    QCOMPARE(w->contentsX(), x + w->charWidth());
    // The release ends the drag and both timers.
    mouse.release(QPoint(w->visibleWidth() + 5, middle.y()));
    QVERIFY(!w->hScrollOn);
    QVERIFY(!w->vScrollOn);
    QVERIFY(!w->dragging);
}

void TestTextMouse::rightClickIsReported()
{
    Mouse mouse(*w);
    w->setSelection(0, 0, 0, 5);
    QList<QPoint> clicks;
    connect(w, &ColorTextWidget::rightClick, this,
            [&](QMouseEvent *event) { clicks << event->position().toPoint(); });
    const QPoint p = mouse.at(2, 3);
    mouse.click(p, Qt::RightButton);
    QCOMPARE(clicks, QList<QPoint>{p});
    QCOMPARE(cursorOf(*w), QStringLiteral("2.3"));
    QCOMPARE(selectionOf(*w->model()), QStringLiteral("0.0-0.5 hello"));
}

void TestTextMouse::leftPressRepaintsABackwardSelection()
{
    Mouse mouse(*w);
    const QColor white(Qt::white);
    auto pixel = [&](int line) {
        return QColor(w->backingImage().pixel(4 + 25 * w->charWidth(), line * w->lineHeight() + 2));
    };
    // The anchor lies after the head: the lines run from the head to the anchor.
    w->setSelection(2, 3, 0, 2);
    QVERIFY(pixel(1) != white);
    mouse.click(mouse.at(3, 0));
    QCOMPARE(pixel(0), white);
    QCOMPARE(pixel(1), white);
}

QTEST_MAIN(TestTextMouse)
#include "tst_textmouse.moc"
