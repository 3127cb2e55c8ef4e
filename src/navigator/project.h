// The record of a project (its name, root folder, module and open folders) and
// the project files <home>/.velmorand/projects/<name>.velm that hold them.
#ifndef VELMORAND_NAVIGATOR_PROJECT_H
#define VELMORAND_NAVIGATOR_PROJECT_H

#include <QString>

class Project
{
public:
    Project() = default;

    QString name() const { return projectName; }
    // The root as written: "$" variables stay unexpanded.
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

    // Loads the record from the project file of that name (with or without
    // ".velm") and makes the projects folder the working directory. False,
    // without a message, when the file is missing, unreadable or malformed.
    bool read(const QString &name);
    // Writes the record to its project file (through a temporary file that
    // replaces it). A missing root folder is offered to be created first.
    bool save();
    // Fills the record with a new project and writes its file; reports a
    // failed save. False without a message when a field is empty.
    bool create(const QString &name, const QString &root, const QString &module);
    // Deletes the project file of that name; the record is emptied on success.
    bool remove(const QString &name);
    // The record is loaded and its root folder (variables expanded) exists.
    bool rootExists() const;

    // The project file of that name in path; true when it exists. An empty or
    // refused name (see validName) gives an empty path and false.
    static bool filePath(const QString &name, QString &path);
    // The projects folder: $HOME/.velmorand/projects/
    static QString projectsFolder();
    // False for names that would leave the projects folder or name nothing:
    // empty, containing "/", "." and "..".
    static bool validName(const QString &name);
    // validName, telling the user when the name is refused.
    static bool checkName(const QString &name);
    // A root as it is stored: without a trailing "/" (except for "/" itself).
    static QString normalRoot(const QString &root);
    // The folder a root names: "$" variables expanded, a relative root taken
    // in the projects folder, made absolute and clean.
    static QString expandedRoot(const QString &root);

private:
    // Offers to create a missing root folder; false when it is still missing.
    static bool ensureRoot(const QString &root);

    QString projectName;
    QString rootFolder;
    QString moduleName;
    QString folders;
};

#endif
