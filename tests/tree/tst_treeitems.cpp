// The rows of the project tree: column texts and sort keys (tables), the
// directory listing, what a row shows for each kind of entry, the row
// factories, the merge refresh, finding rows and the open-folder list,
// sorting by a header, and the permission columns as seen by a user who is
// not root (a child run of this program under setpriv).
#include "modules/filetype.h"
#include "treefixture.h"

#include <QApplication>
#include <QHeaderView>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

#include <ctime>

using namespace treefixture;

namespace {

// The colour at a picture's centre; 0 for no picture.
QRgb colorOf(const QPixmap &picture)
{
    // A null pixmap gives 0, which no picture can give because the alpha bits are forced on below.
    if (picture.isNull())
        return 0;
    // The alpha byte is set so that the pixel's transparency never changes the value compared
    // against.
    return picture.toImage().pixel(picture.width() / 2, picture.height() / 2) | 0xff000000u;
}

// The child run: "name readable writeState executable" for each entry of
// folder, as this user sees them.
int permissionChild(const char *folder)
{
    // Exits with 2 when the folder cannot be listed and with 3 when an entry's status cannot be
    // read, so the parent's exit-code check fails in both cases.
    bool listed = false;
    const QString path = QFile::decodeName(QByteArray(folder));
    const QList<DirEntry> entries = listDirectory(path, &listed);
    if (!listed)
        return 2;
    for (const DirEntry &entry : entries) {
        EntryStatus status;
        if (!readEntryStatus(QFile::encodeName(path + QLatin1Char('/') + entry.name), status))
            return 3;
        // One line per entry with fields split by single spaces; the parent compares this output
        // byte for byte and later splits it on spaces, so entry names must hold none.
        std::printf("%s %d %d %d\n", QFile::encodeName(entry.name).constData(),
                    int(status.readable), writeStateFor(status.writable, status.mode),
                    int(status.executable));
    }
    return 0;
}

// The status-change time of path (zero when it cannot be read).
timespec changeTime(const QString &path)
{
    // stat follows links; when it fails the caller gets a zero timespec.
    struct stat info;
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return timespec{};
    // st_ctim is the status-change time, which adding, removing or renaming entries in a folder
    // moves along with its modification time.
    return info.st_ctim;
}

timespec secondsLater(timespec time, time_t seconds)
{
    // Only the seconds change and the nanoseconds are kept, so the result is exactly that many
    // seconds past the folder's time.
    time.tv_sec += seconds;
    return time;
}

} // namespace

// Tests of the tree's rows and the helpers behind them; each test makes its entries below root()
// and uses the fixture module for types, hidden names and pictures.
class TestTreeItems : public treefixture::TreeTest
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void sizeTexts_data();
    void sizeTexts();
    void dateTexts_data();
    void dateTexts();
    void sortKeys_data();
    void sortKeys();
    void writeStates_data();
    void writeStates();
    void permissionPictures();
    void permissionsAsAnotherUser();

    void listing();
    void rowsShowTheirEntries();
    void rowsWithoutPicturesAreNotLower();
    void vanishedEntriesGetNoRow();
    void mergeRefresh_data();
    void mergeRefresh();
    void listingConfirmation_data();
    void listingConfirmation();
    void unchangedFolderIsNotListedAgain();
    void linksFollowTheirTargets();
    void folderThatCannotBeListed();
    void entryThatChangedKind();
    void findItem_data();
    void findItem();
    void openFolderLists();
    void sortByHeader();

private:
    // The folder every test lists, always named proj, so rows are found under proj/.
    QString root() const { return dir->path() + QStringLiteral("/proj"); }

    // Loaded fresh in init and deleted in cleanup, so no test sees another's module.
    Module *module = nullptr;
};

void TestTreeItems::init()
{
    openCase(WithPictures);
    module = loadFixtureModule();
    QVERIFY(module);
}

void TestTreeItems::cleanup()
{
    // The module is deleted before the case closes; the tests' trees are local and already gone by
    // then.
    delete module;
    module = nullptr;
    closeCase();
}

void TestTreeItems::sizeTexts_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<QString>("text");
    QTest::newRow("0") << qint64(0) << QStringLiteral("   0 bytes");
    QTest::newRow("1023") << qint64(1023) << QStringLiteral("1023 bytes");
    QTest::newRow("1024") << qint64(1024) << QStringLiteral(" 1.0 kb");
    QTest::newRow("1536") << qint64(1536) << QStringLiteral(" 1.5 kb");
    QTest::newRow("1 mb less a byte") << qint64(1048575) << QStringLiteral("1024.0 kb");
    QTest::newRow("1 mb") << qint64(1048576) << QStringLiteral(" 1.0 mb");
    QTest::newRow("3 gb") << qint64(3000000000) << QStringLiteral(" 2.8 gb");
    QTest::newRow("1 tb stays in gb") << (qint64(1) << 40) << QStringLiteral("1024.0 gb");
}

void TestTreeItems::sizeTexts()
{
    QFETCH(qint64, size);
    QFETCH(QString, text);
    QCOMPARE(sizeText(size), text);
}

// Month and day are padded with a space to two places and the year has four digits; the time is
// zero-padded hours, minutes and seconds.
void TestTreeItems::dateTexts_data()
{
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("time");
    QTest::newRow("7 March 1999") << qint64(920764800) << QStringLiteral(" 3/ 7/1999")
                                  << QStringLiteral("00:00:00");
    QTest::newRow("25 December 2020")
            << qint64(1608901509) << QStringLiteral("12/25/2020") << QStringLiteral("13:05:09");
    QTest::newRow("the epoch") << qint64(0) << QStringLiteral(" 1/ 1/1970")
                               << QStringLiteral("00:00:00");
}

void TestTreeItems::dateTexts()
{
    QFETCH(qint64, seconds);
    QFETCH(QString, date);
    QFETCH(QString, time);
    QCOMPARE(dateText(time_t(seconds)), date);
    QCOMPARE(timeText(time_t(seconds)), time);
}

