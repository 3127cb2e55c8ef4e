// Crash backups: when they are written and removed, what they hold, how they
// are made safely, and the restore question on load.
#include "editorfixture.h"

#include "common/filelock.h"
#include "editor/backupfiles.h"
#include "textview/keys.h"
#include "textview/search.h"
#include "textview/textmodel.h"

#include <QScrollBar>
#include <QStatusBar>

#include <atomic>
#include <random>
#include <thread>

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

ino_t inodeOf(const QString &path)
{
    struct stat info;
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : 0;
}

QByteArray baseName(const QByteArray &name)
{
    return name.mid(name.lastIndexOf('/') + 1);
}

// The names in a folder, sorted.
QByteArrayList namesIn(const QString &folder)
{
    QByteArrayList names;
    for (const QString &name : QDir(folder).entryList(
                 QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name))
        names.append(QFile::encodeName(name));
    return names;
}

// Sets a file's modification time to seconds after the epoch.
bool setTime(const QByteArray &name, time_t seconds)
{
    const timeval times[2] = {{seconds, 0}, {seconds, 0}};
    return ::utimes(name.constData(), times) == 0;
}

// What happens to the names in a folder, in order: "<kind> <name>" with the
// kinds "create", "modify", "moved-to", "moved-from" and "delete".
class FolderEvents
{
public:
    explicit FolderEvents(const QString &folder,
                          uint32_t events
                          = IN_CREATE | IN_MODIFY | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE)
        : fd(inotify_init1(IN_CLOEXEC | IN_NONBLOCK))
    {
        inotify_add_watch(fd, QFile::encodeName(folder).constData(), events);
    }
    ~FolderEvents() { ::close(fd); }
    FolderEvents(const FolderEvents &) = delete;
    FolderEvents &operator=(const FolderEvents &) = delete;

    // Whether an event came within ms.
    bool wait(int ms)
    {
        pollfd ready = {fd, POLLIN, 0};
        return ::poll(&ready, 1, ms) > 0;
    }

    // The events since the last call, each kind of event on one name told
    // once for a run of them.
    QByteArrayList take()
    {
        QByteArrayList events;
        alignas(inotify_event) char buffer[65536];
        for (;;) {
            const ssize_t got = ::read(fd, buffer, sizeof buffer);
            if (got <= 0)
                return events;
            for (ssize_t at = 0; at < got;) {
                const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
                at += ssize_t(sizeof(inotify_event) + event->len);
                const char *kind = event->mask & IN_CREATE ? "create"
                        : event->mask & IN_MODIFY          ? "modify"
                        : event->mask & IN_MOVED_TO        ? "moved-to"
                        : event->mask & IN_MOVED_FROM      ? "moved-from"
                        : event->mask & IN_DELETE          ? "delete"
                                                           : nullptr;
                if (!kind || !event->len)
                    continue;
                const QByteArray line = QByteArray(kind) + ' ' + event->name;
                if (events.isEmpty() || events.last() != line)
                    events.append(line);
            }
        }
    }

private:
    const int fd;
};

// Another program holding a file with a lock, as a running window holds its
// backup (through a descriptor open for writing, as a window's is), until it
// is killed. With moveTo, it then puts the file at that name, as a window
// renames its new backup into place. Where there are no locks it holds none.
class LockingProgram
{
public:
    explicit LockingProgram(const QByteArray &name, const QByteArray &moveTo = QByteArray())
    {
        int ready[2];
        if (::pipe(ready) != 0)
            return;
        pid = ::fork();
        if (pid == 0) {
            const int fd = ::open(name.constData(), O_RDWR);
            const bool held = fd >= 0 && tryLockFile(fd, true) == LockResult::Taken;
            const bool put = fd >= 0
                    && (moveTo.isNull() || ::rename(name.constData(), moveTo.constData()) == 0);
            const char done[2] = {held ? 'y' : 'n', put ? 'y' : 'n'};
            (void)::write(ready[1], done, 2);
            for (;;)
                ::pause();
        }
        ::close(ready[1]);
        char done[2] = {'n', 'n'};
        const bool told = pid > 0 && ::read(ready[0], done, 2) == 2;
        locked = told && done[0] == 'y';
        moved = told && done[1] == 'y';
        ::close(ready[0]);
    }
    ~LockingProgram() { kill(); }
    LockingProgram(const LockingProgram &) = delete;
    LockingProgram &operator=(const LockingProgram &) = delete;

    void kill()
    {
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        pid = -1;
    }

    bool locked = false;
    bool moved = false;

private:
    pid_t pid = -1;
};

// Whether another program finds the file at name held (its shared lock refused).
bool heldElsewhere(const QByteArray &name)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int fd = ::open(name.constData(), O_RDONLY);
        ::_exit(fd >= 0 && tryLockFile(fd, false) == LockResult::Held ? 0 : 1);
    }
    int status = 0;
    return pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status)
            && WEXITSTATUS(status) == 0;
}

// The file's bytes as another program reads them: with record locks, a
// descriptor that this program opens and closes on a file drops the locks of
// its windows on it.
QByteArray readElsewhere(const QByteArray &name)
{
    int channel[2];
    if (::pipe(channel) != 0)
        return QByteArray();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(channel[0]);
        const int fd = ::open(name.constData(), O_RDONLY);
        char buffer[4096];
        ssize_t got;
        while (fd >= 0 && (got = ::read(fd, buffer, sizeof buffer)) > 0)
            (void)::write(channel[1], buffer, size_t(got));
        ::_exit(fd >= 0 ? 0 : 1);
    }
    ::close(channel[1]);
    QByteArray bytes;
    char buffer[4096];
    ssize_t got;
    while ((got = ::read(channel[0], buffer, sizeof buffer)) > 0)
        bytes.append(buffer, got);
    ::close(channel[0]);
    int status = 0;
    const bool read = pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status)
            && WEXITSTATUS(status) == 0;
    return read ? bytes : QByteArray("(unreadable)");
}

// A hook at the steps of the backup files while this lives.
class StepHook
{
public:
    explicit StepHook(std::function<void(BackupStep, const QByteArray &)> hook)
    {
        DocumentFile::setBackupStepHook(std::move(hook));
    }
    ~StepHook() { DocumentFile::setBackupStepHook(nullptr); }
    StepHook(const StepHook &) = delete;
    StepHook &operator=(const StepHook &) = delete;
};

} // namespace

class TestEditorBackups : public EditorFixture
{
    Q_OBJECT
private Q_SLOTS:
    void init() { setUpEditor(); }
    void cleanup()
    {
        tearDownEditor();
        setFileLocking(FileLocking::Native);
    }

