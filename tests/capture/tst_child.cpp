#include "capture/child.h"
#include "testutil.h"

#include <QtTest>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <utility>

namespace {

// One captured run and everything it signalled.
struct Run
{
    Child child;
    QStringList chunks;
    QList<bool> exits;

    Run()
    {
        QObject::connect(&child, &Child::output, &child,
                         [this](const QString &text) { chunks << text; });
        QObject::connect(&child, &Child::exit, &child, [this](bool ended) { exits << ended; });
    }
    QString text() const { return chunks.join(QString()); }
};

QSet<int> ownDescriptors()
{
    QSet<int> fds;
    DIR *dir = opendir("/proc/self/fd");
    if (!dir)
        return fds;
    while (dirent *entry = readdir(dir)) {
        bool ok = false;
        int fd = QByteArray(entry->d_name).toInt(&ok);
        if (ok && fd != dirfd(dir))
            fds << fd;
    }
    closedir(dir);
    return fds;
}

double cpuSeconds()
{
    rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec
            + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

QString quoted(const QString &path)
{
    return QLatin1Char('\'') + path + QLatin1Char('\'');
}

// The shell's process id, printed first by the command.
int pidFromOutput(const QString &text)
{
    return text.section(QLatin1Char('\n'), 0, 0).toInt();
}

} // namespace

class TestChild : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    // First: the reaper must be in place after a detached start alone.
    void detachedLeavesNoZombie();
    void output_data();
    void output();
    void inputEcho();
    void pauseHoldsOutput();
    void pausedInputIsAppended();
    void stop_data();
    void stop();
    void closedInputDoesNotKill();
    void readErrorEndsOutput();
    void noDescriptorLeaks();
    void standardDescriptors();
    void detached_data();
    void detached();
    void detachedStartFailure_data();
    void detachedStartFailure();

private:
    QString savedCwd;
    QTemporaryDir temp;
};

void TestChild::init()
{
    savedCwd = QDir::currentPath();
    QVERIFY(temp.isValid());
}

void TestChild::cleanup()
{
    QDir::setCurrent(savedCwd);
}

void TestChild::detachedLeavesNoZombie()
{
    QString pidFile = temp.filePath(QStringLiteral("pid"));
    QVERIFY(Child::startDetached(QString(), QStringLiteral("echo $$ > ") + quoted(pidFile)));
    QTRY_VERIFY_WITH_TIMEOUT(readFile(pidFile).endsWith('\n'), 5000);
    int pid = readFile(pidFile).trimmed().toInt();
    QVERIFY(pid > 0);
    // A zombie keeps its /proc entry; a reaped process has none.
    QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid)), 5000);
}

void TestChild::output_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("minimumChunks");

    QTest::newRow("nothing") << QStringLiteral("true") << QString() << 0;
    QTest::newRow("echo") << QStringLiteral("echo hello") << QStringLiteral("hello\n") << 1;
    QTest::newRow("stderr merged")
            << QStringLiteral("echo out; echo err >&2") << QStringLiteral("out\nerr\n") << 1;
    QTest::newRow("two chunks") << QStringLiteral("echo one; sleep 0.2; echo two")
                                << QStringLiteral("one\ntwo\n") << 2;
    QTest::newRow("large") << QStringLiteral("head -c 10000 /dev/zero | tr '\\000' a")
                           << QString(10000, QLatin1Char('a')) << 3;
    // A NUL byte is output like any other: what follows it in the same
    // chunk is not lost.
    QTest::newRow("NUL kept") << QStringLiteral("printf 'ab\\000cd\\n'; echo END")
                              << QString::fromLatin1("ab\0cd\nEND\n", 10) << 1;
    // Output bytes are Latin-1; the command itself reaches the shell as UTF-8.
    QTest::newRow("latin-1 output")
            << QStringLiteral("printf '\\351'") << QString(QChar(0xe9)) << 1;
    QTest::newRow("utf-8 command")
            << QStringLiteral("printf %s '\u00e9'") << QStringLiteral("\u00c3\u00a9") << 1;
}

void TestChild::output()
{
    QFETCH(QString, command);
    QFETCH(QString, expected);
    QFETCH(int, minimumChunks);

    Run run;
    QVERIFY(!run.child.isRunning());
    QVERIFY(run.child.start(command));
    QVERIFY(run.child.isRunning());
    QTRY_VERIFY_WITH_TIMEOUT(!run.exits.isEmpty(), 5000);
    QCOMPARE(run.exits, QList<bool>{true});
    QVERIFY(!run.child.isRunning());
    QCOMPARE(run.text(), expected);
    QVERIFY(run.chunks.size() >= minimumChunks);
    for (const QString &chunk : std::as_const(run.chunks))
        QVERIFY(chunk.size() <= 4095);
    QVERIFY(!run.child.write(QStringLiteral("late\n")));
    QVERIFY(!run.child.stop(true));
    QCoreApplication::processEvents();
    QCOMPARE(run.exits.size(), 1);
}

