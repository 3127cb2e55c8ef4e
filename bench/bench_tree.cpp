// Project tree benchmark: opening a folder of 10,000 files, one refresh tick
// over 2,000 visible rows with nothing changed, and one tick after 100 files
// were added and 100 removed. Rows carry the shipped generic module's types
// and pictures. Run it on a Release build:
//
//     QT_QPA_PLATFORM=offscreen ./bench_tree
#include "common/globals.h"
#include "common/pixmaps.h"
#include "modules/module.h"
#include "tree/listview.h"

#include "benchline.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

const char *const extensions[] = {".c", ".h", ".cpp", ".txt", ".md", ".sh", ".dat"};

bool makeFiles(const QString &folder, int count, const QString &prefix = QStringLiteral("file"))
{
    if (!QDir().mkpath(folder))
        return false;
    for (int i = 0; i < count; ++i) {
        const QString name = QStringLiteral("%1/%2%3%4")
                                     .arg(folder, prefix)
                                     .arg(i, 5, 10, QLatin1Char('0'))
                                     .arg(QLatin1String(extensions[i % 7]));
        QFile file(name);
        if (!file.open(QIODevice::WriteOnly) || file.write("x\n", 2) != 2)
            return false;
    }
    return true;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

void processAll()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    pixmaps = new Pixmaps(9973);
    modulePath = QStringLiteral(VELMORAND_SOURCE_DIR "/modules/:");
    Module module(nullptr);
    if (!module.load(QStringLiteral("generic"))) {
        std::fprintf(stderr, "bench_tree: the generic module cannot be loaded\n");
        return 1;
    }

    QTemporaryDir dir;
    const QString root = dir.path() + QStringLiteral("/proj");
    if (!makeFiles(root + QStringLiteral("/big"), 10000)
        || !makeFiles(root + QStringLiteral("/visible"), 2000)) {
        std::fprintf(stderr, "bench_tree: cannot build the fixture\n");
        return 1;
    }

    // An active window lets the ticks run; the tree itself is never painted.
    QWidget active;
    active.resize(100, 100);
    active.show();
    active.activateWindow();
    for (int i = 0; i < 50 && !QApplication::activeWindow(); ++i)
        processAll();

    {
        ListView tree(nullptr);
        tree.setAttribute(Qt::WA_DontShowOnScreen);
        tree.resize(900, 600);
        tree.show();
        tree.openRoot(root, &module);
        processAll();
        std::vector<double> opens;
        for (int run = 0; run < 5; ++run) {
            ListFolder *big = ListItem::folderFromRow(tree.findItem(QStringLiteral("proj/big")));
            QElapsedTimer timer;
            timer.start();
            big->setOpen(true);
            processAll();
            opens.push_back(double(timer.nsecsElapsed()) / 1e6);
            // Unread again for the next run.
            big->setOpen(false);
            tree.deleteChildRows(big);
            tree.closeRoot();
            tree.openRoot(root, &module);
            processAll();
        }
        std::printf("open a folder of 10,000 files: median %.1f ms (runs:", median(opens));
        for (double value : opens)
            std::printf(" %.1f", value);
        std::printf(")\n");
        const QByteArray big = QFile::encodeName(root + QStringLiteral("/big"));
        bench::timeLine("open a folder of 10,000 files", median(opens), "ls -l",
                        bench::commandMs({"ls", "-l", big.constData()}, 5), "-");
    }

    {
        ListView tree(nullptr);
        tree.setAttribute(Qt::WA_DontShowOnScreen);
        tree.openRoot(root, &module);
        ListFolder *visible
                = ListItem::folderFromRow(tree.findItem(QStringLiteral("proj/visible")));
        visible->setOpen(true);
        int height = 0;
        for (QTreeWidgetItem *row = tree.topLevelItem(0); row; row = tree.itemBelow(row))
            height += static_cast<ListItem *>(row)->rowHeight();
        tree.resize(900, height + tree.header()->height() + 8);
        tree.show();
        processAll();

        int walked = 0;
        for (QTreeWidgetItem *row = tree.rowAt(0); row; row = tree.itemBelow(row)) {
            if (tree.visualItemRect(row).top() > tree.viewport()->height())
                break;
            ++walked;
        }
        std::vector<double> ticks;
        // BENCH_TREE_TICKS=n repeats the idle tick n times (for a profiler).
        const int runs = qMax(21, qEnvironmentVariableIntValue("BENCH_TREE_TICKS"));
        for (int run = 0; run < runs; ++run) {
            QElapsedTimer timer;
            timer.start();
            tree.refreshView();
            ticks.push_back(double(timer.nsecsElapsed()) / 1e6);
        }
        std::printf("idle tick, %d visible rows: median %.2f ms (min %.2f, max %.2f)\n", walked,
                    median(ticks), *std::min_element(ticks.begin(), ticks.end()),
                    *std::max_element(ticks.begin(), ticks.end()));
        const QByteArray shown = QFile::encodeName(root + QStringLiteral("/visible"));
        const double lsMs = bench::commandMs({"ls", "-l", shown.constData()}, 5);
        bench::timeLine("idle tick, 2,000 rows", median(ticks), "ls -l", lsMs, "-");

        // 100 new files, 100 gone, seen through a window of ordinary size (the
        // merge costs the same; a 2,000-row viewport would mostly measure
        // painting).
        tree.resize(900, 600);
        processAll();
        for (int i = 0; i < 100; ++i)
            QFile::remove(QStringLiteral("%1/visible/file%2.%3")
                                  .arg(root)
                                  .arg(i * 20, 5, 10, QLatin1Char('0'))
                                  .arg(QLatin1String(extensions[(i * 20) % 7] + 1)));
        makeFiles(root + QStringLiteral("/visible"), 100, QStringLiteral("new"));
        QElapsedTimer timer;
        timer.start();
        tree.refreshView();
        const double merge = double(timer.nsecsElapsed()) / 1e6;
        processAll();
        const double withLayout = double(timer.nsecsElapsed()) / 1e6;
        std::printf("tick after 100 added and 100 removed: %.1f ms (%.1f ms with the "
                    "relayout); rows now %d\n",
                    merge, withLayout, visible->childCount());
        bench::timeLine("tick after 100 added, 100 removed", withLayout, "ls -l", lsMs, "-");
        timer.start();
        tree.refreshView();
        std::printf("next idle tick: %.2f ms\n", double(timer.nsecsElapsed()) / 1e6);
    }
    delete pixmaps;
    pixmaps = nullptr;
    return 0;
}
