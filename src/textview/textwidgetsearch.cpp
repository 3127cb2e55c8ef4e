// Find, replace and go to line in the text widget: the dialogs ask, the
// search itself (search.h) finds, and the model selects.
#include "textview/colortextwidget.h"

#include "textview/dialogparts.h"
#include "textview/macrorecorder.h"
#include "textview/searchreplace.h"
#include "textview/xselection.h"

#include "common/prompter.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

#include <limits>

namespace {

bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n')
            || c == QLatin1Char('\v') || c == QLatin1Char('\f') || c == QLatin1Char('\r');
}

// A line number as typed: blanks around it and a sign are allowed; any other
// text, and a number beyond int, reads as 0.
int readLineNumber(const QString &text)
{
    int begin = 0;
    int end = int(text.size());
    while (begin < end && isBlank(text.at(begin)))
        ++begin;
    while (end > begin && isBlank(text.at(end - 1)))
        --end;
    bool negative = false;
    if (begin < end && (text.at(begin) == QLatin1Char('+') || text.at(begin) == QLatin1Char('-'))) {
        negative = text.at(begin) == QLatin1Char('-');
        ++begin;
    }
    if (begin == end)
        return 0;
    qint64 value = 0;
    for (int i = begin; i < end; ++i) {
        const QChar c = text.at(i);
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return 0;
        value = value * 10 + (c.unicode() - '0');
        if (value > std::numeric_limits<int>::max())
            return 0;
    }
    return int(negative ? -value : value);
}

// The model's lines as a search reads them, one after the other: each is lent
// where it lies, valid until the next one is asked for, so that output kept
// packed stays packed (reading it through the model would unpack every line
// for good).
class LinesInPlace : public LineSource
{
public:
    explicit LinesInPlace(const TextModel &model)
        : model(model)
    { }
    int lineCount() const override { return model.lineCount(); }
    const QByteArray &line(int index) const override
    {
        const QByteArrayView bytes = model.lineView(index);
        lent = QByteArray::fromRawData(bytes.data(), bytes.size());
        return lent;
    }

private:
    const TextModel &model;
    mutable QByteArray lent;
};

} // namespace

// ---------------------------------------------------------------------------
// Search

int ColorTextWidget::searchText(const QString &pattern, int startLine, int startCol, bool reverse,
                                bool caseSensitive, bool regularExpression, bool askWrap)
{
    if (pattern.isEmpty())
        return -1;
    const TextSearch search(pattern, caseSensitive, regularExpression);
    const TextModel &m = *text_;
    const LinesInPlace lines(m);
    // A reverse search passes over the match it selected last.
    const bool skipSelected = reverse && m.hasSelection && m.anchorLine == startLine;
    const bool skipEmpty = emptyMatchLine == startLine && emptyMatchCol == startCol
            && emptyMatchRevision == m.revision();
    SearchHit hit
            = search.find(lines, startLine, startCol, reverse, skipSelected ? m.anchorCol : -1,
                          skipSelected ? m.headCol : -1, skipEmpty);
    if (!hit.found()) {
        if (!askWrap)
            return -1;
        const QString question = reverse
                ? QStringLiteral("Beginning of file reached.\nContinue searching from the end?")
                : QStringLiteral("End of file reached.\nContinue searching from the beginning?");
        if (messageBox(this, Prompter::Information, QStringLiteral("Continue"), question,
                       {QStringLiteral("OK"), QStringLiteral("Cancel")}, 0, 1)
            != 0)
            return -1;
        hit = search.findWhole(lines, reverse);
        if (!hit.found()) {
            textNotFound();
            return -1;
        }
    }
    showMatch(hit.line, hit.col, hit.length);
    return 0;
}

void ColorTextWidget::showMatch(int line, int col, int length)
{
    TextModel &m = *text_;
    const int oldLine = m.cursorLine;
    // An empty match selects nothing; the next search from here passes it.
    m.select(line, col, line, col + length);
    lastMatchLength = length;
    emptyMatchLine = length == 0 ? line : -1;
    emptyMatchCol = col;
    emptyMatchRevision = m.revision();
    if (oldLine != line)
        paintLine(oldLine);
    paintLine(line);
    if (ensureCharVisible(m.cursorLine, m.cursorCol))
        drawContents();
}

void ColorTextWidget::textNotFound()
{
    informationBox(this, QStringLiteral("Text Not Found"),
                   QStringLiteral("The text string you searched for was not found."));
}

int ColorTextWidget::searchFromCursor(const QString &pattern, bool reverse, bool caseSensitive,
                                      bool regularExpression)
{
    return searchText(pattern, text_->cursorLine, text_->cursorCol, reverse, caseSensitive,
                      regularExpression, true);
}

void ColorTextWidget::findText()
{
    const FindRequest *asked = searchReplace_->askFind();
    if (!asked)
        return;
    const FindRequest request = *asked;
    searchFromCursor(request.pattern, request.direction != 0, request.caseSensitive,
                     request.regularExpression);
    Q_EMIT cursorChanged();
    if (isRecording())
        recorder->addFindCommand(request);
}

