#include "navigator/project.h"

#include "common/globals.h"
#include "common/encoding.h"
#include "common/filesys.h"
#include "common/pathutil.h"
#include "common/prompter.h"
#include "common/textutil.h"

#include <unistd.h>

namespace {

QString homeFolder()
{
    return environmentValue(QStringLiteral("HOME"));
}

// The project file's path for a valid name, whether the file exists or not.
QString composePath(const QString &name)
{
    QString path = homeFolder() + str.projectsDir + name;
    if (!path.endsWith(str.projectExtension))
        path += str.projectExtension;
    return path;
}

// The root as written after "Root:". The reader strips blanks from both ends
// of the value, so a root that begins or ends with one is written with them
// inside: "./" before a root that begins with a blank (it is relative), "/"
// after one that ends with a blank. Both name the same folder, and reading
// drops the final "/" again.
QString storedRoot(const QString &root)
{
    QString text = root;
    if (!text.isEmpty() && isWhiteSpace(text.front()))
        text.prepend(QStringLiteral("./"));
    if (!text.isEmpty() && isWhiteSpace(text.back()))
        text += QLatin1Char('/');
    return text;
}

} // namespace

bool Project::clear()
{
    projectName.clear();
    rootFolder.clear();
    moduleName.clear();
    folders.clear();
    return true;
}

QString Project::projectsFolder()
{
    return homeFolder() + str.projectsDir;
}

bool Project::validName(const QString &name)
{
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && name != QLatin1String(".")
            && name != QLatin1String("..");
}

bool Project::checkName(const QString &name)
{
    if (validName(name))
        return true;
    criticalBox(nullptr, QStringLiteral("Project Name"),
                QStringLiteral("The project name <") + name
                        + QStringLiteral("> is not valid.\nA project name must not be empty, "
                                         "contain \"/\" or be \".\" or \"..\"."));
    return false;
}

QString Project::normalRoot(const QString &root)
{
    QString result = root;
    while (result.size() > 1 && result.endsWith(QLatin1Char('/')))
        result.chop(1);
    return result;
}

QString Project::expandedRoot(const QString &root)
{
    QString expanded = root;
    expandVariables(expanded);
    // A relative root belongs to the projects folder, not to whatever the
    // working directory happens to be.
    if (!expanded.startsWith(QLatin1Char('/')))
        expanded = projectsFolder() + QLatin1Char('/') + expanded;
    return normalRoot(absolutePath(expanded));
}

bool Project::filePath(const QString &name, QString &path)
{
    if (!validName(name)) {
        path = QString();
        return false;
    }
    path = composePath(name);
    if (!pathExists(path))
        return false;
    path = absolutePath(path);
    return true;
}

bool Project::read(const QString &name)
{
    QString path;
    if (!filePath(name, path))
        return false;
    QString text;
    if (!readWholeFile(path, text))
        return false;

    // Relative paths of later commands start from the projects folder.
    setCurrentDirectory(path.left(path.lastIndexOf(QLatin1Char('/'))));

    const qsizetype lineEnd = text.indexOf(QLatin1Char('\n'));
    if (text.left(lineEnd < 0 ? text.size() : lineEnd) != str.projectMagic)
        return false;
    const QString body = lineEnd < 0 ? QString() : text.mid(lineEnd + 1);
    if (body.isEmpty())
        return false;

    // Keys count at the start of a line only: a value never reads as a key.
    QString rootText = normalRoot(lineSectionText(body, str.rootKey, u"\n"));
    QString expanded = rootText;
    expandVariables(expanded);
    if (!expanded.startsWith(QLatin1Char('/'))) {
        // Written variables stay in the stored text; a plain relative root is
        // made absolute at once.
        if (expanded != rootText)
            rootText = normalRoot(absolutePath(projectsFolder())) + QLatin1Char('/') + rootText;
        else
            rootText = expandedRoot(rootText);
    }
    rootFolder = rootText;
    moduleName = lineSectionText(body, str.moduleKey, u"\n");
    folders = lineSectionText(body, str.openFoldersKey, u"\n\n");
    // Every line of the list ends with a line end, as the tree writes it.
    if (!folders.isEmpty())
        folders += QLatin1Char('\n');
    projectName = name;
    return true;
}

bool Project::ensureRoot(const QString &root)
{
    const QString folder = expandedRoot(root);
    if (pathExists(folder))
        return true;
    const int answer
            = messageBox(nullptr, Prompter::Information, QStringLiteral("Create Project"),
                         QStringLiteral("The folder <") + folder
                                 + QStringLiteral("> does not exist.\nDo you wish to create it?"),
                         {QStringLiteral("Create"), QStringLiteral("Cancel")}, 1, -1);
    if (answer != 0)
        return false;
    if (!makeDirectory(folder)) {
        criticalBox(nullptr, QStringLiteral("Create Project"),
                    QStringLiteral("The folder <") + folder
                            + QStringLiteral("> could not be created."));
        return false;
    }
    return true;
}

bool Project::save()
{
    if (!isOpen())
        return false;
    if (!checkName(projectName))
        return false;
    QString path;
    filePath(projectName, path);
    if (!ensureRoot(rootFolder))
        return false;

    // Names go back as the bytes they were read from.
    QByteArray content = toBytes(str.projectMagic) + '\n';
    content += toBytes(str.rootKey) + toBytes(storedRoot(rootFolder)) + '\n';
    content += toBytes(str.moduleKey) + toBytes(moduleName) + '\n';
    if (!folders.isEmpty())
        content += '\n' + toBytes(str.openFoldersKey) + '\n' + toBytes(folders) + '\n';

    // The old file stays whole until the new one is complete.
    return writeFileReplacing(path, content);
}

bool Project::create(const QString &name, const QString &root, const QString &module)
{
    if (name.isEmpty() || root.isEmpty() || module.isEmpty())
        return false;
    if (!checkName(name))
        return false;
    const QString rootText = normalRoot(root);
    if (!ensureRoot(rootText))
        return false;

    // A new project has no open folders, whatever the record held before.
    clear();
    projectName = name;
    rootFolder = rootText;
    moduleName = module;
    if (!save()) {
        criticalBox(nullptr, QStringLiteral("Project Save Failed"),
                    QStringLiteral("Failed to save the new project."));
        clear();
        return false;
    }
    return true;
}

bool Project::remove(const QString &name)
{
    if (!checkName(name))
        return false;
    const QString path = composePath(name);
    const QByteArray line = "Project path is : " + toBytes(path) + '\n';
    writeOut(line);
    // A link is removed as a link.
    if (::unlink(toBytes(path).constData()) != 0)
        return false;
    clear();
    return true;
}

bool Project::rootExists() const
{
    return isOpen() && pathExists(expandedRoot(rootFolder));
}