    void eleventhChangeWritesBackup();
    void largeTextBackupHoldsItsMoment();
    void snapshotOutlivesTheText();
    void snapshotFollowsTheChanges();
    void backupWritesTheLinesWhereverTheyLie_data();
    void backupWritesTheLinesWhereverTheyLie();
    void backupHoldsTheTextAfterEveryKindOfEdit();
    void typedKeysShowWhatAFreshWindowShows();
    void switchingBackups();
    void untitledWindowHasNoBackups();
    void backupIsPrivateAndNeverFollowsLinks();
    void restoreQuestion_data();
    void restoreQuestion();
    void backupsOfNamesAlike_data();
    void backupsOfNamesAlike();
    void restoreOffersOnlyOwnRegularFiles();
    void failedRestoreKeepsBackups();
    void otherWindowOfTheFileKeepsItsBackup();
    void saveWritesAWholeCopyFirst_data();
    void saveWritesAWholeCopyFirst();
    void failedSaveKeepsTheTextBeingSaved();
    void backupOfARunningWindowIsNoCrashBackup_data();
    void backupOfARunningWindowIsNoCrashBackup();
    void twoWritersNeverLeaveAFragment_data();
    void twoWritersNeverLeaveAFragment();
    void backupsAreWrittenAndRestored_data();
    void backupsAreWrittenAndRestored();
    void anotherWritersTemporaryFileIsWaitedFor_data();
    void anotherWritersTemporaryFileIsWaitedFor();
    void aTemporaryFileThatCannotGoStopsNothing();
    void aTemporaryFileThatCannotGoAsNobody();
    void removalTakesOnlyTheFileItChecked_data();
    void removalTakesOnlyTheFileItChecked();
    void restoreLooksAgainWhenTheBackupWasReplaced_data();
    void restoreLooksAgainWhenTheBackupWasReplaced();

private:
    // Takes the row's kind of locks (addLockingRows).
    static void useLocking();
};

void TestEditorBackups::useLocking()
{
    QFETCH(int, locking);
    setFileLocking(FileLocking(locking));
}

void TestEditorBackups::eleventhChangeWritesBackup()
{
    const QString path = doc("main.c");
    QVERIFY(writeFile(path, "int main;\n"));
    QuorShell *window = open(path);
    const QByteArray backup = docs->path().toLocal8Bit() + "/.~ main.c";
    QCOMPARE(DocumentFile::backupName(path), backup);
    QCOMPARE(DocumentFile::temporaryBackupName(path), docs->path().toLocal8Bit() + "/.~T main.c");

    type(window, QByteArray(10, 'a'));
    window->flushBackups();
    QVERIFY(!exists(backup));
    type(window, "b");
    window->flushBackups();
    QCOMPARE(readFile(QFile::decodeName(backup)), QByteArray(10, 'a') + "bint main;\n");
    QVERIFY(!exists(DocumentFile::temporaryBackupName(path)));
    QCOMPARE(window->changeCount(), 0);

    // The count starts again: ten more changes leave the backup as it was.
    type(window, QByteArray(10, 'c'));
    window->flushBackups();
    QCOMPARE(readFile(QFile::decodeName(backup)), QByteArray(10, 'a') + "bint main;\n");

    QVERIFY(window->saveFile());
    QVERIFY(!exists(backup));
}

// The lines of a large text are gathered for its backup by several threads.
// The backup holds the text as it stood at the eleventh change, every line in
// its place, although the lines changed before and after go on changing.
void TestEditorBackups::largeTextBackupHoldsItsMoment()
{
    const int lines = 600000;
    QByteArrayList text;
    for (int i = 0; i < lines; ++i)
        text.append("line " + QByteArray::number(i));
    const QString path = doc("big.txt");
    QVERIFY(writeFile(path, text.join('\n') + '\n'));
    QuorShell *window = open(path);
    ColorTextWidget *widget = window->textWidget();
    QCOMPARE(widget->lineCount(), lines + 1);

    // Changes at the start, near where the text is split, and at the end.
    const struct
    {
        int line;
        QByteArray typed;
    } changes[] = {{0, "abc"}, {lines / 2, "ef"}, {lines / 2 + 1, "gh"}, {lines, "ijk"}};
    for (const auto &change : changes) {
        widget->setCursorPosition(change.line, 0);
        type(window, change.typed);
        text.insert(change.line == lines ? text.size() : change.line, QByteArray());
        if (change.line != lines)
            text.removeAt(change.line + 1);
        text[change.line == lines ? text.size() - 1 : change.line] = change.typed
                + (change.line == lines ? QByteArray() : "line " + QByteArray::number(change.line));
    }
    // The eleventh change: a line feed, one line more.
    widget->setCursorPosition(lines / 4, 0);
    widget->handleKey(TextKey::Return, '\r', 0);
    text.insert(lines / 4, QByteArray());
    QCOMPARE(window->changeCount(), 0);
    const QByteArray expected = text.join('\n');

    // The same lines (one further down now) change again before the backup
    // is written.
    for (int line : {0, lines / 2 + 1, lines / 2 + 2, lines + 1}) {
        widget->setCursorPosition(line, 0);
        type(window, "zz");
    }
    window->flushBackups();
    const QByteArray backup = readFile(QFile::decodeName(DocumentFile::backupName(path)));
    QVERIFY2(backup == expected, qPrintable(QString::number(backup.size())));

    QVERIFY(window->saveFile());
    QVERIFY(readFile(path) == widget->textBytes());
}

// A snapshot read by several threads keeps every line's bytes, in its block
// or on its own, after the text has changed and is gone.
void TestEditorBackups::snapshotOutlivesTheText()
{
    const int lines = 600000;
    QByteArray bytes;
    for (int i = 0; i < lines; ++i)
        bytes += "line " + QByteArray::number(i) + '\n';
    auto model = std::make_unique<TextModel>();
    model->setText(bytes);
    // Lines of their own in both halves.
    for (int line : {0, lines / 2 - 1, lines / 2 + 1, lines - 1}) {
        model->setCursor(line, 0);
        model->insertText(QStringLiteral("own "), false);
    }
    const QByteArray expected = model->textBytes();
    QVERIFY(expected.startsWith("own line 0\n"));
    QVERIFY(expected.endsWith("\nown line 599999\n"));
    QVERIFY(model->linesReadOnly());

    TextSnapshot snapshot;
    snapshot.assign(model->lineCount(),
                    [&](qsizetype i) -> const QByteArray & { return model->line(int(i)); });
    for (int line : {0, lines / 2 + 1}) {
        model->setCursor(line, 0);
        model->insertText(QStringLiteral("again "), false);
    }
    model.reset();
    QCOMPARE(snapshot.lineCount(), lines + 1);
    QVERIFY(snapshot.joined() == expected);
}

