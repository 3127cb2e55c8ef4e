// The editor's files, without windows: documents read and written byte for
// byte (a document is written in place, so it keeps its inode, owner, mode and
// links); its crash backups are in backupfiles.h. Names are bytes: every path
// is encoded with toBytes and handed to the system as it is.
#ifndef VELMORAND_EDITOR_DOCUMENTFILE_H
#define VELMORAND_EDITOR_DOCUMENTFILE_H

#include "textview/linechanges.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <vector>

class TextModel;
struct TextChanges;

// A text as it stood at one moment, to be written while the text goes on
// changing (in another thread too): the lines joined by line feeds. Taking it
// costs no copy of the bytes: lines that live in a large block (a file loaded
// whole) are kept as views into it, the block held by one reference, and any
// other line by a shared copy. Lines never change their bytes in place while
// they are shared, so what the snapshot shows stays as it was.
class TextSnapshot
{
public:
    TextSnapshot() = default;
    // The whole text as one line (bytes with line feeds in them).
    explicit TextSnapshot(const QByteArray &bytes) { append(bytes); }

    void reserve(qsizetype lines) { views.reserve(size_t(lines)); }
    // Empties the snapshot, keeping its memory for the next one.
    void clear();
    // Makes room for that many lines, the memory touched, so that filling it
    // later faults in no pages.
    void prepare(qsizetype lines);
    qsizetype capacity() const { return qsizetype(views.capacity()); }
    void append(const QByteArray &line) { views.push_back(take(line, this)); }
    // Takes the count lines that lineAt gives, in this order, in place of what
    // the snapshot held. A large text is read by several threads at once;
    // lineAt must then only read.
    void assign(qsizetype count, const std::function<const QByteArray &(qsizetype)> &lineAt);

    // Brings the snapshot to a later one of the same text: the changes since
    // this one (taken by TextChanges), each changed line held as it is here.
    // False, with the snapshot emptied, when the changes do not fit it.
    bool apply(TextChanges changes);
    // The number of lines and blocks held, and the bytes of the lines held on
    // their own (a snapshot brought up to date again and again holds the old
    // versions of changed lines too).
    qsizetype heldCount() const { return held.size(); }
    qsizetype heldBytes() const { return ownBytes; }

    qsizetype lineCount() const { return qsizetype(views.size()); }
    // The size of the joined text.
    qsizetype byteCount() const;
    // The joined text (tests).
    QByteArray joined() const;

    struct View
    {
        // Left as it is: a vector of views is made larger without writing it.
        View() { }
        View(const char *data, qsizetype size)
            : data(data)
            , size(size)
        { }
        const char *data;
        qsizetype size;
    };
    const std::vector<View> &lines() const { return views; }

private:
    // The line's view; the holder keeps the line's bytes (its block becomes the
    // holder's last).
    static View take(const QByteArray &line, TextSnapshot *holder)
    {
        // Reading the shared data's address detaches nothing.
        QArrayData *block = const_cast<QByteArray &>(line).data_ptr().d_ptr();
        if (block != holder->last)
            holder->hold(line, block);
        return View(line.constData(), line.size());
    }
    void hold(const QByteArray &line, QArrayData *block);
    // Holds what other holds too.
    void adopt(TextSnapshot &other);

    std::vector<View> views;
    std::vector<View> spareViews; // the room apply builds the next views in
    QList<QByteArray> held;
    std::vector<const void *> blocks; // large blocks held
    const void *last = nullptr; // the block of the line held last
    qsizetype ownBytes = 0; // of the lines held that are not large blocks
};

// The changes of a text since a snapshot of it was taken: the text now, as
// runs of lines that are either lines of that snapshot (by their places in it)
// or changed, whose lines follow in `lines` in order. Taking them costs as
// much as the changed lines, not the text.
struct TextChanges
{
    std::vector<LineChanges::Run> runs;
    TextSnapshot lines;
};

// The model's whole text as it stands, in the memory of text (emptied first).
TextSnapshot takeSnapshot(const TextModel *model, TextSnapshot text = TextSnapshot());

// The changes of the model's text since its lines were last marked (known
// changes only); its lines are marked again.
TextChanges takeChanges(TextModel *model);

namespace DocumentFile {

// The whole file. False when it cannot be opened or read (a folder included).
bool read(const QString &path, QByteArray *bytes);
// The whole file open on fd, from its start.
bool read(int fd, QByteArray *bytes);

// Writes the lines joined by line feeds to fd; false when a write fails.
bool writeText(int fd, const TextSnapshot &text);

// Writes the bytes as the file's new contents in place: opened for writing
// (created when missing) and truncated, every write checked (a short write is
// continued), then fsync and close checked. False when any step fails; the
// file may then hold part of the bytes.
bool writeInPlace(const QString &path, const TextSnapshot &text);

// Whether the user may write the file.
bool isWritable(const QString &path);

// path made absolute against the process working directory (as it stands,
// with no links resolved).
QString absolutePath(const QString &path);

} // namespace DocumentFile

#endif
