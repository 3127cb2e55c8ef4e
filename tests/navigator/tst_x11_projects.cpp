// Starts the real program on the X server with a project of the shipped
// generic module: the project opens (its "open project:" event speaks on the
// program's standard output), and a close through the window manager runs the
// "close project:" event and saves the project file. The tree's open folders
// and column layout go through a run of the program unchanged.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// Xlib last: its macros clash with Qt's names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

} // namespace

class TestX11Projects : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void openAndCloseWithGenericModule();
    void treeStateSurvivesARun();

private:
    // Starts the program on the project demo in home and closes it again
    // through the window manager once it is open.
    void runOnce(const QString &home);
    // The program's mapped top-level window of that title, or 0.
    Window findWindow(const QByteArray &title) const;
    QByteArray property(Window window, const char *name, Atom type) const;
    void sendDeleteWindow(Window window) const;

    Display *display = nullptr;
    QProcess process;
};

void TestX11Projects::initTestCase()
{
    display = XOpenDisplay(nullptr);
    QVERIFY2(display, "no X server");
}

void TestX11Projects::cleanupTestCase()
{
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished();
    }
    if (display)
        XCloseDisplay(display);
}

QByteArray TestX11Projects::property(Window window, const char *name, Atom type) const
{
    Atom actual = 0;
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char *data = nullptr;
    QByteArray value;
    if (XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, 1024, False, type,
                           &actual, &format, &items, &after, &data)
                == Success
        && data) {
        if (format == 8)
            value = QByteArray(reinterpret_cast<const char *>(data), int(items));
        else if (format == 32 && items == 1)
            value = QByteArray::number(qulonglong(*reinterpret_cast<unsigned long *>(data)));
    }
    if (data)
        XFree(data);
    return value;
}

Window TestX11Projects::findWindow(const QByteArray &title) const
{
    Window rootReturn = 0;
    Window parent = 0;
    Window *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &rootReturn, &parent, &children, &count))
        return 0;
    Window found = 0;
    const QByteArray pid = QByteArray::number(process.processId());
    for (unsigned int i = 0; i < count && !found; ++i) {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display, children[i], &attributes)
            || attributes.map_state != IsViewable)
            continue;
        if (property(children[i], "_NET_WM_PID", XA_CARDINAL) == pid
            && property(children[i], "_NET_WM_NAME", AnyPropertyType) == title)
            found = children[i];
    }
    if (children)
        XFree(children);
    return found;
}

void TestX11Projects::sendDeleteWindow(Window window) const
{
    XEvent event = {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    XFlush(display);
}

void TestX11Projects::openAndCloseWithGenericModule()
{
    QTemporaryDir home;
    QVERIFY(home.isValid());
    const QString root = home.path() + QStringLiteral("/demo");
    const QString projectFile = home.path() + QStringLiteral("/.velmorand/projects/demo.velm");
    QVERIFY(QDir().mkpath(root));
    QVERIFY(QDir().mkpath(home.path() + QStringLiteral("/.velmorand/projects")));
    QVERIFY(writeFile(projectFile,
                      "#Velmorand Project File\nRoot:" + QFile::encodeName(root)
                              + "/\nModule:generic\n"));

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("MODULEPATH"),
               QStringLiteral(VELMORAND_SOURCE_DIR) + QStringLiteral("/modules"));
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(QStringLiteral(VELMORAND_BINARY),
                  {QStringLiteral("--no-splash"), QStringLiteral("demo")});
    QVERIFY(process.waitForStarted());

    // The caption loses the project name once the window shows.
    Window window = 0;
    QTRY_VERIFY_WITH_TIMEOUT((window = findWindow("Velmorand")) != 0, 20000);
    QByteArray output;
    const QByteArray opened = "velmorand: project demo opened in " + QFile::encodeName(root);
    QTRY_VERIFY_WITH_TIMEOUT((output += process.readAllStandardOutput()).contains(opened), 10000);
    // The project opened: no project manager came up.
    QVERIFY(!findWindow("Open Project") && !findWindow("Create Project"));

    sendDeleteWindow(window);
    QVERIFY(process.waitForFinished(20000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);
    // The detached echo has the program's standard output; it wrote within
    // the pause that follows its start.
    output += process.readAllStandardOutput();
    QVERIFY2(output.contains("velmorand: project demo closed"), output.constData());
    // Saved at close, the root without its trailing "/".
    QCOMPARE(readFile(projectFile),
             "#Velmorand Project File\nRoot:" + QFile::encodeName(root) + "\nModule:generic\n");
}

void TestX11Projects::runOnce(const QString &home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("MODULEPATH"),
               QStringLiteral(VELMORAND_SOURCE_DIR) + QStringLiteral("/modules"));
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(QStringLiteral(VELMORAND_BINARY),
                  {QStringLiteral("--no-splash"), QStringLiteral("demo")});
    QVERIFY(process.waitForStarted());
    Window window = 0;
    QTRY_VERIFY_WITH_TIMEOUT((window = findWindow("Velmorand")) != 0, 20000);
    QByteArray output;
    QTRY_VERIFY_WITH_TIMEOUT((output += process.readAllStandardOutput()).contains("opened in"),
                             10000);
    sendDeleteWindow(window);
    QVERIFY(process.waitForFinished(20000));
    QCOMPARE(process.exitCode(), 0);
}

void TestX11Projects::treeStateSurvivesARun()
{
    QTemporaryDir home;
    QVERIFY(home.isValid());
    const QString root = home.path() + QStringLiteral("/demo");
    QVERIFY(QDir().mkpath(root + QStringLiteral("/src/sub")));
    QVERIFY(QDir().mkpath(root + QStringLiteral("/docs")));
    QVERIFY(QDir().mkpath(home.path() + QStringLiteral("/.velmorand/projects")));
    const QString projectFile = home.path() + QStringLiteral("/.velmorand/projects/demo.velm");
    const QString prefsFile = home.path() + QStringLiteral("/.velmorand/Velmorand");
    // The open folders are what the tree has open, not the stored text: a
    // folder that is gone drops out.
    const QByteArray project = "#Velmorand Project File\nRoot:" + QFile::encodeName(root)
            + "\nModule:generic\n\nOpen Folders:\ndemo/src\ndemo/src/sub\n";
    QVERIFY(writeFile(projectFile, project + "demo/gone\n\n"));
    const QByteArray columns = "Name=310,yes\nSize=70,no\nType=95,yes\nDate=70,yes\n"
                               "Time=60,no\nOwner=66,yes\nRead=12,yes\nWrite=12,yes\n"
                               "Exec=12,no\nLink=85,yes\n";
    QVERIFY(writeFile(prefsFile,
                      "SIZE: 700, 400\nPOSITION: 10, 10\n\ncolumn widths:\n" + columns + "\n"));

    runOnce(home.path());
    QCOMPARE(readFile(projectFile), project + "\n");
    QVERIFY2(readFile(prefsFile).contains("column widths:\n" + columns + "\n"),
             readFile(prefsFile).constData());
    // And once more: the same again.
    runOnce(home.path());
    QCOMPARE(readFile(projectFile), project + "\n");
    QVERIFY(readFile(prefsFile).contains("column widths:\n" + columns + "\n"));
}

QTEST_MAIN(TestX11Projects)
#include "tst_x11_projects.moc"
