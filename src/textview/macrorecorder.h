// What a text widget hands to a keyboard macro while one is being learned:
// every key its key handler processed and every editor command that changes
// the text or the position, with the command's parameter. The widget records
// into its own macro (keystrokelist.h) unless another recorder is set on it.
#ifndef VELMORAND_TEXTVIEW_MACRORECORDER_H
#define VELMORAND_TEXTVIEW_MACRORECORDER_H

#include <QString>

struct FindRequest;
struct ReplaceRequest;

namespace MacroCommand {

// The command codes a macro stores.
enum Code {
    Undo = 0,
    Redo = 1,
    Cut = 2,
    Copy = 3,
    Paste = 4,
    Find = 5, // with a copy of the find request
    FindAgain = 6,
    Replace = 7, // with a copy of the replace request
    ReplaceAgain = 8,
    GotoLine = 9 // with the text typed into the dialog
};

} // namespace MacroCommand

class MacroRecorder
{
public:
    virtual ~MacroRecorder() = default;
    // A key as (key code, character code, modifier state), see keys.h.
    virtual void addKeystroke(int key, int ascii, int state) = 0;
    // A command without a parameter.
    virtual void addCommand(int code) = 0;
    // Go to Line, with the typed text.
    virtual void addCommand(int code, const QString &text) = 0;
    // Find and Replace: the recorder keeps its own copy of the request, so
    // later use of the dialogs does not change a learned macro.
    virtual void addFindCommand(const FindRequest &request) = 0;
    virtual void addReplaceCommand(const ReplaceRequest &request) = 0;
};

#endif
