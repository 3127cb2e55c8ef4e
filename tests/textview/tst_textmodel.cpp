// The line model without a window: the two edit primitives and everything built
// on them (selection, X selection, paste buffer, signals, undo), the whole-text
// operations, and the line store beneath.
#include "textviewutil.h"
#include "textview/linestore.h"
#include "textview/syntax.h"
#include "textview/textmodel.h"
#include "textview/undohistory.h"
#include "textview/xselection.h"

#include <QRandomGenerator>
#include <QtTest>

namespace {

// The X selection text set before each primitives row; a row that still expects this text shows
// that the operation never wrote the X selection.
const QString before = QStringLiteral("<before>");

// Gives the model's text as raw bytes; callers turn it into a QString with fromLatin1, one
// character per byte, so NUL and high bytes compare exactly.
QByteArray modelText(const TextModel &m)
{
    return m.textBytes();
}

// "I 0.1-1.1 a|b" for an insertion, "D" for a deletion, "g" when grouped; line
// feeds shown as "|". Oldest first.
QStringList undoSteps(const TextModel &m)
{
    // Walks from the newest step along the older links and prepends each one, so the list ends
    // oldest first. An ungrouped insertion of "a\nb" from 0.1 to 1.1 becomes "I 0.1-1.1 a|b", and
    // a grouped deletion starts with "Dg".
    QStringList steps;
    const UndoStep *step = m.undoHistory()->newest;
    while (step) {
        QString text = step->text;
        text.replace(QLatin1Char('\n'), QLatin1Char('|'));
        steps.prepend(QStringLiteral("%1%2 %3.%4-%5.%6 %7")
                              .arg(step->isDeletion ? QLatin1Char('D') : QLatin1Char('I'))
                              .arg(step->grouped ? QStringLiteral("g") : QString())
                              .arg(step->startLine)
                              .arg(step->startCol)
                              .arg(step->endLine)
                              .arg(step->endCol)
                              .arg(text));
        step = step->older;
    }
    return steps;
}

// Splits on commas, dots and dashes and skips empty pieces: "2.1-0.1" gives [2, 1, 0, 1],
// "0,3,2,0" gives [0, 3, 2, 0], and "" gives an empty list, so callers must not index it.
QList<int> numbers(const QString &text)
{
    QList<int> out;
    const QStringList parts
            = text.split(QRegularExpression(QStringLiteral("[,.-]")), Qt::SkipEmptyParts);
    for (const QString &p : parts)
        out.append(p.toInt());
    return out;
}

// Runs one operation written as "name" or "name:argument".
void apply(TextModel &m, const QString &operation)
{
    // The name is the text before the first colon and the argument is everything after it, so
    // "insert:a:b" inserts "a:b". With no colon the argument is empty.
    const QString name = operation.section(QLatin1Char(':'), 0, 0);
    const QString arg = operation.section(QLatin1Char(':'), 1);
    if (name == QLatin1String("insert")) {
        // The second argument decides recording: rows using "insert" expect an undo step, while
        // rows using "insertNoUndo" expect none.
        m.insertText(unescape(arg), true);
    } else if (name == QLatin1String("insertNoUndo")) {
        m.insertText(unescape(arg), false);
    } else if (name == QLatin1String("remove")) {
        // The four numbers are line and column of one end, then of the other. The data shows that
        // both orders give the same removal.
        const QList<int> n = numbers(arg);
        m.removeText(n[0], n[1], n[2], n[3], true);
    } else if (name == QLatin1String("select")) {
        const QList<int> n = numbers(arg);
        m.setSelection(n[0], n[1], n[2], n[3]);
    } else if (name == QLatin1String("deleteSelection")) {
        m.deleteSelection();
    } else if (name == QLatin1String("copy")) {
        m.copyText();
    } else if (name == QLatin1String("cut")) {
        m.cutText();
    } else if (name == QLatin1String("paste")) {
        m.pasteText();
    } else if (name == QLatin1String("append")) {
        m.appendText(unescape(arg));
    } else if (name == QLatin1String("clear")) {
        m.clearText();
    } else if (name == QLatin1String("setLines")) {
        // "ab,cd/ended" gives the lines "ab" and "cd", and the flag is true. "x,y/" gives false.
        // In the data a true flag makes the text end with a line feed.
        QList<QByteArray> list;
        for (const QString &l : arg.section(QLatin1Char('/'), 0, 0).split(QLatin1Char(',')))
            list.append(l.toLatin1());
        m.setLines(list, arg.section(QLatin1Char('/'), 1) == QLatin1String("ended"));
    } else if (name == QLatin1String("replaceTabs")) {
        m.replaceTabsWithSpaces();
    } else if (name == QLatin1String("undo")) {
        m.undoLast();
    } else if (name == QLatin1String("redo")) {
        m.redoLast();
    } else if (name == QLatin1String("readOnly")) {
        // Only "on" sets read-only; "off" or any other argument clears it.
        m.readOnly = arg == QLatin1String("on");
    } else {
        // QFAIL marks the running row failed and returns from apply, not from the test function.
        QFAIL(qPrintable(QStringLiteral("unknown operation ") + operation));
    }
}

} // namespace

