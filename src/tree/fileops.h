// The file-system side of the action runner's builtins: deleting a file or a
// whole folder ("$delete", "$remove"), importing a copy of a file
// ("$importfile"), creating a file or folder and renaming an entry (Return in
// the tree's name editor), and moving an entry by drag and drop. The functions
// keep no state and never touch the tree: each asks and reports through the
// prompter (boxes without a parent) and returns whether it succeeded, and the
// runner updates the tree from that.
//
// Symbolic links are never followed when removing: a link is removed as a link.
#ifndef VELMORAND_TREE_FILEOPS_H
#define VELMORAND_TREE_FILEOPS_H

#include <QString>

// Deletes the file (or symbolic link, whatever it points to) after the
// "Confirm File Delete" question, which names shownName (the path when that
// is empty). False for a real folder (without asking), when the user
// declines, or when the deletion fails.
bool removeFile(const QString &path, const QString &shownName = QString());

// Removes the folder: an empty one at once, one with contents after the
// "Directory Not Empty" question, through removeDirectoryTree. A symbolic link
// (also one to a folder) goes to removeFile instead (with shownName), so only
// the link is removed. False when path is no folder, when the user declines,
// or when anything could not be removed.
bool removeDirectory(const QString &path, const QString &shownName = QString());

// Removes everything in folder (hidden entries too), then folder itself. Links
// are unlinked, never followed; pipes, sockets and devices are left, so their
// folder stays. Stops at the first entry that cannot be removed. True when the
// folder is gone.
bool removeDirectoryTree(const QString &folder);

// Asks for a file (starting in targetFolder) and copies it into targetFolder
// under its own name. True when the copy was made: newPath is then its clean
// absolute path. False otherwise with newPath empty ("Import Failed" boxes for
// an existing name or a failed copy, nothing for a cancelled choice); newPath
// is left as it was when targetFolder is no folder.
bool importFile(const QString &targetFolder, QString &newPath);

// Copies source into destination, which is created new (never through an
// existing entry or link of that name). A failed or short copy removes the
// destination again. True when the whole file was copied.
bool copyFile(const QString &source, const QString &destination);

// Creates the empty file folder/name; "File Exists" or "Create Failed" boxes
// on failure.
bool createFile(const QString &folder, const QString &name);

// Creates the folder folder/name; a "Directory Exists" box when a folder of
// that path exists, false without a box when it cannot be made.
bool createDirectory(const QString &folder, const QString &name);

// Gives the entry at fullPath the name newName within its folder. An unchanged
// name succeeds without touching the disk; a taken name shows "File Exists".
bool renameEntry(const QString &fullPath, const QString &newName);

// Drag and drop. The folder a drop onto target lands in, ending in "/": the
// target itself when it is a folder, else the folder that holds it.
QString dropDestinationFolder(const QString &targetPath, bool targetIsFolder);

// What moveEntryInto did.
enum class MoveResult {
    SamePlace, // the entry is already there; nothing moved
    Moved, // moved; nothing was at the destination
    Replaced, // moved over an existing entry the user agreed to replace
    Declined, // an entry existed and the user chose Cancel; nothing moved
    Failed // the rename failed (reported); nothing moved
};

// The path the entry at sourcePath gets when moved into destinationFolder.
QString moveDestination(const QString &sourcePath, const QString &destinationFolder);

// Moves the entry at sourcePath into destinationFolder under its own name,
// asking "File Exists" first when something has that name there and
// reporting a failed rename ("Error").
MoveResult moveEntryInto(const QString &sourcePath, const QString &destinationFolder);

#endif
