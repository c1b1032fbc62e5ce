#include "browser/BrowserTabModel.h"

#include "browser/AiPlatforms.h"
#include "browser/DefaultUrlStore.h"
#include "browser/FavouritesStore.h"
#include "browser/PinnedTabsStore.h"
#include "common/LogCategories.h"

#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>

BrowserTabModel::BrowserTabModel(FavouritesStore &favourites, StartUp startUp, QObject *parent)
    : QObject(parent), m_favourites(favourites), m_startUp(std::move(startUp))
{
}

QList<int> BrowserTabModel::tabIds() const
{
    QList<int> ids;
    for (const BrowserTab &tab : m_tabs)
        ids.append(tab.id);
    return ids;
}

int BrowserTabModel::indexOf(int id) const
{
    for (qsizetype i = 0; i < m_tabs.size(); ++i) {
        if (m_tabs.at(i).id == id)
            return int(i);
    }
    return -1;
}

void BrowserTabModel::initBrowser()
{
    m_favourites.setFavouriteUrls(FavouritesStore::loadFavourites());
    PinnedTabsStore::loadPinnedTabs();
    if (m_startUp.startDriveWatcher)
        m_startUp.startDriveWatcher();
    if (!m_startUp.fetchPageScript) {
        finishStartUp();
        return;
    }
    // The hook may answer late or twice; only the first answer counts.
    auto finished = std::make_shared<bool>(false);
    m_startUp.fetchPageScript(this, [this, finished] {
        if (*finished)
            return;
        *finished = true;
        QTimer::singleShot(0, this, [this] { finishStartUp(); });
    });
}

void BrowserTabModel::finishStartUp()
{
    if (m_startUp.startPageScriptRefresh)
        m_startUp.startPageScriptRefresh(this);
    m_isLoading = false;
    emit loadingChanged();

    const QList<PinnedTab> pinned = PinnedTabsStore::pinnedTabs();
    if (pinned.isEmpty()) {
        addTab();
        m_currentTabId = m_tabs.constFirst().id;
    } else {
        m_currentTabId = pinned.constFirst().id;
        m_pendingPinned = pinned;
        m_restoringPinned = true;
        addPendingPinnedTabs();
    }
    emit currentTabChanged(m_currentTabId);
    QTimer::singleShot(0, this, [this] {
        if (!m_tabs.isEmpty())
            selectTab(m_tabs.constFirst().id);
    });
    if (m_pendingPinned.isEmpty())
        scheduleSpare();
}

void BrowserTabModel::addPendingPinnedTabs()
{
    if (m_pinnedWaitWhile && m_pinnedWaitWhile()) {
        QTimer::singleShot(0, this, &BrowserTabModel::addPendingPinnedTabs);
        return;
    }
    QElapsedTimer turn;
    turn.start();
    while (!m_pendingPinned.isEmpty()) {
        const PinnedTab record = m_pendingPinned.takeFirst();
        // Unpinned meanwhile ("Close All Pinned Tabs"), or already open.
        if (!PinnedTabsStore::isPinnedTab(record.id) || indexOf(record.id) >= 0)
            continue;
        AddOptions options;
        options.id = record.id;
        options.url = record.url;
        options.label = record.label;
        options.pinned = record.pinned;
        addTab(options);
        // A tab the user opened meanwhile stays after the pinned ones.
        movePinnedTabsFirst(record.id);
        if (turn.elapsed() >= m_pinnedSliceMs)
            break;
    }
    if (!m_pendingPinned.isEmpty()) {
        QTimer::singleShot(0, this, &BrowserTabModel::addPendingPinnedTabs);
        return;
    }
    addTab();
    m_restoringPinned = false;
    scheduleSpare();
}

int BrowserTabModel::largestIdInUse() const
{
    int id = 0;
    for (const BrowserTab &tab : m_tabs)
        id = std::max(id, tab.id);
    for (const PinnedTab &pinned : m_pendingPinned)
        id = std::max(id, pinned.id);
    return id;
}

QList<int> BrowserTabModel::pinnedOrder() const
{
    QList<int> ids = tabIds();
    for (const PinnedTab &pinned : m_pendingPinned)
        ids.append(pinned.id);
    return ids;
}

