#include "apply/InsertPermission.h"

#include "apply/ApplyUi.h"
#include "apply/InsertSettingsStore.h"
#include "common/DataFolder.h"
#include "common/PathRules.h"

#include <QFileInfo>
#include <QHash>

namespace {

QHash<qint64, TabInsertPermission *> &registeredTabs()
{
    static QHash<qint64, TabInsertPermission *> s_tabs;
    return s_tabs;
}

void apply(const InsertSettings &settings)
{
    InsertSettingsStore::applyInsertSettings(settings);
}

// Where the path really leads: its deepest existing ancestor with symbolic links resolved, and
// the rest of the path after it. "" when that cannot be known (a dangling link on the way).
QString resolvedTarget(const QString &path)
{
    QString existing = PathRules::normalize(path);
    QString rest;
    while (existing != QLatin1String("/")) {
        const QFileInfo info(existing);
        if (info.exists() || info.isSymLink()) {
            const QString canonical = info.canonicalFilePath();
            return canonical.isEmpty() ? QString() : PathRules::join(canonical, rest);
        }
        const QString name = PathRules::baseName(existing);
        rest = rest.isEmpty() ? name : name + QLatin1Char('/') + rest;
        existing = PathRules::dirName(existing);
    }
    return QLatin1Char('/') + rest;
}

bool isCheckablePath(const QString &path)
{
    return PathRules::isAbsolute(path) && !PathRules::hasDotSegment(path);
}

bool allowedBySet(const AllowedPathSet &set, const QString &target)
{
    for (const QString &folder : set.allowedFolders) {
        if (!isCheckablePath(folder))
            continue;
        const QString resolved = resolvedTarget(folder);
        if (!resolved.isEmpty() && PathRules::isUnder(target, resolved))
            return true;
    }
    for (const QString &file : set.allowedFilesPaths) {
        if (isCheckablePath(file) && resolvedTarget(file) == target)
            return true;
    }
    return false;
}

bool refuse()
{
    // Shown as they stand, in every language.
    ApplyUi::instance().showError(QStringLiteral("Error"),
                                  QStringLiteral("The application has no permission to update the files. Please adjust "
                                                 "the insert permissions or save the file manually."));
    return false;
}

} // namespace

void InsertPermission::initInsertPermission(TabInsertPermission &state, qint64 tabId, bool reopenedPinnedTab)
{
    state.tabId = tabId;
    registeredTabs().insert(tabId, &state);
    InsertSettings *settings = InsertSettingsStore::insertSettings();
    if (!settings)
        return;
    if (reopenedPinnedTab) {
        for (const AllowedPathSet &set : settings->allowedPaths) {
            if (set.browserIdUsingThis.contains(tabId)) {
                state.selectedPathId = set.id;
                return;
            }
        }
    }
    settings->unbindTab(tabId);
    state.selectedPathId.reset();
    if (const std::optional<qint64> choice = settings->defaultAllowedPathId) {
        if (*choice == InsertSettings::aiProvidedPathId) {
            state.selectedPathId = choice;
        } else if (AllowedPathSet *set = settings->find(*choice)) {
            state.selectedPathId = choice;
            set->browserIdUsingThis.append(tabId);
        } else {
            settings->defaultAllowedPathId.reset(); // names no set any more
        }
    }
    InsertSettingsStore::saveInsertSettings();
}

void InsertPermission::selectInsertPermission(TabInsertPermission &state, qint64 choice)
{
    InsertSettings *settings = InsertSettingsStore::insertSettings();
    if (!settings)
        return;
    const bool current = state.selectedPathId == choice;
    if (choice == InsertSettings::aiProvidedPathId) {
        if (current) {
            state.selectedPathId.reset();
            return;
        }
        state.selectedPathId = choice;
        settings->unbindTab(state.tabId);
        apply(*settings);
        return;
    }
    settings->unbindTab(state.tabId);
    if (current) {
        apply(*settings);
        state.selectedPathId.reset();
        return;
    }
    if (AllowedPathSet *set = settings->find(choice))
        set->browserIdUsingThis.append(state.tabId);
    apply(*settings);
    state.selectedPathId = choice;
}

void InsertPermission::toggleDefaultAllowedPath(qint64 choice)
{
    InsertSettings *settings = InsertSettingsStore::insertSettings();
    if (!settings)
        return;
    if (settings->defaultAllowedPathId == choice)
        settings->defaultAllowedPathId.reset();
    else
        settings->defaultAllowedPathId = choice;
    apply(*settings);
}

void InsertPermission::deleteAllowedPathSet(TabInsertPermission &state, qint64 setId)
{
    InsertSettings *settings = InsertSettingsStore::insertSettings();
    if (!settings)
        return;
    settings->allowedPaths.removeIf([setId](const AllowedPathSet &set) { return set.id == setId; });
    if (settings->defaultAllowedPathId == setId)
        settings->defaultAllowedPathId.reset();
    if (state.selectedPathId == setId)
        state.selectedPathId.reset();
    apply(*settings);
}

bool InsertPermission::isUsedByOtherTab(const AllowedPathSet &set, qint64 tabId)
{
    for (qint64 id : set.browserIdUsingThis) {
        if (id != tabId)
            return true;
    }
    return false;
}

void InsertPermission::releaseTabInsertPermission(TabInsertPermission &state, bool keepBinding)
{
    if (registeredTabs().value(state.tabId) == &state)
        registeredTabs().remove(state.tabId);
    if (keepBinding)
        return;
    InsertSettingsStore::removeBrowserFromAllowedPaths(state.tabId);
    InsertSettingsStore::saveInsertSettings();
}

bool InsertPermission::canWriteToPath(qint64 tabId, const CodeBlockInfo &change)
{
    const TabInsertPermission *state = registeredTabs().value(tabId);
    if (!state || !state->selectedPathId)
        return false; // automatic insertion is off for this tab
    const qint64 choice = *state->selectedPathId;

    if (!isCheckablePath(change.filePath))
        return refuse();
    const QString target = resolvedTarget(change.filePath);
    if (target.isEmpty())
        return refuse();
    const QString dataFolder = resolvedTarget(DataFolder::root());
    if (!dataFolder.isEmpty() && PathRules::isSameOrUnder(target, dataFolder))
        return refuse();

    if (choice == InsertSettings::aiProvidedPathId)
        return true;
    const InsertSettings *settings = InsertSettingsStore::insertSettings();
    const AllowedPathSet *set = settings ? settings->find(choice) : nullptr;
    if (set && allowedBySet(*set, target))
        return true;
    return refuse();
}

void InsertPermission::resetForTesting()
{
    registeredTabs().clear();
}
