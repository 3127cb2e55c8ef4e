#include "tree/fileops.h"

#include "common/prompter.h"
#include "common/waitcursor.h"
#include "common/windowlist.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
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
    const QByteArray name = QFile::encodeName(withoutTrailingSlash(path));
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
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

// rename(2) that never replaces an entry which appeared after the caller
// looked; falls back to a plain rename where the file system cannot do that.
bool renameWithoutReplacing(const QString &from, const QString &to)
{
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE)
        == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    if (entryExists(to))
        return false;
    return ::rename(source.constData(), target.constData()) == 0;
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
    return ::unlink(QFile::encodeName(withoutTrailingSlash(path)).constData()) == 0;
}

bool removeDirectory(const QString &path, const QString &shownName)
{
    // Following a link here would empty the folder it points to.
    if (isSymbolicLink(path))
        return removeFile(path, shownName);
    if (!isRealDirectory(path))
        return false;
    const QString absolute = absoluteClean(path);
    if (::rmdir(QFile::encodeName(absolute).constData()) == 0)
        return true;
    const int answer = messageBox(
            nullptr, Prompter::Warning, QStringLiteral("Directory Not Empty"),
            QStringLiteral("This directory is not empty and deleting it will delete\nall of "
                           "it's contents as well.  Continue?"),
            {QStringLiteral("Delete"), QStringLiteral("Cancel")}, 1, 1);
    if (answer != 0)
        return false;
    return removeDirectoryTree(QDir(absolute));
}

bool removeDirectoryTree(const QDir &folder)
{
    const QString root = absoluteClean(folder.absolutePath());
    if (!isRealDirectory(root))
        return false;
    // QDir::System is what lists dangling links (and pipes, sockets and
    // devices, which are sorted out below by their own type).
    const QStringList names = QDir(root).entryList(QDir::AllEntries | QDir::Hidden | QDir::System
                                                           | QDir::NoDotAndDotDot,
                                                   QDir::DirsFirst | QDir::Name);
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
            if (!removeDirectoryTree(QDir(entry)))
                return false;
        } else if (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode)) {
            if (::unlink(QFile::encodeName(entry).constData()) != 0)
                return false;
        }
        // Anything else is left where it is; the folder then stays too.
    }
    return ::rmdir(QFile::encodeName(root).constData()) == 0;
}

bool importFile(const QString &targetFolder, QString &newPath)
{
    if (!QFileInfo(targetFolder).isDir())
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
            = targetFolder + QLatin1Char('/') + QFileInfo(withoutTrailingSlash(chosen)).fileName();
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
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    // Created new: an entry of that name, a dangling link included, is never
    // written through, and what is removed after a failure is our own file.
    QFile out(destination);
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return false;

    const qint64 size = in.size();
    const qint64 block = qMin(size, copyBlockSize);
    QByteArray buffer(block + 1, '\0');
    bool ok = true;
    qint64 copied = 0;
    while (copied < size) {
        const qint64 got = in.read(buffer.data(), qMin(block, size - copied));
        // Nothing more before the size was reached: the file shrank, and a
        // copy of part of it is no copy.
        if (got <= 0) {
            ok = false;
            break;
        }
        if (out.write(buffer.constData(), got) != got) {
            ok = false;
            break;
        }
        copied += got;
    }
    if (ok && !out.flush())
        ok = false;
    out.close();
    if (out.error() != QFileDevice::NoError)
        ok = false;
    in.close();
    if (!ok)
        out.remove();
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
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        criticalBox(nullptr, QStringLiteral("Create Failed"),
                    QStringLiteral("Failed to create the file."));
        return false;
    }
    file.close();
    return true;
}

bool createDirectory(const QString &folder, const QString &name)
{
    const QString path = folder + QLatin1Char('/') + name;
    if (QFileInfo(path).isDir()) {
        criticalBox(nullptr, QStringLiteral("Directory Exists"),
                    QStringLiteral("A directory with that name already exists."));
        return false;
    }
    return ::mkdir(QFile::encodeName(path).constData(), 0777) == 0;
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
    QString folder = targetIsFolder ? targetPath : QFileInfo(targetPath).path();
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

QString moveDestination(const QString &sourcePath, const QString &destinationFolder)
{
    QString destination = destinationFolder;
    if (!destination.endsWith(QLatin1Char('/')))
        destination += QLatin1Char('/');
    return destination + QFileInfo(withoutTrailingSlash(sourcePath)).fileName();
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
            ? ::rename(QFile::encodeName(withoutTrailingSlash(sourcePath)).constData(),
                       QFile::encodeName(destination).constData())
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