TabHeaderState BrowserTabModel::newHeader(const BrowserTab &tab, bool isActive) const
{
    TabHeaderState header;
    header.url = tab.initialUrl;
    header.isActive = isActive;
    header.pinned = tab.pinned;
    header.label = tab.label;
    return header;
}

void BrowserTabModel::scheduleSpare()
{
    QTimer::singleShot(m_spareDelayMs, this, [this] { prepareSpareTab(); });
}

int BrowserTabModel::addTab()
{
    return addTab(AddOptions());
}

int BrowserTabModel::addTab(const AddOptions &options)
{
    const bool showStartPage =
        options.forceStartPage || m_tabs.isEmpty() || !DefaultUrlStore::userDefaultUrl().has_value();

    if (m_spareTab && !options.url && options.label.isEmpty() && !options.pinned && !options.id &&
        m_spareShowsStartPage == showStartPage) {
        const BrowserTab spare = *m_spareTab;
        m_spareTab.reset();
        m_spareShowsStartPage.reset();
        m_tabs.append(spare);
        emit tabOpened(spare.id);
        scheduleSpare();
        return spare.id;
    }

    int id = 0;
    if (options.id) {
        id = *options.id;
    } else {
        id = largestIdInUse();
        if (m_spareTab)
            id = std::max(id, m_spareTab->id);
        ++id;
    }
    const BrowserTab tab{id, showStartPage, options.url.value_or(QString()), options.pinned, options.label};
    m_headers.insert(id, newHeader(tab, m_currentTabId == id));
    m_tabs.append(tab);
    emit tabOpened(id);
    scheduleSpare();
    return id;
}

void BrowserTabModel::openNewTab(bool forceStartPage, const std::optional<QString> &url)
{
    AddOptions options;
    options.forceStartPage = forceStartPage;
    options.url = url;
    addTab(options);
    QTimer::singleShot(0, this, [this] {
        if (!m_tabs.isEmpty())
            selectTab(m_tabs.constLast().id);
    });
}

void BrowserTabModel::selectTab(int id)
{
    qCDebug(lcBrowser).noquote() << QStringLiteral("on tap id ") + QString::number(id);
    for (const BrowserTab &tab : m_tabs) {
        if (tab.id == id)
            continue;
        auto it = m_headers.find(tab.id);
        if (it != m_headers.end() && it->isActive) {
            it->isActive = false;
            emit headerChanged(tab.id);
        }
    }
    if (TabHeaderState *header = openTabHeaderState(id)) {
        header->isActive = true;
        if (header->answeringStatus == AnsweringStatus::answered)
            header->answeringStatus = AnsweringStatus::idle;
        emit headerChanged(id);
    }
    m_currentTabId = id;
    emit currentTabChanged(id);
}

void BrowserTabModel::closeTab(int id)
{
    const int i = indexOf(id);
    if (i < 0)
        return;
    m_tabs.removeAt(i);
    m_headers.remove(id);
    emit tabClosed(id);
    if (!m_tabs.isEmpty())
        selectTab(m_tabs.at(i > 0 ? i - 1 : 0).id);
    else
        openNewTab(true);
    if (PinnedTabsStore::isPinnedTab(id))
        PinnedTabsStore::unpinTab(id);
}

void BrowserTabModel::closeOtherTabs(int id, bool pinned)
{
    if (m_tabs.size() <= 1)
        return;
    QList<int> closing;
    for (const BrowserTab &tab : m_tabs) {
        if (tab.id != id && PinnedTabsStore::isPinnedTab(tab.id) == pinned)
            closing.append(tab.id);
    }
    for (int closed : closing) {
        m_tabs.removeAt(indexOf(closed));
        m_headers.remove(closed);
        emit tabClosed(closed);
    }
    if (pinned)
        PinnedTabsStore::unpinAllExcept(id);
    selectTab(id);
}

void BrowserTabModel::prepareSpareTab()
{
    // The end of the start schedules it again.
    if (!m_pendingPinned.isEmpty())
        return;
    const bool flag = m_tabs.isEmpty() || !DefaultUrlStore::userDefaultUrl().has_value();
    if (m_spareTab && m_spareShowsStartPage == flag)
        return;
    dropSpare();
    const int id = largestIdInUse() + 1;
    const BrowserTab spare{id, flag, QString(), false, QString()};
    m_headers.insert(id, newHeader(spare, false));
    m_spareTab = spare;
    m_spareShowsStartPage = flag;
    emit spareCreated(id);
}

