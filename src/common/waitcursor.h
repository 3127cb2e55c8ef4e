// The one wait cursor helper: the wait cursor shows for the life of the
// object, or until restore().
//
// Over the whole application (an override cursor, which also covers windows
// that open meanwhile), or over some windows only, so that a file chooser
// opened meanwhile keeps its own cursor; a window deleted meanwhile is
// skipped.
#ifndef VELMORAND_COMMON_WAITCURSOR_H
#define VELMORAND_COMMON_WAITCURSOR_H

#include <QGuiApplication>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <initializer_list>

class WaitCursor
{
public:
    // Over the whole application.
    WaitCursor()
        : overriding(true)
    {
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    }
    // Over these windows; null entries are left out.
    explicit WaitCursor(std::initializer_list<QWidget *> windows)
    {
        for (QWidget *window : windows) {
            if (window) {
                window->setCursor(Qt::WaitCursor);
                this->windows.append(window);
            }
        }
    }
    ~WaitCursor() { restore(); }
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;

    // The cursors as they were; nothing more happens at the end of life.
    void restore()
    {
        if (overriding) {
            overriding = false;
            QGuiApplication::restoreOverrideCursor();
        }
        for (const QPointer<QWidget> &window : std::as_const(windows)) {
            if (window)
                window->unsetCursor();
        }
        windows.clear();
    }

private:
    QList<QPointer<QWidget>> windows;
    bool overriding = false;
};

#endif
