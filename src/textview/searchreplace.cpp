/*
 * Builds the Find and Replace dialogs at fixed positions and turns an accepted dialog into a
 * request appended to its history. askFind and askReplace create the widgets and keep raw pointers
 * to them in members while the modal dialog runs. After exec returns they read those widgets,
 * delete the dialog and clear the pointers. The shared helpers addDirection and addOptions fill
 * the same member pointers that fillFind and fillReplace use when Up or Down calls a history slot.
 * Each ask resets its history cursor, so browsing starts again from the newest entry.
 */
#include "textview/searchreplace.h"

#include "common/dialogs.h"
#include "textview/dialogparts.h"
#include "textview/xselection.h"

#include <QCheckBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>

namespace {

QKeySequence control(Qt::Key key)
{
    return QKeySequence(QKeyCombination(Qt::ControlModifier, key));
}

QLabel *label(const QString &text, QWidget *parent, int x, int y, int width, int height)
{
    auto *l = new QLabel(text, parent);
    l->setGeometry(x, y, width, height);
    return l;
}

template<typename Button>
Button *button(const QString &text, const char *name, QWidget *parent, const QRect &geometry)
{
    auto *b = new Button(text, parent);
    // The object name gives each widget a fixed handle, independent of its visible text.
    b->setObjectName(QLatin1String(name));
    b->setGeometry(geometry);
    return b;
}

// The Find or Replace button (Return) and Cancel (Escape rejects the dialog).
void addButtons(QDialog *dialog, const QString &acceptText, const QRect &acceptGeometry,
                const QRect &cancelGeometry)
{
    auto *accept = button<QPushButton>(acceptText, "accept", dialog, acceptGeometry);
    // Made the default so that Return presses Find or Replace from within the line edits.
    accept->setDefault(true);
    QObject::connect(accept, &QPushButton::clicked, dialog, &QDialog::accept);
    auto *cancel = button<QPushButton>(QStringLiteral("Cancel"), "cancel", dialog, cancelGeometry);
    // Not auto-default, so Cancel does not take over Return when it has focus.
    cancel->setAutoDefault(false);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
}

// Texts are kept as 8-bit Latin-1: a character beyond it becomes "?".
QString latin1(const QString &text)
{
    return QString::fromLatin1(text.toLatin1());
}

} // namespace

SearchReplace::SearchReplace(QWidget *editor)
    : editor(editor)
{ }

SearchReplace::~SearchReplace() = default;

const FindRequest *SearchReplace::lastFind() const
{
    return findHistory.empty() ? nullptr : &findHistory.back();
}

const ReplaceRequest *SearchReplace::lastReplace() const
{
    return replaceHistory.empty() ? nullptr : &replaceHistory.back();
}

const FindRequest *SearchReplace::askFind()
{
    // The cursor starts at none, so the first Up shows the newest entry.
    findPosition = -1;
    QDialog *dialog = newFixedDialog(editor, QStringLiteral("Find"), 245, 150);
    // A QPointer: if the dialog is destroyed during exec, it reads null, and then no widget is
    // read afterwards.
    findDialog = dialog;

    label(QStringLiteral("Search String:"), dialog, 10, 5, 85, 25);
    label(QStringLiteral("(Use arrows to scroll)"), dialog, 105, 5, 135, 25);
    findEdit = new InitialLineEdit(XSelection::text(), dialog);
    findEdit->setObjectName(QStringLiteral("search"));
    findEdit->setGeometry(5, 30, 235, 25);

    addDirection(dialog, 60, 155);
    // The Find dialog has no All button; clearing the pointer keeps one from an earlier Replace
    // dialog from staying behind.
    allButton = nullptr;

    addOptions(dialog, 5, 125, 90);
    addButtons(dialog, QStringLiteral("Find"), QRect(70, 120, 50, 25), QRect(125, 120, 50, 25));
    addHistoryKeys(dialog, &SearchReplace::searchScrollBack, &SearchReplace::searchScrollForward);

    findEdit->setFocus();
    // exec runs the dialog modally, and the history slots act on it through the member pointers
    // only while it is open.
    const bool accepted = dialog->exec() == QDialog::Accepted;
    FindRequest request;
    if (accepted && findDialog) {
        request.pattern = latin1(findEdit->text());
        // Only Forward and Reverse exist here, so anything other than Forward becomes 1.
        request.direction = forwardButton->isChecked() ? 0 : 1;
        request.caseSensitive = caseBox->isChecked();
        request.regularExpression = regexBox->isChecked();
    }
    // Whether the dialog survived exec, read before the delete below sets the QPointer to null.
    const bool kept = findDialog;
    // Deleting the dialog deletes its child widgets too, which is why the raw widget pointers are
    // cleared next.
    delete findDialog;
    findEdit = nullptr;
    forwardButton = reverseButton = nullptr;
    caseBox = regexBox = nullptr;
    if (!accepted || !kept)
        return nullptr;
    // A request enters the history only when accepted; push_back on a deque keeps pointers to
    // earlier entries valid, so requests handed out before stay usable.
    findHistory.push_back(request);
    return &findHistory.back();
}

