// Go to line: the "Goto Line" dialog driven by keys, the line numbers it takes,
// and the selection of the line reached (the X selection, Copy, and on the last
// line Cut and Delete, which stay within the text).
#include "textviewutil.h"
#include "textview/colortextwidget.h"
#include "textview/keys.h"
#include "textview/xselection.h"

#include <QDialog>
#include <QLineEdit>
#include <QtTest>

class TestGotoLine : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void lineNumbers_data();
    void lineNumbers();
    void lastLine();

private:
    // Types the text into the dialog and presses Return (or Escape).
    bool go(const QString &typed, bool accept = true);

    ColorTextWidget *w = nullptr;
    QString paste;
};

void TestGotoLine::init()
{
    paste.clear();
    w = new ColorTextWidget(nullptr, "goto", QStringLiteral("bgcolor white\n"), &paste);
    w->resize(300, 120);
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    QList<QByteArray> lines;
    for (int i = 1; i <= 10; ++i)
        lines << "line" + QByteArray::number(i);
    w->setLines(lines, false);
    w->setCursorPosition(4, 2);
}

void TestGotoLine::cleanup()
{
    delete w;
    w = nullptr;
}

bool TestGotoLine::go(const QString &typed, bool accept)
{
    bool ran = false;
    QSize size;
    // The answer goes with this call: should no dialog run, it never runs later.
    QObject context;
    QTimer::singleShot(0, &context, [&] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        ran = dialog->windowTitle() == QLatin1String("Goto Line");
        size = dialog->size();
        auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("line"));
        QTest::keyClicks(edit, typed);
        QTest::keyClick(edit, accept ? Qt::Key_Return : Qt::Key_Escape);
        if (dialog->isVisible())
            dialog->reject();
    });
    w->gotoLine();
    return ran && size == QSize(145, 65);
}

void TestGotoLine::lineNumbers_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("accept");
    QTest::addColumn<QString>("selection"); // "" when nothing moved
    QTest::addColumn<QString>("cursor");

    const QString stays = QStringLiteral("4.2");
    QTest::newRow("the last line") << "10" << true << "9.0-9.6 line10|"
                                   << "9.0";
    QTest::newRow("past the last line") << "11" << true << "" << stays;
    QTest::newRow("zero") << "0" << true << "" << stays;
    QTest::newRow("negative") << "-3" << true << "" << stays;
    QTest::newRow("empty") << "" << true << "" << stays;
    QTest::newRow("a blank after it") << "7 " << true << "6.0-7.0 line7|"
                                      << "6.0";
    QTest::newRow("blanks and a sign") << " +3" << true << "2.0-3.0 line3|"
                                       << "2.0";
    QTest::newRow("a letter after it") << "7a" << true << "" << stays;
    QTest::newRow("cancelled") << "3" << false << "" << stays;
}

void TestGotoLine::lineNumbers()
{
    QFETCH(QString, typed);
    QFETCH(bool, accept);
    QFETCH(QString, selection);
    QFETCH(QString, cursor);

    int cursorSignals = 0;
    connect(w, &ColorTextWidget::cursorChanged, this, [&] { ++cursorSignals; });
    QVERIFY(go(typed, accept));
    QCOMPARE(selectionOf(*w->model()), unescape(selection));
    QCOMPARE(QStringLiteral("%1.%2").arg(w->cursorLine()).arg(w->cursorCol()), cursor);
    QVERIFY(cursorSignals >= 1);
    if (!selection.isEmpty()) {
        // The line with its line feed is the X selection, and Copy takes it.
        QCOMPARE(XSelection::text(), w->selectedText());
        w->copyText();
        QCOMPARE(paste, w->selectedText());
    }
}

void TestGotoLine::lastLine()
{
    // The selection of the last line ends with the text; its text still ends
    // with a line feed. Cut and Delete remove the line's text and no more.
    QVERIFY(go(QStringLiteral("10")));
    w->cutText();
    QCOMPARE(paste, QStringLiteral("line10\n"));
    QCOMPARE(w->lineCount(), 10);
    QCOMPARE(w->line(9), QByteArray());
    QCOMPARE(w->line(8), QByteArray("line9"));
    w->undoLast();
    QCOMPARE(w->line(9), QByteArray("line10"));

    QVERIFY(go(QStringLiteral("10")));
    w->handleKey(TextKey::Delete, 0, 0);
    QCOMPARE(w->lineCount(), 10);
    QCOMPARE(w->line(9), QByteArray());

    // An empty last line selects nothing but its line feed.
    QVERIFY(go(QStringLiteral("10")));
    QCOMPARE(w->selectedText(), QStringLiteral("\n"));
    w->handleKey(TextKey::Delete, 0, 0);
    QCOMPARE(w->lineCount(), 10);
    QCOMPARE(w->text().right(7), QStringLiteral("\nline9\n"));
}

QTEST_MAIN(TestGotoLine)
#include "tst_gotoline.moc"
