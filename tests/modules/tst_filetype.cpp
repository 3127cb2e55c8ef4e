/*
 * Qt Test cases for FileType: matching a file name against the type's patterns, what a new type
 * holds, its popup built on first request from its ActionBlock, running its default entry, its
 * ownership of block and popup, and the free function findFileType that picks a rule for a file or
 * folder on disk. initTestCase makes the global pixmaps registry and cleanupTestCase deletes it;
 * every test builds its own types.
 */
#include "modules/filetype.h"

#include "common/globals.h"
#include "common/pixmaps.h"
#include "modules/action.h"
#include "modules/actionblock.h"
#include "testutil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

class TestFileType : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void matches_data();
    void matches();
    void newType();
    void popupShowsEntriesAddedBeforeAndAfter();
    void launchDefaultAction();
    void deletingTheTypeDeletesItsMenu();
    void findFileType_data();
    void findFileType();
};

void TestFileType::initTestCase()
{
    // Blocks and popups look their pictures up in this registry.
    pixmaps = new Pixmaps(9973);
}

void TestFileType::cleanupTestCase()
{
    delete pixmaps;
    pixmaps = nullptr;
}

void TestFileType::matches_data()
{
    QTest::addColumn<QStringList>("patterns");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("expected");

    const QStringList sources{QStringLiteral("*.c"), QStringLiteral("*.h")};
    // A type without patterns matches no name.
    QTest::newRow("no patterns") << QStringList() << QStringLiteral("a.c") << false;
    // "*" matches any name, one with a blank included.
    QTest::newRow("star matches all")
            << QStringList{QStringLiteral("*")} << QStringLiteral("any name") << true;
    QTest::newRow("first pattern") << sources << QStringLiteral("main.c") << true;
    QTest::newRow("second pattern") << sources << QStringLiteral("main.h") << true;
    // Patterns are matched with case.
    QTest::newRow("case matters") << sources << QStringLiteral("MAIN.C") << false;
    // A pattern must cover the whole name: "*.c" does not match "main.cc".
    QTest::newRow("whole name only") << sources << QStringLiteral("main.cc") << false;
    QTest::newRow("question mark")
            << QStringList{QStringLiteral("?.o")} << QStringLiteral("a.o") << true;
    QTest::newRow("question mark is one character")
            << QStringList{QStringLiteral("?.o")} << QStringLiteral("ab.o") << false;
    QTest::newRow("bracket range")
            << QStringList{QStringLiteral("[A-Z]*")} << QStringLiteral("Makefile") << true;
    QTest::newRow("bracket range keeps case")
            << QStringList{QStringLiteral("[A-Z]*")} << QStringLiteral("makefile") << false;
    // No splitting at blanks or ";" as a name filter would do.
    QTest::newRow("blank in pattern")
            << QStringList{QStringLiteral("a b")} << QStringLiteral("a") << false;
    QTest::newRow("semicolon in pattern")
            << QStringList{QStringLiteral("*.x;*.y")} << QStringLiteral("a.y") << false;
    // A comma is an ordinary character of the pattern.
    QTest::newRow("comma stays") << QStringList{QStringLiteral("*.x,")} << QStringLiteral("a.x,")
                                 << true;
    // "*" also matches a leading dot, so "*rc" fits ".bashrc".
    QTest::newRow("dot file") << QStringList{QStringLiteral("*rc")} << QStringLiteral(".bashrc")
                              << true;
    QTest::newRow("accented name") << QStringList{QStringLiteral("r\u00e9sum\u00e9.*")}
                                   << QStringLiteral("r\u00e9sum\u00e9.txt") << true;
}

void TestFileType::matches()
{
    QFETCH(QStringList, patterns);
    QFETCH(QString, name);
    QFETCH(bool, expected);
    FileType type(QStringLiteral("T"));
    // std::as_const keeps the range-for from detaching the list.
    for (const QString &pattern : std::as_const(patterns))
        type.addPattern(pattern);
    // patternList returns the patterns unchanged, in the order they were added.
    QCOMPARE(type.patternList(), patterns);
    QCOMPARE(type.matches(name), expected);
}

