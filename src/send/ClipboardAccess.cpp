#include "send/ClipboardAccess.h"

#include <memory>

namespace {
std::unique_ptr<ClipboardAccess> &slot()
{
    static std::unique_ptr<ClipboardAccess> s_access = std::make_unique<ClipboardAccess>();
    return s_access;
}
} // namespace

ClipboardAccess &ClipboardAccess::instance()
{
    return *slot();
}

void ClipboardAccess::setInstance(ClipboardAccess *access)
{
    slot().reset(access);
}
