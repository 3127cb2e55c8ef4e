// The command history pane: rows, their numbers and pictures, the numeric
// sort, and running, removing and clearing rows.
#include "capture/commandhistory.h"

#include <QHeaderView>
#include <QPainter>
#include <QPushButton>
#include <QSignalSpy>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// A solid 8×8 picture, so the rows carry icons that are not null.
QPixmap picture(Qt::GlobalColor color)
{
    QPixmap p(8, 8);
    p.fill(color);
    return p;
}

// "number|title|file name|full command" of each row in view order.
QStringList rows(const CommandHistory &history)
{
    // The hidden fourth column is read too, so duplicates and queued commands can be checked by
    // their full command text.
    QStringList out;
    QTreeWidget *list = history.listView();
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *row = list->topLevelItem(i);
        out << row->text(0) + u'|' + row->text(1) + u'|' + row->text(2) + u'|' + row->text(3);
    }
    return out;
}

// Every row gets the title "Make" and both pictures; only the command and the file name vary.
void add(CommandHistory &history, const QString &command, const QString &fileName = u"f.c"_s)
{
    history.addCommand(command, u"Make"_s, picture(Qt::red), fileName, picture(Qt::blue));
}

// Counts the cells whose size the list asks for.
class CountingDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Each size request bumps the counter, which shows how many cells the list measures when a row
    // is added.
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        ++asked;
        return QStyledItemDelegate::sizeHint(option, index);
    }
    // Mutable because sizeHint is const.
    mutable int asked = 0;
};

} // namespace

class TestCommandHistory : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void construction();
    void duplicatesAddNoRow();
    void numbering();
    void sortsByNumber();
    void columnsGrowWithTheNewRowOnly();
    void pictures_data();
    void pictures();
    void runAndRemoveCurrent();
};

void TestCommandHistory::construction()
{
    CommandHistory history(nullptr);
    QTreeWidget *list = history.listView();
    // The headers are padded with spaces, which sets their starting widths. The fourth column
    // holds the full command and stays hidden.
    QCOMPARE(list->columnCount(), 4);
    QCOMPARE(list->headerItem()->text(0), u"#         "_s);
    QCOMPARE(list->headerItem()->text(1), u"Command                 "_s);
    QCOMPARE(list->headerItem()->text(2), u"File Name               "_s);
    QVERIFY(list->isColumnHidden(3));
    QCOMPARE(history.clearButton()->toolTip(), u"Clear the history list"_s);
    QCOMPARE(history.removeButton()->toolTip(), u"Remove selected item from the history list"_s);
    QCOMPARE(history.runButton()->toolTip(), u"Run the selected item in the history list"_s);

    history.resize(300, 100);
    history.show();
    // Inside a 300×100 history, the list is inset 5 pixels and the 25×25 run button sits at the
    // right edge (275 + 25 = 300).
    QCOMPARE(list->geometry(), QRect(5, 5, 268, 90));
    QCOMPARE(history.runButton()->geometry(), QRect(275, 55, 25, 25));
}

void TestCommandHistory::duplicatesAddNoRow()
{
    CommandHistory history(nullptr);
    add(history, u"cd /p;make"_s);
    add(history, u"cd /p;make install"_s);
    // The same full command with another title or file changes nothing.
    history.addCommand(u"cd /p;make"_s, u"Other"_s, QPixmap(), u"g.c"_s, QPixmap());
    QCOMPARE(rows(history),
             (QStringList{u"1|Make|f.c|cd /p;make"_s, u"2|Make|f.c|cd /p;make install"_s}));
    QCOMPARE(history.rowCount(), 2);
}

void TestCommandHistory::numbering()
{
    CommandHistory history(nullptr);
    QTreeWidget *list = history.listView();
    add(history, u"one"_s);
    add(history, u"two"_s);
    add(history, u"three"_s);
    list->setCurrentItem(list->topLevelItem(1));
    // Removing row 2 leaves numbers 1 and 3, and the next command gets 4: numbers are never reused
    // after a removal.
    history.removeButton()->click();
    add(history, u"four"_s);
    QCOMPARE(rows(history),
             (QStringList{u"1|Make|f.c|one"_s, u"3|Make|f.c|three"_s, u"4|Make|f.c|four"_s}));

    // Clearing the list restarts the numbering at 1.
    history.clearButton()->click();
    QCOMPARE(list->topLevelItemCount(), 0);
    add(history, u"five"_s);
    QCOMPARE(rows(history), QStringList{u"1|Make|f.c|five"_s});
}

