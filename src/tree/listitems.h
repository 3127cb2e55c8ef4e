// The rows of the project tree: ListItem (one file) and ListFolder (a folder,
// the root folder being the one without a parent), plus the pure functions
// that turn file data into column texts, sort keys and pictures.
//
// Rows are made by factories that read the entry first: a path that vanished
// gives no row at all. A row is filled completely before it goes into the
// tree, so that sorting and layout see it whole. Deleting a row deletes the
// rows below it; the tree is told first (ListView::rowAboutToBeDeleted), so
// that no pointer it keeps is left dangling.
#ifndef VELMORAND_TREE_LISTITEMS_H
#define VELMORAND_TREE_LISTITEMS_H

#include <QByteArray>
#include <QList>
#include <QPixmap>
#include <QString>
#include <QTreeWidgetItem>

#include <sys/types.h>

#include <ctime>
#include <memory>

class FileType;
class ListFolder;
class ListView;
class Module;

// The columns of the tree, in index order.
enum TreeColumn {
    NameColumn,
    SizeColumn,
    TypeColumn,
    DateColumn,
    TimeColumn,
    OwnerColumn,
    ReadColumn,
    WriteColumn,
    ExecColumn,
    LinkColumn,
    TreeColumnCount
};

// What one stat(2) and the permission checks say about an entry. Symbolic
// links are followed, as for every column but Link.
struct EntryStatus
{
    bool exists = false;
    bool isDir = false;
    qint64 size = 0;
    timespec modified{};
    timespec changed{}; // st_ctim: every change of mode, owner or contents moves it
    uid_t owner = 0;
    mode_t mode = 0;
    bool readable = false; // the user may read, write, execute it (access(2))
    bool writable = false;
    bool executable = false;
};

// Reads the entry at path (an encoded file name; relative to the folder
// descriptor folder unless that is AT_FDCWD); false when nothing exists there
// (also for a dangling link). Without permissions the three access checks are
// left out (and reported false).
bool readEntryStatus(int folder, const QByteArray &path, EntryStatus &status,
                     bool permissions = true);
bool readEntryStatus(const QByteArray &path, EntryStatus &status);

// 0 the user may write the entry; 1 they may not but its owner-write bit
// (0200) is set; 2 they may not and the bit is clear.
int writeStateFor(bool writable, mode_t mode);

// The picture of a permission column (ReadColumn, WriteColumn or ExecColumn)
// for a row's cached data: the module's picture for a readable or unreadable
// entry, for write state 0, 1 or 2, for an executable or non-executable one.
// A null picture without a module or for another column.
QPixmap permissionPicture(const Module *module, int column, bool readable, int writeState,
                          bool executable);

// The user name of a uid ("" when there is none); looked up once per uid.
QString ownerName(uid_t uid);

// The Size column: "%4d bytes" below 1024 bytes, else the size divided by 1024
// up to three times in single precision, "%4.1f kb", "mb" or "gb".
QString sizeText(qint64 size);
// The Date column: month/day/year, month and day padded to two with blanks
// (" 3/ 7/1999"); the Time column: "HH:MM:SS". Local time.
QString dateText(time_t seconds);
QString timeText(time_t seconds);

// The sort keys: the first character is '0' for a folder, '1' for anything
// else; then for the Size column the size in 15 digits, for the Date column the
// seconds since 1 January 1980 00:00:00 (local time) in 12 digits, clamped at
// 0 for earlier times, and for every other column the column's text.
QString sizeKey(bool isDir, qint64 size);
QString dateKey(bool isDir, time_t seconds);
QString textKey(bool isDir, const QString &text);
// The number written into a Size or Date key.
qint64 sizeKeyNumber(qint64 size);
qint64 dateKeyNumber(time_t seconds);

// One directory entry as a listing gives it.
struct DirEntry
{
    QString name;
    bool isDir = false;
    bool isLink = false;
};

// What a folder's listing rests on besides the names in it: the folder as
// stat(2) saw it just before it was read, and where each symbolic link in it
// led (a link is listed only while it leads to a folder or a file). While all
// of that stays as it was, a new listing would give the same entries.
struct ListingStamp
{
    enum LinkKind : char { LeadsNowhere, LeadsToFile, LeadsToFolder };
    struct Link
    {
        QByteArray name;
        LinkKind kind;
    };