// Qt Test runs each private slot as a test; a slot ending in _data supplies the rows that the slot
// of the same name fetches.
class TestTextModel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void newModelHoldsOneEmptyLine();
    void primitives_data();
    void primitives();
    void undoSequences_data();
    void undoSequences();
    void otherOwnerTakesXSelection();
    void loadedBlockLinesAreIndependent();
    void editedLoadedLineTakesStorageOfItsOwnSize();
    void lineStoreFollowsReference();
    void highlightFollowsLineEdits();
};

// A fresh model holds one empty line with the cursor at 0.0. Its text is empty but not a null
// QString.
void TestTextModel::newModelHoldsOneEmptyLine()
{
    TextModel m;
    QCOMPARE(m.lineCount(), 1);
    QCOMPARE(m.text(), QString(QLatin1String("")));
    QVERIFY(!m.text().isNull());
    QCOMPARE(m.cursorLine, 0);
    QCOMPARE(m.cursorCol, 0);
}

// Each row sets up text, cursor, an optional selection and the read-only flag. It runs one
// operation, then checks the text, cursor, selection, X selection, paste buffer, emitted signals
// and undo steps.
void TestTextModel::primitives_data()
{
    QTest::addColumn<QString>("text"); // lines joined by "|"
    QTest::addColumn<QString>("cursor"); // "line.col"
    QTest::addColumn<QString>("selection"); // "al.ac-hl.hc" or ""
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("expectText");
    QTest::addColumn<QString>("expectCursor");
    QTest::addColumn<QString>("expectSelection"); // "al.ac-hl.hc text" or ""
    QTest::addColumn<QString>("expectX"); // the X selection afterwards
    QTest::addColumn<QString>("expectPaste"); // the paste buffer (starts "<paste>")
    QTest::addColumn<QString>("expectSignals");
    QTest::addColumn<QStringList>("expectUndo");

    // none means the column must end empty. before and paste are the starting values, so expecting
    // them means the operation left that thing alone. This local before has the same text as the
    // one in the namespace.
    const char *none = "";
    const char *paste = "<paste>";
    const char *before = "<before>";
    // Every string goes through fromLatin1, so an escape such as \xff stays a single character.
    auto row = [&](const char *tag, const char *text, const char *cursor, const char *sel, bool ro,
                   const char *op, const char *eText, const char *eCursor, const char *eSel,
                   const char *eX, const char *ePaste, const char *eSig, const QStringList &eUndo) {
        QTest::newRow(tag) << QString::fromLatin1(text) << QString::fromLatin1(cursor)
                           << QString::fromLatin1(sel) << ro << QString::fromLatin1(op)
                           << QString::fromLatin1(eText) << QString::fromLatin1(eCursor)
                           << QString::fromLatin1(eSel) << QString::fromLatin1(eX)
                           << QString::fromLatin1(ePaste) << QString::fromLatin1(eSig) << eUndo;
    };

    // insertText
    row("insert two lines into a line", "xy", "0.1", "", false, "insert:a|b", "xa|by", "1.1", "",
        before, paste, "text cursor", {QStringLiteral("I 0.1-1.1 a|b")});
    // Text ending in a line feed leaves the cursor at column 0 of the new last line. For example,
    // "c\n" typed at 0.2 of "ab" gives "abc" plus an empty line, with the cursor at 1.0.
    row("insert ending in a line feed at the end", "ab", "0.2", "", false, "insert:c|", "abc|",
        "1.0", "", before, paste, "text cursor", {QStringLiteral("I 0.2-1.0 c|")});
    row("insert empty text", "ab", "0.1", "", false, "insert:", "ab", "0.1", "", before, paste,
        "text cursor", {QStringLiteral("I 0.1-0.1 ")});
    // Cursor 0.9 lies past the end of "ab". It is clamped to 0.2 before inserting, so the step
    // starts at 0.2 and the cursor ends at 0.3.
    row("insert clamps a cursor past the end", "ab", "0.9", "", false, "insert:c", "abc", "0.3", "",
        before, paste, "text cursor", {QStringLiteral("I 0.2-0.3 c")});
    // Bytes 0x01 and 0xff pass through insertText and textBytes unchanged.
    row("insert keeps NUL and high bytes", "", "0.0", "", false, "insert:\x01\xff", "\x01\xff",
        "0.2", "", before, paste, "text cursor", {QStringLiteral("I 0.0-0.2 \x01\xff")});
    // An insertion before the selection shifts both ends: "XY" at 0.1 moves 0.2-0.4 to 0.4-0.6.
    // The X selection keeps "cd", which setSelection wrote during setup.
    row("insert before a selection on its line", "abcdef", "0.1", "0.2-0.4", false,
        "insertNoUndo:XY", "aXYbcdef", "0.3", "0.4-0.6 cd", "cd", paste, "text cursor", {});
    // Two whole lines inserted above move the selection down two lines, from 1.1-1.3 to 3.1-3.3,
    // with the columns unchanged.
    row("insert lines above a selection", "a|bcd", "0.0", "1.1-1.3", false, "insertNoUndo:x|y|",
        "x|y|a|bcd", "2.0", "3.1-3.3 cd", "cd", paste, "text cursor", {});
    // An end on the insertion line moves to the last inserted line. Its new column is old column
    // minus insertion column plus the length of the last inserted piece: 2 - 1 + 1 = 2, giving
    // 1.2-1.4.
    row("insert lines before a selection on its line", "abcdef", "0.1", "0.2-0.4", false,
        "insertNoUndo:X|Y", "aX|Ybcdef", "1.1", "1.2-1.4 cd", "cd", paste, "text cursor", {});
    // Only the end on the edited line moves: 1.3 becomes 2.(3 - 1 + 2) = 2.4, and the anchor stays
    // at 0.1. The selection text grows, but the X selection keeps the old "b|cde".
    row("insert lines before a selection end on its line", "ab|cdef", "1.1", "0.1-1.3", false,
        "insertNoUndo:X|YZ", "ab|cX|YZdef", "2.2", "0.1-2.4 b|cX|YZde", "b|cde", paste,
        "text cursor", {});
    // An insertion strictly inside the selection widens it by one, from 0.1-0.4 to 0.1-0.5. The X
    // selection is not rewritten.
    row("insert inside a selection widens it", "abcdef", "0.2", "0.1-0.4", false, "insertNoUndo:X",
        "abXcdef", "0.3", "0.1-0.5 bXcd", "bcd", paste, "text cursor", {});
    // An insertion after the selection end leaves the selection and X selection as they were.
    row("insert after a selection leaves it", "abcdef", "0.5", "0.1-0.3", false, "insertNoUndo:X",
        "abcdeXf", "0.6", "0.1-0.3 bc", "bc", paste, "text cursor", {});
    // In read-only mode the insertion changes nothing, emits no signal and records no step.
    row("insert in a read-only text", "ab", "0.1", "", true, "insert:x", "ab", "0.1", "", before,
        paste, "", {});

    // removeText
    row("remove backwards over lines", "abcd|ef|ghij", "2.4", "", false, "remove:2,0,0,3",
        "abcghij", "0.3", "", none, paste, "text cursor", {QStringLiteral("D 0.3-2.0 d|ef|")});
    row("remove forwards over lines", "abcd|ef|ghij", "2.4", "", false, "remove:0,3,2,0", "abcghij",
        "0.3", "", none, paste, "text cursor", {QStringLiteral("D 0.3-2.0 d|ef|")});
    // A removal outside the selection still drops it and empties the X selection.
    row("remove drops a selection elsewhere", "abc|def", "1.3", "0.0-0.2", false, "remove:1,1,1,2",
        "abc|df", "1.1", "", none, paste, "text cursor", {QStringLiteral("D 1.1-1.2 e")});
    // A read-only removal keeps the text, the selection and the X selection.
    row("remove in a read-only text", "abc", "0.1", "0.0-0.2", true, "remove:0,0,0,1", "abc", "0.1",
        "0.0-0.2 ab", "ab", paste, "", {});
    // The selection is given head first (1.1-0.1). It is removed in text order as "bc|d", and the
    // cursor goes to its start.
    row("delete the selection", "abc|def", "1.1", "1.1-0.1", false, "deleteSelection", "aef", "0.1",
        "", none, paste, "text cursor", {QStringLiteral("D 0.1-1.1 bc|d")});

    // setSelection
    row("select equal ends drops", "abc", "0.0", "0.0-0.2", false, "select:0,1,0,1", "abc", "0.0",
        "", none, paste, "", {});
    row("select outside the text does nothing", "abc", "0.0", "0.0-0.2", false, "select:0,1,3,0",
        "abc", "0.0", "0.0-0.2 ab", "ab", paste, "", {});
    // The selection keeps its direction, with the anchor at 2.1 and the head at 0.1. Its text
    // still reads in text order, "bc|de|f".
    row("select over lines", "abc|de|f", "0.0", "", false, "select:2,1,0,1", "abc|de|f", "0.0",
        "2.1-0.1 bc|de|f", "bc|de|f", paste, "", {});

    // Paste buffer
    row("copy the selection", "abc", "0.2", "0.0-0.2", false, "copy", "abc", "0.2", "0.0-0.2 ab",
        "ab", "ab", "", {});
    // Copy with no selection leaves both the paste buffer and the X selection alone.
    row("copy without a selection", "abc", "0.2", "", false, "copy", "abc", "0.2", "", before,
        paste, "", {});
    // Cut copies "ab" into the paste buffer and records one ungrouped deletion. The signals come
    // in the order text, cursor, text.
    row("cut the selection", "abc", "0.2", "0.0-0.2", false, "cut", "c", "0.0", "", none, "ab",
        "text cursor text", {QStringLiteral("D 0.0-0.2 ab")});
    // Cut with no selection empties the paste buffer and emits text, but changes no text or undo
    // history.
    row("cut without a selection", "abc", "0.2", "", false, "cut", "abc", "0.2", "", before, none,
        "text", {});
    // Paste over a selection records a grouped deletion and a grouped insertion. The cursor ends
    // after the seven characters of "<paste>", at 0.7.
    row("paste over a selection", "abc", "0.2", "0.0-0.2", false, "paste", "<paste>c", "0.7", "",
        none, paste, "text cursor text cursor cursor",
        {QStringLiteral("Dg 0.0-0.2 ab"), QStringLiteral("Ig 0.0-0.7 <paste>")});
    // A read-only paste emits only cursor. When there is a selection, the selection and X
    // selection stay.
    row("paste in a read-only text", "abc", "0.2", "", true, "paste", "abc", "0.2", "", before,
        paste, "cursor", {});
    row("paste over a selection in a read-only text", "abc", "0.2", "0.0-0.2", true, "paste", "abc",
        "0.2", "0.0-0.2 ab", "ab", paste, "cursor", {});

    // Whole-text operations
    row("append to an editable text", "ab|c", "0.0", "", false, "append:d|e", "ab|cd|e", "2.1", "",
        before, paste, "text cursor", {QStringLiteral("I 1.1-2.1 d|e")});
    // Append to a read-only text still changes it and moves the cursor to the end (0.4), but
    // records no step. The editable row above records one.
    row("append to a read-only text", "ab", "0.0", "", true, "append:cd", "abcd", "0.4", "", before,
        paste, "text cursor", {});
    // Appending nothing emits no signal and leaves the cursor where it was.
    row("append nothing", "ab", "0.0", "", false, "append:", "ab", "0.0", "", before, paste, "",
        {});
    // Clear records the whole text as one deletion, from 0.0 to the end 1.2.
    row("clear an editable text", "ab|cd", "1.1", "", false, "clear", "", "0.0", "", none, paste,
        "text cursor", {QStringLiteral("D 0.0-1.2 ab|cd")});
    // Clear empties even a read-only text and emits signals, but records no step.
    row("clear a read-only text records nothing", "ab|cd", "1.1", "", true, "clear", "", "0.0", "",
        none, paste, "text cursor", {});
    // setLines drops the selection, empties the X selection, puts the cursor at 0.0, emits only
    // text and leaves no undo step.
    row("set lines with the last line ended", "old", "0.2", "0.0-0.1", false,
        "setLines:ab,cd/ended", "ab|cd|", "0.0", "", none, paste, "text", {});
    // Each tab becomes a grouped deletion and insertion of spaces. In these rows tabs reach the
    // next even column: the second tab, at column 4 of "  ab\tc", becomes two spaces. Its steps
    // use the columns after the first tab was expanded.
    row("replace tabs by spaces", "\tab\tc", "0.0", "", false, "replaceTabs", "  ab  c", "0.6", "",
        none, paste, "text cursor text cursor text cursor text cursor",
        {QStringLiteral("Dg 0.0-0.1 \t"), QStringLiteral("Ig 0.0-0.2   "),
         QStringLiteral("Dg 0.4-0.5 \t"), QStringLiteral("Ig 0.4-0.6   ")});
}

