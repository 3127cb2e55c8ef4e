// Takes away the Xlib macros whose names clash with Qt's (QTest's macros and
// event types among them), for a test that includes x11util.h and then goes
// on with Qt code. Include it after Xlib's headers; take any X value still
// needed (ShiftMask...) into a constant before it.
#undef KeyPress
#undef KeyRelease
#undef None
#undef Bool
#undef Status
#undef True
#undef False
#undef FocusIn
#undef FocusOut
#undef Expose
#undef Unsorted