    dev_t device = 0;
    ino_t inode = 0;
    timespec modified{};
    timespec changed{};
    QList<Link> links;
};

// The entries of a folder that a listing of folders, files and hidden names
// shows: folders, regular files and links to either (no ".", "..", dangling
// links, devices, pipes or sockets), sorted by name with QString's order.
// ok is false when the folder cannot be listed. stamp (when given) receives
// what the listing rests on.
QList<DirEntry> listDirectory(const QString &path, bool *ok, ListingStamp *stamp = nullptr);

// Whether the folder at path (encoded) is the same folder with the same
// modification and change times as in stamp, and each of its links still
// leads where it did: one stat(2), and one more per link.
bool listingStillHolds(const QByteArray &path, const ListingStamp &stamp);

// Whether a listing whose folder had these times, taken at now, may be
// trusted while the times stay: both lie far enough in the past that no later
// change of the folder can be given the same time again, whatever the
// granularity of the file system's clock.
bool isListingConfirmed(const ListingStamp &stamp, const timespec &now);

// One row for a file.
class ListItem : public QTreeWidgetItem
{
public:
    enum { FileRowType = QTreeWidgetItem::UserType + 1, FolderRowType };

    // A filled row for the entry at path inside parent (null for a row
    // without parent), not yet in the tree. Null, after "<path> does not
    // exist" on standard output, when nothing exists at path.
    static ListItem *create(ListView *view, ListFolder *parent, const QString &path);
    ~ListItem() override;

    // The row as a ListItem or ListFolder; null for other rows (and null).
    static ListItem *fromRow(QTreeWidgetItem *row);
    static ListFolder *folderFromRow(QTreeWidgetItem *row);

    // Re-reads the entry's data; true when it changed and the columns were
    // rewritten. Only a newer modification time counts, and the size does not.
    bool refreshInfo();
    // The same with the entry's name looked up in the open folder descriptor
    // folder (the row's own folder), which saves the walk of the whole path.
    bool refreshInfoIn(int folder);

    // The text of the Name column.
    QString name() const { return texts[NameColumn]; }
    // The folder rows' names from the root down to this row's folder, each
    // followed by "/" ("proj/src/"); "" for the root.
    QString relativeDir() const;
    // relativeDir() and name(): the path below the folder holding the root.
    QString relativePath() const;
    // The tree's rootParent() and relativeDir(): the entry's folder, ending
    // in "/".
    QString dirPath() const;
    // dirPath() and name(): the entry's absolute path.
    QString fullPath() const;
    // The path the row was made with; the file-type lookup uses it.
    QString path() const { return entryPath; }

    bool isFolder() const { return type() == FolderRowType; }
    ListView *listView() const { return view; }
    // The row of the folder holding the entry; null for the root.
    ListFolder *parentFolder() const { return folder; }
    FileType *fileType() const { return entryType; }
    // The cached data (as last shown).
    bool isReadable() const { return readable; }
    int writeState() const { return writeStateValue; }
    bool isExecutable() const { return executable; }
    QPixmap picture() const { return namePicture; }
    // The row's height in pixels.
    int rowHeight() const { return height; }

    // The sort key of a column, from the entry's data read in the tree's
    // current sort pass (one stat per row and pass).
    QString key(int column) const;
    // Whether this row sorts before other by the keys of column (ascending).
    bool sortsBefore(const QTreeWidgetItem &other, int column) const;
    bool operator<(const QTreeWidgetItem &other) const override;

    QVariant data(int column, int role) const override;
    void setData(int column, int role, const QVariant &value) override;

protected:
    // Where an entry is read: its name in an open folder descriptor, or (with
    // AT_FDCWD) its whole path; and whether it is a link (-1: not known).
    struct Location
    {
        int folder;
        QByteArray path;
        int isLink;
    };

    // Where the entry at path is read when no open folder is at hand.
    static Location pathLocation(const QString &path);
    // Reads the status of the entry at location; false, after saying on
    // standard output that path does not exist, when it cannot be read.
    static bool readStatusOrReport(const QString &path, const Location &location,
                                   EntryStatus &status);

    ListItem(ListView *view, ListFolder *parent, const QString &path, int type);
    // Names the row and shows the data read from the entry.
    void fill(const EntryStatus &status, const Location &location);
    // The row for the entry at location; see create().
    static ListItem *createAt(ListView *view, ListFolder *parent, const QString &path,
                              const Location &location);
    // The row's height from its Name picture (its height + 4) or the tree's
    // row height for text.
    void fixHeight();

private:
    Q_DISABLE_COPY(ListItem)