// A snapshot brought up to date from the changed lines alone holds, after
// every series of edits, the text as it is, and its backup holds the same
// bytes: edits within lines, line feeds typed and removed, pieces of several
// lines inserted and removed, undo and redo, on a text loaded whole (its
// lines in one block) and on one set line by line.
void TestEditorBackups::snapshotFollowsTheChanges()
{
    const QString path = doc("follow.txt");
    std::mt19937 random(7);
    auto below = [&random](int n) { return int(random() % unsigned(n)); };
    for (bool block : {true, false}) {
        QByteArrayList start;
        for (int i = 0; i < 300; ++i)
            start.append(i % 7 == 3 ? QByteArray() : "line " + QByteArray::number(i));
        TextModel model;
        if (block)
            model.setText(start.join('\n'));
        else
            model.setLines(start, false);
        QVERIFY(!model.lineChanges().known());
        TextSnapshot snapshot;
        for (int i = 0; i < model.lineCount(); ++i)
            snapshot.append(model.line(i));
        model.markLines();

        for (int round = 0; round < 400; ++round) {
            const int edits = 1 + below(12);
            for (int e = 0; e < edits; ++e) {
                const int line = below(model.lineCount());
                const int col = below(model.lineLength(line) + 1);
                switch (below(6)) {
                case 0:
                case 1:
                    model.setCursor(line, col);
                    model.insertBytes(QByteArray(1 + below(3), char('a' + below(26))), true);
                    break;
                case 2: {
                    static const char *pieces[] = {"\n", "p\nq", "\n\nr", "s\n\n"};
                    model.setCursor(line, col);
                    model.insertBytes(pieces[below(4)], true);
                    break;
                }
                case 3: {
                    const int end = qMin(model.lineCount() - 1, line + below(4));
                    model.removeText(line, col, end, below(model.lineLength(end) + 1), true);
                    break;
                }
                case 4:
                    model.undoLast();
                    break;
                default:
                    model.redoLast();
                    break;
                }
            }
            QVERIFY(model.lineChanges().known());
            QVERIFY(snapshot.apply(takeChanges(&model)));
            QCOMPARE(snapshot.lineCount(), qsizetype(model.lineCount()));
            const QByteArray expected = model.textBytes();
            QVERIFY2(snapshot.joined() == expected, qPrintable(QString::number(round)));
            if (round % 50 == 0) {
                QVERIFY(DocumentFile::writeBackup(path, snapshot));
                QVERIFY(readFile(QFile::decodeName(DocumentFile::backupName(path))) == expected);
            }
        }
        QVERIFY(DocumentFile::writeBackup(path, snapshot));
        QVERIFY(readFile(QFile::decodeName(DocumentFile::backupName(path))) == model.textBytes());

        // A text replaced whole is no change of lines.
        model.setText("new");
        QVERIFY(!model.lineChanges().known());
    }
}

// A backup is written partly from the memory the lines lie in (stretches of
// a loaded text) and partly gathered: whatever the mix, its bytes are the
// text's.
void TestEditorBackups::backupWritesTheLinesWhereverTheyLie_data()
{
    QTest::addColumn<int>("lines");
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("changedEvery"); // 0: none
    QTest::addColumn<bool>("block");

    QTest::newRow("loaded, unchanged") << 100000 << 40 << 0 << true;
    QTest::newRow("loaded, long stretches between changed lines") << 200000 << 40 << 150 << true;
    QTest::newRow("loaded, short stretches") << 50000 << 40 << 3 << true;
    QTest::newRow("loaded, empty lines changed") << 50000 << 0 << 7 << true;
    QTest::newRow("loaded, lines of megabytes") << 6 << 1500000 << 2 << true;
    QTest::newRow("lines of their own") << 50000 << 30 << 0 << false;
    QTest::newRow("one line") << 1 << 3000000 << 0 << true;
}

void TestEditorBackups::backupWritesTheLinesWhereverTheyLie()
{
    QFETCH(int, lines);
    QFETCH(int, length);
    QFETCH(int, changedEvery);
    QFETCH(bool, block);

    QByteArrayList text;
    for (int i = 0; i < lines; ++i) {
        QByteArray line = QByteArray::number(i);
        text.append(i % 11 == 5 ? QByteArray() : line + QByteArray(qMax(0, length - line.size()), 'a' + i % 26));
    }
    TextModel model;
    if (block)
        model.setText(text.join('\n'));
    else
        model.setLines(text, false);
    for (int i = changedEvery / 2; changedEvery && i < lines; i += changedEvery) {
        model.setCursor(i, 0);
        model.insertBytes("+", false);
    }
    TextSnapshot snapshot;
    snapshot.assign(model.lineCount(),
                    [&](qsizetype i) -> const QByteArray & { return model.line(int(i)); });
    const QString path = doc("lie.txt");
    QVERIFY(DocumentFile::writeBackup(path, snapshot));
    QVERIFY(readFile(QFile::decodeName(DocumentFile::backupName(path))) == model.textBytes());
}

// The backups of a window hold, byte for byte, the text as it stood when each
// was written, whatever changed it.
void TestEditorBackups::backupHoldsTheTextAfterEveryKindOfEdit()
{
    QByteArrayList lines;
    for (int i = 0; i < 5000; ++i)
        lines.append(i % 5 == 0 ? QByteArray() : "int value" + QByteArray::number(i) + " = 0;");
    const QString path = doc("edits.c");
    QVERIFY(writeFile(path, lines.join('\n') + '\n'));
    QuorShell *window = open(path);
    ColorTextWidget *widget = window->textWidget();
    const QString backup = QFile::decodeName(DocumentFile::backupName(path));
    // Writes a backup now (backups switched on again with unsaved changes).
    auto backupNow = [&] {
        window->maintainBackups(0);
        window->flushBackups();
        return readFile(backup);
    };

    widget->setCursorPosition(2500, 4);
    type(window, "typed");
    QVERIFY(backupNow() == widget->textBytes());
    for (int i = 0; i < 25; ++i) {
        widget->setCursorPosition(100 * i + 7, 3);
        type(window, "k");
    }
    QVERIFY(backupNow() == widget->textBytes());

    // Lines made and joined.
    widget->setCursorPosition(10, 2);
    for (int i = 0; i < 12; ++i)
        widget->handleKey(TextKey::Return, '\r', 0);
    widget->setCursorPosition(4000, 0);
    for (int i = 0; i < 30; ++i)
        widget->handleKey(TextKey::Backspace, 0, 0);
    QVERIFY(backupNow() == widget->textBytes());
    // Several lines removed at once.
    widget->model()->removeText(300, 2, 900, 1, true);
    QVERIFY(backupNow() == widget->textBytes());
    // Undone, one change after the other.
    for (int i = 0; i < 50; ++i)
        widget->undoLast();
    QVERIFY(backupNow() == widget->textBytes());

    // Every line changed at once, and the counted backups after it.
    ReplaceRequest request;
    request.pattern = QStringLiteral("value");
    request.replacement = QStringLiteral("v\n");
    request.direction = 2;
    widget->replaceWith(&request);
    QVERIFY(widget->textBytes().count('\n') > 8000);
    QVERIFY(backupNow() == widget->textBytes());
    widget->setCursorPosition(3, 0);
    type(window, QByteArray(22, 'w'));
    window->flushBackups();
    QCOMPARE(window->changeCount(), 0);
    QVERIFY(readFile(backup) == widget->textBytes());

    // A new text read from the file (Revert) and changed again.
    QVERIFY(writeFile(path, "a\nb\nc"));
    prompter->answerMessage(QStringLiteral("OK"));
    window->revertFile();
    QCOMPARE(widget->textBytes(), QByteArray("a\nb\nc"));
    widget->setCursorPosition(1, 1);
    type(window, "z");
    QCOMPARE(backupNow(), QByteArray("a\nbz\nc"));
}

