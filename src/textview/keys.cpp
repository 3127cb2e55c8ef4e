/*
 * Converts a Qt key event into the key, character and state triple used for dispatch and macros.
 */
#include "textview/keys.h"

#include <QKeyEvent>

int TextKey::translateKeyCode(int qtKey)
{
    // Qt::Key_Escape (0x01000000) becomes 0x1000, which is TextKey::Escape; codes at 0x01001000
    // and above pass through unchanged.
    if ((qtKey & 0xff000000) == 0x01000000 && (qtKey & 0x00ffffff) < 0x1000)
        return 0x1000 + (qtKey & 0xfff);
    return qtKey;
}

int TextKey::translateModifiers(int qtModifiers)
{
    int state = 0;
    // Meta and keypad modifiers are dropped.
    if (qtModifiers & Qt::ShiftModifier)
        state |= ShiftButton;
    if (qtModifiers & Qt::ControlModifier)
        state |= ControlButton;
    if (qtModifiers & Qt::AltModifier)
        state |= AltButton;
    return state;
}

TextKey::Triple TextKey::translate(const QKeyEvent *event)
{
    Triple triple;
    triple.key = translateKeyCode(event->key());
    triple.state = translateModifiers(int(event->modifiers()));
    const QString text = event->text();
    // Empty, multi-character or non-Latin-1 text leaves ascii at 0.
    if (text.size() == 1 && text.at(0).unicode() <= 0xff)
        triple.ascii = text.at(0).unicode();
    return triple;
}