    // Rewrites the columns from status; the cache must already hold it.
    void showStatus(const EntryStatus &status, const Location &location);
    // The data the sort keys use, read afresh once per sort pass.
    void readSortData() const;

    // The small fields last, together: rows are many.
    ListView *view;
    ListFolder *folder;
    FileType *entryType = nullptr;
    timespec modified{};
    timespec statusChanged{}; // ctime of the last read: unchanged means nothing changed
    QString entryPath;
    QString texts[TreeColumnCount];
    QPixmap namePicture;
    mutable quint64 sortPass = 0;
    mutable qint64 sortSize = 0;
    mutable time_t sortTime = 0;
    uid_t owner = 0;
    int writeStateValue = 0;
    int height = 0;
    bool hasModified = false;
    bool readable = false;
    bool executable = false;
    mutable bool sortIsDir = false;
};

// One row for a folder.
class ListFolder : public ListItem
{
public:
    // The root row: made for path, put into the tree as its top-level row and
    // opened, which reads its entries. Null when nothing exists at path.
    static ListFolder *createRoot(ListView *view, const QString &path);
    // A closed folder row inside parent, not yet in the tree; null when
    // nothing exists at path.
    static ListFolder *create(ListView *view, ListFolder *parent, const QString &path);

    // Opens or closes the row: the open or closed picture, and on opening the
    // folder's entries, read at the first opening and merged afterwards. A
    // folder that cannot be read opens without reading.
    void setOpen(bool open);
    bool isOpen() const { return opened; }
    bool isPopulated() const { return populated; }

    // Merges a new listing of the folder into its rows: rows of new entries
    // are added, rows of vanished ones deleted, the others kept untouched.
    // A folder whose last listing still holds (listingStillHolds) is not
    // listed again: its rows are what that listing made them.
    void refresh();
    // Forgets what the last listing rested on, so that the next refresh
    // lists the folder again. The tree calls it whenever the folder's rows
    // change other than by a listing.
    void forgetListing() { listing.reset(); }
    // Whether the last listing is kept as one that may be trusted.
    bool hasConfirmedListing() const { return listing != nullptr; }

    // Adds a row for the entry at path (inside this folder) unless the module
    // hides its name (or it is an editor backup); false for a hidden
    // name, true otherwise (also when the entry vanished and no row was made).
    bool addEntry(const QString &path);

    // The first child row whose name is exactly name; null when none.
    ListItem *findChild(const QString &name) const;

    // The open folders at and below this row (the root row itself never),
    // each as relativePath() and "\n", a folder before those inside it, open
    // or not.
    QString openFolderList() const;

private:
    ListFolder(ListView *view, ListFolder *parent, const QString &path);
    static ListFolder *createAt(ListView *view, ListFolder *parent, const QString &path,
                                const Location &location);

    // addEntry for an entry of this folder; the caller has begun a sort pass.
    bool addEntryNamed(const DirEntry &entry);
    // A row for the entry unless its name is hidden; hidden is set for a
    // hidden name. Null when hidden or vanished. folder: this folder's open
    // descriptor, or AT_FDCWD.
    ListItem *makeEntryRow(const DirEntry &entry, int folder, bool *hidden);
    // The path of an entry of this folder.
    QString childPath(const QString &name) const;
    // Lists the folder (counted by the tree); confirmed receives what the
    // listing rests on when it may be trusted later (isListingConfirmed).
    QList<DirEntry> readListing(bool *ok, std::unique_ptr<ListingStamp> &confirmed);
    // Whether the folder has rows of entries (the placeholder is none).
    bool hasEntryRows() const;

    bool populated = false;
    bool opened = false;
    // Set only while the rows are exactly what that listing made them.
    std::unique_ptr<ListingStamp> listing;
};

// The empty row shown while a new entry is being named; tells the tree when
// it goes.
class PlaceholderItem : public QTreeWidgetItem
{
public:
    PlaceholderItem() = default;
    ~PlaceholderItem() override;

    // As high as a row of text, though it has none (an empty row would be
    // only as high as its margins).
    QVariant data(int column, int role) const override;
};

#endif