// Keys typed into a large text with backups on (several written while the
// keys come) leave the text area, its scroll bars and the status line showing
// exactly what a window opened afresh on the same text shows at the same
// place.
void TestEditorBackups::typedKeysShowWhatAFreshWindowShows()
{
    QByteArrayList lines;
    for (int i = 0; i < 150000; ++i)
        lines.append(i % 4 ? "    int value" + QByteArray::number(i) + " = " + QByteArray::number(i % 97) + ";"
                           : "\treturn total;");
    const QString syntax = QStringLiteral("keyword int blue\nkeyword return red\n");
    const QString path = doc("typed.c");
    QVERIFY(writeFile(path, lines.join('\n') + '\n'));
    QuorShell *window = open(path, syntax);
    ColorTextWidget *widget = window->textWidget();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    const int line = 75006;
    widget->setCursorPosition(line, 10);
    widget->setContentsPos(0, (line - 10) * widget->lineHeight());
    QCoreApplication::processEvents();

    for (int i = 0; i < 35; ++i) {
        if (i % 3 == 2)
            widget->handleKey(TextKey::Backspace, 8, 0);
        else
            type(window, i % 2 ? "(" : "x");
        QCoreApplication::processEvents();
    }
    window->flushBackups();
    QCoreApplication::processEvents();
    QVERIFY(readFile(QFile::decodeName(DocumentFile::backupName(path))).size() > 1000000);

    const QString freshPath = doc("fresh.c");
    QVERIFY(writeFile(freshPath, widget->textBytes()));
    QuorShell *fresh = open(freshPath, syntax);
    QVERIFY(QTest::qWaitForWindowExposed(fresh));
    ColorTextWidget *freshWidget = fresh->textWidget();
    QCOMPARE(freshWidget->size(), widget->size());
    freshWidget->setCursorPosition(widget->cursorLine(), widget->cursorCol());
    freshWidget->setContentsPos(widget->contentsX(), widget->contentsY());
    QCoreApplication::processEvents();

    QVERIFY(freshWidget->backingImage() == widget->backingImage());
    QVERIFY(freshWidget->horizontalScrollBar()->grab().toImage()
            == widget->horizontalScrollBar()->grab().toImage());
    QVERIFY(freshWidget->verticalScrollBar()->grab().toImage()
            == widget->verticalScrollBar()->grab().toImage());
    // The status line shows the window's state now, the fresh one's place.
    QCOMPARE(window->infoStatusBar()->currentMessage(), window->statusText());
    QVERIFY(window->statusText().contains(QStringLiteral("(Modified)")));
    const QString place = fresh->statusText().section(QStringLiteral(" ("), 0, 0);
    QVERIFY(window->statusText().startsWith(place + QStringLiteral(" (")));
}

void TestEditorBackups::switchingBackups()
{
    const QString path = doc("s.txt");
    QVERIFY(writeFile(path, "s"));
    QuorShell *window = open(path);
    const QByteArray backup = DocumentFile::backupName(path);
    QVERIFY(window->backupsOn());

    // On in an unchanged window writes nothing; with changes, at once.
    window->maintainBackups(0);
    window->flushBackups();
    QVERIFY(!exists(backup));
    type(window, "x");
    window->maintainBackups(0);
    window->flushBackups();
    QCOMPARE(readFile(QFile::decodeName(backup)), QByteArray("xs"));

    window->maintainBackups(1);
    QVERIFY(!window->backupsOn());
    QVERIFY(!exists(backup));
    type(window, QByteArray(30, 'y'));
    window->flushBackups();
    QVERIFY(!exists(backup));
}

