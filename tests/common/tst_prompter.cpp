#include "scriptedprompter.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

class TestPrompter : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void scriptedAnswersInOrder();
    void realBoxes_data();
    void realBoxes();
};

void TestPrompter::scriptedAnswersInOrder()
{
    ScriptedPrompter prompter;
    prompter.answerMessage(QStringLiteral("No"));
    prompter.answerText(QStringLiteral("lpr -P x"));
    int chosen = messageBox(nullptr, Prompter::Warning, QStringLiteral("Cap"),
                            QStringLiteral("Text"),
                            {QStringLiteral("Yes"), QStringLiteral("No")}, 0, 1);
    QCOMPARE(chosen, 1);
    QCOMPARE(Prompter::instance()->text(nullptr, QStringLiteral("Print File"),
                                        QStringLiteral("Command:"), QStringLiteral("Print"),
                                        QStringLiteral("lpr")),
             QStringLiteral("lpr -P x"));
    // An unscripted box answers its escape button and is recorded as a failure.
    QCOMPARE(messageBox(nullptr, Prompter::Critical, QStringLiteral("C"), QStringLiteral("T"),
                        {QStringLiteral("OK")}, 0, 0),
             0);
    QCOMPARE(prompter.failures.size(), 1);
    QCOMPARE(prompter.messageLog().first(), QStringLiteral("Warning|Cap|Text|Yes/No"));
}

void TestPrompter::realBoxes_data()
{
    QTest::addColumn<int>("defaultButton");
    QTest::addColumn<int>("escapeButton");
    QTest::addColumn<QString>("how"); // "Escape", "Return" or "close"
    QTest::addColumn<int>("answer");

    // A box without an escape button closes with Escape or the window's
    // close button, answering its default button ("Confirm File Delete").
    QTest::newRow("no escape button: Escape answers the default") << 1 << -1 << "Escape" << 1;
    QTest::newRow("no escape button: closing answers the default") << 1 << -1 << "close" << 1;
    QTest::newRow("escape button: Escape answers it") << 0 << 1 << "Escape" << 1;
    QTest::newRow("escape button: closing answers it") << 0 << 1 << "close" << 1;
    QTest::newRow("Return answers the default") << 1 << -1 << "Return" << 1;
}

void TestPrompter::realBoxes()
{
    QFETCH(int, defaultButton);
    QFETCH(int, escapeButton);
    QFETCH(QString, how);
    QFETCH(int, answer);

    bool closed = false;
    bool stuck = false;
    // A box still open a while after the key or the close failed; a button
    // closes it, so that the test goes on. The timer belongs to this row: it
    // can never reach the box of the next row.
    QTimer rescue;
    rescue.setSingleShot(true);
    rescue.setInterval(200);
    connect(&rescue, &QTimer::timeout, this, [&stuck] {
        if (auto *open = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            stuck = true;
            open->buttons().constFirst()->click();
        }
    });
    QTimer poll;
    connect(&poll, &QTimer::timeout, this, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        poll.stop();
        closed = true;
        if (how == QLatin1String("close"))
            box->close();
        else
            QTest::keyClick(box, how == QLatin1String("Escape") ? Qt::Key_Escape : Qt::Key_Return);
        rescue.start();
    });
    poll.start(5);
    const int chosen = messageBox(nullptr, Prompter::Information,
                                  QStringLiteral("Confirm File Delete"), QStringLiteral("Delete?"),
                                  {QStringLiteral("Delete"), QStringLiteral("Cancel")},
                                  defaultButton, escapeButton);
    QVERIFY(closed);
    QVERIFY2(!stuck, "the box did not close");
    QCOMPARE(chosen, answer);
}

QTEST_MAIN(TestPrompter)
#include "tst_prompter.moc"
