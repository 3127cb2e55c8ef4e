// A wait cursor shown over some windows for the life of the object, or until
// restore(); a window deleted meanwhile is skipped.
#ifndef VELMORAND_COMMON_WAITCURSOR_H
#define VELMORAND_COMMON_WAITCURSOR_H

#include <QList>
#include <QPointer>
#include <QWidget>

#include <initializer_list>

class WaitCursor
{
public:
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

    void restore()
    {
        for (const QPointer<QWidget> &window : std::as_const(windows)) {
            if (window)
                window->unsetCursor();
        }
        windows.clear();
    }

private:
    QList<QPointer<QWidget>> windows;
};

#endif
