#include "textview/linechanges.h"

#include <cstddef>

namespace {

// Beyond this many runs the edits are too scattered to be worth following:
// each edit walks the runs.
const size_t runLimit = 4096;

} // namespace

void LineChanges::mark(int lineCount)
{
    m_runs.clear();
    m_runs.push_back({lineCount, 0});
    m_known = true;
}

void LineChanges::forget()
{
    m_known = false;
    m_runs.clear();
    m_runs.shrink_to_fit();
}

void LineChanges::replace(int line, int removed, int added)
{
    if (!m_known)
        return;
    std::vector<Run> result;
    result.reserve(m_runs.size() + 2);
    auto add = [&result](int count, int markedStart) {
        if (count <= 0)
            return;
        if (!result.empty()) {
            Run &last = result.back();
            // Neighbouring runs of changed lines, or of lines that stood
            // together at the mark, become one.
            if (last.markedStart < 0 && markedStart < 0) {
                last.count += count;
                return;
            }
            if (last.markedStart >= 0 && markedStart == last.markedStart + last.count) {
                last.count += count;
                return;
            }
        }
        result.push_back({count, markedStart});
    };
    // Lines before `line` stay; `removed` lines from there go; the rest stays.
    int start = 0;
    bool placed = false;
    for (const Run &run : m_runs) {
        const int end = start + run.count;
        auto piece = [&](int from, int to) {
            add(to - from, run.markedStart < 0 ? -1 : run.markedStart + (from - start));
        };
        if (!placed && end > line) {
            piece(start, line);
            add(added, -1);
            placed = true;
        } else if (!placed) {
            piece(start, end);
            start = end;
            continue;
        }
        const int from = start < line + removed ? line + removed : start;
        if (from < end)
            piece(from < start ? start : from, end);
        start = end;
    }
    // An insertion after the last line.
    if (!placed)
        add(added, -1);
    m_runs = std::move(result);
    if (m_runs.size() > runLimit)
        forget();
}
