// The Qt probe of bench_e2e_open: Qt's own QPlainTextEdit with a highlighter
// of the same colouring rules as the C syntax (cfixture.h). A click in its
// text area reads the file and sets it as the widget's text, as a small Qt
// editor would open it.
//   peer_open <file> <width> <height>
// It prints "WINDOW <id> <x> <y> <w> <h>" (its X window and the text area in
// it) once shown, and "DONE" when the event loop is reached after the text
// was set.
#include "cfixture.h"
#include "peerwindow.h"

#include <QApplication>
#include <QFile>
#include <QPlainTextEdit>
#include <QTimer>

#include <cstdio>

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
    PeerWindow window(&edit, QByteArray(argv[2]).toInt(), QByteArray(argv[3]).toInt(), [&] {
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
    });
    return app.exec();
}
