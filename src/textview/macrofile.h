// A keyboard macro as data, and its file. The file is a run of 32-bit
// little-endian words: each entry starts with the entry tag and holds a key
// (key code, character code, state) or, after three zero words, the field tag
// and a command with its text and, for Find and Replace, the request; strings
// are Latin-1 bytes ended by one to four zero bytes so that the next word
// starts on a word boundary. One more entry tag ends the file.
//
//   key entry       9ABC9ABC key ascii state
//   command entry   9ABC9ABC 0 0 0 ABCDABCD code text
//     Find          ... ABCDABCD pattern ABCDABCD direction case regex
//     Replace       ... ABCDABCD pattern ABCDABCD replacement ABCDABCD
//                       direction case regex
//
// No window and no file system here: the macro recorder (keystrokelist.h)
// reads and writes the files.
#ifndef VELMORAND_TEXTVIEW_MACROFILE_H
#define VELMORAND_TEXTVIEW_MACROFILE_H

#include "textview/search.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

// One entry of a macro: a key, or a command (macrorecorder.h has the codes).
struct Keystroke
{
    int key = 0; // the key code (keys.h); 0 in a command entry
    int ascii = 0; // the character code; 0 in a command entry
    int state = 0; // the modifier state; 0 in a command entry
    bool commandEntry = false; // a command, not a key
    // The command's code: 0..9 from the widget; a file may hold any other
    // number, which is kept (and written back) and replays as nothing.
    int command = -1;
    QString text; // Go to Line (or an unknown code): the text stored; "" for the others
    FindRequest find; // Find: the request as it was entered
    ReplaceRequest replace; // Replace: the request as it was entered

    bool isCommand() const { return commandEntry; }
};

bool operator==(const Keystroke &a, const Keystroke &b);
inline bool operator!=(const Keystroke &a, const Keystroke &b)
{
    return !(a == b);
}

namespace MacroFile {

constexpr quint32 EntryTag = 0x9ABC9ABCu;
constexpr quint32 FieldTag = 0xABCDABCDu;

// The file of the entries, the end tag included.
QByteArray write(const QList<Keystroke> &entries);

// The entries of a file, in order. Every word and string is read where the
// tags put it, and nothing beyond the data: reading ends at the first entry
// that does not lie whole within it (a truncated file gives the entries
// before the cut). A command of a code other than Find and Replace holds a
// text, whatever its code. An entry tag inside an entry already read starts
// nothing; a string ends at its first zero byte, and the field tag after it
// is looked for from there.
QList<Keystroke> read(QByteArrayView data);

} // namespace MacroFile

#endif
