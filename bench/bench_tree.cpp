// Project tree benchmark: opening a folder of 10,000 files (the first open of
// the run, what a user sees, apart from the median of repeated opens), the
// idle refresh tick with nothing changed over 21 and over 2,000 visible rows
// of an open folder of 10,000 files, and one tick after 100 files were added
// to a folder of 2,000 and 100 removed. Each idle tick is measured beside the
// same tick with every folder behind the visible rows listed again, as it
// would be without the check of the folders' times. Rows carry the shipped
// generic module's types and pictures. Run it on a Release build:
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
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>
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

void processAll()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

// The median time in ms of `runs` idle ticks; before each, prepare() runs
// untimed.
double tickMs(ListView &tree, int runs, const std::function<void()> &prepare = {})
{
    std::vector<double> ticks;
    for (int run = 0; run < runs; ++run) {
        if (prepare)
            prepare();
        QElapsedTimer timer;
        timer.start();
        tree.refreshView();
        ticks.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    return bench::median(ticks);
}

// The rows from the top of the viewport to its bottom.
int visibleRows(const ListView &tree)
{
    int walked = 0;
    for (QTreeWidgetItem *row = tree.rowAt(0); row; row = tree.itemBelow(row)) {
        if (tree.visualItemRect(row).top() > tree.viewport()->height())
            break;
        ++walked;
    }
    return walked;
}

// Makes the viewport as high as the first `rows` rows of the tree.
void showRows(ListView &tree, int rows)
{
    int height = 0;
    QTreeWidgetItem *row = tree.topLevelItem(0);
    for (int i = 0; i < rows && row; ++i, row = tree.itemBelow(row))
        height += static_cast<ListItem *>(row)->rowHeight();
    const int frame = tree.height() - tree.viewport()->height();
    tree.resize(900, height + frame);
    processAll();
}

// A ratio with two significant digits, small ones too ("0.0012x").
QByteArray ratioText(double ours, double reference)
{
    return QByteArray::number(ours / reference, 'g', 2) + "x";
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
    std::printf("row objects: ListItem %zu bytes, ListFolder %zu bytes\n", sizeof(ListItem),
                sizeof(ListFolder));

    QTemporaryDir dir;
    const QString root = dir.path() + QStringLiteral("/proj");
    if (!makeFiles(root + QStringLiteral("/big"), 10000)
        || !makeFiles(root + QStringLiteral("/visible"), 2000)) {
        std::fprintf(stderr, "bench_tree: cannot build the fixture\n");
        return 1;
    }
    // A listing is trusted only once the folder's times lie a little in the
    // past, as a user's folders mostly do: the fixture ages first.
    std::this_thread::sleep_for(std::chrono::milliseconds(2200));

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
        for (int run = 0; run < 8; ++run) {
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
        const double first = opens.front();
        const std::vector<double> repeated(opens.begin() + 1, opens.end());
        std::printf("open a folder of 10,000 files: first %.1f ms, then median %.1f ms (runs:",
                    first, bench::median(repeated));
        for (double value : repeated)
            std::printf(" %.1f", value);
        std::printf(")\n");
        const QByteArray big = QFile::encodeName(root + QStringLiteral("/big"));
        const double lsMs = bench::commandMs({"ls", "-l", big.constData()}, 5);
        bench::timeLine("first open of a folder of 10,000 files", first, "ls -l", lsMs, "-");
        bench::timeLine("open a folder of 10,000 files (median of repeats)",
                        bench::median(repeated), "ls -l", lsMs, "-");
    }

    {
        // Idle ticks over the open folder of 10,000 files, the root row at
        // the top.
        ListView tree(nullptr);
        tree.setAttribute(Qt::WA_DontShowOnScreen);
        tree.resize(900, 600);
        tree.show();
        tree.openRoot(root, &module);
        ListFolder *big = ListItem::folderFromRow(tree.findItem(QStringLiteral("proj/big")));
        big->setOpen(true);
        processAll();
        auto relist = [&tree, big] {
            tree.rootFolder()->forgetListing();
            big->forgetListing();
        };
        // BENCH_TREE_TICKS=n repeats each idle tick n times (for a profiler).
        const int runs = qMax(21, qEnvironmentVariableIntValue("BENCH_TREE_TICKS"));
        const struct
        {
            int rows;
            const char *figure;
        } cases[] = {{21, "idle tick, 21 visible rows over 10,000 files"},
                     {2000, "idle tick, 2,000 visible rows over 10,000 files"}};
        for (const auto &shown : cases) {
            showRows(tree, shown.rows);
            tree.refreshView(); // the listings made above are taken up
            const quint64 before = tree.listingCount();
            const double idle = tickMs(tree, runs);
            const quint64 listed = tree.listingCount() - before;
            const double relisting = tickMs(tree, 9, relist);
            std::printf("%s: median %.3f ms (%d rows walked, %llu listings); listing the "
                        "folders again: %.2f ms\n",
                        shown.figure, idle, visibleRows(tree),
                        static_cast<unsigned long long>(listed), relisting);
            bench::textLine(shown.figure, bench::ms(idle),
                            "tick listing the folders " + bench::ms(relisting),
                            ratioText(idle, relisting), "< 2 ms");
        }
    }

    {
        // 100 new files, 100 gone, seen through a window of ordinary size.
        ListView tree(nullptr);
        tree.setAttribute(Qt::WA_DontShowOnScreen);
        tree.resize(900, 600);
        tree.show();
        tree.openRoot(root, &module);
        ListFolder *visible
                = ListItem::folderFromRow(tree.findItem(QStringLiteral("proj/visible")));
        visible->setOpen(true);
        processAll();
        tree.refreshView();
        const QByteArray shown = QFile::encodeName(root + QStringLiteral("/visible"));
        const double lsMs = bench::commandMs({"ls", "-l", shown.constData()}, 5);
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
        // The folder changed a moment ago: its next listings are not trusted
        // until its times lie in the past.
        timer.start();
        tree.refreshView();
        std::printf("next tick (the folder's times still recent): %.2f ms\n",
                    double(timer.nsecsElapsed()) / 1e6);
    }
    delete pixmaps;
    pixmaps = nullptr;
    return 0;
}