void TestChild::inputEcho()
{
    Run run;
    QVERIFY(run.child.start(QStringLiteral("cat")));
    QVERIFY(run.child.write(QStringLiteral("abc\n")));
    QTRY_COMPARE_WITH_TIMEOUT(run.text(), QStringLiteral("abc\n"), 5000);

    // More than the socket buffers hold: written in parts as cat takes it.
    QString big = QString(300000, QLatin1Char('x')) + QLatin1Char('\n');
    QVERIFY(run.child.write(big));
    QTRY_COMPARE_WITH_TIMEOUT(run.text().size(), 4 + big.size(), 5000);
    QCOMPARE(run.text().mid(4), big);

    // Latin-1 both ways.
    run.chunks.clear();
    QVERIFY(run.child.write(QString(QChar(0xe9)) + QLatin1Char('\n')));
    QTRY_COMPARE_WITH_TIMEOUT(run.text(), QString(QChar(0xe9)) + QLatin1Char('\n'), 5000);

    // The wind-up closes cat's input, so it ends by itself.
    QVERIFY(run.child.stop(false));
    QTRY_VERIFY_WITH_TIMEOUT(!run.child.isRunning(), 5000);
    QVERIFY(run.exits.isEmpty());
}

void TestChild::pauseHoldsOutput()
{
    Run run;
    QVERIFY(run.child.start(QStringLiteral("echo x")));
    run.child.pause();
    QVERIFY(run.child.isPaused());
    // Waiting is the point here: nothing may arrive, and the ready channel
    // must not keep the event loop spinning.
    double cpuBefore = cpuSeconds();
    QTest::qWait(300);
    QVERIFY2(cpuSeconds() - cpuBefore < 0.15, "busy loop while paused");
    QVERIFY(run.chunks.isEmpty());
    QVERIFY(run.exits.isEmpty());
    QVERIFY(run.child.isRunning());

    run.child.resume();
    QVERIFY(!run.child.isPaused());
    QTRY_VERIFY_WITH_TIMEOUT(!run.exits.isEmpty(), 5000);
    QCOMPARE(run.text(), QStringLiteral("x\n"));
    QCOMPARE(run.exits, QList<bool>{true});
}

void TestChild::pausedInputIsAppended()
{
    Run run;
    QVERIFY(run.child.start(QStringLiteral("cat")));
    run.child.pause();
    QVERIFY(run.child.write(QStringLiteral("one\n")));
    QVERIFY(run.child.write(QStringLiteral("two\n")));
    QTest::qWait(200); // nothing is written while paused
    QVERIFY(run.chunks.isEmpty());

    run.child.resume();
    QTRY_COMPARE_WITH_TIMEOUT(run.text(), QStringLiteral("one\ntwo\n"), 5000);
    QVERIFY(run.child.stop(false));
    QTRY_VERIFY_WITH_TIMEOUT(!run.child.isRunning(), 5000);
}

void TestChild::stop_data()
{
    QTest::addColumn<bool>("notify");
    QTest::addColumn<QList<bool>>("exits");
    QTest::newRow("abort") << true << QList<bool>{false};
    QTest::newRow("silent") << false << QList<bool>{};
}

void TestChild::stop()
{
    QFETCH(bool, notify);
    QFETCH(QList<bool>, exits);

    Run run;
    QVERIFY(run.child.start(QStringLiteral("echo $$; exec sleep 30")));
    QTRY_VERIFY_WITH_TIMEOUT(run.text().endsWith(QLatin1Char('\n')), 5000);
    int pid = pidFromOutput(run.text());
    QVERIFY(pid > 0);

    QElapsedTimer clock;
    clock.start();
    QVERIFY(run.child.stop(notify));
    QVERIFY(run.child.isRunning()); // winding up
    QTRY_VERIFY_WITH_TIMEOUT(!run.child.isRunning(), 3000);
    QVERIFY2(clock.elapsed() >= 450, qPrintable(QString::number(clock.elapsed())));
    QCoreApplication::processEvents();
    QCOMPARE(run.exits, exits);

    // The command was not signalled: it still runs, no longer read.
    QCOMPARE(::kill(pid, 0), 0);
    QCOMPARE(::kill(pid, SIGKILL), 0);
    QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid)), 5000);
}

