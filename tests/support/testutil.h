// Small helpers shared by the tests: files read and written whole, the output
// of a call caught, HOME pointed at a fresh folder, the event loop run until
// the exit sequence ends it, menus seen as their entries' texts, and the kinds
// of file locks a table of cases runs under.
#ifndef VELMORAND_TESTS_TESTUTIL_H
#define VELMORAND_TESTS_TESTUTIL_H

#include "common/filelock.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>

class QAction;
class QMenu;

// The kinds of file locks the program may meet, by the names that rows of a
// table give them.
struct LockingKind
{
    const char *name;
    FileLocking locking;
};
inline constexpr LockingKind lockings[] = {{"local", FileLocking::Native},
                                           {"nfs", FileLocking::Records},
                                           {"no locks", FileLocking::None}};
// The name of a kind of locks in that table.
const char *lockingName(FileLocking locking);
// The column "locking" (a FileLocking as int) and a row for each kind, named
// by it.
void addLockingRows();

// The whole file; `unreadable` when it cannot be opened.
QByteArray readFile(const QString &path, const QByteArray &unreadable = QByteArray());

// Writes content as the whole file, created or emptied first; false when the
// file cannot be opened or not all of it reaches the file.
bool writeFile(const QString &path, const QByteArray &content);
// The same, and the file gets these permissions afterwards.
bool writeFile(const QString &path, const QByteArray &content, QFile::Permissions permissions);

// What a call writes to file descriptors 1 and 2 (stdio and plain writes
// alike). Both read "<cannot capture>" when no place to catch them exists.
struct CapturedOutput
{
    QByteArray out;
    QByteArray err;
};
CapturedOutput captureOutput(const std::function<void()> &call);
// Only standard output is caught; standard error goes where it went.
QByteArray captureStdout(const std::function<void()> &call);
// Only standard error is caught; standard output goes where it went.
QByteArray captureStderr(const std::function<void()> &call);

// Runs the event loop until something calls QCoreApplication::exit, as the
// exit sequence does; start runs first thing in the loop. A guard ends a loop
// that nothing ends after guardMs, with status 99.
int runUntilExit(const std::function<void()> &start, int guardMs = 10000);

// Permission cases run as the user nobody: this test program runs itself
// again under setpriv for the one test function `function`, with HOME and the
// environment variable `variable` set to folder (the function skips itself
// when the variable is unset, as in an ordinary run). Why that cannot be done
// here (not root, no setpriv), or null when it can; then whether that run
// passed.
const char *cannotRunAsNobody();
bool runTestFunctionAsNobody(const char *function, const char *variable, const QString &folder);

// A fresh temporary folder that is HOME while this lives; HOME is set back to
// what it was when it goes, then the folder is removed.
class TemporaryHome
{
public:
    TemporaryHome();
    ~TemporaryHome();
    TemporaryHome(const TemporaryHome &) = delete;
    TemporaryHome &operator=(const TemporaryHome &) = delete;

    bool isValid() const { return dir.isValid(); }
    QString path() const { return dir.path(); }

private:
    QTemporaryDir dir;
    QByteArray oldHome;
};

// The first entry of the menu with that text, or null.
QAction *menuEntry(const QMenu *menu, const QString &text);
// The texts of the entries, "---" for a separator.
QStringList actionTexts(const QList<QAction *> &entries);

// What the preferences file holds for the tree's default column layout (the
// widths depend on the platform's font).
QByteArray defaultColumnBlock();

#endif
