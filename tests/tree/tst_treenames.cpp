// Entries whose names are in any encoding: every entry gets its row, named
// with the bytes it has on disk, refreshing finds them all, the display shows
// bytes that are not UTF-8 as replacement characters, and actions on a row
// (a command through /bin/sh, "$rename", "$delete") reach the real file.
#include "common/encoding.h"
#include "encodednames.h"
#include "modules/action.h"
#include "recordinglauncher.h"
#include "treefixture.h"

#include <QLineEdit>
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace treefixture;

namespace {

bool makeFileBytes(const QByteArray &path)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    return fd >= 0 && ::write(fd, "x\n", 2) == 2 && ::close(fd) == 0;
}

bool exists(const QByteArray &path)
{
    struct stat info;
    return ::lstat(path.constData(), &info) == 0;
}

} // namespace

class TestTreeNames : public TreeTest
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void everyNameHasItsRow();
    void actionsReachTheFile_data() { encodedNamesTable(); }
    void actionsReachTheFile();

private:
    QByteArray rootBytes() const { return toBytes(path(QStringLiteral("proj"))); }

    Module *module = nullptr;
    ListView *tree = nullptr;
};

void TestTreeNames::init()
{
    openCase(WithPrompter | WithPictures);
    module = loadFixtureModule();
    QVERIFY(module);
    QVERIFY(::mkdir(rootBytes().constData(), 0777) == 0);
    tree = new ListView(nullptr);
}

void TestTreeNames::cleanup()
{
    delete tree;
    tree = nullptr;
    delete module;
    module = nullptr;
    closeCase();
}

void TestTreeNames::everyNameHasItsRow()
{
    // A file and a folder (holding one file) of each name.
    for (const EncodedName &name : encodedNames()) {
        QVERIFY(makeFileBytes(rootBytes() + '/' + name.bytes));
        QVERIFY(::mkdir((rootBytes() + '/' + name.bytes + ".d").constData(), 0777) == 0);
        QVERIFY(makeFileBytes(rootBytes() + '/' + name.bytes + ".d/in.txt"));
    }
    const QByteArray said = captureStdout([&] {
        tree->openRoot(path(QStringLiteral("proj")), module);
        for (const EncodedName &name : encodedNames()) {
            ListFolder *folder = ListItem::folderFromRow(
                    tree->rootFolder()->findChild(fromBytes(name.bytes + ".d")));
            QVERIFY2(folder, name.row);
            folder->setOpen(true);
            QCOMPARE(childNames(folder), QStringList{QStringLiteral("in.txt")});
        }
        // What a refresh tick does with the rows it shows.
        tree->rootFolder()->refresh();
        for (int i = 0; i < tree->rootFolder()->childCount(); ++i) {
            if (ListFolder *folder = ListItem::folderFromRow(tree->rootFolder()->child(i)))
                folder->refresh();
        }
    });
    QCOMPARE(said, QByteArray());
    QCOMPARE(tree->rootFolder()->childCount(), 2 * int(encodedNames().size()));

    for (const EncodedName &name : encodedNames()) {
        ListItem *row = tree->rootFolder()->findChild(fromBytes(name.bytes));
        QVERIFY2(row, name.row);
        QVERIFY(!row->isFolder());
        QCOMPARE(toBytes(row->fullPath()), rootBytes() + '/' + name.bytes);
        QCOMPARE(row->data(NameColumn, Qt::EditRole).toString(), fromBytes(name.bytes));
        // Shown: UTF-8 as its text, other bytes as replacement characters.
        const QString shown = row->text(NameColumn);
        QCOMPARE(shown, displayText(fromBytes(name.bytes)));
        QCOMPARE(shown.contains(QChar(QChar::ReplacementCharacter)),
                 QByteArray(name.row) == "e acute in latin-1"
                         || QByteArray(name.row) == "invalid bytes");
    }
}

void TestTreeNames::actionsReachTheFile()
{
    QFETCH(QByteArray, name);
    const QByteArray file = rootBytes() + '/' + name;
    QVERIFY(makeFileBytes(file));
    tree->openRoot(path(QStringLiteral("proj")), module);
    ListItem *row = tree->rootFolder()->findChild(fromBytes(name));
    QVERIFY(row);

    // A command through /bin/sh, the name substituted in it.
    RecordingLauncher launcher;
    launcher.runsDetached = true;
    row->setSelected(true);
    Action copy(QStringLiteral("cp %s copied-%s"), QStringLiteral("Copy"), QString(), false);
    tree->fileTypeActions(&copy);
    QTRY_VERIFY_WITH_TIMEOUT(!tree->runningAction(), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(exists(rootBytes() + "/copied-" + name), 5000);

    // Renamed in place: the editor holds the name itself, so what is typed
    // after it keeps its bytes.
    auto select = [this](const QByteArray &entry) {
        ListItem *found = tree->rootFolder()->findChild(fromBytes(entry));
        QVERIFY(found);
        tree->clearSelection();
        found->setSelected(true);
    };
    select(name);
    Action rename(QStringLiteral("$rename"), QStringLiteral("Rename"), QString(), false);
    tree->fileTypeActions(&rename);
    QVERIFY(tree->inlineEditor());
    QCOMPARE(toBytes(tree->inlineEditor()->text()), name);
    tree->inlineEditor()->end(false);
    QTest::keyClicks(tree->inlineEditor(), QStringLiteral(".old"));
    QTest::keyClick(tree->inlineEditor(), Qt::Key_Return);
    QTRY_VERIFY_WITH_TIMEOUT(!tree->runningAction(), 5000);
    QVERIFY(!exists(file));
    QVERIFY(exists(file + ".old"));

    // Deleted by a builtin.
    select(name + ".old");
    prompter->answerMessage(QStringLiteral("Delete"));
    Action remove(QStringLiteral("$delete"), QStringLiteral("Delete"), QString(), false);
    tree->fileTypeActions(&remove);
    QTRY_VERIFY_WITH_TIMEOUT(!tree->runningAction(), 5000);
    QVERIFY(!exists(file + ".old"));
    QVERIFY(!tree->rootFolder()->findChild(fromBytes(name + ".old")));
}

QTEST_MAIN(TestTreeNames)
#include "tst_treenames.moc"
