// Navigator preferences: NavPreferences::read on a preferences file made of
// the input; what it writes back must read back the same, every value of the
// record, and be written again byte for byte. Each input is read twice: once
// as on a normal start, once with the move of an old "user commands:" block
// to the Open With file failing, so that the block is written back too.
#include "fuzzsupport.h"

#include "common/encoding.h"
#include "navigator/navpreferences.h"

#include <QDir>

#include <csignal>
#include <optional>

#include <sys/resource.h>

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

// While this lives no file may grow: every write fails, the move of the
// block included.
class NoFileGrows
{
public:
    NoFileGrows()
    {
        ::getrlimit(RLIMIT_FSIZE, &saved);
        struct rlimit none = saved;
        none.rlim_cur = 0;
        fuzz::check(::setrlimit(RLIMIT_FSIZE, &none) == 0, "the file size limit cannot be set");
    }
    ~NoFileGrows() { ::setrlimit(RLIMIT_FSIZE, &saved); }
    NoFileGrows(const NoFileGrows &) = delete;
    NoFileGrows &operator=(const NoFileGrows &) = delete;

private:
    struct rlimit saved = {};
};

void readPreferences(NavPreferences &preferences, bool moveFails)
{
    std::optional<NoFileGrows> limit;
    if (moveFails)
        limit.emplace();
    preferences.read();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz::ensureApplication();
    // A write beyond the file size limit fails instead of ending the run.
    std::signal(SIGXFSZ, SIG_IGN);
    userDir = fuzz::privateHome() + QStringLiteral("/.velmorand");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    for (bool moveFails : {false, true}) {
        QDir(userDir).removeRecursively();
        QDir().mkpath(userDir);
        fuzz::writeFileOrDie(userDir + QStringLiteral("/Velmorand"), bytes);

        NavPreferences first;
        readPreferences(first, moveFails);
        fuzz::check(first.write(), "the preferences cannot be written");
        NavPreferences second;
        readPreferences(second, moveFails);
        const QByteArray a = describe(first);
        const QByteArray b = describe(second);
        fuzz::check(a == b, "preferences read back different from what was written",
                    "written: " + a + "\nreread:  " + b);
        fuzz::check(first.fileText() == second.fileText(),
                    "the same values are written differently",
                    "first:  " + first.fileText() + "\nsecond: " + second.fileText());
    }
    return 0;
}