// A key starts with 0 for a folder and 1 for a file, so folders sort first. The value after it is
// zero-padded to a fixed width, so text order matches number order.
void TestTreeItems::sortKeys_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");
    // Sizes take fifteen digits after the folder flag: 10 bytes gives 1 then 000000000000010, and
    // 3 GiB is 3221225472 bytes.
    QTest::newRow("size of a 10-byte file")
            << sizeKey(false, 10) << QStringLiteral("1000000000000010");
    QTest::newRow("size of a 3 GiB folder")
            << sizeKey(true, qint64(3) << 30) << QStringLiteral("0000003221225472");
    // Dates count seconds from 1 January 1980 (315532800) in twelve digits: 315619200 is 86400
    // seconds, one day, past it.
    QTest::newRow("date of a folder of 2 January 1980")
            << dateKey(true, 315619200) << QStringLiteral("0000000086400");
    // A time before 1980 gives a count of zero instead of a negative one.
    QTest::newRow("date before 1980") << dateKey(false, 0) << QStringLiteral("1000000000000");
    // 1300000000 minus 315532800 leaves 984467200, padded to twelve digits.
    QTest::newRow("date of 2011") << dateKey(false, 1300000000) << QStringLiteral("1000984467200");
    QTest::newRow("text of a file")
            << textKey(false, QStringLiteral("Text")) << QStringLiteral("1Text");
    QTest::newRow("text of a folder")
            << textKey(true, QStringLiteral("src")) << QStringLiteral("0src");
    // Keys of times ten years apart order as the times do.
    QTest::newRow("1985 before 2015")
            << QString::number(dateKey(false, 473385600) < dateKey(false, 1420070400))
            << QStringLiteral("1");
    // The two sizes differ in digit count as numbers, but the padding gives both keys one length,
    // so the text compare still orders them.
    QTest::newRow("2 GiB before 20 GiB")
            << QString::number(sizeKey(false, qint64(2) << 30) < sizeKey(false, qint64(20) << 30))
            << QStringLiteral("1");
}

void TestTreeItems::sortKeys()
{
    QFETCH(QString, key);
    QFETCH(QString, expected);
    QCOMPARE(key, expected);
}

// The state is 0 when the entry is writable. Otherwise it is 1 when the owner-write bit 0200 is
// set and 2 when it is clear, whatever the group and other bits say: 0644 has the bit, 0466 does
// not.
void TestTreeItems::writeStates_data()
{
    QTest::addColumn<bool>("writable");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("state");
    QTest::newRow("writable") << true << 0444 << 0;
    QTest::newRow("owner bit set, not writable") << false << 0644 << 1;
    QTest::newRow("owner bit clear") << false << 0466 << 2;
}

void TestTreeItems::writeStates()
{
    QFETCH(bool, writable);
    QFETCH(int, mode);
    QFETCH(int, state);
    // mode is cast to mode_t because the data column holds a plain int.
    QCOMPARE(writeStateFor(writable, mode_t(mode)), state);
}

void TestTreeItems::permissionPictures()
{
    // The fixture module's pictures, one colour each.
    struct Case
    {
        int column;
        bool readable;
        int writeState;
        bool executable;
        QRgb color;
    };
    // Read has one picture per readable state, Write one per write state 0 to 2, and Exec one per
    // executable state; the Name column gets none from this helper.
    const Case cases[] = {
            {ReadColumn, true, 0, false, 0xff00ff00},  {ReadColumn, false, 0, false, 0xffff0000},
            {WriteColumn, true, 0, false, 0xff008000}, {WriteColumn, true, 1, false, 0xff0000ff},
            {WriteColumn, true, 2, false, 0xff800000}, {ExecColumn, true, 0, true, 0xff00ffff},
            {ExecColumn, true, 0, false, 0xffff00ff},  {NameColumn, true, 0, true, 0},
    };
    for (const Case &c : cases) {
        QCOMPARE(colorOf(permissionPicture(module, c.column, c.readable, c.writeState,
                                           c.executable)),
                 c.color);
    }
    // Without a module there is no picture for any column.
    QVERIFY(permissionPicture(nullptr, ReadColumn, true, 0, true).isNull());
}

void TestTreeItems::permissionsAsAnotherUser()
{
    // The cases chown files to uid 65534, which takes root.
    if (::geteuid() != 0)
        QSKIP("needs root to make files of other owners");
    QTemporaryDir shared;
    // QTemporaryDir makes its folder for its owner only; 0755 lets the child run, under another
    // uid, list it and read the entries' status.
    QVERIFY(::chmod(QFile::encodeName(shared.path()).constData(), 0755) == 0);
    struct Case
    {
        const char *name;
        int mode;
        bool nobodyOwns;
        const char *seen; // readable writeState executable
    };
    // Fields are what uid 65534 sees. a to e belong to root, so the other bits give access and
    // root's owner bit the write state: d-root-0600 cannot be read, yet its state is 1 since
    // root's write bit is set. f and g belong to the child's own uid, so its owner bits apply. The
    // names start a to g so the listing keeps this order.
    const Case cases[] = {
            {"a-root-0644", 0644, false, "1 1 0"}, // owner may write, this user may not
            {"b-root-0444", 0444, false, "1 2 0"}, {"c-root-0666", 0666, false, "1 0 0"},
            {"d-root-0600", 0600, false, "0 1 0"}, {"e-root-0755", 0755, false, "1 1 1"},
            {"f-own-0400", 0400, true, "1 2 0"},   {"g-own-0600", 0600, true, "1 0 0"},
    };
    QByteArray expected;
    for (const Case &c : cases) {
        const QString path = shared.path() + QLatin1Char('/') + QLatin1String(c.name);
        QVERIFY(writeFile(path));
        QVERIFY(::chmod(QFile::encodeName(path).constData(), mode_t(c.mode)) == 0);
        if (c.nobodyOwns)
            QVERIFY(::chown(QFile::encodeName(path).constData(), 65534, 65534) == 0);
        // expected is built in case order, the same order the child lists the entries in.
        expected += QByteArray(c.name) + ' ' + c.seen + '\n';
    }
    QProcess child;
    // setpriv switches to uid and gid 65534 with no extra groups and runs this same binary; main
    // hands --permission-child to permissionChild.
    child.start(QStringLiteral("setpriv"),
                {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                 QStringLiteral("--clear-groups"), QCoreApplication::applicationFilePath(),
                 QStringLiteral("--permission-child"), shared.path()});
    // At most twenty seconds; stderr must stay empty, so the child printed no warnings.
    QVERIFY(child.waitForFinished(20000));
    QCOMPARE(child.readAllStandardError(), QByteArray());
    QCOMPARE(child.exitCode(), 0);
    const QByteArray seen = child.readAllStandardOutput();
    QCOMPARE(seen, expected);

    // The pictures those states choose.
    for (const QByteArray &line : seen.split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() != 4)
            continue;
        const bool readable = fields.at(1) == "1";
        const int writeState = fields.at(2).toInt();
        const bool executable = fields.at(3) == "1";
        // The write and read pictures chosen for the states the other user saw must be the ones
        // permissionPictures found for those states.
        QCOMPARE(colorOf(permissionPicture(module, WriteColumn, readable, writeState, executable)),
                 writeState == 0           ? 0xff008000
                         : writeState == 1 ? 0xff0000ff
                                           : 0xff800000);
        QCOMPARE(colorOf(permissionPicture(module, ReadColumn, readable, writeState, executable)),
                 readable ? 0xff00ff00 : 0xffff0000);
    }
}

