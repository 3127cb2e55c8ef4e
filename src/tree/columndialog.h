// The tree's column layout: the ten column titles with their default widths,
// the column settings text kept in the navigator preferences, and the modal
// "Columns" dialog that shows and hides columns.
#ifndef VELMORAND_TREE_COLUMNDIALOG_H
#define VELMORAND_TREE_COLUMNDIALOG_H

#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>

class QButtonGroup;
class QCheckBox;
class QFontMetrics;
class QPushButton;

inline constexpr int treeColumnCount = 10;

// The titles, which are also the names in the settings text.
const QStringList &columnTitles();
// The width a column has when nothing else is known.
int defaultColumnWidth(int column);
// The default widths for a tree drawn in that font, whose cells keep margin
// pixels free on each side of their text: a column whose usual texts (the
// widest size, date and time) need more than its default width gets what
// they need; no column gets less than its default width.
QList<int> fittingColumnWidths(const QFontMetrics &metrics, int margin);

// The last known width of each column and whether it is shown.
struct ColumnLayout
{
    int widths[treeColumnCount];
    bool visible[treeColumnCount];
    // The widths that stand for "no width known" (see readColumnSettings).
    int defaults[treeColumnCount];

    // Every column shown at its default width.
    ColumnLayout();
    // The same with these defaults (one per column).
    explicit ColumnLayout(const QList<int> &defaultWidths);
};

// Applies a settings text: every column is hidden first; each line
// "Title=width,flag" whose title matches exactly shows its column, or hides
// it when the flag is exactly "no", and sets its width when the width is a
// number (0 or less: the layout's default width). Lines of unknown titles are ignored;
// a width that is no number keeps the width the layout had.
void readColumnSettings(const QString &text, ColumnLayout &layout);
// "Title=width,yes\n" or "Title=width,no\n" for each column in order.
QString columnSettingsText(const ColumnLayout &layout);

// The Columns dialog: one check box per column (text and object name its
// title), "Ok" and "Cancel". The tree ticks the boxes and connects them.
class ColumnDialog : public QDialog
{
    Q_OBJECT
public:
    explicit ColumnDialog(QWidget *parent);

    QCheckBox *box(int column) const { return boxes[column]; }
    QButtonGroup *boxGroup() const { return group; }
    QPushButton *okButton() const { return ok; }
    QPushButton *cancelButton() const { return cancel; }

private:
    QCheckBox *boxes[treeColumnCount];
    QButtonGroup *group;
    QPushButton *ok;
    QPushButton *cancel;
};

#endif
