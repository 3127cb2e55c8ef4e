#include "editor/quoractionlist.h"

#include <QWidget>

const QString QuorActionList::separatorName = QStringLiteral("Separator");

QuorActionList::QuorActionList(QWidget *owner, std::vector<QuorAction> available,
                               const QString &names)
    : owner(owner)
    , available(std::move(available))
{
    setNames(names);
}

void QuorActionList::setNames(const QString &names)
{
    selected.clear();
    // A "," at the very end adds nothing; an empty entry names no action.
    qsizetype start = 0;
    while (start < names.size()) {
        qsizetype end = names.indexOf(QLatin1Char(','), start);
        if (end < 0)
            end = names.size();
        const QStringView entry = QStringView(names).mid(start, end - start);
        start = end + 1;
        bool found = false;
        for (const QuorAction &action : available) {
            if (action.name == entry) {
                selected.push_back(action);
                selected.back().separator = false;
                found = true;
                break;
            }
        }
        if (!found && entry == separatorName) {
            QuorAction separator;
            separator.separator = true;
            selected.push_back(separator);
        }
    }
}

QString QuorActionList::nameList() const
{
    QStringList names;
    for (const QuorAction &action : selected)
        names.append(action.separator ? separatorName : action.name);
    return names.join(QLatin1Char(','));
}

bool QuorActionList::customize(const QString &title)
{
    Q_UNUSED(title);
    Q_UNUSED(owner);
    return false;
}
