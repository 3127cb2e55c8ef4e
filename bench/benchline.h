// What every benchmark program shares: medians, elapsed times and the peak
// memory of the process, timing an outside command as the reference of a
// figure, and printing a figure as one BENCH line, which bench/run-all.sh
// collects into its table:
//   BENCH <tab> figure <tab> ours <tab> reference <tab> ratio <tab> target
#ifndef VELMORAND_BENCH_BENCHLINE_H
#define VELMORAND_BENCH_BENCHLINE_H

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <initializer_list>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace bench {

// The median of the values; 0 for none.
inline double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// The median of one figure over the rounds that measured it (those where it
// is not negative); -1 when none did.
template<typename Round> double medianOf(const std::vector<Round> &rounds, double Round::*field)
{
    std::vector<double> values;
    for (const Round &r : rounds)
        if (r.*field >= 0)
            values.push_back(r.*field);
    return values.empty() ? -1 : median(values);
}

// The time since the timer started, in ms.
inline double elapsedMs(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

// The median time in ms of `rounds` calls of run.
template<typename Run> double medianMs(int rounds, Run run)
{
    std::vector<double> times;
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer timer;
        timer.start();
        run();
        times.push_back(elapsedMs(timer));
    }
    return median(times);
}

// The peak resident memory of this process (VmHWM) in kB; -1 when unknown.
inline qint64 peakKilobytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

// Starts the peak memory afresh, so that what came before (a fixture's own
// memory) is not counted; says so when the kernel does not let it.
inline void resetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (!clear.open(QIODevice::WriteOnly) || clear.write("5") != 1)
        std::fprintf(stderr, "(cannot reset the peak memory; it includes the fixture)\n");
}

// The median time in ms of running the command (found on PATH, output to
// /dev/null, input from /dev/null) `runs` times; -1 when it cannot run or fails.
inline double commandMs(std::initializer_list<const char *> command, int runs = 3)
{
    std::vector<char *> argv;
    for (const char *word : command)
        argv.push_back(const_cast<char *>(word));
    argv.push_back(nullptr);
    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        QElapsedTimer timer;
        timer.start();
        pid_t pid = 0;
        const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        int status = 0;
        if (spawned != 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)
            || WEXITSTATUS(status) != 0)
            return -1;
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times.at(times.size() / 2);
}

// Runs the program (a path) with the arguments and collects what it writes
// to its standard output; false when it cannot run or does not exit with 0.
inline bool childOutput(const char *program, const std::vector<const char *> &args,
                        QByteArray *output)
{
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0)
        return false;
    std::vector<char *> argv;
    argv.push_back(const_cast<char *>(program));
    for (const char *arg : args)
        argv.push_back(const_cast<char *>(arg));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    char buffer[4096];
    ssize_t got;
    while ((got = read(out[0], buffer, sizeof buffer)) > 0)
        output->append(buffer, got);
    close(out[0]);
    int status = 0;
    return spawned == 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status)
            && WEXITSTATUS(status) == 0;
}

// "12.3 ms", with more digits for small values.
inline QByteArray ms(double value)
{
    return QByteArray::number(value, 'f', value < 10 ? 3 : 1) + " ms";
}

// Prints one figure. A reference time below 0 (not measured) gives "-" as
// reference and ratio; a ratio is ours / reference.
inline void line(const char *figure, double ours, const QByteArray &oursText,
                 const char *referenceName, double reference, const char *target)
{
    QByteArray referenceText = "-";
    QByteArray ratio = "-";
    if (reference > 0) {
        referenceText = QByteArray(referenceName) + " " + ms(reference);
        ratio = QByteArray::number(ours / reference, 'f', ours / reference < 10 ? 2 : 1) + "x";
    }
    std::printf("BENCH\t%s\t%s\t%s\t%s\t%s\n", figure, oursText.constData(),
                referenceText.constData(), ratio.constData(), target);
    std::fflush(stdout);
}

// A figure whose columns are already texts.
inline void textLine(const char *figure, const QByteArray &ours, const QByteArray &reference,
                     const QByteArray &ratio, const char *target)
{
    std::printf("BENCH\t%s\t%s\t%s\t%s\t%s\n", figure, ours.constData(), reference.constData(),
                ratio.constData(), target);
    std::fflush(stdout);
}

// A figure whose ratio (ours / reference) is printed with two decimals; "-"
// for a ratio of 0 or below (no reference).
inline void ratioLine(const char *figure, const QByteArray &ours, const QByteArray &reference,
                      double ratio, const char *target)
{
    textLine(figure, ours, reference,
             ratio > 0 ? QByteArray::number(ratio, 'f', 2) + "x" : QByteArray("-"), target);
}

// A time figure.
inline void timeLine(const char *figure, double oursMs, const char *referenceName,
                     double referenceMs, const char *target)
{
    line(figure, oursMs, ms(oursMs), referenceName, referenceMs, target);
}

} // namespace bench

#endif