// Setup order matters. setSelection writes the X selection, so the X selection is set before it.
// The signal slots are connected only after setup, so setup emissions are not logged.
void TestTextModel::primitives()
{
    QFETCH(QString, text);
    QFETCH(QString, cursor);
    QFETCH(QString, selection);
    QFETCH(bool, readOnly);
    QFETCH(QString, operation);
    QFETCH(QString, expectText);
    QFETCH(QString, expectCursor);
    QFETCH(QString, expectSelection);
    QFETCH(QString, expectX);
    QFETCH(QString, expectPaste);
    QFETCH(QString, expectSignals);
    QFETCH(QStringList, expectUndo);

    QString pasteBuffer = QStringLiteral("<paste>");
    TextModel m(&pasteBuffer);
    m.setText(unescape(text).toLatin1());
    XSelection::setText(before);
    if (!selection.isEmpty()) {
        const QList<int> n = numbers(selection);
        m.setSelection(n[0], n[1], n[2], n[3]);
    }
    const QList<int> c = numbers(cursor);
    // The cursor fields are assigned directly. No signal fires, and out-of-range values such as
    // 0.9 reach the operation unclamped.
    m.cursorLine = c[0];
    m.cursorCol = c[1];
    m.readOnly = readOnly;

    QStringList signalLog;
    // The log keeps emission order; for example a paste over a selection is expected to give "text
    // cursor text cursor cursor".
    connect(&m, &TextModel::textChanged, this, [&] { signalLog << QStringLiteral("text"); });
    connect(&m, &TextModel::cursorChanged, this, [&] { signalLog << QStringLiteral("cursor"); });

    apply(m, unescape(operation));

    QCOMPARE(QString::fromLatin1(modelText(m)), unescape(expectText));
    QCOMPARE(QStringLiteral("%1.%2").arg(m.cursorLine).arg(m.cursorCol), expectCursor);
    QCOMPARE(selectionOf(m), unescape(expectSelection));
    // selectedText must agree with the selectionText field while a selection exists, and be empty
    // otherwise.
    QCOMPARE(m.selectedText(), m.hasSelection ? m.selectionText : QString());
    QCOMPARE(XSelection::text(), unescape(expectX));
    QCOMPARE(pasteBuffer, expectPaste);
    QCOMPARE(signalLog.join(QLatin1Char(' ')), expectSignals);
    QStringList expectedSteps;
    for (const QString &s : expectUndo)
        expectedSteps << s;
    QCOMPARE(undoSteps(m), expectedSteps);
    // No operation may change the read-only flag itself.
    QCOMPARE(m.readOnly, readOnly);
}

