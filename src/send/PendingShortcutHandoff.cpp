/*
 * Passes a pending hotkey request to a starter held in one function-local static; without a
 * starter set, the request is only logged with its timestamp.
 */
#include "send/PendingShortcutHandoff.h"

#include "common/LogCategories.h"

namespace {
PendingShortcutHandoff::Starter &starter()
{
    static PendingShortcutHandoff::Starter s_starter;
    return s_starter;
}
} // namespace

void PendingShortcutHandoff::setStarter(Starter s)
{
    starter() = std::move(s);
}

void PendingShortcutHandoff::start(PressedShortCutKeyPurpose purpose, qint64 timestamp)
{
    // An empty starter, whether never set or set empty, ends here.
    if (!starter()) {
        qCWarning(lcSend).noquote() << QStringLiteral("No drive watcher to hand the pending request to, timestamp ") +
                                           QString::number(timestamp);
        return;
    }
    starter()(purpose, timestamp);
}
