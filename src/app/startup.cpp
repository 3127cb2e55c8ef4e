/*
 * Drives start-up from main. It checks for a display before any QApplication exists, then scans
 * the arguments for help, version, splash and project name. It builds the module search paths from
 * the environment and creates the pixmap cache, the window list, the launcher and the navigator
 * window before entering the event loop. The launcher lives on runVelmorand's stack, so it is
 * installed before the navigator is built and taken out once the loop returns.
 */
#include "app/startup.h"

#include "app/applauncher.h"
#include "app/x11decoration.h"
#include "common/appstyle.h"
#include "common/globals.h"
#include "common/encoding.h"
#include "common/pixmaps.h"
#include "common/textutil.h"
#include "common/windowlist.h"
#include "navigator/navshell.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFrame>
#include <QIcon>
#include <QThread>
#include <QWindow>

#include <climits>
#include <cstdio>

#include <unistd.h>

namespace {

const char usageText[] = "\n"
                         "Usage: velmorand {options} [project name]\n"
                         "\n"
                         "Options available:\n"
                         "--help         Display this help message and exit.\n"
                         "--version      Display the version number and exit.\n"
                         "--no-splash    Don't display the splash screen on startup.\n"
                         "\n";

// The value of a Qt option given as "-name value" or "--name value"; null when
// it is not on the command line.
QByteArray optionValue(int argc, char **argv, const char *name)
{
    const QByteArray single = QByteArray("-") + name;
    const QByteArray twice = QByteArray("--") + name;
    // i + 1 < argc: an option given as the last argument has no value and is not matched.
    for (int i = 1; i + 1 < argc; ++i) {
        if (single == argv[i] || twice == argv[i])
            return QByteArray(argv[i + 1]);
    }
    return QByteArray();
}

} // namespace

ArgumentScan scanArguments(const QList<QByteArray> &arguments)
{
    ArgumentScan scan;
    for (const QByteArray &argument : arguments) {
        // Only the first argument without a leading '-' is kept. An empty argument is stored as an
        // empty but non-null array, so it still counts as the name given and later names are
        // ignored.
        if (!argument.startsWith('-')) {
            if (scan.projectName.isNull())
                scan.projectName = argument.isEmpty() ? QByteArray("") : argument;
        } else if (argument == "--help") {
            // --help and --version end the scan at once: later arguments are not looked at, and
            // notices about earlier unknown options stay ahead of the text.
            scan.output += usageText;
            scan.exitNow = true;
            return scan;
        } else if (argument == "--version") {
            scan.output += QByteArray("\nVelmorand Version ") + velmorandVersion + "\n\n";
            scan.exitNow = true;
            return scan;
        } else if (argument == "--no-splash") {
            scan.splash = false;
        } else {
            // The argument is data, never a format.
            scan.output += "\nUnknown command line option : " + argument + "\n";
            scan.output += "Type 'velmorand --help' for a list of recognized options.\n\n";
        }
    }
    return scan;
}

QList<QByteArray> argumentList(int argc, char **argv)
{
    QList<QByteArray> arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QByteArray(argv[i]));
    return arguments;
}

QString runningProgramFolder()
{
    char target[PATH_MAX];
    // readlink does not add a NUL, and a result that fills the whole buffer may be cut short, so
    // that case also counts as not found.
    const ssize_t length = ::readlink("/proc/self/exe", target, sizeof target);
    if (length <= 0 || size_t(length) >= sizeof target)
        return QString();
    const QByteArray path(target, qsizetype(length));
    // Everything before the last '/': /usr/bin/velmorand gives /usr/bin.
    return fromBytes(path.left(path.lastIndexOf('/')));
}

QString buildModulePath(const char *moduleEnv, const QString &programFolder)
{
    QString path;
    if (moduleEnv) {
        path = fromBytes(QByteArrayView(moduleEnv));
    } else {
        path = str.defaultModuleDir;
        // Installed under another prefix than the configured one, the program
        // finds the modules installed with it.
        if (!programFolder.isNull()) {
            const QString beside = moduleDirectoryUnder(
                    QDir::cleanPath(programFolder + QStringLiteral("/../share")));
            // The folder beside the program is added only when it differs from the configured one,
            // so the same folder is not searched twice; when added, it is searched first.
            if (beside != path)
                path = beside + QLatin1Char(':') + path;
        }
    }
    // The trailing ':' holds in every case, also for a MODULEPATH without one: MODULEPATH=/a gives
    // "/a:".
    if (!path.endsWith(u':'))
        path += u':';
    return path;
}