// Each row is a chain of "operation => text after it" steps, checked one by one on the same model.
void TestTextModel::undoSequences_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("cursor");
    QTest::addColumn<QStringList>("operations"); // "op => text after it"

    auto row = [](const char *tag, const char *text, const char *cursor,
                  std::initializer_list<const char *> ops) {
        QStringList list;
        for (const char *op : ops)
            list << QString::fromLatin1(op);
        QTest::newRow(tag) << QString::fromLatin1(text) << QString::fromLatin1(cursor) << list;
    };
    // Undo past the oldest step and redo past the newest change nothing: the repeated "undo => "
    // and "redo => abc" show this.
    row("three letters undone one at a time", "", "0.0",
        {"insert:a => a", "insert:b => ab", "insert:c => abc", "undo => ab", "undo => a",
         "undo => ", "undo => ", "redo => a", "redo => ab", "redo => abc", "redo => abc"});
    // Deleting a selection and then typing undo and redo together as a single step.
    row("typing over a selection is one step", "one word", "0.0",
        {"select:0,4,0,8 => one word", "deleteSelection => one ", "insert:X => one X",
         "undo => one word", "redo => one X"});
    // A removal followed by an insertion at the same spot also undoes as one step.
    row("backspace then typing at the same place", "abc", "0.0",
        {"remove:0,1,0,2 => ac", "insert:X => aXc", "undo => abc", "redo => aXc"});
    // A new edit after undos discards the undone steps, so the following redo does nothing.
    row("a new edit drops the undone steps", "", "0.0",
        {"insert:a => a", "insert:b => ab", "insert:c => abc", "undo => ab", "undo => a",
         "insert:z => az", "redo => az", "undo => a"});
    // The tabs come back one per undo, last tab first. A fourth undo finds nothing left.
    row("tabs to spaces undone a tab at a time", "\ta\tb\tc", "0.0",
        {"replaceTabs =>   a b c", "undo =>   a b\tc", "undo =>   a\tb\tc", "undo => \ta\tb\tc",
         "undo => \ta\tb\tc", "redo =>   a\tb\tc"});
    row("a removal over lines comes back", "ab|cd|ef", "0.0",
        {"remove:0,1,2,1 => af", "undo => ab|cd|ef", "redo => af"});
    row("paste over a selection is one step", "abc", "0.0",
        {"select:0,0,0,2 => abc", "paste => <p>c", "undo => abc", "redo => <p>c"});
    // setLines empties the history, so neither undo nor redo restores "a".
    row("set lines empties the history", "", "0.0",
        {"insert:a => a", "setLines:x,y/ => x|y", "undo => x|y", "redo => x|y"});
    // Undo and redo do nothing while read-only, and the steps stay available once it is turned
    // off.
    row("undo and redo wait while the text is read-only", "", "0.0",
        {"insert:a => a", "insert:b => ab", "readOnly:on => ab", "undo => ab", "readOnly:off => ab",
         "redo => ab", "undo => a", "undo => ", "redo => a"});
}

