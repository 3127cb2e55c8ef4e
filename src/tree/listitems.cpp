/*
 * Reads directory entries from the disk and turns them into the tree's rows: ListItem is a file or
 * folder row holding its own column texts, permission state and sort data, and ListFolder a folder
 * row that lists its folder when first opened and later merges a new listing into its child rows.
 * Each listing can keep a ListingStamp with the folder's device, inode, times and where each of
 * its links led, so a refresh can skip rereading a folder shown not to have changed. Sorting
 * compares a folder flag first, then fixed-width numbers or text, from data read once per sort
 * pass of the view.
 */
#include "tree/listitems.h"

#include "common/globals.h"
#include "common/encoding.h"
#include "common/pathutil.h"
#include "common/pixmaps.h"
#include "common/textutil.h"
#include "common/waitcursor.h"
#include "modules/filetype.h"
#include "modules/module.h"
#include "tree/listview.h"

#include <QApplication>
#include <QHash>
#include <QSize>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <optional>

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// sizeKey and dateKey print these numbers zero-padded to a fixed width; clamping to these bounds
// keeps every key the same length, so comparing key texts orders them as numbers.
const qint64 largestSizeKey = 999999999999999LL; // 15 digits
const qint64 largestDateKey = 999999999999LL; // 12 digits

// Seconds since the epoch of 1 January 1980 00:00:00, local time.
time_t epoch1980()
{
    // Computed once per process by mktime in local time; tm_isdst -1 lets mktime decide whether
    // summer time applies.
    static const time_t value = [] {
        struct tm start = {};
        start.tm_year = 80;
        start.tm_mon = 0;
        start.tm_mday = 1;
        start.tm_isdst = -1;
        return mktime(&start);
    }();
    return value;
}

bool isLater(const timespec &a, const timespec &b)
{
    // Nanoseconds count only when the seconds are equal.
    return a.tv_sec > b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec > b.tv_nsec);
}

// The target of a symbolic link as stored in it; null when path is no link.
QString linkTarget(int folder, const QByteArray &path)
{
    struct stat info;
    if (fstatat(folder, path.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0
        || !S_ISLNK(info.st_mode))
        return QString();
    // Room for at least 255 bytes plus one, whatever st_size reports.
    QByteArray target(qMax<qsizetype>(info.st_size, 255) + 1, '\0');
    for (;;) {
        const ssize_t length
                = readlinkat(folder, path.constData(), target.data(), size_t(target.size()));
        if (length < 0)
            return QString();
        // A result shorter than the buffer is complete; a full buffer may have cut the target, so
        // the buffer doubles (e.g. 256 to 512 bytes) and readlinkat runs again.
        if (length < target.size()) {
            target.truncate(length);
            return fromBytes(target);
        }
        target.resize(target.size() * 2);
    }
}

void reportMissing(const QString &path)
{
    const QByteArray line = toBytes(path) + " does not exist\n";
    writeOut(line);
}

QString joinPath(const QString &folder, const QString &name)
{
    // Avoids a double slash when folder already ends in "/", e.g. "/" and "etc" give "/etc".
    if (folder.endsWith(QLatin1Char('/')))
        return folder + name;
    return folder + QLatin1Char('/') + name;
}

} // namespace

// Follows links (flags 0), so a link shows its target's kind, size and times; false when that
// fails, for a dangling link too, with status left at its defaults.
bool readEntryStatus(int folder, const QByteArray &path, EntryStatus &status, bool permissions)
{
    status = EntryStatus();
    struct stat info;
    if (fstatat(folder, path.constData(), &info, 0) != 0)
        return false;
    status.exists = true;
    status.isDir = S_ISDIR(info.st_mode);
    status.size = qint64(info.st_size);
    status.modified = info.st_mtim;
    status.changed = info.st_ctim;
    status.owner = info.st_uid;
    status.mode = info.st_mode;
    // The access checks are optional so that refreshInfoIn can compare the change time before
    // paying for three faccessat calls.
    if (permissions) {
        status.readable = faccessat(folder, path.constData(), R_OK, 0) == 0;
        status.writable = faccessat(folder, path.constData(), W_OK, 0) == 0;
        status.executable = faccessat(folder, path.constData(), X_OK, 0) == 0;
    }
    return true;
}

bool readEntryStatus(const QByteArray &path, EntryStatus &status)
{
    // AT_FDCWD resolves a relative path against the current directory.
    return readEntryStatus(AT_FDCWD, path, status, true);
}

