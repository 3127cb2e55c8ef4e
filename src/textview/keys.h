// The key codes, character codes and modifier states of the text widget's key
// handler. Keys are dispatched on the classic triple (key code, character code,
// state), which is also what a keyboard macro stores, so replaying a macro feeds
// the very values that real key presses produced. Qt 6 key events are turned
// into the triple here, at the boundary.
#ifndef VELMORAND_TEXTVIEW_KEYS_H
#define VELMORAND_TEXTVIEW_KEYS_H

class QKeyEvent;

namespace TextKey {

enum Code {
    Escape = 0x1000,
    Tab = 0x1001,
    Backtab = 0x1002,
    Backspace = 0x1003,
    Return = 0x1004,
    Enter = 0x1005,
    Insert = 0x1006,
    Delete = 0x1007,
    Home = 0x1010,
    End = 0x1011,
    Left = 0x1012,
    Up = 0x1013,
    Right = 0x1014,
    Down = 0x1015,
    Prior = 0x1016, // Page Up
    Next = 0x1017, // Page Down
    Shift = 0x1020,
    Control = 0x1021,
    Meta = 0x1022,
    Alt = 0x1023,
    CapsLock = 0x1024,
    NumLock = 0x1025,
    ScrollLock = 0x1026
};

enum State { ShiftButton = 0x08, ControlButton = 0x10, AltButton = 0x20 };

struct Triple
{
    int key = 0;
    int ascii = 0;
    int state = 0;
};

// Qt 6 special keys 0x01000000 + x become 0x1000 + x; other key codes stay as
// they are. The character code is the single Latin-1 character of the event's
// text, else 0. Shift, Control and Alt give the state bits above.
int translateKeyCode(int qtKey);
int translateModifiers(int qtModifiers);
Triple translate(const QKeyEvent *event);

} // namespace TextKey

#endif
