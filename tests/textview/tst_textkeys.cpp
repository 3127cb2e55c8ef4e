// The keyboard of the text widget, on small texts: the key table given as
// (key code, character code, state) triples, the translation of real Qt key
// events into them, the NewLine wrap of typing, and the Insert Control Char
// dialog.
#include "everydialog.h"
#include "scriptedprompter.h"
#include "textview/colortextwidget.h"
#include "textview/ctrlchardialog.h"
#include "textview/keys.h"
#include "textview/xselection.h"
#include "textviewutil.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QtTest>

using namespace TextKey;

namespace {

// Puts text into the form the data rows use: line breaks become '|' and tabs become a backslash
// and 't'. So "ab\ncd" compares equal to "ab|cd", and a tab shows as two visible characters.
QString show(QString text)
{
    text.replace(QLatin1Char('\n'), QLatin1Char('|'));
    text.replace(QLatin1Char('\t'), QStringLiteral("\\t"));
    return text;
}

// "S-Right", "C-Left", "CS-End", "a", "SPC", "Return", "BS"...
Triple keyOf(const QString &token)
{
    Triple t;
    QString name = token;
    // A hyphen splits off modifiers only when the token is longer than two characters, so a lone
    // "-" stays a key name. "CS-End" gives the modifier part "CS" (Shift and Control) and the name
    // "End". The letters may come in any order.
    if (name.size() > 2 && name.contains(QLatin1Char('-'))) {
        const QString mods = name.section(QLatin1Char('-'), 0, 0);
        name = name.section(QLatin1Char('-'), 1);
        if (mods.contains(QLatin1Char('S')))
            t.state |= ShiftButton;
        if (mods.contains(QLatin1Char('C')))
            t.state |= ControlButton;
        if (mods.contains(QLatin1Char('A')))
            t.state |= AltButton;
    }
    // Named keys map to TextKey codes. Only Tab, Return, Enter, Backspace and Escape also get a
    // character code; the others keep ascii as a default Triple has it.
    static const QHash<QString, int> keys
            = {{QStringLiteral("Esc"), Escape},      {QStringLiteral("Tab"), Tab},
               {QStringLiteral("BS"), Backspace},    {QStringLiteral("Return"), Return},
               {QStringLiteral("Enter"), Enter},     {QStringLiteral("Ins"), Insert},
               {QStringLiteral("Del"), Delete},      {QStringLiteral("Home"), Home},
               {QStringLiteral("End"), End},         {QStringLiteral("Left"), Left},
               {QStringLiteral("Up"), Up},           {QStringLiteral("Right"), Right},
               {QStringLiteral("Down"), Down},       {QStringLiteral("PgUp"), Prior},
               {QStringLiteral("PgDn"), Next},       {QStringLiteral("Shift"), TextKey::Shift},
               {QStringLiteral("CtrlKey"), Control}, {QStringLiteral("Alt"), Alt}};
    if (keys.contains(name)) {
        t.key = keys.value(name);
        if (t.key == Tab)
            t.ascii = 9;
        else if (t.key == Return || t.key == Enter)
            t.ascii = 13;
        else if (t.key == Backspace)
            t.ascii = 8;
        else if (t.key == Escape)
            t.ascii = 27;
        return t;
    }
    // "SPC" stands for a space, because the key list of a row is itself split on spaces.
    if (name == QLatin1String("SPC"))
        name = QStringLiteral(" ");
    // Any other token is taken by its first character only, so "xyz" would type just "x".
    const int code = name.at(0).unicode();
    t.ascii = code;
    // Lowercase letters get the uppercase key code. For example "x" gives key 88 with ascii 120,
    // the same pairing keyTranslation expects for 'a' (0x41, 0x61).
    t.key = code >= 'a' && code <= 'z' ? code - 32 : code;
    // With Control, a letter's character code becomes its place in the alphabet, so "C-a" gives
    // ascii 1.
    if (t.state & ControlButton && code >= 'a' && code <= 'z')
        t.ascii = code - 'a' + 1; // what X gives for Control+letter
    return t;
}

// The selection's ends, without its text.
QString selectionRange(ColorTextWidget &w)
{
    const TextModel &m = *w.model();
    if (!m.hasSelection)
        return QString();
    return QStringLiteral("%1.%2-%3.%4")
            .arg(m.anchorLine)
            .arg(m.anchorCol)
            .arg(m.headLine)
            .arg(m.headCol);
}

// Records the keys that reach a parent widget.
class KeyCatcher : public QWidget
{
public:
    // Key codes in the order they arrived; realKeyEvents compares the whole list.
    QList<int> keys;

protected:
    // Ignored key events pass up to the parent in Qt, so this sees only the keys the child text
    // widget did not take.
    void keyPressEvent(QKeyEvent *event) override { keys.append(event->key()); }
};

} // namespace

