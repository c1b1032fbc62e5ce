#include "workspace/ExtensionFilter.h"

#include "common/DataFolder.h"
#include "common/LogCategories.h"
#include "common/PathRules.h"
#include "shell/Translate.h"

#include <QFileInfo>
#include <algorithm>

namespace {

const QString kFileName = QStringLiteral("extension_settings.json");
const QString kAll = QStringLiteral("*");
const QString kNoDot = QStringLiteral("#");

struct LiveFilter
{
    QStringList allowed; // ordered sets
    QStringList banned;
    ScrollToFileExtensionMode mode = ScrollToFileExtensionMode::onlyAllow;
};

LiveFilter &live()
{
    static LiveFilter s_live;
    return s_live;
}

// Set when the file could not be used: the next write keeps a copy of it first.
bool s_keepBeforeWrite = false;

QStringList uniqueInOrder(const QStringList &entries)
{
    QStringList set;
    for (const QString &e : entries) {
        if (!set.contains(e))
            set.append(e);
    }
    return set;
}

QStringList sortedEntries(QStringList entries)
{
    std::stable_sort(entries.begin(), entries.end(), ExtensionFilter::compareExtensionEntries);
    return entries;
}

} // namespace

QString ExtensionFilter::normalizeExtensionEntry(const QString &entry)
{
    if (entry == kAll || entry == kNoDot)
        return entry;
    if (entry.isEmpty())
        return kNoDot;
    QString e = entry.startsWith(QLatin1Char('.')) ? entry.mid(1) : entry;
    const qsizetype dot = e.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0)
        e = e.mid(dot + 1);
    return e.toLower();
}

QStringList ExtensionFilter::parseExtensionList(const QString &text)
{
    QStringList entries;
    for (const QString &part : text.split(QLatin1Char(','))) {
        const QString trimmed = part.trimmed();
        if (!trimmed.isEmpty())
            entries.append(normalizeExtensionEntry(trimmed));
    }
    return entries;
}

bool ExtensionFilter::compareExtensionEntries(const QString &a, const QString &b)
{
    const auto rank = [](const QString &e) { return e == kAll ? 0 : e == kNoDot ? 1 : 2; };
    const int ra = rank(a), rb = rank(b);
    if (ra != rb)
        return ra < rb;
    return a < b;
}

bool ExtensionFilter::passesExtensionFilter(const QString &path)
{
    if (path.isEmpty())
        return false;
    const QString extension = PathRules::extensionOf(PathRules::baseName(path));
    const QString entry = extension.isEmpty() ? kNoDot : normalizeExtensionEntry(extension);
    const LiveFilter &f = live();
    if (f.mode == ScrollToFileExtensionMode::onlyAllow)
        return f.allowed.contains(kAll) || f.allowed.contains(entry);
    if (f.banned.contains(kAll))
        return false;
    return !f.banned.contains(entry);
}

void ExtensionFilter::loadExtensionSettings()
{
    apply(readExtensionSettingsFile());
}

void ExtensionFilter::apply(const ExtensionSettings &settings)
{
    live().allowed = uniqueInOrder(settings.allowedExtensions);
    live().banned = uniqueInOrder(settings.bannedExtensions);
    live().mode = settings.mode;
}

ExtensionSettings ExtensionFilter::readExtensionSettingsFile()
{
    s_keepBeforeWrite = false;
    QString error;
    const QString path = appDataFile(kFileName, &error);
    if (path.isEmpty()) {
        qCWarning(lcWorkspace).noquote() << QStringLiteral("Error reading extension settings: ") + error;
        return ExtensionSettings::defaults();
    }
    if (!QFileInfo::exists(path))
        writeDefaultExtensionSettings(path);
    const JsonFile::ReadResult read = JsonFile::read(path);
    if (read.status == JsonFile::Status::Parsed) {
        try {
            return ExtensionSettings::fromJson(read.json);
        } catch (const std::exception &e) {
            error = QString::fromUtf8(e.what());
        }
    } else {
        error = read.error;
    }
    if (read.status != JsonFile::Status::Missing)
        s_keepBeforeWrite = true;
    qCWarning(lcWorkspace).noquote() << QStringLiteral("Error reading extension settings: ") + error;
    return ExtensionSettings::defaults();
}

bool ExtensionFilter::writeDefaultExtensionSettings(const QString &path)
{
    QString error;
    if (!JsonFile::write(path, ExtensionSettings::defaults().toJson()).succeeded(&error)) {
        qCWarning(lcWorkspace).noquote() << QStringLiteral("Error creating default extension settings: ") + error;
        return false;
    }
    return true;
}

bool ExtensionFilter::writeExtensionSettings(const ExtensionSettings &settings, QString *error)
{
    QString err;
    const QString path = appDataFile(kFileName, &err);
    bool ok = !path.isEmpty();
    if (ok) {
        ok = JsonFile::writeKeeping(path, settings.toJson(), &s_keepBeforeWrite).succeeded(&err);
    }
    if (!ok) {
        qCWarning(lcWorkspace).noquote() << QStringLiteral("Error saving extension settings: ") + err;
        if (error)
            *error = err;
    }
    return ok;
}

bool ExtensionFilter::saveExtensionSettings(QString *error)
{
    return writeExtensionSettings({sortedAllowedExtensions(), sortedBannedExtensions(), live().mode}, error);
}

QString ExtensionFilter::saveFailedMessage(const QString &error)
{
    return translateWith(QStringLiteral("Extension settings cannot be saved: %e"), {{QStringLiteral("%e"), error}});
}

ExtensionSettings ExtensionFilter::liveSettings()
{
    return {live().allowed, live().banned, live().mode};
}

void ExtensionFilter::setAllowedExtensionsFromText(const QString &text)
{
    live().allowed = uniqueInOrder(parseExtensionList(text));
    saveExtensionSettings();
}

void ExtensionFilter::setBannedExtensionsFromText(const QString &text)
{
    live().banned = uniqueInOrder(parseExtensionList(text));
    saveExtensionSettings();
}

bool ExtensionFilter::restoreDefaultExtensionSettings(QString *error)
{
    const ExtensionSettings stored = liveSettings();
    apply(ExtensionSettings::defaults());
    if (saveExtensionSettings(error))
        return true;
    apply(stored);
    return false;
}

QStringList ExtensionFilter::sortedAllowedExtensions()
{
    return sortedEntries(live().allowed);
}

QStringList ExtensionFilter::sortedBannedExtensions()
{
    return sortedEntries(live().banned);
}

ScrollToFileExtensionMode ExtensionFilter::mode()
{
    return live().mode;
}

void ExtensionFilter::setMode(ScrollToFileExtensionMode mode)
{
    live().mode = mode;
}
