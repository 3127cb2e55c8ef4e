// Path and file helpers: searching colon-separated directory lists, reading a
// whole text file, the obsolete-syntax warning, "$" variables in a root folder,
// and the one wildcard matcher of the system.
#ifndef VELMORAND_COMMON_PATHUTIL_H
#define VELMORAND_COMMON_PATHUTIL_H

#include <QString>
#include <QStringList>

// The names matching filter in the directories of pathList (entries separated by
// ":"), without hidden names, each once, in list order and, within a directory,
// sorted by name ignoring case.
QStringList listPathEntries(const QString &pathList, const QString &filter);

// The first directory of pathList (with a trailing "/") that holds fileName as a
// non-directory; empty when none does.
QString findInPath(const QString &pathList, const QString &fileName);

// Reads the file up to its first zero byte, its bytes decoded by fromBytes
// (common/encoding.h). False (and text empty) when the file cannot be opened or
// delivers nothing.
bool readWholeFile(const QString &path, QString &text);

// The file's text, or a null string when readWholeFile fails.
QString newStringFromFile(const QString &path);

// Prints "Obsolete : <text>" to standard error.
void warnObsolete(const QString &text);

// Replaces each "$NAME" (up to the next "/" or the end) by the environment
// variable's value, nothing when it is unset. Inserted values are not expanded
// again.
void expandVariables(QString &path);

// Case-sensitive whole-name wildcard match: "*", "?", "[...]" with ranges, POSIX
// classes, "[.x.]" and "[=x=]" for a character x, and "!"/"^" negation, "\"
// escaping the next character; "/" and a leading "." are ordinary characters.
// It reads every pattern as fnmatch(3) with flags 0 does in the C locale, odd
// ones included (an unterminated "[" stands for itself, an unknown class name
// or a collating element of more than one character matches nothing, "[:"
// followed by a character outside "a" to "y" is no class). Beyond ASCII it
// goes by characters: "?" takes one, ranges compare code points, the classes
// hold no character outside ASCII, and an escaped byte of a name that is not
// UTF-8 (common/encoding.h) is a character of its own.
bool wildcardMatch(const QString &pattern, const QString &name);

// The editor's crash backups lie beside the document: the backup is named
// ".~ " followed by the document's name, and a backup is written first to a
// temporary file named ".~T " followed by it, which is no document's backup.
inline constexpr char backupPrefix[] = ".~ ";
inline constexpr char temporaryBackupPrefix[] = ".~T ";
// Whether a bare name is the name of either kind of backup.
bool isBackupName(const QString &name);

// The per-user folder, $HOME/.velmorand (no trailing "/").
QString userDirectory();

// Writes content as the whole new file at path. The bytes go to a temporary
// file beside it, every write checked, which then replaces the file with
// rename(2): a full disk or any other failure leaves the old file whole and no
// temporary behind, and a reader of the old file keeps reading the old text.
// With no mode given, a link is followed so that its target is replaced and the
// old file's mode is kept (a new file gets 0666 less the umask). With a mode
// (e.g. 0600 for a private file), the name itself is replaced, a link included,
// and the file gets exactly that mode. False on failure.
bool writeFileReplacing(const QString &path, const QByteArray &content, int mode = -1);

#endif
