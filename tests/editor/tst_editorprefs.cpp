// The editor preferences file (reader, writer, failures) and the comma lists
// of the tool bar and the right-click popup.
#include "editor/quoractionlist.h"
#include "editor/quorpreferences.h"
#include "scriptedprompter.h"
#include "testutil.h"

#include <QDir>
#include <QtTest>

// Each test runs against a fresh TemporaryHome that already holds the ".velmorand" folder, and a
// ScriptedPrompter whose queued answers must all be used by the time the test ends.
class TestEditorPrefs : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void reader_data();
    void reader();
    void writerRoundTrip_data();
    void writerRoundTrip();
    void pathWithoutHome();
    void failedWriteIsReported();
    void actionNames_data();
    void actionNames();

private:
    // This is the file QuorPreferences reads from and writes to in these tests; the reader rows
    // write it and then expect a newly built record to show its values.
    QString prefsFile() const
    {
        return home->path() + QStringLiteral("/.velmorand/QuorPreferences");
    }
    // The record as one line: font, tab width, style, syntax, backup, tool bar,
    // paren, wrap, columns, rows.
    static QString summary(const QuorPreferences &p);

    // Created in init and deleted in cleanup, so no test sees another test's preferences file.
    TemporaryHome *home = nullptr;
    // Holds the answers to message boxes that a test queues before the call that asks; cleanup
    // checks that every answer was used.
    ScriptedPrompter *prompter = nullptr;
};

// The ".velmorand" folder is made up front so that saving can create the file inside it;
// failedWriteIsReported depends on being able to rename this folder away.
void TestEditorPrefs::init()
{
    home = new TemporaryHome;
    QDir(home->path()).mkdir(QStringLiteral(".velmorand"));
    prompter = new ScriptedPrompter;
}

// The prompter is checked while it still exists, and is deleted before the home folder.
void TestEditorPrefs::cleanup()
{
    verifyAllAnswered(*prompter);
    delete prompter;
    delete home;
}

// The four flags are packed without spaces as one digit each (syntax, backup, tool bar, paren
// matching). For example, the defaults "4 2 0 1111 0 80x24" read as font 4, tab width 2, style 0,
// all four flags on, wrapping 0, and 80 columns by 24 rows.
QString TestEditorPrefs::summary(const QuorPreferences &p)
{
    return QStringLiteral("%1 %2 %3 %4%5%6%7 %8 %9x%10")
            .arg(p.fontId())
            .arg(p.tabWidth())
            .arg(p.tabStyle())
            .arg(int(p.syntax()))
            .arg(int(p.backup()))
            .arg(int(p.toolbar()))
            .arg(int(p.parenMatching()))
            .arg(p.wordWrapping())
            .arg(p.columns())
            .arg(p.rows());
}

void TestEditorPrefs::reader_data()
{
    QTest::addColumn<QByteArray>("file"); // "-" for no file
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("toolbarButtons"); // "" for the default

    // Every row that expects these values shows a rejected entry falling back to the default
    // rather than being partly applied.
    const QString defaults = QStringLiteral("4 2 0 1111 0 80x24");
    QTest::newRow("no file") << QByteArray("-") << defaults << QString();
    QTest::newRow("fontSize 14") << QByteArray("fontSize: 14\n")
                                 << QStringLiteral("6 2 0 1111 0 80x24") << QString();
    // When both keys are given, the later fontId wins over the font that fontSize 14 selects,
    // which is 6.
    QTest::newRow("fontId replaces fontSize") << QByteArray("fontSize: 14\nfontId: 2\n")
                                              << QStringLiteral("2 2 0 1111 0 80x24") << QString();
    QTest::newRow("fontId not a number")
            << QByteArray("fontSize: 8\nfontId: big\n") << defaults << QString();
    // TABWIDTH is accepted in upper case. The word "off" in lower case leaves syntax on, while
    // "Off" turns backup off, which gives 1011.
    QTest::newRow("keys ignore case, words do not")
            << QByteArray("TABWIDTH: 8\nsyntax: off\nbackup: Off\n")
            << QStringLiteral("4 8 0 1011 0 80x24") << QString();
    // The accepted tab widths run from 1 to 1000. Both 0 and 1001 keep the default of 2.
    QTest::newRow("tab width 0") << QByteArray("tabWidth: 0\n") << defaults << QString();
    QTest::newRow("tab width 1000") << QByteArray("tabWidth: 1000\n")
                                    << QStringLiteral("4 1000 0 1111 0 80x24") << QString();
    QTest::newRow("tab width above 1000")
            << QByteArray("tabWidth: 1001\n") << defaults << QString();
    QTest::newRow("no wordWrapping keeps the tab style")
            << QByteArray("tabStyle: Emulate\n") << QStringLiteral("4 2 1 1111 0 80x24")
            << QString();
    // Continuous wrapping reads as 2, and columns and rows may come in any order.
    QTest::newRow("rows 40") << QByteArray("rows: 40\ncolumns: 100\nwordWrapping: Continuous\n")
                             << QStringLiteral("4 2 0 1111 2 100x40") << QString();
    QTest::newRow("rows a word") << QByteArray("rows: many\n") << defaults << QString();
    QTest::newRow("empty tool-bar list")
            << QByteArray("toolbarButtons: \n") << defaults << QString();
    // The "#Quor Preferences:" header line is skipped and has no effect on the values that are
    // read.
    QTest::newRow("tool-bar list") << QByteArray("#Quor Preferences:\ntoolbarButtons: Undo,Redo\n")
                                   << defaults << QStringLiteral("Undo,Redo");
}

