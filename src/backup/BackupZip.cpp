/*
 * Converts a backup record to and from its backup.json object. toJson writes the fields in a fixed
 * key order, and fromJson checks each field's type, keeping defaults for optional keys and
 * stopping at the first wrong one with a message. The two static helpers decide a record's scope
 * from its collected flag and order records by created time, newest first.
 */
#include "backup/BackupZip.h"

#include "backup/BackupJson.h"
#include "backup/NativeName.h"

#include <algorithm>
#include <unordered_map>

OrderedJson BackupZip::toJson() const
{
    OrderedJson json = OrderedJson::object();
    json["user_label"] = stdstr(user_label);
    json["file_path"] = stdstr(file_path);
    json["file_name"] = stdstr(file_name);
    json["created_time"] = stdstr(created_time.toIsoString());
    json["size"] = size;
    json["is_processing"] = is_processing;
    json["user_prompt"] = stdstr(user_prompt);
    // Entries go straight onto the object's list: the ordered map looks every new key up one by one,
    // which took seconds on the UI thread for a backup of 20000 files. Distinct keys stay distinct in
    // UTF-8 unless one holds a surrogate (an unpaired one converts to a stand-in character); only
    // then are keys matched, so two that meet share one entry, the later value winning.
    OrderedJson map = OrderedJson::object();
    auto &entries = map.get_ref<OrderedJson::object_t &>();
    entries.reserve(size_t(key_id_value_original_path.size()));
    const QList<BackupEntryPaths::Entry> &pairs = key_id_value_original_path.entries();
    const bool keysMayMeet = std::any_of(pairs.cbegin(), pairs.cend(), [](const BackupEntryPaths::Entry &entry) {
        return std::any_of(entry.key.cbegin(), entry.key.cend(), [](QChar c) { return c.isSurrogate(); });
    });
    // Maps a key to its index in `entries`, but only when keysMayMeet is true. For example, if two
    // keys convert to the same UTF-8 string, the second finds the first's index here and
    // overwrites that entry's value.
    std::unordered_map<std::string, size_t> positions;
    for (const BackupEntryPaths::Entry &entry : pairs) {
        std::string key = stdstr(entry.key);
        if (keysMayMeet) {
            const auto [position, added] = positions.try_emplace(key, entries.size());
            if (!added) {
                // The first occurrence keeps its position in the zip's order; only its value is
                // replaced.
                std::next(entries.begin(), qsizetype(position->second))->second =
                    stdstr(NativeName::toRecordText(entry.path));
                continue;
            }
        }
        // A path that is not UTF-8 is kept byte for byte in a form JSON text can hold.
        entries.emplace_back(std::move(key), stdstr(NativeName::toRecordText(entry.path)));
    }
    json["key_id_value_original_path"] = std::move(map);
    json["allowed_folders"] = BackupJson::fromStringList(allowed_folders);
    json["allowed_files"] = BackupJson::fromStringList(allowed_files);
    json["collected"] = collected;
    return json;
}

namespace {
bool readBool(const OrderedJson &json, const char *key, bool *out, QString *error)
{
    const auto it = json.find(key);
    // A missing or null key leaves `*out` at its prior value, so a record without the key still
    // loads.
    if (it == json.end() || it->is_null())
        return true;
    if (!it->is_boolean())
        return BackupJson::fail(error, QLatin1Char('"') + QLatin1String(key) + QStringLiteral("\" is not a boolean"));
    *out = it->get<bool>();
    return true;
}
} // namespace

bool BackupZip::fromJson(const OrderedJson &json, BackupZip *out, QString *error)
{
    if (!json.is_object())
        return BackupJson::fail(error, QStringLiteral("the record is not an object"));
    BackupZip r;
    // These two keys must be present and not null; the reads that follow only check types.
    for (const char *key : {"file_path", "file_name"}) {
        const auto it = json.find(key);
        if (it == json.end() || it->is_null())
            return BackupJson::fail(error, QLatin1Char('"') + QLatin1String(key) + QStringLiteral("\" is missing"));
    }
    if (!BackupJson::readString(json, "file_path", &r.file_path, error) ||
        !BackupJson::readString(json, "file_name", &r.file_name, error))
        return false;
    // The label falls back to the zip's name when user_label is absent.
    r.user_label = r.file_name;
    QString createdText;
    if (!BackupJson::readString(json, "user_label", &r.user_label, error) ||
        !BackupJson::readString(json, "created_time", &createdText, error) ||
        !BackupJson::readString(json, "user_prompt", &r.user_prompt, error) ||
        !readBool(json, "is_processing", &r.is_processing, error) ||
        !readBool(json, "collected", &r.collected, error) ||
        !BackupJson::readStringList(json, "allowed_folders", &r.allowed_folders, error) ||
        !BackupJson::readStringList(json, "allowed_files", &r.allowed_files, error))
        return false;
    // A missing or unparsable time becomes the load time, so the record still loads and sorts as
    // newest.
    if (!LocalTime::parseIso(createdText, &r.created_time))
        r.created_time = LocalTime::now();
    const auto size = json.find("size");
    if (size != json.end() && !size->is_null()) {
        // A size given as a float or a string rejects the whole record, not just the field.
        if (!size->is_number_integer())
            return BackupJson::fail(error, QStringLiteral("\"size\" is not an integer"));
        r.size = size->get<qint64>();
    }
    const auto map = json.find("key_id_value_original_path");
    if (map != json.end() && !map->is_null()) {
        if (!map->is_object())
            return BackupJson::fail(error, QStringLiteral("\"key_id_value_original_path\" is not an object"));
        r.key_id_value_original_path.reserve(qsizetype(map->size()));
        for (auto it = map->begin(); it != map->end(); ++it) {
            // Values are taken in their text form, whatever they hold.
            const QString value =
                it->is_string() ? NativeName::fromRecordText(qstr(it->get<std::string>())) : qstr(it->dump());
            r.key_id_value_original_path.insert(qstr(it.key()), value);
        }
    }
    *out = r;
    return true;
}

bool BackupZip::isInBackupScope(const BackupZip &record, bool isNonCollectedScope)
{
    // For example, a collected record is in scope when isNonCollectedScope is false and out of it
    // when it is true.
    return record.collected != isNonCollectedScope;
}

int BackupZip::compareBackupsNewestFirst(const BackupZip &a, const BackupZip &b)
{
    // Comparing b with a reverses the order: a newer `a` makes this less than zero, which returns
    // -1.
    const auto order = b.created_time <=> a.created_time;
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}
