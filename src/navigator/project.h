// The record of a project: its name, root folder, module and open folders.
// Reading and writing project files come with the project roads; until then
// the record only holds its fields.
#ifndef VELMORAND_NAVIGATOR_PROJECT_H
#define VELMORAND_NAVIGATOR_PROJECT_H

#include <QString>

class Project
{
public:
    Project() = default;

    QString name() const { return projectName; }
    QString root() const { return rootFolder; }
    QString module() const { return moduleName; }
    QString openFolders() const { return folders; }
    void setName(QString name) { projectName = std::move(name); }
    void setRoot(QString root) { rootFolder = std::move(root); }
    void setModule(QString module) { moduleName = std::move(module); }
    void setOpenFolders(QString openFolders) { folders = std::move(openFolders); }

    // A record counts as loaded exactly when it has a name.
    bool isOpen() const { return !projectName.isEmpty(); }
    // Empties every field.
    bool clear();

private:
    QString projectName;
    QString rootFolder;
    QString moduleName;
    QString folders;
};

#endif
