#pragma once

#include "StandinServer.h"
#include "common/AppConfig.h"

#include <memory>

// The stand-in service inside the test process, with the program's settings pointed at it.
inline std::unique_ptr<StandinServer> startInProcessStandin()
{
    auto standin = std::make_unique<StandinServer>();
    if (!standin->listen(0))
        return nullptr;
    for (const auto &[name, value] : standin->programSettings())
        AppConfig::setOverride(name, value);
    return standin;
}
