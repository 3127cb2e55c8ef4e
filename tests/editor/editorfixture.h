// What the editor tests share: a private HOME, the picture registry and the
// window list (with the working directory given back), a scripted prompter,
// the application's launcher (so New and Open make real windows), a folder for
// documents, and the windows opened, closed again at the end.
#ifndef VELMORAND_TESTS_EDITORFIXTURE_H
#define VELMORAND_TESTS_EDITORFIXTURE_H

#include "app/applauncher.h"
#include "common/globals.h"
#include "common/pixmaps.h"
#include "common/windowlist.h"
#include "editor/quorshell.h"
#include "scriptedprompter.h"
#include "testutil.h"
#include "textview/colortextwidget.h"
#include "windowground.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <QtTest>

#include <initializer_list>
#include <optional>

#include <sys/stat.h>

// A list of Latin-1 texts.
inline QStringList sl(std::initializer_list<const char *> items)
{
    QStringList list;
    for (const char *item : items)
        list.append(QString::fromLatin1(item));
    return list;
}

class EditorFixture : public QObject
{
protected:
    void setUpEditor()
    {
        home = new TemporaryHome;
        QDir(home->path()).mkdir(QStringLiteral(".velmorand"));
        ground.emplace();
        prompter = new ScriptedPrompter;
        previousLauncher = Launcher::install(&launcher);
        docs = new QTemporaryDir;
    }

    void tearDownEditor()
    {
        // Windows still open go without questions.
        for (const QPointer<QuorShell> &window : std::as_const(windows)) {
            if (window) {
                window->textWidget()->setReadOnly(true);
                window->closeEditor();
            }
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (auto *quor = qobject_cast<QuorShell *>(widget))
                delete quor;
        }
        windows.clear();
        Launcher::install(previousLauncher);
        verifyAllAnswered(*prompter);
        delete prompter;
        prompter = nullptr;
        ground.reset();
        delete docs;
        docs = nullptr;
        delete home;
        home = nullptr;
    }

    QString doc(const QString &name) const { return docs->filePath(name); }
    QString doc(const char *name) const { return doc(QString::fromLatin1(name)); }

    // A window on path ("" for a new text), as the launcher opens it.
    QuorShell *open(const QString &path, const QString &syntax = QStringLiteral(""))
    {
        auto *window = qobject_cast<QuorShell *>(launcher.openEditor(path, syntax));
        windows.append(window);
        return window;
    }

    // Types text at the cursor, one key at a time.
    static void type(QuorShell *window, const QByteArray &text)
    {
        for (char c : text)
            window->textWidget()->handleKey(QChar::fromLatin1(c).toUpper().unicode(), c, 0);
    }

    static bool exists(const QByteArray &name)
    {
        struct stat info;
        return ::lstat(name.constData(), &info) == 0;
    }

    static void finishClosing()
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    TemporaryHome *home = nullptr;
    std::optional<WindowGround> ground;
    ScriptedPrompter *prompter = nullptr;
    QTemporaryDir *docs = nullptr;
    AppLauncher launcher;
    Launcher *previousLauncher = nullptr;
    QList<QPointer<QuorShell>> windows;
};

#endif
