// Shared pieces of the fuzz targets: the application object the widgets need,
// a prompter that answers every question with its default, a private HOME, and
// the time budgets that turn slowness into a finding during a campaign.
#ifndef VELMORAND_FUZZ_FUZZSUPPORT_H
#define VELMORAND_FUZZ_FUZZSUPPORT_H

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <functional>

class TextModel;

namespace fuzz {

// Makes the QApplication (offscreen platform unless one is set) once, with
// HOME made private first.
void ensureApplication();

// Installs, once, a prompter that answers every box with its default button,
// every text question with "" and every chooser with a cancel.
void installQuietPrompter();

// A fresh temporary folder made HOME for the rest of the run; the same folder
// on every call. Ends with no "/".
QString privateHome();

// Removes everything inside the folder, keeping the folder.
void emptyFolder(const QString &path);

// Writes the bytes as the whole file; aborts when that fails (the target
// would test nothing).
void writeFileOrDie(const QString &path, const QByteArray &bytes);

// Stops the run with a message: the finding of a property check.
[[noreturn]] void fail(const char *what, const QByteArray &detail = QByteArray());
inline void check(bool ok, const char *what, const QByteArray &detail = QByteArray())
{
    if (!ok)
        fail(what, detail);
}

// Checks that the text has a line and that the cursor and the selection's ends
// stand on its lines (with cursorInLine, the cursor within its line too).
void checkCursorAndSelection(const TextModel &m, const QByteArray &when,
                             bool cursorInLine = false);

// True when time budgets are checked: during a campaign (VELMORAND_FUZZ_BUDGETS
// set to 1 by scripts/fuzz.sh), never while CTest replays the corpus, since
// speed is measured, not asserted, in tests.
bool budgetsEnabled();

// Runs the call and, when budgets are checked and it took longer than
// budgetMs, runs it once more (a busy machine gets a second chance) and stops
// the run when it is still too slow. The call must be repeatable: it gets its
// own fresh state. The budgets are for the instrumented fuzz build.
void withinBudget(const char *what, double budgetMs, const std::function<void()> &call);
// The same for a call whose fair time depends on the work it did, which only
// it knows: it returns its budget in ms.
void withinBudget(const char *what, const std::function<double()> &call);

// Reads the fuzzer's bytes front to back; past the end every read gives 0 or
// an empty result.
class Input
{
public:
    Input(const uint8_t *data, size_t size)
        : m_data(data)
        , m_size(size)
    { }
    bool atEnd() const { return m_pos >= m_size; }
    size_t remaining() const { return m_size - m_pos; }
    uint8_t byte() { return m_pos < m_size ? m_data[m_pos++] : 0; }
    // A number in 0..bound-1 (0 when bound is 0).
    unsigned below(unsigned bound);
    // Bytes up to (not including) the next byte equal to stop, or to the end.
    QByteArray until(char stop);
    // Up to n bytes.
    QByteArray take(size_t n);
    QByteArray rest() { return take(remaining()); }

private:
    const uint8_t *m_data;
    size_t m_size;
    size_t m_pos = 0;
};

} // namespace fuzz

#endif
