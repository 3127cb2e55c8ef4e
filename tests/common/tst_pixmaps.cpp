/*
 * Tests Pixmaps, a registry that maps names to pictures and is built with a bucket count. A fresh
 * registry holds 57 built-in pictures whose names share a common prefix, and name lookup ignores
 * case. Pictures can be added with loadFile from a file, which prints an error for bad files, or
 * with addXpm from XPM line arrays. A later registration under the same name hides the earlier
 * entry but leaves it valid, and the bucket count grows by 25 when full. One shared registry
 * serves the size table; every other test makes its own so its counts start at 57.
 */
#include "common/pixmaps.h"
#include "testutil.h"

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

#include <iterator>
#include <memory>

namespace {

// Two tiny pictures that differ in their top-left pixel.
const char *const blackCorner[] = {"3 2 2 1", ". c #000000", "x c #FF0000", "...", "..."};
// In the XPM header 3 2 2 1, the picture is 3 wide and 2 high, with 2 colours and 1 character per
// pixel. The two arrays differ only in the top-left character.
const char *const redCorner[] = {"3 2 2 1", ". c #000000", "x c #FF0000", "x..", "..."};

} // namespace

class TestPixmaps : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void builtInsHaveTheirSizes_data();
    void builtInsHaveTheirSizes();
    void freshRegistryHoldsOnlyBuiltIns();
    void namesIgnoreCase();
    void unknownNamesGiveNothing_data();
    void unknownNamesGiveNothing();
    void loadFileRegistersPictures();
    void loadFileReportsBadFiles_data();
    void loadFileReportsBadFiles();
    void emptyPathIsSilent();
    void secondRegistrationWinsAndFirstStaysValid();
    void addXpmRefusesMissingData();
    void growsBy25Buckets();

private:
    // Made in initTestCase and released in cleanupTestCase, while the QGuiApplication in main
    // still exists.
    std::unique_ptr<Pixmaps> shared;
};

void TestPixmaps::initTestCase()
{
    // size() reports this bucket count back, as the fresh-registry test shows.
    shared = std::make_unique<Pixmaps>(9973);
}

void TestPixmaps::cleanupTestCase()
{
    shared.reset();
}

void TestPixmaps::builtInsHaveTheirSizes_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QSize>("size");
    const struct
    {
        const char *name;
        int w, h;
    } table[] = {
            {"Abort", 16, 16},       {"About", 16, 16},       {"AttrOff", 11, 11},
            {"AttrOn", 11, 11},      {"Backup", 16, 16},      {"Broom", 18, 18},
            {"BgColor", 16, 16},     {"BulletOff", 16, 16},   {"BulletOn", 16, 16},
            {"Buttons", 16, 16},     {"CancelLearn", 16, 16}, {"Clean", 16, 16},
            {"Close", 16, 16},       {"Complete", 16, 16},    {"Contents", 16, 16},
            {"ControlChar", 16, 16}, {"Copy", 16, 16},        {"Cut", 16, 16},
            {"Exit", 16, 16},        {"Eye", 25, 18},         {"Find", 16, 16},
            {"FindAgain", 16, 16},   {"FinishLearn", 11, 11}, {"FontSize", 16, 14},
            {"Goto", 16, 16},        {"Hatchet", 16, 16},     {"LearnKeys", 16, 16},
            {"LoadMacro", 16, 16},   {"Logo", 49, 64},        {"MiniLogo", 16, 16},
            {"Velmorand", 165, 27},  {"New", 16, 16},         {"Open", 16, 16},
            {"Paren", 16, 16},       {"Paste", 16, 16},       {"Pause", 16, 14},
            {"Pclose", 16, 16},      {"Pref", 16, 16},        {"Print", 16, 16},
            {"PrintSel", 16, 16},    {"Rcmenu", 16, 16},      {"ReRun", 16, 16},
            {"Redo", 16, 16},        {"Replace", 16, 16},     {"ReplaceAgain", 16, 16},
            {"ReplayKeys", 16, 16},  {"Resume", 16, 14},      {"Revert", 16, 16},
            {"Save", 16, 16},        {"SaveAs", 16, 16},      {"Splash", 360, 240},
            {"Syntax", 14, 14},      {"TabWidth", 14, 16},    {"Undo", 16, 16},
            {"SaveMacro", 16, 16},   {"Toolbar", 16, 14},     {"WordWrapping", 16, 16},
    };
    // Must equal the built-in count that freshRegistryHoldsOnlyBuiltIns expects from count().
    QCOMPARE(int(std::size(table)), 57);
    for (const auto &row : table)
        QTest::newRow(row.name) << QStringLiteral("velmorand-pic") + QLatin1String(row.name)
                                << QSize(row.w, row.h);
}