QString buildUserModulePath(const char *homeEnv)
{
    QString path = homeEnv ? fromBytes(QByteArrayView(homeEnv)) : QString();
    // An unset or empty HOME gives "/.velmorand/modules/:".
    if (!path.endsWith(u'/'))
        path += u'/';
    return path + QStringLiteral(".velmorand/modules/:");
}

bool displayAvailable(int argc, char **argv)
{
    QByteArray platform = optionValue(argc, argv, "platform");
    if (platform.isNull())
        platform = qgetenv("QT_QPA_PLATFORM");
    // Any named platform other than xcb is taken to need no X display; an empty value means the
    // default, xcb.
    if (!platform.isEmpty() && !platform.startsWith("xcb"))
        return true;
    return !qgetenv("DISPLAY").isEmpty() || !optionValue(argc, argv, "display").isEmpty();
}

QWidget *showSplash()
{
    auto *splash = new QFrame(nullptr, Qt::Dialog);
    splash->resize(360, 240);
    splash->setFixedSize(360, 240);
    splash->setWindowTitle(QStringLiteral("Loading Velmorand...."));
    QPixmap picture;
    if (pixmaps && pixmaps->get(QStringLiteral("velmorand-picSplash"), &picture)) {
        QPalette palette = splash->palette();
        palette.setBrush(QPalette::Window, QBrush(picture));
        splash->setPalette(palette);
        splash->setAutoFillBackground(true);
    }
    splash->show();

    // Let it reach the screen and paint once (bounded, should the window never
    // be exposed).
    QElapsedTimer shown;
    shown.start();
    while (!(splash->windowHandle() && splash->windowHandle()->isExposed())
           && shown.elapsed() < 2000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
    splash->repaint();
    QCoreApplication::processEvents();

    // The splash stays for 3 s; nothing else runs meanwhile.
    QElapsedTimer wait;
    wait.start();
    while (wait.elapsed() < 3000)
        QThread::msleep(qMin<qint64>(50, 3000 - wait.elapsed()));
    return splash;
}

int runVelmorand(int &argc, char **argv)
{
    if (!displayAvailable(argc, argv)) {
        // Qt cannot start without a display; the options that need none still work.
        const ArgumentScan scan = scanArguments(argumentList(argc, argv));
        writeOut(scan.output);
        if (scan.exitNow)
            return 0;
        std::fputs("velmorand: no X display is available: DISPLAY is not set.\n", stderr);
        return 1;
    }

    QApplication app(argc, argv);
    // Closing the last window does not end the event loop.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    installAppStyle();

    // Scanned again here, after QApplication's constructor has taken the toolkit options out of
    // argv and updated argc, which is why argc is passed by reference.
    const ArgumentScan scan = scanArguments(argumentList(argc, argv));
    writeOut(scan.output);
    if (scan.exitNow)
        return 0;

    // The cache must exist before the splash, which reads its picture from it.
    pixmaps = new Pixmaps(9973);
    QWidget *splash = scan.splash ? showSplash() : nullptr;

    modulePath = buildModulePath(std::getenv("MODULEPATH"), runningProgramFolder());
    userModulePath = buildUserModulePath(std::getenv("HOME"));

    windowList = new WindowList;
    AppLauncher launcher;
    // Installed before the navigator is built so that the navigator can use it; being a local, it
    // must be taken out before this function returns.
    Launcher::install(&launcher);
    auto *shell = new NavShell(&app, "Velmorand", scan.projectName);

    QPixmap logo;
    pixmaps->get(QStringLiteral("velmorand-picLogo"), &logo);
    decorateMainWindow(shell, argc, argv, logo);
    shell->setWindowIcon(QIcon(logo));
    shell->setWindowTitle(QStringLiteral("Velmorand"));

    // The splash goes only once the main window is ready to show; deleting a null pointer does
    // nothing.
    delete splash;
    shell->show();
    const int status = app.exec();
    // Nothing starts through the launcher once it goes.
    Launcher::install(nullptr);
    return status;
}
