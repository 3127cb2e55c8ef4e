// Helpers of the action runner tests: a module written for the test (two
// typed file kinds, a folder type, a common menu with a default entry, an
// optional "drag and drop:" event) and the answering of the Open With dialog.
// What actions start is recorded by the RecordingLauncher.
#ifndef VELMORAND_TESTS_TREE_RUNNERFIXTURE_H
#define VELMORAND_TESTS_TREE_RUNNERFIXTURE_H

#include "common/globals.h"
#include "modules/action.h"
#include "modules/module.h"
#include "modules/openwith.h"
#include "recordinglauncher.h"
#include "treefixture.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTimer>
#include <QTreeWidget>

namespace runnerfixture {

// The module: "Text" (*.txt, default "Show"), "Data" (*.dat, no default),
// "<directory>", the common menu ("Common", the default) and the given event.
inline QByteArray moduleText(const QByteArray &dragAndDrop)
{
    QByteArray text = "#Velmorand Module File\n\n"
                      "file type definitions:\n"
                      "<directory>, none, none\n"
                      "Text, none, *.txt\n"
                      "Data, none, *.dat\n\n"
                      "<common>:\n"
                      "*Common, none, @common %s\n"
                      "Other, none, @other %s\n\n"
                      "<directory>:\n"
                      "*Here, none, @here %s\n\n"
                      "Text:\n"
                      "*Show, none, @show %s\n\n"
                      "Data:\n"
                      "Load, none, @load %s\n\n"
                      "Text, syntax:\n"
                      "fgcolor blue\n\n"
                      "<quor>:\n"
                      "fgcolor black\n\n";
    if (!dragAndDrop.isEmpty())
        text += "drag and drop: " + dragAndDrop + "\n";
    return text;
}

// Writes the module into folder and loads it (the picture registry may be
// null).
inline Module *loadRunnerModule(const QString &folder, const QByteArray &dragAndDrop = {})
{
    if (!::writeFile(folder + QStringLiteral("/runner.module"), moduleText(dragAndDrop)))
        return nullptr;
    modulePath = folder + QLatin1Char(':');
    userModulePath.clear();
    auto *module = new Module(nullptr);
    if (!module->load(QStringLiteral("runner"))) {
        delete module;
        return nullptr;
    }
    return module;
}

// Answers the next Open With dialog: picks the row of that description, or
// cancels it when description is empty. counter counts the dialogs answered.
inline void answerOpenWith(QObject *context, const QString &description, int *counter)
{
    auto *timer = new QTimer(context);
    QObject::connect(timer, &QTimer::timeout, context, [timer, description, counter] {
        auto *dialog = qobject_cast<OpenWith *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        timer->stop();
        timer->deleteLater();
        ++*counter;
        if (description.isEmpty()) {
            dialog->cancelPressed();
            return;
        }
        QTreeWidget *table = dialog->table();
        for (int i = 0; i < table->topLevelItemCount(); ++i) {
            if (table->topLevelItem(i)->text(0) == description) {
                dialog->doubleClick(table->topLevelItem(i));
                return;
            }
        }
        dialog->cancelPressed();
    });
    timer->start(5);
}

} // namespace runnerfixture

#endif
