// Helpers of the tree tests: fixture folders on disk, the fixture module
// (data/tree.module: folder pictures, Text *.txt, Tall *.tall, <executable>,
// hidden names, one picture per permission state) and views of the rows.
#ifndef VELMORAND_TESTS_TREE_TREEFIXTURE_H
#define VELMORAND_TESTS_TREE_TREEFIXTURE_H

#include "app/globals.h"
#include "common/pixmaps.h"
#include "modules/module.h"
#include "tree/listitems.h"
#include "tree/listview.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTreeWidgetItem>

#include <fcntl.h>
#include <sys/stat.h>

#include <ctime>

namespace treefixture {

inline bool writeFile(const QString &path, const QByteArray &content = "x\n")
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate)
            && file.write(content) == content.size();
}

// Makes entries below root (created too): names ending in "/" are folders,
// the others files.
inline bool makeEntries(const QString &root, const QStringList &entries)
{
    if (!QDir().mkpath(root))
        return false;
    for (const QString &entry : entries) {
        const QString path = root + QLatin1Char('/') + entry;
        if (entry.endsWith(QLatin1Char('/')) ? !QDir().mkpath(path) : !writeFile(path))
            return false;
    }
    return true;
}

// Sets the modification time of path (seconds since the epoch).
inline bool setModified(const QString &path, time_t seconds)
{
    const struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
    return utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0;
}

// Loads the fixture module; the picture registry must exist.
inline Module *loadFixtureModule()
{
    modulePath = QStringLiteral(VELMORAND_TEST_DATA) + QLatin1Char(':');
    auto *module = new Module(nullptr);
    if (!module->load(QStringLiteral("tree"))) {
        delete module;
        return nullptr;
    }
    return module;
}

// The names of the child rows, in the tree's order.
inline QStringList childNames(const QTreeWidgetItem *row)
{
    QStringList names;
    for (int i = 0; row && i < row->childCount(); ++i)
        names.append(row->child(i)->text(NameColumn));
    return names;
}

// The rows shown, from the top, as their names.
inline QStringList shownNames(const ListView &tree)
{
    QStringList names;
    for (QTreeWidgetItem *row = tree.topLevelItem(0); row; row = tree.itemBelow(row))
        names.append(row->text(NameColumn));
    return names;
}

// The shown row of that name; null when none.
inline QTreeWidgetItem *shownRow(const ListView &tree, const QString &name)
{
    for (QTreeWidgetItem *row = tree.topLevelItem(0); row; row = tree.itemBelow(row)) {
        if (row->text(NameColumn) == name)
            return row;
    }
    return nullptr;
}

// The names of the selected rows shown, from the top.
inline QStringList selectedNames(const ListView &tree)
{
    QStringList names;
    for (QTreeWidgetItem *row = tree.topLevelItem(0); row; row = tree.itemBelow(row)) {
        if (row->isSelected())
            names.append(row->text(NameColumn));
    }
    return names;
}

} // namespace treefixture

#endif