int writeStateFor(bool writable, mode_t mode)
{
    // 0: writable by this process; 1: owner-write bit set but still not writable here; 2: no
    // owner-write bit. permissionPicture maps these to the three write pictures.
    if (writable)
        return 0;
    return (mode & S_IWUSR) ? 1 : 2;
}

QPixmap permissionPicture(const Module *module, int column, bool readable, int writeState,
                          bool executable)
{
    // Without a module no column gets a picture.
    if (!module)
        return QPixmap();
    switch (column) {
    case ReadColumn:
        return readable ? module->readablePixmap : module->unreadablePixmap;
    case WriteColumn:
        if (writeState == 0)
            return module->writablePixmap;
        return writeState == 1 ? module->ownerWritablePixmap : module->unwritablePixmap;
    case ExecColumn:
        return executable ? module->executablePixmap : module->unexecutablePixmap;
    default:
        return QPixmap();
    }
}

QString ownerName(uid_t uid)
{
    // Every lookup is cached, failures as an empty name, so each uid costs one getpwuid_r search
    // per process.
    static QHash<uid_t, QString> names;
    const auto found = names.constFind(uid);
    if (found != names.constEnd())
        return found.value();
    QString name = QLatin1String("");
    struct passwd entry;
    struct passwd *result = nullptr;
    QByteArray buffer(16384, '\0');
    // Doubles the buffer on ERANGE, up to 1 MiB; any other failure leaves result null and the name
    // empty.
    while (getpwuid_r(uid, &entry, buffer.data(), size_t(buffer.size()), &result) == ERANGE
           && buffer.size() < (1 << 20))
        buffer.resize(buffer.size() * 2);
    if (result && result->pw_name)
        name = fromBytes(QByteArrayView(result->pw_name));
    names.insert(uid, name);
    return name;
}

QString sizeText(qint64 size)
{
    static const char *const units[] = {"kb", "mb", "gb"};
    float value = float(size);
    const char *unit = nullptr;
    for (const char *next : units) {
        // value is divided by 1024 once per unit while it stays 1024 or more, and the last unit
        // reached wins; e.g. 3145728 gives 3072 kb, then 3 mb, shown as " 3.0 mb". Sizes below
        // 1024 print as "%4d bytes".
        if (value / 1024 >= 1) {
            value = value / 1024;
            unit = next;
        }
    }
    if (!unit)
        return QString::asprintf("%4d bytes", int(size));
    return QString::asprintf("%4.1f %s", double(value), unit);
}

QString dateText(time_t seconds)
{
    struct tm local = {};
    localtime_r(&seconds, &local);
    // Month first, then day, then the full year, with month and day padded with spaces to two
    // characters.
    return QString::asprintf("%2d/%2d/%d", local.tm_mon + 1, local.tm_mday, local.tm_year + 1900);
}

QString timeText(time_t seconds)
{
    struct tm local = {};
    localtime_r(&seconds, &local);
    return QString::asprintf("%02d:%02d:%02d", local.tm_hour, local.tm_min, local.tm_sec);
}

qint64 sizeKeyNumber(qint64 size)
{
    // Negative sizes sort as 0, and anything past 15 digits sorts with the largest.
    return qBound<qint64>(0, size, largestSizeKey);
}

qint64 dateKeyNumber(time_t seconds)
{
    // Every time before 1980 sorts as 0, so such rows tie; the offset keeps later times within 12
    // digits.
    return qBound<qint64>(0, qint64(seconds) - qint64(epoch1980()), largestDateKey);
}

QString sizeKey(bool isDir, qint64 size)
{
    // The leading '0' for folders and '1' for files puts folders first in ascending order; e.g. a
    // 2048-byte file gives "1000000000002048".
    return QString::asprintf("%c%015lld", isDir ? '0' : '1', sizeKeyNumber(size));
}

QString dateKey(bool isDir, time_t seconds)
{
    return QString::asprintf("%c%012lld", isDir ? '0' : '1', dateKeyNumber(seconds));
}

QString textKey(bool isDir, const QString &text)
{
    return QLatin1Char(isDir ? '0' : '1') + text;
}

