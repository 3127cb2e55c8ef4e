// Keyboard macros: what learning records and the bytes of its file, files
// read back and replayed against the live keystrokes, truncated and damaged
// files, the learning rules, and the Save and Load dialogs with their
// questions and files in ~/.velmorand/macros/.
#include "scriptedprompter.h"
#include "textviewutil.h"
#include "common/encoding.h"
#include "common/pathutil.h"
#include "textview/colortextwidget.h"
#include "textview/keys.h"
#include "textview/keystrokelist.h"
#include "textview/macrofile.h"

#include <QDir>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QtTest>

#include <cstring>
#include <functional>
#include <memory>

namespace {

// "line.col" as two numbers.
void position(const QString &text, int *line, int *col)
{
    const QStringList parts = text.split(QLatin1Char('.'));
    *line = parts.at(0).toInt();
    *col = parts.at(1).toInt();
}

// The entries as one short text: "k41.61.0" a key (hex key code, hex character
// code, state), "c9:12" a command with its text, "f:two:0:1:0" a find and
// "r:o:0:2:0:0" a replacement with direction and flags.
QString describe(const QList<Keystroke> &entries)
{
    QStringList out;
    for (const Keystroke &e : entries) {
        if (!e.isCommand()) {
            out << QStringLiteral("k%1.%2.%3").arg(e.key, 0, 16).arg(e.ascii, 0, 16).arg(e.state);
        } else if (e.command == 5) {
            out << QStringLiteral("f:%1:%2:%3:%4")
                            .arg(e.find.pattern)
                            .arg(e.find.direction)
                            .arg(int(e.find.caseSensitive))
                            .arg(int(e.find.regularExpression));
        } else if (e.command == 7) {
            out << QStringLiteral("r:%1:%2:%3:%4:%5")
                            .arg(e.replace.pattern, e.replace.replacement)
                            .arg(e.replace.direction)
                            .arg(int(e.replace.caseSensitive))
                            .arg(int(e.replace.regularExpression));
        } else {
            out << QStringLiteral("c%1:%2").arg(e.command).arg(e.text);
        }
    }
    return out.join(QLatin1Char(' '));
}

// Runs the call and closes a modal dialog that it may open: true when one came.
bool sawDialog(const std::function<void()> &open)
{
    bool fired = false;
    bool dialog = false;
    QTimer::singleShot(0, [&] {
        fired = true;
        if (auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
            dialog = true;
            d->reject();
        }
    });
    open();
    return QTest::qWaitFor([&] { return fired; }) && dialog;
}

// Types the text into the dialog's line edit of that name and presses Return.
void typeAndReturn(QDialog *dialog, const char *edit, const QString &text)
{
    auto *line = dialog->findChild<QLineEdit *>(QLatin1String(edit));
    QVERIFY(line);
    line->clear();
    QTest::keyClicks(line, text);
    QTest::keyClick(line, Qt::Key_Return);
}

QList<QByteArray> macroFiles()
{
    QList<QByteArray> names;
    const QDir dir(KeystrokeList::macroDirectory());
    for (const QString &name : dir.entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot))
        names << name.toUtf8();
    return names;
}

QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

Keystroke key(int code, int ascii, int state = 0)
{
    Keystroke k;
    k.key = code;
    k.ascii = ascii;
    k.state = state;
    return k;
}

Keystroke command(int code, const QString &text = QString())
{
    Keystroke k;
    k.commandEntry = true;
    k.command = code;
    k.text = text;
    return k;
}

Keystroke find(const QString &pattern, int direction, bool caseSensitive, bool regex)
{
    Keystroke k = command(5);
    k.find.pattern = pattern;
    k.find.direction = direction;
    k.find.caseSensitive = caseSensitive;
    k.find.regularExpression = regex;
    return k;
}

Keystroke replace(const QString &pattern, const QString &replacement, int direction)
{
    Keystroke k = command(7);
    k.replace.pattern = pattern;
    k.replace.replacement = replacement;
    k.replace.direction = direction;
    return k;
}

} // namespace

class TestMacros : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void recordedFiles_data();
    void recordedFiles();
    void truncatedFiles();
    void damagedFiles_data();
    void damagedFiles();
    void unknownCommands_data();
    void unknownCommands();
    void stringsHoldingTags();
    void learning_data();
    void learning();
    void saveQuestions();
    void refusedNames_data();
    void refusedNames();
    void failedWrite();
    void loadDialog();
    void loadNothing();
    void deleteFails();