void TestEditorBackups::untitledWindowHasNoBackups()
{
    QuorShell *window = open(QString());
    type(window, QByteArray(25, 'u'));
    window->maintainBackups(0);
    window->flushBackups();
    QCOMPARE(QDir(docs->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList());
    QCOMPARE(QDir::current().entryList({QStringLiteral(".~*")}, QDir::Files | QDir::Hidden),
             QStringList());
}

// The backup of a private file is private, and links planted at either
// backup name are replaced, never written through.
void TestEditorBackups::backupIsPrivateAndNeverFollowsLinks()
{
    const QString path = doc("secret.txt");
    QVERIFY(writeFile(path, "secret"));
    QCOMPARE(::chmod(QFile::encodeName(path).constData(), 0600), 0);
    QVERIFY(writeFile(doc("victim"), "victim"));
    const QByteArray backup = DocumentFile::backupName(path);
    const QByteArray temporary = DocumentFile::temporaryBackupName(path);
    const QByteArray victim = QFile::encodeName(doc("victim"));
    QCOMPARE(::symlink(victim.constData(), backup.constData()), 0);
    QCOMPARE(::symlink(victim.constData(), temporary.constData()), 0);

    QuorShell *window = open(path); // the links are no backups to restore
    QVERIFY(prompter->asked.isEmpty());
    QVERIFY(!exists(backup));
    QCOMPARE(::symlink(victim.constData(), backup.constData()), 0);
    QCOMPARE(::symlink(victim.constData(), temporary.constData()), 0);
    type(window, QByteArray(11, 'p'));
    window->flushBackups();

    QCOMPARE(readFile(doc("victim")), QByteArray("victim"));
    struct stat info;
    QCOMPARE(::lstat(backup.constData(), &info), 0);
    QVERIFY(S_ISREG(info.st_mode));
    QCOMPARE(info.st_mode & 07777, mode_t(0600));
    QCOMPARE(readFile(QFile::decodeName(backup)), QByteArray(11, 'p') + "secret");
    QVERIFY(!exists(temporary));
}

void TestEditorBackups::restoreQuestion_data()
{
    QTest::addColumn<bool>("withBackup");
    QTest::addColumn<bool>("withTemporary");
    QTest::addColumn<QString>("answer"); // empty: no question
    QTest::addColumn<QByteArray>("loaded");

    // A temporary backup is one whose writing was cut short: it is never
    // restored, only removed with the backups.
    QTest::newRow("only the temporary") << false << true << QString() << QByteArray("document");
    QTest::newRow("only the backup")
            << true << false << QStringLiteral("Restore") << QByteArray("backup");
    QTest::newRow("both") << true << true << QStringLiteral("Restore") << QByteArray("backup");
    QTest::newRow("Ignore") << true << true << QStringLiteral("Ignore") << QByteArray("document");
}

// Restore writes the backup into the document itself; the load then removes
// both backup files.
void TestEditorBackups::restoreQuestion()
{
    QFETCH(bool, withBackup);
    QFETCH(bool, withTemporary);
    QFETCH(QString, answer);
    QFETCH(QByteArray, loaded);
    const QString path = doc("r.txt");
    QVERIFY(writeFile(path, "document"));
    QCOMPARE(::chmod(QFile::encodeName(path).constData(), 0640), 0);
    const ino_t inode = inodeOf(path);
    const QByteArray backup = DocumentFile::backupName(path);
    const QByteArray temporary = DocumentFile::temporaryBackupName(path);
    // The temporary file is the older one, as when a backup written earlier
    // was being replaced.
    if (withTemporary) {
        QVERIFY(writeFile(QFile::decodeName(temporary), "temporary"));
        QVERIFY(setTime(temporary, 1000000));
    }
    if (withBackup) {
        QVERIFY(writeFile(QFile::decodeName(backup), "backup"));
        QVERIFY(setTime(backup, 1000005));
    }

    if (!answer.isEmpty())
        prompter->answerMessage(answer);
    QuorShell *window = open(path);
    QStringList asked;
    if (!answer.isEmpty()) {
        asked.append(QStringLiteral(
                "Warning|Backup File Detected|A backup file was detected for this data\n"
                "file.  This means that Velmorand closed\nunexpectedly while this file was "
                "open and\ncontained unsaved data.  You can either\nrestore this file from "
                "the backup or\nignore and remove the backup and load\nthe file from the "
                "last save.|Restore/Ignore"));
    }
    QCOMPARE(prompter->messageLog(), asked);
    if (!answer.isEmpty()) {
        QCOMPARE(prompter->asked.at(0).message.defaultButton, 0);
        QCOMPARE(prompter->asked.at(0).message.escapeButton, 1);
    }
    QCOMPARE(window->textWidget()->textBytes(), loaded);
    QCOMPARE(readFile(path), loaded);
    QCOMPARE(inodeOf(path), inode);
    QVERIFY(window->isSaved());
    QVERIFY(!exists(backup));
    QVERIFY(!exists(temporary));
}

void TestEditorBackups::backupsOfNamesAlike_data()
{
    QTest::addColumn<QString>("edited");
    QTest::addColumn<QString>("other");
    QTest::newRow("T before the name") << QStringLiteral("Test.doc") << QStringLiteral("est.doc");
    QTest::newRow("the other way round") << QStringLiteral("est.doc") << QStringLiteral("Test.doc");
    QTest::newRow("blanks") << QStringLiteral("T my notes.txt") << QStringLiteral(" my notes.txt");
    QTest::newRow("blanks, the other way round")
            << QStringLiteral(" my notes.txt") << QStringLiteral("T my notes.txt");
}

// Documents whose names differ by a "T" before them: while one of them holds
// a backup of unsaved changes, the other opens, is backed up, saved and closed
// without a question and without touching that backup, which restores the
// changes later.
void TestEditorBackups::backupsOfNamesAlike()
{
    QFETCH(QString, edited);
    QFETCH(QString, other);
    QVERIFY(writeFile(doc(edited), "edited\n"));
    QVERIFY(writeFile(doc(other), "other\n"));
    QuorShell *first = open(doc(edited));
    type(first, QByteArray(11, 'e'));
    first->flushBackups();
    const QByteArray backup = DocumentFile::backupName(doc(edited));
    const QByteArray changed = QByteArray(11, 'e') + "edited\n";
    QCOMPARE(readFile(QFile::decodeName(backup)), changed);

    QuorShell *second = open(doc(other));
    QVERIFY(prompter->asked.isEmpty());
    QCOMPARE(second->textWidget()->textBytes(), QByteArray("other\n"));
    type(second, QByteArray(11, 'o'));
    second->flushBackups();
    QVERIFY(exists(DocumentFile::backupName(doc(other))));
    QVERIFY(second->saveFile());
    QVERIFY(second->closeEditor());
    finishClosing();
    QCOMPARE(readFile(doc(other)), QByteArray(11, 'o') + "other\n");
    QCOMPARE(readFile(QFile::decodeName(backup)), changed);

    // The first window goes as in a crash: its backup stays and restores it.
    first->textWidget()->setReadOnly(true);
    delete first;
    QCOMPARE(readFile(QFile::decodeName(backup)), changed);
    prompter->answerMessage(QStringLiteral("Restore"));
    QuorShell *again = open(doc(edited));
    QCOMPARE(prompter->asked.size(), 1);
    QCOMPARE(again->textWidget()->textBytes(), changed);
    QCOMPARE(readFile(doc(edited)), changed);
}

void TestEditorBackups::restoreOffersOnlyOwnRegularFiles()
{
    const QString path = doc("d.txt");
    QVERIFY(writeFile(path, "document"));
    QVERIFY(writeFile(doc("elsewhere"), "planted"));
    const QByteArray backup = DocumentFile::backupName(path);
    QCOMPARE(::symlink(QFile::encodeName(doc("elsewhere")).constData(), backup.constData()), 0);
    QVERIFY(QDir(docs->path()).mkdir(QFile::decodeName(DocumentFile::temporaryBackupName(path))));

    QuorShell *window = open(path);
    QVERIFY(prompter->asked.isEmpty());
    QCOMPARE(window->textWidget()->textBytes(), QByteArray("document"));
    QCOMPARE(readFile(doc("elsewhere")), QByteArray("planted"));
    QVERIFY(!exists(backup));
}

// When the backup cannot be written into the document, a box says so, the
// document is left as it was, the backups stay, and the window shows the
// backup's text as unsaved changes.
void TestEditorBackups::failedRestoreKeepsBackups()
{
    const QString path = doc("f.txt");
    QVERIFY(writeFile(path, "short"));
    const QByteArray backup = DocumentFile::backupName(path);
    QVERIFY(writeFile(QFile::decodeName(backup), QByteArray(5000, 'b')));
    rlimit old;
    ::getrlimit(RLIMIT_FSIZE, &old);
    rlimit limit = old;
    limit.rlim_cur = 1000;
    ::setrlimit(RLIMIT_FSIZE, &limit);
    prompter->answerMessage(QStringLiteral("Restore"));
    prompter->answerMessage(QStringLiteral("Ok"));
    QuorShell *window = open(path);
    ::setrlimit(RLIMIT_FSIZE, &old);
    QCOMPARE(prompter->asked.size(), 2);
    QCOMPARE(prompter->asked.at(1).message.icon, Prompter::Critical);
    QCOMPARE(prompter->asked.at(1).message.caption, QStringLiteral("Restore Failed"));
    QCOMPARE(readFile(QFile::decodeName(backup)), QByteArray(5000, 'b'));
    QCOMPARE(readFile(path), QByteArray("short"));
    QCOMPARE(window->filePath(), path);
    // The window holds the backup's text, not yet saved: closing asks, and
    // a later save puts it into the document.
    QCOMPARE(window->textWidget()->textBytes(), QByteArray(5000, 'b'));
    QVERIFY(!window->isSaved());
    QCOMPARE(window->windowTitle(), QStringLiteral("f.txt (Modified)"));
    prompter->answerMessage(QStringLiteral("Cancel"));
    QVERIFY(!window->closeEditor());
    QCOMPARE(readFile(QFile::decodeName(backup)), QByteArray(5000, 'b'));
    QVERIFY(window->saveFile());
    QCOMPARE(readFile(path), QByteArray(5000, 'b'));
    QVERIFY(!exists(backup));
}

// Two windows show one file: when one saves or closes, the backup of the
// other's unsaved text is written again instead of staying removed.
void TestEditorBackups::otherWindowOfTheFileKeepsItsBackup()
{
    const QString path = doc("two.c");
    QVERIFY(writeFile(path, "text\n"));
    QuorShell *first = open(path);
    QuorShell *second = open(path);
    QVERIFY(prompter->asked.isEmpty());
    const QByteArray backup = DocumentFile::backupName(path);
    type(second, QByteArray(11, 'b'));
    second->flushBackups();
    const QByteArray unsaved = second->textWidget()->textBytes();
    QCOMPARE(readFile(QFile::decodeName(backup)), unsaved);

    type(first, "a");
    QVERIFY(first->saveFile());
    second->flushBackups();
    QCOMPARE(readFile(QFile::decodeName(backup)), unsaved);

    type(first, "a");
    prompter->answerMessage(QStringLiteral("No"));
    QVERIFY(first->closeEditor());
    second->flushBackups();
    QCOMPARE(readFile(QFile::decodeName(backup)), unsaved);
}

void TestEditorBackups::saveWritesAWholeCopyFirst_data()
{
    QTest::addColumn<int>("locking");
    QTest::addColumn<bool>("backupsOn");
    QTest::addColumn<int>("changes");
    QTest::addColumn<bool>("copied"); // whether the save writes a copy of its own

    for (const auto &kind : lockings) {
        const int locking = int(kind.locking);
        QTest::addRow("%s: five changes, no backup yet", kind.name) << locking << true << 5 << true;
        QTest::addRow("%s: fourteen changes, the backup of the eleventh", kind.name)
                << locking << true << 14 << true;
        QTest::addRow("%s: backups off", kind.name) << locking << false << 5 << true;
        QTest::addRow("%s: the backup holds the text saved", kind.name)
                << locking << true << 11 << false;
    }
}

// Before the first byte of the document changes, the backup holds the whole
// text being saved (a program killed midway leaves it to come back to); it
// goes once the document is written. Where the backup written last already
// holds that text, it is not written again.
void TestEditorBackups::saveWritesAWholeCopyFirst()
{
    useLocking();
    QFETCH(bool, backupsOn);
    QFETCH(int, changes);
    QFETCH(bool, copied);
    const QString path = doc("saved.c");
    const QByteArray saved = QByteArray("int x;\n").repeated(20000);
    QVERIFY(writeFile(path, saved));
    const ino_t inode = inodeOf(path);
    QuorShell *window = open(path);
    window->maintainBackups(backupsOn ? 0 : 1);
    type(window, QByteArray(changes, 'a'));
    window->flushBackups();
    const QByteArray name = QFile::encodeName(QFileInfo(path).fileName());
    const QByteArray backupName = baseName(DocumentFile::backupName(path));
    const QByteArray temporaryName = baseName(DocumentFile::temporaryBackupName(path));

    FolderEvents events(docs->path());
    QVERIFY(window->saveFile());
    const QByteArrayList seen = events.take();
    QCOMPARE(readFile(path), QByteArray(changes, 'a') + saved);
    QCOMPARE(inodeOf(path), inode);
    QCOMPARE(namesIn(docs->path()), QByteArrayList{name});

    const qsizetype firstChange = seen.indexOf("modify " + name);
    QVERIFY2(firstChange >= 0, seen.join(", ").constData());
    const QByteArrayList before = seen.mid(0, firstChange);
    const QByteArrayList after = seen.mid(firstChange);
    QCOMPARE(before.contains("moved-to " + backupName), copied);
    QCOMPARE(before.contains("create " + temporaryName), copied);
    QVERIFY2(!after.contains("create " + temporaryName)
                     && !after.contains("moved-to " + backupName),
             seen.join(", ").constData());
    // It leaves its name once the document is written.
    const QByteArrayList end = after.mid(after.lastIndexOf("modify " + name));
    QVERIFY2(end.contains("delete " + backupName) || end.contains("moved-from " + backupName),
             seen.join(", ").constData());
}

// A save that fails keeps the copy it wrote first: the text being saved.
void TestEditorBackups::failedSaveKeepsTheTextBeingSaved()
{
    const QString path = doc("gone.c");
    QVERIFY(writeFile(path, "text\n"));
    QuorShell *window = open(path);
    type(window, "abc");
    // The document is a folder now: it cannot be written.
    QVERIFY(QFile::remove(path));
    QVERIFY(QDir().mkdir(path));
    prompter->answerMessage(QStringLiteral("Ok"));
    QVERIFY(!window->saveFile());
    QCOMPARE(prompter->asked.at(0).message.caption, QStringLiteral("Save Failed"));
    QVERIFY(!window->isSaved());
    QCOMPARE(readFile(QFile::decodeName(DocumentFile::backupName(path))), QByteArray("abctext\n"));
}

void TestEditorBackups::backupOfARunningWindowIsNoCrashBackup_data()
{
    QTest::addColumn<int>("locking");
    QTest::addColumn<QString>("holder");
    QTest::addColumn<bool>("offered");
    for (const auto &kind : lockings) {
        const int locking = int(kind.locking);
        QTest::addRow("%s: a window of this program", kind.name)
                << locking << QStringLiteral("window") << false;
        // Without locks a running program cannot be told from one that
        // ended: its backup is offered.
        QTest::addRow("%s: another running program", kind.name)
                << locking << QStringLiteral("program") << (kind.locking == FileLocking::None);
        QTest::addRow("%s: a program that was killed", kind.name)
                << locking << QStringLiteral("killed") << true;
    }
}

// A backup that a running window holds is that window's unsaved text, not one
// left by a crash: a window opened on the document meanwhile loads the saved
// file without a question, leaves it as it is, and leaves the backup alone
// (held by its window) when it loads and when it closes. Once the holder is
// gone, the backup is offered.
void TestEditorBackups::backupOfARunningWindowIsNoCrashBackup()
{
    useLocking();
    QFETCH(QString, holder);
    QFETCH(bool, offered);
    const QString path = doc("held.c");
    const QByteArray saved = "saved text\n";
    QVERIFY(writeFile(path, saved));
    const QByteArray backup = DocumentFile::backupName(path);
    const QByteArray unsaved = QByteArray(11, 'u') + saved;
    const bool locks = fileLocking() != FileLocking::None;
    std::optional<LockingProgram> program;
    if (holder == QLatin1String("window")) {
        QuorShell *first = open(path);
        type(first, QByteArray(11, 'u'));
        first->flushBackups();
    } else {
        QVERIFY(writeFile(QFile::decodeName(backup), unsaved));
        program.emplace(backup);
        QCOMPARE(program->locked, locks);
        if (holder == QLatin1String("killed"))
            program->kill();
    }
    QCOMPARE(readElsewhere(backup), unsaved);

    if (offered)
        prompter->answerMessage(QStringLiteral("Restore"));
    QuorShell *second = open(path);
    QCOMPARE(prompter->asked.size(), offered ? 1 : 0);
    const QByteArray loaded = offered ? unsaved : saved;
    QCOMPARE(second->textWidget()->textBytes(), loaded);
    QCOMPARE(readFile(path), loaded);
    QCOMPARE(exists(backup), !offered);
    if (!offered) {
        QVERIFY(second->closeEditor());
        finishClosing();
        QCOMPARE(readElsewhere(backup), unsaved);
        QCOMPARE(readFile(path), saved);
        if (locks)
            QVERIFY2(heldElsewhere(backup), "the backup's holder lost its lock");
    }
}

// Two windows of one document write their backups at the same time, again and
// again, one a short text and one a long one that takes a while to write: the
// backup's name only ever holds a whole text of one of them.
void TestEditorBackups::twoWritersNeverLeaveAFragment_data()
{
    addLockingRows();
}

void TestEditorBackups::twoWritersNeverLeaveAFragment()
{
    useLocking();
    const QString path = doc("shared.txt");
    const QByteArray shortText = "a short text\n";
    const QByteArray longText = QByteArray("0123456789 the quick brown fox\n").repeated(1000000);
    QVERIFY(writeFile(path, shortText));
    QuorShell *shortWindow = open(path);
    QVERIFY(writeFile(path, longText));
    QuorShell *longWindow = open(path);
    const QByteArray backup = DocumentFile::backupName(path);
    const int rounds = 12;

    // Looks at the backup each time one is renamed into place: it must be
    // typed letters before one of the two texts. A file still being written
    // is shorter than a whole text; reading a long one whole would take
    // longer than the writing it is to catch, so only its size and its end
    // are read here, and the whole text at the end.
    const auto whole = [&](qsizetype size, const QByteArray &end) {
        for (const QByteArray &loaded : {shortText, longText}) {
            if (size >= loaded.size() && size - loaded.size() <= 11 * rounds
                && loaded.endsWith(end))
                return true;
        }
        return false;
    };
    std::atomic<bool> stop{false};
    std::atomic<int> checked{0};
    QByteArray fragment;
    std::thread reader([&] {
        FolderEvents renames(docs->path(), IN_MOVED_TO);
        while (!stop) {
            if (!renames.wait(20) || renames.take().isEmpty())
                continue;
            const int fd = ::open(backup.constData(), O_RDONLY | O_CLOEXEC);
            if (fd < 0)
                continue;
            struct stat info;
            char end[8] = {};
            if (::fstat(fd, &info) == 0 && info.st_size >= qsizetype(sizeof end)
                && ::pread(fd, end, sizeof end, info.st_size - qsizetype(sizeof end)) == sizeof end
                && !whole(info.st_size, QByteArray(end, sizeof end)) && fragment.isNull())
                fragment = "a backup of " + QByteArray::number(qint64(info.st_size)) + " bytes";
            ::close(fd);
            ++checked;
        }
    });
    // The eleventh changes one right after the other: both backups begin at
    // once, the short one first.
    for (int round = 0; round < rounds; ++round) {
        type(shortWindow, QByteArray(10, 's'));
        type(longWindow, QByteArray(10, 'l'));
        type(shortWindow, "s");
        type(longWindow, "l");
        shortWindow->flushBackups();
        longWindow->flushBackups();
    }
    // The reader ends before anything is judged.
    const bool looked = QTest::qWaitFor([&] { return checked > 0; }, 5000);
    stop = true;
    reader.join();
    QVERIFY2(looked, "no backup was renamed into place");
    QVERIFY2(fragment.isNull(), fragment.constData());
    const QByteArray last = readFile(QFile::decodeName(backup));
    QVERIFY(last == shortWindow->textWidget()->textBytes()
            || last == longWindow->textWidget()->textBytes());
}

void TestEditorBackups::backupsAreWrittenAndRestored_data()
{
    addLockingRows();
}

// Whatever locks the file system has, every eleventh change writes the
// backup, and a save takes no wait; once the window is gone as in a crash,
// the next load offers the backup and restores the text.
void TestEditorBackups::backupsAreWrittenAndRestored()
{
    useLocking();
    const QString path = doc("periodic.c");
    QVERIFY(writeFile(path, "text\n"));
    const QByteArray backup = DocumentFile::backupName(path);
    QuorShell *window = open(path);
    for (char letter : {'a', 'b', 'c'}) {
        type(window, QByteArray(11, letter));
        window->flushBackups();
        QCOMPARE(readFile(QFile::decodeName(backup)), window->textWidget()->textBytes());
        QVERIFY(!exists(DocumentFile::temporaryBackupName(path)));
    }
    const QByteArray unsaved = window->textWidget()->textBytes();
    window->textWidget()->setReadOnly(true);
    delete window;

    prompter->answerMessage(QStringLiteral("Restore"));
    QuorShell *again = open(path);
    QCOMPARE(prompter->asked.size(), 1);
    QCOMPARE(again->textWidget()->textBytes(), unsaved);
    QCOMPARE(readFile(path), unsaved);
    QVERIFY(!exists(backup));

    type(again, "s");
    QElapsedTimer timer;
    timer.start();
    QVERIFY(again->saveFile());
    QVERIFY2(timer.elapsed() < 3000, qPrintable(QString::number(timer.elapsed())));
    QCOMPARE(readFile(path), "s" + unsaved);
}

void TestEditorBackups::anotherWritersTemporaryFileIsWaitedFor_data()
{
    addLockingRows();
}

// Another program writes its backup of the document (it holds the temporary
// file): a backup waits for it, asleep, and never takes its file away; once
// that program is gone, the backup is written. Without locks that program
// cannot be told from one that ended, and the file is taken at once.
void TestEditorBackups::anotherWritersTemporaryFileIsWaitedFor()
{
    useLocking();
    const bool locks = fileLocking() != FileLocking::None;
    const QString path = doc("shared.c");
    QVERIFY(writeFile(path, "text\n"));
    const QString temporary = QFile::decodeName(DocumentFile::temporaryBackupName(path));
    QVERIFY(writeFile(temporary, "unfinished"));
    const ino_t others = inodeOf(temporary);
    LockingProgram program(QFile::encodeName(temporary));
    QCOMPARE(program.locked, locks);

    std::atomic<bool> done{false};
    bool written = false;
    std::thread writer([&] {
        written = DocumentFile::writeBackup(path, TextSnapshot(QByteArray("mine")));
        done = true;
    });
    // Looked at while the other program runs, judged once the writer ended.
    bool waited = true;
    bool left = true;
    double busy = 0;
    if (locks) {
        timespec before;
        timespec after;
        ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &before);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &after);
        busy = double(after.tv_sec - before.tv_sec) + double(after.tv_nsec - before.tv_nsec) / 1e9;
        waited = !done;
        left = inodeOf(temporary) == others;
        program.kill();
    }
    QElapsedTimer timer;
    timer.start();
    writer.join();
    QVERIFY2(waited, "the backup did not wait for the other writer");
    QVERIFY2(left, "the other writer's file was taken away");
    QVERIFY2(busy < 0.15, qPrintable(QStringLiteral("%1 s of CPU while waiting").arg(busy)));
    QVERIFY(written);
    QVERIFY2(timer.elapsed() < 3000, qPrintable(QString::number(timer.elapsed())));
    QCOMPARE(readFile(QFile::decodeName(DocumentFile::backupName(path))), QByteArray("mine"));
    QVERIFY(!exists(QFile::encodeName(temporary)));
}

