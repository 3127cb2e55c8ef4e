#include "scriptedprompter.h"

#include <QtTest>

class TestPrompter : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void scriptedAnswersInOrder();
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

QTEST_MAIN(TestPrompter)
#include "tst_prompter.moc"
