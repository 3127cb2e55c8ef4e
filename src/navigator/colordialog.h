// The background colour dialog: three sliders and a swatch for the project
// tree's base colour.
#ifndef VELMORAND_NAVIGATOR_COLORDIALOG_H
#define VELMORAND_NAVIGATOR_COLORDIALOG_H

#include <QColor>
#include <QDialog>

class QFrame;
class QPushButton;
class QSlider;

class ColorDialog : public QDialog
{
    Q_OBJECT
public:
    ColorDialog(QWidget *parent, const QString &caption);

    // Starts from the given colour and runs the dialog modally; result() then
    // tells whether it was accepted.
    void setColor(const QColor &color);
    QColor color() const { return chosen; }

    QSlider *redSlider() const { return red; }
    QSlider *greenSlider() const { return green; }
    QSlider *blueSlider() const { return blue; }
    QFrame *swatchFrame() const { return swatch; }
    QPushButton *okButton() const { return ok; }
    QPushButton *cancelButton() const { return cancel; }

public Q_SLOTS:
    // The chosen colour becomes the sliders' values and the swatch shows it.
    void colorBarMoved(int);

private:
    QColor chosen = QColor(255, 255, 255);
    QFrame *swatch;
    QSlider *red;
    QSlider *green;
    QSlider *blue;
    QPushButton *ok;
    QPushButton *cancel;
};

#endif
