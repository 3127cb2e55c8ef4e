// The whole program as a user starts it, run in the benchmark's own process so
// that an end-to-end benchmark can drive it through the X server: the main
// thread runs the program's own start-up and event loop (runVelmorand, as
// main() does, with "--no-splash" and the project "bench"), while the
// benchmark's script runs in a second thread with its own X connection
// (xdriver.h). The script asks the main thread only for what a user reads off
// the screen (where a row is, which window is which) and for checks after a
// figure is taken; it never calls the program's code while it times.
// Include it after Qt's headers and before xdriver.h.
#ifndef VELMORAND_BENCH_E2EAPP_H
#define VELMORAND_BENCH_E2EAPP_H

#include "app/startup.h"
#include "capture/child.h"
#include "editor/quorshell.h"
#include "textview/colortextwidget.h"
#include "navigator/navshell.h"
#include "tree/listview.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMetaObject>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QThread>
#include <QTreeWidgetItem>
#include <QWindow>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

namespace e2e {

// The whole number in the environment variable, or fallback when unset.
inline int environmentNumber(const char *name, int fallback)
{
    return qEnvironmentVariableIsEmpty(name) ? fallback : qEnvironmentVariableIntValue(name);
}

// Runs fn in the program's main thread and waits for it.
inline void inMain(const std::function<void()> &fn)
{
    QMetaObject::invokeMethod(QCoreApplication::instance(), fn, Qt::BlockingQueuedConnection);
}

// Runs fn in the main thread without waiting.
inline void postMain(const std::function<void()> &fn)
{
    QMetaObject::invokeMethod(QCoreApplication::instance(), fn, Qt::QueuedConnection);
}

// A private home with the project "bench" (root folder projectRoot(), the
// given module) and the checkout's modules.
class Workbench
{
public:
    explicit Workbench(const char *module = "generic")
    {
        home = dir.path() + QStringLiteral("/home");
        root = dir.path() + QStringLiteral("/bench");
        QDir().mkpath(home + QStringLiteral("/.velmorand/projects"));
        QDir().mkpath(root);
        QFile project(home + QStringLiteral("/.velmorand/projects/bench.velm"));
        if (project.open(QIODevice::WriteOnly))
            project.write("#Velmorand Project File\nRoot:" + QFile::encodeName(root) + "\nModule:"
                          + module + "\n");
        qputenv("HOME", QFile::encodeName(home));
        qputenv("MODULEPATH", VELMORAND_SOURCE_DIR "/modules");
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "xcb");
    }

    QString projectRoot() const { return root; }
    QString folder() const { return dir.path(); }

    // Writes a file of the project's root; its path, empty when it failed.
    std::string addFile(const char *name, const QByteArray &bytes) const
    {
        const QString path = root + QLatin1Char('/') + QLatin1String(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return std::string();
        }
        return QFile::encodeName(path).toStdString();
    }

    // An empty folder to be a peer's HOME (vim then reads only its defaults).
    std::string peerHome() const
    {
        const QString home = dir.path() + QStringLiteral("/peerhome");
        QDir().mkpath(home);
        return QFile::encodeName(home).toStdString();
    }

    // Runs the program in this thread and script in another; the script's
    // return value is the exit status. The program quits when script ends.
    int run(const std::function<int()> &script)
    {
        std::atomic<int> status{1};
        std::thread driver([&] {
            // The application object exists once the main window is built.
            for (int i = 0; i < 3000 && !QCoreApplication::instance(); ++i)
                QThread::msleep(10);
            bool ready = false;
            for (int i = 0; i < 3000 && !ready; ++i) {
                inMain([&] {
                    NavShell *shell = NavShell::shell();
                    ready = shell && shell->windowHandle() && shell->windowHandle()->isExposed()
                            && shell->projectTree() && shell->projectTree()->rootFolder();
                });
                if (!ready)
                    QThread::msleep(10);
            }
            status = ready ? script() : 1;
            if (!ready)
                std::fprintf(stderr, "the program did not show the project\n");
            postMain([] { QCoreApplication::exit(0); });
        });
        ensureStandardDescriptors();
        char program[] = "velmorand";
        char noSplash[] = "--no-splash";
        char project[] = "bench";
        char *argv[] = {program, noSplash, project, nullptr};
        int argc = 3;
        runVelmorand(argc, argv);
        driver.join();
        return status;
    }

    // The centre of a row of the project tree (path from the root folder's
    // name on) on the screen; false when the row is missing. Main thread.
    static bool rowOnScreen(const QString &path, int &x, int &y)
    {
        ListView *tree = NavShell::shell()->projectTree();
        QTreeWidgetItem *row = tree->findItem(path);
        if (!row)
            return false;
        tree->scrollToItem(row);
        const QPoint point = tree->viewport()->mapToGlobal(
                QPoint(40, tree->visualItemRect(row).center().y()));
        x = point.x();
        y = point.y();
        return true;
    }

    // The first editor window; null for none. Main thread.
    static QuorShell *editor()
    {
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (auto *shell = qobject_cast<QuorShell *>(widget))
                return shell;
        return nullptr;
    }

    // Closes every editor window; they must be unmodified (else the close
    // would ask). Main thread.
    static void closeEditors()
    {
        while (QuorShell *shell = editor()) {
            shell->closeEditor();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    // Where the text area of the editor window lies in it. Main thread.
    static QRect textArea(QuorShell *shell)
    {
        QWidget *view = shell->textWidget()->viewport();
        return QRect(view->mapTo(shell, QPoint(0, 0)), view->size());
    }

    // Where the status bar of the editor window (the cursor's place and
    // "(Modified)" or "(Saved)") lies in it. Main thread.
    static QRect statusArea(QuorShell *shell)
    {
        QWidget *bar = shell->infoStatusBar();
        return QRect(bar->mapTo(shell, QPoint(0, 0)), bar->size());
    }

private:
    QTemporaryDir dir;
    QString home;
    QString root;
};

} // namespace e2e

#endif
