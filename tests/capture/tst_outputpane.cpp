// The text widget as the captured-command window's output pane: output
// appended to a read-only text in chunks is stored packed, coloured and
// painted as the same text loaded whole would be; long unfinished lines are
// coloured late but surely, and walked from checkpoints. A flood is shown at
// the display's pace and ends on the screen exactly as the same output
// appended at once.
#include "textview/colortextwidget.h"
#include "textview/displaycolumns.h"
#include "textview/linestore.h"
#include "textview/syntax.h"

#include <QElapsedTimer>
#include <QScreen>
#include <QScrollBar>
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

// Numbered lines as a build prints them, some coloured, some wider than the
// pane, with tabs, and no line feed at the end.
QByteArray floodOutput(int lines)
{
    QByteArray out;
    for (int i = 1; i <= lines; ++i) {
        if (i % 101 == 0)
            out += "make " + QByteArray::number(i) + '\n';
        out += QByteArray::number(i);
        if (i % 97 == 0)
            out += " x.c:9: error: \tbroken";
        if (i % 89 == 0)
            out += '\t' + QByteArray(300, 'w') + " end";
        out += '\n';
    }
    return out + "--complete!";
}

// What the window system shows of a top-level widget: the frames it got,
// whatever the widget would paint now.
QImage onScreen(QWidget &w)
{
    return w.screen()->grabWindow(w.winId()).toImage();
}

// Counts the paints of the widgets it watches.
class PaintCounter : public QObject
{
public:
    int paints = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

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
    void floodEndsAsWhole_data();
    void floodEndsAsWhole();
    void floodPaintedPerFrame();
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

void TestOutputPane::floodEndsAsWhole_data()
{
    QTest::addColumn<int>("chunk");
    QTest::addColumn<int>("chunksPerTurn");
    QTest::addColumn<int>("wrapMode");
    QTest::addColumn<bool>("exposed");
    QTest::newRow("reads, a turn each") << 4095 << 1 << 0 << false;
    QTest::newRow("small, a few each turn") << 1000 << 7 << 0 << false;
    QTest::newRow("all in one turn") << 4095 << 1000000 << 0 << false;
    QTest::newRow("all in one turn, exposed") << 4095 << 1000000 << 0 << true;
    QTest::newRow("wrapped rows") << 4095 << 1 << 2 << false;
    QTest::newRow("wrapped, a few each turn, exposed") << 333 << 5 << 2 << true;
}

void TestOutputPane::floodEndsAsWhole()
{
    QFETCH(int, chunk);
    QFETCH(int, chunksPerTurn);
    QFETCH(int, wrapMode);
    QFETCH(bool, exposed);
    const QByteArray output = floodOutput(3000);
    ColorTextWidget pane(nullptr, "pane", QString(), nullptr);
    makePane(pane, capturedSyntax);
    pane.setWordWrapping(wrapMode);
    pane.show();
    QVERIFY(QTest::qWaitForWindowExposed(&pane));

    // The reference: everything at once, painted whole from the state.
    pane.appendText(QString::fromLatin1(output));
    const QImage whole = pane.grab().toImage();
    const QStringList wholeSpans = spansOf(pane);
    const QScrollBar *v = pane.verticalScrollBar();
    const QScrollBar *h = pane.horizontalScrollBar();
    const std::vector<int> wholeBars{v->value(), v->maximum(), h->value(), h->maximum()};
    QVERIFY(v->value() > 0 && v->value() == v->maximum());

    // The same output as a flood in chunks, the event loop turning between
    // some of them, and parts of the window exposed while changes wait for a
    // frame: once the last frame is shown, the screen is the same.
    pane.clearText();
    QCoreApplication::processEvents();
    for (qsizetype at = 0, n = 0; at < output.size(); at += chunk) {
        pane.appendText(QString::fromLatin1(output.mid(at, chunk)));
        if (exposed && n % 3 == 0) {
            pane.verticalScrollBar()->repaint();
            pane.horizontalScrollBar()->repaint(0, 0, 30, 30);
            pane.viewport()->repaint(0, 0, 50, 30);
        }
        if (++n % chunksPerTurn == 0)
            QCoreApplication::processEvents();
    }
    QCOMPARE(pane.textBytes(), output);
    QCOMPARE(spansOf(pane), wholeSpans);
    QCOMPARE((std::vector<int>{v->value(), v->maximum(), h->value(), h->maximum()}), wholeBars);
    QTRY_VERIFY_WITH_TIMEOUT(onScreen(pane) == whole, 5000);
}

void TestOutputPane::floodPaintedPerFrame()
{
    // A frame of a 60 Hz display: however fast the output comes, the text
    // and its scroll bars are painted at most once in each.
    const int frameMs = 16;
    const QByteArray output = floodOutput(20000);
    ColorTextWidget pane(nullptr, "pane", QString(), nullptr);
    makePane(pane, capturedSyntax);
    pane.show();
    QVERIFY(QTest::qWaitForWindowActive(&pane));
    pane.repaint();
    PaintCounter text;
    PaintCounter bar;
    pane.viewport()->installEventFilter(&text);
    pane.verticalScrollBar()->installEventFilter(&bar);
    QElapsedTimer clock;
    clock.start();
    int turns = 0;
    for (qsizetype at = 0; at < output.size(); at += 4095, ++turns) {
        pane.appendText(QString::fromLatin1(output.mid(at, 4095)));
        QCoreApplication::processEvents();
    }
    const qint64 frames = clock.elapsed() / frameMs + 1;
    QVERIFY2(text.paints <= frames && bar.paints <= frames,
             qPrintable(u"%1 and %2 paints in %3 frames, %4 turns"_s.arg(text.paints)
                                .arg(bar.paints)
                                .arg(frames)
                                .arg(turns)));
    // The last frame still comes: it shows the end.
    QTRY_VERIFY(onScreen(pane) == pane.grab().toImage());
    QCOMPARE(pane.contentsY() + pane.visibleHeight(), pane.contentsHeight());
}

QTEST_MAIN(TestOutputPane)
#include "tst_outputpane.moc"
