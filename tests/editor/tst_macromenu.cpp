// The editor window's Macro menu: the status bar shows "(Macro)" while a macro
// is learned, also after Revert puts a new text in, and Replay runs it.
#include "editorfixture.h"

#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>

// Each test gets the fixture's editor setup, including its prompter, and tears it down again.
class TestMacroMenu : public EditorFixture
{
    Q_OBJECT
private Q_SLOTS:
    void init() { setUpEditor(); }
    void cleanup() { tearDownEditor(); }

    void learnRevertReplay();
};

// The learned macro must survive Revert, which replaces the text: the flag stays shown and
// learning goes on. Replay then inserts "xy" at the start again. After Cancel Learn, Replay leaves
// the line as it is.
void TestMacroMenu::learnRevertReplay()
{
    QVERIFY(writeFile(doc("a.txt"), "abc\n"));
    QuorShell *window = open(doc("a.txt"));
    QMenu *macro = nullptr;
    for (QAction *entry : window->menuBar()->actions()) {
        if (entry->text() == QLatin1String("&Macro"))
            macro = entry->menu();
    }
    QVERIFY(macro);
    // This triggers every entry whose text matches exactly; an unknown text does nothing.
    auto trigger = [&](const char *text) {
        for (QAction *entry : macro->actions()) {
            if (entry->text() == QLatin1String(text))
                entry->trigger();
        }
    };
    auto flagShown = [&] {
        return window->infoStatusBar()->currentMessage().endsWith(QLatin1String("(Macro) "));
    };

    trigger("Start/Finish Learning");
    QVERIFY(flagShown());
    type(window, "xy");
    // Revert asks whether to drop the changes, so the answer is queued before the call.
    prompter->answerMessage(QStringLiteral("OK")); // the changes go
    window->revertFile();
    QCOMPARE(window->textWidget()->line(0), QByteArray("abc"));
    QVERIFY(window->textWidget()->isLearning());
    QVERIFY(flagShown());

    trigger("Start/Finish Learning");
    QVERIFY(!flagShown());
    trigger("Replay Keystrokes");
    QCOMPARE(window->textWidget()->line(0), QByteArray("xyabc"));
    trigger("Cancel Learn");
    trigger("Replay Keystrokes");
    QCOMPARE(window->textWidget()->line(0), QByteArray("xyabc"));
}

QTEST_MAIN(TestMacroMenu)
#include "tst_macromenu.moc"
