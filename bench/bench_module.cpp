// Module reader benchmark: loading a module whose submenus nest 5,000 levels
// deep, one with 2,000 file types (each with its own menu and syntax block,
// all sharing a common menu), a module of about 100 KB mixing both, and a
// 3.9 KB module of the shape the fuzzer makes (214 file types sharing a common
// menu of 51 entries). Each load is the first one of a fresh process,
// as when a user opens a project; a figure is the median of 5 such
// processes. The reference of a load is grep -n over the same file: one pass
// over every line.
//
// After the 2,000-type load every type's right-click popup is asked for, as
// the tree asks on a right click: the whole round, and the median first
// popup of one type beside a plain QMenu of the same entries built directly
// (in another process after the same load). Run it on a Release build:
//
//     QT_QPA_PLATFORM=offscreen ./bench_module
#include "benchline.h"

#include "common/globals.h"
#include "common/pixmaps.h"
#include "modules/actionblock.h"
#include "modules/module.h"

#include <QApplication>
#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

const int runs = 5;

// Each level a submenu holding the next; a command at the bottom.
QByteArray chainModule(int levels)
{
    QByteArray text = "#Velmorand Module File\n\nfile type definitions:\nText, none, *.txt\n\n";
    text += "Text:\nLevel0, none\n\n";
    for (int i = 0; i < levels; ++i) {
        text += "Level" + QByteArray::number(i) + ":\n";
        if (i + 1 < levels)
            text += "Level" + QByteArray::number(i + 1) + ", none\n";
        else
            text += "Bottom, none, echo bottom\n";
        text += "\n";
    }
    return text;
}

QByteArray typesModule(int types)
{
    QByteArray text = "#Velmorand Module File\n\n<common>:\n*Edit, none, $quor\nOpen With, none, "
                      "$openwith\nseparator\nDelete, none, $delete\nRename, none, $rename\n\n"
                      "file type definitions:\n";
    for (int i = 0; i < types; ++i)
        text += "Type" + QByteArray::number(i) + ", none, *.t" + QByteArray::number(i) + "\n";
    text += "\n";
    for (int i = 0; i < types; ++i) {
        const QByteArray name = "Type" + QByteArray::number(i);
        text += name + ":\nBuild, none, make " + name + "\nView, none, less %s\n\n";
        text += name + ", syntax:\nkeywords: red, if else while\n\n";
    }
    return text;
}

// Short type lines without menus of their own, and a common menu of commands
// and a submenu that every type's menu repeats: few bytes, many entries.
QByteArray fuzzedModule()
{
    QByteArray text = "#Velmorand Module File\n<common>:\n";
    for (int i = 0; i < 30; ++i)
        text += "c" + QByteArray::number(i) + ",none,echo\n";
    text += "s,none\n\ns:\n";
    for (int i = 0; i < 20; ++i)
        text += "d" + QByteArray::number(i) + ",none,ls\n";
    text += "\nfile type definitions:\n";
    for (int i = 0; i < 214; ++i)
        text += "t" + QByteArray::number(i) + ",none,*." + QByteArray::number(i) + "\n";
    return text;
}

// The child's side: loads the module in dir once and prints its times in ms.
// "load": the load. "popups": the load, every type's popup asked for in turn,
// the median of one such popup. "menus": after an untimed load, a plain QMenu
// with the entries of each type's menu: all of them, the median of one.
int child(const QString &dir, const QString &name, const QByteArray &mode)
{
    pixmaps = new Pixmaps(9973);
    modulePath = dir + QStringLiteral("/:");
    Module module(nullptr);
    QElapsedTimer timer;
    timer.start();
    if (!module.load(name)) {
        std::fprintf(stderr, "bench_module: %s does not load\n", qPrintable(name));
        return 1;
    }
    const double loadMs = bench::elapsedMs(timer);
    std::vector<FileType *> types(module.types().cbegin(), module.types().cend());
    types.push_back(module.commonType());

    std::vector<double> each;
    timer.start();
    if (mode == "popups") {
        for (FileType *type : types) {
            QElapsedTimer one;
            one.start();
            if (!type->popupMenu())
                return 1;
            each.push_back(bench::elapsedMs(one));
        }
    } else if (mode == "menus") {
        std::vector<std::vector<const ItemInfo *>> entries;
        for (FileType *type : types) {
            const ActionBlock *block = type->actionBlock();
            entries.emplace_back();
            for (int id = 1; id <= block->count(); ++id)
                entries.back().push_back(block->item(id));
        }
        std::vector<QMenu *> menus;
        timer.start();
        for (const auto &list : entries) {
            QElapsedTimer one;
            one.start();
            auto *root = new QMenu;
            menus.push_back(root);
            QHash<int, QMenu *> parents{{0, root}};
            for (const ItemInfo *info : list) {
                QMenu *parent = parents.value(info->parentId);
                if (info->kind == ItemInfo::Separator) {
                    parent->addSeparator();
                } else if (info->kind == ItemInfo::Submenu) {
                    auto *submenu = new QMenu(info->text, parent);
                    parents.insert(info->id, submenu);
                    parent->addMenu(submenu);
                } else {
                    QAction *entry = parent->addAction(info->text);
                    const int id = info->id;
                    QObject::connect(entry, &QAction::triggered, entry, [id] { (void)id; });
                }
            }
            each.push_back(bench::elapsedMs(one));
        }
        const double total = bench::elapsedMs(timer);
        std::printf("%f %f %f\n", loadMs, total, bench::median(each));
        qDeleteAll(menus);
        return 0;
    }
    std::printf("%f %f %f\n", loadMs, bench::elapsedMs(timer), bench::median(each));
    return 0;
}

