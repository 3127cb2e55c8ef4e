// The editor's save as it was before it wrote a whole copy of the text beside
// the document first, kept as the reference the save of today is timed
// against: the window's text taken as a snapshot, the document written in
// place (DocumentFile::writeInPlace, which is the same as then), then both
// backup files deleted; and the rounds in which the two saves are timed in
// turn.
#ifndef VELMORAND_BENCH_LANDEDSAVE_H
#define VELMORAND_BENCH_LANDEDSAVE_H

#include "common/encoding.h"
#include "common/pathutil.h"
#include "editor/backupfiles.h"
#include "textview/colortextwidget.h"

#include <QByteArray>
#include <QString>

#include <cstdio>
#include <functional>
#include <vector>

#include <unistd.h>

namespace landed {

// Puts a copy of the file at name in its place (written beside it, synced,
// renamed over it): a file that no one keeps open, whose deletion frees it at
// once. So the save below finds the backup as it found it before: the window
// of today keeps its last backup open until it deletes it, and deleting a file
// that is still open costs nothing until it is closed. False when it fails.
inline bool replaceByClosedCopy(const QByteArray &name)
{
    QByteArray bytes;
    return DocumentFile::read(fromBytes(name), &bytes)
            && writeFileReplacing(fromBytes(name), bytes, 0600);
}

// The whole save of the window's text to path; false when the write failed
// (the backups are then kept, as the window kept them).
inline bool save(const ColorTextWidget *widget, const QString &path)
{
    if (!DocumentFile::writeInPlace(path, takeSnapshot(widget->model())))
        return false;
    ::unlink(DocumentFile::temporaryBackupName(path).constData());
    ::unlink(DocumentFile::backupName(path).constData());
    return true;
}

// One round of a save figure: the window's save and the save before the
// safety copy, in ms; -1 when not measured.
struct SaveRound
{
    double ours = -1;
    double landed = -1;
};

// count rounds of both saves, taken in turn which goes first, each after
// prepare (told whether the window's save follows); one untimed round first
// (the first save of a kind readies memory and files). Each round is printed
// with what names the case.
inline std::vector<SaveRound> saveRounds(int count, const char *what,
                                         const std::function<void(bool)> &prepare,
                                         const std::function<double()> &ours,
                                         const std::function<double()> &landed)
{
    std::vector<SaveRound> rounds;
    for (int round = -1; round < count; ++round) {
        SaveRound r;
        for (int turn = 0; turn < 2; ++turn) {
            const bool oursNow = (round + turn) % 2 != 0;
            prepare(oursNow);
            if (oursNow)
                r.ours = ours();
            else
                r.landed = landed();
        }
        if (round < 0)
            continue;
        std::printf("save, %s, round %d: %.1f ms, before the safety copy %.1f ms\n", what,
                    round + 1, r.ours, r.landed);
        rounds.push_back(r);
    }
    return rounds;
}

} // namespace landed

#endif
