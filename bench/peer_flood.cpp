// The peer of the captured-command window in bench_e2e_flood: a small Qt
// program as one would write it with Qt's own parts. A click in its text area
// runs a command through /bin/sh with QProcess (output and errors merged) in
// a read-only QPlainTextEdit coloured by the same rules as the window's
// output; each chunk that readyRead brings is appended as it comes, painted
// when Qt paints, and "--complete!" follows the end, as in the window.
//   peer_flood <folder> <command> <width> <height>
// It prints "WINDOW <id> <x> <y> <w> <h>" (its X window and the text area in
// it) once shown, and "DONE <ms>" when the end is appended, with the worst
// lateness of a 10 ms timer between the click and then.
#include "capturedsyntax.h"
#include "peerwindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTimer>

#include <algorithm>
#include <cstdio>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc < 5) {
        std::fprintf(stderr, "usage: peer_flood <folder> <command> <width> <height>\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const QString command = QString::fromLocal8Bit(argv[2]);
    QPlainTextEdit edit;
    QFont font(QStringLiteral("Clean"), 12);
    font.setStyleHint(QFont::TypeWriter);
    edit.setFont(font);
    edit.setReadOnly(true);
    CapturedHighlighter highlighter(edit.document());
    edit.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    QElapsedTimer clock;
    qint64 last = 0;
    qint64 worst = 0;
    QTimer ticks;
    ticks.setTimerType(Qt::PreciseTimer);
    ticks.setInterval(10);
    QObject::connect(&ticks, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        worst = std::max(worst, now - last);
        last = now;
    });

    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setWorkingDirectory(folder);
    QObject::connect(&process, &QProcess::readyRead, [&] {
        edit.moveCursor(QTextCursor::End);
        edit.insertPlainText(QString::fromLocal8Bit(process.readAll()));
    });
    QObject::connect(&process, &QProcess::finished, [&] {
        edit.moveCursor(QTextCursor::End);
        edit.insertPlainText(QStringLiteral("--complete!\n"));
        ticks.stop();
        worst = std::max(worst, clock.nsecsElapsed() - last);
        std::printf("DONE %.1f\n", std::max(0.0, double(worst) / 1e6 - 10));
        std::fflush(stdout);
    });
    // The text area as large as the window's output pane.
    PeerWindow window(&edit, QByteArray(argv[3]).toInt(), QByteArray(argv[4]).toInt(), [&] {
        clock.start();
        last = 0;
        ticks.start();
        edit.moveCursor(QTextCursor::End);
        edit.insertPlainText(QStringLiteral("> ") + command + QStringLiteral("\n"));
        process.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), command});
    });
    return app.exec();
}
