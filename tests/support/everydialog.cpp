/*
 * Drives each dialog of the program through a callback while it is modal. meetModal arms a polling
 * timer before calling the code that opens the dialog, so the timer fires inside the dialog's own
 * exec() loop, hands the active dialog over, and then rejects it. visitEveryDialog builds a
 * temporary home holding a demo project, a module and a macro. It installs a ground, a prompter
 * and a launcher, opens the dialogs in a fixed order and records each name it meets. PlacingFont
 * swaps the application font for a small one until it is destroyed.
 */
#include "everydialog.h"

#include "app/applauncher.h"
#include "common/dialogs.h"
#include "common/globals.h"
#include "editor/quorshell.h"
#include "modules/openwith.h"
#include "navigator/colordialog.h"
#include "navigator/projectmanager.h"
#include "scriptedprompter.h"
#include "testutil.h"
#include "textview/colortextwidget.h"
#include "textview/keystrokelist.h"
#include "tree/columndialog.h"
#include "windowground.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QPointer>
#include <QScopedValueRollback>
#include <QTimer>

namespace {

// Runs open, which shows a modal dialog with exec(); meet gets the dialog
// once it is the active window (asked for once; met anyway after two
// seconds), and the dialog is rejected afterwards.
void meetModal(const std::function<void()> &open, const std::function<void(QDialog *)> &meet)
{
    // Started before open, which blocks in the dialog's modal loop. Each 5 ms tick looks for the
    // active modal dialog, and 400 ticks without activation come to about two seconds.
    QTimer poll;
    poll.setInterval(5);
    int waited = 0;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        if (QApplication::activeWindow() != dialog && waited < 400) {
            if (waited++ == 0)
                dialog->activateWindow();
            return;
        }
        poll.stop();
        // meet may close or delete the dialog, so the guard is checked before rejecting.
        QPointer<QDialog> guard(dialog);
        meet(dialog);
        if (guard && guard->isVisible())
            guard->reject();
    });
    poll.start();
    open();
}

} // namespace

PlacingFont::PlacingFont()
    : old(QApplication::font())
{
    QFont small = old;
    // An 8-pixel font; the previous font stays in old and is set back by the destructor.
    small.setPixelSize(8);
    QApplication::setFont(small);
}

PlacingFont::~PlacingFont()
{
    QApplication::setFont(old);
}

QStringList visitEveryDialog(const std::function<void(const DialogVisit &)> &visit)
{
    QStringList met;
    auto see = [&](const char *name, QSize placed, QDialog *dialog) {
        met.append(QLatin1String(name));
        visit(DialogVisit{QLatin1String(name), placed, dialog});
    };
    // Builds the meet callback for one dialog under one name and placed size; it refers to see,
    // which lives until this function returns.
    auto one = [&](const char *name, QSize placed) {
        return [&see, name, placed](QDialog *dialog) { see(name, placed, dialog); };
    };

    // HOME becomes a temporary folder. The project file names the demo folder under it as root and
    // the generic module, which is found through modulePath below.
    TemporaryHome home;
    const QString velmorand = home.path() + QStringLiteral("/.velmorand");
    QDir().mkpath(velmorand + QStringLiteral("/projects"));
    QDir().mkpath(velmorand + QStringLiteral("/macros"));
    QDir().mkpath(home.path() + QStringLiteral("/modules"));
    QDir().mkpath(home.path() + QStringLiteral("/demo"));
    writeFile(home.path() + QStringLiteral("/modules/generic.module"), "#Velmorand Module File\n");
    writeFile(velmorand + QStringLiteral("/projects/demo.velm"),
              "#Velmorand Project File\nRoot:" + QFile::encodeName(home.path())
                      + "/demo\nModule:generic\n");
    writeFile(velmorand + QStringLiteral("/macros/recorded"), "");
    // Both search paths are set back when this function returns.
    QScopedValueRollback<QString> userModules(userModulePath, QStringLiteral("/nonexistent:"));
    QScopedValueRollback<QString> modules(modulePath, home.path() + QStringLiteral("/modules:"));
    WindowGround ground;
    // Boxes that a visit brings up are answered with their defaults.
    ScriptedPrompter prompter;
    AppLauncher launcher;
    // Editor windows open through this launcher; the previous launcher is installed again at the
    // end.
    Launcher *previousLauncher = Launcher::install(&launcher);

    meetModal([] { showAboutBox(); }, one("About", QSize(225, 165)));
    meetModal([] { textInputDialog(nullptr, QStringLiteral("Print File"), QStringLiteral("Command:"),
                                   QStringLiteral("Print"), QStringLiteral("lpr")); },
              one("Print File", QSize(145, 90)));
    meetModal([] { textInputDialog(nullptr, QStringLiteral("Browser"),
                                   QStringLiteral("Browser Command:"), QStringLiteral("Ok"),
                                   QStringLiteral("netscape")); },
              one("Browser", QSize(145, 90)));

    {
        ProjectManager manager;
        // A single modal run of the manager is walked through its states, each seen under its own
        // name; cancelEditPressed leaves the creation state before editPressed.
        meetModal([&] { manager.exec(); }, [&](QDialog *) {
            see("Open Project", QSize(225, 225), &manager);
            manager.morePressed();
            see("Open Project, panel open", QSize(562, 225), &manager);
            manager.newPressed();
            see("Create Project", QSize(562, 225), &manager);
            manager.cancelEditPressed();
            manager.editPressed();
            see("Edit Project", QSize(562, 225), &manager);
        });
    }
    {
        ColorDialog colors(nullptr, QStringLiteral("Background Color"));
        meetModal([&] { colors.setColor(Qt::white); }, one("Background Color", QSize(300, 125)));
    }
    meetModal([] {
        QString command, description;
        OpenWith::getCommand(nullptr, command, description);
    }, one("Open file with...", QSize(405, 235)));
    {
        ColumnDialog columns(nullptr);
        meetModal([&] { columns.exec(); }, one("Columns", QSize(145, 170)));
    }

    // A QPointer, because closing the editor may delete the window.
    QPointer<QuorShell> window
            = qobject_cast<QuorShell *>(launcher.openEditor(QString(), QString()));
    ColorTextWidget *text = window->textWidget();
    meetModal([&] { window->tabDialog(); }, one("Tabs", QSize(190, 185)));
    meetModal([&] { window->rightClickMenuControl(); },
              one("Add/Remove Right Click Menu Items", QSize(400, 300)));
    meetModal([&] { text->findText(); }, one("Find", QSize(245, 150)));
    meetModal([&] { text->replaceText(); }, one("Replace", QSize(290, 205)));
    meetModal([&] { text->gotoLine(); }, one("Goto Line", QSize(145, 65)));
    meetModal([&] { text->insertCtrlChar(); }, one("Insert Control Char", QSize(165, 65)));
    meetModal([&] { text->loadMacro(); }, one("Load Macro", QSize(170, 190)));
    {
        KeystrokeList macro(text);
        macro.addCommand(0);
        meetModal([&] { macro.saveMacroFile(); }, one("Save Macro", QSize(145, 90)));
    }

    if (window) {
        window->textWidget()->setReadOnly(true);
        window->closeEditor();
    }
    // Runs pending deleteLater calls; if the window went that way, the QPointer is null and the
    // delete below does nothing.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    delete window;
    Launcher::install(previousLauncher);
    return met;
}