void TestPixmaps::builtInsHaveTheirSizes()
{
    QFETCH(QString, name);
    QFETCH(QSize, size);
    QPixmap picture;
    // get copies the found picture into its argument and returns true.
    QVERIFY(shared->get(name, &picture));
    QCOMPARE(picture.size(), size);
    // Drawn, not blank: more than one colour.
    const QImage image = picture.toImage();
    bool varied = false;
    // Each pixel is compared with the top-left one; the loops stop at the first difference.
    for (int y = 0; y < image.height() && !varied; ++y)
        for (int x = 0; x < image.width() && !varied; ++x)
            varied = image.pixel(x, y) != image.pixel(0, 0);
    QVERIFY(varied);
}

void TestPixmaps::freshRegistryHoldsOnlyBuiltIns()
{
    Pixmaps registry(9973);
    // count() is the number of entries; size() is the number of buckets.
    QCOMPARE(registry.count(), 57);
    QCOMPARE(registry.size(), 9973);
}

void TestPixmaps::namesIgnoreCase()
{
    Pixmaps registry(9973);
    QPixmap logo;
    // The all-lower-case spelling still finds the Logo entry.
    QVERIFY(registry.get(QStringLiteral("velmorand-piclogo"), &logo));
    QCOMPARE(logo.size(), QSize(49, 64));
    // The Project menu asks for the project-close picture in another spelling.
    QVERIFY(registry.lookup(QStringLiteral("velmorand-picpClose")));
    // lookup returns a pointer to the stored picture, so equal pointers for both spellings prove
    // they reach one entry.
    QCOMPARE(registry.lookup(QStringLiteral("velmorand-picpClose")),
             registry.lookup(QStringLiteral("VELMORAND-PICPCLOSE")));
}

void TestPixmaps::unknownNamesGiveNothing_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("empty") << QString();
    QTest::newRow("unknown") << QStringLiteral("velmorand-picNothing");
    QTest::newRow("prefix only") << QStringLiteral("velmorand-pic");
}

void TestPixmaps::unknownNamesGiveNothing()
{
    QFETCH(QString, name);
    Pixmaps registry(9973);
    // A non-null picture before the call shows that a failed get clears its output.
    QPixmap destination(4, 4); // not empty before the call
    QVERIFY(!registry.get(name, &destination));
    QVERIFY(destination.isNull());
    QVERIFY(!registry.lookup(name));
}

void TestPixmaps::loadFileRegistersPictures()
{
    QTemporaryDir dir;
    QImage image(5, 3, QImage::Format_RGB32);
    image.fill(Qt::red);
    // A picture file whose name says nothing of its format.
    const QString path = dir.filePath(QStringLiteral("type-picture"));
    QVERIFY(image.save(path, "PNG"));
    Pixmaps registry(9973);
    bool ok = false;
    const QByteArray printed
            = captureStdout([&] { ok = registry.loadFile(QStringLiteral("C-Source"), path); });
    QVERIFY(ok);
    QCOMPARE(printed, QByteArray());
    // The 57 built-ins plus the one loaded picture.
    QCOMPARE(registry.count(), 58);
    QPixmap picture;
    // Registered as C-Source and found as c-source.
    QVERIFY(registry.get(QStringLiteral("c-source"), &picture));
    QCOMPARE(picture.size(), QSize(5, 3));
}

void TestPixmaps::loadFileReportsBadFiles_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("text file") << QStringLiteral("text");
    QTest::newRow("missing file") << QStringLiteral("missing");
    QTest::newRow("folder") << QStringLiteral("folder");
    QTest::newRow("percent signs in the name") << QStringLiteral("percent");
}

