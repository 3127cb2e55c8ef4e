#include "tree/columndialog.h"

#include "common/textutil.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QWidget>

namespace {

const int defaultWidths[treeColumnCount] = {250, 65, 100, 70, 60, 60, 12, 12, 12, 80};

} // namespace

const QStringList &columnTitles()
{
    static const QStringList titles{QStringLiteral("Name"), QStringLiteral("Size"),
                                    QStringLiteral("Type"), QStringLiteral("Date"),
                                    QStringLiteral("Time"), QStringLiteral("Owner"),
                                    QStringLiteral("Read"), QStringLiteral("Write"),
                                    QStringLiteral("Exec"), QStringLiteral("Link")};
    return titles;
}

int defaultColumnWidth(int column)
{
    return column >= 0 && column < treeColumnCount ? defaultWidths[column] : 0;
}

ColumnLayout::ColumnLayout()
{
    for (int i = 0; i < treeColumnCount; ++i) {
        widths[i] = defaultWidths[i];
        visible[i] = true;
    }
}

void readColumnSettings(const QString &text, ColumnLayout &layout)
{
    for (bool &shown : layout.visible)
        shown = false;
    if (text.isEmpty())
        return;
    QString rest = text;
    for (;;) {
        QString line = nextToken(rest, u"\n", u"\n\n");
        if (line.isEmpty())
            break;
        const QString name = nextToken(line, u"=", u"\n");
        const QString width = nextToken(line, u",", u"\n");
        const QString flag = nextToken(line, u",", u"\n");
        const int column = int(columnTitles().indexOf(name));
        if (column < 0)
            continue;
        layout.visible[column] = flag != QLatin1String("no");
        bool isNumber = false;
        int value = width.toInt(&isNumber, 10);
        if (isNumber) {
            if (value <= 0)
                value = defaultWidths[column];
            layout.widths[column] = value;
        }
    }
}

QString columnSettingsText(const ColumnLayout &layout)
{
    QString text;
    for (int i = 0; i < treeColumnCount; ++i) {
        text += columnTitles().at(i) + QLatin1Char('=') + QString::number(layout.widths[i])
                + QLatin1Char(',')
                + (layout.visible[i] ? QLatin1String("yes\n") : QLatin1String("no\n"));
    }
    return text;
}

ColumnDialog::ColumnDialog(QWidget *parent)
    : QDialog(parent)
    , group(new QButtonGroup(this))
{
    setObjectName(QStringLiteral("visibleColumns"));
    setWindowTitle(QStringLiteral("Columns"));
    setModal(true);
    setFixedSize(145, 170);

    // Five rows, filled top to bottom, then the next column.
    auto *boxArea = new QWidget(this);
    boxArea->setGeometry(0, 0, 145, 130);
    auto *grid = new QGridLayout(boxArea);
    group->setExclusive(false);
    for (int i = 0; i < treeColumnCount; ++i) {
        auto *box = new QCheckBox(columnTitles().at(i), boxArea);
        box->setObjectName(columnTitles().at(i));
        grid->addWidget(box, i % 5, i / 5);
        group->addButton(box, i);
        boxes[i] = box;
    }

    auto *buttonArea = new QWidget(this);
    buttonArea->setGeometry(0, 130, 145, 40);
    auto *row = new QHBoxLayout(buttonArea);
    ok = new QPushButton(QStringLiteral("Ok"), buttonArea);
    ok->setObjectName(QStringLiteral("ok"));
    cancel = new QPushButton(QStringLiteral("Cancel"), buttonArea);
    cancel->setObjectName(QStringLiteral("cancel"));
    row->addWidget(ok);
    row->addWidget(cancel);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}