// A file column of "-" writes nothing, so the record's defaults come from the file being absent.
// An empty list column stands for the built-in tool-bar list.
void TestEditorPrefs::reader()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, expected);
    QFETCH(QString, toolbarButtons);
    if (file != "-")
        QVERIFY(writeFile(prefsFile(), file));
    const QuorPreferences prefs;
    QCOMPARE(summary(prefs), expected);
    QCOMPARE(prefs.toolbarButtons(),
             toolbarButtons.isEmpty()
                     ? QStringLiteral("Print File,Print Selection,Separator,Undo,Redo,Separator,"
                                      "Copy,Cut,Paste,Separator,Find,Replace,Goto Line")
                     : toolbarButtons);
    // None of the reader rows sets rightClickMenu, so this is always the default popup list.
    QCOMPARE(prefs.rightClickMenu(), QStringLiteral("Undo,Redo,Separator,Copy,Cut,Paste"));
}

void TestEditorPrefs::writerRoundTrip_data()
{
    QTest::addColumn<int>("fontId");
    QTest::addColumn<int>("tabWidth");
    QTest::addColumn<int>("tabStyle");
    QTest::addColumn<int>("wrap");
    QTest::addColumn<QString>("toolbarButtons");
    const QString buttons = QStringLiteral("Undo,Separator");
    QTest::newRow("defaults") << 4 << 2 << 0 << 0 << buttons;
    QTest::newRow("emulate, new line") << 0 << 1 << 1 << 1 << buttons;
    // The values at the top of each range: style 2, wrapping 2, and the largest tab width.
    QTest::newRow("space, continuous") << 12 << 1000 << 2 << 2 << buttons;
    // Written before the keys it names, the list must not be read as them.
    QTest::newRow("list holding other keys")
            << 4 << 2 << 0 << 0 << QStringLiteral("Undo rows: 8,Redo COLUMNS: 9 wordWrapping: 2");
}

// The save arguments are, in order: font, tab width, style, syntax (off), backup (on), tool bar
// (off), tool-bar list, popup list (empty), paren matching (on), wrapping, 68 columns and 25 rows.
// This gives the fixed flag digits 0101 and the size 68x25 in the expected summary.
void TestEditorPrefs::writerRoundTrip()
{
    QFETCH(int, fontId);
    QFETCH(int, tabWidth);
    QFETCH(int, tabStyle);
    QFETCH(int, wrap);
    QFETCH(QString, toolbarButtons);
    QuorPreferences record;
    QVERIFY(record.save(nullptr, fontId, tabWidth, tabStyle, false, true, false, toolbarButtons,
                        QStringLiteral(""), true, wrap, 68, 25));
    const QuorPreferences read;
    QCOMPARE(summary(read),
             QStringLiteral("%1 %2 %3 0101 %4 68x25")
                     .arg(fontId)
                     .arg(tabWidth)
                     .arg(tabStyle)
                     .arg(wrap));
    QCOMPARE(read.toolbarButtons(), toolbarButtons);
    // An empty list reads back as the default one.
    QCOMPARE(read.rightClickMenu(), QuorPreferences::defaultRightClickMenu);
    QCOMPARE(record.fontId(), 4); // the record keeps what it read
    // The exact bytes are checked for one row only. Flags are written as On/Off, style 0 as
    // "Stops", wrapping 0 as "None", and the empty popup list as an empty value.
    if (QByteArray(QTest::currentDataTag()) == "defaults")
        QCOMPARE(readFile(prefsFile()),
                 QByteArray("#Quor Preferences:\nfontId: 4\ntabWidth: 2\ntabStyle: Stops\n"
                            "syntax: Off\nbackup: On\ntoolbar: Off\n"
                            "toolbarButtons: Undo,Separator\nrightClickMenu: \n"
                            "parenMatching: On\nwordWrapping: None\ncolumns: 68\nrows: 25\n"));
}

