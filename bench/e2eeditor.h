// What the end-to-end benchmarks of the editor share: a file of the project
// opened in the editor as a user opens it (a double click on its row), the
// cursor put in its middle and the window given the keyboard. Include it after
// e2eapp.h and xdriver.h.
#ifndef VELMORAND_BENCH_E2EEDITOR_H
#define VELMORAND_BENCH_E2EEDITOR_H

#include <QApplication>
#include <QRect>
#include <QString>

#include <cstdio>

namespace e2e {

// The editor window a file was opened in and where its parts lie in it.
struct OpenedEditor
{
    Window window = 0;
    QRect textArea;
    QRect statusArea;
};

// Opens the project's file (row: its path from the root folder's name on)
// with a double click on its row, waits until the editor holds lineCount
// lines, puts the cursor at line and column (from 0) with the text around it
// in view and gives the window the keyboard. False, with a message naming
// program, when the file does not open; a note when the text does not get the
// keyboard focus.
inline bool openInEditor(xbench::XDriver &x, const QString &row, int lineCount, int line,
                         int column, OpenedEditor *opened, const char *program)
{
    int rowX = 0, rowY = 0;
    bool found = false;
    inMain([&] { found = Workbench::rowOnScreen(row, rowX, rowY); });
    if (!found) {
        std::fprintf(stderr, "%s: no row for %s\n", program, qPrintable(row));
        return false;
    }
    x.doubleClick(rowX, rowY);
    bool loaded = false;
    x.waitFor(
            [&] {
                inMain([&] {
                    QuorShell *shell = Workbench::editor();
                    loaded = shell && shell->textWidget()->lineCount() == lineCount;
                    if (loaded) {
                        ColorTextWidget *text = shell->textWidget();
                        text->setCursorPosition(line, column);
                        text->setContentsPos(0, qMax(0, line - 10) * text->lineHeight());
                        opened->window = Window(shell->winId());
                        opened->textArea = Workbench::textArea(shell);
                        opened->statusArea = Workbench::statusArea(shell);
                    }
                });
                return loaded;
            },
            600000);
    if (!loaded) {
        std::fprintf(stderr, "%s: the file did not open\n", program);
        return false;
    }
    x.focus(opened->window);
    bool focused = false;
    x.waitFor(
            [&] {
                inMain([&] {
                    focused = QApplication::focusWidget() == Workbench::editor()->textWidget();
                });
                return focused;
            },
            5000);
    if (!focused)
        std::printf("note: the text did not get the keyboard focus\n");
    return true;
}

} // namespace e2e

#endif
