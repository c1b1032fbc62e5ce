/*
 * Decides which history entries and changes the panel lists, and builds their labels, all as
 * static functions over plain values. Searches walk the history from its last entry back, so
 * results come newest first and carry each entry's index into the history. searchItems copies
 * prompts and paths so that matchingItems can run off the UI thread, and searchIsLong decides
 * whether that is needed. Card rows keep one change per path, and shortestUniquePathSuffixes and
 * rowNameLabels turn their paths into labels short enough to read and to name controls by, while
 * each stays distinct.
 */
#include "apply/ui/ActionHistoryListing.h"

#include "common/PathRules.h"

#include <QHash>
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

namespace {
// Up to this many characters of prompts a search runs where it is asked for.
constexpr qsizetype kSearchHereChars = 256 * 1024;

bool holds(const QString &text, const QString &needle)
{
    // No lower-cased copy of a prompt that may hold whole files.
    return text.contains(needle, Qt::CaseInsensitive);
}
} // namespace

QList<qsizetype> ActionHistoryListing::matchingEntries(const QList<ActionBlock> &history, const QString &searchText)
{
    QList<qsizetype> matches;
    for (qsizetype i = history.size() - 1; i >= 0; --i) {
        const ActionBlock &entry = history[i];
        // An empty search skips matching, so every entry with a displayable change is kept.
        if (!searchText.isEmpty()) {
            bool found = holds(entry.prompt, searchText);
            for (qsizetype c = 0; !found && c < entry.codeBlockInfos.size(); ++c) {
                const CodeBlockInfoPtr &change = entry.codeBlockInfos[c];
                // A null change never matches; the loop stops at the first path that does.
                found = change && holds(change->filePath, searchText);
            }
            if (!found)
                continue;
        }
        if (hasDisplayableChange(entry))
            matches.append(i);
    }
    return matches;
}

QList<ActionHistoryListing::SearchItem> ActionHistoryListing::searchItems(const QList<ActionBlock> &history)
{
    QList<SearchItem> items;
    for (qsizetype i = history.size() - 1; i >= 0; --i) {
        const ActionBlock &entry = history[i];
        if (!hasDisplayableChange(entry))
            continue;
        // The paths of every non-null change are copied, displayable or not, as matchingEntries
        // also searches them.
        SearchItem item{i, entry.prompt, {}};
        item.paths.reserve(entry.codeBlockInfos.size());
        for (const CodeBlockInfoPtr &change : entry.codeBlockInfos) {
            if (change)
                item.paths.append(change->filePath);
        }
        items.append(std::move(item));
    }
    return items;
}

QList<qsizetype> ActionHistoryListing::matchingItems(const QList<SearchItem> &items, const QString &searchText)
{
    QList<qsizetype> matches;
    for (const SearchItem &item : items) {
        bool found = holds(item.prompt, searchText);
        for (qsizetype c = 0; !found && c < item.paths.size(); ++c)
            found = holds(item.paths[c], searchText);
        if (found)
            matches.append(item.index);
    }
    return matches;
}