void TestTreeItems::listing()
{
    QVERIFY(makeEntries(root(),
                        {QStringLiteral("b.txt"), QStringLiteral("B/"), QStringLiteral(".hidden"),
                         QStringLiteral("a\u00e9"), QStringLiteral("Z")}));
    QVERIFY(QFile::link(QStringLiteral("B"), root() + QStringLiteral("/link-dir")));
    QVERIFY(QFile::link(QStringLiteral("b.txt"), root() + QStringLiteral("/link-file")));
    QVERIFY(QFile::link(QStringLiteral("nowhere"), root() + QStringLiteral("/dangling")));
    // A named pipe, which is neither a file nor a folder.
    QVERIFY(::mkfifo(QFile::encodeName(root() + QStringLiteral("/pipe")).constData(), 0644) == 0);

    bool listed = false;
    // Only entries that are, or lead to, a file or a folder come back: the expected list has
    // neither dangling nor pipe, but keeps .hidden. A / marks isDir, and link-dir gets one through
    // its target.
    const QList<DirEntry> entries = listDirectory(root(), &listed);
    QVERIFY(listed);
    QStringList seen;
    for (const DirEntry &entry : entries)
        seen.append(entry.name + (entry.isDir ? QStringLiteral("/") : QString())
                    + (entry.isLink ? QStringLiteral("@") : QString()));
    // QString's order: upper case before lower case, no locale.
    QCOMPARE(seen,
             (QStringList{QStringLiteral(".hidden"), QStringLiteral("B/"), QStringLiteral("Z"),
                          QStringLiteral("a\u00e9"), QStringLiteral("b.txt"),
                          QStringLiteral("link-dir/@"), QStringLiteral("link-file@")}));

    // Listing a file or a missing path fails and sets listed to false.
    listDirectory(root() + QStringLiteral("/b.txt"), &listed);
    QVERIFY(!listed);
    listDirectory(root() + QStringLiteral("/none"), &listed);
    QVERIFY(!listed);
}

void TestTreeItems::rowsShowTheirEntries()
{
    QVERIFY(makeEntries(root(),
                        {QStringLiteral("t.txt"), QStringLiteral("x.tall"),
                         QStringLiteral("plain.dat"), QStringLiteral("run"),
                         QStringLiteral("sub/")}));
    QVERIFY(::chmod(QFile::encodeName(root() + QStringLiteral("/run")).constData(), 0755) == 0);
    QVERIFY(::chmod(QFile::encodeName(root() + QStringLiteral("/plain.dat")).constData(), 0444)
            == 0);
    QVERIFY(QFile::link(QStringLiteral("t.txt"), root() + QStringLiteral("/link")));
    QVERIFY(QFile::link(QStringLiteral("sub"), root() + QStringLiteral("/sublink")));
    // 3723 seconds is 1 h 2 min 3 s past midnight, giving the time 01:02:03 checked below.
    QVERIFY(setModified(root() + QStringLiteral("/t.txt"), 920764800 + 3723));

    ListView tree(nullptr);
    tree.openRoot(root(), module);
    ListFolder *top = tree.rootFolder();
    QVERIFY(top);
    // Folders come first, the link to a folder among them, then files by name; link leads to a
    // file, so it sits with the files.
    QCOMPARE(childNames(top),
             (QStringList{QStringLiteral("sub"), QStringLiteral("sublink"), QStringLiteral("link"),
                          QStringLiteral("plain.dat"), QStringLiteral("run"),
                          QStringLiteral("t.txt"), QStringLiteral("x.tall")}));
    auto row = [&](const char *name) {
        return tree.findItem(QStringLiteral("proj/") + QLatin1String(name));
    };
    auto colorAt = [](ListItem *item, int column) {
        return colorOf(item->data(column, Qt::DecorationRole).value<QPixmap>());
    };
    // The owner column shows the name that belongs to this process's uid.
    const QString owner = ownerName(::getuid());
    QVERIFY(!owner.isEmpty());

    ListItem *text = row("t.txt");
    QCOMPARE(text->text(TypeColumn), QStringLiteral("Text"));
    QCOMPARE(text->text(SizeColumn), QStringLiteral("   2 bytes"));
    QCOMPARE(text->text(DateColumn), QStringLiteral(" 3/ 7/1999"));
    QCOMPARE(text->text(TimeColumn), QStringLiteral("01:02:03"));
    QCOMPARE(text->text(OwnerColumn), owner);
    QCOMPARE(text->text(LinkColumn), QString());
    QCOMPARE(colorAt(text, NameColumn), 0xff0000ffu);
    // A row is its name picture's height plus 4: 16 for Text here and 24 for Tall. The Exec
    // column's size hint carries the same 20.
    QCOMPARE(text->rowHeight(), 16 + 4);
    QCOMPARE(text->data(ExecColumn, Qt::SizeHintRole).toSize().height(), 20);
    QCOMPARE(colorAt(text, ReadColumn), 0xff00ff00u);
    QCOMPARE(colorAt(text, WriteColumn), 0xff008000u);
    QCOMPARE(colorAt(text, ExecColumn), 0xffff00ffu);
    QCOMPARE(text->fullPath(), root() + QStringLiteral("/t.txt"));
    QCOMPARE(text->dirPath(), root() + QLatin1Char('/'));
    QCOMPARE(text->relativePath(), QStringLiteral("proj/t.txt"));
    QCOMPARE(text->relativeDir(), QStringLiteral("proj/"));

    QCOMPARE(row("x.tall")->rowHeight(), 24 + 4);
    QCOMPARE(row("x.tall")->text(TypeColumn), QStringLiteral("Tall"));

    ListItem *plain = row("plain.dat");
    QCOMPARE(plain->text(TypeColumn), QString());
    QVERIFY(plain->data(NameColumn, Qt::DecorationRole).isNull());
    // With no picture the row takes the tree's text row height, which
    // rowsWithoutPicturesAreNotLower shows equals the tallest picture row.
    QCOMPARE(plain->rowHeight(), tree.textRowHeight());
    // Root writes anything; the owner-write bit is clear but it is writable.
    QCOMPARE(plain->writeState(), 0);

    ListItem *run = row("run");
    QCOMPARE(run->text(TypeColumn), QStringLiteral("Executable"));
    QCOMPARE(colorAt(run, NameColumn), 0xff00a000u);
    QCOMPARE(colorAt(run, ExecColumn), 0xff00ffffu);

    // A file that stops being executable loses that type and its picture
    // at the next refresh, as a new row of it would show.
    QVERIFY(::chmod(QFile::encodeName(root() + QStringLiteral("/run")).constData(), 0644) == 0);
    // refreshInfo works type and picture out again from the new mode, and the row keeps its place.
    QVERIFY(run->refreshInfo());
    QCOMPARE(run->text(TypeColumn), QString());
    QVERIFY(run->data(NameColumn, Qt::DecorationRole).isNull());
    QCOMPARE(run->rowHeight(), tree.textRowHeight());
    QCOMPARE(colorAt(run, ExecColumn), 0xffff00ffu);

    ListItem *link = row("link");
    // The link column shows the link's target text as stored in the link.
    QCOMPARE(link->text(LinkColumn), QStringLiteral("t.txt"));
    // Types go by the name in the folder, not the target's.
    QCOMPARE(link->text(TypeColumn), QString());
    QVERIFY(!link->isFolder());

    ListItem *sublink = row("sublink");
    // sublink leads to a folder, so it is a folder row, with its target in the link column.
    QVERIFY(sublink->isFolder());
    QCOMPARE(sublink->text(LinkColumn), QStringLiteral("sub"));

    ListItem *sub = row("sub");
    QVERIFY(sub->isFolder());
    QCOMPARE(sub->text(TypeColumn), QStringLiteral("Directory"));
    QCOMPARE(colorAt(sub, NameColumn), 0xff808080u); // closed
    // A folder row is 20 high: its 16-pixel picture plus 4.
    QCOMPARE(sub->rowHeight(), 20);
    QCOMPARE(colorAt(top, NameColumn), 0xffc0c0c0u); // open
    QCOMPARE(top->text(NameColumn), QStringLiteral("proj"));
    QCOMPARE(top->relativeDir(), QString());
    QCOMPARE(top->fullPath(), root());
    // Opening the folder swaps in the open picture and expands the row.
    ListItem::folderFromRow(sub)->setOpen(true);
    QCOMPARE(colorAt(sub, NameColumn), 0xffc0c0c0u);
    QVERIFY(sub->isExpanded());
}

