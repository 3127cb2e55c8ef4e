// File types of the loaded module: a name, the wildcard patterns that select its
// files, the editor syntax of its files and its right-click menu with an
// optional default entry. Also the file dialogs' icon provider, which shows the
// module's pictures for folders and typed files.
#ifndef VELMORAND_MODULES_FILETYPE_H
#define VELMORAND_MODULES_FILETYPE_H

#include <QAbstractFileIconProvider>
#include <QFileIconProvider>
#include <QIcon>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

class ActionBlock;
class Module;
class QFileInfo;
class QMenu;

// What deciding a file's type needs of one type. A plain copy, so that it can
// be used away from the GUI thread (the file dialogs' icon thread).
struct FileTypeRule
{
    enum Kind { Ordinary, Directory, Executable };

    Kind kind = Ordinary;
    QStringList patterns;
};

// The index of the first rule that fits the entry, -1 when none does. A folder
// takes the first "<directory>" rule; without one it is judged like a file.
// "<executable>" fits an entry the user may execute, at its place in the order;
// an ordinary rule fits when one of its patterns matches the entry's name.
qsizetype findFileType(const QList<FileTypeRule> &rules, const QFileInfo &info);
// The same for an entry whose kind and access are known already.
qsizetype findFileType(const QList<FileTypeRule> &rules, const QString &fileName, bool isDir,
                       bool isExecutable);

// True when one of the patterns matches the whole name (case-sensitive).
bool matchesPatterns(const QStringList &patterns, const QString &fileName);

class FileType : public QObject
{
public:
    // A type without patterns or syntax, with an empty block named by the
    // type. Its popup is built when first asked for, from the entries the
    // block holds then; entries added later appear in it too.
    explicit FileType(const QString &name);
    ~FileType() override;

    QString name() const { return typeName; }
    void addPattern(const QString &pattern);
    QStringList patternList() const { return patterns; }
    // True when a pattern matches the whole file name; never for a type
    // without patterns.
    bool matches(const QString &fileName) const;

    QString syntax() const { return syntaxText; }
    void setSyntax(const QString &text) { syntaxText = text; }

    ActionBlock *actionBlock() const { return block; }
    // The root popup of the type's menu, and its menu id within the block.
    QMenu *popupMenu() const;
    int menu() const;

    // The id of the default entry in the type's block; -1 for none.
    void setDefaultAction(int id) { defaultId = id; }
    int defaultAction() const { return defaultId; }
    // Activates the default entry as if it had been chosen from the menu.
    void launchDefaultAction();

    FileTypeRule rule() const;

private:
    Q_DISABLE_COPY(FileType)

    QString syntaxText;
    ActionBlock *block;
    mutable QMenu *popup = nullptr; // owned by block; null until asked for
    mutable int menuId = -1;
    QString typeName;
    QStringList patterns;
    int defaultId = -1;
};

// The icon provider that a loaded module gives the file dialogs: the
// closed-folder picture for folders, the type's picture for files. Qt calls it
// from the file system model's worker thread, so it holds prebuilt icons and
// copies of the type rules, and never touches the registry or the module after
// construction. Entries are judged by their absolute paths. Where the module has
// no picture, the dialog's own icon shows.
class FileDialogPixmaps : public QAbstractFileIconProvider
{
public:
    explicit FileDialogPixmaps(Module *module);
    ~FileDialogPixmaps() override;

    QIcon icon(IconType type) const override;
    QIcon icon(const QFileInfo &info) const override;
    QString type(const QFileInfo &info) const override;

    // The module's icon for the entry; a null icon where the module has none.
    QIcon moduleIcon(const QFileInfo &info) const;

private:
    Q_DISABLE_COPY(FileDialogPixmaps)

    QIcon folderIcon;
    QList<FileTypeRule> rules;
    QList<QIcon> typeIcons; // parallel to rules
    QFileIconProvider fallback;
};

#endif