private:
    // Runs a script of steps separated by blanks:
    //   learn, cancel, replay     the three macro slots
    //   type:TEXT, ret            keys
    //   cins, sins                Control+Insert, Shift+Insert
    //   at:L.C, sel:L.C-L.C       the cursor, a selection (not keys)
    //   undo                      the Undo command
    //   find:PATTERN[:OPTIONS]    the Find dialog (options: r reverse, c case)
    //   replace:PATTERN:BY:OPTS   the Replace dialog (options also: a all)
    //   goto:N                    the Goto Line dialog
    void run(const QString &script);
    void setText(const QString &text, const QString &cursor);
    // Saves the macro through the Save Macro dialog under the name.
    bool save(const QString &name);

    ColorTextWidget *w = nullptr;
    ScriptedPrompter *prompter = nullptr;
    QString paste;
};

void TestMacros::init()
{
    prompter = new ScriptedPrompter;
    paste.clear();
    w = new ColorTextWidget(nullptr, "macros", QStringLiteral("bgcolor white\n"), &paste);
    w->resize(300, 200);
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    QDir(userDirectory()).removeRecursively();
    QDir().mkpath(KeystrokeList::macroDirectory());
}

void TestMacros::cleanup()
{
    delete w;
    w = nullptr;
    verifyAllAnswered(*prompter);
    delete prompter;
    prompter = nullptr;
}

void TestMacros::setText(const QString &text, const QString &cursor)
{
    w->setTextBytes(unescape(text).toLatin1());
    int line = 0;
    int col = 0;
    position(cursor, &line, &col);
    w->setCursorPosition(line, col);
}

void TestMacros::run(const QString &script)
{
    using namespace TextKey;
    for (const QString &step : script.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QStringList a = step.split(QLatin1Char(':'));
        const QString op = a.at(0);
        if (op == QLatin1String("learn")) {
            w->learnFinishKeys();
        } else if (op == QLatin1String("cancel")) {
            w->cancelLearn();
        } else if (op == QLatin1String("replay")) {
            w->replayKeys();
        } else if (op == QLatin1String("type")) {
            for (QChar c : a.at(1))
                w->handleKey(c.toUpper().unicode(), c.unicode(), 0);
        } else if (op == QLatin1String("ret")) {
            w->handleKey(Return, 13, 0);
        } else if (op == QLatin1String("cins")) {
            w->handleKey(Insert, 0, ControlButton);
        } else if (op == QLatin1String("sins")) {
            w->handleKey(Insert, 0, ShiftButton);
        } else if (op == QLatin1String("at")) {
            int line = 0;
            int col = 0;
            position(a.at(1), &line, &col);
            w->setCursorPosition(line, col);
        } else if (op == QLatin1String("sel")) {
            const QStringList ends = a.at(1).split(QLatin1Char('-'));
            int l1 = 0, c1 = 0, l2 = 0, c2 = 0;
            position(ends.at(0), &l1, &c1);
            position(ends.at(1), &l2, &c2);
            w->setSelection(l1, c1, l2, c2);
            w->setCursorPosition(l2, c2);
        } else if (op == QLatin1String("undo")) {
            w->undoLast();
        } else if (op == QLatin1String("find") || op == QLatin1String("replace")) {
            const bool isFind = op == QLatin1String("find");
            const QString options = a.value(isFind ? 2 : 3);
            QVERIFY(withDialog([&] { isFind ? w->findText() : w->replaceText(); },
                               [&](QDialog *d) {
                                   auto button = [&](const char *name) {
                                       return d->findChild<QAbstractButton *>(QLatin1String(name));
                                   };
                                   if (!isFind)
                                       d->findChild<QLineEdit *>(QStringLiteral("replacement"))
                                               ->setText(a.at(2));
                                   if (options.contains(QLatin1Char('r')))
                                       button("reverse")->setChecked(true);
                                   if (options.contains(QLatin1Char('a')))
                                       button("all")->setChecked(true);
                                   button("case")->setChecked(options.contains(QLatin1Char('c')));
                                   typeAndReturn(d, "search", a.at(1));
                               }));
        } else if (op == QLatin1String("goto")) {
            QVERIFY(withDialog([&] { w->gotoLine(); },
                               [&](QDialog *d) { typeAndReturn(d, "line", a.at(1)); }));
        } else {
            QFAIL(qPrintable(QStringLiteral("unknown step ") + step));
        }
    }
}