void TestTreeItems::rowsWithoutPicturesAreNotLower()
{
    QVERIFY(makeEntries(root(),
                        {QStringLiteral("t.txt"), QStringLiteral("x.tall"),
                         QStringLiteral("plain.dat"), QStringLiteral("sub/")}));
    ListView tree(nullptr);
    tree.openRoot(root(), module);
    tree.resize(600, 300);
    tree.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tree));
    auto shownHeight = [&](const char *name) {
        return tree.visualItemRect(tree.findItem(QStringLiteral("proj/") + QLatin1String(name)))
                .height();
    };
    // Pictures of 16 pixels (Text, the folders) and 24 (Tall): a row without
    // a picture is as high as the tallest row with one.
    QCOMPARE(shownHeight("t.txt"), 16 + 4);
    QCOMPARE(shownHeight("sub"), 16 + 4);
    QCOMPARE(shownHeight("x.tall"), 24 + 4);
    QCOMPARE(shownHeight("plain.dat"), 24 + 4);
    QCOMPARE(tree.textRowHeight(), 24 + 4);
}

void TestTreeItems::vanishedEntriesGetNoRow()
{
    QVERIFY(makeEntries(root(), {QStringLiteral("here.txt")}));
    ListView tree(nullptr);
    tree.openRoot(root(), module);
    const QString gone = root() + QStringLiteral("/gone.txt");
    // The pointer is set non-null first, so !item proves create returned null and did not just
    // leave the variable alone.
    ListItem *item = reinterpret_cast<ListItem *>(1);
    QByteArray said
            = captureStdout([&] { item = ListItem::create(&tree, tree.rootFolder(), gone); });
    QVERIFY(!item);
    QCOMPARE(said, QFile::encodeName(gone) + " does not exist\n");
    ListFolder *folder = reinterpret_cast<ListFolder *>(1);
    said = captureStdout([&] { folder = ListFolder::create(&tree, tree.rootFolder(), gone); });
    QVERIFY(!folder);
    QCOMPARE(said, QFile::encodeName(gone) + " does not exist\n");

    // addEntry: true for a vanished entry (nothing added), false for hidden ones.
    bool added = false;
    said = captureStdout([&] { added = tree.rootFolder()->addEntry(gone); });
    QVERIFY(added);
    QVERIFY(said.contains("does not exist"));
    // These file names are hidden by the fixture module, so addEntry refuses them and returns
    // false.
    for (const char *name : {"x.o", "notes~", ".~ notes", ".~T notes"}) {
        const QString path = root() + QLatin1Char('/') + QLatin1String(name);
        QVERIFY(writeFile(path));
        QVERIFY(!tree.rootFolder()->addEntry(path));
    }
    // A folder named hiddenstuff is refused too, while new.txt is added and sorts after here.txt.
    QVERIFY(QDir().mkdir(root() + QStringLiteral("/hiddenstuff")));
    QVERIFY(!tree.rootFolder()->addEntry(root() + QStringLiteral("/hiddenstuff")));
    QVERIFY(writeFile(root() + QStringLiteral("/new.txt")));
    QVERIFY(tree.rootFolder()->addEntry(root() + QStringLiteral("/new.txt")));
    QCOMPARE(childNames(tree.rootFolder()),
             (QStringList{QStringLiteral("here.txt"), QStringLiteral("new.txt")}));

    // A root that vanished: no rows, and nothing fails later.
    ListView empty(nullptr);
    // A missing root is reported the same way; the view still counts as having a root but holds no
    // root row, and the calls after it must run without failing.
    said = captureStdout([&] { empty.openRoot(root() + QStringLiteral("/nothing"), module); });
    QCOMPARE(said, QFile::encodeName(root() + QStringLiteral("/nothing")) + " does not exist\n");
    QVERIFY(empty.hasRoot());
    QVERIFY(!empty.rootFolder());
    QCOMPARE(empty.openFolderList(), QString());
    empty.openFolders(QStringLiteral("nothing/a\n"));
    empty.refreshView();
    empty.closeRoot();
}