QList<DirEntry> listDirectory(const QString &path, bool *ok, ListingStamp *stamp)
{
    QList<DirEntry> entries;
    // Opened first, so fstat, fdopendir and fstatat all work on this one folder even if its path
    // changes meanwhile.
    const int fd = ::open(toBytes(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    struct stat self;
    // The folder's times are taken before its entries are read: a change
    // made meanwhile moves them past the stamp.
    DIR *dir = fd >= 0 && (!stamp || fstat(fd, &self) == 0) ? fdopendir(fd) : nullptr;
    if (!dir) {
        // fdopendir did not take the descriptor, so it is closed here; once dir exists, closedir
        // closes it.
        if (fd >= 0)
            ::close(fd);
        *ok = false;
        return entries;
    }
    if (stamp) {
        *stamp = ListingStamp();
        stamp->device = self.st_dev;
        stamp->inode = self.st_ino;
        stamp->modified = self.st_mtim;
        stamp->changed = self.st_ctim;
    }
    while (const dirent *entry = readdir(dir)) {
        const char *name = entry->d_name;
        // Skips only "." and ".."; other dot names are kept, and hiding is left to the callers.
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
            continue;
        bool isDir = false;
        bool isLink = entry->d_type == DT_LNK;
        switch (entry->d_type) {
        case DT_DIR:
            isDir = true;
            break;
        case DT_REG:
            break;
        case DT_LNK:
        case DT_UNKNOWN: {
            struct stat info;
            // Without a kind from d_type, fstatat without following decides whether the name is a
            // link; links and unknown entries are then followed to see what they lead to.
            if (entry->d_type == DT_UNKNOWN) {
                if (fstatat(fd, name, &info, AT_SYMLINK_NOFOLLOW) != 0)
                    continue;
                isLink = S_ISLNK(info.st_mode);
            }
            ListingStamp::LinkKind kind = ListingStamp::LeadsNowhere;
            if (fstatat(fd, name, &info, 0) == 0) {
                if (S_ISDIR(info.st_mode))
                    kind = ListingStamp::LeadsToFolder;
                else if (S_ISREG(info.st_mode))
                    kind = ListingStamp::LeadsToFile;
            }
            // Every link is recorded with where it led, dangling ones included, so
            // listingStillHolds notices a target that appears, vanishes or changes kind while the
            // folder's own times stay the same.
            if (isLink && stamp)
                stamp->links.append(ListingStamp::Link{QByteArray(name), kind});
            if (kind == ListingStamp::LeadsNowhere)
                continue; // dangling link, gone, or no folder or file
            isDir = kind == ListingStamp::LeadsToFolder;
            break;
        }
        default:
            continue; // devices, pipes, sockets
        }
        entries.append(DirEntry{fromBytes(QByteArrayView(name)), isDir, isLink});
    }
    closedir(dir);
    // Sorted by name so that ListFolder::refresh can walk entries and rows together in one merge.
    std::sort(entries.begin(), entries.end(),
              [](const DirEntry &a, const DirEntry &b) { return a.name < b.name; });
    *ok = true;
    return entries;
}

namespace {

ListingStamp::LinkKind linkKind(int folder, const QByteArray &name)
{
    struct stat info;
    if (fstatat(folder, name.constData(), &info, 0) != 0)
        return ListingStamp::LeadsNowhere;
    if (S_ISDIR(info.st_mode))
        return ListingStamp::LeadsToFolder;
    // Anything but a folder or regular file, such as a pipe behind a link, counts as leading
    // nowhere, as in listDirectory.
    return S_ISREG(info.st_mode) ? ListingStamp::LeadsToFile : ListingStamp::LeadsNowhere;
}

bool sameTime(const timespec &a, const timespec &b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// How long before a listing the folder's times must lie for the listing to
// be trusted: more than any file system's timestamp granularity (FAT keeps
// modification times in steps of 2 s) and the lag of the kernel's clock.
const time_t listingMarginSeconds = 2;

} // namespace

bool listingStillHolds(const QByteArray &path, const ListingStamp &stamp)
{
    struct stat info;
    // The folder must still be the same inode with exactly the same times; adding, removing or
    // renaming an entry moves its modification and change times.
    if (fstatat(AT_FDCWD, path.constData(), &info, 0) != 0 || info.st_dev != stamp.device
        || info.st_ino != stamp.inode || !sameTime(info.st_mtim, stamp.modified)
        || !sameTime(info.st_ctim, stamp.changed))
        return false;
    // Without links the folder's own status is enough.
    if (stamp.links.isEmpty())
        return true;
    const int folder = ::open(path.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return false;
    bool holds = true;
    for (const ListingStamp::Link &link : stamp.links) {
        // A link's target can change without touching the folder, so each recorded link is
        // followed again and must lead to the same kind.
        if (linkKind(folder, link.name) != link.kind) {
            holds = false;
            break;
        }
    }
    ::close(folder);
    return holds;
}

bool isListingConfirmed(const ListingStamp &stamp, const timespec &now)
{
    // Takes the later of the change and modification times. E.g. latest 100.5 s and now 102.4 s
    // give equal seconds 102 but 0.5 > 0.4, so the listing is not yet confirmed; at 102.6 s it is.
    const timespec latest = isLater(stamp.changed, stamp.modified) ? stamp.changed : stamp.modified;
    // latest + margin <= now
    const time_t seconds = latest.tv_sec + listingMarginSeconds;
    return seconds < now.tv_sec || (seconds == now.tv_sec && latest.tv_nsec <= now.tv_nsec);
}

// ListItem

ListItem::ListItem(ListView *view, ListFolder *parent, const QString &path, int type)
    : QTreeWidgetItem(type)
    , view(view)
    , folder(parent)
    , entryPath(path)
{
    setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
}

ListItem::~ListItem()
{
    // Rows below a deleted row are detached from the tree before they go; the
    // tree has forgotten them with the row above.
    if (treeWidget() && view)
        view->rowAboutToBeDeleted(this);
}

ListItem::Location ListItem::pathLocation(const QString &path)
{
    // No folder descriptor, so the path is resolved as given; isLink -1 means not known, which
    // showStatus checks through linkTarget.
    return Location{AT_FDCWD, toBytes(path), -1};
}

bool ListItem::readStatusOrReport(const QString &path, const Location &location,
                                  EntryStatus &status)
{
    if (readEntryStatus(location.folder, location.path, status))
        return true;
    reportMissing(path);
    return false;
}

ListItem *ListItem::create(ListView *view, ListFolder *parent, const QString &path)
{
    return createAt(view, parent, path, pathLocation(path));
}

ListItem *ListItem::createAt(ListView *view, ListFolder *parent, const QString &path,
                             const Location &location)
{
    EntryStatus status;
    // A missing entry is reported and yields no row, so callers must handle null.
    if (!readStatusOrReport(path, location, status))
        return nullptr;
    auto *item = new ListItem(view, parent, path, FileRowType);
    item->fill(status, location);
    item->fixHeight();
    return item;
}

ListItem *ListItem::fromRow(QTreeWidgetItem *row)
{
    // Placeholder rows and rows of any other type give null, so the cast is only made on rows
    // built as ListItem.
    if (row && (row->type() == FileRowType || row->type() == FolderRowType))
        return static_cast<ListItem *>(row);
    return nullptr;
}

ListFolder *ListItem::folderFromRow(QTreeWidgetItem *row)
{
    if (row && row->type() == FolderRowType)
        return static_cast<ListFolder *>(row);
    return nullptr;
}

void ListItem::fill(const EntryStatus &status, const Location &location)
{
    // The name is whatever follows the last slash of the path given at creation.
    texts[NameColumn] = entryPath.mid(entryPath.lastIndexOf(QLatin1Char('/')) + 1);
    hasModified = true;
    modified = status.modified;
    statusChanged = status.changed;
    readable = status.readable;
    writeStateValue = writeStateFor(status.writable, status.mode);
    executable = status.executable;
    owner = status.owner;
    showStatus(status, location);
    // The sort data of this pass is what was just read.
    sortPass = view ? view->sortPass() : 0;
    sortIsDir = status.isDir;
    sortSize = status.size;
    sortTime = status.modified.tv_sec;
}

void ListItem::fixHeight()
{
    // A row with a name picture is 4 pixels taller than the picture; others take the view's text
    // row height, or 0 without a view.
    height = !namePicture.isNull() ? namePicture.height() + 4 : (view ? view->textRowHeight() : 0);
}

bool ListItem::refreshInfo()
{
    return refreshInfoIn(AT_FDCWD);
}

bool ListItem::refreshInfoIn(int folder)
{
    // With a folder descriptor only the name is looked up in it; otherwise the whole path is
    // resolved from the current directory.
    const QByteArray path = toBytes(folder == AT_FDCWD ? fullPath() : name());
    EntryStatus status;
    // A vanished entry is left to its folder's next refresh.
    if (!readEntryStatus(folder, path, status, false))
        return false;
    // Permissions, owner and times all move the status-change time: while it
    // stands still, nothing the row shows can have changed.
    if (hasModified && status.changed.tv_sec == statusChanged.tv_sec
        && status.changed.tv_nsec == statusChanged.tv_nsec)
        return false;
    statusChanged = status.changed;
    status.readable = faccessat(folder, path.constData(), R_OK, 0) == 0;
    status.writable = faccessat(folder, path.constData(), W_OK, 0) == 0;
    status.executable = faccessat(folder, path.constData(), X_OK, 0) == 0;
    const int newWriteState = writeStateFor(status.writable, status.mode);
    // The modification time counts only when it moved forward.
    const bool changed = !hasModified || isLater(status.modified, modified)
            || status.readable != readable || newWriteState != writeStateValue
            || status.executable != executable || status.owner != owner;
    if (!changed)
        return false;
    hasModified = true;
    modified = status.modified;
    readable = status.readable;
    writeStateValue = newWriteState;
    executable = status.executable;
    owner = status.owner;
    showStatus(status, Location{folder, path, -1});
    // Only file rows recompute their height here, as their type picture may have changed.
    if (!status.isDir)
        fixHeight();
    // The view is told only while the row sits in a tree.
    if (treeWidget())
        emitDataChanged();
    return true;
}

void ListItem::showStatus(const EntryStatus &status, const Location &location)
{
    Module *module = view ? view->rootModule() : nullptr;
    // The entry was just read: its kind and access are known.
    entryType = module ? module->fileType(texts[NameColumn], status.isDir, status.executable)
                       : nullptr;
    if (!status.isDir) {
        // A file that lost its type, or whose new type has no picture, shows
        // none: what an earlier type put there would be wrong now.
        texts[TypeColumn].clear();
        namePicture = QPixmap();
    }
    if (entryType) {
        const QString typeName = entryType->name();
        // The "<executable>" type shows as "Executable"; the directory type gets no type picture
        // here, as folder rows take theirs in setOpen.
        texts[TypeColumn] = typeName == QLatin1String("<executable>") ? QStringLiteral("Executable")
                                                                      : typeName;
        if (typeName != str.directoryType && pixmaps) {
            if (const QPixmap *registered = pixmaps->lookup(typeName)) {
                if (!registered->isNull())
                    namePicture = *registered;
            }
        }
    }
    texts[SizeColumn] = sizeText(status.size);
    texts[OwnerColumn] = ownerName(owner);
    // Both 1 and -1 ask linkTarget, which gives null for a non-link, and the Link column then
    // keeps its text.
    if (location.isLink != 0) {
        const QString target = linkTarget(location.folder, location.path);
        if (!target.isNull())
            texts[LinkColumn] = target;
    }
    // Date and time come from the stored modified time rather than from status; fill and
    // refreshInfoIn set it before calling.
    texts[DateColumn] = dateText(modified.tv_sec);
    texts[TimeColumn] = timeText(modified.tv_sec);
}

QString ListItem::relativeDir() const
{
    QString dir;
    // Walks up the folder chain, prepending each name, so the root's own name comes first; e.g. a
    // row in "tree" under root "src" gives "src/tree/".
    for (const ListItem *up = folder; up; up = up->folder)
        dir.prepend(up->name() + QLatin1Char('/'));
    return dir;
}

QString ListItem::relativePath() const
{
    return relativeDir() + name();
}

QString ListItem::dirPath() const
{
    return (view ? view->rootParent() : QString()) + relativeDir();
}

QString ListItem::fullPath() const
{
    return dirPath() + name();
}

void ListItem::readSortData() const
{
    const quint64 pass = view ? view->sortPass() : 0;
    // Reads once per sort pass; pass 0 (no view, or no pass begun) rereads every time.
    if (sortPass == pass && pass != 0)
        return;
    sortPass = pass;
    struct stat info;
    // stat follows links; a failed stat sorts the row as a file of size 0 and time 0.
    if (stat(toBytes(fullPath()).constData(), &info) == 0) {
        sortIsDir = S_ISDIR(info.st_mode);
        sortSize = qint64(info.st_size);
        sortTime = info.st_mtim.tv_sec;
    } else {
        sortIsDir = false;
        sortSize = 0;
        sortTime = 0;
    }
}

QString ListItem::key(int column) const
{
    readSortData();
    switch (column) {
    case SizeColumn:
        return sizeKey(sortIsDir, sortSize);
    case DateColumn:
        return dateKey(sortIsDir, sortTime);
    default:
        // Columns outside the row's own texts fall back to QTreeWidgetItem::text.
        return textKey(sortIsDir,
                       column >= 0 && column < TreeColumnCount ? texts[column] : text(column));
    }
}

bool ListItem::sortsBefore(const QTreeWidgetItem &other, int column) const
{
    const bool isRow = other.type() == FileRowType || other.type() == FolderRowType;
    const auto *row = isRow ? static_cast<const ListItem *>(&other) : nullptr;
    // Rows that are no ListItem compare by plain text.
    if (!row)
        return text(column) < other.text(column);
    // The same order as comparing the key texts: the folder character, then
    // fixed-width numbers or the column text.
    readSortData();
    row->readSortData();
    // A folder row comes before a file row whatever the column.
    if (sortIsDir != row->sortIsDir)
        return sortIsDir;
    switch (column) {
    case SizeColumn:
        return sizeKeyNumber(sortSize) < sizeKeyNumber(row->sortSize);
    case DateColumn:
        return dateKeyNumber(sortTime) < dateKeyNumber(row->sortTime);
    default:
        // false in both directions, so such rows count as equal.
        if (column < 0 || column >= TreeColumnCount)
            return false;
        return texts[column] < row->texts[column];
    }
}

bool ListItem::operator<(const QTreeWidgetItem &other) const
{
    // Uses the tree's sort column while the row is in a tree, else the view's current one, else
    // the Name column.
    const int column = treeWidget() ? treeWidget()->sortColumn()
                                    : (view ? view->sortColumnNow() : NameColumn);
    return sortsBefore(other, column);
}

QVariant ListItem::data(int column, int role) const
{
    // Only the row's own columns come from texts and pictures; others go to the base class.
    if (column < 0 || column >= TreeColumnCount)
        return QTreeWidgetItem::data(column, role);
    switch (role) {
    case Qt::DisplayRole:
        // A name that is not UTF-8 shows its odd bytes as replacement
        // characters; the row keeps the name itself.
        if (texts[column].isEmpty())
            return QVariant();
        return displayText(texts[column]);
    case Qt::EditRole:
        if (texts[column].isEmpty())
            return QVariant();
        return texts[column];
    case Qt::DecorationRole: {
        if (column == NameColumn)
            return namePicture.isNull() ? QVariant() : QVariant(namePicture);
        const QPixmap picture = permissionPicture(view ? view->rootModule() : nullptr, column,
                                                  readable, writeStateValue, executable);
        return picture.isNull() ? QVariant() : QVariant(picture);
    }
    case Qt::SizeHintRole:
        // One height for every cell: the row's.
        return QSize(0, height);
    default:
        return QTreeWidgetItem::data(column, role);
    }
}

void ListItem::setData(int column, int role, const QVariant &value)
{
    if (column >= 0 && column < TreeColumnCount
        && (role == Qt::DisplayRole || role == Qt::EditRole)) {
        texts[column] = value.toString();
        // A row renamed in place no longer is what its folder's listing made.
        if (column == NameColumn && folder)
            folder->forgetListing();
    } else if (column == NameColumn && role == Qt::DecorationRole) {
        namePicture = value.value<QPixmap>();
    } else {
        QTreeWidgetItem::setData(column, role, value);
        return;
    }
    if (treeWidget())
        emitDataChanged();
}

// ListFolder

ListFolder::ListFolder(ListView *view, ListFolder *parent, const QString &path)
    : ListItem(view, parent, path, FolderRowType)
{
    // Always shows the expand indicator, even before the folder has been listed.
    setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
}

ListFolder *ListFolder::create(ListView *view, ListFolder *parent, const QString &path)
{
    return createAt(view, parent, path, pathLocation(path));
}

ListFolder *ListFolder::createAt(ListView *view, ListFolder *parent, const QString &path,
                                 const Location &location)
{
    EntryStatus status;
    if (!readStatusOrReport(path, location, status))
        return nullptr;
    auto *item = new ListFolder(view, parent, path);
    item->fill(status, location);
    // Closing sets the closed picture and the "Directory" type without reading the folder.
    item->setOpen(false);
    item->fixHeight();
    return item;
}

ListFolder *ListFolder::createRoot(ListView *view, const QString &path)
{
    ListFolder *root = create(view, nullptr, path);
    if (!root)
        return nullptr;
    // The root joins the tree before it opens, so its child rows are inserted under a row already
    // in the tree.
    view->addTopLevelItem(root);
    root->setOpen(true);
    return root;
}

void ListFolder::setOpen(bool open)
{
    // Only an opening reads the disk: a closing, or a new closed row, is quick.
    std::optional<WaitCursor> busy;
    if (open)
        busy.emplace();
    const QByteArray encoded = toBytes(fullPath());
    // An unreadable folder shows the closed picture even when opened, and is not listed.
    const bool canRead = access(encoded.constData(), R_OK) == 0;
    const QPixmap &picture = (canRead && open) ? listView()->openFolderPicture()
                                               : listView()->closedFolderPicture();
    if (!picture.isNull())
        setData(NameColumn, Qt::DecorationRole, picture);
    setData(TypeColumn, Qt::DisplayRole, QStringLiteral("Directory"));
    if (canRead && open) {
        // The first opening lists the folder; later openings go through refresh, which merges.
        if (!populated) {
            populated = true;
            // Old child rows go before the listing is added, and the stamp is dropped until a new
            // one is confirmed.
            listView()->deleteChildRows(this);
            listing.reset();
            bool listed = false;
            std::unique_ptr<ListingStamp> confirmed;
            const QList<DirEntry> entries = readListing(&listed, confirmed);
            if (!listed)
                return;
            listView()->beginSortPass();
            // Entries are read by name in the open folder: no walk of the
            // whole path for each.
            const int folder = ::open(encoded.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
            QList<QTreeWidgetItem *> rows;
            rows.reserve(entries.size());
            for (const DirEntry &entry : entries) {
                bool hidden = false;
                if (ListItem *row = makeEntryRow(entry, folder, &hidden))
                    rows.append(row);
            }
            // When the open failed, makeEntryRow resolves each entry by its full path instead.
            if (folder >= 0)
                ::close(folder);
            listView()->insertRows(this, rows);
            // The stamp is kept only when readListing confirmed it; otherwise the next refresh
            // lists the folder again.
            listing = std::move(confirmed);
        } else {
            refresh();
        }
    }
    opened = open;
    if (treeWidget())
        setExpanded(open);
}

QString ListFolder::childPath(const QString &name) const
{
    return joinPath(fullPath(), name);
}

ListItem *ListFolder::makeEntryRow(const DirEntry &entry, int folder, bool *hidden)
{
    Module *module = listView()->rootModule();
    const QString path = childPath(entry.name);
    // isLink is 1 or 0 here, as the listing knows it.
    const Location location{folder >= 0 ? folder : AT_FDCWD,
                            folder >= 0 ? toBytes(entry.name) : toBytes(path),
                            entry.isLink ? 1 : 0};
    if (entry.isDir) {
        *hidden = module && module->isHiddenDirectory(entry.name);
        return *hidden ? nullptr : ListFolder::createAt(listView(), this, path, location);
    }
    *hidden = (module && module->isHiddenFile(entry.name)) || isBackupName(entry.name);
    return *hidden ? nullptr : ListItem::createAt(listView(), this, path, location);
}

bool ListFolder::addEntryNamed(const DirEntry &entry)
{
    bool hidden = false;
    if (ListItem *row = makeEntryRow(entry, -1, &hidden))
        listView()->insertRows(this, {row});
    // True when the entry is not hidden, even if no row was made because its status could not be
    // read.
    return !hidden;
}

bool ListFolder::addEntry(const QString &path)
{
    listView()->beginSortPass();
    const QByteArray encoded = toBytes(path);
    struct stat info;
    // stat follows a link to find the kind; lstat tells whether the name itself is a link.
    const bool isDir = ::stat(encoded.constData(), &info) == 0 && S_ISDIR(info.st_mode);
    const bool isLink = ::lstat(encoded.constData(), &info) == 0 && S_ISLNK(info.st_mode);
    return addEntryNamed(DirEntry{path.mid(path.lastIndexOf(QLatin1Char('/')) + 1), isDir, isLink});
}

QList<DirEntry> ListFolder::readListing(bool *ok, std::unique_ptr<ListingStamp> &confirmed)
{
    ListView *view = listView();
    // The clock is read first: the folder's times are compared with a moment
    // before they were taken.
    const timespec now = view->listingTime();
    auto stamp = std::make_unique<ListingStamp>();
    const QList<DirEntry> entries = listDirectory(fullPath(), ok, stamp.get());
    ++view->listings;
    confirmed.reset();
    // A stamp is kept only when the folder's times lie at least the margin before the clock
    // reading, so a change made in the same timestamp step cannot hide behind equal times.
    if (*ok && isListingConfirmed(*stamp, now))
        confirmed = std::move(stamp);
    return entries;
}

bool ListFolder::hasEntryRows() const
{
    for (int i = 0; i < childCount(); ++i) {
        if (fromRow(child(i)))
            return true;
    }
    return false;
}

void ListFolder::refresh()
{
    ListView *view = listView();
    // Nothing that the listing rests on has moved: listing the folder again
    // would give the same entries, and merging them would keep every row.
    // (An open folder without rows would read the same nothing again.)
    if (listing && (opened || hasEntryRows()) && listingStillHolds(toBytes(fullPath()), *listing))
        return;

    // Notes the row below the row at the top of the view; when anything changed, the view returns
    // to it at the end.
    QTreeWidgetItem *top = view->rowAt(0);
    view->notedRow = top ? view->itemBelow(top) : nullptr;

    QList<ListItem *> rows;
    rows.reserve(childCount());
    for (int i = 0; i < childCount(); ++i) {
        if (ListItem *row = fromRow(child(i)))
            rows.append(row);
    }
    // A folder without entry rows is listed from scratch through setOpen.
    if (rows.isEmpty()) {
        view->notedRow = nullptr;
        populated = false;
        setOpen(true);
        return;
    }

    bool listed = false;
    std::unique_ptr<ListingStamp> confirmed;
    const QList<DirEntry> entries = readListing(&listed, confirmed);
    // When the folder cannot be listed, all its rows go and the stamp is dropped.
    if (!listed) {
        view->notedRow = nullptr;
        view->deleteChildRows(this);
        listing.reset();
        return;
    }
    // Rows sorted by name like the entries, so both lists are walked in step.
    std::sort(rows.begin(), rows.end(),
              [](const ListItem *a, const ListItem *b) { return a->name() < b->name(); });

    view->beginSortPass();
    Module *module = view->rootModule();
    bool changed = false;
    qsizetype e = 0;
    qsizetype r = 0;
    QList<ListItem *> gone;
    auto add = [&](const DirEntry &entry) {
        const int before = childCount();
        addEntryNamed(entry);
        // changed is set only when a row was really inserted; hidden or vanished entries add none.
        if (childCount() != before)
            changed = true;
    };
    while (e < entries.size() && r < rows.size()) {
        const DirEntry &entry = entries.at(e);
        // Hidden entries are skipped before matching, so a row whose entry became hidden ends up
        // among the gone rows.
        if (module
            && (entry.isDir ? module->isHiddenDirectory(entry.name)
                            : module->isHiddenFile(entry.name))) {
            ++e;
            continue;
        }
        const QString rowName = rows.at(r)->name();
        if (entry.name == rowName) {
            // An entry that became a folder, or stopped being one, under the
            // same name needs a row of the other kind.
            if (entry.isDir != rows.at(r)->isFolder()) {
                gone.append(rows.at(r));
                add(entry);
            }
            ++e;
            ++r;
        } else if (entry.name < rowName) {
            ++e;
            add(entry);
        } else {
            gone.append(rows.at(r));
            ++r;
        }
    }
    for (; e < entries.size(); ++e)
        add(entries.at(e));
    for (; r < rows.size(); ++r)
        gone.append(rows.at(r));
    // Deleted after the walk: rows is read until then.
    for (ListItem *row : std::as_const(gone)) {
        delete row;
        changed = true;
    }
    // The rows are now what this listing makes them.
    listing = std::move(confirmed);

    if (changed && view->notedRow)
        view->setCurrentRow(view->notedRow);
    view->notedRow = nullptr;
}

ListItem *ListFolder::findChild(const QString &name) const
{
    for (int i = 0; i < childCount(); ++i) {
        ListItem *row = fromRow(child(i));
        if (row && row->name() == name)
            return row;
    }
    return nullptr;
}

QString ListFolder::openFolderList() const
{
    QString list;
    // Lists this folder only when it is open and not the root; subfolders are visited either way,
    // so open folders under closed ones are listed too.
    if (opened && parentFolder())
        list = relativePath() + QLatin1Char('\n');
    for (int i = 0; i < childCount(); ++i) {
        if (const ListFolder *sub = folderFromRow(child(i)))
            list += sub->openFolderList();
    }
    return list;
}

QVariant PlaceholderItem::data(int column, int role) const
{
    // Placeholder rows take the text row height while in a ListView.
    if (role == Qt::SizeHintRole) {
        if (auto *view = qobject_cast<ListView *>(treeWidget()))
            return QSize(0, view->textRowHeight());
    }
    return QTreeWidgetItem::data(column, role);
}

PlaceholderItem::~PlaceholderItem()
{
    // The view hears of the deletion only while the row is still in a ListView.
    if (auto *view = qobject_cast<ListView *>(treeWidget()))
        view->rowAboutToBeDeleted(this);
}