bool TestMacros::save(const QString &name)
{
    return withDialog([&] { w->saveMacro(); },
                      [&](QDialog *d) {
                          QCOMPARE(d->windowTitle(), QStringLiteral("Save Macro"));
                          QCOMPARE(d->size(), QSize(145, 90));
                          typeAndReturn(d, "name", name);
                      });
}

// Each macro is learned from live keys and dialogs, its file compared with the
// bytes written out by hand, and the file read back: it holds the same entries,
// and replayed on the text as it was before learning, it leaves the same text
// and cursor as the live keys did.
void TestMacros::recordedFiles_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("cursor");
    QTest::addColumn<QString>("before"); // steps before learning, not learned
    QTest::addColumn<QString>("learned");
    QTest::addColumn<QString>("hex");

    QTest::newRow("a typed a") << "xy"
                               << "0.1"
                               << ""
                               << "type:a"
                               << "bc9abc9a 41000000 61000000 00000000 bc9abc9a";
    QTest::newRow("undo") << "xy"
                          << "0.2"
                          << "type:b"
                          << "undo"
                          << "bc9abc9a 00000000 00000000 00000000 cdabcdab 00000000 00000000"
                             " bc9abc9a";
    QTest::newRow("find") << "one two one two"
                          << "0.0"
                          << ""
                          << "find:two:c"
                          << "bc9abc9a 00000000 00000000 00000000 cdabcdab 05000000 00000000"
                             " cdabcdab 74776f00 cdabcdab 00000000 01000000 00000000 bc9abc9a";
    QTest::newRow("reverse find, then a key")
            << "one two one two"
            << "0.15"
            << ""
            << "find:one:r type:X"
            << "bc9abc9a 00000000 00000000 00000000 cdabcdab 05000000 00000000"
               " cdabcdab 6f6e6500 cdabcdab 01000000 00000000 00000000"
               " bc9abc9a 58000000 58000000 00000000 bc9abc9a";
    QTest::newRow("go to line 12")
            << "1|2|3|4|5|6|7|8|9|10|11|12|13"
            << "0.0"
            << ""
            << "goto:12"
            << "bc9abc9a 00000000 00000000 00000000 cdabcdab 09000000 31320000 bc9abc9a";
    QTest::newRow("replace all")
            << "foo|boo"
            << "0.0"
            << ""
            << "replace:o:0:a"
            << "bc9abc9a 00000000 00000000 00000000 cdabcdab 07000000 00000000 cdabcdab 6f000000"
               " cdabcdab 30000000 cdabcdab 02000000 00000000 00000000 bc9abc9a";
}

void TestMacros::recordedFiles()
{
    QFETCH(QString, text);
    QFETCH(QString, cursor);
    QFETCH(QString, before);
    QFETCH(QString, learned);
    QFETCH(QString, hex);

    setText(text, cursor);
    run(before);
    run(QStringLiteral("learn ") + learned + QStringLiteral(" learn"));
    const QByteArray live = w->textBytes();
    const QString liveCursor = cursorOf(*w);
    const QByteArray bytes = MacroFile::write(w->keystrokes()->entries());
    QCOMPARE(bytes.toHex(' '), QByteArray::fromHex(hex.toLatin1()).toHex(' '));

    const QString path = KeystrokeList::macroDirectory() + QStringLiteral("m");
    QVERIFY(writeBytes(path, bytes));
    const QList<Keystroke> learnedEntries = w->keystrokes()->entries();
    w->cancelLearn();
    w->keystrokes()->loadMacroFile(path);
    QCOMPARE(describe(w->keystrokes()->entries()), describe(learnedEntries));
    QVERIFY(w->keystrokes()->entries() == learnedEntries);
    QVERIFY(!learnedEntries.isEmpty());

    setText(text, cursor);
    run(before);
    w->replayKeys();
    QCOMPARE(w->textBytes(), live);
    QCOMPARE(cursorOf(*w), liveCursor);
}

