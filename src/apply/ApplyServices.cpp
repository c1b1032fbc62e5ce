#include "apply/ApplyServices.h"

#include "apply/ActionHistory.h"
#include "apply/AppliedAnswerHandlers.h"
#include "apply/CommandStores.h"
#include "apply/InsertSettingsStore.h"
#include "browser/BrowserHooks.h"
#include "shell/HomeLoaders.h"

void installApplyServices()
{
    HomeLoaders::set(HomeLoaders::reloadCommandInfos, [] { return CommandStores::loadReloadCommandInfos(); });
    HomeLoaders::set(HomeLoaders::fastCommandSets, [] { return CommandStores::loadFastCommandSets(); });
    HomeLoaders::set(HomeLoaders::insertSettings, [] { return InsertSettingsStore::loadInsertSettings(); });
    HomeLoaders::set(HomeLoaders::actionHistory, [] { return ActionHistory::loadActionHistory(); });
    AnswerHandlers::setInstance(new AppliedAnswerHandlers);
    BrowserHooks::releaseTabFromReloadCommands = [](int tabId) {
        CommandStores::removeBrowserFromReloadCommands(tabId);
        CommandStores::saveReloadCommandInfos();
    };
}