// Drives the key table through handleKey directly, checks that QKeyEvents are translated into
// triples, and sends real key clicks. It also tests page keys, NewLine wrapping and the
// control-character dialog. Every test builds its own ColorTextWidget.
class TestTextKeys : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void keys_data();
    void keys();
    void keyTranslation_data();
    void keyTranslation();
    void realKeyEvents();
    void pageKeysMoveByViewLines();
    void newLineWrap();
    void newLineWrapOnANarrowWindow();
    void insertControlChar_data();
    void insertControlChar();

private:
    // Runs the dialog with `answer` typed, pressing "Insert" (or "Cancel" when
    // accept is false).
    void runCtrlCharDialog(ColorTextWidget &w, const QString &answer, bool accept);
};

void TestTextKeys::keys_data()
{
    // Each row builds a widget from its text, cursor, optional selection and options, then feeds
    // it the space-separated key tokens. It then compares text, cursor, selection, X selection
    // text, the count of cursorChanged signals and the undo steps.
    QTest::addColumn<QString>("text");
    // Positions are written "line.col", selections as "anchor-head".
    QTest::addColumn<QString>("cursor");
    QTest::addColumn<QString>("selection");
    QTest::addColumn<QString>("options"); // "ro", "emulate4", "space4", "stops3"...
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("expectText");
    QTest::addColumn<QString>("expectCursor");
    QTest::addColumn<QString>("expectSelection");
    QTest::addColumn<QString>("expectX"); // "*" leaves it unchecked
    QTest::addColumn<int>("expectCursorSignals");
    QTest::addColumn<int>("expectUndoSteps");

    // The lambda takes Latin-1 C strings so each row stays one call, and "\xe9" becomes the single
    // character U+00E9.
    auto row = [](const char *tag, const char *text, const char *cursor, const char *sel,
                  const char *options, const char *keys, const char *eText, const char *eCursor,
                  const char *eSel, const char *eX, int cursorCount, int undo) {
        QTest::newRow(tag) << QString::fromLatin1(text) << QString::fromLatin1(cursor)
                           << QString::fromLatin1(sel) << QString::fromLatin1(options)
                           << QString::fromLatin1(keys) << QString::fromLatin1(eText)
                           << QString::fromLatin1(eCursor) << QString::fromLatin1(eSel)
                           << QString::fromLatin1(eX) << cursorCount << undo;
    };

    // Deleting
    row("backspace joins a line to the previous one", "a|b|cc|dd", "3.0", "", "", "BS", "a|b|ccdd",
        "2.2", "", "", 2, 1);
    // A key that changes nothing still counts as handled. This row expects one cursorChanged
    // signal and no undo step.
    row("backspace at the start of the text", "ab", "0.0", "", "", "BS", "ab", "0.0", "", "*", 1,
        0);
    row("backspace over a character", "abc", "0.2", "", "", "BS", "ac", "0.1", "", "", 2, 1);
    row("delete past the end joins the next line", "ab|cd", "0.5", "", "", "Del", "abcd", "0.2", "",
        "", 2, 1);
    row("delete at the end of the text", "ab", "0.5", "", "", "Del", "ab", "0.2", "", "*", 1, 0);
    row("delete a character", "abc", "0.1", "", "", "Del", "ac", "0.1", "", "", 2, 1);
    row("delete the selection", "abcd", "0.3", "0.1-0.3", "", "Del", "ad", "0.1", "", "", 2, 1);
    row("shift delete cuts", "abcd", "0.3", "0.1-0.3", "", "S-Del", "ad", "0.1", "", "", 2, 1);

    // Moving
    row("left past the end of a line", "abcde", "0.9", "", "", "Left", "abcde", "0.4", "", "*", 1,
        0);
    // Left at column 0 moves to the end of the previous line, here 0.2.
    row("left at the start goes up", "ab|cd", "1.0", "", "", "Left", "ab|cd", "0.2", "", "*", 1, 0);
    row("left at the start of the text", "ab", "0.0", "", "", "Left", "ab", "0.0", "", "*", 1, 0);
    row("right at the end goes down", "ab|cd", "0.2", "", "", "Right", "ab|cd", "1.0", "", "*", 1,
        0);
    row("right at the end of the text stays", "ab", "0.2", "", "", "Right", "ab", "0.2", "", "*", 1,
        0);
    // Down keeps the column it has. Through the two-character line the first Down lands at 1.2, so
    // the second Down reaches 2.2.
    row("down keeps the display column", "abcdefgh|abcdefgh", "0.6", "", "", "Down",
        "abcdefgh|abcdefgh", "1.6", "", "*", 1, 0);
    row("down through a shorter line", "abcdefgh|ab|abcdefgh", "0.6", "", "", "Down Down",
        "abcdefgh|ab|abcdefgh", "2.2", "", "*", 2, 0);
    // With tab stops of 4, column 1 just after the tab sits at display column 4, so Down lands on
    // 1.4.
    row("down through a tab keeps the display column", "\\tx|abcdef", "0.1", "", "stops4", "Down",
        "\\tx|abcdef", "1.4", "", "*", 1, 0);
    row("up on the first line", "ab|cd", "0.1", "", "", "Up", "ab|cd", "0.1", "", "*", 1, 0);
    row("home and end", "ab|cdef", "1.2", "", "", "End", "ab|cdef", "1.4", "", "*", 1, 0);
    row("control home and control end", "ab|cdef", "1.2", "", "", "C-Home C-End", "ab|cdef", "1.4",
        "", "*", 2, 0);
    row("control home", "ab|cdef", "1.2", "", "", "C-Home", "ab|cdef", "0.0", "", "*", 1, 0);
    row("word right over empty lines to the indented word", "ab|||    x", "0.2", "", "", "C-Right",
        "ab|||    x", "3.4", "", "*", 1, 0);
    row("word right to the next word", "one  two", "0.1", "", "", "C-Right", "one  two", "0.5", "",
        "*", 1, 0);
    row("word right at the end of the text", "one", "0.1", "", "", "C-Right C-Right", "one", "0.3",
        "", "*", 2, 0);
    row("word left from the middle of a word", "hello world", "0.8", "", "", "C-Left",
        "hello world", "0.6", "", "*", 1, 0);
    row("word left from the start of a word", "hello world", "0.6", "", "", "C-Left", "hello world",
        "0.0", "", "*", 1, 0);
    row("word left over empty and blank lines", "ab cd||  |x", "3.0", "", "", "C-Left",
        "ab cd||  |x", "0.3", "", "*", 1, 0);

    // Selecting
    row("shift right three times", "abcdef", "0.0", "", "", "S-Right S-Right S-Right", "abcdef",
        "0.3", "0.0-0.3", "abc", 3, 0);
    row("left drops the selection", "abcdef", "0.0", "", "", "S-Right S-Right S-Right Left",
        "abcdef", "0.2", "", "", 4, 0);
    row("control shift end selects to the end", "ab|cd", "0.1", "", "", "CS-End", "ab|cd", "1.2",
        "0.1-1.2", "b|cd", 1, 0);
    row("shift left from the start keeps nothing", "ab", "0.0", "", "", "S-Left", "ab", "0.0", "",
        "", 1, 0);

    // Typing
    row("a letter", "ab", "0.1", "", "", "x", "axb", "0.2", "", "*", 2, 1);
    // Two shifted Rights and a letter give five cursor signals and two undo steps; the letter
    // replaces "ab".
    row("a letter replaces the selection at its head", "abcdef", "0.0", "", "", "S-Right S-Right x",
        "xcdef", "0.1", "", "", 5, 2);
    // With the cursor away from the selection, the letter goes at the cursor. The X selection
    // still reads "ab".
    row("a letter with the cursor away from the selection", "abcdef", "0.4", "0.0-0.2", "", "x",
        "abcdxef", "0.5", "", "ab", 2, 1);
    row("a control character does nothing", "ab", "0.1", "", "", "C-a", "ab", "0.1", "", "*", 0, 0);
    row("a high Latin-1 character does nothing", "ab", "0.1", "", "", "\xe9", "ab", "0.1", "", "*",
        0, 0);
    row("tab stops inserts a tab", "ab", "0.1", "", "", "Tab", "a\\tb", "0.2", "", "*", 2, 1);
    // "emulate4" pads from column 5 to the next stop at 8 (three spaces), and "emulate3" pads to 6
    // (one space). "space4" adds four spaces whatever the column, ending at 9.
    row("tab emulated to the next stop of 4", "abcde", "0.5", "", "emulate4", "Tab", "abcde   ",
        "0.8", "", "*", 2, 1);
    row("tab emulated to the next stop of 3", "abcde", "0.5", "", "emulate3", "Tab", "abcde ",
        "0.6", "", "*", 2, 1);
    row("tab as four spaces", "abcde", "0.5", "", "space4", "Tab", "abcde    ", "0.9", "", "*", 2,
        1);
    // Return copies the leading tab and two spaces to the new line. The cursor column 3 counts the
    // tab as one column.
    row("return keeps the indentation", "\\t  x", "0.4", "", "", "Return", "\\t  x|\\t  ", "1.3",
        "", "*", 2, 1);
    row("shift return starts at the margin", "\\t  x", "0.4", "", "", "S-Return", "\\t  x|", "1.0",
        "", "*", 2, 1);
    row("return inside the indentation", "    x", "0.2", "", "", "Return", "    |    x", "1.4", "",
        "*", 2, 1);
    row("enter on the keypad", "ab", "0.1", "", "", "Enter", "a|b", "1.0", "", "*", 2, 1);
    row("return over a selection", "abcd", "0.3", "0.1-0.3", "", "Return", "a|d", "1.0", "", "", 3,
        2);

    // Paste buffer keys (the buffer holds "<p>")
    row("shift insert pastes", "ab", "0.1", "", "", "S-Ins", "a<p>b", "0.4", "", "*", 3, 1);
    // C-Ins copies "bc" into the buffer, C-End moves to 0.4, and S-Ins pastes there, giving
    // "abcdbc".
    row("control insert copies", "abcd", "0.3", "0.1-0.3", "", "C-Ins C-End S-Ins", "abcdbc", "0.6",
        "", "*", 4, 1);

    // Keys that are not the text's
    row("escape is left to the parent", "ab", "0.1", "0.0-0.1", "", "Esc Shift CtrlKey Alt", "ab",
        "0.1", "0.0-0.1", "a", 0, 0);

    // A read-only text
    row("read-only: moving and selecting work", "abc|def", "0.0", "", "ro", "Down S-End", "abc|def",
        "1.3", "1.0-1.3", "def", 2, 0);
    row("read-only: editing keys do nothing", "abc", "0.1", "", "ro",
        "Return S-Return BS Del S-Del x Tab", "abc", "0.1", "", "*", 0, 0);
    row("read-only: shift insert ends the selection", "abc", "0.2", "0.0-0.2", "ro", "S-Ins", "abc",
        "0.2", "", "", 2, 0);
    row("read-only: control insert copies", "abc", "0.2", "0.0-0.2", "ro", "C-Ins", "abc", "0.2",
        "0.0-0.2", "ab", 0, 0);
}