namespace {

const char nobodyVariable[] = "VELMORAND_BACKUPS_AS_NOBODY";

} // namespace

// A temporary backup left in a folder that the user cannot change, beside a
// document the user can write, cannot be taken away: each backup fails at
// once, silently, and a save goes on without its copy. Nothing waits for it.
void TestEditorBackups::aTemporaryFileThatCannotGoStopsNothing()
{
    if (const char *why = cannotRunAsNobody())
        QSKIP(why);
    QCOMPARE(::chmod(QFile::encodeName(docs->path()).constData(), 0777), 0);
    QVERIFY2(runTestFunctionAsNobody("aTemporaryFileThatCannotGoAsNobody", nobodyVariable,
                                     docs->path()),
             "the run as another user failed");
}

void TestEditorBackups::aTemporaryFileThatCannotGoAsNobody()
{
    const QString base = QFile::decodeName(qgetenv(nobodyVariable));
    if (base.isEmpty())
        QSKIP("run by aTemporaryFileThatCannotGoStopsNothing as another user");
    QVERIFY(::geteuid() != 0);
    for (const auto &kind : lockings) {
        setFileLocking(kind.locking);
        const QString folder = base + QLatin1Char('/') + QLatin1String(kind.name);
        QVERIFY(QDir().mkdir(folder));
        const QString path = folder + QStringLiteral("/stuck.c");
        QVERIFY(writeFile(path, "text\n"));
        const QString temporary = QFile::decodeName(DocumentFile::temporaryBackupName(path));
        QVERIFY(writeFile(temporary, "left behind"));
        const QByteArray folderName = QFile::encodeName(folder);
        QCOMPARE(::chmod(folderName.constData(), 0555), 0);

        QElapsedTimer timer;
        timer.start();
        QuorShell *window = open(path);
        type(window, QByteArray(11, 'x'));
        window->flushBackups();
        QVERIFY(window->saveFile());
        QVERIFY2(timer.elapsed() < 3000,
                 qPrintable(QStringLiteral("%1: %2 ms")
                                    .arg(QLatin1String(kind.name))
                                    .arg(timer.elapsed())));
        QCOMPARE(readFile(path), QByteArray(11, 'x') + "text\n");
        QCOMPARE(readFile(temporary), QByteArray("left behind"));
        QVERIFY(!exists(DocumentFile::backupName(path)));
        QCOMPARE(::chmod(folderName.constData(), 0755), 0);
    }
}

