/*
 * Resolves the send actions to the registered object, or to a base that does nothing.
 */
#include "send/SendActions.h"

namespace {
SendActions *&slot()
{
    static SendActions *s_actions = nullptr;
    return s_actions;
}
} // namespace

SendActions &SendActions::instance()
{
    static SendActions s_default;
    return slot() ? *slot() : s_default;
}

void SendActions::setInstance(SendActions *actions)
{
    // Setting nullptr puts the default back.
    slot() = actions;
}