// A file cut at every length reads the entries that lie whole before the cut,
// and never a byte past it (the data sits in a block of exactly its size, where
// the address sanitizer sees any read beyond).
void TestMacros::truncatedFiles()
{
    const QList<Keystroke> entries = {key('A', 'a'), find(QStringLiteral("two"), 1, true, false),
                                      replace(QStringLiteral("o"), QStringLiteral("00"), 2),
                                      command(9, QStringLiteral("12")), command(3)};
    const QByteArray whole = MacroFile::write(entries);
    int previous = 0;
    for (qsizetype size = 0; size <= whole.size(); ++size) {
        std::unique_ptr<char[]> block(new char[size_t(qMax<qsizetype>(size, 1))]);
        memcpy(block.get(), whole.constData(), size_t(size));
        const QList<Keystroke> read = MacroFile::read(QByteArrayView(block.get(), size));
        const QString at = QStringLiteral("at %1 bytes").arg(size);
        QVERIFY2(read.size() >= previous && read.size() <= entries.size(), qPrintable(at));
        QVERIFY2(read == entries.mid(0, read.size()), qPrintable(at));
        previous = int(read.size());
    }
    QCOMPARE(previous, int(entries.size()));
    // Without its end tag the file still holds every entry: the last one is a
    // command, whose text ends it.
    QVERIFY(MacroFile::read(QByteArrayView(whole).chopped(4)) == entries);
}

void TestMacros::damagedFiles_data()
{
    QTest::addColumn<QString>("hex");
    QTest::addColumn<QString>("entries");

    const QString a = QStringLiteral("bc9abc9a 41000000 61000000 00000000 ");
    const QString b = QStringLiteral("bc9abc9a 42000000 62000000 08000000 ");
    const QString end = QStringLiteral("bc9abc9a");
    QTest::newRow("words between entries")
            << QStringLiteral("01000000 ") + a + QStringLiteral("07000000 cdabcdab ") + b + end
            << "k41.61.0 k42.62.8";
    QTest::newRow("a find without its flags")
            << a
                    + QStringLiteral(
                            "bc9abc9a 00000000 00000000 00000000 cdabcdab 05000000 00000000 "
                            "cdabcdab 78000000 cdabcdab 00000000 01000000")
            << "k41.61.0";
    QTest::newRow("a text without its zero")
            << a + QStringLiteral("bc9abc9a 00000000 00000000 00000000 cdabcdab 09000000 31323334")
            << "k41.61.0";
    QTest::newRow("a command text, odd bytes at the end")
            << a + QStringLiteral("bc9abc9a 00000000 00000000 00000000 cdabcdab 09000000 3700 bc")
            << "k41.61.0 c9:7";
}

void TestMacros::damagedFiles()
{
    QFETCH(QString, hex);
    QFETCH(QString, entries);
    const QByteArray bytes = QByteArray::fromHex(hex.toLatin1());
    std::unique_ptr<char[]> block(new char[size_t(bytes.size())]);
    memcpy(block.get(), bytes.constData(), size_t(bytes.size()));
    QCOMPARE(describe(MacroFile::read(QByteArrayView(block.get(), bytes.size()))), entries);
}

// A command of a code the widget does not know is read with its text, the
// entries after it too; it is written back as read, and replays as nothing.
void TestMacros::unknownCommands_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("entries");

    QTest::newRow("code 12") << "0c000000 00000000"
                             << "k41.61.0 c12: k42.62.0";
    QTest::newRow("code 10 with a text") << "0a000000 78790000"
                                         << "k41.61.0 c10:xy k42.62.0";
    QTest::newRow("negative code") << "ffffffff 7a000000"
                                   << "k41.61.0 c-1:z k42.62.0";
}

void TestMacros::unknownCommands()
{
    QFETCH(QString, command);
    QFETCH(QString, entries);
    const QByteArray bytes = QByteArray::fromHex(
            "bc9abc9a 41000000 61000000 00000000 bc9abc9a 00000000 00000000 00000000 cdabcdab "
            + command.toLatin1() + " bc9abc9a 42000000 62000000 00000000 bc9abc9a");
    const QString path = KeystrokeList::macroDirectory() + QStringLiteral("m");
    QVERIFY(writeBytes(path, bytes));
    w->keystrokes()->loadMacroFile(path);
    QCOMPARE(describe(w->keystrokes()->entries()), entries);
    QCOMPARE(MacroFile::write(w->keystrokes()->entries()).toHex(' '), bytes.toHex(' '));

    setText(QStringLiteral("|x"), QStringLiteral("1.0"));
    w->replayKeys();
    QCOMPARE(w->textBytes(), QByteArray("\nabx"));
    QCOMPARE(cursorOf(*w), QStringLiteral("1.2"));
}

