#include "apply/InsertPermission.h"

#include "apply/ApplyUi.h"
#include "apply/InsertSettingsStore.h"
#include "apply/PathList.h"
#include "common/PathGuard.h"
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

bool refuse(ApplyUi &ui, const QList<PathList::Refused> &refused = {})
{
    // Shown as they stand, in every language; the refused paths follow, one a line, each with why.
    QString message = QStringLiteral("The application has no permission to update the files. Please adjust "
                                     "the insert permissions or save the file manually.");
    if (!refused.isEmpty())
        message += QStringLiteral("\n\n") + PathList::shown(refused, QStringLiteral("\n"));
    ui.showError(QStringLiteral("Error"), message);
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
    // A page rebuilt for the same id (the spare renewed) registers its state before the old one
    // goes: the binding is then the new owner's, and the old state leaves it alone.
    if (registeredTabs().value(state.tabId) != &state)
        return;
    registeredTabs().remove(state.tabId);
    if (keepBinding)
        return;
    InsertSettingsStore::removeBrowserFromAllowedPaths(state.tabId);
    InsertSettingsStore::saveInsertSettings();
}

std::optional<WriteScope> InsertPermission::writeScope(qint64 tabId)
{
    const TabInsertPermission *state = registeredTabs().value(tabId);
    if (!state || !state->selectedPathId)
        return std::nullopt; // automatic insertion is off for this tab
    const qint64 choice = *state->selectedPathId;
    if (choice == InsertSettings::aiProvidedPathId)
        return WriteScope::anywhere();
    // A set that no longer exists allows nothing.
    const InsertSettings *settings = InsertSettingsStore::insertSettings();
    const AllowedPathSet *set = settings ? settings->find(choice) : nullptr;
    return set ? WriteScope::within(set->allowedFolders, set->allowedFilesPaths) : WriteScope();
}

InsertPermission::Decision InsertPermission::judgeWrite(const std::optional<WriteScope> &scope,
                                                        const CodeBlockInfo &change, QString *reason)
{
    if (!scope)
        return Decision::off;
    const PathGuard::Verdict verdict = scope->judgeWrite(change.filePath).verdict;
    if (verdict == PathGuard::Verdict::allowed)
        return Decision::allowed;
    if (reason)
        *reason = PathGuard::reasonText(verdict);
    return Decision::refused;
}

InsertPermission::Decision InsertPermission::judgeWrite(qint64 tabId, const CodeBlockInfo &change, QString *reason)
{
    return judgeWrite(writeScope(tabId), change, reason);
}

bool InsertPermission::canWriteToPath(ApplyUi &ui, qint64 tabId, const CodeBlockInfo &change)
{
    QString reason;
    const Decision decision = judgeWrite(tabId, change, &reason);
    if (decision == Decision::refused)
        return refuse(ui, {{change.filePath, reason}});
    return decision == Decision::allowed;
}

void InsertPermission::showRefusal(ApplyUi &ui, const QList<PathList::Refused> &refused)
{
    if (!refused.isEmpty())
        refuse(ui, refused);
}

void InsertPermission::resetForTesting()
{
    registeredTabs().clear();
}