void TestPixmaps::loadFileReportsBadFiles()
{
    QFETCH(QString, kind);
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("not-a-picture.png"));
    // The percent case writes the same text file, and the expected message holds its path
    // literally, so the percent signs must come out unchanged.
    if (kind == QLatin1String("text") || kind == QLatin1String("percent")) {
        if (kind == QLatin1String("percent"))
            path = dir.filePath(QStringLiteral("%s%n%d.xpm"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.write("just some words\n") > 0);
        file.close();
    } else if (kind == QLatin1String("folder")) {
        path = dir.path();
    }
    Pixmaps registry(9973);
    // The pointer is taken before the failing load so the same entry can be checked afterwards.
    QPixmap *logo = registry.lookup(QStringLiteral("velmorand-picLogo"));
    bool ok = true;
    const QByteArray printed = captureStdout(
            [&] { ok = registry.loadFile(QStringLiteral("velmorand-picLogo"), path); });
    QVERIFY(!ok);
    // The path appears in file-name encoding, as QFile::encodeName gives it.
    QCOMPARE(printed, "velmorand: Pixmap " + QFile::encodeName(path) + " is not valid\n");
    // Nothing registered: the built-in of that name is still the one found.
    QCOMPARE(registry.count(), 57);
    QCOMPARE(registry.lookup(QStringLiteral("velmorand-picLogo")), logo);
    QCOMPARE(logo->size(), QSize(49, 64));
}

void TestPixmaps::emptyPathIsSilent()
{
    Pixmaps registry(9973);
    bool ok = true;
    const QByteArray printed
            = captureStdout([&] { ok = registry.loadFile(QStringLiteral("x"), QString()); });
    // An empty path fails like the others but prints nothing.
    QVERIFY(!ok);
    QCOMPARE(printed, QByteArray());
    QCOMPARE(registry.count(), 57);
}

void TestPixmaps::secondRegistrationWinsAndFirstStaysValid()
{
    Pixmaps registry(9973);
    QVERIFY(registry.addXpm(QStringLiteral("folder-closed"), blackCorner));
    QPixmap *older = registry.lookup(QStringLiteral("folder-closed"));
    QVERIFY(older);
    QVERIFY(registry.addXpm(QStringLiteral("Folder-Closed"), redCorner));
    // 57 + 2: the second spelling adds a new entry rather than replacing the first.
    QCOMPARE(registry.count(), 59);
    QPixmap found;
    QVERIFY(registry.get(QStringLiteral("folder-closed"), &found));
    QCOMPARE(found.toImage().pixelColor(0, 0), QColor(Qt::red));
    // The hidden picture is still there for whoever holds it.
    QCOMPARE(older->toImage().pixelColor(0, 0), QColor(Qt::black));
    // lookup now reaches the newer entry.
    QVERIFY(older != registry.lookup(QStringLiteral("folder-closed")));
}

void TestPixmaps::addXpmRefusesMissingData()
{
    Pixmaps registry(9973);
    const char *const noLines[] = {nullptr};
    const char *const broken[] = {"not an xpm header", nullptr};
    // A null array, an array with only its terminator and a bad header are all refused, and none
    // of them is registered.
    QVERIFY(!registry.addXpm(QStringLiteral("a"), nullptr));
    QVERIFY(!registry.addXpm(QStringLiteral("b"), noLines));
    QVERIFY(!registry.addXpm(QStringLiteral("c"), broken));
    QCOMPARE(registry.count(), 57);
    QVERIFY(!registry.lookup(QStringLiteral("c")));
}

void TestPixmaps::growsBy25Buckets()
{
    // 57 built-ins into 10 buckets: grown when 10, 35 are registered.
    Pixmaps small(10);
    QCOMPARE(small.count(), 57);
    // The bucket count went from 10 to 35 to 60 as the built-ins were added.
    QCOMPARE(small.size(), 60);
    QVERIFY(small.addXpm(QStringLiteral("a"), blackCorner));
    QVERIFY(small.addXpm(QStringLiteral("b"), blackCorner));
    QCOMPARE(small.size(), 60);
    // count now equals size at 60; growth waits for the next addition.
    QVERIFY(small.addXpm(QStringLiteral("c"), blackCorner)); // 60th
    QCOMPARE(small.size(), 60);
    // Before the 61st entry goes in, 60 entries fill 60 buckets, so size grows by 25 to 85.
    QVERIFY(small.addXpm(QStringLiteral("d"), blackCorner)); // full: grows first
    QCOMPARE(small.size(), 85);
    QCOMPARE(small.count(), 61);
}

int main(int argc, char **argv)
{
    // Pictures need the GUI application to exist before any registry.
    QGuiApplication app(argc, argv);
    TestPixmaps test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_pixmaps.moc"