// A pattern may hold the bytes of either tag on a word boundary; the entry
// still reads back as written, and no entry starts inside it.
void TestMacros::stringsHoldingTags()
{
    const QString tags = QString::fromLatin1("\xbc\x9a\xbc\x9a\xcd\xab\xcd\xab");
    const QList<Keystroke> entries
            = {find(tags, 0, false, true), replace(tags, tags + tags, 1), key('B', 'b')};
    const QList<Keystroke> read = MacroFile::read(MacroFile::write(entries));
    QCOMPARE(describe(read), describe(entries));
    QVERIFY(read == entries);
}

void TestMacros::learning_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("result");
    QTest::addColumn<QString>("cursor");
    QTest::addColumn<QString>("macro");

    // The indentation is that of the line where the macro runs.
    QTest::newRow("Return with indentation replayed elsewhere")
            << "  ab|\tcd"
            << "at:0.4 learn type:x ret learn at:2.3 replay"
            << "  abx|  |\tcdx|\t"
            << "3.1"
            << "k58.78.0 k1004.d.0";
    // The learned request, not the newest find of the history.
    QTest::newRow("recorded find replayed after another find")
            << "foo bar foo bar"
            << "learn find:bar learn find:foo at:0.0 replay"
            << "foo bar foo bar"
            << "0.7"
            << "f:bar:0:0:0";
    QTest::newRow("empty macro") << "abc"
                                 << "learn learn at:0.1 replay"
                                 << "abc"
                                 << "0.1"
                                 << "";
    QTest::newRow("replay while learning is ignored") << "abc"
                                                      << "learn type:x replay learn"
                                                      << "xabc"
                                                      << "0.1"
                                                      << "k58.78.0";
    QTest::newRow("learning again starts a new macro") << "abc"
                                                       << "learn type:x learn learn type:y learn"
                                                       << "xyabc"
                                                       << "0.2"
                                                       << "k59.79.0";
    QTest::newRow("cancel empties the macro") << "abc"
                                              << "learn type:x cancel replay"
                                              << "xabc"
                                              << "0.1"
                                              << "";
    QTest::newRow("Control+Insert copies unrecorded") << "abc"
                                                      << "sel:0.0-0.2 learn cins learn"
                                                      << "abc"
                                                      << "0.2"
                                                      << "";
    // Replayed, the key pastes once: no Paste command beside it.
    QTest::newRow("Shift+Insert is one key") << "abc"
                                             << "sel:0.0-0.2 cins learn sins learn replay"
                                             << "ababc"
                                             << "0.4"
                                             << "k1006.0.8";
}

void TestMacros::learning()
{
    QFETCH(QString, text);
    QFETCH(QString, script);
    QFETCH(QString, result);
    QFETCH(QString, cursor);
    QFETCH(QString, macro);

    setText(text, QStringLiteral("0.0"));
    run(script);
    QCOMPARE(QString::fromLatin1(w->textBytes()), unescape(result));
    QCOMPARE(cursorOf(*w), cursor);
    QCOMPARE(describe(w->keystrokes()->entries()), macro);
    QVERIFY(!w->isLearning());
}