const ReplaceRequest *SearchReplace::askReplace()
{
    replacePosition = -1;
    QDialog *dialog = newFixedDialog(editor, QStringLiteral("Replace"), 290, 205);
    replaceDialog = dialog;

    label(QStringLiteral("Search String:"), dialog, 10, 5, 90, 25);
    label(QStringLiteral("(Use arrows to scroll)"), dialog, 150, 5, 135, 25);
    replaceSearchEdit = new InitialLineEdit(XSelection::text(), dialog);
    replaceSearchEdit->setObjectName(QStringLiteral("search"));
    replaceSearchEdit->setGeometry(5, 30, 280, 25);
    label(QStringLiteral("Replace String:"), dialog, 10, 60, 90, 25);
    replacementEdit = new InitialLineEdit(QString(), dialog);
    replacementEdit->setObjectName(QStringLiteral("replacement"));
    replacementEdit->setGeometry(5, 85, 280, 25);

    QGroupBox *box = addDirection(dialog, 115, 200);
    // As a child of the direction group, All is exclusive with Forward and Reverse in the same way
    // sibling radio buttons are.
    allButton = button<QRadioButton>(QStringLiteral("&All"), "all", box, QRect(155, 2, 40, 20));
    allButton->setShortcut(control(Qt::Key_A));

    addOptions(dialog, 25, 150, 145);
    addButtons(dialog, QStringLiteral("Replace"), QRect(92, 175, 50, 25), QRect(147, 175, 50, 25));
    addHistoryKeys(dialog, &SearchReplace::replaceScrollBack, &SearchReplace::replaceScrollForward);

    replaceSearchEdit->setFocus();
    const bool accepted = dialog->exec() == QDialog::Accepted;
    ReplaceRequest request;
    if (accepted && replaceDialog) {
        request.pattern = latin1(replaceSearchEdit->text());
        request.replacement = latin1(replacementEdit->text());
        // Forward gives 0, Reverse 1, and otherwise the All button is the checked one, which gives
        // 2.
        request.direction = forwardButton->isChecked() ? 0 : reverseButton->isChecked() ? 1 : 2;
        request.caseSensitive = caseBox->isChecked();
        request.regularExpression = regexBox->isChecked();
    }
    // Read before the delete, as in askFind.
    const bool kept = replaceDialog;
    delete replaceDialog;
    replaceSearchEdit = replacementEdit = nullptr;
    forwardButton = reverseButton = allButton = nullptr;
    caseBox = regexBox = nullptr;
    if (!accepted || !kept)
        return nullptr;
    replaceHistory.push_back(request);
    return &replaceHistory.back();
}

// The "Direction:" label and group at height y: Forward (checked) and Reverse
// with their Control shortcuts. Returns the group, for a further button.
QGroupBox *SearchReplace::addDirection(QDialog *dialog, int y, int width)
{
    label(QStringLiteral("Direction:"), dialog, 10, y, 65, 25);
    auto *box = new QGroupBox(dialog);
    box->setGeometry(80, y, width, 25);
    forwardButton
            = button<QRadioButton>(QStringLiteral("&Forward"), "forward", box, QRect(5, 2, 70, 20));
    forwardButton->setShortcut(control(Qt::Key_F));
    // Forward starts checked, so a dialog left untouched searches forward.
    forwardButton->setChecked(true);
    reverseButton = button<QRadioButton>(QStringLiteral("&Reverse"), "reverse", box,
                                         QRect(80, 2, 70, 20));
    reverseButton->setShortcut(control(Qt::Key_R));
    return box;
}

