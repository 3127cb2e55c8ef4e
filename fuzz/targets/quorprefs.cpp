// Editor preferences: QuorPreferences reads a preferences file made of the
// input; writing what it read and reading again must give the same twelve
// values, and writing those gives the same file again.
#include "fuzzsupport.h"

#include "common/encoding.h"
#include "editor/quorpreferences.h"

#include <QDir>

namespace {

QString path;

QByteArray describe(const QuorPreferences &p)
{
    return "fontId=" + QByteArray::number(p.fontId()) + " tabWidth="
            + QByteArray::number(p.tabWidth()) + " tabStyle=" + QByteArray::number(p.tabStyle())
            + " syntax=" + QByteArray::number(p.syntax())
            + " backup=" + QByteArray::number(p.backup())
            + " toolbar=" + QByteArray::number(p.toolbar()) + " toolbarButtons=["
            + toBytes(p.toolbarButtons()) + "] rightClickMenu=[" + toBytes(p.rightClickMenu())
            + "] parenMatching=" + QByteArray::number(p.parenMatching()) + " wordWrapping="
            + QByteArray::number(p.wordWrapping()) + " columns=" + QByteArray::number(p.columns())
            + " rows=" + QByteArray::number(p.rows());
}

// What save() writes for the record's values. The file is written here
// without save()'s flush to the disk, which would bound a campaign to a few
// hundred inputs a second.
QByteArray fileText(const QuorPreferences &p)
{
    return QuorPreferences::fileText(p.fontId(), p.tabWidth(), p.tabStyle(), p.syntax(), p.backup(),
                                     p.toolbar(), p.toolbarButtons(), p.rightClickMenu(),
                                     p.parenMatching(), p.wordWrapping(), p.columns(), p.rows());
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    const QString folder = fuzz::privateHome() + QStringLiteral("/.velmorand");
    QDir().mkpath(folder);
    path = QuorPreferences::filePath();
    fuzz::check(path == folder + QStringLiteral("/QuorPreferences"),
                "the preferences are not in the private HOME", toBytes(path));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::writeFileOrDie(path, QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    const QuorPreferences first;
    const QByteArray written = fileText(first);
    fuzz::writeFileOrDie(path, written);

    const QuorPreferences second;
    const QByteArray a = describe(first);
    const QByteArray b = describe(second);
    fuzz::check(a == b, "preferences read back different from what was written",
                "read:   " + a + "\nreread: " + b + "\nfile:\n" + written);
    fuzz::check(fileText(second) == written, "writing again gives another file",
                "first:\n" + written + "\nthen:\n" + fileText(second));
    return 0;
}
