#include "browser/PinnedTab.h"

#include <limits>

OrderedJson PinnedTab::toJson() const
{
    OrderedJson o = OrderedJson::object();
    o["id"] = id;
    o["url"] = stdstr(url);
    o["label"] = stdstr(label);
    o["pinned"] = pinned;
    return o;
}

std::optional<PinnedTab> PinnedTab::fromJson(const OrderedJson &json)
{
    if (!json.is_object())
        return std::nullopt;
    const auto id = json.find("id");
    const auto url = json.find("url");
    const auto label = json.find("label");
    const auto pinned = json.find("pinned");
    if (id == json.end() || url == json.end() || label == json.end() || pinned == json.end())
        return std::nullopt;
    if (!id->is_number_integer() || !url->is_string() || !label->is_string() || !pinned->is_boolean())
        return std::nullopt;
    // Ids are ints everywhere else; a value outside that range cannot be a tab id and reads as 0,
    // which the store skips like any id below 1.
    const bool fits = id->is_number_unsigned()
                          ? id->get<unsigned long long>() <= unsigned(std::numeric_limits<int>::max())
                          : id->get<long long>() >= std::numeric_limits<int>::min() &&
                                id->get<long long>() <= std::numeric_limits<int>::max();
    PinnedTab tab;
    tab.id = fits ? id->get<int>() : 0;
    tab.url = qstr(url->get<std::string>());
    tab.label = qstr(label->get<std::string>());
    tab.pinned = pinned->get<bool>();
    return tab;
}

PinnedTab PinnedTab::withUrl(const QString &newUrl) const
{
    PinnedTab copy = *this;
    copy.url = newUrl;
    return copy;
}

PinnedTab PinnedTab::withLabel(const QString &newLabel) const
{
    PinnedTab copy = *this;
    copy.label = newLabel;
    return copy;
}
