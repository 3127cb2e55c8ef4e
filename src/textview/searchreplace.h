// The "Find" and "Replace" dialogs of a text widget with their two histories.
// Every accepted dialog appends its request to its history; Up and Down in an
// open dialog step through the history (newest first) and fill the dialog.
#ifndef VELMORAND_TEXTVIEW_SEARCHREPLACE_H
#define VELMORAND_TEXTVIEW_SEARCHREPLACE_H

#include "textview/search.h"

#include <QObject>
#include <QPointer>

#include <deque>

class QAbstractButton;
class QCheckBox;
class QDialog;
class QGroupBox;
class QLineEdit;
class QRadioButton;
class QWidget;

class SearchReplace : public QObject
{
    Q_OBJECT

public:
    // The editor is the parent of both dialogs.
    explicit SearchReplace(QWidget *editor);
    ~SearchReplace() override;

    // Runs the Find dialog: the new request, already appended to the find
    // history, on "Find"; null on "Cancel".
    const FindRequest *askFind();
    // The same for the Replace dialog.
    const ReplaceRequest *askReplace();
    // The newest request of a history, null while it is empty.
    const FindRequest *lastFind() const;
    const ReplaceRequest *lastReplace() const;

public Q_SLOTS:
    // Up and Down of an open dialog.
    void searchScrollBack();
    void searchScrollForward();
    void replaceScrollBack();
    void replaceScrollForward();

private:
    // The parts the two dialogs share.
    QGroupBox *addDirection(QDialog *dialog, int y, int width);
    void addOptions(QDialog *dialog, int caseX, int regexX, int y);
    void addHistoryKeys(QDialog *dialog, void (SearchReplace::*back)(),
                        void (SearchReplace::*forward)());
    void fillFind(const FindRequest *request);
    void fillReplace(const ReplaceRequest *request);

    QWidget *editor;
    // Oldest first; nothing is ever removed, so pointers to entries stay valid.
    std::deque<FindRequest> findHistory;
    std::deque<ReplaceRequest> replaceHistory;
    // The entry that Up and Down last put into the open dialog, -1 for none.
    int findPosition = -1;
    int replacePosition = -1;

    // The widgets of the open dialog.
    QPointer<QDialog> findDialog;
    QLineEdit *findEdit = nullptr;
    QPointer<QDialog> replaceDialog;
    QLineEdit *replaceSearchEdit = nullptr;
    QLineEdit *replacementEdit = nullptr;
    QRadioButton *forwardButton = nullptr;
    QRadioButton *reverseButton = nullptr;
    QRadioButton *allButton = nullptr;
    QCheckBox *caseBox = nullptr;
    QCheckBox *regexBox = nullptr;
};

#endif
