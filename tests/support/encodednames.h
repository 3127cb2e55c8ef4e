// The names that the tests of names in any encoding run through every
// boundary: UTF-8 of several scripts, "é" in UTF-8 and in Latin-1, and bytes
// that are valid in no encoding.
#ifndef VELMORAND_TESTS_ENCODEDNAMES_H
#define VELMORAND_TESTS_ENCODEDNAMES_H

#include <QByteArray>
#include <QList>
#include <QtTest>

struct EncodedName
{
    const char *row;
    QByteArray bytes;
};

inline QList<EncodedName> encodedNames()
{
    return {
            {"cyrillic", QByteArray("\xd0\xbf\xd1\x80\xd0\xbe\xd0\xb5\xd0\xba\xd1\x82")},
            {"cjk", QByteArray("\xe8\xb5\x84\xe6\x96\x99")},
            {"e acute in utf-8", QByteArray("caf\xc3\xa9")},
            {"e acute in latin-1", QByteArray("caf\xe9")},
            {"invalid bytes", QByteArray("bad\xff\x80name")},
    };
}

// A data table with one row per name, in the column "name".
inline void encodedNamesTable()
{
    QTest::addColumn<QByteArray>("name");
    for (const EncodedName &name : encodedNames())
        QTest::newRow(name.row) << name.bytes;
}

#endif
