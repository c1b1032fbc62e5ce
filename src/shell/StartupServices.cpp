#include "shell/StartupServices.h"

#include <memory>

namespace {
std::unique_ptr<StartupServices> &slot()
{
    static std::unique_ptr<StartupServices> s_services = std::make_unique<StartupServices>();
    return s_services;
}

StartupServices::VersionCheck s_versionCheck;
} // namespace

void StartupServices::checkVersion(QObject *context, std::function<void(bool)> done)
{
    if (s_versionCheck)
        s_versionCheck(context, std::move(done));
    else
        done(false);
}

void StartupServices::setVersionCheck(VersionCheck check)
{
    s_versionCheck = std::move(check);
}

StartupServices &StartupServices::instance()
{
    return *slot();
}

void StartupServices::setInstance(StartupServices *services)
{
    slot().reset(services);
}
