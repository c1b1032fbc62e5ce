#include "apply/LineDiff.h"

#include <QHash>
#include <algorithm>
#include <unordered_map>
#include <vector>

namespace {
using LineId = quint32;

std::vector<QStringView> splitLines(QStringView text)
{
    std::vector<QStringView> lines;
    qsizetype start = 0;
    while (start < text.size()) {
        const qsizetype end = text.indexOf(QLatin1Char('\n'), start);
        const qsizetype next = end < 0 ? text.size() : end + 1;
        lines.push_back(text.sliced(start, next - start));
        start = next;
    }
    return lines;
}

enum class Step : quint8 { equal, remove, insert };

class Differ
{
public:
    Differ(const std::vector<LineId> &a, const std::vector<LineId> &b) : m_a(a), m_b(b) {}

    std::vector<Step> run()
    {
        diffRange(0, qsizetype(m_a.size()), 0, qsizetype(m_b.size()));
        return std::move(m_steps);
    }

private:
    // A stretch without anchors is matched by a table of at most this many cells; past it the
    // stretch is shown replaced, as the character diff would, but only that stretch.
    static constexpr qsizetype maxCells = 4'000'000;

    void add(Step step, qsizetype count) { m_steps.insert(m_steps.end(), size_t(count), step); }

    void diffRange(qsizetype a0, qsizetype a1, qsizetype b0, qsizetype b1)
    {
        qsizetype prefix = 0;
        while (a0 + prefix < a1 && b0 + prefix < b1 && m_a[size_t(a0 + prefix)] == m_b[size_t(b0 + prefix)])
            ++prefix;
        add(Step::equal, prefix);
        a0 += prefix;
        b0 += prefix;
        qsizetype suffix = 0;
        while (a0 < a1 - suffix && b0 < b1 - suffix && m_a[size_t(a1 - suffix - 1)] == m_b[size_t(b1 - suffix - 1)])
            ++suffix;
        a1 -= suffix;
        b1 -= suffix;

        if (a0 == a1 || b0 == b1) {
            add(Step::remove, a1 - a0);
            add(Step::insert, b1 - b0);
        } else if (!anchored(a0, a1, b0, b1)) {
            common(a0, a1, b0, b1);
        }
        add(Step::equal, suffix);
    }

    // Splits the stretch at the longest run of lines that occur once on each side, in order.
    bool anchored(qsizetype a0, qsizetype a1, qsizetype b0, qsizetype b1)
    {
        struct Count
        {
            int inA = 0, inB = 0;
            qsizetype atA = 0, atB = 0;
        };
        std::unordered_map<LineId, Count> counts;
        counts.reserve(size_t(a1 - a0));
        for (qsizetype i = a0; i < a1; ++i) {
            Count &c = counts[m_a[size_t(i)]];
            ++c.inA;
            c.atA = i;
        }
        for (qsizetype j = b0; j < b1; ++j) {
            const auto it = counts.find(m_b[size_t(j)]);
            if (it != counts.end()) {
                ++it->second.inB;
                it->second.atB = j;
            }
        }
        std::vector<std::pair<qsizetype, qsizetype>> unique; // (in a, in b), in a's order
        for (qsizetype i = a0; i < a1; ++i) {
            const Count &c = counts[m_a[size_t(i)]];
            if (c.inA == 1 && c.inB == 1)
                unique.emplace_back(i, c.atB);
        }
        if (unique.empty())
            return false;

        // Longest increasing run of b positions (patience sorting with back links).
        std::vector<size_t> tails, back(unique.size());
        for (size_t k = 0; k < unique.size(); ++k) {
            const auto pos = std::lower_bound(tails.begin(), tails.end(), unique[k].second,
                                              [&](size_t t, qsizetype b) { return unique[t].second < b; });
            back[k] = pos == tails.begin() ? size_t(-1) : *(pos - 1);
            if (pos == tails.end())
                tails.push_back(k);
            else
                *pos = k;
        }
        std::vector<std::pair<qsizetype, qsizetype>> anchors;
        for (size_t k = tails.back(); k != size_t(-1); k = back[k])
            anchors.push_back(unique[k]);
        std::reverse(anchors.begin(), anchors.end());

        qsizetype a = a0, b = b0;
        for (const auto &[ai, bj] : anchors) {
            diffRange(a, ai, b, bj);
            add(Step::equal, 1);
            a = ai + 1;
            b = bj + 1;
        }
        diffRange(a, a1, b, b1);
        return true;
    }

