#include "browser/PinnedTabsStore.h"

#include "common/DataFolder.h"
#include "common/LogCategories.h"

#include <QFileInfo>
#include <QSet>

namespace {
// Set when the file on disk could not be read: the next write keeps a copy of it first.
bool s_fileWasUnreadable = false;

OrderedJson emptyFile()
{
    OrderedJson o = OrderedJson::object();
    o["pinnedTabs"] = OrderedJson::array();
    return o;
}

// Every record that reads whole; `loss` counts the others (none: the file is as the store writes
// it, or held nothing like a record).
QList<PinnedTab> parseFile(const JsonFile::ReadResult &read, bool *clean, std::optional<JsonFile::Loss> *loss)
{
    JsonFile::StoredList stored = JsonFile::storedList(read, "pinnedTabs", "id");
    QList<PinnedTab> out;
    QSet<int> seen;
    for (const OrderedJson &element : std::as_const(stored.records)) {
        const std::optional<PinnedTab> tab = PinnedTab::fromJson(element);
        if (!tab) {
            ++stored.loss->leftOut;
            stored.clean = false;
            continue;
        }
        // Tab ids start at 1 and are unique; such records cannot be reopened as tabs.
        if (tab->id < 1 || tab->id > PinnedTab::kMaxStoredId || seen.contains(tab->id))
            continue;
        seen.insert(tab->id);
        out.append(*tab);
    }
    *clean = stored.clean;
    *loss = stored.clean ? std::nullopt : stored.loss;
    return out;
}
} // namespace

QList<PinnedTab> &PinnedTabsStore::list()
{
    static QList<PinnedTab> s_list;
    return s_list;
}

const QList<PinnedTab> &PinnedTabsStore::pinnedTabs()
{
    return list();
}

QString PinnedTabsStore::pinnedTabsFile(QString *error)
{
    const QString path = appDataFile(QString::fromLatin1(kFileName), error);
    if (path.isEmpty())
        return path;
    if (!QFileInfo::exists(path) && !JsonFile::write(path, emptyFile()).succeeded(error))
        return QString();
    return path;
}

void PinnedTabsStore::loadPinnedTabs()
{
    QString error;
    const QString path = pinnedTabsFile(&error);
    if (path.isEmpty()) {
        qCWarning(lcBrowser).noquote() << QStringLiteral("Failed to load pinned tabs");
        list().clear();
        return;
    }
    s_fileWasUnreadable = false;
    const JsonFile::ReadResult read = JsonFile::read(path, JsonFile::kListBytes);
    bool clean = false;
    std::optional<JsonFile::Loss> loss;
    list() = parseFile(read, &clean, &loss);
    if (clean || read.status == JsonFile::Status::Missing || read.status == JsonFile::Status::Blank)
        return;
    // The file as it was is kept (and the user told where) before the records read from it
    // replace it; when it cannot be kept it is left alone, and so is every later write.
    QString kept;
    if (!JsonFile::keepUnreadableCopy(path, nullptr, loss).succeeded(&kept)) {
        qCWarning(lcBrowser).noquote() << QStringLiteral("Failed to load pinned tabs: ") + kept;
        s_fileWasUnreadable = true;
        return;
    }
    saveAndLog(QStringLiteral("Pinned tabs read in part saved"), QStringLiteral("Failed to save pinned tabs"));
}

bool PinnedTabsStore::savePinnedTabs(const QList<PinnedTab> &tabs, QString *error)
{
    const QString path = pinnedTabsFile(error);
    if (path.isEmpty())
        return false;
    OrderedJson records = OrderedJson::array();
    for (const PinnedTab &tab : tabs)
        records.push_back(tab.toJson());
    OrderedJson file = OrderedJson::object();
    file["pinnedTabs"] = records;
    return JsonFile::writeKeeping(path, file, &s_fileWasUnreadable).succeeded(error);
}

void PinnedTabsStore::saveAndLog(const QString &saved, const QString &failed)
{
    if (savePinnedTabs(list()))
        qCDebug(lcBrowser).noquote() << saved;
    else
        qCWarning(lcBrowser).noquote() << failed;
}

bool PinnedTabsStore::isPinnedTab(int id)
{
    for (const PinnedTab &tab : list()) {
        if (tab.id == id)
            return true;
    }
    return false;
}

void PinnedTabsStore::pinTab(int id, const QString &url, const QString &label)
{
    if (isPinnedTab(id))
        return;
    list().append(PinnedTab{id, url, label, true});
    saveAndLog(QStringLiteral("Tab pinned successfully"), QStringLiteral("Failed to pin tab"));
}

void PinnedTabsStore::unpinTab(int id)
{
    list().removeIf([id](const PinnedTab &tab) { return tab.id == id; });
    saveAndLog(QStringLiteral("Tab unpinned successfully"), QStringLiteral("Failed to unpin tab"));
}

void PinnedTabsStore::unpinAllExcept(int id)
{
    list().removeIf([id](const PinnedTab &tab) { return tab.id != id; });
    saveAndLog(QStringLiteral("All tabs unpinned except id: ") + QString::number(id),
               QStringLiteral("Failed to unpin tabs"));
}

void PinnedTabsStore::updatePinnedTab(int id, const PinnedTab &record)
{
    for (PinnedTab &tab : list()) {
        if (tab.id == id) {
            tab = record;
            saveAndLog(QStringLiteral("Tab updated successfully"), QStringLiteral("Failed to update tab"));
            return;
        }
    }
    qCDebug(lcBrowser).noquote() << QStringLiteral("Tab not found");
}

void PinnedTabsStore::reorderPinnedTabs(const QList<int> &ids)
{
    QList<PinnedTab> reordered;
    for (int id : ids) {
        for (const PinnedTab &tab : list()) {
            if (tab.id == id) {
                reordered.append(tab);
                break;
            }
        }
    }
    list() = reordered;
    saveAndLog(QStringLiteral("Pinned tabs reordered successfully"), QStringLiteral("Failed to reorder pinned tabs"));
}

void PinnedTabsStore::resetForTesting()
{
    list().clear();
    s_fileWasUnreadable = false;
}