void TestFileType::newType()
{
    FileType type(QStringLiteral("C Source"));
    QCOMPARE(type.name(), QStringLiteral("C Source"));
    // An empty text, not a null one: the editor tells the two apart.
    QVERIFY(type.syntax().isEmpty() && !type.syntax().isNull());
    // -1 means no default entry.
    QCOMPARE(type.defaultAction(), -1);
    QCOMPARE(type.actionBlock()->name(), QStringLiteral("C Source"));
    // The popup is built once, when first asked for.
    QCOMPARE(type.actionBlock()->menuCount(), 0);
    // popupMenu builds the tree on its first call and returns it as a PopupMenu; later calls
    // return the same one.
    auto *popup = qobject_cast<PopupMenu *>(type.popupMenu());
    QVERIFY(popup);
    QCOMPARE(type.popupMenu(), popup);
    QCOMPARE(type.actionBlock()->menuCount(), 1);
    // menu() holds the tree's id within the block.
    QCOMPARE(type.actionBlock()->menu(type.menu()), popup);
    // The popup is named after the type.
    QCOMPARE(popup->objectName(), QStringLiteral("C Source"));
    // The root popup closes on Left like a submenu.
    QVERIFY(popup->leftCloses);
    // setSyntax stores the text as given.
    type.setSyntax(QStringLiteral("syntax:\nkeyword if blue\n"));
    QCOMPARE(type.syntax(), QStringLiteral("syntax:\nkeyword if blue\n"));
}

void TestFileType::popupShowsEntriesAddedBeforeAndAfter()
{
    FileType type(QStringLiteral("T"));
    ActionBlock *block = type.actionBlock();
    block->addCommand(QStringLiteral("&Edit"), QString(), QStringLiteral("$quor"), -1, 0);
    const int sub = block->addSubmenu(QStringLiteral("More"), QString(), 0);
    block->addCommand(QStringLiteral("Lint"), QString(), QStringLiteral("lint %s"), -1, sub);
    // Built after three entries were added: two at the root, one of them a submenu holding Lint.
    QMenu *popup = type.popupMenu();
    QList<QAction *> actions = popup->actions();
    QCOMPARE(actions.size(), 2);
    QCOMPARE(actions.at(0)->text(), QStringLiteral("&Edit"));
    QVERIFY(actions.at(1)->menu());
    QCOMPARE(actions.at(1)->menu()->actions().size(), 1);

    // Entries added later join the same popup, at the root and inside the submenu.
    block->addCommand(QStringLiteral("Run"), QString(), QStringLiteral("./%s"), -1, 0);
    block->addCommand(QStringLiteral("Indent"), QString(), QStringLiteral("indent %s"), -1, sub);
    QCOMPARE(type.popupMenu(), popup);
    actions = popup->actions();
    QCOMPARE(actionTexts(actions),
             (QStringList{QStringLiteral("&Edit"), QStringLiteral("More"), QStringLiteral("Run")}));
    QCOMPARE(actionTexts(actions.at(1)->menu()->actions()),
             (QStringList{QStringLiteral("Lint"), QStringLiteral("Indent")}));
}

void TestFileType::launchDefaultAction()
{
    FileType type(QStringLiteral("T"));
    ActionBlock *block = type.actionBlock();
    block->addCommand(QStringLiteral("Edit"), QString(), QStringLiteral("$quor"), -1, 0);
    const int run
            = block->addCommand(QStringLiteral("Run"), QString(), QStringLiteral("./%s"), -1, 0);
    QSignalSpy spy(block, &ActionBlock::action);

    // Without a default entry nothing happens.
    type.launchDefaultAction();
    QCOMPARE(spy.size(), 0);

    // The default is an entry id; launching then emits that entry's command list once.
    type.setDefaultAction(run);
    type.launchDefaultAction();
    QCOMPARE(spy.size(), 1);
    QCOMPARE(spy.at(0).at(0).value<Action *>(), block->item(run)->action);
}

