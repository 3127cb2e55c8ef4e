// Every dialog of the program, opened one after another, for the tests that
// check them all alike (whole texts, accelerators).
#ifndef VELMORAND_TESTS_EVERYDIALOG_H
#define VELMORAND_TESTS_EVERYDIALOG_H

#include <QFont>
#include <QSize>
#include <QString>

#include <functional>

class QDialog;

// One dialog as a visit meets it: its name (the caption, and the state it is
// in where it has several), the size it is placed at (the least it may
// have), and the dialog, shown and active.
struct DialogVisit
{
    QString name;
    QSize placed;
    QDialog *dialog = nullptr;
};

// Opens each dialog of the program in turn as the program does (those run
// with exec() inside their modal loop), with what it needs around it: a
// private HOME holding a project, a module and a macro, the picture registry,
// the window list, a scripted prompter and an editor window. visit runs while
// the dialog shows and is the active window; the dialog is rejected after it
// unless visit closed it. The names of the dialogs met, in order.
QStringList visitEveryDialog(const std::function<void(const DialogVisit &)> &visit);

// While this lives, the application's font is one small enough for every
// text of the dialogs to fit the size it is placed at, so that the dialogs
// keep exactly the geometry they are placed with (the default font of the
// platform is wider, and some parts grow there).
class PlacingFont
{
public:
    PlacingFont();
    ~PlacingFont();
    PlacingFont(const PlacingFont &) = delete;
    PlacingFont &operator=(const PlacingFont &) = delete;

private:
    QFont old;
};

#endif
