#pragma once

#include "apply/FastCommandSet.h"
#include "apply/ReloadCommandInfo.h"

#include <QFuture>
#include <optional>

// The stored command lists: fast-command profiles ("fast_cmds.json") and reload commands
// ("reload_cmds.json"). Each list is unset until its load has finished. A missing, blank or
// unreadable file gives an empty list and is replaced by "[]" (an unreadable one is kept beside
// itself first); a load fails only when the data folder itself cannot be found or made.
class CommandStores
{
public:
    static const std::optional<QList<FastCommandSet>> &fastCommandSets();
    static const std::optional<QList<ReloadCommandInfo>> &reloadCommandInfos();

    static QFuture<void> loadFastCommandSets();
    static QFuture<void> loadReloadCommandInfos();
    // Writes the reload commands over their file; failures are logged and dropped.
    static void saveReloadCommandInfos();
    static void removeBrowserFromReloadCommands(qint64 tabId);

    static void resetForTesting();
};