void TestChild::closedInputDoesNotKill()
{
    // Writing to a command that closed its input fails with EPIPE; without
    // MSG_NOSIGNAL SIGPIPE would end this process.
    Run run;
    bool written = false;
    QObject::connect(&run.child, &Child::output, &run.child, [&](const QString &) {
        if (!written)
            written = run.child.write(QString(100000, QLatin1Char('y')));
    });
    QVERIFY(run.child.start(QStringLiteral("exec 0<&-; echo closed")));
    QTRY_VERIFY_WITH_TIMEOUT(!run.exits.isEmpty(), 5000);
    QVERIFY(written);
    QCOMPARE(run.text(), QStringLiteral("closed\n"));
    QCOMPARE(run.exits, QList<bool>{true});
}

void TestChild::readErrorEndsOutput()
{
    const QSet<int> before = ownDescriptors();
    Run run;
    QVERIFY(run.child.start(QStringLiteral("echo $$; exec sleep 30")));
    const QList<int> ends = (ownDescriptors() - before).values();
    QCOMPARE(ends.size(), 2);
    // The program's end of the output channel is the one the echo makes readable.
    pollfd polls[2] = {{ends[0], POLLIN, 0}, {ends[1], POLLIN, 0}};
    QCOMPARE(::poll(polls, 2, 5000), 1);
    const int outputEnd = (polls[0].revents & POLLIN) ? ends[0] : ends[1];
    char peeked[32] = {};
    QVERIFY(::recv(outputEnd, peeked, sizeof peeked - 1, MSG_PEEK) > 0);
    const int pid = QByteArray(peeked).trimmed().toInt();
    QVERIFY(pid > 0);

    // A descriptor that is always readable but whose reads fail (a folder)
    // takes the place of that end: the read error ends the output once,
    // rather than calling the reader again and again.
    const int folder = ::open(QFile::encodeName(temp.path()).constData(), O_RDONLY | O_DIRECTORY);
    QVERIFY(folder >= 0);
    QCOMPARE(::dup2(folder, outputEnd), outputEnd);
    ::close(folder);
    QTRY_COMPARE_WITH_TIMEOUT(run.exits, QList<bool>{true}, 5000);
    QVERIFY(!run.child.isRunning());
    QVERIFY(run.chunks.isEmpty());
    QCOMPARE(ownDescriptors(), before);

    QCOMPARE(::kill(pid, SIGKILL), 0);
    QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid)), 5000);
}

void TestChild::noDescriptorLeaks()
{
    QSet<int> baseline = ownDescriptors();

    // A run deleted before its wind-up gives its descriptors back.
    {
        Child dropped;
        QVERIFY(dropped.start(QStringLiteral("cat")));
        QVERIFY(ownDescriptors() != baseline);
    }
    QCOMPARE(ownDescriptors(), baseline);

    // A second child sees none of the first one's sockets, nor its own.
    Run first;
    QVERIFY(first.child.start(QStringLiteral("cat")));
    Run second;
    QVERIFY(second.child.start(QStringLiteral("ls -l /proc/$$/fd; true")));
    QTRY_VERIFY_WITH_TIMEOUT(!second.exits.isEmpty(), 5000);
    const QStringList lines = second.text().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QRegularExpression link(QStringLiteral("\\b(\\d+) -> (.*)$"));
    int listed = 0;
    for (const QString &line : lines) {
        QRegularExpressionMatch match = link.match(line);
        if (!match.hasMatch())
            continue;
        ++listed;
        int fd = match.captured(1).toInt();
        if (fd <= 2 || baseline.contains(fd))
            continue;
        QVERIFY2(!match.captured(2).startsWith(QLatin1String("socket:")), qPrintable(line));
    }
    QVERIFY(listed >= 3);

    QVERIFY(first.child.stop(false));
    QTRY_VERIFY_WITH_TIMEOUT(!first.child.isRunning(), 5000);
    QCOMPARE(ownDescriptors(), baseline);
}

