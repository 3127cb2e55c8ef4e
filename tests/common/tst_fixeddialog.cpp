// The finishing of hand-placed dialogs: parts grown to their texts with the
// placing kept, and accelerators that pass a focused line edit.
#include "common/fixeddialog.h"

#include <QtTest>

#include <QCheckBox>
#include <QDialog>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace {

QLabel *label(const char *text, QWidget *parent, const QRect &geometry)
{
    auto *made = new QLabel(QString::fromLatin1(text), parent);
    made->setGeometry(geometry);
    return made;
}

QLineEdit *field(QWidget *parent, const QRect &geometry)
{
    auto *made = new QLineEdit(parent);
    made->setGeometry(geometry);
    return made;
}

// Whether the focused part keeps a key for itself ahead of the shortcuts.
bool takes(QWidget *focused, Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    QKeyEvent event(QEvent::ShortcutOverride, key, modifiers);
    event.ignore();
    QCoreApplication::sendEvent(focused, &event);
    return event.isAccepted();
}

} // namespace

class TestFixedDialog : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void partsThatFitStayAsPlaced();
    void growingPartsPushTheirRowsAndColumns();
    void framesGrowAroundTheirParts();
    void widestTexts();
    void acceleratorsPassLineEdits();
    void finishedWhenFirstShown();
};

void TestFixedDialog::partsThatFitStayAsPlaced()
{
    QDialog dialog;
    dialog.setFixedSize(300, 100);
    label("Name:", &dialog, QRect(5, 5, 100, 25));
    field(&dialog, QRect(110, 5, 185, 25));
    auto *ok = new QPushButton(QStringLiteral("OK"), &dialog);
    ok->setGeometry(5, 40, 80, 25);
    QList<QRect> placed;
    for (QWidget *part : dialog.findChildren<QWidget *>())
        placed.append(part->geometry());

    fitToTexts(&dialog);
    QList<QRect> fitted;
    for (QWidget *part : dialog.findChildren<QWidget *>())
        fitted.append(part->geometry());
    QCOMPARE(fitted, placed);
    QCOMPARE(dialog.size(), QSize(300, 100));
    QCOMPARE(dialog.maximumSize(), QSize(300, 100));
}

// A label that needs more room moves the part after it in its row by as
// much, and the parts that stood in the same column with that one move
// alike; a field that grows taller moves the part below it down; the dialog
// keeps its margins.
void TestFixedDialog::growingPartsPushTheirRowsAndColumns()
{
    QDialog dialog;
    dialog.setFixedSize(100, 80);
    QLabel *wide = label("A label much wider than placed", &dialog, QRect(5, 5, 20, 20));
    QLineEdit *first = field(&dialog, QRect(30, 5, 40, 20));
    QLabel *narrow = label("x", &dialog, QRect(5, 30, 20, 15));
    QLineEdit *second = field(&dialog, QRect(30, 30, 40, 15));
    auto *button = new QPushButton(QStringLiteral("Go"), &dialog);
    button->setGeometry(30, 50, 40, 25);

    fitToTexts(&dialog);
    const int grown = wide->sizeHint().width() - 20;
    QVERIFY(grown > 0);
    QCOMPARE(wide->geometry(), QRect(5, 5, 20 + grown, 20));
    QCOMPARE(first->geometry(), QRect(30 + grown, 5, 40, 20));
    QCOMPARE(narrow->geometry(), QRect(5, 30, 20, 15));
    QCOMPARE(second->x(), 30 + grown);
    // The field grew to a line of text; the button below it moves down.
    const int taller = second->height() - 15;
    QVERIFY(taller > 0);
    QCOMPARE(button->geometry(), QRect(30 + grown, 50 + taller, 40, 25));
    QCOMPARE(dialog.size(), QSize(100 + grown, 80 + taller));
    QCOMPARE(dialog.minimumSize(), dialog.maximumSize());
}