void TestCommandHistory::sortsByNumber()
{
    CommandHistory history(nullptr);
    QTreeWidget *list = history.listView();
    // Titles run backwards, T12 down to T01, so sorting by title puts command 12 first. A text
    // sort of the number column would place "10", "11" and "12" before "2", so the expected 1…12
    // order proves the sort is numeric.
    for (int i = 1; i <= 12; ++i)
        history.addCommand(u"c%1"_s.arg(i), u"T%1"_s.arg(13 - i, 2, 10, QLatin1Char('0')),
                           QPixmap(), QString(), QPixmap());
    list->sortByColumn(1, Qt::AscendingOrder);
    QCOMPARE(list->topLevelItem(0)->text(0), u"12"_s);
    list->sortByColumn(0, Qt::AscendingOrder);
    QStringList numbers;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        numbers << list->topLevelItem(i)->text(0);
    QCOMPARE(numbers,
             (QStringList{u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"5"_s, u"6"_s, u"7"_s, u"8"_s, u"9"_s,
                          u"10"_s, u"11"_s, u"12"_s}));
}

// The columns widen for a longer text and never narrow, and a new row is the
// only one measured: measuring every row made each command of a long history
// slower, and a thousand commands queued at once froze the window for seconds.
void TestCommandHistory::columnsGrowWithTheNewRowOnly()
{
    CommandHistory history(nullptr);
    history.resize(600, 300);
    QTreeWidget *list = history.listView();
    auto *delegate = new CountingDelegate(list);
    list->setItemDelegate(delegate);
    const int fileWidth = list->columnWidth(2);
    add(history, u"c0"_s, u"a-file-name-much-longer-than-the-column-header-is.c"_s);
    const int wide = list->columnWidth(2);
    QVERIFY(wide > fileWidth);
    // After the long file name, the file column is exactly as wide as that cell's size hint.
    QCOMPARE(wide, list->sizeHintForIndex(list->indexFromItem(list->topLevelItem(0), 2)).width());
    for (int i = 1; i < 300; ++i)
        add(history, u"c%1"_s.arg(i));
    // Three hundred short rows leave the width unchanged: columns never narrow.
    QCOMPARE(list->columnWidth(2), wide);
    delegate->asked = 0;
    add(history, u"c300"_s);
    // One new row costs at most three size requests, however many rows there already are.
    QVERIFY2(delegate->asked <= 3, QByteArray::number(delegate->asked).constData());
    const QModelIndex number = list->indexFromItem(list->topLevelItem(300), 0);
    // The number column is as wide as the larger of its header hint and the new row's number cell.
    QCOMPARE(list->columnWidth(0),
             qMax(list->header()->sectionSizeHint(0), list->sizeHintForIndex(number).width()));
}

void TestCommandHistory::pictures_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<bool>("typePicture");

    QTest::newRow("file") << u"main.c"_s << true;
    // A drop-down menu command gets no file-type picture, while an empty file name still does.
    QTest::newRow("drop-down menu command") << u"(Drop Down Menu Command)"_s << false;
    QTest::newRow("no file") << QString() << true;
}

void TestCommandHistory::pictures()
{
    QFETCH(QString, fileName);
    QFETCH(bool, typePicture);

    CommandHistory history(nullptr);
    add(history, u"cmd"_s, fileName);
    const QTreeWidgetItem *row = history.listView()->topLevelItem(0);
    QCOMPARE(row->text(2), fileName);
    QVERIFY(!row->icon(1).isNull());
    // The title picture is always present; the file picture depends on the row.
    QCOMPARE(!row->icon(2).isNull(), typePicture);
}

void TestCommandHistory::runAndRemoveCurrent()
{
    CommandHistory history(nullptr);
    QTreeWidget *list = history.listView();
    QSignalSpy queued(&history, &CommandHistory::queue);
    add(history, u"cd /p;make"_s);
    add(history, u"cd /p;make clean"_s);

    // Without a current row the buttons do nothing.
    QVERIFY(!list->currentItem());
    // With no current row, run and remove do nothing: nothing is queued and no row is removed.
    history.runButton()->click();
    history.removeButton()->click();
    QCOMPARE(queued.count(), 0);
    QCOMPARE(list->topLevelItemCount(), 2);

    list->setCurrentItem(list->topLevelItem(1));
    history.runButton()->click();
    // A double click queues the row just like the run button, and running a row does not remove
    // it.
    Q_EMIT list->itemDoubleClicked(list->topLevelItem(1), 0);
    QCOMPARE(queued.count(), 2);
    // The queued text is the full command from the hidden column, not the title.
    QCOMPARE(queued.at(0).at(0).toString(), u"cd /p;make clean"_s);
    QCOMPARE(queued.at(1).at(0).toString(), u"cd /p;make clean"_s);
    QCOMPARE(list->topLevelItemCount(), 2);
}

QTEST_MAIN(TestCommandHistory)
#include "tst_commandhistory.moc"