void ColorTextWidget::findAgain()
{
    const FindRequest *last = searchReplace_->lastFind();
    if (!last)
        return;
    const FindRequest request = *last;
    searchFromCursor(request.pattern, request.direction != 0, request.caseSensitive,
                     request.regularExpression);
    Q_EMIT cursorChanged();
    recordCommand(MacroCommand::FindAgain);
}

// ---------------------------------------------------------------------------
// Replace

void ColorTextWidget::replaceWith(const ReplaceRequest *request)
{
    if (!request)
        return;
    TextModel &m = *text_;
    if (request->direction == 2) {
        replaceAll(*request);
    } else if (searchFromCursor(request->pattern, request->direction == 1, request->caseSensitive,
                                request->regularExpression)
               == 0) {
        const bool empty = lastMatchLength == 0;
        if (m.hasSelection)
            m.deleteSelection();
        m.insertText(request->replacement, true);
        // After an empty match the next search passes the place behind the
        // replacement, where the same empty match stands again.
        if (empty) {
            emptyMatchLine = m.cursorLine;
            emptyMatchCol = m.cursorCol;
            emptyMatchRevision = m.revision();
        }
    }
    Q_EMIT cursorChanged();
}

void ColorTextWidget::replaceAll(const ReplaceRequest &request)
{
    TextModel &m = *text_;
    const TextSearch search(request.pattern, request.caseSensitive, request.regularExpression);
    const LinesInPlace lines(m);
    SearchHit hit = search.find(lines, 0, 0, false);
    if (!hit.found()) {
        textNotFound();
        return;
    }
    // A read-only text changes nothing: the cursor would never move on.
    if (m.readOnly)
        return;
    beginBulkEdit();
    {
        // Every removal ends the selection on the X clipboard; it is told once.
        const XSelection::Batch batch;
        if (m.hasSelection)
            m.dropSelection(true);
        while (hit.found()) {
            m.setCursor(hit.line, hit.col);
            if (hit.length > 0)
                m.removeText(hit.line, hit.col, hit.line, hit.col + hit.length, true);
            // Nothing put in place of nothing is no change, and no undo step.
            if (!request.replacement.isEmpty())
                m.insertText(request.replacement, true);
            // The replacement is never searched again, and no match is found
            // twice at one place: an empty match right behind the replacement
            // is passed over.
            hit = search.find(lines, m.cursorLine, m.cursorCol, false, -1, -1, true);
        }
    }
    endBulkEdit();
}

void ColorTextWidget::beginBulkEdit()
{
    if (bulkEdits++ == 0 && parenFound) {
        parenFound = false;
        blinkTimer.stop();
    }
}

void ColorTextWidget::endBulkEdit()
{
    if (--bulkEdits > 0)
        return;
    contentsHeightChanged();
    updateContentsWidth();
    ensureCharVisible(text_->cursorLine, text_->cursorCol);
    drawContents();
}

void ColorTextWidget::replaceText()
{
    const ReplaceRequest *asked = searchReplace_->askReplace();
    if (!asked)
        return;
    const ReplaceRequest request = *asked;
    replaceWith(&request);
    if (isRecording())
        recorder->addReplaceCommand(request);
}

void ColorTextWidget::replaceAgain()
{
    const ReplaceRequest *last = searchReplace_->lastReplace();
    if (!last)
        return;
    const ReplaceRequest request = *last;
    replaceWith(&request);
    recordCommand(MacroCommand::ReplaceAgain);
}

// ---------------------------------------------------------------------------
// Go to line

void ColorTextWidget::moveToLine(const QString &lineNumber)
{
    TextModel &m = *text_;
    const int n = readLineNumber(lineNumber) - 1;
    if (n >= 0 && n < m.lineCount()) {
        const int oldLine = m.cursorLine;
        m.selectLine(n);
        if (ensureCharVisible(n, 0))
            drawContents();
        if (oldLine != n)
            paintLine(oldLine);
        paintLine(n);
    }
    Q_EMIT cursorChanged();
}

void ColorTextWidget::gotoLine()
{
    QPointer<QDialog> dialog = newFixedDialog(this, QStringLiteral("Goto Line"), 145, 65);
    auto *label = new QLabel(QStringLiteral("Goto Line:"), dialog);
    label->setGeometry(5, 5, 65, 25);
    auto *edit = new QLineEdit(dialog);
    edit->setObjectName(QStringLiteral("line"));
    edit->setGeometry(75, 5, 65, 25);
    auto *go = new QPushButton(QStringLiteral("Go"), dialog);
    go->setObjectName(QStringLiteral("accept"));
    go->setGeometry(20, 35, 50, 25);
    go->setDefault(true);
    connect(go, &QPushButton::clicked, dialog, &QDialog::accept);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), dialog);
    cancel->setObjectName(QStringLiteral("cancel"));
    cancel->setGeometry(75, 35, 50, 25);
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);

    edit->setFocus();
    if (dialog->exec() == QDialog::Accepted && dialog) {
        const QString typed = edit->text();
        moveToLine(typed);
        if (isRecording())
            recorder->addCommand(MacroCommand::GotoLine, typed);
    }
    delete dialog;
    Q_EMIT cursorChanged();
}
