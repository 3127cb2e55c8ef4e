#include "tree/fileops.h"

#include "common/encoding.h"
#include "common/filesys.h"
#include "common/prompter.h"
#include "common/waitcursor.h"
#include "common/windowlist.h"

#include <QByteArray>
#include <QStringList>

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString emptyString()
{
    return QString(QLatin1String(""));
}

// The path without trailing "/" (except for "/" itself), so that lstat sees
// a link as a link and not the folder behind it.
QString withoutTrailingSlash(const QString &path)
{
    QString bare = path;
    while (bare.size() > 1 && bare.endsWith(QLatin1Char('/')))
        bare.chop(1);
    return bare;
}

// lstat(2); errno stays as lstat left it.
bool statEntry(const QString &path, struct stat *st)
{
    const QByteArray name = toBytes(withoutTrailingSlash(path));
    return ::lstat(name.constData(), st) == 0;
}

// True when anything has that name, a dangling link included.
bool entryExists(const QString &path)
{
    struct stat st;
    return statEntry(path, &st);
}

bool isSymbolicLink(const QString &path)
{
    struct stat st;
    return statEntry(path, &st) && S_ISLNK(st.st_mode);
}

// A folder itself, not a link to one.
bool isRealDirectory(const QString &path)
{
    struct stat st;
    return statEntry(path, &st) && S_ISDIR(st.st_mode);
}

QString absoluteClean(const QString &path)
{
    return absolutePath(path);
}

// The last part of a path.
QString lastPart(const QString &path)
{
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

const qint64 copyBlockSize = 51200;

} // namespace

bool removeFile(const QString &path, const QString &shownName)
{
    // A link to a folder is a file here: the link is what goes.
    if (isRealDirectory(path))
        return false;
    const QString shown = shownName.isEmpty() ? path : shownName;
    const int answer
            = messageBox(nullptr, Prompter::Information, QStringLiteral("Confirm File Delete"),
                         QStringLiteral("Deleting the file ") + shown
                                 + QStringLiteral(" cannot be undone.  Delete the file?"),
                         {QStringLiteral("Delete"), QStringLiteral("Cancel")}, 1, -1);
    if (answer != 0)
        return false;
    return ::unlink(toBytes(withoutTrailingSlash(path)).constData()) == 0;
}

bool removeDirectory(const QString &path, const QString &shownName)
{
    // Following a link here would empty the folder it points to.
    if (isSymbolicLink(path))
        return removeFile(path, shownName);
    if (!isRealDirectory(path))
        return false;
    const QString absolute = absoluteClean(path);
    if (::rmdir(toBytes(absolute).constData()) == 0)
        return true;
    const int answer = messageBox(
            nullptr, Prompter::Warning, QStringLiteral("Directory Not Empty"),
            QStringLiteral("This directory is not empty and deleting it will delete\nall of "
                           "it's contents as well.  Continue?"),
            {QStringLiteral("Delete"), QStringLiteral("Cancel")}, 1, 1);
    if (answer != 0)
        return false;
    return removeDirectoryTree(absolute);
}

bool removeDirectoryTree(const QString &folder)
{
    const QString root = absoluteClean(folder);
    if (!isRealDirectory(root))
        return false;
    // Every entry, hidden ones and dangling links included (pipes, sockets
    // and devices are sorted out below by their own type).
    bool listed = false;
    QStringList names = directoryNames(root, &listed);
    if (!listed)
        return false;
    names.sort();
    const QString prefix = root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/');
    for (const QString &name : names) {
        const QString entry = prefix + name;
        struct stat st;
        if (!statEntry(entry, &st)) {
            if (errno == ENOENT)
                continue; // gone meanwhile
            return false;
        }
        if (S_ISDIR(st.st_mode)) {
            if (!removeDirectoryTree(entry))
                return false;
        } else if (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode)) {
            if (::unlink(toBytes(entry).constData()) != 0)
                return false;
        }
        // Anything else is left where it is; the folder then stays too.
    }
    return ::rmdir(toBytes(root).constData()) == 0;
}

bool importFile(const QString &targetFolder, QString &newPath)
{
    if (!isDirectory(targetFolder))
        return false;
    // The wait cursor over the main window while the file chooser is set up
    // and shown.
    WaitCursor wait({navigatorWindow()});
    newPath = emptyString();
    const QString chosen = getOpenFileName(nullptr, targetFolder + QLatin1Char('/'));
    wait.restore();
    if (chosen.isEmpty())
        return false;

    const QString destination
            = targetFolder + QLatin1Char('/') + lastPart(withoutTrailingSlash(chosen));
    if (entryExists(destination)) {
        criticalBox(nullptr, QStringLiteral("Import Failed"),
                    QStringLiteral("A file by that name already exists in this directory."));
        newPath = emptyString();
        return false;
    }
    if (!copyFile(chosen, destination)) {
        criticalBox(nullptr, QStringLiteral("Import Failed"), QStringLiteral("Import failed."));
        newPath = emptyString();
        return false;
    }
    newPath = absoluteClean(destination);
    return true;
}