void BrowserTabModel::dropSpare()
{
    if (!m_spareTab)
        return;
    const int dropped = m_spareTab->id;
    m_spareTab.reset();
    m_spareShowsStartPage.reset();
    m_headers.remove(dropped);
    emit spareDropped(dropped);
}

void BrowserTabModel::renewSpareTab()
{
    dropSpare();
    prepareSpareTab();
}

void BrowserTabModel::putPinnedTabsFirst()
{
    std::stable_partition(m_tabs.begin(), m_tabs.end(),
                          [](const BrowserTab &tab) { return PinnedTabsStore::isPinnedTab(tab.id); });
    PinnedTabsStore::reorderPinnedTabs(pinnedOrder());
}

void BrowserTabModel::reorderTabs(int oldPos, int newPos)
{
    const int count = int(m_tabs.size());
    if (newPos > count)
        newPos = count;
    if (oldPos < newPos)
        newPos -= 1;
    if (oldPos < 0 || oldPos >= count || newPos < 0)
        return;
    m_tabs.move(oldPos, newPos);
    putPinnedTabsFirst();
    emit tabsReordered();
}

void BrowserTabModel::movePinnedTabsFirst(int id)
{
    const int i = indexOf(id);
    if (i < 0)
        return;
    int k = 0;
    for (const BrowserTab &tab : m_tabs) {
        if (tab.id != id && PinnedTabsStore::isPinnedTab(tab.id))
            ++k;
    }
    if (i == k)
        return;
    m_tabs.move(i, k);
    PinnedTabsStore::reorderPinnedTabs(pinnedOrder());
    emit tabsReordered();
}

void BrowserTabModel::pinTab(int id, const QString &url)
{
    TabHeaderState *header = openTabHeaderState(id);
    if (!header)
        return;
    header->pinned = true;
    emit headerChanged(id);
    PinnedTabsStore::pinTab(id, url, header->label);
    movePinnedTabsFirst(id);
}

void BrowserTabModel::unpinTab(int id)
{
    PinnedTabsStore::unpinTab(id);
    if (TabHeaderState *header = openTabHeaderState(id)) {
        header->pinned = false;
        header->label.clear();
        emit headerChanged(id);
    }
}

void BrowserTabModel::saveTabLabel(int id, const QString &text)
{
    const QString label = text.trimmed();
    if (label.isEmpty())
        return;
    for (const PinnedTab &record : PinnedTabsStore::pinnedTabs()) {
        if (record.id == id) {
            PinnedTabsStore::updatePinnedTab(id, record.withLabel(label));
            break;
        }
    }
    if (TabHeaderState *header = tabHeaderStateById(id)) {
        header->label = label;
        emit headerChanged(id);
    }
}

TabHeaderState *BrowserTabModel::tabHeaderStateById(int id)
{
    if (indexOf(id) < 0 && !(m_spareTab && m_spareTab->id == id))
        return nullptr;
    auto it = m_headers.find(id);
    return it == m_headers.end() ? nullptr : &*it;
}

TabHeaderState *BrowserTabModel::openTabHeaderState(int id)
{
    if (indexOf(id) < 0)
        return nullptr;
    auto it = m_headers.find(id);
    return it == m_headers.end() ? nullptr : &*it;
}

void BrowserTabModel::setPageTitle(int id, const QString &title)
{
    if (TabHeaderState *header = openTabHeaderState(id)) {
        header->title = title;
        emit headerChanged(id);
    }
}

void BrowserTabModel::updateTabHeaderUrl(int id, const std::optional<QString> &faviconUrl, const QString &pageUrl)
{
    TabHeaderState *header = tabHeaderStateById(id);
    if (!header)
        return;
    header->url = pageUrl;
    header->faviconUrl = AiPlatforms::isAiServiceUrl(pageUrl) ? std::nullopt : faviconUrl;
    header->loadedFaviconUrl.reset();
    header->isLoadingFavicon = false;
    emit headerChanged(id);
}