// With HOME unset, the path starts at the root. With HOME ending in "/", no second slash is added.
void TestEditorPrefs::pathWithoutHome()
{
    const QByteArray old = qgetenv("HOME");
    qunsetenv("HOME");
    const QString path = QuorPreferences::filePath();
    // HOME is restored before the comparison, because a failing QCOMPARE returns from the test at
    // once.
    qputenv("HOME", old);
    QCOMPARE(path, QStringLiteral("/.velmorand/QuorPreferences"));
    qputenv("HOME", "/home/u/");
    QCOMPARE(QuorPreferences::filePath(), QStringLiteral("/home/u/.velmorand/QuorPreferences"));
    qputenv("HOME", old);
}

// An existing file is renamed away together with its folder, and a plain file takes the folder's
// name, so the path to the preferences file goes through a file.
void TestEditorPrefs::failedWriteIsReported()
{
    QVERIFY(writeFile(prefsFile(), "fontId: 3\n"));
    // A folder where the per-user folder should be: nothing can be written.
    QVERIFY(QDir(home->path()).rename(QStringLiteral(".velmorand"), QStringLiteral("moved")));
    QVERIFY(writeFile(home->path() + QStringLiteral("/.velmorand"), "a file"));
    // The answer is queued before save because save shows its message during the call; cleanup
    // fails if the message never comes.
    prompter->answerMessage(0);
    QuorPreferences record;
    QVERIFY(!record.save(nullptr, 1, 2, 0, true, true, true, QString(), QString(), true, 0, 80,
                         24));
    // Each log entry gives the icon kind, the title, the text (here with the path on its own line)
    // and the buttons, separated by "|".
    QCOMPARE(prompter->messageLog(),
             QStringList{QStringLiteral("Critical|Preferences Not Saved|Cannot write the editor "
                                        "preferences file\n")
                         + prefsFile() + QStringLiteral(".|Ok")});
}

// Only names that match an available action exactly, or "Separator", are kept. " Redo" with its
// leading blank and the lower-case names are dropped, empty entries are skipped, and repeats stay.
void TestEditorPrefs::actionNames_data()
{
    QTest::addColumn<QString>("names");
    QTest::addColumn<QString>("kept");
    QTest::newRow("names and a separator") << QStringLiteral("Undo,Redo,Separator,Copy")
                                           << QStringLiteral("Undo,Redo,Separator,Copy");
    QTest::newRow("a blank in front") << QStringLiteral("Undo, Redo") << QStringLiteral("Undo");
    QTest::newRow("empty entries") << QStringLiteral("Undo,,Redo,") << QStringLiteral("Undo,Redo");
    QTest::newRow("twice") << QStringLiteral("Undo,Undo") << QStringLiteral("Undo,Undo");
    QTest::newRow("case counts") << QStringLiteral("undo,separator") << QString();
    QTest::newRow("empty") << QString() << QString();
}

// All three available actions share one counter, so running every non-separator entry must add one
// per kept action name. For example, "Undo,Redo,Separator,Copy" has to run three slots.
void TestEditorPrefs::actionNames()
{
    QFETCH(QString, names);
    QFETCH(QString, kept);
    std::vector<QuorAction> available;
    int ran = 0;
    for (const char *name : {"Undo", "Redo", "Copy"}) {
        QuorAction action;
        action.name = QString::fromLatin1(name);
        // The lambda holds a reference to ran, which outlives the list that holds copies of the
        // actions.
        action.slot = [&ran] { ++ran; };
        available.push_back(action);
    }
    QuorActionList list(nullptr, available, names);
    QCOMPARE(list.nameList(), kept);
    for (const QuorAction &entry : list.actions()) {
        if (!entry.separator)
            entry.slot();
    }
    QCOMPARE(ran,
             int(kept.split(QLatin1Char(','), Qt::SkipEmptyParts)
                         .filter(QRegularExpression(QStringLiteral("^(?!Separator$)")))
                         .size()));
}

QTEST_MAIN(TestEditorPrefs)
#include "tst_editorprefs.moc"
