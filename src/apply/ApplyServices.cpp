#include "apply/ApplyServices.h"

#include "apply/AppliedAnswerHandlers.h"
#include "apply/CommandStores.h"
#include "browser/BrowserHooks.h"

void installApplyServices()
{
    AnswerHandlers::setInstance(new AppliedAnswerHandlers);
    BrowserHooks::releaseTabFromReloadCommands = [](int tabId) {
        CommandStores::removeBrowserFromReloadCommands(tabId);
        CommandStores::saveReloadCommandInfos();
    };
}
