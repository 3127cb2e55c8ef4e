// What the Qt peer programs (peer_*.cpp) share: a top-level QPlainTextEdit
// whose text area is sized like the window it is measured beside, that starts
// its work on a mouse press in the text area and tells the benchmark which X
// window it is once it is on the screen.
#ifndef VELMORAND_BENCH_PEERWINDOW_H
#define VELMORAND_BENCH_PEERWINDOW_H

#include <QEvent>
#include <QPlainTextEdit>
#include <QTimer>
#include <QWindow>

#include <cstdio>
#include <functional>

class PeerWindow : public QObject
{
public:
    // Shows the editor with a text area of width by height pixels; onPress
    // runs at the first mouse press in it.
    PeerWindow(QPlainTextEdit *edit, int width, int height, std::function<void()> onPress)
        : edit(edit)
        , onPress(std::move(onPress))
    {
        edit->show();
        edit->resize(width + edit->width() - edit->viewport()->width(),
                     height + edit->height() - edit->viewport()->height());
        edit->viewport()->installEventFilter(this);
        // "WINDOW <id> <x> <y> <w> <h>": the X window and the text area in it.
        shown.setInterval(10);
        connect(&shown, &QTimer::timeout, this, [this] {
            QPlainTextEdit *e = this->edit;
            if (!e->windowHandle() || !e->windowHandle()->isExposed())
                return;
            shown.stop();
            const QPoint at = e->viewport()->mapTo(e, QPoint(0, 0));
            std::printf("WINDOW %llu %d %d %d %d\n", static_cast<unsigned long long>(e->winId()),
                        at.x(), at.y(), e->viewport()->width(), e->viewport()->height());
            std::fflush(stdout);
        });
        shown.start();
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonPress && onPress) {
            const std::function<void()> run = std::move(onPress);
            onPress = nullptr;
            run();
        }
        return false;
    }

private:
    QPlainTextEdit *edit;
    std::function<void()> onPress;
    QTimer shown;
};

#endif
