// The application's style: the platform's own, with the habits of the old
// toolkit that Qt 6 styles lack. A separator in a menu bar puts the menus
// after it at the bar's right end (the Help menu of every window whose menu
// bar has one).
#ifndef VELMORAND_COMMON_APPSTYLE_H
#define VELMORAND_COMMON_APPSTYLE_H

#include <QProxyStyle>

class AppStyle : public QProxyStyle
{
    Q_OBJECT
public:
    AppStyle();

    int styleHint(StyleHint hint, const QStyleOption *option = nullptr,
                  const QWidget *widget = nullptr,
                  QStyleHintReturn *returnData = nullptr) const override;
};

// Makes an AppStyle the application's style (owned by the application). Once,
// after the QApplication is made and before the first window.
void installAppStyle();

#endif
