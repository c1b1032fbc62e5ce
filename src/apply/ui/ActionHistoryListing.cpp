#include "apply/ui/ActionHistoryListing.h"

#include "common/PathRules.h"

#include <QSet>

bool ActionHistoryListing::isDisplayable(const CodeBlockInfo &change)
{
    return !change.filePath.isEmpty() && !change.diffInfo.diffNumber.isEmpty();
}

bool ActionHistoryListing::hasDisplayableChange(const ActionBlock &entry)
{
    for (const CodeBlockInfoPtr &change : entry.codeBlockInfos) {
        if (change && isDisplayable(*change))
            return true;
    }
    return false;
}

QList<qsizetype> ActionHistoryListing::matchingEntries(const QList<ActionBlock> &history, const QString &searchText)
{
    const QString needle = searchText.toLower();
    QList<qsizetype> matches;
    for (qsizetype i = history.size() - 1; i >= 0; --i) {
        const ActionBlock &entry = history[i];
        if (!needle.isEmpty()) {
            bool found = entry.prompt.toLower().contains(needle);
            for (qsizetype c = 0; !found && c < entry.codeBlockInfos.size(); ++c) {
                const CodeBlockInfoPtr &change = entry.codeBlockInfos[c];
                found = change && change->filePath.toLower().contains(needle);
            }
            if (!found)
                continue;
        }
        if (hasDisplayableChange(entry))
            matches.append(i);
    }
    return matches;
}

QList<CodeBlockInfoPtr> ActionHistoryListing::displayableChanges(const ActionBlock &entry)
{
    QList<CodeBlockInfoPtr> changes;
    for (const CodeBlockInfoPtr &change : entry.codeBlockInfos) {
        if (change && isDisplayable(*change))
            changes.append(change);
    }
    return changes;
}

QList<CodeBlockInfoPtr> ActionHistoryListing::cardRows(const ActionBlock &entry)
{
    QList<CodeBlockInfoPtr> rows;
    QSet<QString> seen;
    // Walk backwards so the last change of each path wins, then restore the order.
    for (qsizetype i = entry.codeBlockInfos.size() - 1; i >= 0; --i) {
        const CodeBlockInfoPtr &change = entry.codeBlockInfos[i];
        if (!change || !isDisplayable(*change) || seen.contains(change->filePath))
            continue;
        seen.insert(change->filePath);
        rows.prepend(change);
    }
    return rows;
}

namespace {
QString lastParts(const QStringList &parts, qsizetype k)
{
    return parts.mid(parts.size() - k).join(QLatin1Char('/'));
}
} // namespace

QString ActionHistoryListing::shortestUniquePathSuffix(const CodeBlockInfo &change, const QList<CodeBlockInfoPtr> &rows)
{
    const QStringList parts = PathRules::split(change.filePath);
    if (parts.isEmpty())
        return change.filePath;
    QList<QStringList> others;
    for (const CodeBlockInfoPtr &row : rows) {
        if (row && row->filePath != change.filePath)
            others.append(PathRules::split(row->filePath));
    }
    for (qsizetype k = 1; k <= parts.size(); ++k) {
        const QString candidate = lastParts(parts, k);
        bool shared = false;
        for (const QStringList &other : std::as_const(others)) {
            if (other.size() >= k && lastParts(other, k) == candidate) {
                shared = true;
                break;
            }
        }
        if (!shared)
            return candidate;
    }
    return change.filePath;
}

std::optional<qint64> ActionHistoryListing::daysAgo(const QDateTime &time, const QDate &today)
{
    // Counted in calendar dates: a day of 23 or 25 hours still counts as one.
    const qint64 days = time.date().daysTo(today);
    if (days <= 0)
        return std::nullopt;
    return days;
}

std::pair<int, int> ActionHistoryListing::diffCounts(const DiffInfo &info)
{
    const QList<int> counts = info.diffNumber.isEmpty() ? countDiffs(info.diffs) : info.diffNumber;
    return {counts.first(), counts.last()};
}
