/*
 * Reads, writes and holds the home page's layout record: three flags and three ratios kept as a
 * JSON file in the app data folder. loadLayout replaces the single shared record with what the
 * file holds, and updateLayout applies the set parts of a Change to it and saves at once. A
 * missing or empty file is replaced by defaults on disk; an unusable one gives defaults only in
 * memory and sets the flag that saves pass to writeKeeping.
 */
#include "shell/LayoutRepository.h"

#include "common/DataFolder.h"
#include "common/LogCategories.h"

namespace {
// Set when the file on disk could not be used, so that the first save keeps a copy of it.
bool s_fileWasUnreadable = false;

// A missing or null key leaves the field at its default and succeeds; a value of the wrong type
// fails, so "showLeft": 1 gives "wrong type for showLeft".
template <typename T, typename Check>
bool readField(const OrderedJson &json, const char *key, T &field, Check isRightType, QString *error)
{
    const auto it = json.find(key);
    if (it == json.end() || it->is_null())
        return true;
    if (!isRightType(*it)) {
        if (error)
            *error = QStringLiteral("wrong type for ") + QLatin1String(key);
        return false;
    }
    field = it->template get<T>();
    return true;
}
} // namespace

LayoutRepository &LayoutRepository::current()
{
    // Created on first use; every caller shares this one record.
    static LayoutRepository s_layout;
    return s_layout;
}

void LayoutRepository::loadLayout()
{
    current() = readLayoutFile();
}

LayoutRepository LayoutRepository::readLayoutFile()
{
    // Cleared at each read so a good read drops the mark left by an earlier bad one.
    s_fileWasUnreadable = false;
    QString error;
    const QString path = appDataFile(QLatin1String(fileName), &error);
    // Without a path the defaults are returned without writing, and the unreadable mark stays
    // cleared.
    if (path.isEmpty()) {
        qCWarning(lcShell).noquote() << QStringLiteral("Error reading LayoutRepository: ") + error;
        return {};
    }
    const JsonFile::ReadResult read = JsonFile::read(path);
    // Only a truly empty file counts as empty; white space is text that fails to decode.
    if (read.status == JsonFile::Status::Missing || (read.status == JsonFile::Status::Blank && read.bytes.isEmpty()))
        return writeDefaultLayout(path);
    if (read.status == JsonFile::Status::Parsed && read.json.is_object()) {
        if (std::optional<LayoutRepository> layout = layoutFromJson(read.json, &error))
            return *layout;
    } else if (error.isEmpty()) {
        // A parsed non-object reports "not an object"; any other failed status reports the
        // reader's own error.
        error = read.status == JsonFile::Status::Parsed ? QStringLiteral("not an object") : read.error;
    }
    qCWarning(lcShell).noquote() << QStringLiteral("Error reading LayoutRepository: ") + error;
    s_fileWasUnreadable = true;
    return {};
}

LayoutRepository LayoutRepository::writeDefaultLayout(const QString &file)
{
    const LayoutRepository defaults;
    QString error;
    // A failed write is only logged; the defaults are returned either way.
    if (!JsonFile::write(file, layoutToJson(defaults)).succeeded(&error))
        qCWarning(lcShell).noquote() << QStringLiteral("Error saving LayoutRepository: ") + error;
    return defaults;
}

OrderedJson LayoutRepository::layoutToJson(const LayoutRepository &layout)
{
    // Writes all six fields, so a saved file always has every key.
    OrderedJson json = OrderedJson::object();
    json["showLeft"] = layout.showLeft;
    json["showHistory"] = layout.showHistory;
    json["onTheRight"] = layout.onTheRight;
    json["leftHeightRatio"] = layout.leftHeightRatio;
    json["leftWidthRatio"] = layout.leftWidthRatio;
    json["rightWidthRatio"] = layout.rightWidthRatio;
    return json;
}

std::optional<LayoutRepository> LayoutRepository::layoutFromJson(const OrderedJson &json, QString *error)
{
    if (!json.is_object()) {
        if (error)
            *error = QStringLiteral("not an object");
        return std::nullopt;
    }
    const auto isBool = [](const OrderedJson &v) { return v.is_boolean(); };
    const auto isNumber = [](const OrderedJson &v) { return v.is_number(); };
    LayoutRepository layout;
    // The && chain stops at the first wrong type, so the error names only that key; integers pass
    // isNumber, and the ratios are not range-checked here.
    if (readField(json, "showLeft", layout.showLeft, isBool, error) &&
        readField(json, "showHistory", layout.showHistory, isBool, error) &&
        readField(json, "onTheRight", layout.onTheRight, isBool, error) &&
        readField(json, "leftHeightRatio", layout.leftHeightRatio, isNumber, error) &&
        readField(json, "leftWidthRatio", layout.leftWidthRatio, isNumber, error) &&
        readField(json, "rightWidthRatio", layout.rightWidthRatio, isNumber, error))
        return layout;
    return std::nullopt;
}

void LayoutRepository::updateLayout(const Change &change)
{
    LayoutRepository &layout = current();
    // Each unset part of the change keeps the record's current value.
    layout.showLeft = change.showLeft.value_or(layout.showLeft);
    layout.showHistory = change.showHistory.value_or(layout.showHistory);
    layout.onTheRight = change.onTheRight.value_or(layout.onTheRight);
    layout.leftHeightRatio = change.leftHeightRatio.value_or(layout.leftHeightRatio);
    layout.leftWidthRatio = change.leftWidthRatio.value_or(layout.leftWidthRatio);
    layout.rightWidthRatio = change.rightWidthRatio.value_or(layout.rightWidthRatio);
    // Saves even when no part of the change was set.
    saveLayout();
}

bool LayoutRepository::saveLayout()
{
    QString error;
    // If no path can be had, the error from appDataFile is the one logged below.
    const QString path = appDataFile(QLatin1String(fileName), &error);
    if (!path.isEmpty()) {
        if (JsonFile::writeKeeping(path, layoutToJson(current()), &s_fileWasUnreadable).succeeded(&error))
            return true;
    }
    qCWarning(lcShell).noquote() << QStringLiteral("Error saving LayoutRepository: ") + error;
    return false;
}
