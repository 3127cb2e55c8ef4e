// Module reader benchmark: loading a module whose submenus nest 5,000 levels
// deep, one with 2,000 file types (each with its own menu and syntax block,
// all sharing a common menu), and a module of about 100 KB mixing both. The
// reference is grep -n over the same file: one pass over every line. Run it
// on a Release build:
//
//     QT_QPA_PLATFORM=offscreen ./bench_module
#include "benchline.h"

#include "common/globals.h"
#include "common/pixmaps.h"
#include "modules/module.h"

#include <QApplication>
#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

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

// The median time of loading the module, in ms.
double loadTime(const QString &name, int runs)
{
    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        Module module(nullptr);
        QElapsedTimer timer;
        timer.start();
        if (!module.load(name)) {
            std::fprintf(stderr, "bench_module: %s does not load\n", qPrintable(name));
            std::exit(1);
        }
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    return bench::median(times);
}

// The median time of grep -n over the file, in ms.
double grepTime(const QString &path, int runs)
{
    const QByteArray command = "grep -n : '" + QFile::encodeName(path) + "' >/dev/null";
    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        if (std::system(command.constData()) != 0) {
            std::fprintf(stderr, "bench_module: grep failed\n");
            std::exit(1);
        }
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    return bench::median(times);
}

void report(const char *figure, const QString &name, const QString &path, const char *target)
{
    const double ours = loadTime(name, 5);
    const double reference = grepTime(path, 5);
    std::printf("BENCH\t%s\t%.1f ms\tgrep -n %.1f ms\t%.1fx\t%s\n", figure, ours, reference,
                ours / reference, target);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    pixmaps = new Pixmaps(9973);
    QTemporaryDir dir;
    modulePath = dir.path() + QStringLiteral("/:");

    QByteArray mixed = "#Velmorand Module File\n\n";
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
    };
    for (const auto &module : modules) {
        QFile file(dir.path() + QLatin1Char('/') + QLatin1String(module.name)
                   + QStringLiteral(".module"));
        if (!file.open(QIODevice::WriteOnly) || file.write(module.text) != module.text.size()) {
            std::fprintf(stderr, "bench_module: cannot write the fixture\n");
            return 1;
        }
    }

    const auto path = [&dir](const char *name) {
        return dir.path() + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".module");
    };
    std::printf("module sizes: chain %lld bytes, types %lld bytes, mixed %lld bytes\n",
                static_cast<long long>(modules[0].text.size()),
                static_cast<long long>(modules[1].text.size()),
                static_cast<long long>(modules[2].text.size()));
    report("load, submenus 5,000 levels deep", QStringLiteral("chain"), path("chain"), "< 100 ms");
    report("load, 2,000 file types", QStringLiteral("types"), path("types"), "< 100 ms");
    report("load, 100 KB mixed module", QStringLiteral("mixed"), path("mixed"), "< 100 ms");
    delete pixmaps;
    pixmaps = nullptr;
    return 0;
}