// The "Case Sensitive" and "Reg. Expression" boxes at height y, with their
// Control shortcuts.
void SearchReplace::addOptions(QDialog *dialog, int caseX, int regexX, int y)
{
    caseBox = button<QCheckBox>(QStringLiteral("&Case Sensitive"), "case", dialog,
                                QRect(caseX, y, 115, 25));
    caseBox->setShortcut(control(Qt::Key_C));
    regexBox = button<QCheckBox>(QStringLiteral("Reg. &Expression"), "regex", dialog,
                                 QRect(regexX, y, 115, 25));
    regexBox->setShortcut(control(Qt::Key_E));
}

// Up and Down step through a history while the dialog is open.
void SearchReplace::addHistoryKeys(QDialog *dialog, void (SearchReplace::*back)(),
                                   void (SearchReplace::*forward)())
{
    // The shortcuts are children of the dialog and go with it; each one calls the given member of
    // this object.
    connect(new QShortcut(QKeySequence(Qt::Key_Up), dialog), &QShortcut::activated, this, back);
    connect(new QShortcut(QKeySequence(Qt::Key_Down), dialog), &QShortcut::activated, this,
            forward);
}

// ---------------------------------------------------------------------------
// History recall

void SearchReplace::fillFind(const FindRequest *request)
{
    // With no Find dialog open the widget pointers are null, so nothing is filled.
    if (!findDialog)
        return;
    // A null request, the place past the newest entry, empties the field, checks Forward and
    // clears both boxes.
    findEdit->setText(request ? request->pattern : QString());
    (request && request->direction != 0 ? reverseButton : forwardButton)->setChecked(true);
    caseBox->setChecked(request && request->caseSensitive);
    regexBox->setChecked(request && request->regularExpression);
}

void SearchReplace::fillReplace(const ReplaceRequest *request)
{
    if (!replaceDialog)
        return;
    replaceSearchEdit->setText(request ? request->pattern : QString());
    replacementEdit->setText(request ? request->replacement : QString());
    // With no request the direction falls back to 0; 1 checks Reverse, 2 checks All, and anything
    // else checks Forward.
    const int direction = request ? request->direction : 0;
    (direction == 1 ? reverseButton : direction == 2 ? allButton : forwardButton)->setChecked(true);
    caseBox->setChecked(request && request->caseSensitive);
    regexBox->setChecked(request && request->regularExpression);
}

void SearchReplace::searchScrollBack()
{
    if (findHistory.empty())
        return;
    // From none, Up goes to the newest entry and then one older each time, stopping at the oldest:
    // with three entries, successive presses give 2, 1, 0, 0.
    findPosition = findPosition < 0 ? int(findHistory.size()) - 1 : qMax(0, findPosition - 1);
    fillFind(&findHistory[size_t(findPosition)]);
}

void SearchReplace::searchScrollForward()
{
    // Down does nothing until Up has chosen an entry.
    if (findPosition < 0)
        return;
    // Stepping past the newest entry returns the cursor to none and empties the dialog: with three
    // entries, Down from 1 gives 2 and then none.
    if (findPosition + 1 < int(findHistory.size())) {
        ++findPosition;
        fillFind(&findHistory[size_t(findPosition)]);
    } else {
        findPosition = -1;
        fillFind(nullptr);
    }
}

void SearchReplace::replaceScrollBack()
{
    if (replaceHistory.empty())
        return;
    // Steps through the replace history in the same way as searchScrollBack does for the find
    // history.
    replacePosition
            = replacePosition < 0 ? int(replaceHistory.size()) - 1 : qMax(0, replacePosition - 1);
    fillReplace(&replaceHistory[size_t(replacePosition)]);
}

void SearchReplace::replaceScrollForward()
{
    if (replacePosition < 0)
        return;
    // As in searchScrollForward, stepping past the newest entry clears the dialog.
    if (replacePosition + 1 < int(replaceHistory.size())) {
        ++replacePosition;
        fillReplace(&replaceHistory[size_t(replacePosition)]);
    } else {
        replacePosition = -1;
        fillReplace(nullptr);
    }
}
