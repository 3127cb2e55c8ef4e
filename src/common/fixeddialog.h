// What every hand-placed dialog is finished with. Its parts stand at fixed
// pixel positions and sizes, chosen for a smaller font than today's default:
// fitToTexts grows each part to what its text needs in the current font and
// moves the parts after it, so that the placing stays as it was and the sizes
// given are minimums. passAccelerators lets the dialog's Control and Alt
// accelerators win over the keys that a focused line edit takes for itself.
#ifndef VELMORAND_COMMON_FIXEDDIALOG_H
#define VELMORAND_COMMON_FIXEDDIALOG_H

#include <QSize>
#include <QString>

class QWidget;

// Grows the labels, buttons and fields below widget (a dialog, or a frame
// of one) to what their texts need at their font, never shrinking one.
// A part that grows moves the parts to its right (or below it) that share its
// row (or column) by as much; parts that stood at the same x (or y) stay
// aligned. Frames and group boxes grow around their parts with their margins;
// so does widget itself, and a dialog of fixed size keeps a fixed size.
// Parts with a layout and other widgets (lists, sliders...) keep their sizes.
// Call it once the dialog's parts carry their texts (and not the values
// shown later in a label, which must not widen the dialog).
void fitToTexts(QWidget *widget);

// The widest text that a part must show whole: for a line edit its longest
// valid value, for a push button the widest of the texts it takes on.
void setWidestText(QWidget *part, const QString &text);

// The size a label, button or line edit needs to show its text (its own and
// the one given to setWidestText) whole; a line edit without a widest text
// needs only the height of a line. Any other part: its own size.
QSize textSize(const QWidget *part);

// From now on, a Control or Alt key that is the shortcut of a shown, enabled
// button (or an enabled QShortcut) of the dialog reaches it while a line edit
// or another part of the dialog has the focus: a focused QLineEdit takes
// Ctrl+A, C, E, U, V, X and Z before the window's shortcuts. Keys without
// Control or Alt stay with the focused part. Call it once the parts exist.
void passAccelerators(QWidget *dialog);

// Both of the above, once the dialog's parts exist.
void finishFixedDialog(QWidget *dialog);
// The same for a dialog whose parts its callers add: the first time it
// shows, before it appears.
void finishWhenShown(QWidget *dialog);

#endif
