/*
 * Checks ColorDialog in three ways: its fixed geometry and slider setup; that moving a slider
 * changes both color() and the swatch's window colour; and that setColor shows the given colour,
 * then runs the dialog modally and returns only once OK or Cancel has closed it.
 */
#include "everydialog.h"
#include "navigator/colordialog.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <QtTest>

class TestColorDialog : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void layout();
    void slidersRecolourSwatch();
    void setColorRunsModally_data();
    void setColorRunsModally();
};

// The dialog is fixed at 300 by 125. The swatch sits 2 pixels inside its 85-pixel frame, so each
// side is 85 − 2·2 = 81.
void TestColorDialog::layout()
{
    // Exactly as placed where its texts fit.
    const PlacingFont placing;
    ColorDialog dialog(nullptr, QStringLiteral("Background Color"));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Background Color"));
    QCOMPARE(dialog.objectName(), QStringLiteral("Background Color"));
    QVERIFY(dialog.isModal());
    QCOMPARE(dialog.minimumSize(), QSize(300, 125));
    QCOMPARE(dialog.maximumSize(), QSize(300, 125));
    QCOMPARE(dialog.color(), QColor(255, 255, 255));

    const QList<QSlider *> sliders{dialog.redSlider(), dialog.greenSlider(), dialog.blueSlider()};
    const QStringList names{QStringLiteral("Red"), QStringLiteral("Green"), QStringLiteral("Blue")};
    for (int i = 0; i < 3; ++i) {
        QSlider *slider = sliders.at(i);
        QCOMPARE(slider->objectName(), names.at(i));
        // Rows are 30 pixels apart: red at y 5, green at 35 and blue at 65. Blue therefore ends at
        // 90, above the buttons at 95.
        QCOMPARE(slider->geometry(), QRect(150, 5 + 30 * i, 145, 25));
        QCOMPARE(slider->orientation(), Qt::Horizontal);
        QCOMPARE(slider->minimum(), 0);
        QCOMPARE(slider->maximum(), 255);
        QCOMPARE(slider->pageStep(), 1);
        QCOMPARE(slider->value(), 255);
    }
    QCOMPARE(dialog.swatchFrame()->geometry(), QRect(2, 2, 81, 81));
    QCOMPARE(dialog.swatchFrame()->parentWidget()->geometry(), QRect(5, 5, 85, 85));
    QCOMPARE(dialog.okButton()->text(), QStringLiteral("OK"));
    QCOMPARE(dialog.okButton()->geometry(), QRect(97, 95, 50, 25));
    QCOMPARE(dialog.cancelButton()->text(), QStringLiteral("Cancel"));
    QCOMPARE(dialog.cancelButton()->geometry(), QRect(152, 95, 50, 25));
}

void TestColorDialog::slidersRecolourSwatch()
{
    ColorDialog dialog(nullptr, QStringLiteral("Background Color"));
    dialog.greenSlider()->setValue(10);
    QCOMPARE(dialog.color(), QColor(255, 10, 255));
    QCOMPARE(dialog.swatchFrame()->palette().color(QPalette::Window), QColor(255, 10, 255));
    // With a page step of 1, one step down takes blue from 255 to 254.
    dialog.blueSlider()->triggerAction(QAbstractSlider::SliderPageStepSub);
    QCOMPARE(dialog.color(), QColor(255, 10, 254));
}

void TestColorDialog::setColorRunsModally_data()
{
    QTest::addColumn<bool>("accept");
    QTest::newRow("OK") << true;
    QTest::newRow("Cancel") << false;
}

void TestColorDialog::setColorRunsModally()
{
    QFETCH(bool, accept);
    ColorDialog dialog(nullptr, QStringLiteral("Background Color"));
    QColor shown;
    // A zero-delay timer fires only once an event loop runs, here the one inside setColor. It
    // records the colour setColor put on the swatch, moves red to 7, then closes the dialog
    // through the row's button.
    QTimer::singleShot(0, &dialog, [&] {
        shown = dialog.swatchFrame()->palette().color(QPalette::Window);
        dialog.redSlider()->setValue(7);
        (accept ? dialog.okButton() : dialog.cancelButton())->click();
    });
    dialog.setColor(QColor(1, 2, 3));
    QCOMPARE(shown, QColor(1, 2, 3));
    QCOMPARE(dialog.result(), accept ? int(QDialog::Accepted) : int(QDialog::Rejected));
    // The sliders' last state either way; the caller uses it only when accepted.
    QCOMPARE(dialog.color(), QColor(7, 2, 3));
}

QTEST_MAIN(TestColorDialog)
#include "tst_colordialog.moc"
