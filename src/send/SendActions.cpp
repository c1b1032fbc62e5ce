#include "send/SendActions.h"

#include <memory>

namespace {
std::unique_ptr<SendActions> &slot()
{
    static std::unique_ptr<SendActions> s_actions = std::make_unique<SendActions>();
    return s_actions;
}
} // namespace

SendActions &SendActions::instance()
{
    return *slot();
}

void SendActions::setInstance(SendActions *actions)
{
    slot().reset(actions);
}
