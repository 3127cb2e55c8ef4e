/*
 * Keeps the list of commands that actions queued, one row per distinct command, numbered in the
 * order added, with the full command text in a hidden column. Clear, remove and run buttons stand
 * in a narrow strip to the right of the list. Running a row emits queue with its hidden command
 * text. Rows sort by number as integers, so row 10 follows row 9 rather than row 1. Adding a row
 * widens the columns by measuring only that row.
 */
#include "capture/commandhistory.h"

#include "common/globals.h"
#include "common/pixmaps.h"

#include <QHeaderView>
#include <QIcon>
#include <QPushButton>
#include <QResizeEvent>
#include <QTreeWidget>

namespace {

QPushButton *pictureButton(QWidget *parent, const QString &pictureName, const QString &tip)
{
    auto *button = new QPushButton(parent);
    button->setIcon(registryIcon(pictureName));
    button->setToolTip(tip);
    return button;
}

} // namespace

HistoryItem::HistoryItem(QTreeWidget *list)
    : QTreeWidgetItem(list)
{ }

QString HistoryItem::key(int column, bool) const
{
    // The number is zero-padded to eight digits so that text order matches number order: "9"
    // becomes "00000009" and sorts before "00000010".
    if (column == CommandHistory::NumberColumn)
        return QString::asprintf("%08d", text(column).toInt());
    return text(column);
}

bool HistoryItem::operator<(const QTreeWidgetItem &other) const
{
    // An item not yet in a list is compared on column 0.
    const int column = treeWidget() ? treeWidget()->sortColumn() : 0;
    const auto *row = dynamic_cast<const HistoryItem *>(&other);
    // Items of another type fall back to the plain text comparison of QTreeWidgetItem.
    if (!row)
        return QTreeWidgetItem::operator<(other);
    // The numbers' order without writing them out: the list sorts itself
    // after every new row.
    if (column == CommandHistory::NumberColumn)
        return text(column).toInt() < row->text(column).toInt();
    return key(column, true) < row->key(column, true);
}

CommandHistory::CommandHistory(QWidget *parent)
    : QFrame(parent)
{
    m_listView = new QTreeWidget(this);
    m_listView->setColumnCount(4);
    // The trailing blanks of the headers give the columns their first widths.
    m_listView->setHeaderLabels({QStringLiteral("#         "),
                                 QStringLiteral("Command                 "),
                                 QStringLiteral("File Name               "), QStringLiteral(" ")});
    m_listView->setAllColumnsShowFocus(true);
    m_listView->setRootIsDecorated(false);
    m_listView->setItemsExpandable(false);
    m_listView->setTextElideMode(Qt::ElideNone);
    m_listView->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_listView->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_listView->header()->setMinimumSectionSize(0);
    m_listView->header()->setStretchLastSection(false);
    // Each visible column starts only as wide as its header's size hint; growColumns widens it
    // later.
    for (int column = NumberColumn; column <= FileColumn; ++column)
        m_listView->setColumnWidth(column, m_listView->header()->sectionSizeHint(column));
    // The full command runs but never shows.
    m_listView->setColumnHidden(CommandColumn, true);
    m_listView->setSortingEnabled(true);
    m_listView->sortByColumn(NumberColumn, Qt::AscendingOrder);

    m_clearButton = pictureButton(this, QStringLiteral("velmorand-picBroom"),
                                  QStringLiteral("Clear the history list"));
    m_removeButton = pictureButton(this, QStringLiteral("velmorand-picHatchet"),
                                   QStringLiteral("Remove selected item from the history list"));
    m_runButton = pictureButton(this, QStringLiteral("velmorand-picReplayKeys"),
                                QStringLiteral("Run the selected item in the history list"));

    connect(m_clearButton, &QPushButton::clicked, this, &CommandHistory::clear);
    connect(m_removeButton, &QPushButton::clicked, this, &CommandHistory::removeCurrent);
    connect(m_listView, &QTreeWidget::itemDoubleClicked, this, &CommandHistory::runCurrent);
    connect(m_runButton, &QPushButton::clicked, this, &CommandHistory::runCurrent);
    // The number the last added row got; clear resets it to 0, so numbering restarts at 1, while
    // removeCurrent leaves gaps.
    m_rowCount = 0;
}

void CommandHistory::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    const int w = width();
    const int h = height();
    // The list keeps a 5-pixel margin but leaves 32 pixels at the right for the 25-pixel buttons.
    // A 400×300 frame gives a 368×290 list and buttons at x 375, stacked at y 5, 30 and 55.
    m_listView->setGeometry(5, 5, w - 32, h - 10);
    const int x = m_listView->width() + 7;
    m_clearButton->setGeometry(x, 5, 25, 25);
    m_removeButton->setGeometry(x, 30, 25, 25);
    m_runButton->setGeometry(x, 55, 25, 25);
}

void CommandHistory::addCommand(const QString &command, const QString &title,
                                const QPixmap &actionPicture, const QString &fileName,
                                const QPixmap &typePicture)
{
    // A command already listed, compared on its full hidden text, is not added again, so it keeps
    // its first number and place.
    for (int i = 0; i < m_listView->topLevelItemCount(); ++i) {
        if (m_listView->topLevelItem(i)->text(CommandColumn) == command)
            return;
    }
    ++m_rowCount;
    auto *row = new HistoryItem(m_listView);
    row->setText(NumberColumn, QString::asprintf("%d", m_rowCount));
    row->setText(CommandColumn, command);
    row->setText(TitleColumn, title);
    if (!actionPicture.isNull())
        row->setIcon(TitleColumn, QIcon(actionPicture));
    if (!fileName.isEmpty())
        row->setText(FileColumn, fileName);
    // Drop-down menu commands pass a name in parentheses, which has no type.
    if (!fileName.startsWith(QLatin1Char('(')) && !typePicture.isNull())
        row->setIcon(FileColumn, QIcon(typePicture));
    growColumns(row);
}

void CommandHistory::growColumns(QTreeWidgetItem *row)
{
    // The columns are already as wide as the header and every earlier row:
    // only the new row is measured, however long the history.
    for (int column = NumberColumn; column <= FileColumn; ++column) {
        const QModelIndex cell = m_listView->indexFromItem(row, column);
        // A column never shrinks, even after its widest row is removed or the list is cleared.
        const int wanted = qMax(m_listView->sizeHintForIndex(cell).width(),
                                m_listView->header()->sectionSizeHint(column));
        if (wanted > m_listView->columnWidth(column))
            m_listView->setColumnWidth(column, wanted);
    }
}

void CommandHistory::runCurrent()
{
    QTreeWidgetItem *row = m_listView->currentItem();
    // Only rows with a number run; every row that addCommand makes has one.
    if (row && !row->text(NumberColumn).isEmpty())
        Q_EMIT queue(row->text(CommandColumn));
}

void CommandHistory::removeCurrent()
{
    // With no current row there is nothing to delete. Deleting a row takes it out of the list; the
    // row count stays as it was.
    delete m_listView->currentItem();
}

void CommandHistory::clear()
{
    m_rowCount = 0;
    // Each row is first taken out of the list and then freed, until none is left.
    while (m_listView->topLevelItemCount() > 0)
        delete m_listView->takeTopLevelItem(0);
}