void TestTextModel::undoSequences()
{
    QFETCH(QString, text);
    QFETCH(QString, cursor);
    QFETCH(QStringList, operations);

    QString pasteBuffer = QStringLiteral("<p>");
    TextModel m(&pasteBuffer);
    m.setText(unescape(text).toLatin1());
    const QList<int> c = numbers(cursor);
    m.cursorLine = c[0];
    m.cursorCol = c[1];
    for (const QString &step : operations) {
        // The operation is the text before the first " => " and the expected text is the rest.
        // "undo => " therefore expects an empty text.
        const QString op = step.section(QStringLiteral(" => "), 0, 0);
        const QString after = step.section(QStringLiteral(" => "), 1);
        apply(m, unescape(op));
        // On failure the message names the operation and the actual text, with line feeds shown as
        // "|".
        QVERIFY2(QString::fromLatin1(modelText(m)) == unescape(after),
                 qPrintable(op + QStringLiteral(" gave ")
                            + QString::fromLatin1(modelText(m))
                                      .replace(QLatin1Char('\n'), QLatin1Char('|'))));
    }
}

// Checks that the selection is dropped when another writer takes the X selection.
void TestTextModel::otherOwnerTakesXSelection()
{
    TextModel m;
    m.setText("abc\ndef");
    m.setSelection(0, 1, 1, 1);
    QVERIFY(m.hasSelection);
    // The model's own write reaches the slot with an equal text: nothing happens.
    m.selectionChanged();
    QVERIFY(m.hasSelection);
    // QTRY_VERIFY keeps running the event loop until the selection is gone or its timeout passes,
    // so the notification may arrive after this call returns.
    XSelection::setText(QStringLiteral("someone else"));
    QTRY_VERIFY(!m.hasSelection);
    // Dropping the selection must not write back over the other writer's text.
    QCOMPARE(XSelection::text(), QStringLiteral("someone else"));
}

