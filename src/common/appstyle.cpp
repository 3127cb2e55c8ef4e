/*
 * Wraps the platform style in a proxy that answers only the menu-bar separator hint differently,
 * with 1; every other hint passes through unchanged.
 */
#include "common/appstyle.h"

#include <QApplication>

AppStyle::AppStyle()
    : QProxyStyle(nullptr)
{ }

int AppStyle::styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                        QStyleHintReturn *returnData) const
{
    if (hint == QStyle::SH_DrawMenuBarSeparator)
        return 1;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

void installAppStyle()
{
    QApplication::setStyle(new AppStyle);
}
