// The one pair of conversions between the bytes the system exchanges with its
// files, the file system and the shell, and the QStrings it shows and edits.
// Valid UTF-8 decodes as text, so names show right and match what QDir and the
// file dialogs give; every byte that is not part of valid UTF-8 becomes the
// lone surrogate U+DC00 + byte and encodes back to that byte. So any byte
// string, UTF-8 or not, comes back unchanged: toBytes(fromBytes(b)) == b.
#ifndef VELMORAND_COMMON_ENCODING_H
#define VELMORAND_COMMON_ENCODING_H

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

QString fromBytes(QByteArrayView bytes);
QByteArray toBytes(QStringView text);

// The text as it is shown: each escaped byte as U+FFFD, the replacement
// character, so that a name that is not UTF-8 shows where its odd bytes stand.
// For display only: the shown text no longer encodes back to the same bytes.
QString displayText(const QString &text);

#endif
