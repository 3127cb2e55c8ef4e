/*
 * Turns the text widget's state and test tables into short strings a test can compare. Escaped
 * table texts become real lines. The cursor, selection and undo chain become texts or counts. Two
 * colourings are compared span by span. withDialog queues a script before opening a modal dialog,
 * so that the script runs inside that dialog's own event loop.
 */
#include "textviewutil.h"

#include "textview/colortextwidget.h"
#include "textview/syntax.h"
#include "textview/textmodel.h"
#include "textview/undohistory.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTest>
#include <QTimer>

QString unescape(QString text)
{
    // The bar is replaced first and the two characters backslash-t second; for example "a\tb|c"
    // gives "a", tab, "b", line feed, "c".
    text.replace(QLatin1Char('|'), QLatin1Char('\n'));
    text.replace(QStringLiteral("\\t"), QStringLiteral("\t"));
    return text;
}

TableLines::TableLines(const QString &text)
{
    // A text ending in "|" gives a final empty line, since split keeps empty parts.
    for (const QString &line : unescape(text).split(QLatin1Char('\n')))
        lines.append(line.toLatin1());
}

QString cursorOf(const ColorTextWidget &w)
{
    return QStringLiteral("%1.%2").arg(w.cursorLine()).arg(w.cursorCol());
}

QString selectionOf(const TextModel &m)
{
    if (!m.hasSelection)
        return QString();
    return QStringLiteral("%1.%2-%3.%4 %5")
            .arg(m.anchorLine)
            .arg(m.anchorCol)
            .arg(m.headLine)
            .arg(m.headCol)
            .arg(m.selectionText);
}

int undoCount(const TextModel &m)
{
    int n = 0;
    // Walks from the newest step through each older link until null, so an empty history counts 0.
    for (const UndoStep *s = m.undoHistory()->newest; s; s = s->older)
        ++n;
    return n;
}

QString compareLists(const SyntaxList &got, const SyntaxList &want)
{
    if (got.spanLines() != want.spanLines())
        return QStringLiteral("table sizes %1 and %2").arg(got.spanLines()).arg(want.spanLines());
    for (int i = 0; i < got.spanLines(); ++i) {
        const SyntaxSpanRange g = got.lineSpans(i);
        const SyntaxSpanRange w = want.lineSpans(i);
        bool same = g.size() == w.size();
        for (int k = 0; same && k < g.size(); ++k)
            same = g[k].multiLine() == w[k].multiLine() && g[k].startCol() == w[k].startCol()
                    && g[k].endCol() == w[k].endCol() && g[k].element() == w[k].element();
        if (!same)
            return QStringLiteral("line %1 differs").arg(i);
    }
    return QString();
}

bool withDialog(const std::function<void()> &open, const std::function<void(QDialog *)> &script)
{
    bool ran = false;
    // The call goes with this function when open shows no dialog.
    QObject context;
    // With zero delay the lambda fires from the first event loop that runs, which is the modal
    // dialog's own loop inside open, so the script runs while open is still blocked.
    QTimer::singleShot(0, &context, [&] {
        QPointer<QDialog> dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        dialog->activateWindow();
        // Shortcuts work only in the active window; if activation does not come within qWaitFor's
        // default timeout, the script is skipped and false results.
        if (!QTest::qWaitFor([&] { return QApplication::activeWindow() == dialog; }))
            return;
        ran = true;
        script(dialog);
        // The QPointer is null if the script deleted the dialog; a dialog still shown is rejected
        // so that open can return.
        if (dialog && dialog->isVisible())
            dialog->reject();
    });
    open();
    return ran;
}