void TestTextKeys::keys()
{
    QFETCH(QString, text);
    QFETCH(QString, cursor);
    QFETCH(QString, selection);
    QFETCH(QString, options);
    QFETCH(QString, keys);
    QFETCH(QString, expectText);
    QFETCH(QString, expectCursor);
    QFETCH(QString, expectSelection);
    QFETCH(QString, expectX);
    QFETCH(int, expectCursorSignals);
    QFETCH(int, expectUndoSteps);

    // The widget gets this buffer's address: paste rows read from it and C-Ins writes to it.
    QString pasteBuffer = QStringLiteral("<p>");
    ColorTextWidget w(nullptr, "keys", QString(), &pasteBuffer);
    w.resize(400, 200);
    // The row text passes through unescape and goes in as Latin-1 bytes. show() turns the widget's
    // text back into row form for comparison.
    w.setTextBytes(unescape(text).toLatin1());
    if (!selection.isEmpty()) {
        const QStringList ends = selection.split(QLatin1Char('-'));
        // For example "0.1-0.3" becomes setSelection(0, 1, 0, 3).
        w.setSelection(ends[0].section(QLatin1Char('.'), 0, 0).toInt(),
                       ends[0].section(QLatin1Char('.'), 1).toInt(),
                       ends[1].section(QLatin1Char('.'), 0, 0).toInt(),
                       ends[1].section(QLatin1Char('.'), 1).toInt());
    }
    // The model's cursor fields are set directly, so a row can start past the end of a line, as
    // "0.9" on "abcde". These assignments come before the signal counter is connected.
    w.model()->cursorLine = cursor.section(QLatin1Char('.'), 0, 0).toInt();
    w.model()->cursorCol = cursor.section(QLatin1Char('.'), 1).toInt();
    // "ro" makes the text read-only, "emulate" sets tab style 1 and "space" tab style 2. A final
    // digit sets the tab width, so "stops4" sets only width 4 and "emulate3" sets style 1 with
    // width 3.
    if (options == QLatin1String("ro"))
        w.setReadOnly(true);
    if (options.startsWith(QLatin1String("emulate")))
        w.setTabStyle(1);
    if (options.startsWith(QLatin1String("space")))
        w.setTabStyle(2);
    if (!options.isEmpty() && options.back().isDigit())
        w.setTabWidth(options.back().digitValue());

    int cursorSignals = 0;
    connect(&w, &ColorTextWidget::cursorChanged, this, [&] { ++cursorSignals; });
    const QStringList tokens = keys.split(QLatin1Char(' '));
    for (const QString &token : tokens) {
        const Triple t = keyOf(token);
        // handleKey must return false for Escape and the bare modifier keys only, so they can
        // reach a parent. Every other key reports handled, even one that does nothing.
        const bool handled = w.handleKey(t.key, t.ascii, t.state);
        // The check runs inside the loop, so a row stops at the first token handled the wrong way.
        const bool notOurs
                = t.key == Escape || t.key == TextKey::Shift || t.key == Control || t.key == Alt;
        QCOMPARE(handled, !notOurs);
    }

    QCOMPARE(show(w.text()), expectText);
    QCOMPARE(QStringLiteral("%1.%2").arg(w.cursorLine()).arg(w.cursorCol()), expectCursor);
    QCOMPARE(selectionRange(w), expectSelection);
    if (expectX != QLatin1String("*"))
        QCOMPARE(show(XSelection::text()), expectX);
    QCOMPARE(cursorSignals, expectCursorSignals);
    // undoCount counts the model's undo steps after all the keys.
    QCOMPARE(undoCount(*w.model()), expectUndoSteps);
}