void TestTreeItems::mergeRefresh_data()
{
    // Changes are applied in order. +name makes the entry, and a trailing / makes a folder. -name
    // removes it, and old>new renames it. rows is the root's expected row order afterwards,
    // folders first.
    QTest::addColumn<QStringList>("changes"); // "+name", "-name", "old>new"
    QTest::addColumn<QStringList>("rows");
    const QStringList start{QStringLiteral("sub"), QStringLiteral("a.txt"), QStringLiteral("b.txt"),
                            QStringLiteral("c.txt")};
    QTest::newRow("nothing changed") << QStringList() << start;
    QTest::newRow("added") << QStringList{QStringLiteral("+0.txt"), QStringLiteral("+bb.txt"),
                                          QStringLiteral("+z.txt"), QStringLiteral("+new/")}
                           << QStringList{QStringLiteral("new"),   QStringLiteral("sub"),
                                          QStringLiteral("0.txt"), QStringLiteral("a.txt"),
                                          QStringLiteral("b.txt"), QStringLiteral("bb.txt"),
                                          QStringLiteral("c.txt"), QStringLiteral("z.txt")};
    QTest::newRow("removed") << QStringList{QStringLiteral("-a.txt"), QStringLiteral("-c.txt")}
                             << QStringList{QStringLiteral("sub"), QStringLiteral("b.txt")};
    // B.txt sorts before a.txt, upper case coming first.
    QTest::newRow("renamed") << QStringList{QStringLiteral("b.txt>B.txt")}
                             << QStringList{QStringLiteral("sub"), QStringLiteral("B.txt"),
                                            QStringLiteral("a.txt"), QStringLiteral("c.txt")};
    // x.o, a backup, a .~ file and the folders CVS and hidden1 get no row. The folder .~ dir and
    // x.o.txt do get one, and .~ dir sorts first among the folders.
    QTest::newRow("hidden names and backups stay out")
            << QStringList{QStringLiteral("+x.o"),      QStringLiteral("+a.txt~"),
                           QStringLiteral("+.~ a.txt"), QStringLiteral("+CVS/"),
                           QStringLiteral("+hidden1/"), QStringLiteral("+.~ dir/"),
                           QStringLiteral("+x.o.txt")}
            << QStringList{QStringLiteral(".~ dir"), QStringLiteral("sub"),
                           QStringLiteral("a.txt"),  QStringLiteral("b.txt"),
                           QStringLiteral("c.txt"),  QStringLiteral("x.o.txt")};
    QTest::newRow("all gone") << QStringList{QStringLiteral("-a.txt"), QStringLiteral("-b.txt"),
                                             QStringLiteral("-c.txt"), QStringLiteral("-sub/")}
                              << QStringList();
}

void TestTreeItems::mergeRefresh()
{
    QFETCH(QStringList, changes);
    QFETCH(QStringList, rows);
    QVERIFY(makeEntries(root(),
                        {QStringLiteral("sub/"), QStringLiteral("sub/s.txt"),
                         QStringLiteral("a.txt"), QStringLiteral("b.txt"),
                         QStringLiteral("c.txt")}));
    ListView tree(nullptr);
    // With the hourAhead clock the first listing is already confirmed, as the check below asserts,
    // so an unchanged folder is not read again.
    tree.setListingClock(hourAhead);
    tree.openRoot(root(), module);
    tree.openFolders(QStringLiteral("proj/sub\n"));
    ListFolder *top = tree.rootFolder();
    QVERIFY(top->hasConfirmedListing());
    // Rows before the refresh by name, used below to check that kept rows are the same objects.
    QHash<QString, QTreeWidgetItem *> before;
    for (int i = 0; i < top->childCount(); ++i)
        before.insert(top->child(i)->text(NameColumn), top->child(i));

    for (const QString &change : changes) {
        const QString name = change.mid(1);
        if (change.startsWith(QLatin1Char('+'))) {
            QVERIFY(makeEntries(root(), {name}));
        } else if (change.startsWith(QLatin1Char('-'))) {
            const QString path = root() + QLatin1Char('/') + name;
            // A trailing / removes a folder with its contents.
            QVERIFY(name.endsWith(QLatin1Char('/')) ? QDir(path).removeRecursively()
                                                    : QFile::remove(path));
        } else {
            const QStringList names = change.split(QLatin1Char('>'));
            QVERIFY(QFile::rename(root() + QLatin1Char('/') + names.at(0),
                                  root() + QLatin1Char('/') + names.at(1)));
        }
    }
    // The changes move the folder's times; they are moved on here too, as
    // changes made within the clock tick of the listing may leave them as
    // they were (listingConfirmation covers that case).
    if (!changes.isEmpty())
        QVERIFY(setModified(root(), 1000000000));
    // The count before the refresh; only the difference matters.
    const quint64 listings = tree.listingCount();
    top->refresh();
    // Only a folder that changed is listed again.
    QCOMPARE(tree.listingCount() - listings, changes.isEmpty() ? 0u : 1u);
    QCOMPARE(childNames(top), rows);
    // Rows that stay are the same rows; the open folder stays open with its rows.
    for (int i = 0; i < top->childCount(); ++i) {
        const QString name = top->child(i)->text(NameColumn);
        // Only names present before are compared; new rows have no earlier object.
        if (before.contains(name))
            QCOMPARE(top->child(i), before.value(name));
    }
    // Where sub survives it is still open with its child row, so the merge kept its subtree.
    if (rows.contains(QStringLiteral("sub"))) {
        QCOMPARE(tree.openFolderList(), QStringLiteral("proj/sub\n"));
        QCOMPARE(childNames(tree.findItem(QStringLiteral("proj/sub"))),
                 QStringList{QStringLiteral("s.txt")});
    }
    // A second refresh finds nothing to do, and lists nothing.
    top->refresh();
    QCOMPARE(childNames(top), rows);
    QCOMPARE(tree.listingCount() - listings, changes.isEmpty() ? 0u : 1u);
}

void TestTreeItems::listingConfirmation_data()
{
    QTest::addColumn<qint64>("modifiedNs"); // the folder's times, before the listing
    QTest::addColumn<qint64>("changedNs");
    QTest::addColumn<bool>("confirmed");
    const qint64 second = 1000000000;
    // Offsets in nanoseconds from now for the folder's modification and status-change times. A
    // listing is confirmed only when both lie at least 2 s before now: exactly 2 s is enough and 2
    // s less 1 ns is not. A time ahead of now fails too, however old the other time is.
    QTest::newRow("same moment") << qint64(0) << qint64(0) << false;
    QTest::newRow("1 s before") << -second << -second << false;
    QTest::newRow("just under 2 s before") << -2 * second + 1 << -2 * second + 1 << false;
    QTest::newRow("2 s before") << -2 * second << -2 * second << true;
    QTest::newRow("an hour before") << -3600 * second << -3600 * second << true;
    QTest::newRow("modified long ago, status changed now") << -3600 * second << qint64(0) << false;
    QTest::newRow("status changed long ago, modified now") << qint64(0) << -3600 * second << false;
    QTest::newRow("modified in the future") << 3600 * second << -3600 * second << false;
}

void TestTreeItems::listingConfirmation()
{
    QFETCH(qint64, modifiedNs);
    QFETCH(qint64, changedNs);
    QFETCH(bool, confirmed);
    // A moment that is not on a whole second, so that nanoseconds carry.
    const timespec now{1700000000, 500000000};
    // now is 1700000000.5 s, so an offset of -2 s gives {1699999998, 500000000}. ns stays positive
    // for every offset used, so / and % split it directly.
    auto at = [&now](qint64 offset) {
        const qint64 ns = qint64(now.tv_sec) * 1000000000 + now.tv_nsec + offset;
        return timespec{time_t(ns / 1000000000), long(ns % 1000000000)};
    };
    ListingStamp stamp;
    stamp.modified = at(modifiedNs);
    stamp.changed = at(changedNs);
    QCOMPARE(isListingConfirmed(stamp, now), confirmed);
}

