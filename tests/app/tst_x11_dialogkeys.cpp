// The Control accelerators of every dialog on X11, where a focused QLineEdit
// takes Ctrl+A, C, E, U, V, X and Z for itself: typed while a field of the
// dialog has the focus, each still reaches its button.
#include "everydialog.h"

#include <QtTest>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>

// Xlib last: its macros clash with Qt's names.
#include "x11util.h"

#include <X11/keysym.h>

namespace {

// Takes the shortcut events of a button for itself, counting them, so that
// the button does nothing while the keys are tried.
class ShortcutCatcher : public QObject
{
public:
    int caught = 0;

    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::Shortcut)
            return false;
        ++caught;
        return true;
    }
};

template<typename Part>
QList<Part *> shownParts(QDialog *dialog)
{
    QList<Part *> parts;
    for (Part *part : dialog->findChildren<Part *>()) {
        if (part->isVisibleTo(dialog) && part->isEnabled())
            parts.append(part);
    }
    return parts;
}

} // namespace

class TestDialogKeys : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void acceleratorsInFields();
};

void TestDialogKeys::acceleratorsInFields()
{
    QStringList faults;
    QStringList tried;
    visitEveryDialog([&](const DialogVisit &visit) {
        QDialog *dialog = visit.dialog;
        for (QLineEdit *field : shownParts<QLineEdit>(dialog)) {
            for (QAbstractButton *button : shownParts<QAbstractButton>(dialog)) {
                if (button->shortcut().count() != 1)
                    continue;
                const QKeyCombination key = button->shortcut()[0];
                if (key.keyboardModifiers() != Qt::ControlModifier || key.key() < Qt::Key_A
                    || key.key() > Qt::Key_Z)
                    continue;
                const QString name = visit.name + QStringLiteral(": ")
                        + button->shortcut().toString() + QStringLiteral(" (")
                        + button->text() + QStringLiteral(") in field ") + field->objectName();
                tried.append(name);
                field->setFocus();
                ShortcutCatcher catcher;
                button->installEventFilter(&catcher);
                sendXKey(dialog, XK_a + (key.key() - Qt::Key_A), ControlMask);
                if (!QTest::qWaitFor([&] { return catcher.caught > 0; }, 2000))
                    faults.append(name);
                button->removeEventFilter(&catcher);
            }
        }
    });
    // The Tabs, Find and Replace dialogs and the project manager's edit panel.
    QVERIFY2(tried.size() >= 20, qPrintable(tried.join(QLatin1Char('\n'))));
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
}

QTEST_MAIN(TestDialogKeys)
#include "tst_x11_dialogkeys.moc"
