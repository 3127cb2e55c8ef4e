#include "modules/action.h"

#include <QtTest>

class TestAction : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void splitting_data();
    void splitting();
    void stepping();
    void fields();
};

void TestAction::splitting_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("commands");

    QTest::newRow("two commands") << QStringLiteral("make; make install")
                                  << QStringList{QStringLiteral("make"),
                                                 QStringLiteral("make install")};
    QTest::newRow("escaped separator stays") << QStringLiteral("echo a;\\ echo b")
                                             << QStringList{QStringLiteral("echo a;\\ echo b")};
    QTest::newRow("blanks and trailing separator")
            << QStringLiteral("  ls  ;") << QStringList{QStringLiteral("ls")};
    QTest::newRow("empty command between separators")
            << QStringLiteral("a;;b")
            << QStringList{QStringLiteral("a"), QString(), QStringLiteral("b")};
    QTest::newRow("empty text") << QString() << QStringList{QString()};
    QTest::newRow("only blanks") << QStringLiteral(" \t\n") << QStringList{QString()};
    QTest::newRow("only a separator") << QStringLiteral(";") << QStringList{QString()};
    QTest::newRow("escape at the end")
            << QStringLiteral("echo a;\\") << QStringList{QStringLiteral("echo a;\\")};
    QTest::newRow("escaped then plain")
            << QStringLiteral("sed s/a/b/;\\ x; ls -l ;  pwd")
            << QStringList{QStringLiteral("sed s/a/b/;\\ x"), QStringLiteral("ls -l"),
                           QStringLiteral("pwd")};
    QTest::newRow("backslash before the separator is no escape")
            << QStringLiteral("a\\;b") << QStringList{QStringLiteral("a\\"), QStringLiteral("b")};
    QTest::newRow("no-break space is blank")
            << QStringLiteral("\u00a0cmd\u00a0;\u00a0") << QStringList{QStringLiteral("cmd")};
    QTest::newRow("U+0085 is not blank")
            << QStringLiteral("\u0085cmd") << QStringList{QStringLiteral("\u0085cmd")};
}

void TestAction::splitting()
{
    QFETCH(QString, text);
    QFETCH(QStringList, commands);
    Action action(text, QStringLiteral("label"), QString(), false);
    QCOMPARE(action.commandList(), commands);
    QCOMPARE(action.command(), commands.constFirst());
    QVERIFY(!action.atEnd());
}

void TestAction::stepping()
{
    Action action(QStringLiteral("first; second"), QStringLiteral("Build"), QStringLiteral("pic"),
                  true);
    QCOMPARE(action.command(), QStringLiteral("first"));
    action.setTitle(QStringLiteral("Open With gimp"));
    action.next();
    QVERIFY(!action.atEnd());
    QCOMPARE(action.command(), QStringLiteral("second"));
    action.next();
    QVERIFY(action.atEnd());
    QVERIFY(action.command().isEmpty());
    // Stepping past the end stays at the end.
    action.next();
    QVERIFY(action.atEnd());
    QVERIFY(action.command().isEmpty());
    QCOMPARE(action.runTitle(), QStringLiteral("Open With gimp"));

    action.rewind();
    QVERIFY(!action.atEnd());
    QCOMPARE(action.command(), QStringLiteral("first"));
    QVERIFY(action.runTitle().isEmpty());
}

void TestAction::fields()
{
    Action action(QStringLiteral("x"), QStringLiteral("Tools->Make"), QStringLiteral("make.xpm"),
                  true);
    QCOMPARE(action.label(), QStringLiteral("Tools->Make"));
    QCOMPARE(action.pictureName(), QStringLiteral("make.xpm"));
    QVERIFY(action.addsToHistory());
    QVERIFY(action.runTitle().isEmpty());
    Action event(QStringLiteral("x"), QStringLiteral("open project"), QString(), false);
    QVERIFY(!event.addsToHistory());
}

QTEST_GUILESS_MAIN(TestAction)
#include "tst_action.moc"
