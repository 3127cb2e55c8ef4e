/*
 * Keeps an ordered selection of actions picked from a fixed list of available ones, and lets the
 * user change it in a modal dialog holding two EnhancedListViews. The selection comes in and goes
 * out as comma-joined names, with separatorName standing for a separator. customize builds the
 * dialog afresh from m_available and m_selected, and only on Ok rebuilds m_selected from the texts
 * of the selected list's rows, matched back to the available actions by name. Drags arrive as
 * itemDrop signals: a drag from the available list onto the selected one inserts a copy, and a
 * drag from the selected list onto the available one deletes the entry.
 */
#include "editor/quoractionlist.h"

#include "common/fixeddialog.h"
#include "common/globals.h"
#include "common/pixmaps.h"
#include "editor/enhancedlistview.h"

#include <QDialog>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QWidget>

const QString QuorActionList::separatorName = QStringLiteral("Separator");

namespace {

// The decoration is set only when a name is given, the pixmaps global exists and it has that
// picture; otherwise the item shows text alone.
QTreeWidgetItem *newItem(const QString &text, const QString &pictureName = QString())
{
    auto *item = new QTreeWidgetItem;
    item->setText(0, text);
    QPixmap picture;
    if (!pictureName.isEmpty() && pixmaps && pixmaps->get(pictureName, &picture))
        item->setData(0, Qt::DecorationRole, picture);
    return item;
}

// Whether a global position lies on the widget, its edges included.
bool isOver(const QWidget *widget, const QPointF &globalPosition)
{
    const QPoint p = widget->mapFromGlobal(globalPosition.toPoint());
    // A 190-wide widget accepts x from 0 to 190, one pixel past its right edge.
    return p.x() >= 0 && p.y() >= 0 && p.x() <= widget->width() && p.y() <= widget->height();
}

} // namespace

QuorActionList::QuorActionList(QWidget *owner, std::vector<QuorAction> available,
                               const QString &names)
    : m_owner(owner)
    , m_available(std::move(available))
{
    setNames(names);
}

QuorActionList::~QuorActionList()
{
    // Normally a child of the window, which is going too.
    delete m_dialog;
}

void QuorActionList::setNames(const QString &names)
{
    m_selected.clear();
    // A "," at the very end adds nothing; an empty entry names no action.
    qsizetype start = 0;
    // For "Cut,Separator,Paste" the entries are Cut, Separator and Paste; start = end + 1 steps
    // over the comma, and names matching nothing are dropped.
    while (start < names.size()) {
        qsizetype end = names.indexOf(QLatin1Char(','), start);
        if (end < 0)
            end = names.size();
        const QStringView entry = QStringView(names).mid(start, end - start);
        start = end + 1;
        bool found = false;
        // The first available action with that name wins; a name given twice is selected twice.
        for (const QuorAction &action : m_available) {
            if (action.name == entry) {
                m_selected.push_back(action);
                // The copy counts as an action whatever its own separator flag says.
                m_selected.back().separator = false;
                found = true;
                break;
            }
        }
        // An available action whose name equals separatorName is taken before a separator is.
        if (!found && entry == separatorName) {
            QuorAction separator;
            separator.separator = true;
            m_selected.push_back(separator);
        }
    }
}

QString QuorActionList::nameList() const
{
    QStringList names;
    for (const QuorAction &action : m_selected)
        names.append(action.separator ? separatorName : action.name);
    // The inverse of setNames for known names: each separator is written back as separatorName.
    return names.join(QLatin1Char(','));
}

const QuorAction *QuorActionList::findAvailable(QStringView name) const
{
    for (const QuorAction &action : m_available) {
        if (action.name == name)
            return &action;
    }
    return nullptr;
}

bool QuorActionList::customize(const QString &title)
{
    buildDialog(title);
    m_selectedView->setFocus();
    // On Cancel m_selected stays as it was; the dialog's edits are dropped when the next call
    // rebuilds it.
    if (m_dialog->exec() != QDialog::Accepted)
        return false;
    takeSelection();
    return true;
}