void TestTextKeys::keyTranslation_data()
{
    // Each row gives a Qt key, its modifiers and the event text, then the key, character code and
    // state that translate() must produce from them.
    QTest::addColumn<int>("qtKey");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("ascii");
    QTest::addColumn<int>("state");

    QTest::newRow("a") << int(Qt::Key_A) << 0 << QStringLiteral("a") << 0x41 << 0x61 << 0;
    QTest::newRow("shift A") << int(Qt::Key_A) << int(Qt::ShiftModifier) << QStringLiteral("A")
                             << 0x41 << 0x41 << 0x08;
    QTest::newRow("control a") << int(Qt::Key_A) << int(Qt::ControlModifier)
                               << QStringLiteral("\x01") << 0x41 << 1 << 0x10;
    QTest::newRow("alt x") << int(Qt::Key_X) << int(Qt::AltModifier) << QStringLiteral("x") << 0x58
                           << 0x78 << 0x20;
    QTest::newRow("tab") << int(Qt::Key_Tab) << 0 << QStringLiteral("\t") << 0x1001 << 9 << 0;
    QTest::newRow("return") << int(Qt::Key_Return) << 0 << QStringLiteral("\r") << 0x1004 << 13
                            << 0;
    QTest::newRow("keypad enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier)
                                  << QStringLiteral("\r") << 0x1005 << 13 << 0;
    // The expected state here is the sum of the Shift and Control states from the rows above: 0x08
    // + 0x10 = 0x18.
    QTest::newRow("control shift right")
            << int(Qt::Key_Right) << int(Qt::ControlModifier | Qt::ShiftModifier) << QString()
            << 0x1014 << 0 << 0x18;
    QTest::newRow("page down") << int(Qt::Key_PageDown) << 0 << QString() << 0x1017 << 0 << 0;
    QTest::newRow("scroll lock") << int(Qt::Key_ScrollLock) << 0 << QString() << 0x1026 << 0 << 0;
    // The Latin-1 e acute keeps its key and character code. The euro sign's key passes through
    // unchanged but, lying outside Latin-1, gets ascii 0.
    QTest::newRow("e acute") << int(Qt::Key_Eacute) << 0 << QStringLiteral("\u00e9") << 0xc9 << 0xe9
                             << 0;
    QTest::newRow("euro sign is not Latin-1")
            << 0x20ac << 0 << QStringLiteral("\u20ac") << 0x20ac << 0 << 0;
}

void TestTextKeys::keyTranslation()
{
    QFETCH(int, qtKey);
    QFETCH(int, modifiers);
    QFETCH(QString, text);
    QFETCH(int, key);
    QFETCH(int, ascii);
    QFETCH(int, state);
    // A plain KeyPress event that no widget receives, built only to pass to translate().
    QKeyEvent event(QEvent::KeyPress, qtKey, Qt::KeyboardModifiers(modifiers), text);
    const Triple t = translate(&event);
    QCOMPARE(t.key, key);
    QCOMPARE(t.ascii, ascii);
    QCOMPARE(t.state, state);
}

void TestTextKeys::realKeyEvents()
{
    // The text widget is a child of a KeyCatcher, so keys it ignores end up in parent.keys. The
    // parent owns and deletes it.
    KeyCatcher parent;
    auto *w = new ColorTextWidget(&parent, "keys", QString(), nullptr);
    w->resize(300, 150);
    parent.resize(300, 150);
    parent.show();
    // Focus and key delivery need the window to be exposed first.
    QVERIFY(QTest::qWaitForWindowExposed(&parent));
    w->setFocus();
    QTest::keyClicks(w, QStringLiteral("ab"));
    QTest::keyClick(w, Qt::Key_Tab); // not a focus move
    QTest::keyClick(w, Qt::Key_C);
    // Shift+Home from the end of the line selects all of "ab\tc".
    QTest::keyClick(w, Qt::Key_Home, Qt::ShiftModifier);
    QCOMPARE(w->text(), QStringLiteral("ab\tc"));
    QCOMPARE(w->selectedText(), QStringLiteral("ab\tc"));
    QTest::keyClick(w, Qt::Key_End);
    QTest::keyClick(w, Qt::Key_Return);
    // Backtab must neither move focus nor change the text. The last comparison shows that only
    // Return's newline was added.
    QTest::keyClick(w, Qt::Key_Backtab, Qt::ShiftModifier);
    QVERIFY(w->hasFocus());
    // Only the modifier presses that QTest sends around Shift+key passed on.
    QCOMPARE(parent.keys, (QList<int>{Qt::Key_Shift, Qt::Key_Shift}));
    // Escape is not the widget's key, so it reaches the parent.
    QTest::keyClick(w, Qt::Key_Escape);
    QCOMPARE(parent.keys.last(), int(Qt::Key_Escape));
    QCOMPARE(w->text(), QStringLiteral("ab\tc\n"));
}

void TestTextKeys::pageKeysMoveByViewLines()
{
    ColorTextWidget w(nullptr, "keys", QString(), nullptr);
    w.resize(300, 200);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QList<QByteArray> lines;
    for (int i = 0; i < 100; ++i)
        lines << QByteArray("line ") + QByteArray::number(i);
    w.setLines(lines, false);
    // page is the number of whole lines that fit. For example, 180 pixels of 15-pixel lines gives
    // 12.
    const int page = w.visibleHeight() / w.lineHeight();
    w.setCursorPosition(10, 3);
    // Next moves down one page and to column 0: from 10.3 to (10 + page).0.
    w.handleKey(Next, 0, 0);
    QCOMPARE(w.cursorLine(), 10 + page);
    QCOMPARE(w.cursorCol(), 0);
    // The cursor's line is in view.
    QVERIFY(w.contentsY() <= w.cursorLine() * w.lineHeight());
    QVERIFY(w.contentsY() + w.visibleHeight() >= (w.cursorLine() + 1) * w.lineHeight());
    // Shift+Prior goes back up a page and selects the lines it passes, so the selection holds page
    // line breaks.
    w.handleKey(Prior, 0, ShiftButton);
    QCOMPARE(w.cursorLine(), 10);
    QCOMPARE(w.selectedText().count(QLatin1Char('\n')), page);
    w.setCursorPosition(98, 0);
    w.handleKey(Next, 0, 0);
    QCOMPARE(w.cursorLine(), 99);
    // Control+Prior moves by the same page as Prior.
    w.handleKey(Prior, 0, ControlButton);
    QCOMPARE(w.cursorLine(), 99 - page);
}

void TestTextKeys::newLineWrap()
{
    ColorTextWidget w(nullptr, "wrap", QString(), nullptr);
    w.resize(300, 150);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // Mode 1 is the NewLine wrap tested here. Mode 0, used further down, never breaks.
    w.setWordWrapping(1);
    const int cw = w.charWidth();
    // limit is how many characters fit after leaving one character width and 4 pixels. With
    // visibleWidth 284 and cw 8 it is (284 - 8 - 4) / 8 = 34.
    const int limit = (w.visibleWidth() - cw - 4) / cw;
    QVERIFY(limit > 5);

    // Without blanks the line breaks at the limit; the cursor stays after the
    // character just typed.
    for (int i = 0; i <= limit; ++i)
        w.handleKey('X', 'x', 0);
    QCOMPARE(w.lineCount(), 2);
    QCOMPARE(w.line(0), QByteArray(limit, 'x'));
    QCOMPARE(w.line(1), QByteArray("x"));
    QCOMPARE(w.cursorLine(), 1);
    QCOMPARE(w.cursorCol(), 1);
    // The break is an undo step of its own.
    w.undoLast();
    QCOMPARE(w.lineCount(), 1);
    // One undo removes only the break and keeps all limit + 1 typed characters on one line.
    QCOMPARE(w.line(0), QByteArray(limit + 1, 'x'));

    // With blanks the break comes after the last blank before the limit.
    w.setLines({QByteArray(limit - 4, 'a') + " bcd"}, false);
    w.setCursorPosition(0, limit);
    w.handleKey('E', 'e', 0);
    QCOMPARE(w.lineCount(), 2);
    QCOMPARE(w.line(0), QByteArray(limit - 4, 'a') + " ");
    QCOMPARE(w.line(1), QByteArray("bcde"));
    QCOMPARE(w.cursorLine(), 1);
    QCOMPARE(w.cursorCol(), 4);

    // A long paste is broken once; the break itself is not wrapped again.
    QString buffer = QString(3 * limit, QLatin1Char('p'));
    ColorTextWidget pasting(nullptr, "wrap", QString(), &buffer);
    pasting.resize(300, 150);
    pasting.show();
    QVERIFY(QTest::qWaitForWindowExposed(&pasting));
    pasting.setWordWrapping(1);
    pasting.pasteText();
    QCOMPARE(pasting.lineCount(), 2);
    QCOMPARE(pasting.line(0).size(), qsizetype(limit));
    QCOMPARE(pasting.line(1).size(), qsizetype(2 * limit));
    QCOMPARE(pasting.cursorCol(), 2 * limit);

    // Modes other than NewLine never break.
    w.setWordWrapping(0);
    // In mode 0, a line already longer than limit grows further without a break.
    w.setLines({QByteArray(limit + 3, 'a')}, false);
    w.setCursorPosition(0, limit + 3);
    w.handleKey('B', 'b', 0);
    QCOMPARE(w.lineCount(), 1);
    // Tabs turned into spaces never break lines either.
    w.setWordWrapping(1);
    w.setLines({QByteArray(limit + 3, 'a') + "\tb"}, false);
    // replaceTabsWithSpaces runs with NewLine on and on a line already past limit, and must keep
    // it as one line.
    w.replaceTabsWithSpaces();
    QCOMPARE(w.lineCount(), 1);
    QVERIFY(!w.line(0).contains('\t'));
}

void TestTextKeys::newLineWrapOnANarrowWindow()
{
    ColorTextWidget w(nullptr, "wrap", QString(), nullptr);
    w.setWordWrapping(1);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // A fixed scroll bar width makes the window width exact: one character plus the scroll bar,
    // both frames and 3 pixels.
    w.verticalScrollBar()->setFixedWidth(10);
    w.resize(w.charWidth() + 10 + 2 * w.frameWidth() + 3, 100);
    // Waits until the resize has taken effect. With visibleWidth below 2 * cw + 4, newLineWrap's
    // formula gives a limit of 0 or less.
    QTRY_VERIFY(w.visibleWidth() < 2 * w.charWidth() + 4);
    // Every character is past the limit; a break before the first character
    // would never end.
    for (int i = 0; i < 5; ++i)
        w.handleKey('X', 'x', 0);
    // All five characters stay on one line.
    QCOMPARE(w.lineCount(), 1);
    QCOMPARE(w.line(0), QByteArray("xxxxx"));
}

void TestTextKeys::runCtrlCharDialog(ColorTextWidget &w, const QString &answer, bool accept)
{
    // Exactly as placed where its texts fit.
    const PlacingFont placing;
    // The timer callback fills these while the dialog runs; they are checked after insertCtrlChar
    // returns.
    CtrlCharDialog *seen = nullptr;
    QString title;
    QSize size;
    QRect editGeometry;
    bool editFocused = false;
    // The answer goes with this call: should no dialog run, it never runs later.
    QObject context;
    // The zero timer fires once an event loop runs, which here is inside the dialog. If the active
    // modal widget is not a CtrlCharDialog, the callback returns and seen stays null.
    QTimer::singleShot(0, &context, [&] {
        auto *dialog = qobject_cast<CtrlCharDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        seen = dialog;
        title = dialog->windowTitle();
        size = dialog->size();
        editGeometry = dialog->codeEdit()->geometry();
        editFocused = dialog->focusWidget() == dialog->codeEdit();
        // Types the answer into the code field. Return then accepts and Escape cancels.
        QTest::keyClicks(dialog->codeEdit(), answer);
        QTest::keyClick(dialog->codeEdit(), accept ? Qt::Key_Return : Qt::Key_Escape);
    });
    // The checks below rely on insertCtrlChar returning only after the timer has run and the
    // dialog has closed.
    w.insertCtrlChar();
    QVERIFY(seen);
    QCOMPARE(title, QStringLiteral("Insert Control Char"));
    // Fixed dialog size and code-field geometry under the placing font.
    QCOMPARE(size, QSize(165, 65));
    QCOMPARE(editGeometry, QRect(135, 5, 25, 25));
    QVERIFY(editFocused);
}

void TestTextKeys::insertControlChar_data()
{
    // Each row gives the answer, whether Return (true) or Escape is pressed, the expected bytes,
    // and whether the invalid-code warning appears.
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("accept");
    QTest::addColumn<QByteArray>("expectText");
    QTest::addColumn<bool>("warned");

    // Codes 1 to 255 insert one byte at column 1, between "a" and "b". Code 10 is a line feed,
    // which splits the line.
    QTest::newRow("tab") << QStringLiteral("9") << true << QByteArray("a\tb") << false;
    QTest::newRow("soh") << QStringLiteral("1") << true
                         << QByteArray("a\x01"
                                       "b")
                         << false;
    QTest::newRow("line feed") << QStringLiteral("10") << true << QByteArray("a\nb") << false;
    QTest::newRow("255") << QStringLiteral("255") << true
                         << QByteArray("a\xff"
                                       "b")
                         << false;
    // 0, 256 and a word are refused with the warning and leave "ab" as it was. A cancel neither
    // warns nor inserts.
    QTest::newRow("zero") << QStringLiteral("0") << true << QByteArray("ab") << true;
    QTest::newRow("256") << QStringLiteral("256") << true << QByteArray("ab") << true;
    QTest::newRow("a word") << QStringLiteral("tab") << true << QByteArray("ab") << true;
    QTest::newRow("cancelled") << QStringLiteral("9") << false << QByteArray("ab") << false;
}

void TestTextKeys::insertControlChar()
{
    QFETCH(QString, answer);
    QFETCH(bool, accept);
    QFETCH(QByteArray, expectText);
    QFETCH(bool, warned);

    // Messages go through this prompter. When a row expects the warning, answerMessage(0) gives
    // the prompter an answer for it.
    ScriptedPrompter prompter;
    if (warned)
        prompter.answerMessage(0);
    ColorTextWidget w(nullptr, "ctrl", QString(), nullptr);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.setLines({"ab"}, false);
    w.setCursorPosition(0, 1);
    int cursorSignals = 0;
    connect(&w, &ColorTextWidget::cursorChanged, this, [&] { ++cursorSignals; });
    runCtrlCharDialog(w, answer, accept);
    QCOMPARE(w.textBytes(), expectText);
    // A message log entry is the kind, title, text and button joined by '|'.
    QCOMPARE(prompter.messageLog(),
             warned ? QStringList{QStringLiteral("Warning|Invalid ASCII Code|ASCII codes must be "
                                                 "numbers between 1 and 255.|OK")}
                    : QStringList());
    QVERIFY(prompter.failures.isEmpty());
    // A successful insertion is a single undo step, so one undoLast gives back "ab".
    if (!warned && accept) {
        w.undoLast();
        QCOMPARE(w.textBytes(), QByteArray("ab"));
    }
    // Every row, cancelled and warned ones included, expects at least one cursorChanged after the
    // counter was connected.
    QVERIFY(cursorSignals >= 1);
}

// QTEST_MAIN creates the application object and runs every private slot. The moc include is needed
// because TestTextKeys is declared with Q_OBJECT in this file.
QTEST_MAIN(TestTextKeys)
#include "tst_textkeys.moc"