// Saving writes the file under the name; an existing name asks first, and No
// keeps the old file. Nothing to save says so, without the dialog.
void TestMacros::saveQuestions()
{
    w->cancelLearn();
    prompter->answerMessage(QStringLiteral("OK"));
    QVERIFY(!sawDialog([&] { w->saveMacro(); }));
    QCOMPARE(prompter->messageLog(),
             QStringList(QStringLiteral(
                     "Warning|No Stored Macro|No keyboard macros have been stored.  Save "
                     "aborted.|OK")));
    prompter->asked.clear();

    // The folder is made when it is missing.
    QDir(userDirectory()).removeRecursively();
    setText(QStringLiteral("abc"), QStringLiteral("0.0"));
    run(QStringLiteral("learn type:a learn"));
    QVERIFY(save(QStringLiteral("one")));
    const QString path = KeystrokeList::macroDirectory() + QStringLiteral("one");
    const QByteArray first = MacroFile::write(w->keystrokes()->entries());
    QCOMPARE(readBytes(path), first);
    QCOMPARE(prompter->messageLog(), QStringList());

    run(QStringLiteral("learn type:b learn"));
    const QString exists = QStringLiteral(
            "Warning|File Exists|A macro file with this name already exists.\nOverwrite?|Yes/No");
    prompter->answerMessage(QStringLiteral("No"));
    QVERIFY(save(QStringLiteral("one")));
    QCOMPARE(readBytes(path), first);
    prompter->answerMessage(QStringLiteral("Yes"));
    QVERIFY(save(QStringLiteral("one")));
    QCOMPARE(readBytes(path), MacroFile::write(w->keystrokes()->entries()));
    QCOMPARE(prompter->messageLog(), QStringList({exists, exists}));

    // Cancel writes nothing and asks nothing.
    QVERIFY(withDialog(
            [&] { w->saveMacro(); },
            [](QDialog *d) {
                d->findChild<QLineEdit *>(QStringLiteral("name"))->setText(QStringLiteral("two"));
                d->findChild<QPushButton *>(QStringLiteral("cancel"))->click();
            }));
    QCOMPARE(macroFiles(), QList<QByteArray>({"one"}));
    QCOMPARE(prompter->asked.size(), 2);
}

void TestMacros::refusedNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("empty") << "";
    QTest::newRow("a slash") << "sub/name";
    QTest::newRow("dot") << ".";
    QTest::newRow("dot dot") << "..";
}

void TestMacros::refusedNames()
{
    QFETCH(QString, name);
    QDir().mkpath(KeystrokeList::macroDirectory() + QStringLiteral("sub"));
    run(QStringLiteral("learn type:a learn"));
    prompter->answerMessage(QStringLiteral("OK"));
    QVERIFY(save(name));
    QCOMPARE(prompter->messageLog(),
             QStringList(QStringLiteral("Warning|Invalid Macro Name|A macro name cannot be "
                                        "empty, \".\" or \"..\", or contain \"/\".  Save "
                                        "aborted.|OK")));
    QCOMPARE(macroFiles(), QList<QByteArray>({"sub"}));
    QVERIFY(QDir(KeystrokeList::macroDirectory() + QStringLiteral("sub")).isEmpty());
}

