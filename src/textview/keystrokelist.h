// The keyboard macro of one text widget: the keys and commands learned, in
// order, and its files in ~/.velmorand/macros/ (macrofile.h has the format):
// the "Load Macro" list, where files can also be deleted, and the "Save Macro"
// question. Dialogs and boxes have the widget as parent.
#ifndef VELMORAND_TEXTVIEW_KEYSTROKELIST_H
#define VELMORAND_TEXTVIEW_KEYSTROKELIST_H

#include "textview/macrofile.h"
#include "textview/macrorecorder.h"

#include <QList>
#include <QObject>
#include <QPointer>

class QDialog;
class QListWidget;
class QWidget;

class KeystrokeList : public QObject, public MacroRecorder
{
    Q_OBJECT

public:
    explicit KeystrokeList(QWidget *editor);
    ~KeystrokeList() override;

    const QList<Keystroke> &entries() const { return list; }
    bool isEmpty() const { return list.isEmpty(); }
    void clearKeystrokes() { list.clear(); }

    // MacroRecorder
    void addKeystroke(int key, int ascii, int state) override;
    void addCommand(int code) override;
    void addCommand(int code, const QString &text) override;
    void addFindCommand(const FindRequest &request) override;
    void addReplaceCommand(const ReplaceRequest &request) override;

    // The folder of the macro files, with a trailing "/".
    static QString macroDirectory();

    // The "Load Macro" dialog: the path of the file chosen, or "".
    QString selectMacro();
    // Appends the entries of the file (nothing when it cannot be read).
    void loadMacroFile(const QString &path);
    // The "Save Macro" question and the writing of the file.
    void saveMacroFile();

public Q_SLOTS:
    // Deletes the file chosen in the "Load Macro" list.
    void deleteSelected();

private:
    QList<Keystroke> list;
    QWidget *editor;
    QPointer<QDialog> loadDialog;
    QListWidget *macroList = nullptr;
};

#endif
