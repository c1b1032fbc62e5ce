#include "common/WebServiceReply.h"

QString WebServiceReply::status() const
{
    if (!object)
        return {};
    const auto it = object->find("status");
    return (it != object->end() && it->is_string()) ? qstr(it->get<std::string>()) : QString();
}