void TestChild::standardDescriptors()
{
    int saved = ::dup(0);
    QVERIFY(saved > 2);

    ::close(0);
    ensureStandardDescriptors();
    QString target = QFile::symLinkTarget(QStringLiteral("/proc/self/fd/0"));
    ::close(0);

    // Without the guard the socket pairs land on descriptor 0.
    Run run;
    bool started = run.child.start(QStringLiteral("cat"));
    bool zeroFree = ::fcntl(0, F_GETFD) == -1;
    ::dup2(saved, 0);
    ::close(saved);

    QCOMPARE(target, QStringLiteral("/dev/null"));
    QVERIFY(started);
    QVERIFY(zeroFree);
    QVERIFY(run.child.write(QStringLiteral("low\n")));
    QTRY_COMPARE_WITH_TIMEOUT(run.text(), QStringLiteral("low\n"), 5000);
    QVERIFY(run.child.stop(false));
    QTRY_VERIFY_WITH_TIMEOUT(!run.child.isRunning(), 5000);
}

void TestChild::detached_data()
{
    QTest::addColumn<QString>("directory"); // relative to the temporary folder
    QTest::addColumn<bool>("changes");

    QTest::newRow("empty keeps cwd") << QString() << false;
    QTest::newRow("folder") << QStringLiteral("sub") << true;
    QTest::newRow("utf-8 folder") << QStringLiteral("d\u00edr") << true;
    QTest::newRow("missing folder") << QStringLiteral("missing") << false;
}

void TestChild::detached()
{
    QFETCH(QString, directory);
    QFETCH(bool, changes);

    QDir root(temp.path());
    QVERIFY(root.mkpath(QStringLiteral("start")));
    QVERIFY(root.mkpath(QStringLiteral("sub")));
    QVERIFY(root.mkpath(QStringLiteral("d\u00edr")));
    QVERIFY(QDir::setCurrent(root.filePath(QStringLiteral("start"))));
    QString before = QDir::currentPath();

    // A non-ASCII output name: the command reaches the shell as UTF-8.
    QString out = root.filePath(
            QStringLiteral("out-\u00e9-%1").arg(QLatin1String(QTest::currentDataTag())));
    QString dir = directory.isEmpty() ? QString() : root.filePath(directory);
    QVERIFY(Child::startDetached(dir, QStringLiteral("pwd > ") + quoted(out)));

    QString expected = changes ? QFileInfo(dir).canonicalFilePath() : before;
    QCOMPARE(QDir::currentPath(), expected);
    QTRY_VERIFY_WITH_TIMEOUT(readFile(out).endsWith('\n'), 5000);
    QCOMPARE(QFile::decodeName(readFile(out).trimmed()), expected);
}

void TestChild::detachedStartFailure_data()
{
    QTest::addColumn<QString>("command"); // "<plain>" stands for a file that cannot run
    QTest::addColumn<bool>("ends");
    QTest::addColumn<bool>("failed");

    QTest::newRow("program not found") << QStringLiteral("velmorand-no-such-program") << true
                                       << true;
    QTest::newRow("program cannot run") << QStringLiteral("<plain>") << true << true;
    QTest::newRow("other exit status") << QStringLiteral("exit 3") << true << false;
    QTest::newRow("success") << QStringLiteral("true") << true << false;
    QTest::newRow("still running") << QStringLiteral("exec sleep 30") << false << false;
}

void TestChild::detachedStartFailure()
{
    QFETCH(QString, command);
    QFETCH(bool, ends);
    QFETCH(bool, failed);
    const QString plain = temp.filePath(QStringLiteral("plain"));
    QVERIFY(writeFile(plain, "true\n", QFile::ReadOwner | QFile::WriteOwner));
    command.replace(QStringLiteral("<plain>"), quoted(plain));

    Child::DetachedStart start;
    QVERIFY(!Child::detachedStartFailed(start));
    QVERIFY(Child::startDetached(QString(), command, &start));
    QVERIFY(start.pid > 0);
    const QString proc = QStringLiteral("/proc/%1").arg(start.pid);
    if (ends) {
        // Once reaped (a zombie keeps its /proc entry), the status is known.
        QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(proc), 5000);
        QCOMPARE(Child::detachedStartFailed(start), failed);
        // A later start whose process got the same id again does not see it.
        Child::DetachedStart later = start;
        later.reapedBefore = start.reapedBefore + 1000;
        QVERIFY(!Child::detachedStartFailed(later));
    } else {
        // Nothing is waited for while the command runs.
        QVERIFY(!Child::detachedStartFailed(start));
        QVERIFY(QFileInfo::exists(proc));
        QCOMPARE(::kill(start.pid, SIGKILL), 0);
        QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(proc), 5000);
        QVERIFY(!Child::detachedStartFailed(start));
    }
}

QTEST_GUILESS_MAIN(TestChild)
#include "tst_child.moc"
