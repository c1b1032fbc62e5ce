#include "apply/ApplyServices.h"

#include "apply/ActionHistory.h"
#include "apply/AnswerApplier.h"
#include "apply/CommandStores.h"
#include "apply/InsertSettingsStore.h"
#include "browser/AnswerHandlers.h"
#include "browser/BrowserHooks.h"
#include "shell/HomeLoaders.h"

namespace {
// What the page bridge hands over is written here.
class ApplyingAnswerHandlers : public AnswerHandlers
{
public:
    QFuture<void> autoApplyAnsweredBlocks(const AnswerTab &tab, const AnswerEvent &event) override
    {
        return AnswerApplier::autoApplyAnsweredBlocks(tab, event);
    }
    QFuture<void> saveBlockFromPage(const AnswerTab &tab, const AnswerCodeBlock &block) override
    {
        return AnswerApplier::saveBlockFromPage(tab, block);
    }
    QFuture<void> diffBlockFromPage(const AnswerTab &tab, const AnswerCodeBlock &block) override
    {
        return AnswerApplier::diffBlockFromPage(tab, block);
    }
};
} // namespace

void installApplyServices()
{
    HomeLoaders::set(HomeLoaders::reloadCommandInfos, [] { return CommandStores::loadReloadCommandInfos(); });
    HomeLoaders::set(HomeLoaders::fastCommandSets, [] { return CommandStores::loadFastCommandSets(); });
    HomeLoaders::set(HomeLoaders::insertSettings, [] { return InsertSettingsStore::loadInsertSettings(); });
    HomeLoaders::set(HomeLoaders::actionHistory, [] { return ActionHistory::loadActionHistory(); });
    BrowserHooks::releaseTabFromReloadCommands = [](int tabId) {
        CommandStores::removeBrowserFromReloadCommands(tabId);
        CommandStores::saveReloadCommandInfos();
    };
    AnswerHandlers::setInstance(new ApplyingAnswerHandlers);
}
