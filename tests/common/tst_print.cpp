// Printing: the spool file (its place, bytes and mode), the print-command
// question, and the command started detached (recorded by the recording
// launcher, so nothing is printed).
#include "common/print.h"
#include "recordinglauncher.h"
#include "scriptedprompter.h"
#include "testutil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtTest>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

// Reads the mode with stat, which follows a symbolic link, and keeps the permission bits together
// with the setuid, setgid and sticky bits (07777). A private file gives 0600, and a path that
// cannot be examined gives -1.
int modeOf(const QString &path)
{
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return int(st.st_mode & 07777);
}

} // namespace

// Each slot runs between init and cleanup, so each one gets a fresh scripted prompter, a fresh
// recording launcher and no spool file left from an earlier slot.
class TestPrint : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void printsText();
    void command_data();
    void command();
    void emptyAnswer();
    void commandThatCannotStart_data();
    void commandThatCannotStart();
    void spoolPlace_data();
    void spoolPlace();
    void unwritableSpool_data();
    void unwritableSpool();

private:
    // The HOME value read in init; cleanup puts HOME back from it, because spoolPlace changes the
    // variable.
    QString home;
    // Where the print spool is expected: the hidden ".print" file in the per-user directory under
    // home.
    QString spool;
    // The detached starts, "<directory>|<command>".
    QStringList started() const;

    ScriptedPrompter *prompter = nullptr;
    RecordingLauncher *launcher = nullptr;
};

void TestPrint::init()
{
    // HOME is read again for every slot; cleanup restores it, so each slot starts from the same
    // home.
    home = QFile::decodeName(qgetenv("HOME"));
    spool = home + u"/.velmorand/.print"_s;
    // A spool left over would hide whether printing made a new one. mkpath brings back the
    // directory that unwritableSpool may have removed.
    QFile::remove(spool);
    QVERIFY(QDir().mkpath(home + u"/.velmorand"_s));
    prompter = new ScriptedPrompter;
    launcher = new RecordingLauncher;
}

void TestPrint::cleanup()
{
    delete launcher;
    launcher = nullptr;
    // HOME is restored before the prompter is checked and deleted, so a slot that changed it, such
    // as spoolPlace, never passes the change on to the next one.
    qputenv("HOME", QFile::encodeName(home));
    verifyAllAnswered(*prompter);
    delete prompter;
    prompter = nullptr;
}

// The folder part is empty when printing gives no directory, which is why the expected entries
// start with "|".
QStringList TestPrint::started() const
{
    QStringList list;
    for (const RecordingLauncher::Detached &start : std::as_const(launcher->detached))
        list.append(start.folder + u'|' + start.command);
    return list;
}

void TestPrint::printsText()
{
    // An older spool, readable by others, gives way to a private one.
    QFile old(spool);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("an older and longer print");
    old.close();
    // Owner read and write plus other read gives 0604. The mode 0600 checked below shows that the
    // spool was made private again. The shorter "hello" read back shows that the old, longer
    // content was not kept.
    QVERIFY(QFile::setPermissions(
            spool, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther));
    const QString cwd = QDir::currentPath();

    prompter->answerText(u"lpr"_s);
    QVERIFY(printText(nullptr, u"lpr"_s, u"hello"_s));
    // "lpr" holds no placeholder, so the spool path is appended after a blank, and the start names
    // no folder.
    QCOMPARE(started(), QStringList{u"|lpr "_s + spool});
    QCOMPARE(readFile(spool), QByteArray("hello"));
    QCOMPARE(modeOf(spool), 0600);
    // Printing must not leave the process in another working directory.
    QCOMPARE(QDir::currentPath(), cwd);
    QCOMPARE(QDir(home + u"/.velmorand"_s).entryList(QDir::Files | QDir::Hidden),
             QStringList{u".print"_s}); // no temporary left behind

    QCOMPARE(prompter->asked.size(), 1);
    const ScriptedPrompter::Asked &asked = prompter->asked.first();
    QCOMPARE(asked.kind, ScriptedPrompter::TextKind);
    QCOMPARE(asked.caption, u"Print File"_s);
    QCOMPARE(asked.label, u"Command:"_s);
    QCOMPARE(asked.button, u"Print"_s);
    QCOMPARE(asked.initial, u"lpr"_s);

    // Latin-1 bytes, exactly the text.
    prompter->answerText(u"lpr"_s);
    // U+00E9 is written as the single byte 0xE9, with no UTF-8 sequence and no added line feed.
    QVERIFY(printText(nullptr, u"lpr"_s, u"caf\u00e9\n"_s));
    QCOMPARE(readFile(spool), QByteArray("caf\xe9\n"));
}

void TestPrint::command_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("expected");

    // Without "%s" the file is appended after the command; with it, each "%s" is replaced. Paths
    // are quoted for the place they land in.
    QTest::newRow("appended") << u"lpr"_s << u"/h/.velmorand/.print"_s
                              << u"lpr /h/.velmorand/.print"_s;
    QTest::newRow("placeholder") << u"a2ps -o out.ps %s"_s << u"/h/.velmorand/.print"_s
                                 << u"a2ps -o out.ps /h/.velmorand/.print"_s;
    QTest::newRow("placeholder twice") << u"cat %s %s | lpr"_s << u"/p"_s << u"cat /p /p | lpr"_s;
    // A blank in the path makes it a single-quoted word.
    QTest::newRow("blank in the path")
            << u"lpr"_s << u"/my home/.print"_s << u"lpr '/my home/.print'"_s;
    // Inside double quotes only the double quotes of the path get backslashes; the path is not
    // wrapped in single quotes.
    QTest::newRow("placeholder in double quotes") << u"pr \"%s\" | lpr"_s << u"/a \"b\"/.print"_s
                                                  << u"pr \"/a \\\"b\\\"/.print\" | lpr"_s;
    // The quote is written as '\'' (close, escaped quote, reopen) inside a single-quoted path.
    QTest::newRow("quote in the path")
            << u"lpr %s"_s << u"/it's/.print"_s << u"lpr '/it'\\''s/.print'"_s;
}

