#include "browser/ui/BrowserServices.h"

#include "browser/AiPlatforms.h"
#include "browser/DefaultUrlStore.h"
#include "browser/ui/BrowserTabManager.h"
#include "shell/HomeLoaders.h"
#include "shell/ui/HomePanels.h"

void installBrowserServices()
{
    HomeLoaders::set(HomeLoaders::defaultUrl, [] {
        QString error;
        if (!DefaultUrlStore::loadDefaultUrl(&error))
            return HomeLoaders::failed(error);
        return HomeLoaders::done();
    });
    HomeLoaders::set(HomeLoaders::aiPlatforms, [] {
        AiPlatforms::load();
        return HomeLoaders::done();
    });
    HomePanels::setBrowserAreaFactory([](QWidget *parent) { return new BrowserTabManager(parent); });
}
