// The application-wide ground of a test that makes windows.
#ifndef VELMORAND_TESTS_WINDOWGROUND_H
#define VELMORAND_TESTS_WINDOWGROUND_H

#include <QByteArray>
#include <QString>

// While this lives, the picture registry (pixmaps) and the window list
// (windowList) of common/globals.h exist, made afresh; when it goes they are
// deleted, and the working directory and PATH, which actions change on
// purpose, are given back as they were. Windows of the case go before it.
class WindowGround
{
public:
    WindowGround();
    ~WindowGround();
    WindowGround(const WindowGround &) = delete;
    WindowGround &operator=(const WindowGround &) = delete;

private:
    QString oldCwd;
    QByteArray oldPath;
};

#endif
