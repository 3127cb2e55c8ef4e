// Navigator preferences: NavPreferences::read on a preferences file made of
// the input; what it writes back must read back the same, every value of the
// record, and be written again byte for byte.
#include "fuzzsupport.h"

#include "common/encoding.h"
#include "navigator/navpreferences.h"

#include <QDir>

namespace {

QString userDir;

// Every value of the record.
QByteArray describe(const NavPreferences &p)
{
    return "x=" + QByteArray::number(p.x) + " y=" + QByteArray::number(p.y)
            + " width=" + QByteArray::number(p.width) + " height=" + QByteArray::number(p.height)
            + " columns=[" + toBytes(p.columnText) + "] browser=[" + toBytes(p.helpBrowser)
            + "] background=" + QByteArray::number(p.background.rgba(), 16)
            + (p.background.isValid() ? "" : "(invalid)") + " unmoved=["
            + toBytes(p.unmovedUserCommands) + "] file=[" + toBytes(p.fileName) + "]";
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz::ensureApplication();
    userDir = fuzz::privateHome() + QStringLiteral("/.velmorand");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    QDir(userDir).removeRecursively();
    QDir().mkpath(userDir);
    fuzz::writeFileOrDie(userDir + QStringLiteral("/Velmorand"), bytes);

    NavPreferences first;
    first.read();
    fuzz::check(first.write(), "the preferences cannot be written");
    NavPreferences second;
    second.read();
    const QByteArray a = describe(first);
    const QByteArray b = describe(second);
    fuzz::check(a == b, "preferences read back different from what was written",
                "written: " + a + "\nreread:  " + b);
    fuzz::check(first.fileText() == second.fileText(), "the same values are written differently",
                "first:  " + first.fileText() + "\nsecond: " + second.fileText());
    return 0;
}
