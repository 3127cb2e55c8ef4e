/*
 * Checks x11Color, which turns an X color name or a "#" hex spelling into a QColor. names_data
 * feeds names() with spellings of several spaces, cases and hex lengths, and with inputs that must
 * come back invalid. everyRgbTxtNameResolves then resolves every entry of the system's rgb.txt
 * against the colour given there, and skips when the file cannot be opened.
 */
#include "textview/x11colors.h"

#include <QFile>
#include <QTest>

class TestX11Colors : public QObject
{
    Q_OBJECT

private slots:
    void names_data();
    void names();
    void everyRgbTxtNameResolves();
};

void TestX11Colors::names_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("rgb"); // "#rrggbb" when valid

    // The tag of a row is the name itself, and a row is valid exactly when rgb is non-null;
    // invalid rows carry an empty expected string, which names() never reads.
    auto row = [](const char *name, const char *rgb) {
        QTest::newRow(name) << QString::fromLatin1(name) << (rgb != nullptr)
                            << QString::fromLatin1(rgb ? rgb : "");
    };
    row("gray70", "#b3b3b3");
    row("grey70", "#b3b3b3");
    row("red3", "#cd0000");
    row("Green", "#00ff00"); // X11's green, not the web's #008000
    row("gray", "#bebebe");
    row("black", "#000000");
    row("DarkSlateGray", "#2f4f4f");
    row("dark slate gray", "#2f4f4f");
    row("DARK SLATE GREY", "#2f4f4f");
    row("LightGoldenrodYellow", "#fafad2");
    row("#ff0000", "#ff0000");
    row("#FF8000", "#ff8000");
    row("#f00", "#f00000"); // short forms give the high bits, as in X
    // Nine digits make three per channel (123, 456, 789), and the two high digits of each give 12,
    // 45, 78.
    row("#123456789", "#124578");
    // Twelve digits make four per channel (ffff, 8000, 0000), which shorten to ff, 80, 00.
    row("#ffff80000000", "#ff8000");
    row("", nullptr);
    row("nosuchcolor", nullptr);
    row("block", nullptr);
    // Four digits cannot be split into three equal channels.
    row("#ff00", nullptr);
    row("#gg0000", nullptr);
    row("#", nullptr);
    row("# ff0000", nullptr);
    row("red\xe9", nullptr);
}

void TestX11Colors::names()
{
    QFETCH(QString, name);
    QFETCH(bool, valid);
    QFETCH(QString, rgb);
    // Validity is compared first, and the colour's name only for rows that expect one.
    const QColor c = x11Color(name);
    QCOMPARE(c.isValid(), valid);
    if (valid)
        QCOMPARE(c.name(), rgb);
}

// The compiled-in table must agree with the X server's own list.
void TestX11Colors::everyRgbTxtNameResolves()
{
    QFile file(QStringLiteral("/usr/share/X11/rgb.txt"));
    if (!file.open(QIODevice::ReadOnly))
        QSKIP("no rgb.txt on this machine");
    int checked = 0;
    while (!file.atEnd()) {
        // In rgb.txt a line holds three decimal channels and then a name that may contain spaces;
        // lines starting with '!' are comments.
        const QByteArray line = file.readLine().trimmed();
        if (line.isEmpty() || line.startsWith('!'))
            continue;
        // simplified() turns the tabs and runs of spaces into single spaces, so "47 79 79\t\tdark
        // slate gray" splits into six fields and fields from index 3 on join back into "dark slate
        // gray".
        const QList<QByteArray> f = line.simplified().split(' ');
        QVERIFY(f.size() >= 4);
        const QString name = QString::fromLatin1(f.mid(3).join(' '));
        const QColor want(f[0].toInt(), f[1].toInt(), f[2].toInt());
        QCOMPARE(x11Color(name), want);
        ++checked;
    }
    // Over 700 names checked shows the file was really read, not mostly skipped.
    QVERIFY(checked > 700);
}

QTEST_GUILESS_MAIN(TestX11Colors)
#include "tst_x11colors.moc"
