/*
 * Checks that fromBytes turns raw name bytes into a QString and that toBytes turns it back. Valid
 * UTF-8 decodes as usual, and each byte outside valid UTF-8 becomes the character 0xDC00 plus that
 * byte, so toBytes can restore it exactly. A table of rows checks both directions. A seeded random
 * run checks byte-exact round trips. displayText is checked to show escapes as U+FFFD.
 */
#include "common/encoding.h"

#include <QtTest>

#include <random>

class TestEncoding : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void names_data();
    void names();
    void randomBytesRoundTrip();
    void shownText();
};

void TestEncoding::names_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");

    // A lone 0xE9 byte is not valid UTF-8, so it becomes 0xDC00 + 0xE9.
    const QChar escapedE9(char16_t(0xDCE9));
    QTest::newRow("ascii") << QByteArray("notes.txt") << QStringLiteral("notes.txt");
    QTest::newRow("cyrillic") << QByteArray("/home/u/\xd0\xbf\xd1\x80\xd0\xbe\xd0\xb5\xd0\xba\xd1\x82")
                              << QStringLiteral("/home/u/проект");
    QTest::newRow("cjk") << QByteArray("\xe8\xb5\x84\xe6\x96\x99") << QStringLiteral("资料");
    QTest::newRow("e acute utf-8") << QByteArray("caf\xc3\xa9") << QStringLiteral("café");
    QTest::newRow("e acute latin-1") << QByteArray("caf\xe9.txt")
                                     << (QStringLiteral("caf") + escapedE9 + QStringLiteral(".txt"));
    QTest::newRow("emoji") << QByteArray("\xf0\x9f\x98\x80") << QString::fromUtf8("\xf0\x9f\x98\x80");
    // The overlong pair is refused as a whole, and each byte gets its own escape; the encoded
    // surrogate and the cut sequence below are handled the same way.
    QTest::newRow("overlong slash")
            << QByteArray("\xc0\xaf") << (QString(QChar(char16_t(0xDCC0))) + QChar(char16_t(0xDCAF)));
    QTest::newRow("encoded surrogate")
            << QByteArray("\xed\xa0\x80") << (QString(QChar(char16_t(0xDCED))) + QChar(char16_t(0xDCA0))
                                              + QChar(char16_t(0xDC80)));
    QTest::newRow("cut sequence") << QByteArray("a\xe6\x96")
                                  << (QStringLiteral("a") + QChar(char16_t(0xDCE6))
                                      + QChar(char16_t(0xDC96)));
    // The explicit length keeps the zero byte, which passes through as U+0000 rather than as an
    // escape.
    QTest::newRow("nul") << QByteArray("a\0b", 3) << QString(QStringLiteral("a") + QChar(0) + QStringLiteral("b"));
}

void TestEncoding::names()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QCOMPARE(fromBytes(bytes), text);
    QCOMPARE(toBytes(text), bytes);
}

void TestEncoding::randomBytesRoundTrip()
{
    // The fixed seed makes any failing byte string come back on every run.
    std::mt19937 random(20261214);
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_int_distribution<int> length(0, 40);
    for (int round = 0; round < 20000; ++round) {
        QByteArray bytes;
        const int n = length(random);
        for (int i = 0; i < n; ++i)
            bytes.append(char(byte(random)));
        // Only bytes to text to bytes is checked: every byte string, however invalid, must come
        // back unchanged.
        QCOMPARE(toBytes(fromBytes(bytes)), bytes);
    }
}

void TestEncoding::shownText()
{
    // Escaped bytes show as replacement characters; real text, a character
    // outside the first plane whose second half looks like an escape
    // included, shows as it is.
    QCOMPARE(displayText(fromBytes("caf\xe9 \xff")), QStringLiteral("caf\ufffd \ufffd"));
    const QString skull = fromBytes("\xf0\x9f\x92\x80 \xd0\xbf");
    // Index 1 is the second half of the surrogate pair and holds the escape-range value 0xDC80.
    QCOMPARE(skull.at(1).unicode(), char16_t(0xDC80));
    QCOMPARE(displayText(skull), skull);
}

QTEST_APPLESS_MAIN(TestEncoding)
#include "tst_encoding.moc"