void TestTreeItems::unchangedFolderIsNotListedAgain()
{
    QVERIFY(makeEntries(root(),
                        {QStringLiteral("sub/"), QStringLiteral("sub/s.txt"),
                         QStringLiteral("a.txt"), QStringLiteral("b.txt")}));
    ListView tree(nullptr);
    tree.openRoot(root(), module);
    ListFolder *top = tree.rootFolder();
    quint64 listings = tree.listingCount();
    // Returns the listings since the previous call and starts a new count.
    auto listedSince = [&] {
        const quint64 count = tree.listingCount() - listings;
        listings = tree.listingCount();
        return count;
    };

    // Listed the moment its times were set (a folder just made): a change
    // within the same clock tick would leave the times as they are, so the
    // folder is listed again at every refresh until the times lie behind.
    QVERIFY(!top->hasConfirmedListing());
    top->refresh();
    // Under the default clock the folder made moments ago is still too recent, so even a refresh
    // with no change lists it.
    QCOMPARE(listedSince(), 1u);
    // A clock equal to the folder's own status-change time is 0 s behind, not 2, so both refreshes
    // list it again.
    tree.setListingClock([this] { return changeTime(root()); });
    top->refresh();
    top->refresh();
    QCOMPARE(listedSince(), 2u);
    QVERIFY(!top->hasConfirmedListing());
    // Two seconds past that time meets the threshold: one more listing, and that listing is
    // confirmed.
    tree.setListingClock([this] { return secondsLater(changeTime(root()), 2); });
    top->refresh();
    QCOMPARE(listedSince(), 1u);
    QVERIFY(top->hasConfirmedListing());
    top->refresh();
    top->refresh();
    QCOMPARE(listedSince(), 0u);

    // Closed and opened again: nothing to read either.
    top->setOpen(false);
    // Reopening a folder whose listing is confirmed lists nothing and keeps its rows.
    top->setOpen(true);
    QCOMPARE(listedSince(), 0u);
    QCOMPARE(
            childNames(top),
            (QStringList{QStringLiteral("sub"), QStringLiteral("a.txt"), QStringLiteral("b.txt")}));

    // Rows that went or were renamed without the folder changing are no
    // longer what the listing made: the folder is listed again and they are
    // as on the disk once more.
    tree.setListingClock(hourAhead);
    // Deleting a row, or renaming one only in the tree, leaves the disk as it was; each refresh
    // still lists once and the rows come back.
    delete tree.findItem(QStringLiteral("proj/a.txt"));
    top->refresh();
    QCOMPARE(listedSince(), 1u);
    tree.findItem(QStringLiteral("proj/b.txt"))->setText(NameColumn, QStringLiteral("c.txt"));
    top->refresh();
    QCOMPARE(listedSince(), 1u);
    QCOMPARE(
            childNames(top),
            (QStringList{QStringLiteral("sub"), QStringLiteral("a.txt"), QStringLiteral("b.txt")}));
    // sub's first opening lists it; removing its rows makes the next refresh list it again.
    ListFolder *sub = ListItem::folderFromRow(tree.findItem(QStringLiteral("proj/sub")));
    sub->setOpen(true);
    QCOMPARE(listedSince(), 1u);
    tree.deleteChildRows(sub);
    sub->refresh();
    QCOMPARE(listedSince(), 1u);
    QCOMPARE(childNames(sub), QStringList{QStringLiteral("s.txt")});
    // Nothing changed on disk since, so neither folder is listed.
    top->refresh();
    sub->refresh();
    QCOMPARE(listedSince(), 0u);

    // A folder replaced by another of that name is listed afresh.
    QVERIFY(QDir(root()).rename(QStringLiteral("sub"), QStringLiteral("old")));
    QVERIFY(makeEntries(root(), {QStringLiteral("sub/"), QStringLiteral("sub/t.txt")}));
    // The new sub's times are not those the old sub was listed with, so its refresh lists it and
    // shows t.txt.
    QVERIFY(setModified(root() + QStringLiteral("/sub"), 1000000000));
    sub->refresh();
    QCOMPARE(listedSince(), 1u);
    QCOMPARE(childNames(sub), QStringList{QStringLiteral("t.txt")});
}

void TestTreeItems::linksFollowTheirTargets()
{
    // A link is listed while it leads to a file or a folder; where it leads
    // may change without its folder changing. The fixture module hides
    // folders named CVS, not files.
    QVERIFY(makeEntries(root(), {QStringLiteral("a.txt")}));
    // The link's target lies at a path that the steps below turn into a file, a folder or nothing.
    const QString target = path(QStringLiteral("outside"));
    QVERIFY(QFile::link(target, root() + QStringLiteral("/CVS")));
    ListView tree(nullptr);
    tree.setListingClock(hourAhead);
    tree.openRoot(root(), module);
    ListFolder *top = tree.rootFolder();
    QVERIFY(top->hasConfirmedListing());

    struct Step
    {
        const char *target; // "" none, "file", "folder"
        QStringList rows;
    };
    const QStringList plain{QStringLiteral("a.txt")};
    const QStringList withLink{QStringLiteral("CVS"), QStringLiteral("a.txt")};
    // A file target shows the CVS row; a folder target hides it, as the module hides CVS folders;
    // no target at all hides it too.
    const Step steps[] = {{"file", withLink}, {"folder", plain}, {"file", withLink}, {"", plain}};
    for (const Step &step : steps) {
        const QByteArray what(step.target);
        // Whatever is at the target is removed first; the check passes even when nothing was
        // there.
        QVERIFY(QFile::remove(target) || QDir(target).removeRecursively() || true);
        if (what == "file")
            QVERIFY(writeFile(target));
        else if (what == "folder")
            QVERIFY(QDir().mkdir(target));
        const quint64 listings = tree.listingCount();
        top->refresh();
        // Each step costs exactly one listing though the root folder itself did not change, and
        // the second refresh adds none.
        QCOMPARE(tree.listingCount() - listings, 1u);
        QCOMPARE(childNames(top), step.rows);
        top->refresh();
        QCOMPARE(tree.listingCount() - listings, 1u);
    }
}

void TestTreeItems::folderThatCannotBeListed()
{
    QVERIFY(makeEntries(
            root(),
            {QStringLiteral("sub/"), QStringLiteral("sub/s.txt"), QStringLiteral("empty/")}));
    ListView tree(nullptr);
    tree.openRoot(root(), module);
    // Both folders start open, sub with one row and empty with none.
    tree.openFolders(QStringLiteral("proj/sub\nproj/empty\n"));
    ListFolder *sub = ListItem::folderFromRow(tree.findItem(QStringLiteral("proj/sub")));
    QCOMPARE(childNames(sub), QStringList{QStringLiteral("s.txt")});

    // A file where the folder was: its refresh deletes its rows.
    QVERIFY(QDir(root() + QStringLiteral("/sub")).removeRecursively());
    QVERIFY(writeFile(root() + QStringLiteral("/sub")));
    sub->refresh();
    QCOMPARE(sub->childCount(), 0);

    // An open folder without rows reads its folder as on a first opening.
    ListFolder *empty = ListItem::folderFromRow(tree.findItem(QStringLiteral("proj/empty")));
    // Opened with no entries, it counts as populated though it has no rows.
    QVERIFY(empty->isPopulated());
    QVERIFY(writeFile(root() + QStringLiteral("/empty/e.txt")));
    empty->refresh();
    QCOMPARE(childNames(empty), QStringList{QStringLiteral("e.txt")});
    QVERIFY(empty->isOpen());
}

