// Replacing a whole file (writeFileReplacing): the permissions the new file
// gets, links followed or replaced, no temporary left behind, and the
// process umask left alone while other threads make files.
#include "common/filesys.h"
#include "common/pathutil.h"
#include "testutil.h"

#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <memory>

#include <sys/resource.h>
#include <sys/stat.h>

namespace {

int modeOf(const QString &path)
{
    struct stat st;
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return int(st.st_mode & 07777);
}

// The umask as the kernel reports it, read without changing it.
int currentUmask()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("Umask:"))
            return line.mid(6).trimmed().toInt(nullptr, 8);
    }
    return -1;
}

} // namespace

class TestReplaceFile : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void permissions_data();
    void permissions();
    void links();
    void umaskStaysAsItIs();
    void fileSizeLimit();

private:
    QTemporaryDir *dir = nullptr;
    mode_t oldMask = 0;
};

void TestReplaceFile::init()
{
    dir = new QTemporaryDir;
    QVERIFY(dir->isValid());
    oldMask = ::umask(027);
}

void TestReplaceFile::cleanup()
{
    ::umask(oldMask);
    delete dir;
    dir = nullptr;
}

void TestReplaceFile::permissions_data()
{
    QTest::addColumn<int>("oldMode"); // -1: no file yet
    QTest::addColumn<int>("mode"); // as asked; -1: none
    QTest::addColumn<int>("expected");
    QTest::newRow("new file: 0666 less the umask") << -1 << -1 << 0640;
    QTest::newRow("old file's mode kept") << 0604 << -1 << 0604;
    QTest::newRow("old file without any permission") << 0 << -1 << 0;
    QTest::newRow("mode asked for, new file") << -1 << 0600 << 0600;
    QTest::newRow("mode asked for, beyond the umask") << 0644 << 0664 << 0664;
}

void TestReplaceFile::permissions()
{
    QFETCH(int, oldMode);
    QFETCH(int, mode);
    QFETCH(int, expected);
    const QString path = dir->filePath(QStringLiteral("file"));
    if (oldMode >= 0) {
        QVERIFY(writeFile(path, "an older and longer text"));
        QVERIFY(::chmod(QFile::encodeName(path).constData(), mode_t(oldMode)) == 0);
    }
    QVERIFY(writeFileReplacing(path, "new", mode));
    QCOMPARE(readFile(path), QByteArray("new"));
    QCOMPARE(modeOf(path), expected);
    QCOMPARE(QDir(dir->path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
             QStringList{QStringLiteral("file")});
}

void TestReplaceFile::links()
{
    const QString target = dir->filePath(QStringLiteral("target"));
    const QString link = dir->filePath(QStringLiteral("link"));
    QVERIFY(writeFile(target, "old"));
    QVERIFY(QFile::link(target, link));
    // Without a mode the link is followed: its target is replaced.
    QVERIFY(writeFileReplacing(link, "through"));
    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(readFile(target), QByteArray("through"));
    // With one the name itself is replaced.
    QVERIFY(writeFileReplacing(link, "private", 0600));
    QVERIFY(!QFileInfo(link).isSymLink());
    QCOMPARE(readFile(link), QByteArray("private"));
    QCOMPARE(readFile(target), QByteArray("through"));
}

void TestReplaceFile::umaskStaysAsItIs()
{
    if (currentUmask() != 027)
        QSKIP("the kernel does not report the umask");
    // New files are written while another thread watches the umask.
    std::atomic<bool> done{false};
    std::atomic<bool> watching{false};
    std::atomic<int> seen{027};
    std::unique_ptr<QThread> watcher(QThread::create([&] {
        while (!done) {
            const int mask = currentUmask();
            if (mask != 027)
                seen = mask;
            watching = true;
        }
    }));
    // However the test ends, the thread ends before what it reads goes.
    const auto stop = qScopeGuard([&] {
        done = true;
        watcher->wait();
    });
    watcher->start();
    QTRY_VERIFY(watching);
    // Many files, quickly: in memory where the system has such a folder.
    QTemporaryDir memory(QStringLiteral("/dev/shm/velmorand-XXXXXX"));
    const QString folder = memory.isValid() ? memory.path() : dir->path();
    bool written = true;
    for (int i = 0; i < 3000 && written; ++i) {
        const QString path = folder + QStringLiteral("/new%1").arg(i);
        written = writeFileReplacing(path, "x");
    }
    done = true;
    watcher->wait();
    QVERIFY(written);
    QCOMPARE(seen.load(), 027);
}

// Past the file size limit a write fails instead of ending the program: the
// old file stays whole and a new file is not left half written.
void TestReplaceFile::fileSizeLimit()
{
    const QString settings = dir->filePath(QStringLiteral("settings"));
    QVERIFY(writeFile(settings, "old"));
    rlimit old;
    QCOMPARE(::getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit limit = old;
    limit.rlim_cur = 4096;
    QCOMPARE(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    const bool replaced = writeFileReplacing(settings, QByteArray(5000, 'n'));
    const NewFile made = writeNewFile(dir->filePath(QStringLiteral("new")), QByteArray(5000, 'n'));
    ::setrlimit(RLIMIT_FSIZE, &old);
    QVERIFY(!replaced);
    QCOMPARE(readFile(settings), QByteArray("old"));
    QCOMPARE(made, NewFile::WriteFailed);
    QCOMPARE(QDir(dir->path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
             QStringList{QStringLiteral("settings")});
}

QTEST_GUILESS_MAIN(TestReplaceFile)
#include "tst_replacefile.moc"