void TestEditorBackups::removalTakesOnlyTheFileItChecked_data()
{
    QTest::addColumn<int>("locking");
    QTest::addColumn<bool>("own");
    for (const auto &kind : lockings) {
        QTest::addRow("%s: the window's own backup", kind.name) << int(kind.locking) << true;
        QTest::addRow("%s: a backup left behind", kind.name) << int(kind.locking) << false;
    }
}

// Between the look that finds a backup to delete and its deletion, another
// program puts its new backup at the name: that one stays, held by its
// program, and nothing else is left beside the document.
void TestEditorBackups::removalTakesOnlyTheFileItChecked()
{
    useLocking();
    QFETCH(bool, own);
    const QString path = doc("raced.c");
    QVERIFY(writeFile(path, "text\n"));
    const QByteArray backup = DocumentFile::backupName(path);
    QuorShell *window = nullptr;
    if (own) {
        window = open(path);
        type(window, QByteArray(11, 'w'));
        window->flushBackups();
        QVERIFY(exists(backup));
    } else {
        QVERIFY(writeFile(QFile::decodeName(backup), "left behind"));
    }
    const QString others = doc("others");
    QVERIFY(writeFile(others, "another program's backup"));
    const ino_t inode = inodeOf(others);
    LockingProgram program(QFile::encodeName(others));
    int reached = 0;
    const StepHook hook([&](BackupStep step, const QByteArray &name) {
        if (step == BackupStep::Checked && name == backup && reached++ == 0)
            ::rename(QFile::encodeName(others).constData(), backup.constData());
    });
    if (own)
        window->removeBackups();
    else
        DocumentFile::removeBackups(path);
    QCOMPARE(reached, 1);
    QCOMPARE(inodeOf(QFile::decodeName(backup)), inode);
    QCOMPARE(readFile(QFile::decodeName(backup)), QByteArray("another program's backup"));
    if (fileLocking() != FileLocking::None)
        QVERIFY(heldElsewhere(backup));
    QCOMPARE(namesIn(docs->path()), (QByteArrayList{baseName(backup), "raced.c"}));
}