bool copyFile(const QString &source, const QString &destination)
{
    const int in = ::open(toBytes(source).constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return false;
    struct stat info;
    if (::fstat(in, &info) != 0 || S_ISDIR(info.st_mode)) {
        ::close(in);
        return false;
    }
    // Created new: an entry of that name, a dangling link included, is never
    // written through, and what is removed after a failure is our own file.
    const QByteArray target = toBytes(destination);
    const int out = ::open(target.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (out < 0) {
        ::close(in);
        return false;
    }

    const qint64 size = qint64(info.st_size);
    QByteArray buffer(qMax<qint64>(1, qMin(size, copyBlockSize)), '\0');
    bool ok = true;
    qint64 copied = 0;
    while (ok && copied < size) {
        const ssize_t got
                = ::read(in, buffer.data(), size_t(qMin<qint64>(buffer.size(), size - copied)));
        if (got < 0 && errno == EINTR)
            continue;
        // Nothing more before the size was reached: the file shrank, and a
        // copy of part of it is no copy.
        if (got <= 0) {
            ok = false;
            break;
        }
        if (!writeAll(out, buffer.constData(), got))
            ok = false;
        copied += got;
    }
    if (::close(out) != 0)
        ok = false;
    ::close(in);
    if (!ok)
        ::unlink(target.constData());
    return ok;
}

bool createFile(const QString &folder, const QString &name)
{
    const QString path = folder + QLatin1Char('/') + name;
    if (entryExists(path)) {
        criticalBox(nullptr, QStringLiteral("File Exists"),
                    QStringLiteral("A file with that name already exists."));
        return false;
    }
    if (writeNewFile(path, QByteArray()) != NewFile::Written) {
        criticalBox(nullptr, QStringLiteral("Create Failed"),
                    QStringLiteral("Failed to create the file."));
        return false;
    }
    return true;
}

bool createDirectory(const QString &folder, const QString &name)
{
    const QString path = folder + QLatin1Char('/') + name;
    if (isDirectory(path)) {
        criticalBox(nullptr, QStringLiteral("Directory Exists"),
                    QStringLiteral("A directory with that name already exists."));
        return false;
    }
    return ::mkdir(toBytes(path).constData(), 0777) == 0;
}

bool renameEntry(const QString &fullPath, const QString &newName)
{
    const QString path = withoutTrailingSlash(fullPath);
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const QString newPath = slash >= 0 ? path.left(slash) + QLatin1Char('/') + newName : newName;
    if (newPath == path)
        return true;
    if (newName.isNull())
        return false;
    if (entryExists(newPath)) {
        criticalBox(nullptr, QStringLiteral("File Exists"),
                    QStringLiteral("Specified file already exists."));
        return false;
    }
    return renameWithoutReplacing(path, newPath);
}

QString dropDestinationFolder(const QString &targetPath, bool targetIsFolder)
{
    QString folder = targetPath;
    if (!targetIsFolder) {
        const qsizetype slash = targetPath.lastIndexOf(QLatin1Char('/'));
        folder = slash > 0   ? targetPath.left(slash)
                : slash == 0 ? QStringLiteral("/")
                             : QStringLiteral(".");
    }
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

QString moveDestination(const QString &sourcePath, const QString &destinationFolder)
{
    QString destination = destinationFolder;
    if (!destination.endsWith(QLatin1Char('/')))
        destination += QLatin1Char('/');
    return destination + lastPart(withoutTrailingSlash(sourcePath));
}

MoveResult moveEntryInto(const QString &sourcePath, const QString &destinationFolder)
{
    const QString destination = moveDestination(sourcePath, destinationFolder);
    if (absoluteClean(sourcePath) == absoluteClean(destination))
        return MoveResult::SamePlace;

    bool replacing = false;
    if (entryExists(destination)) {
        const int answer = messageBox(
                nullptr, Prompter::Warning, QStringLiteral("File Exists"),
                QStringLiteral("The file ") + destination
                        + QStringLiteral(" already exists.\nDo you wish to replace this file?."),
                {QStringLiteral("Replace"), QStringLiteral("Cancel")}, 0, 1);
        if (answer != 0)
            return MoveResult::Declined;
        replacing = true;
    }

    // Replacing is meant here, which QFile::rename refuses; without the
    // user's word nothing that turned up meanwhile is replaced.
    const bool moved = replacing
            ? ::rename(toBytes(withoutTrailingSlash(sourcePath)).constData(),
                       toBytes(destination).constData())
                    == 0
            : renameWithoutReplacing(withoutTrailingSlash(sourcePath), destination);
    if (!moved) {
        criticalBox(nullptr, QStringLiteral("Error"),
                    QStringLiteral("Cannot move the file ") + sourcePath
                            + QStringLiteral("\nPremission denied."));
        return MoveResult::Failed;
    }
    return replacing ? MoveResult::Replaced : MoveResult::Moved;
}