void TestTextModel::loadedBlockLinesAreIndependent()
{
    QByteArray kept;
    {
        TextModel m;
        // The explicit size 20 covers exactly "first\nsecond\n\nfourth": 5 + 1 + 6 + 1 + 1 + 6
        // bytes.
        QByteArray block("first\nsecond\n\nfourth", 20);
        m.setText(block);
        QCOMPARE(block, QByteArray("first\nsecond\n\nfourth")); // the caller's copy is untouched
        QCOMPARE(m.lineCount(), 4);
        QCOMPARE(m.line(1), QByteArray("second"));
        QCOMPARE(m.line(2), QByteArray(""));
        // The byte after "first" reads NUL, even though a line feed follows it in the block, so
        // every loaded line ends in its own terminator.
        QCOMPARE(*(m.line(0).constData() + 5), '\0');
        kept = m.line(3);
        m.cursorLine = 0;
        m.cursorCol = 5;
        m.insertText(QStringLiteral("XXXXXXXXXXXXXXXXXXXX"), false);
        QCOMPARE(m.line(0), QByteArray("firstXXXXXXXXXXXXXXXXXXXX"));
        QCOMPARE(m.line(1), QByteArray("second"));
        // Text ending in a line feed gives a last line that is empty.
        m.setText(QByteArray("a\n"));
        QCOMPARE(m.lineCount(), 2);
        QCOMPARE(m.line(1), QByteArray());
    }
    // A copy of a loaded line outlives the model and its block.
    QCOMPARE(kept, QByteArray("fourth"));

    // The last line holding the block grows in it, at its start and its end.
    for (int keep = 0; keep < 2; ++keep) {
        TextModel m;
        m.setText(QByteArray("one\ntwo"));
        m.removeText(keep == 0 ? 1 : 0, 0, keep == 0 ? 1 : 0, 3, false); // empty the other line
        m.cursorLine = keep;
        m.cursorCol = 3;
        // The line grows by 300 bytes at its end and then by one at its start. The terminator must
        // sit right after the 304 bytes.
        m.insertText(QString(300, QLatin1Char('z')), false);
        m.cursorCol = 0;
        m.insertText(QStringLiteral("<"), false);
        const QByteArray grown = "<" + QByteArray(keep == 0 ? "one" : "two") + QByteArray(300, 'z');
        QCOMPARE(m.line(keep), grown);
        QCOMPARE(m.line(1 - keep), QByteArray());
        QCOMPARE(m.line(keep).constData()[grown.size()], '\0');
    }
}

