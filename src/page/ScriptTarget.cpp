#include "page/ScriptTarget.h"

#include <memory>

namespace {
std::unique_ptr<ScriptTarget> &slot()
{
    static std::unique_ptr<ScriptTarget> s_target = std::make_unique<ScriptTarget>();
    return s_target;
}
} // namespace

ScriptTarget &ScriptTarget::instance()
{
    return *slot();
}

void ScriptTarget::setInstance(ScriptTarget *target)
{
    slot().reset(target);
}
