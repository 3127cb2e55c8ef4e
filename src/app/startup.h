// Start-up of the program: the command-line scan, the module search paths, the
// splash and the whole start-up sequence that main() runs.
#ifndef VELMORAND_APP_STARTUP_H
#define VELMORAND_APP_STARTUP_H

#include <QByteArray>
#include <QList>
#include <QString>

class QWidget;

// What the scan of the command line found.
struct ArgumentScan
{
    QByteArray output; // what the scan prints on standard output, in order
    bool exitNow = false; // "--help" or "--version": exit with status 0
    bool splash = true; // false after "--no-splash"
    QByteArray projectName; // the first argument not beginning with "-"; null for none
};

// Scans the arguments after the program name (toolkit options already taken
// out), in order, as bytes.
ArgumentScan scanArguments(const QList<QByteArray> &arguments);
// The arguments of argv after the program name.
QList<QByteArray> argumentList(int argc, char **argv);

// The search path of the system's modules, ending with ":": MODULEPATH's value
// (moduleEnv, null when unset); unset, the modules folder beside the program
// (programFolder + "/../share/velmorand/modules", left out when programFolder
// is null or it is the configured one), then the configured folder.
QString buildModulePath(const char *moduleEnv, const QString &programFolder = QString());
// The folder of the running program's executable, links resolved; null when
// it cannot be found.
QString runningProgramFolder();
// HOME's value (null when unset) + ".velmorand/modules/:".
QString buildUserModulePath(const char *homeEnv);

// True unless Qt would be left without a display: the xcb platform (the
// default) with neither DISPLAY nor a -display argument.
bool displayAvailable(int argc, char **argv);

// Shows the splash, makes sure it has been painted once, then waits 3000 ms
// without processing events. The caller deletes it.
QWidget *showSplash();

// The whole start-up: returns the program's exit status.
int runVelmorand(int &argc, char **argv);

#endif
