// The text widget as the captured-command window's output pane: output
// appended to a read-only text in chunks is stored packed, coloured and
// painted as the same text loaded whole would be; long unfinished lines are
// coloured late but surely, and walked from checkpoints.
#include "textview/colortextwidget.h"
#include "textview/displaycolumns.h"
#include "textview/linestore.h"
#include "textview/syntax.h"

#include <QtTest>

#include <vector>

using namespace Qt::StringLiterals;

namespace {

const QString capturedSyntax = u"fgcolor black\nbgcolor white\nregex ^make.* gray40\n"
                               "regex ^.*\\serror:.* red3 bold\nkeyword ok blue3\n"
                               "block /* */ green4\n"_s;

// Output of every kind: short and empty lines, a line past 64 KB, tabs and
// control characters, a comment block across lines, and an unfinished line.
QByteArray sampleOutput()
{
    QByteArray out = "make all\n\nx.c:1: error: no\n\tok\x01\x7f ok\n/* open\nstill\n*/ ok\n";
    QByteArray wide;
    for (int i = 0; i < 9000; ++i)
        wide += (i % 7 == 0 ? "\tab" : i % 11 == 0 ? "\x02z" : "cdefgh");
    out += wide + " error: wide\n";
    out += "\xe9\xff ok\nlast";
    return out;
}

QStringList spansOf(const ColorTextWidget &w)
{
    QStringList out;
    SyntaxList *list = w.syntaxList();
    for (int i = 0; i < w.lineCount(); ++i) {
        QString line = QString::number(i) + u':';
        for (const SyntaxSpan &s : list->lineSpans(i))
            line += u"%1-%2/%3 "_s.arg(s.startCol()).arg(s.endCol()).arg(s.element());
        out << line;
    }
    return out;
}

void makePane(ColorTextWidget &w, const QString &syntax)
{
    w.resize(400, 200);
    w.setReadOnly(true);
    w.setSyntax(syntax);
    w.setSyntaxHighlighting(true);
}

} // namespace

class TestOutputPane : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void packedLines();
    void appendedAsLoaded_data();
    void appendedAsLoaded();
    void longLineColouredLate();
    void checkpointColumns();
    void longLinePainted();
};

void TestOutputPane::packedLines()
{
    LineStore store;
    store.insertLines(0, 1);
    const QByteArray wide(70000, 'w');
    const QByteArray withNul("n\0ul", 4);
    QCOMPARE(store.insertPacked(0, "a\n\nbc\n" + wide + '\n' + withNul + '\n'), 5);
    const QList<QByteArray> expected{"a", "", "bc", wide, withNul, ""};
    QCOMPARE(store.size(), 6);
    for (int i = 0; i < store.size(); ++i) {
        QCOMPARE(store.view(i).toByteArray(), expected.at(i));
        QCOMPARE(store.length(i), expected.at(i).size());
    }
    // Long lines and lines with a NUL byte are stored as they are.
    QVERIFY(store.isPacked(0) && store.isPacked(2));
    QVERIFY(!store.isPacked(3) && !store.isPacked(4) && !store.isPacked(5));

    // Handed out, a line is unpacked for good and keeps its address.
    const QByteArray &bc = store.at(2);
    QCOMPARE(bc, QByteArray("bc"));
    QVERIFY(!store.isPacked(2));
    QCOMPARE(&store.at(2), &bc);
    store.at(2).append('!'); // its own copy: the other lines stay
    QCOMPARE(store.view(2).toByteArray(), QByteArray("bc!"));
    QCOMPARE(store.view(0).toByteArray(), QByteArray("a"));

    store.at(5) = "tail";
    store.pack(5);
    QVERIFY(store.isPacked(5));
    QCOMPARE(store.view(5).toByteArray(), QByteArray("tail"));

    // Copies of lines outlive removal and clearing.
    const QByteArray copy = store.at(0);
    store.removeLines(0, 3);
    QCOMPARE(store.view(0).toByteArray(), wide);
    QCOMPARE(store.view(2).toByteArray(), QByteArray("tail"));
    store.clear();
    QCOMPARE(copy, QByteArray("a"));
    QCOMPARE(store.insertPacked(0, "again\n"), 1);
    QCOMPARE(store.view(0).toByteArray(), QByteArray("again"));
}

void TestOutputPane::appendedAsLoaded_data()
{
    QTest::addColumn<int>("chunk");
    QTest::newRow("bytes") << 1;
    QTest::newRow("odd pieces") << 7;
    QTest::newRow("reads") << 4095;
    QTest::newRow("large") << 50000;
    QTest::newRow("whole") << (1 << 30);
}

