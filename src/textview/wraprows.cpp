#include "textview/wraprows.h"

#include <QtGlobal>

#include <algorithm>

std::vector<int> wrapRowStarts(const QByteArray &displayForm, int rowWidth)
{
    const int r = qMax(1, rowWidth);
    const int n = int(displayForm.size());
    const char *e = displayForm.constData();
    std::vector<int> starts;
    int i = 0;
    while (i <= n) {
        const int s = i;
        if (n - s < r) {
            i = s + r; // the rest fits: the last row
        } else {
            int k = qMin(s + r, n - 1);
            while (k >= s && e[k] != ' ')
                --k;
            i = k >= s ? k + 1 : s + r;
        }
        starts.push_back(s);
    }
    return starts;
}

bool WrapRowList::setLineRows(int line, int extraRows, std::vector<int> rowStarts)
{
    auto at = std::lower_bound(records.begin(), records.end(), line,
                               [](const WrappedLine &e, int l) { return e.line < l; });
    if (at != records.end() && at->line == line) {
        const bool changed = at->extraRows != extraRows;
        at->extraRows = extraRows;
        at->rowStarts = std::move(rowStarts);
        return changed;
    }
    WrappedLine record;
    record.line = line;
    record.extraRows = extraRows;
    record.rowStarts = std::move(rowStarts);
    records.insert(at, std::move(record));
    return false;
}

const WrappedLine *WrapRowList::find(int line) const
{
    auto at = std::lower_bound(records.begin(), records.end(), line,
                               [](const WrappedLine &e, int l) { return e.line < l; });
    return at != records.end() && at->line == line ? &*at : nullptr;
}

int WrapRowList::extraRowsBefore(int line) const
{
    int sum = 0;
    for (const WrappedLine &e : records) {
        if (e.line >= line)
            break;
        sum += e.extraRows;
    }
    return sum;
}

void WrapRowList::rowToLine(int &row, int &column) const
{
    if (records.empty()) {
        column = 0;
        return;
    }
    int passed = 0; // extra rows of the records before
    for (size_t k = 0; k < records.size(); ++k) {
        const WrappedLine &e = records[k];
        // The lines between two records (those in view and those at the end
        // of the text) take one row each.
        if (k > 0 && row > records[k - 1].line + passed && row < e.line + passed) {
            row -= passed;
            column = 0;
            return;
        }
        if (e.line + passed + e.extraRows >= row || k + 1 == records.size()) {
            const int c = qBound(0, row - passed - e.line, e.extraRows);
            row = e.line;
            column = c < int(e.rowStarts.size()) ? e.rowStarts[size_t(c)] : 0;
            return;
        }
        passed += e.extraRows;
    }
}
