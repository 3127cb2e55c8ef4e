// The Qt probe of bench_e2e_open: Qt's own QPlainTextEdit with a highlighter
// of the same colouring rules as the C syntax (cfixture.h). A click in its
// text area reads the file and sets it as the widget's text, as a small Qt
// editor would open it.
//   peer_open <file> <width> <height>
// It prints "WINDOW <id> <x> <y> <w> <h>" (its X window and the text area in
// it) once shown, and "DONE" when the event loop is reached after the text
// was set.
#include "cfixture.h"

#include <QApplication>
#include <QFile>
#include <QPlainTextEdit>
#include <QTimer>
#include <QWindow>

#include <cstdio>

namespace {

class Starter : public QObject
{
public:
    std::function<void()> onPress;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonPress && onPress)
            onPress();
        return false;
    }
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc < 4) {
        std::fprintf(stderr, "usage: peer_open <file> <width> <height>\n");
        return 2;
    }
    const QString path = QString::fromLocal8Bit(argv[1]);
    QPlainTextEdit edit;
    QFont font(QStringLiteral("Courier"), 12);
    font.setStyleHint(QFont::TypeWriter);
    edit.setFont(font);
    CHighlighter highlighter(edit.document());
    edit.show();
    const int extraWidth = edit.width() - edit.viewport()->width();
    const int extraHeight = edit.height() - edit.viewport()->height();
    edit.resize(QByteArray(argv[2]).toInt() + extraWidth, QByteArray(argv[3]).toInt() + extraHeight);

    bool opened = false;
    Starter starter;
    starter.onPress = [&] {
        if (opened)
            return;
        opened = true;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            std::printf("FAILED\n");
            std::fflush(stdout);
            return;
        }
        edit.setPlainText(QString::fromLatin1(file.readAll()));
        QTimer::singleShot(0, [] {
            std::printf("DONE\n");
            std::fflush(stdout);
        });
    };
    edit.viewport()->installEventFilter(&starter);

    QTimer shown;
    shown.setInterval(10);
    QObject::connect(&shown, &QTimer::timeout, [&] {
        if (!edit.windowHandle() || !edit.windowHandle()->isExposed())
            return;
        shown.stop();
        const QPoint at = edit.viewport()->mapTo(&edit, QPoint(0, 0));
        std::printf("WINDOW %llu %d %d %d %d\n", static_cast<unsigned long long>(edit.winId()),
                    at.x(), at.y(), edit.viewport()->width(), edit.viewport()->height());
        std::fflush(stdout);
    });
    shown.start();
    return app.exec();
}
