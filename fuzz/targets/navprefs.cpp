// Navigator preferences: NavPreferences::read on a preferences file made of
// the input; what it writes back must read back the same.
#include "fuzzsupport.h"

#include "common/encoding.h"
#include "navigator/navpreferences.h"

#include <QDir>

namespace {

QString userDir;

QByteArray describe(const NavPreferences &p)
{
    return "geometry=" + QByteArray::number(p.x) + "," + QByteArray::number(p.y) + ","
            + QByteArray::number(p.width) + "," + QByteArray::number(p.height) + " columns=["
            + toBytes(p.columnText) + "] browser=[" + toBytes(p.helpBrowser) + "] background="
            + p.background.name().toLatin1() + (p.background.isValid() ? "" : "(invalid)")
            + " unmoved=[" + toBytes(p.unmovedUserCommands) + "]";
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
    return 0;
}
