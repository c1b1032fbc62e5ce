#pragma once

#include "browser/BrowserTab.h"
#include "browser/PinnedTab.h"
#include "browser/TabHeaderState.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <functional>
#include <optional>

class FavouritesStore;

// The browser's tabs: their order, the current one, the spare tab built in advance, and each
// header's state. Ids are unique among the open tabs and the spare: a new tab gets 1 + the largest
// id in use, except pinned tabs, which are reopened with their stored ids. The view draws what the
// signals report; every delayed step is dropped when the model is gone.
class BrowserTabModel : public QObject
{
    Q_OBJECT
public:
    struct AddOptions
    {
        bool forceStartPage = false;
        std::optional<QString> url;
        bool pinned = false;
        std::optional<int> id;
        QString label;
    };

    // Start-up work other subsystems own; an empty one is skipped.
    struct StartUp
    {
        // Starts watching the project folders; not waited for.
        std::function<void()> startDriveWatcher;
        // Fetches the page script; must call `done` once (within 10 seconds), on the UI thread.
        // The first tabs wait for it so they get the script.
        std::function<void(QObject *context, std::function<void()> done)> fetchPageScript;
        // Starts the periodic page-script refresh; timers are parented to `owner`.
        std::function<void(QObject *owner)> startPageScriptRefresh;
    };

    BrowserTabModel(FavouritesStore &favourites, StartUp startUp, QObject *parent = nullptr);

    const QList<BrowserTab> &tabs() const { return m_tabs; }
    QList<int> tabIds() const;
    int currentTabId() const { return m_currentTabId; }
    bool isLoading() const { return m_isLoading; }
    // The start is still adding the stored pinned tabs (and the new tab after them).
    bool isRestoringPinnedTabs() const { return m_restoringPinned; }
    const std::optional<BrowserTab> &spareTab() const { return m_spareTab; }
    std::optional<bool> spareShowsStartPage() const { return m_spareShowsStartPage; }
    int indexOf(int id) const;

    // Start-up: favourites, pinned tabs, drive watcher, page script, then the first tabs; the
    // spare follows a moment later. The pinned tabs are added in short turns, so the window
    // answers while they come; then a new tab, then the spare. The view builds their pages in
    // turns of its own (BrowserTabManager).
    void initBrowser();

    // Appends a tab, taking over the spare when it fits; does not select it. Returns its id.
    int addTab(const AddOptions &options);
    int addTab();
    // Adds a tab and selects the last tab once the event loop turns.
    void openNewTab(bool forceStartPage = false, const std::optional<QString> &url = std::nullopt);
    void openStartPageTab() { openNewTab(true); }
    void selectTab(int id);
    void closeTab(int id);
    // Closes the other tabs of the same kind (pinned or not) as the given one.
    void closeOtherTabs(int id, bool pinned);
    void prepareSpareTab();
    // The default address changed: the spare is rebuilt for it.
    void renewSpareTab();

    // Moves the tab at `oldPos` before the tab that was at `newPos` (tabs().size() for the end),
    // then keeps pinned tabs first.
    void reorderTabs(int oldPos, int newPos);
    void movePinnedTabsFirst(int id);
    void pinTab(int id, const QString &url);
    void unpinTab(int id);
    // A trimmed, non-empty label replaces the header's and the pinned record's; blanks change nothing.
    void saveTabLabel(int id, const QString &text);

    // The header of the open tab with this id, else of the spare when its id matches.
    TabHeaderState *tabHeaderStateById(int id);
    // Open tabs only.
    TabHeaderState *openTabHeaderState(int id);
    void setPageTitle(int id, const QString &title);
    void updateTabHeaderUrl(int id, const std::optional<QString> &faviconUrl, const QString &pageUrl);
    void notifyHeaderChanged(int id) { emit headerChanged(id); }

    static constexpr int kSpareDelayMs = 1000;
    void setSpareDelayMs(int ms) { m_spareDelayMs = ms; }
    // How long one turn of adding pinned tabs at start may take.
    static constexpr int kPinnedSliceMs = 30;
    void setPinnedSliceMs(int ms) { m_pinnedSliceMs = ms; }
    // While this says other work has this turn (a tab's page being made), the next pinned tabs
    // wait for the turn after: the two never hold the window together.
    void setPinnedTabsWaitWhile(std::function<bool()> otherWorkHasTheTurn)
    {
        m_pinnedWaitWhile = std::move(otherWorkHasTheTurn);
    }

signals:
    void loadingChanged();
    // A tab joined the strip; when it was the spare its page already exists.
    void tabOpened(int id);
    void tabClosed(int id);
    void spareCreated(int id);
    void spareDropped(int id);
    void currentTabChanged(int id);
    void tabsReordered();
    void headerChanged(int id);

private:
    void finishStartUp();
    void addPendingPinnedTabs();
    int largestIdInUse() const;
    // The open tabs' ids, then those of pinned tabs still to come at start.
    QList<int> pinnedOrder() const;
    void scheduleSpare();
    void dropSpare();
    TabHeaderState newHeader(const BrowserTab &tab, bool isActive) const;
    void putPinnedTabsFirst();

    FavouritesStore &m_favourites;
    StartUp m_startUp;
    QList<BrowserTab> m_tabs;
    int m_currentTabId = 0;
    bool m_isLoading = true;
    bool m_restoringPinned = false;
    std::optional<BrowserTab> m_spareTab;
    std::optional<bool> m_spareShowsStartPage;
    QHash<int, TabHeaderState> m_headers; // open tabs and the spare
    QList<PinnedTab> m_pendingPinned;     // stored pinned tabs not added yet at start
    int m_spareDelayMs = kSpareDelayMs;
    int m_pinnedSliceMs = kPinnedSliceMs;
    std::function<bool()> m_pinnedWaitWhile;
};