void TestPrint::command()
{
    QFETCH(QString, answer);
    QFETCH(QString, file);
    QFETCH(QString, expected);
    prompter->answerText(answer);
    // "lpr" is the question's initial text; the answer scripted above is the command that is
    // actually built.
    QVERIFY(runPrintCommand(nullptr, u"lpr"_s, file));
    QCOMPARE(started(), QStringList{u"|"_s + expected});
}

void TestPrint::emptyAnswer()
{
    // An empty answer counts as giving up: printText reports false and nothing is started.
    prompter->answerText(u""_s);
    QVERIFY(!printText(nullptr, u"lpr"_s, u"hello"_s));
    QVERIFY(started().isEmpty());
}

void TestPrint::commandThatCannotStart_data()
{
    QTest::addColumn<bool>("forked"); // what the start answers
    QTest::addColumn<bool>("shellFails"); // the shell found no program
    QTest::newRow("not started") << false << false;
    QTest::newRow("program not found") << true << true;
    QTest::newRow("started") << true << false;
}

// A print command that cannot be started is reported as a detached command of
// an action is, in a box owned by the window that prints.
void TestPrint::commandThatCannotStart()
{
    QFETCH(bool, forked);
    QFETCH(bool, shellFails);
    launcher->detachedResult = forked;
    launcher->shellFails = shellFails;
    QWidget window;
    prompter->answerText(u"lpr"_s);
    // A box is expected when the start reports failure or the shell found no program. Its "OK"
    // must be scripted, and printText then returns false. The "started" row expects no box and
    // true.
    const bool reported = !forked || shellFails;
    if (reported)
        prompter->answerMessage(u"OK"_s);
    QCOMPARE(printText(&window, u"lpr"_s, u"hello"_s), !reported);
    // The start is recorded in every row, even when it then fails.
    QCOMPARE(started(), QStringList{u"|lpr "_s + spool});
    QStringList boxes;
    if (reported)
        boxes.append(u"Critical|Start Failed|The command could not be started:\nlpr "_s + spool
                     + u"|OK"_s);
    // Each logged box is "kind|caption|text|buttons"; the row without a failure expects an empty
    // log.
    QCOMPARE(prompter->messageLog(), boxes);
    if (reported)
        QCOMPARE(prompter->asked.last().message.parent, &window);
}

void TestPrint::spoolPlace_data()
{
    QTest::addColumn<QString>("homeValue"); // "%H" stands for the test's home
    QTest::newRow("ending in a slash") << u"%H/"_s;
    QTest::newRow("relative") << u"."_s; // the working directory is the home
}

void TestPrint::spoolPlace()
{
    QFETCH(QString, homeValue);
    // The slot relies on the working directory being the home, so that "." below names the same
    // folder.
    QCOMPARE(QDir::currentPath(), home);
    // With a trailing slash, for example "/home/u/", the spool must still come out as the single
    // expected path. "." must be resolved against the working directory.
    qputenv("HOME", QFile::encodeName(homeValue.replace(u"%H"_s, home)));
    QCOMPARE(printSpoolFile(), spool);
    prompter->answerText(u"lpr"_s);
    QVERIFY(printText(nullptr, u"lpr"_s, u"x"_s));
    QCOMPARE(started(), QStringList{u"|lpr "_s + spool});
}

void TestPrint::unwritableSpool_data()
{
    QTest::addColumn<bool>("folderInPlace"); // else: no per-user directory
    QTest::newRow("folder in the spool's place") << true;
    QTest::newRow("no per-user directory") << false;
}

void TestPrint::unwritableSpool()
{
    QFETCH(bool, folderInPlace);
    // A directory where the spool should be, or no per-user directory at all, both make the spool
    // impossible to write. Printing does not create the missing directory.
    if (folderInPlace)
        QVERIFY(QDir().mkpath(spool));
    else
        QVERIFY(QDir(home + u"/.velmorand"_s).removeRecursively());
    // The failure box is answered with its first button, index 0.
    prompter->answerMessage(0);
    QVERIFY(!printText(nullptr, u"lpr"_s, u"hello"_s));
    QVERIFY(started().isEmpty());
    QCOMPARE(prompter->messageLog(),
             QStringList{u"Critical|Print Failed|Cannot write the print file "_s + spool
                         + u".\nNothing was printed.|OK"_s});
    if (folderInPlace) {
        QVERIFY(QFileInfo(spool).isDir());
        // A failed write leaves no temporary file beside the directory that stands in the spool's
        // place.
        QCOMPARE(QDir(home + u"/.velmorand"_s).entryList(QDir::Files | QDir::Hidden),
                 QStringList{});
        // init removes the spool with QFile::remove, which leaves a directory in place, so the
        // directory is removed here.
        QVERIFY(QDir(spool).removeRecursively());
    }
}

QTEST_MAIN(TestPrint)
#include "tst_print.moc"