void TestFixedDialog::framesGrowAroundTheirParts()
{
    QDialog dialog;
    dialog.setFixedSize(100, 65);
    auto *group = new QGroupBox(&dialog);
    group->setGeometry(5, 5, 90, 25);
    auto *choice = new QRadioButton(QStringLiteral("&A choice with a long text"), group);
    choice->setGeometry(5, 2, 80, 20);
    auto *set = new QPushButton(QStringLiteral("Set"), &dialog);
    set->setGeometry(5, 35, 50, 25);

    fitToTexts(&dialog);
    QCOMPARE(choice->width(), choice->sizeHint().width());
    QCOMPARE(group->geometry(), QRect(5, 5, 5 + choice->width() + 5, 25));
    QCOMPARE(dialog.width(), 5 + group->width() + 5);
    QCOMPARE(set->geometry(), QRect(5, 35, 50, 25));
}

void TestFixedDialog::widestTexts()
{
    QDialog dialog;
    dialog.setFixedSize(200, 60);
    QLineEdit *number = field(&dialog, QRect(5, 5, 10, 25));
    setWidestText(number, QStringLiteral("1000"));
    auto *button = new QPushButton(QStringLiteral("&Save"), &dialog);
    button->setGeometry(5, 30, 10, 25);
    setWidestText(button, QStringLiteral("&Create a project"));

    fitToTexts(&dialog);
    QVERIFY(number->width() > number->fontMetrics().horizontalAdvance(QStringLiteral("1000")));
    const int widest = button->fontMetrics()
                               .size(Qt::TextShowMnemonic, QStringLiteral("&Create a project"))
                               .width();
    QVERIFY(button->width() > widest);
    // Without a widest text a field keeps its width: it scrolls its text.
    QLineEdit *free = field(&dialog, QRect(5, 5, 10, 25));
    QCOMPARE(textSize(free).width(), 10);
}

void TestFixedDialog::acceleratorsPassLineEdits()
{
    QDialog dialog;
    QLineEdit *edit = field(&dialog, QRect(5, 5, 100, 25));
    auto *all = new QCheckBox(QStringLiteral("&All"), &dialog);
    all->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
    auto *remove = new QPushButton(QStringLiteral("Delete"), &dialog);
    remove->setShortcut(QKeySequence(Qt::Key_Delete));
    auto *hidden = new QPushButton(QStringLiteral("&Copy"), &dialog);
    hidden->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
    hidden->hide();
    QVERIFY(takes(edit, Qt::Key_A, Qt::ControlModifier));

    passAccelerators(&dialog);
    QVERIFY(!takes(edit, Qt::Key_A, Qt::ControlModifier));
    // Editing keys stay with the field; so do the keys of hidden buttons.
    QVERIFY(takes(edit, Qt::Key_Delete, Qt::NoModifier));
    QVERIFY(takes(edit, Qt::Key_C, Qt::ControlModifier));
    hidden->show();
    QVERIFY(!takes(edit, Qt::Key_C, Qt::ControlModifier));
    all->setEnabled(false);
    QVERIFY(takes(edit, Qt::Key_A, Qt::ControlModifier));
}

// The dialogs that their callers fill are finished as they first show.
void TestFixedDialog::finishedWhenFirstShown()
{
    QDialog dialog;
    dialog.setFixedSize(50, 35);
    finishWhenShown(&dialog);
    QLabel *text = label("A text wider than the dialog", &dialog, QRect(5, 5, 40, 25));
    QLineEdit *edit = field(&dialog, QRect(5, 5, 40, 25));
    edit->hide();
    auto *all = new QCheckBox(QStringLiteral("&All"), &dialog);
    all->setGeometry(5, 5, 40, 25);
    all->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
    QCOMPARE(text->width(), 40);

    dialog.show();
    QCOMPARE(text->width(), text->sizeHint().width());
    QCOMPARE(dialog.width(), 5 + text->width() + 5);
    QVERIFY(!takes(edit, Qt::Key_A, Qt::ControlModifier));
}

QTEST_MAIN(TestFixedDialog)
#include "tst_fixeddialog.moc"