struct Times
{
    double load = 0;
    double round = 0; // all popups or menus
    double one = 0; // the median of one
};

// Runs this program as a child `runs` times; the medians of what it printed.
Times measure(const QString &dir, const char *name, const char *mode)
{
    const QByteArray self = QFile::encodeName(QCoreApplication::applicationFilePath());
    const QByteArray folder = QFile::encodeName(dir);
    std::vector<double> loads, rounds, ones;
    for (int run = 0; run < runs; ++run) {
        QByteArray output;
        if (!bench::childOutput(self.constData(), {"--child", folder.constData(), name, mode},
                                &output)) {
            std::fprintf(stderr, "bench_module: the %s run of %s failed\n", mode, name);
            std::exit(1);
        }
        const QList<QByteArray> fields = output.trimmed().split(' ');
        if (fields.size() != 3)
            std::exit(1);
        loads.push_back(fields.at(0).toDouble());
        rounds.push_back(fields.at(1).toDouble());
        ones.push_back(fields.at(2).toDouble());
    }
    return {bench::median(loads), bench::median(rounds), bench::median(ones)};
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc == 5 && std::strcmp(argv[1], "--child") == 0)
        return child(QFile::decodeName(argv[2]), QFile::decodeName(argv[3]), argv[4]);

    QTemporaryDir dir;
    QByteArray mixed;
    {
        const QByteArray types = typesModule(600);
        const QByteArray chain = chainModule(1000);
        // The chain's own header and type line go; its menus join the types'.
        mixed = types + chain.mid(chain.indexOf("Text:"));
        mixed.replace("file type definitions:\n", "file type definitions:\nText, none, *.txt\n");
    }
    const struct
    {
        const char *name;
        QByteArray text;
    } modules[] = {
            {"chain", chainModule(5000)},
            {"types", typesModule(2000)},
            {"mixed", mixed},
            {"fuzzed", fuzzedModule()},
    };
    for (const auto &module : modules) {
        QFile file(dir.path() + QLatin1Char('/') + QLatin1String(module.name)
                   + QStringLiteral(".module"));
        if (!file.open(QIODevice::WriteOnly) || file.write(module.text) != module.text.size()) {
            std::fprintf(stderr, "bench_module: cannot write the fixture\n");
            return 1;
        }
    }
    std::printf("module sizes: chain %lld bytes, types %lld bytes, mixed %lld bytes, fuzzed %lld "
                "bytes\n",
                static_cast<long long>(modules[0].text.size()),
                static_cast<long long>(modules[1].text.size()),
                static_cast<long long>(modules[2].text.size()),
                static_cast<long long>(modules[3].text.size()));

    const auto grepMs = [&dir](const char *name) {
        const QByteArray path = QFile::encodeName(
                dir.path() + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".module"));
        return bench::commandMs({"grep", "-n", ":", path.constData()}, runs);
    };
    const QString folder = dir.path();
    bench::timeLine("load, submenus 5,000 levels deep", measure(folder, "chain", "load").load,
                    "grep -n", grepMs("chain"), "< 100 ms");

    const Times types = measure(folder, "types", "popups");
    const double typesGrep = grepMs("types");
    bench::timeLine("load, 2,000 file types", types.load, "grep -n", typesGrep, "< 100 ms");
    bench::timeLine("load, 2,000 file types, then every type's popup", types.load + types.round,
                    "grep -n", typesGrep, "-");
    const Times plain = measure(folder, "types", "menus");
    bench::timeLine("first popup of one of 2,000 file types (median)", types.one,
                    "plain QMenu of its entries", plain.one, "-");

    bench::timeLine("load, 100 KB mixed module", measure(folder, "mixed", "load").load, "grep -n",
                    grepMs("mixed"), "< 100 ms");

    const Times fuzzed = measure(folder, "fuzzed", "popups");
    const double fuzzedGrep = grepMs("fuzzed");
    bench::timeLine("load, 3.9 KB fuzz-shaped module (214 types)", fuzzed.load, "grep -n",
                    fuzzedGrep, "-");
    bench::timeLine("load, 3.9 KB fuzz-shaped module, then every type's popup",
                    fuzzed.load + fuzzed.round, "grep -n", fuzzedGrep, "-");
    return 0;
}
