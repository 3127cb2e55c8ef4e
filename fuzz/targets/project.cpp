// Project files: Project::read on a project file made of the input. A record
// that reads and saves must read back the same from the file it wrote.
#include "fuzzsupport.h"

#include "common/encoding.h"
#include "navigator/project.h"

#include <QDir>

namespace {

QString projects;
QString startFolder;

QByteArray describe(const Project &p)
{
    return "root=[" + toBytes(p.root()) + "] module=[" + toBytes(p.module()) + "] folders=["
            + toBytes(p.openFolders()) + "]";
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz::ensureApplication();
    fuzz::installQuietPrompter();
    startFolder = QDir::currentPath();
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
    const bool read = first.read(QStringLiteral("fuzz"));
    // Reading moves into the projects folder; libFuzzer reads the inputs
    // named on its command line as it goes, relative paths included.
    QDir::setCurrent(startFolder);
    if (!read)
        return 0;
    first.rootExists();
    // Saving asks before making a missing root; the quiet prompter declines.
    if (!first.save())
        return 0;
    Project second;
    const bool reread = second.read(QStringLiteral("fuzz"));
    QDir::setCurrent(startFolder);
    fuzz::check(reread, "a saved project file does not read");
    fuzz::check(first.root() == second.root() && first.module() == second.module()
                        && first.openFolders() == second.openFolders(),
                "a project reads back different from what was saved",
                "saved:  " + describe(first) + "\nreread: " + describe(second));
    return 0;
}
