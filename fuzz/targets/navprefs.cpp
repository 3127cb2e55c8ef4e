// Navigator preferences: NavPreferences::read on a preferences file made of
// the input; what it writes back must read back the same.
#include "fuzzsupport.h"

#include "navigator/navpreferences.h"

#include <QDir>

namespace {

QString userDir;

QByteArray describe(const NavPreferences &p)
{
    return "geometry=" + QByteArray::number(p.x) + "," + QByteArray::number(p.y) + ","
            + QByteArray::number(p.width) + "," + QByteArray::number(p.height) + " columns=["
            + p.columnText.toLatin1() + "] browser=[" + p.helpBrowser.toLatin1() + "] background="
            + p.background.name().toLatin1() + (p.background.isValid() ? "" : "(invalid)")
            + " unmoved=[" + p.unmovedUserCommands.toLatin1() + "]";
}

// A value that holds a key of the file is found again at that key's place
// when read back (see fuzz/pending/navprefs/). Such inputs are left out of the
// round trip (unless pending checks are asked for) so that a campaign looks
// for other faults.
bool holdsKey(const NavPreferences &p)
{
    for (const QString &value : {p.columnText, p.helpBrowser, p.unmovedUserCommands}) {
        for (const char *key :
             {"size:", "position:", "column widths:", "help browser:", "background red:",
              "background green:", "background blue:", "user commands:"}) {
            if (value.contains(QLatin1String(key), Qt::CaseInsensitive))
                return true;
        }
    }
    return false;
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
    if (!fuzz::pendingChecks() && holdsKey(first))
        return 0;
    NavPreferences second;
    second.read();
    const QByteArray a = describe(first);
    const QByteArray b = describe(second);
    fuzz::check(a == b, "preferences read back different from what was written",
                "written: " + a + "\nreread:  " + b);
    return 0;
}
