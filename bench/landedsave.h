// The editor's save as it was before it wrote a whole copy of the text beside
// the document first, kept as the reference the save of today is timed
// against: the window's text taken as a snapshot, the document written in
// place (DocumentFile::writeInPlace, which is the same as then), then both
// backup files deleted.
#ifndef VELMORAND_BENCH_LANDEDSAVE_H
#define VELMORAND_BENCH_LANDEDSAVE_H

#include "common/encoding.h"
#include "common/filesys.h"
#include "editor/documentfile.h"
#include "textview/colortextwidget.h"
#include "textview/textmodel.h"

#include <QByteArray>
#include <QString>

#include <fcntl.h>
#include <unistd.h>

namespace landed {

// The window's text as the save takes it.
inline TextSnapshot snapshotOf(const ColorTextWidget *widget)
{
    TextSnapshot text;
    const TextModel *model = widget->model();
    const int count = model->lineCount();
    if (model->linesReadOnly()) {
        text.assign(count,
                    [model](qsizetype i) -> const QByteArray & { return model->line(int(i)); });
    } else {
        text.reserve(count);
        for (int i = 0; i < count; ++i)
            text.append(model->line(i));
    }
    return text;
}

// Puts a copy of the file at name in its place (written beside it, synced,
// renamed over it): a file that no one keeps open, whose deletion frees it at
// once. So the save below finds the backup as it found it before: the window
// of today keeps its last backup open until it deletes it, and deleting a file
// that is still open costs nothing until it is closed. False when it fails.
inline bool replaceByClosedCopy(const QByteArray &name)
{
    QByteArray bytes;
    if (!DocumentFile::read(fromBytes(name), &bytes))
        return false;
    const QByteArray copy = name + ".copy";
    const int fd = ::open(copy.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    bool ok = writeAll(fd, bytes.constData(), bytes.size()) && ::fdatasync(fd) == 0;
    if (::close(fd) != 0)
        ok = false;
    if (ok && ::rename(copy.constData(), name.constData()) != 0)
        ok = false;
    if (!ok)
        ::unlink(copy.constData());
    return ok;
}

// The whole save of the window's text to path; false when the write failed
// (the backups are then kept, as the window kept them).
inline bool save(const ColorTextWidget *widget, const QString &path)
{
    if (!DocumentFile::writeInPlace(path, snapshotOf(widget)))
        return false;
    ::unlink(DocumentFile::temporaryBackupName(path).constData());
    ::unlink(DocumentFile::backupName(path).constData());
    return true;
}

} // namespace landed

#endif