void TestEditorBackups::restoreLooksAgainWhenTheBackupWasReplaced_data()
{
    QTest::addColumn<int>("locking");
    for (const auto &kind : lockings) {
        if (kind.locking != FileLocking::None)
            QTest::addRow("%s", kind.name) << int(kind.locking);
    }
}

// The look at a backup before the question opens the file at the name and
// then asks for its lock; meanwhile the window that holds it puts its next
// backup at the name and lets go of the old one. The backup at the name is
// held: nothing is offered, and it stays.
void TestEditorBackups::restoreLooksAgainWhenTheBackupWasReplaced()
{
    useLocking();
    const QString path = doc("renewed.c");
    QVERIFY(writeFile(path, "saved\n"));
    const QByteArray backup = DocumentFile::backupName(path);
    QVERIFY(writeFile(QFile::decodeName(backup), "old backup"));
    const QString next = doc("next");
    QVERIFY(writeFile(next, "new backup"));
    LockingProgram holder(backup);
    QVERIFY(holder.locked);
    std::optional<LockingProgram> renewed;
    QuorShell *window = nullptr;
    {
        const StepHook hook([&](BackupStep step, const QByteArray &name) {
            if (step == BackupStep::Opened && name == backup && !renewed) {
                renewed.emplace(QFile::encodeName(next), backup);
                holder.kill();
            }
        });
        window = open(path);
    }
    QVERIFY(renewed && renewed->locked && renewed->moved);
    QVERIFY(prompter->asked.isEmpty());
    QCOMPARE(window->textWidget()->textBytes(), QByteArray("saved\n"));
    QCOMPARE(readFile(QFile::decodeName(backup)), QByteArray("new backup"));
    QVERIFY(heldElsewhere(backup));
}

QTEST_MAIN(TestEditorBackups)
#include "tst_editorbackups.moc"