// A loaded line that is edited gets storage of about its own size, wherever
// it lies in the text: a line near the end of a big file must not take a
// buffer as large as all the text before it (Replace All of "$" over the lines
// of a few megabytes took gigabytes, then failed to allocate).
void TestTextModel::editedLoadedLineTakesStorageOfItsOwnSize()
{
    TextModel m;
    // 65536 lines of 17 bytes each give 1,114,112 bytes of loaded text.
    m.setText(QByteArray("0123456789abcdef\n").repeated(65536));
    // The first, middle and last lines are edited, because the size limit must hold wherever the
    // line lies.
    for (int line : {0, 32768, 65535}) {
        m.cursorLine = line;
        m.cursorCol = 16;
        m.insertText(QStringLiteral(";"), false);
        QCOMPARE(m.line(line), QByteArray("0123456789abcdef;"));
        QByteArray shared = m.line(line); // the same storage
        // The allocated capacity counts the whole buffer behind the line, so a line left inside a
        // large block would fail the 1024 limit.
        const qsizetype storage = shared.data_ptr().constAllocatedCapacity();
        QVERIFY2(storage < 1024, QByteArray::number(storage).constData());
    }
    // The lines next to the edited ones keep their loaded text.
    QCOMPARE(m.line(1), QByteArray("0123456789abcdef"));
    QCOMPARE(m.line(65534), QByteArray("0123456789abcdef"));
}

void TestTextModel::lineStoreFollowsReference()
{
    LineStore store;
    QList<QByteArray> reference;
    // A fixed seed makes every run do the same edits.
    QRandomGenerator random(42);
    for (int round = 0; round < 2000; ++round) {
        // The position ranges from 0 to the current size, so lines may be inserted at the end.
        const int at = int(random.bounded(reference.size() + 1));
        // An empty list always inserts. Otherwise insertion is chosen two times in three.
        if (reference.isEmpty() || random.bounded(3) != 0) {
            // bounded(1, 5) yields 1 to 4 lines.
            const int n = int(random.bounded(1, 5));
            store.insertLines(at, n);
            for (int i = 0; i < n; ++i) {
                // round * 10 + i with i below 4 keeps every value unique, so a misplaced line
                // shows up.
                const QByteArray value = QByteArray::number(round * 10 + i);
                store.at(at + i) = value;
                reference.insert(at + i, value);
            }
        } else {
            // at may equal the size, so removal starts no later than the last line.
            const int from = qMin(at, int(reference.size()) - 1);
            // One to three lines are removed, but never more than remain from the start line.
            const int n = qMin(int(random.bounded(1, 4)), int(reference.size()) - from);
            store.removeLines(from, n);
            reference.remove(from, n);
        }
        // The sizes are compared after every round; the contents are compared once at the end.
        QCOMPARE(store.size(), int(reference.size()));
    }
    for (int i = 0; i < reference.size(); ++i)
        QCOMPARE(store.at(i), reference.at(i));
}