void TestOutputPane::appendedAsLoaded()
{
    QFETCH(int, chunk);
    const QByteArray output = sampleOutput();

    ColorTextWidget appended(nullptr, "appended", QString(), nullptr);
    makePane(appended, capturedSyntax);
    for (qsizetype at = 0; at < output.size(); at += chunk)
        appended.appendText(QString::fromLatin1(output.mid(at, chunk)));

    ColorTextWidget loaded(nullptr, "loaded", QString(), nullptr);
    makePane(loaded, capturedSyntax);
    loaded.setTextBytes(output);

    QCOMPARE(appended.textBytes(), output);
    QCOMPARE(appended.text(), QString::fromLatin1(output));
    QCOMPARE(appended.lineCount(), loaded.lineCount());
    for (int i = 0; i < loaded.lineCount(); ++i)
        QCOMPARE(appended.line(i), loaded.line(i));
    // Output records no undo step.
    QVERIFY(appended.model()->undoHistory());
    appended.undoLast();
    QCOMPARE(appended.textBytes(), output);
    // Coloured as the whole text is; the last line is short, so at once.
    QCOMPARE(spansOf(appended), spansOf(loaded));

    // A selection over packed lines copies their bytes.
    appended.setSelection(2, 0, 4, 3);
    QCOMPARE(appended.selectedText(), u"x.c:1: error: no\n\tok\u0001\u007f ok\n/* "_s);
    appended.clearText();
    QCOMPARE(appended.textBytes(), QByteArray());
    appended.appendText(u"make\n"_s);
    QCOMPARE(spansOf(appended), (QStringList{u"0:0-4/0 "_s, u"1:"_s}));
}

void TestOutputPane::longLineColouredLate()
{
    ColorTextWidget pane(nullptr, "pane", QString(), nullptr);
    makePane(pane, capturedSyntax);
    const QString wide(70000, u'a');
    pane.appendText(wide);
    pane.appendText(u" error: late"_s);
    // Still unfinished and less than twice as long: not coloured yet...
    QCOMPARE(spansOf(pane), QStringList{u"0:"_s});
    // ...but once the output pauses.
    QTRY_COMPARE_WITH_TIMEOUT(spansOf(pane), QStringList{u"0:0-70012/1 "_s}, 2000);

    // A line feed colours it at once; so does any other change of the text.
    pane.appendText(u"\n"_s + wide);
    pane.appendText(u" error: two"_s);
    QCOMPARE(spansOf(pane), (QStringList{u"0:0-70012/1 "_s, u"1:"_s}));
    pane.appendText(u"\nmake\n"_s);
    QCOMPARE(spansOf(pane),
             (QStringList{u"0:0-70012/1 "_s, u"1:0-70011/1 "_s, u"2:0-4/0 "_s, u"3:"_s}));
    pane.appendText(wide);
    pane.appendText(u" error: cleared"_s);
    pane.clearText();
    pane.appendText(u"make"_s);
    QCOMPARE(spansOf(pane), QStringList{u"0:0-4/0 "_s});
}

void TestOutputPane::checkpointColumns()
{
    // Tabs and control names straddle the checkpoints.
    QByteArray line;
    for (int i = 0; i < 5000; ++i)
        line += (i % 3 == 0 ? "\t" : i % 5 == 0 ? "\x03" : "abc");
    ColorTextWidget pane(nullptr, "pane", QString(), nullptr);
    pane.setTabWidth(8);
    pane.setReadOnly(true);
    for (qsizetype at = 0; at < line.size(); at += 1000)
        pane.appendText(QString::fromLatin1(line.mid(at, 1000)));
    const TextModel *model = pane.model();
    for (int index : {0, 1, 4095, 4096, 4097, 8191, 8192, 9000, int(line.size()) - 1,
                      int(line.size()), int(line.size()) + 5}) {
        QCOMPARE(model->displayColumnOf(0, index), displayColumn(line, index, 8));
        const std::pair<int, int> start = model->columnCheckpoint(0, displayColumn(line, index, 8));
        QVERIFY(start.first <= index);
        QCOMPARE(start.second, displayColumn(line, start.first, 8));
    }
    // A new tab width forgets them.
    pane.setTabWidth(3);
    QCOMPARE(model->displayColumnOf(0, 9000), displayColumn(line, 9000, 3));
}

void TestOutputPane::longLinePainted()
{
    // The end of a long appended line shows as the same cells drawn from the
    // start of a short line that holds just them.
    QByteArray line;
    for (int i = 0; i < 6000; ++i)
        line += (i % 3 == 0 ? "\t" : i % 5 == 0 ? "\x04" : "xyz");
    const QByteArray below(20, '\n');
    ColorTextWidget pane(nullptr, "pane", QStringLiteral(""), nullptr);
    ColorTextWidget reference(nullptr, "reference", QStringLiteral(""), nullptr);
    for (ColorTextWidget *w : {&pane, &reference}) {
        w->resize(400, 200);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
    }
    pane.setReadOnly(true);
    for (qsizetype at = 0; at < line.size(); at += 997)
        pane.appendText(QString::fromLatin1(line.mid(at, 997)));
    pane.appendText(QString::fromLatin1(below));
    // Scrolled to a whole cell near the end, the cursor out of view.
    pane.setContentsPos(0, 0);
    const int first = (pane.contentsWidth() - pane.visibleWidth()) / pane.charWidth();
    QVERIFY(first > 3 * 4096);
    pane.setContentsPos(first * pane.charWidth(), 0);
    pane.setCursorPosition(20, 0);

    reference.setTextBytes(expandLine(line, 2).mid(first) + below);
    reference.setCursorPosition(20, 0);
    QCOMPARE(pane.contentsX(), first * pane.charWidth());
    // Right of the left margin, where the pane shows a cell before `first`.
    const QRect text = pane.backingImage().rect().adjusted(4, 0, 0, 0);
    QCOMPARE(pane.backingImage().copy(text), reference.backingImage().copy(text));
}

QTEST_MAIN(TestOutputPane)
#include "tst_outputpane.moc"