void QuorActionList::buildDialog(const QString &title)
{
    // Deleting the old dialog takes its child widgets, the two views among them, before the
    // members point at new ones.
    delete m_dialog;
    auto *dialog = new QDialog(m_owner);
    m_dialog = dialog;
    dialog->setObjectName(QStringLiteral("Find"));
    dialog->setModal(true);
    dialog->setWindowTitle(title.isEmpty() ? QStringLiteral("Custom Action Dialog") : title);
    dialog->resize(400, 300);
    dialog->setFixedSize(400, 300);

    auto *availableLabel = new QLabel(QStringLiteral("Available"), dialog);
    availableLabel->setObjectName(QStringLiteral("Available"));
    availableLabel->setGeometry(5, 5, 190, 25);
    availableLabel->setAlignment(Qt::AlignCenter);
    auto *selectedLabel = new QLabel(QStringLiteral("Selected"), dialog);
    selectedLabel->setObjectName(QStringLiteral("Selected"));
    selectedLabel->setGeometry(205, 5, 190, 25);
    selectedLabel->setAlignment(Qt::AlignCenter);

    m_availableView = new EnhancedListView(dialog, "Available", true);
    m_availableView->setGeometry(5, 30, 190, 235);
    connect(m_availableView, &EnhancedListView::itemDrop, this, &QuorActionList::availableBoxDrop);
    m_selectedView = new EnhancedListView(dialog, "Selected", false);
    m_selectedView->setGeometry(205, 30, 190, 235);
    connect(m_selectedView, &EnhancedListView::itemDrop, this, &QuorActionList::selectedBoxDrop);

    struct Button
    {
        const char *text;
        int x;
        Qt::Key key;
    };
    // One row of 50-wide buttons at y 270, each with a key shortcut; Ok is also the default
    // button, so Return accepts.
    const Button buttons[4] = {{"Add", 92, Qt::Key_Insert},
                               {"Remove", 147, Qt::Key_Delete},
                               {"Ok", 203, Qt::Key_Return},
                               {"Cancel", 258, Qt::Key_Escape}};
    QPushButton *made[4];
    for (int i = 0; i < 4; ++i) {
        made[i] = new QPushButton(QString::fromLatin1(buttons[i].text), dialog);
        made[i]->setGeometry(buttons[i].x, 270, 50, 25);
        made[i]->setShortcut(QKeySequence(buttons[i].key));
    }
    made[2]->setDefault(true);
    connect(made[0], &QPushButton::clicked, this, &QuorActionList::addItem);
    connect(made[1], &QPushButton::clicked, this, &QuorActionList::removeItem);
    connect(made[2], &QPushButton::clicked, dialog, &QDialog::accept);
    connect(made[3], &QPushButton::clicked, dialog, &QDialog::reject);
    finishFixedDialog(dialog);

    // A source list only copies entries out, so the separator row, always row 0, and every action
    // can be added any number of times.
    m_availableView->addTopLevelItem(newItem(separatorName));
    for (const QuorAction &action : m_available)
        m_availableView->addTopLevelItem(newItem(action.name, action.pixmapName));
    if (!m_available.empty()) {
        m_availableView->setCurrentItem(m_availableView->topLevelItem(0));
        m_availableView->topLevelItem(0)->setSelected(true);
    }
    for (const QuorAction &action : m_selected) {
        m_selectedView->addTopLevelItem(action.separator ? newItem(separatorName)
                                                         : newItem(action.name, action.pixmapName));
    }
    if (!m_selected.empty()) {
        m_selectedView->setCurrentItem(m_selectedView->topLevelItem(0));
        m_selectedView->topLevelItem(0)->setSelected(true);
    }
}

void QuorActionList::takeSelection()
{
    // Rows whose text is neither separatorName nor an available action's name are dropped; the row
    // order becomes the new selection's order.
    m_selected.clear();
    for (int i = 0; i < m_selectedView->topLevelItemCount(); ++i) {
        const QString text = m_selectedView->topLevelItem(i)->text(0);
        if (text == separatorName) {
            QuorAction separator;
            separator.separator = true;
            m_selected.push_back(separator);
        } else if (const QuorAction *action = findAvailable(text)) {
            m_selected.push_back(*action);
            m_selected.back().separator = false;
        }
    }
}

void QuorActionList::addItem()
{
    // Guards a call made before the dialog was built or with no row current.
    QTreeWidgetItem *from = m_availableView ? m_availableView->currentItem() : nullptr;
    if (!from)
        return;
    // The copy goes just after the selected list's current row, or first when it has none.
    m_selectedView->insertAfter(EnhancedListView::copyOf(from), m_selectedView->currentItem());
}

void QuorActionList::removeItem()
{
    QTreeWidgetItem *item = m_selectedView ? m_selectedView->currentItem() : nullptr;
    if (!item)
        return;
    // The row after the removed one becomes current, or the row before it when the last row goes;
    // removing the only row leaves none current.
    const int row = m_selectedView->indexOfTopLevelItem(item);
    QTreeWidgetItem *next = m_selectedView->topLevelItem(row + 1);
    if (!next)
        next = m_selectedView->topLevelItem(row - 1);
    if (next) {
        m_selectedView->setCurrentItem(next);
        next->setSelected(true);
    }
    delete item;
}

void QuorActionList::availableBoxDrop(QTreeWidgetItem *item, QMouseEvent *event)
{
    // Only drops over the selected list count; a drag out of the available list released anywhere
    // else changes nothing.
    if (!item || !m_selectedView || !isOver(m_selectedView, event->globalPosition()))
        return;
    // rowAt wants a viewport y; a drop below the last row finds no row, so the copy goes in first.
    const QPoint p = m_selectedView->viewport()->mapFromGlobal(event->globalPosition().toPoint());
    m_selectedView->insertAfter(EnhancedListView::copyOf(item), m_selectedView->rowAt(p.y()));
}

void QuorActionList::selectedBoxDrop(QTreeWidgetItem *item, QMouseEvent *event)
{
    // A selected entry dropped onto the available list is removed; dropped anywhere else outside
    // its own list, it stays.
    if (item && m_availableView && isOver(m_availableView, event->globalPosition()))
        delete item;
}