void TestFileType::deletingTheTypeDeletesItsMenu()
{
    // The type owns its block and popup: each QPointer turns null once its object is deleted.
    auto *type = new FileType(QStringLiteral("T"));
    QPointer<ActionBlock> block = type->actionBlock();
    QPointer<QMenu> popup = type->popupMenu();
    delete type;
    QVERIFY(!block);
    QVERIFY(!popup);
}

void TestFileType::findFileType_data()
{
    // Each string makes one rule: "<directory>" and "<executable>" become those special types, any
    // other text is the one pattern of a type; expected is the index of the chosen rule, -1 for
    // none.
    QTest::addColumn<QStringList>("types");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<int>("expected");

    const QString dir = QStringLiteral("<directory>");
    const QString exe = QStringLiteral("<executable>");
    const QString shell = QStringLiteral("*.sh");
    // For the folder lib the first "<directory>" rule, index 1, wins over the second.
    QTest::newRow("folder type first found")
            << QStringList{shell, dir, dir} << QStringLiteral("lib") << 1;
    // Without a folder type the folder, being searchable, fits "<executable>" at index 1.
    QTest::newRow("folder without folder type is searchable")
            << QStringList{shell, exe} << QStringLiteral("lib") << 1;
    // A pattern can match a folder's name, here at index 0.
    QTest::newRow("folder matched by pattern")
            << QStringList{QStringLiteral("l*")} << QStringLiteral("lib") << 0;
    // run.sh is executable and matches *.sh, so whichever of the two rules comes first wins: index
    // 0 in both rows.
    QTest::newRow("pattern before executable")
            << QStringList{shell, exe} << QStringLiteral("run.sh") << 0;
    QTest::newRow("executable before pattern")
            << QStringList{exe, shell} << QStringLiteral("run.sh") << 0;
    // plain.sh is not executable, so the pattern rule at index 1 is chosen.
    QTest::newRow("not executable") << QStringList{exe, shell} << QStringLiteral("plain.sh") << 1;
    QTest::newRow("nothing fits") << QStringList{exe, shell} << QStringLiteral("plain") << -1;
    // A "<directory>" rule never fits a file.
    QTest::newRow("folder type never for files")
            << QStringList{dir} << QStringLiteral("plain") << -1;
}

void TestFileType::findFileType()
{
    QFETCH(QStringList, types);
    QFETCH(QString, entry);
    QFETCH(int, expected);

    // The entries live in a fresh temporary folder: lib as a folder and three empty files, of
    // which only run.sh is made executable.
    QTemporaryDir scratch;
    QVERIFY(scratch.isValid());
    QVERIFY(QDir(scratch.path()).mkdir(QStringLiteral("lib")));
    for (const char *name : {"run.sh", "plain.sh", "plain"}) {
        QFile file(scratch.filePath(QString::fromLatin1(name)));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
    }
    QVERIFY(QFile::setPermissions(scratch.filePath(QStringLiteral("run.sh")),
                                  QFile::ReadOwner | QFile::ExeOwner | QFile::ExeUser));

    QList<FileTypeRule> rules;
    for (const QString &type : std::as_const(types)) {
        // A name starting with '<' keeps that name and gets no pattern; any other text becomes the
        // pattern of a type named "T".
        FileType fileType(type.startsWith(u'<') ? type : QStringLiteral("T"));
        if (!type.startsWith(u'<'))
            fileType.addPattern(type);
        rules.append(fileType.rule());
    }
    // The leading :: reaches the free function rather than this slot of the same name.
    QCOMPARE(::findFileType(rules, QFileInfo(scratch.filePath(entry))), qsizetype(expected));
}

QTEST_MAIN(TestFileType)
#include "tst_filetype.moc"