bool ActionHistoryListing::searchIsLong(const QList<ActionBlock> &history)
{
    qsizetype chars = 0;
    for (const ActionBlock &entry : history) {
        chars += entry.prompt.size();
        // Stops at the first entry that takes the total past the limit, so a huge history costs no
        // more than that.
        if (chars > kSearchHereChars)
            return true;
    }
    return false;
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

QStringList ActionHistoryListing::shortestUniquePathSuffixes(const QStringList &paths)
{
    // A path that never becomes unique keeps its whole text as its label, as does one that splits
    // into no parts.
    QStringList labels = paths;
    QList<QStringList> parts;
    parts.reserve(paths.size());
    qsizetype depth = 0;
    for (const QString &path : paths) {
        parts.append(PathRules::split(path));
        depth = std::max(depth, parts.last().size());
    }
    // Rows still looking for their label; a path listed twice counts once.
    QList<qsizetype> open;
    for (qsizetype i = 0; i < paths.size(); ++i) {
        if (!parts[i].isEmpty())
            open.append(i);
    }
    const auto suffix = [&parts](qsizetype i, qsizetype k) {
        return parts[i].mid(parts[i].size() - k).join(QLatin1Char('/'));
    };
    for (qsizetype k = 1; k <= depth && !open.isEmpty(); ++k) {
        // Which paths end with each k-part suffix: one path alone makes it unique.
        QHash<QString, QString> owner; // suffix -> the one path, or "" once a second one has it
        for (qsizetype i = 0; i < paths.size(); ++i) {
            if (parts[i].size() < k)
                continue;
            const QString &path = paths[i];
            // The same path listed twice does not clear its own suffix, since only a different
            // path sharing it does.
            auto it = owner.find(suffix(i, k));
            if (it == owner.end())
                owner.insert(suffix(i, k), path);
            else if (*it != path)
                it->clear();
        }
        QList<qsizetype> still;
        for (const qsizetype i : std::as_const(open)) {
            const QString candidate = suffix(i, k);
            // For "src/a/x.h", "lib/a/x.h" and "src/b.cpp": at k=1 "b.cpp" is settled, at k=2
            // "a/x.h" is still shared, and at k=3 both others take their whole path.
            if (!owner.value(candidate).isEmpty())
                labels[i] = candidate;
            else if (k < parts[i].size())
                still.append(i);
        }
        open = std::move(still);
    }
    return labels;
}

QStringList ActionHistoryListing::rowNameLabels(const QStringList &labels)
{
    const auto cut = [](const QString &label, qsizetype room) -> QString {
        // Only the first 240 characters are read, and runs of whitespace fold to single spaces.
        const QString flat = label.left(8 * nameChars).simplified();
        if (flat.size() <= room)
            return flat;
        // A label is a path's end: its first part is what no other row shares.
        const qsizetype first = flat.indexOf(QLatin1Char('/')), last = flat.lastIndexOf(QLatin1Char('/'));
        QString head;
        // With no slash, or one at the very start, there is no head and only the name part is
        // kept.
        if (first > 0) {
            head = flat.left(first);
            if (head.size() > 14)
                head = head.left(13) + QStringLiteral("…");
            head += last > first ? QStringLiteral("/…/") : QStringLiteral("/");
        }
        const QString name = flat.mid(last + 1);
        // When fewer than 4 characters would be left for the name, the head is dropped so the name
        // gets the whole room.
        if (room - head.size() < 4)
            head.clear();
        const qsizetype left = room - head.size();
        // With room 30, "verylongdirectoryname/sub/dir/file_with_a_long_name.cpp" gives the head
        // "verylongdirec…/…/" (17) and leaves 13 for "…ong_name.cpp".
        return head + (name.size() <= left ? name : QStringLiteral("…") + name.right(left - 1));
    };
    QStringList names;
    names.reserve(labels.size());
    QHash<QString, int> seen;
    for (const QString &label : labels) {
        names.append(cut(label, nameChars));
        ++seen[names.constLast()];
    }
    for (qsizetype i = 0; i < names.size(); ++i) {
        // Each clashing name gets its 1-based row number, and the label is cut shorter by that
        // suffix's length, so the result still fits nameChars.
        if (seen.value(names[i]) > 1) {
            const QString number = QStringLiteral(" (") + QString::number(i + 1) + QLatin1Char(')');
            names[i] = cut(labels[i], nameChars - number.size()) + number;
        }
    }
    return names;
}

std::optional<qint64> ActionHistoryListing::daysAgo(const QDateTime &time, const QDate &today)
{
    // Counted in calendar dates: a day of 23 or 25 hours still counts as one.
    const qint64 days = time.date().daysTo(today);
    // A date after today gives a negative count and is treated as today.
    if (days <= 0)
        return std::nullopt;
    return days;
}

std::pair<int, int> ActionHistoryListing::diffCounts(const DiffInfo &info)
{
    // The first count is taken as deleted and the last as inserted.
    const QList<int> counts = info.diffNumber.isEmpty() ? countDiffs(info.diffs) : info.diffNumber;
    return {counts.first(), counts.last()};
}
