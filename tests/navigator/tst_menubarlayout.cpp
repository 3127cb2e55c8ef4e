// The main window's menu bar under the application's style: the menus after
// its separator (Help) stand at the bar's right end, the others at its left.
#include "common/appstyle.h"
#include "navigator/navshell.h"
#include "scriptedprompter.h"
#include "testutil.h"
#include "windowground.h"

#include <QAction>
#include <QApplication>
#include <QMenuBar>
#include <QtTest>

class TestMenuBarLayout : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void helpStandsAtTheRight();
};

void TestMenuBarLayout::helpStandsAtTheRight()
{
    TemporaryHome home;
    ScriptedPrompter prompter;
    WindowGround ground;
    NavShell::setProjectChooser([](bool, QString &) { return false; });
    installAppStyle();

    auto *shell = new NavShell(qApp, "Velmorand", QByteArray());
    shell->resize(742, 480);
    shell->show();
    QVERIFY(QTest::qWaitForWindowExposed(shell));
    QMenuBar *bar = shell->menuBar();
    QAction *window = nullptr;
    QAction *help = nullptr;
    for (QAction *entry : bar->actions()) {
        if (entry->text() == QLatin1String("&Window"))
            window = entry;
        if (entry->text() == QLatin1String("&Help"))
            help = entry;
    }
    QVERIFY(window && help);
    const QRect windowPlace = bar->actionGeometry(window);
    const QRect helpPlace = bar->actionGeometry(help);
    // Help ends at the right edge (within the bar's margins); the menus
    // before the separator keep to the left.
    QVERIFY2(bar->width() - helpPlace.right() < 20,
             qPrintable(QStringLiteral("Help ends at %1 of %2")
                                .arg(helpPlace.right())
                                .arg(bar->width())));
    QVERIFY(windowPlace.right() < bar->width() / 2);

    delete shell;
    NavShell::setProjectChooser(nullptr);
}

QTEST_MAIN(TestMenuBarLayout)
#include "tst_menubarlayout.moc"
