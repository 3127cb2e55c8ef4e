// Project files: Project::read on a project file made of the input. A record
// that reads and saves must read back the same from the file it wrote.
#include "fuzzsupport.h"

#include "navigator/project.h"

#include <QDir>

namespace {

QString projects;

QByteArray describe(const Project &p)
{
    return "root=[" + p.root().toLatin1() + "] module=[" + p.module().toLatin1() + "] folders=["
            + p.openFolders().toLatin1() + "]";
}

// A value that holds a key of the file is found again at that key's place
// when read back (see fuzz/pending/project/). Such inputs are left out of the
// round trip (unless pending checks are asked for) so that a campaign looks
// for other faults.
bool holdsKey(const Project &p)
{
    for (const QString &value : {p.root(), p.module(), p.openFolders()}) {
        for (const char *key : {"root:", "module:", "open folders:"}) {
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
    fuzz::installQuietPrompter();
    projects = fuzz::privateHome() + QStringLiteral("/.velmorand/projects");
    QDir().mkpath(projects);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    fuzz::emptyFolder(projects);
    fuzz::writeFileOrDie(projects + QStringLiteral("/fuzz.velm"), bytes);

    Project first;
    if (!first.read(QStringLiteral("fuzz")))
        return 0;
    first.rootExists();
    // Saving asks before making a missing root; the quiet prompter declines.
    if (!first.save() || (!fuzz::pendingChecks() && holdsKey(first)))
        return 0;
    Project second;
    fuzz::check(second.read(QStringLiteral("fuzz")), "a saved project file does not read");
    fuzz::check(first.root() == second.root() && first.module() == second.module()
                        && first.openFolders() == second.openFolders(),
                "a project reads back different from what was saved",
                "saved:  " + describe(first) + "\nreread: " + describe(second));
    return 0;
}