// The per-line colour state moves with the lines: after random edits that add
// and remove lines all over a text, the spans equal a fresh highlight's.
void TestTextModel::highlightFollowsLineEdits()
{
    const QString syntax = QStringLiteral("block /* */ gray id=c\nblock ( ) red parent=c\n"
                                          "keyword if blue\nregex [0-9]+ green\n"
                                          "block \" \" magenta\nkeyword x red parent=c\n");
    // Lines whose spans differ from their neighbours' (indented by varied
    // amounts), a few comments over several lines, and edits that mostly
    // keep the comments balanced, so that most edits rescan a few lines only.
    static const char *const lineKinds[]
            = {"if x 42", "/* x ( */ 7", "\"s\" if 1", "(x) if", "/* a (", "b x", "c */ if 3"};
    static const char *const pieces[]
            = {"if 9", "x", "/* x */", "\"q\"", "12 if", "\n", "/*", "*/"};
    QRandomGenerator random(7);
    QByteArray text;
    for (int i = 0; i < 3000; ++i) {
        const int kind = i % 7 < 4 ? int(random.bounded(4)) : i % 7;
        // The indent of 0 to 5 spaces varies where spans start.
        text += QByteArray(int(random.bounded(6)), ' ') + lineKinds[kind] + '\n';
    }
    TextModel m;
    m.setSyntax(syntax);
    m.setSyntaxHighlighting(true);
    m.setText(text);

    // Highlights the current text with a freshly parsed list. It returns an empty string when the
    // model's spans match, and a description otherwise.
    auto differs = [&m, &syntax]() -> QString {
        SyntaxList fresh;
        fresh.parse(syntax);
        fresh.highlight(m, nullptr);
        const SyntaxList &got = *m.syntaxList();
        // The span table sizes are checked first, since comparing lists of different length says
        // little.
        if (got.spanLines() != m.lineCount() || fresh.spanLines() != m.lineCount())
            return QStringLiteral("table of %1 lines for %2")
                    .arg(got.spanLines())
                    .arg(m.lineCount());
        return compareLists(got, fresh);
    };
    for (int round = 0; round < 300; ++round) {
        const int line = int(random.bounded(m.lineCount()));
        // The column may equal the line length, so edits at line ends are drawn too.
        const int col = int(random.bounded(m.lineLength(line) + 1));
        // Insertion is forced under three lines so that removals cannot empty the text.
        if (random.bounded(2) == 0 || m.lineCount() < 3) {
            m.cursorLine = line;
            m.cursorCol = col;
            // Comment markers alone (the last two pieces) come seldom.
            const int draw = int(random.bounded(40));
            // A draw below 38 takes draw % 6, one of the first six pieces including the line feed.
            // Draws 38 and 39 give indices 6 and 7, the lone markers, so they come 2 times in 40.
            const char *piece = pieces[draw < 38 ? draw % 6 : draw - 32];
            // The added line feed means every insertion adds at least one line.
            m.insertText(QString::fromLatin1(piece) + QStringLiteral("\n"), false);
        } else {
            // The end line is up to three lines below, clamped to the last line.
            const int to = qMin(m.lineCount() - 1, line + int(random.bounded(4)));
            // A one-line range removes from column 0 to the end and empties that line. A longer
            // range removes from the drawn column to the end of the last line, joining the lines.
            m.removeText(line, to == line ? 0 : col, to, m.lineLength(to), false);
        }
        const QString diff = differs();
        // The message names the round so a failing edit can be replayed with the fixed seed.
        QVERIFY2(diff.isEmpty(), qPrintable(QStringLiteral("round %1: ").arg(round) + diff));
    }
}

QTEST_MAIN(TestTextModel)
#include "tst_textmodel.moc"