void TestTreeItems::entryThatChangedKind()
{
    QVERIFY(makeEntries(root(), {QStringLiteral("sub/"), QStringLiteral("sub/s.txt"),
                                 QStringLiteral("a.txt"), QStringLiteral("b.txt")}));
    ListView tree(nullptr);
    tree.setListingClock(hourAhead);
    tree.openRoot(root(), module);
    tree.openFolders(QStringLiteral("proj/sub\n"));
    ListFolder *top = tree.rootFolder();

    // The folder sub became a file and the file a.txt a folder, under the
    // same names: the rows follow, instead of showing a folder as a file.
    QVERIFY(QDir(root() + QStringLiteral("/sub")).removeRecursively());
    QVERIFY(writeFile(root() + QStringLiteral("/sub")));
    QVERIFY(QFile::remove(root() + QStringLiteral("/a.txt")));
    QVERIFY(makeEntries(root(), {QStringLiteral("a.txt/"), QStringLiteral("a.txt/in.c")}));
    // Setting the root's modification time makes the refresh see the folder as changed, as in
    // mergeRefresh.
    QVERIFY(setModified(root(), 1000000000));
    top->refresh();
    // a.txt is a folder now, so it comes first; sub sorts with the files.
    QCOMPARE(childNames(top),
             (QStringList{QStringLiteral("a.txt"), QStringLiteral("b.txt"), QStringLiteral("sub")}));
    ListItem *folder = tree.findItem(QStringLiteral("proj/a.txt"));
    QVERIFY(folder && folder->isFolder());
    QCOMPARE(folder->text(TypeColumn), QStringLiteral("Directory"));
    ListItem *file = tree.findItem(QStringLiteral("proj/sub"));
    QVERIFY(file && !file->isFolder());
    // The file row keeps none of the folder's rows, and sub drops out of the open-folder list.
    QCOMPARE(file->childCount(), 0);
    QCOMPARE(tree.openFolderList(), QString());
    // The new folder opens like any other.
    tree.openFolders(QStringLiteral("proj/a.txt\n"));
    QCOMPARE(childNames(folder), QStringList{QStringLiteral("in.c")});
}

void TestTreeItems::findItem_data()
{
    QTest::addColumn<QString>("rootGiven"); // "<root>" stands for the fixture root
    QTest::addColumn<QString>("path"); // "<root>", "<dir>" expand likewise
    QTest::addColumn<QString>("found"); // the row's relative path, "" for none
    // The root as given: its last part "." or ".." names the folder it
    // leads to, whose name the root row takes.
    const QString root = QStringLiteral("<root>");
    // Each row below is added once for every form of the root; all of them name the same folder,
    // so findItem must give the same result whichever form was used.
    for (const QString &given : {root, QStringLiteral("<root>/"), QStringLiteral("<root>/."),
                                 QStringLiteral("<root>/a/.."), QStringLiteral("<root>/./a/../")}) {
        // given.mid(6) drops <root>, so the tag holds only the suffix, as in (root /a/..).
        const QByteArray tag
                = given == root ? QByteArray() : " (root " + given.mid(6).toUtf8() + ")";
        auto row = [&](const char *name, const QString &path, const QString &found) {
            QTest::newRow((QByteArray(name) + tag).constData()) << given << path << found;
        };
        row("empty", QString(), QString());
        row("root's absolute path", QStringLiteral("<root>"), QStringLiteral("proj"));
        // The root's parent folder as a path, and the root's name alone, both find the root row.
        row("the folder holding the root", QStringLiteral("<dir>/"), QStringLiteral("proj"));
        row("relative to the folder holding it", QStringLiteral("proj"), QStringLiteral("proj"));
        row("an entry", QStringLiteral("proj/a"), QStringLiteral("proj/a"));
        row("an entry with /", QStringLiteral("proj/a/"), QStringLiteral("proj/a"));
        row("an absolute entry", QStringLiteral("<root>/a/a1.txt"),
            QStringLiteral("proj/a/a1.txt"));
        // The first part of a relative path is not matched against the root's name: other/a still
        // finds proj/a.
        row("another root name", QStringLiteral("other/a"), QStringLiteral("proj/a"));
        // d exists on disk but is never opened, so it has no rows to find.
        row("inside a folder never opened", QStringLiteral("proj/d/x.txt"), QString());
        row("a level below any row", QStringLiteral("proj/a/a1.txt/more"), QString());
        row("a hidden name", QStringLiteral("proj/x.o"), QString());
        // A path outside the root's tree finds nothing.
        row("outside the root", QStringLiteral("/etc/passwd"), QString());
    }
}

void TestTreeItems::findItem()
{
    QFETCH(QString, rootGiven);
    QFETCH(QString, path);
    QFETCH(QString, found);
    QVERIFY(makeEntries(root(),
                        {QStringLiteral("a/"), QStringLiteral("a/a1.txt"), QStringLiteral("d/"),
                         QStringLiteral("d/x.txt"), QStringLiteral("x.o")}));
    // Relative paths that do not name an entry are taken below the root's folder.
    QDir::setCurrent(QDir::rootPath());
    ListView tree(nullptr);
    // rootGiven is the fetched copy, so replacing in place changes no data.
    tree.openRoot(rootGiven.replace(QStringLiteral("<root>"), root()), module);
    // Whatever form the root took, it splits into the folder holding it, with a trailing /, and
    // the name proj.
    QCOMPARE(tree.rootParent(), dir->path() + QLatin1Char('/'));
    QCOMPARE(tree.rootName(), QStringLiteral("proj"));
    tree.openFolders(QStringLiteral("proj/a\n"));
    path.replace(QStringLiteral("<root>"), root()).replace(QStringLiteral("<dir>"), dir->path());
    ListItem *row = tree.findItem(path);
    QCOMPARE(row ? row->relativePath() : QString(), found);
}

