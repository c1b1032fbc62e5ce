#pragma once

#include "browser/AnswerBackups.h"
#include "browser/BrowserTabModel.h"

#include <functional>

class AnswerHandlers;
class BrowserTabManager;
class FavouritesStore;
class PageIconDecoder;
class QWidget;
class WebViewPage;

// What the browser area needs from the rest of the program. The program builds it once; the tab
// manager hands it on to every tab it builds, and each widget keeps the parts it uses. An empty
// callback or factory is skipped.
struct BrowserAreaServices
{
    FavouritesStore &favourites;
    // Where each web view's page bridge hands answers and the page's block buttons; a page gets
    // no bridge without it.
    AnswerHandlers *answerHandlers = nullptr;
    // Decodes the icons pages name for their tab headers; none: the default icon.
    PageIconDecoder *pageIcons = nullptr;
    // The backups an answer starts and waits for before its blocks are handed over.
    AnswerBackups answerBackups;
    // The tab model's start-up work (drive watcher, page script).
    BrowserTabModel::StartUp startUp;
    // A tab's toolbar was set up or disposed: drop the tab from the reload commands.
    std::function<void(int tabId)> releaseTabFromReloadCommands;
    // The browser area was built, or is being destroyed: what reaches its tabs from outside (the
    // active tab of the send side, the history's site links) follows it.
    std::function<void(BrowserTabManager *area)> areaBuilt;
    std::function<void(BrowserTabManager *area)> areaGone;

    // Per-tab widgets of other subsystems: the insert permission and backup buttons right of the
    // favourite star, and the inserted-entity chip row under the web view. Parented by the tab.
    using TabWidgetFactory = std::function<QWidget *(int tabId, WebViewPage *page)>;
    TabWidgetFactory insertPermissionButton;
    TabWidgetFactory tabBackupButton;
    TabWidgetFactory insertedEntityBar;
};
