#include "workspace/Workspace.h"

#include "common/LocalTime.h"

#include <stdexcept>

namespace {

std::string keyError(const char *key, const char *expected)
{
    return std::string("\"") + key + "\" must be " + expected;
}

QStringList readPathSet(const OrderedJson &json, const char *key)
{
    QStringList set;
    const auto it = json.find(key);
    if (it == json.end() || it->is_null())
        return set;
    if (!it->is_array())
        throw std::runtime_error(keyError(key, "a list of texts"));
    for (const OrderedJson &element : *it) {
        if (!element.is_string())
            throw std::runtime_error(keyError(key, "a list of texts"));
        Workspace::addUnique(set, qstr(element.get<std::string>()));
    }
    return set;
}

OrderedJson pathList(const QStringList &set)
{
    OrderedJson list = OrderedJson::array();
    for (const QString &path : set)
        list.push_back(stdstr(path));
    return list;
}

} // namespace

Workspace Workspace::fromJson(const OrderedJson &json)
{
    if (!json.is_object())
        throw std::runtime_error("a workspace must be an object");
    Workspace w;
    const auto id = json.find("datetimeID");
    if (id == json.end() || id->is_null())
        w.datetimeID = newDatetimeId();
    else if (id->is_string())
        w.datetimeID = qstr(id->get<std::string>());
    else
        throw std::runtime_error(keyError("datetimeID", "a text"));

    const auto active = json.find("userCurrentlyUsingThisOne");
    if (active != json.end() && !active->is_null()) {
        if (!active->is_boolean())
            throw std::runtime_error(keyError("userCurrentlyUsingThisOne", "a bool"));
        w.userCurrentlyUsingThisOne = active->get<bool>();
    }

    const auto label = json.find("label");
    if (label != json.end() && !label->is_null()) {
        if (!label->is_string())
            throw std::runtime_error(keyError("label", "a text"));
        w.label = qstr(label->get<std::string>());
    }

    w.importedProjectFolderPaths = readPathSet(json, "importedProjectFolderPaths");
    w.monitoredFolderPaths = readPathSet(json, "monitoredFolderPaths");
    w.monitoredFilePaths = readPathSet(json, "monitoredFilePaths");
    return w;
}

OrderedJson Workspace::toJson() const
{
    OrderedJson json = OrderedJson::object();
    json["datetimeID"] = stdstr(datetimeID);
    json["userCurrentlyUsingThisOne"] = userCurrentlyUsingThisOne;
    json["label"] = stdstr(label);
    json["importedProjectFolderPaths"] = pathList(importedProjectFolderPaths);
    json["monitoredFolderPaths"] = pathList(monitoredFolderPaths);
    json["monitoredFilePaths"] = pathList(monitoredFilePaths);
    return json;
}

QString Workspace::newDatetimeId()
{
    // Ids are what deletes look workspaces up by, so two made in the same microsecond must differ.
    static qint64 s_lastIssued = 0;
    qint64 usecs = LocalTime::now().usecsSinceEpoch();
    if (usecs <= s_lastIssued)
        usecs = s_lastIssued + 1;
    s_lastIssued = usecs;
    return LocalTime::fromUsecsSinceEpoch(usecs).toIsoString();
}

bool Workspace::addUnique(QStringList &set, const QString &text)
{
    if (set.contains(text))
        return false;
    set.append(text);
    return true;
}