// A file that cannot be written is reported, and no temporary stays behind.
void TestMacros::failedWrite()
{
    const QString folder = KeystrokeList::macroDirectory();
    QDir(folder).removeRecursively();
    QVERIFY(writeBytes(folder.chopped(1), "not a folder"));
    run(QStringLiteral("learn type:a learn"));
    prompter->answerMessage(QStringLiteral("OK"));
    QVERIFY(save(QStringLiteral("one")));
    QCOMPARE(prompter->messageLog(),
             QStringList(QStringLiteral("Critical|Error|Writing macro file failed.|OK")));
    QCOMPARE(readBytes(folder.chopped(1)), QByteArray("not a folder"));
    QCOMPARE(
            QDir(userDirectory()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
            QStringList(QStringLiteral("macros")));
}

// The list shows the macro files by name ignoring case, hidden ones left out;
// Delete removes the file and its line at once and the dialog stays; Load
// replaces the macro, ending a learning that was going on. A name that is
// not UTF-8 reaches its own file.
void TestMacros::loadDialog()
{
    const QString folder = KeystrokeList::macroDirectory();
    const QByteArray latin1Name("caf\xe9");
    const QList<Keystroke> typed = {key('Z', 'z')};
    QVERIFY(writeBytes(folder + QStringLiteral("b"), MacroFile::write({key('B', 'b')})));
    QVERIFY(writeBytes(folder + QStringLiteral("A"), MacroFile::write({key('A', 'a')})));
    QVERIFY(writeBytes(folder + QStringLiteral(".hidden"), MacroFile::write({key('H', 'h')})));
    QVERIFY(writeBytes(folder + fromBytes(latin1Name), MacroFile::write(typed)));
    QVERIFY(writeBytes(folder + QStringLiteral("D"), MacroFile::write({key('D', 'd')})));

    setText(QStringLiteral("abc"), QStringLiteral("0.0"));
    run(QStringLiteral("learn type:x"));
    QList<bool> flags;
    connect(w, &ColorTextWidget::macroSet, this, [&](bool on) { flags << on; });
    QStringList shown;
    QStringList afterDelete;
    QVERIFY(withDialog([&] { w->loadMacro(); },
                       [&](QDialog *d) {
                           QCOMPARE(d->windowTitle(), QStringLiteral("Load Macro"));
                           QCOMPARE(d->size(), QSize(170, 190));
                           auto *list = d->findChild<QListWidget *>(QStringLiteral("Macros"));
                           QVERIFY(list && list->hasFocus());
                           for (int i = 0; i < list->count(); ++i)
                               shown << list->item(i)->text();
                           // The first line is current: Delete removes "A".
                           d->findChild<QPushButton *>(QStringLiteral("delete"))->click();
                           QVERIFY(d->isVisible());
                           for (int i = 0; i < list->count(); ++i)
                               afterDelete << list->item(i)->text();
                           list->setCurrentRow(1);
                           QTest::keyClick(list, Qt::Key_Return);
                       }));
    QCOMPARE(shown,
             QStringList({QStringLiteral("A"), QStringLiteral("b"),
                          displayText(fromBytes(latin1Name)), QStringLiteral("D")}));
    QCOMPARE(afterDelete.size(), 3);
    QCOMPARE(afterDelete.at(0), QStringLiteral("b"));
    QCOMPARE(macroFiles().size(), 3); // b, the Latin-1 name, D
    QVERIFY(!QFile::exists(folder + QStringLiteral("A")));

    // Learning was cancelled, then the loaded macro came in as a learning.
    QCOMPARE(flags, QList<bool>({false, true, false}));
    QVERIFY(!w->isLearning());
    QVERIFY(w->keystrokes()->entries() == typed);
    QCOMPARE(prompter->messageLog(), QStringList());
}

// An empty folder shows a message instead of the dialog; a cancelled dialog
// keeps the macro.
void TestMacros::loadNothing()
{
    setText(QStringLiteral("abc"), QStringLiteral("0.0"));
    run(QStringLiteral("learn type:x learn"));
    QVERIFY(writeBytes(KeystrokeList::macroDirectory() + QStringLiteral(".hidden"), "x"));
    prompter->answerMessage(QStringLiteral("OK"));
    QVERIFY(!sawDialog([&] { w->loadMacro(); }));
    QCOMPARE(prompter->messageLog(),
             QStringList(QStringLiteral("Warning|No Stored Macros|No keyboard macros in the "
                                        "directory ~/.velmorand/macros.  Load aborted.|OK")));

    QVERIFY(writeBytes(KeystrokeList::macroDirectory() + QStringLiteral("m"),
                       MacroFile::write({key('M', 'm')})));
    QVERIFY(withDialog([&] { w->loadMacro(); },
                       [](QDialog *d) {
                           QTest::keyClick(d->findChild<QListWidget *>(QStringLiteral("Macros")),
                                           Qt::Key_Escape);
                       }));
    QCOMPARE(describe(w->keystrokes()->entries()), QStringLiteral("k58.78.0"));
}

// A file that cannot be deleted (here a folder with a file in it) is
// reported, and its line stays.
void TestMacros::deleteFails()
{
    const QString folder = KeystrokeList::macroDirectory() + QStringLiteral("folder");
    QDir().mkpath(folder);
    QVERIFY(writeBytes(folder + QStringLiteral("/inside"), "x"));
    prompter->answerMessage(QStringLiteral("OK"));
    int lines = -1;
    QVERIFY(withDialog([&] { w->loadMacro(); },
                       [&](QDialog *d) {
                           d->findChild<QPushButton *>(QStringLiteral("delete"))->click();
                           lines = d->findChild<QListWidget *>(QStringLiteral("Macros"))->count();
                           d->reject();
                       }));
    QCOMPARE(lines, 1);
    QCOMPARE(prompter->messageLog(),
             QStringList(QStringLiteral("Critical|Error|Deleting macro file failed.|OK")));
    QVERIFY(QFile::exists(folder + QStringLiteral("/inside")));
}

QTEST_MAIN(TestMacros)
#include "tst_macros.moc"