void TestTreeItems::openFolderLists()
{
    QVERIFY(makeEntries(root(),
                        {QStringLiteral("a/"), QStringLiteral("a/deep/"),
                         QStringLiteral("a/deep/x/"), QStringLiteral("b/"),
                         QStringLiteral("c.txt")}));
    ListView tree(nullptr);
    // The root is given with a trailing / and still lists under proj.
    tree.openRoot(root() + QLatin1Char('/'), module);
    // Only the root open: nothing listed.
    QCOMPARE(tree.openFolderList(), QString());
    // Lines for folders that do not exist, files and blank lines are passed over.
    tree.openFolders(QStringLiteral("proj/a\nproj/a/deep\nproj/nothing\nproj/c.txt\nproj/b\n"));
    // Each open folder is one line ending in a newline, in tree order.
    QCOMPARE(tree.openFolderList(), QStringLiteral("proj/a\nproj/a/deep\nproj/b\n"));
    // An open folder inside a closed one is still listed.
    ListItem::folderFromRow(tree.findItem(QStringLiteral("proj/a")))->setOpen(false);
    QCOMPARE(tree.openFolderList(), QStringLiteral("proj/a/deep\nproj/b\n"));
    // A list read back opens the same folders in a new tree.
    const QString list = QStringLiteral("proj/a\nproj/a/deep\nproj/a/deep/x\n");
    ListView again(nullptr);
    again.openRoot(root(), module);
    // Opening from the list and writing it out again must give the same text.
    again.openFolders(list);
    QCOMPARE(again.openFolderList(), list);
}

void TestTreeItems::sortByHeader()
{
    QVERIFY(makeEntries(root(),
                        {QStringLiteral("fa/"), QStringLiteral("fb/"), QStringLiteral("old"),
                         QStringLiteral("mid"), QStringLiteral("new"), QStringLiteral("later")}));
    struct Stamp
    {
        const char *name;
        time_t seconds;
        qint64 size;
    };
    // Dates from 1979 to 2030 and sizes beyond 2 GiB (sparse files).
    const Stamp stamps[] = {{"old", 283996800, qint64(3) << 30}, // 1979
                            {"mid", 473385600, 100}, // 1985
                            {"later", 1104537600, (qint64(2) << 30) - 1}, // 2005
                            {"new", 1893456000, 0}, // 2030
                            {"fb", 315619200, -1}, // 1980
                            {"fa", 1300000000, -1}}; // 2011
    // Folders carry -1 and only get a date; files are resized to their size first, then every
    // entry gets its modification time.
    for (const Stamp &stamp : stamps) {
        const QString path = root() + QLatin1Char('/') + QLatin1String(stamp.name);
        if (stamp.size >= 0) {
            QFile file(path);
            QVERIFY(file.resize(stamp.size));
        }
        QVERIFY(setModified(path, stamp.seconds));
    }
    ListView tree(nullptr);
    tree.openRoot(root(), module);
    ListFolder *top = tree.rootFolder();
    // The default order is by name, folders first.
    QCOMPARE(childNames(top),
             (QStringList{QStringLiteral("fa"), QStringLiteral("fb"), QStringLiteral("later"),
                          QStringLiteral("mid"), QStringLiteral("new"), QStringLiteral("old")}));
    // child(5) is old: 3 GiB shows as 3.0 gb.
    QCOMPARE(top->child(5)->text(SizeColumn), QStringLiteral(" 3.0 gb"));
    // The rows compare exactly as their key texts do.
    tree.beginSortPass();
    // Every column and every ordered pair of rows, each row with itself included.
    for (int column = 0; column < TreeColumnCount; ++column) {
        for (int i = 0; i < top->childCount(); ++i) {
            for (int j = 0; j < top->childCount(); ++j) {
                auto *a = static_cast<ListItem *>(top->child(i));
                auto *b = static_cast<ListItem *>(top->child(j));
                QCOMPARE(a->sortsBefore(*b, column), a->key(column) < b->key(column));
            }
        }
    }

    QHeaderView *head = tree.header();
    // Ascending by date keeps the folders first, since their keys start with 0: fb (1980) before
    // fa (2011), then the files from 1979 to 2030.
    head->setSortIndicator(DateColumn, Qt::AscendingOrder);
    QCOMPARE(childNames(top),
             (QStringList{QStringLiteral("fb"), QStringLiteral("fa"), QStringLiteral("old"),
                          QStringLiteral("mid"), QStringLiteral("later"), QStringLiteral("new")}));
    // Descending reverses the whole key order, so the folders now come last.
    head->setSortIndicator(DateColumn, Qt::DescendingOrder);
    QCOMPARE(childNames(top),
             (QStringList{QStringLiteral("new"), QStringLiteral("later"), QStringLiteral("mid"),
                          QStringLiteral("old"), QStringLiteral("fa"), QStringLiteral("fb")}));
    head->setSortIndicator(SizeColumn, Qt::AscendingOrder);
    // mid(2) skips the two folders; the files run from 0 bytes up to 3 GiB.
    QCOMPARE(childNames(top).mid(2),
             (QStringList{QStringLiteral("new"), QStringLiteral("mid"), QStringLiteral("later"),
                          QStringLiteral("old")}));
    // New rows go to their place in the order shown.
    QVERIFY(writeFile(root() + QStringLiteral("/small"), QByteArray(50, 's')));
    // small (50 bytes) falls between new (0) and mid (100); the new folder fc joins the folders,
    // which become the first three rows.
    QVERIFY(QDir().mkdir(root() + QStringLiteral("/fc")));
    top->refresh();
    QCOMPARE(childNames(top).mid(3),
             (QStringList{QStringLiteral("new"), QStringLiteral("small"), QStringLiteral("mid"),
                          QStringLiteral("later"), QStringLiteral("old")}));
    QCOMPARE(childNames(top).mid(0, 3).size(), 3);
    QVERIFY(!childNames(top).mid(3).contains(QStringLiteral("fc")));
    // A row whose key changes moves to its place.
    QFile grown(root() + QStringLiteral("/new"));
    QVERIFY(grown.resize(qint64(4) << 30));
    // Growing new to 4 GiB changes its size key; keepSorted moves that row to the end.
    tree.keepSorted(tree.findItem(QStringLiteral("proj/new")));
    QCOMPARE(childNames(top).last(), QStringLiteral("new"));
    // By name again: folders first, then files, each by name.
    head->setSortIndicator(NameColumn, Qt::AscendingOrder);
    QCOMPARE(childNames(top),
             (QStringList{QStringLiteral("fa"), QStringLiteral("fb"), QStringLiteral("fc"),
                          QStringLiteral("later"), QStringLiteral("mid"), QStringLiteral("new"),
                          QStringLiteral("old"), QStringLiteral("small")}));
}

// A hand-written main stands in for QTEST_MAIN so that the child run of permissionsAsAnotherUser
// can be taken before QApplication is made.
int main(int argc, char **argv)
{
    // The child run of permissionsAsAnotherUser: no window system needed.
    if (argc == 3 && std::strcmp(argv[1], "--permission-child") == 0)
        return permissionChild(argv[2]);
    QApplication app(argc, argv);
    TestTreeItems test;
    // The test object then runs with the same arguments as a QTEST_MAIN test would.
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_treeitems.moc"
