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

// Everything or nothing: one bad record makes the whole file unusable.
std::optional<QList<PinnedTab>> parseFile(const JsonFile::ReadResult &read)
{
    if (read.status != JsonFile::Status::Parsed || !read.json.is_object())
        return std::nullopt;
    const auto list = read.json.find("pinnedTabs");
    if (list == read.json.end() || !list->is_array())
        return std::nullopt;
    QList<PinnedTab> out;
    QSet<int> seen;
    for (const OrderedJson &element : *list) {
        const std::optional<PinnedTab> tab = PinnedTab::fromJson(element);
        if (!tab)
            return std::nullopt;
        // Tab ids start at 1 and are unique; such records cannot be reopened as tabs.
        if (tab->id < 1 || tab->id > PinnedTab::kMaxStoredId || seen.contains(tab->id))
            continue;
        seen.insert(tab->id);
        out.append(*tab);
    }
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
    const JsonFile::ReadResult read = JsonFile::read(path);
    const std::optional<QList<PinnedTab>> tabs = parseFile(read);
    s_fileWasUnreadable = !tabs && read.status != JsonFile::Status::Missing && read.status != JsonFile::Status::Blank;
    list() = tabs.value_or(QList<PinnedTab>());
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
