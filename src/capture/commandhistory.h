// The command history: the lower pane of the captured-command window. A
// numbered list of the captured commands that actions queued, from which the
// user runs one again, removes one or clears the list. Nothing of it is stored.
#ifndef VELMORAND_CAPTURE_COMMANDHISTORY_H
#define VELMORAND_CAPTURE_COMMANDHISTORY_H

#include <QFrame>
#include <QPixmap>
#include <QString>
#include <QTreeWidgetItem>

class QPushButton;
class QResizeEvent;
class QTreeWidget;

// One row: number, title, file name and, hidden, the full command text.
class HistoryItem : public QTreeWidgetItem
{
public:
    explicit HistoryItem(QTreeWidget *list);

    // The sort key of a column: the number as "%08d" for column 0, so that rows
    // sort by number rather than as text; the column's text otherwise.
    QString key(int column, bool ascending) const;
    bool operator<(const QTreeWidgetItem &other) const override;
};

class CommandHistory : public QFrame
{
    Q_OBJECT
public:
    enum Column { NumberColumn = 0, TitleColumn = 1, FileColumn = 2, CommandColumn = 3 };

    explicit CommandHistory(QWidget *parent);

    // Adds a row unless one with the same full command exists (that row then
    // stays as it is). A file name in parentheses shows without a picture.
    void addCommand(const QString &command, const QString &title, const QPixmap &actionPicture,
                    const QString &fileName, const QPixmap &typePicture);

    QTreeWidget *listView() const { return m_listView; }
    QPushButton *clearButton() const { return m_clearButton; }
    QPushButton *removeButton() const { return m_removeButton; }
    QPushButton *runButton() const { return m_runButton; }
    // The number given to the last row added; 0 after construction and clear().
    int rowCount() const { return m_rowCount; }

public Q_SLOTS:
    // Emits queue() with the current row's full command.
    void runCurrent();
    void removeCurrent();
    // Deletes every row; numbering starts again at 1.
    void clear();

Q_SIGNALS:
    void queue(const QString &command);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    // Widens the first three columns to the contents of a new row; they never
    // narrow.
    void growColumns(QTreeWidgetItem *row);

    QPushButton *m_clearButton;
    QPushButton *m_removeButton;
    QPushButton *m_runButton;
    QTreeWidget *m_listView;
    int m_rowCount = 0;
};

#endif
