// The application-wide picture registry: built-in pictures ("velmorand-pic...")
// and the pictures a module registers, found by name ignoring case.
#ifndef VELMORAND_COMMON_PIXMAPS_H
#define VELMORAND_COMMON_PIXMAPS_H

#include <QHash>
#include <QIcon>
#include <QPixmap>
#include <QString>

#include <memory>
#include <vector>

// Reads a picture file into picture, which is left alone when that fails. The
// file is read by its bytes (common/filesys.h), so any file name works; the
// format comes from the contents, else from the name's suffix.
bool loadPixmapFile(const QString &path, QPixmap &picture);

// The picture of that name in the application's registry (the global
// pixmaps, common/globals.h); a null picture or icon when there is no registry
// or no such picture.
QPixmap registryPicture(const QString &name);
QIcon registryIcon(const QString &name);

class Pixmaps
{
public:
    // An empty registry of the given bucket count, then the built-in pictures.
    explicit Pixmaps(int size);
    ~Pixmaps();

    // The registered picture, or null. The pointer stays valid for the
    // registry's lifetime.
    QPixmap *lookup(const QString &name) const;
    // Copies the registered picture into destination (emptied first); false when
    // the name is empty, unknown or its picture is null.
    bool get(const QString &name, QPixmap *destination) const;
    // Registers a picture read from a file; prints "is not valid" when it can't.
    bool loadFile(const QString &name, const QString &path);
    // Registers a compiled-in XPM picture.
    bool addXpm(const QString &name, const char *const *xpm);

    int count() const;
    int size() const;

private:
    Q_DISABLE_COPY(Pixmaps)

    void insert(const QString &name, const QPixmap &picture);

    int buckets;
    // Every picture ever registered, including those hidden by a later picture
    // of the same name: pointers handed out earlier must stay valid.
    std::vector<std::unique_ptr<QPixmap>> pictures;
    // Lower-cased name -> the most recently registered picture of that name.
    QHash<QString, QPixmap *> entries;
};

#endif
