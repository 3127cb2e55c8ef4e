/*
 * Implements the helpers shared by the fuzz targets: a QApplication, a silent prompter and a
 * temporary HOME, each built once on first call, plus fixture files, abort-on-finding checks,
 * timed calls and a byte reader. Every property check ends in fail, which prints the finding and
 * aborts. Input reads the fuzzer's buffer forward only, and below, until and take share one
 * position, so the order of reads decides which bytes each call gets.
 */
#include "fuzzsupport.h"

#include "common/prompter.h"
#include "textview/textmodel.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

namespace fuzz {

namespace {

// Answers without showing anything, so no target blocks waiting on a dialog.
class QuietPrompter : public Prompter
{
public:
    int message(const Message &message) override { return message.defaultButton; }
    QString text(QWidget *, const QString &, const QString &, const QString &,
                 const QString &) override
    {
        return QString();
    }
    QString file(const FileRequest &) override { return QString(); }
};

} // namespace

void ensureApplication()
{
    // The lambda runs only on the first call. argc and argv are static because QApplication keeps
    // references to them for its whole life.
    static QApplication *app = [] {
        // Whatever Qt keeps per user (font caches...) goes to the private HOME.
        privateHome();
        // Offscreen is set only when the environment names no platform, so a run can still choose
        // one.
        if (qgetenv("QT_QPA_PLATFORM").isEmpty())
            qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "velmorand-fuzz";
        static char *argv[] = {name, nullptr};
        return new QApplication(argc, argv);
    }();
    (void)app;
}

void installQuietPrompter()
{
    static QuietPrompter *prompter = [] {
        auto *quiet = new QuietPrompter;
        Prompter::install(quiet);
        return quiet;
    }();
    (void)prompter;
}

QString privateHome()
{
    static QTemporaryDir *dir = [] {
        // QTemporaryDir replaces the XXXXXX with random characters, so separate runs get separate
        // folders.
        auto *made = new QTemporaryDir(QDir::tempPath() + QStringLiteral("/velmorand-fuzz-XXXXXX"));
        // fail aborts, so an invalid folder is never used as HOME.
        if (!made->isValid())
            fail("cannot make a temporary HOME");
        qputenv("HOME", QFile::encodeName(made->path()));
        // The folder goes when the run ends, also after a finding.
        std::atexit([] { delete dir; });
        return made;
    }();
    return dir->path();
}

void emptyFolder(const QString &path)
{
    QDir dir(path);
    // Hidden and system entries are listed too, so dotfiles are also removed; . and .. are left
    // out.
    const QFileInfoList entries = dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System
                                                    | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        // A symlink to a folder is removed as a link, not followed, so nothing outside the folder
        // is deleted.
        if (entry.isDir() && !entry.isSymLink())
            QDir(entry.filePath()).removeRecursively();
        else
            QFile::remove(entry.filePath());
    }
}

void writeFileOrDie(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // A short write or a failed flush counts as failure, the same as a failed open.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()
        || !file.flush())
        fail("cannot write a fixture file", QFile::encodeName(path));
}

void fail(const char *what, const QByteArray &detail)
{
    std::fprintf(stderr, "\n==== finding: %s\n", what);
    if (!detail.isEmpty()) {
        std::fwrite(detail.constData(), 1, size_t(detail.size()), stderr);
        std::fputc('\n', stderr);
    }
    std::fflush(stderr);
    // abort rather than exit, so the fuzzer treats the finding as a crash and keeps the input.
    std::abort();
}

bool budgetsEnabled()
{
    // Read once; only the exact value "1" turns budgets on.
    static const bool on = qgetenv("VELMORAND_FUZZ_BUDGETS") == "1";
    return on;
}

void withinBudget(const char *what, double budgetMs, const std::function<void()> &call)
{
    withinBudget(what, [&] {
        call();
        return budgetMs;
    });
}

void withinBudget(const char *what, const std::function<double()> &call)
{
    if (!budgetsEnabled()) {
        call();
        return;
    }
    double ms = 0;
    double budgetMs = 0;
    // At most two timed runs. With a 50 ms budget, a 70 ms run followed by a 40 ms run passes; 70
    // then 60 fails and reports 60 ms with the budget the last run returned.
    for (int attempt = 0; attempt < 2; ++attempt) {
        QElapsedTimer timer;
        timer.start();
        budgetMs = call();
        ms = double(timer.nsecsElapsed()) / 1e6;
        if (ms <= budgetMs)
            return;
    }
    fail("too slow",
         QByteArray(what) + ": " + QByteArray::number(ms, 'f', 1) + " ms, budget "
                 + QByteArray::number(budgetMs, 'f', 1) + " ms");
}

unsigned Input::below(unsigned bound)
{
    if (bound == 0)
        return 0;
    // Bounds up to 256 use one byte. Larger bounds join two bytes high byte first, so the value is
    // at most 65535 before the modulo: bound 1000 with bytes 0x03,0xE9 gives 1001 % 1000 = 1.
    unsigned value = byte();
    if (bound > 256)
        value = (value << 8) | byte();
    return value % bound;
}

QByteArray Input::until(char stop)
{
    const size_t start = m_pos;
    while (m_pos < m_size && char(m_data[m_pos]) != stop)
        ++m_pos;
    QByteArray bytes(reinterpret_cast<const char *>(m_data + start), qsizetype(m_pos - start));
    // The stop byte is consumed but left out of the result; at the end there is none to consume.
    if (m_pos < m_size)
        ++m_pos; // the stop byte
    return bytes;
}

QByteArray Input::take(size_t n)
{
    // Clamped so a read past the end gives fewer bytes or none, never out-of-range memory.
    n = std::min(n, remaining());
    QByteArray bytes(reinterpret_cast<const char *>(m_data + m_pos), qsizetype(n));
    m_pos += n;
    return bytes;
}

} // namespace fuzz

void fuzz::checkCursorAndSelection(const TextModel &m, const QByteArray &when, bool cursorInLine)
{
    check(m.lineCount() >= 1, "a text without lines", when);
    check(m.cursorLine >= 0 && m.cursorLine < m.lineCount() && m.cursorCol >= 0
                  && (!cursorInLine || m.cursorCol <= m.lineLength(m.cursorLine)),
          "the cursor left the text",
          when + ": cursor " + QByteArray::number(m.cursorLine) + ","
                  + QByteArray::number(m.cursorCol) + " of " + QByteArray::number(m.lineCount())
                  + " lines");
    // Selection ends are checked only by line; their columns are not checked.
    if (m.hasSelection)
        check(m.anchorLine >= 0 && m.anchorLine < m.lineCount() && m.headLine >= 0
                      && m.headLine < m.lineCount(),
              "the selection left the text", when);
}