    // Longest common subsequence by table: exact, and kept small by the bound on its size.
    void common(qsizetype a0, qsizetype a1, qsizetype b0, qsizetype b1)
    {
        const qsizetype n = a1 - a0, m = b1 - b0;
        if (n * m > maxCells) {
            add(Step::remove, n);
            add(Step::insert, m);
            return;
        }
        // after[i][j]: the longest common run of a[i..] and b[j..].
        const qsizetype width = m + 1;
        std::vector<int> after(size_t((n + 1) * width), 0);
        for (qsizetype i = n - 1; i >= 0; --i) {
            for (qsizetype j = m - 1; j >= 0; --j) {
                after[size_t(i * width + j)] =
                    m_a[size_t(a0 + i)] == m_b[size_t(b0 + j)]
                        ? after[size_t((i + 1) * width + j + 1)] + 1
                        : std::max(after[size_t((i + 1) * width + j)], after[size_t(i * width + j + 1)]);
            }
        }
        qsizetype i = 0, j = 0;
        while (i < n && j < m) {
            if (m_a[size_t(a0 + i)] == m_b[size_t(b0 + j)]) {
                add(Step::equal, 1);
                ++i;
                ++j;
            } else if (after[size_t((i + 1) * width + j)] >= after[size_t(i * width + j + 1)]) {
                add(Step::remove, 1);
                ++i;
            } else {
                add(Step::insert, 1);
                ++j;
            }
        }
        add(Step::remove, n - i);
        add(Step::insert, m - j);
    }

    const std::vector<LineId> &m_a;
    const std::vector<LineId> &m_b;
    std::vector<Step> m_steps;
};
} // namespace

Diffs LineDiff::diff(QStringView oldText, QStringView newText)
{
    const std::vector<QStringView> oldLines = splitLines(oldText);
    const std::vector<QStringView> newLines = splitLines(newText);
    QHash<QStringView, LineId> ids;
    ids.reserve(qsizetype(oldLines.size()));
    auto number = [&ids](const std::vector<QStringView> &lines) {
        std::vector<LineId> numbered;
        numbered.reserve(lines.size());
        for (QStringView line : lines) {
            auto it = ids.constFind(line);
            if (it == ids.cend())
                it = ids.insert(line, LineId(ids.size()));
            numbered.push_back(it.value());
        }
        return numbered;
    };
    const std::vector<LineId> a = number(oldLines);
    const std::vector<LineId> b = number(newLines);
    const std::vector<Step> steps = Differ(a, b).run();

    // Runs of steps become entries: each equal run one entry, each changed run one deletion of
    // its old lines and one insertion of its new lines.
    Diffs diffs;
    auto offsetOf = [](const std::vector<QStringView> &lines, QStringView text, size_t index) {
        return index < lines.size() ? lines[index].data() - text.data() : text.size();
    };
    size_t i = 0, j = 0, s = 0;
    while (s < steps.size()) {
        if (steps[s] == Step::equal) {
            const size_t i0 = i;
            for (; s < steps.size() && steps[s] == Step::equal; ++s, ++i, ++j) {
            }
            const qsizetype from = offsetOf(oldLines, oldText, i0);
            diffs.append(Diff{DIFF_EQUAL, oldText.sliced(from, offsetOf(oldLines, oldText, i) - from).toString()});
            continue;
        }
        const size_t i0 = i, j0 = j;
        for (; s < steps.size() && steps[s] != Step::equal; ++s)
            steps[s] == Step::remove ? ++i : ++j;
        if (i > i0) {
            const qsizetype from = offsetOf(oldLines, oldText, i0);
            diffs.append(Diff{DIFF_DELETE, oldText.sliced(from, offsetOf(oldLines, oldText, i) - from).toString()});
        }
        if (j > j0) {
            const qsizetype from = offsetOf(newLines, newText, j0);
            diffs.append(Diff{DIFF_INSERT, newText.sliced(from, offsetOf(newLines, newText, j) - from).toString()});
        }
    }
    return diffs;
}
