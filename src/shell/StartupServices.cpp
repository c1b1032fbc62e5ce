#include "shell/StartupServices.h"

#include <memory>

namespace {
std::unique_ptr<StartupServices> &slot()
{
    static std::unique_ptr<StartupServices> s_services = std::make_unique<StartupServices>();
    return s_services;
}
} // namespace

StartupServices &StartupServices::instance()
{
    return *slot();
}

void StartupServices::setInstance(StartupServices *services)
{
    slot().reset(services);
}
