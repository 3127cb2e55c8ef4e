/*
 * Lets the user pick a colour with three 0–255 sliders, one per RGB component, while a framed
 * swatch shows the mix. Every slider change rebuilds the chosen colour from all three sliders.
 * setColor loads a colour and runs the dialog modally, so callers read color() and result()
 * afterwards.
 */
#include "navigator/colordialog.h"

#include "common/fixeddialog.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QSlider>

namespace {

QSlider *makeSlider(ColorDialog *parent, const QString &name, int y)
{
    auto *slider = new QSlider(Qt::Horizontal, parent);
    slider->setObjectName(name);
    slider->setRange(0, 255);
    slider->setPageStep(1);
    slider->setValue(255); // the components of white, the colour until one is set
    slider->setGeometry(150, y, 145, 25);
    // The connection comes after setValue, because a change signal here would call colorBarMoved
    // before the red, green and blue members are assigned.
    QObject::connect(slider, &QSlider::valueChanged, parent, &ColorDialog::colorBarMoved);
    auto *label = new QLabel(name, parent);
    label->setGeometry(110, y, 35, 25);
    return slider;
}

} // namespace

ColorDialog::ColorDialog(QWidget *parent, const QString &caption)
    : QDialog(parent)
{
    setObjectName(caption);
    setWindowTitle(caption);
    setModal(true);
    setFixedSize(300, 125);

    auto *outer = new QFrame(this);
    outer->setGeometry(5, 5, 85, 85);
    outer->setFrameStyle(QFrame::WinPanel | QFrame::Sunken);
    swatch = new QFrame(outer);
    swatch->setGeometry(2, 2, 81, 81);
    // Without auto-fill the swatch would not paint the Window colour that colorBarMoved puts in
    // its palette.
    swatch->setAutoFillBackground(true);

    red = makeSlider(this, QStringLiteral("Red"), 5);
    green = makeSlider(this, QStringLiteral("Green"), 35);
    blue = makeSlider(this, QStringLiteral("Blue"), 65);

    ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setGeometry(97, 95, 50, 25);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setGeometry(152, 95, 50, 25);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    finishFixedDialog(this);

    // No change signal has fired yet, so this call makes the swatch show the sliders' starting
    // white.
    colorBarMoved(0);
}

void ColorDialog::colorBarMoved(int)
{
    chosen = QColor(red->value(), green->value(), blue->value());
    QPalette palette = swatch->palette();
    palette.setColor(QPalette::Window, chosen);
    swatch->setPalette(palette);
}

void ColorDialog::setColor(const QColor &color)
{
    chosen = color;
    // A setValue that changes its slider fires colorBarMoved while the later sliders still hold
    // old values, so chosen is briefly a mix. The call below reads all three sliders and also
    // covers a colour equal to the sliders' values, where no signal fires.
    red->setValue(color.red());
    green->setValue(color.green());
    blue->setValue(color.blue());
    colorBarMoved(0);
    exec();
}
