#include "workspace/WorkspaceStore.h"

#include "common/DataFolder.h"
#include "common/LogCategories.h"
#include "shell/Translate.h"

#include <QFileInfo>
#include <optional>
#include <stdexcept>
#include <utility>

namespace {

const QString kFileName = QStringLiteral("workspaces.json");

// Set when the file held something we could not use and it could not be kept yet: the next save
// keeps a copy of it first.
bool s_keepBeforeSave = false;
// Set when a damaged file was kept aside: the load writes what it could read in its place.
bool s_writeBack = false;

OrderedJson fileJson(const QList<WorkspacePtr> &workspaces)
{
    OrderedJson list = OrderedJson::array();
    for (const WorkspacePtr &w : workspaces)
        list.push_back(w->toJson());
    OrderedJson top = OrderedJson::object();
    top["workspaces"] = std::move(list);
    return top;
}

QList<WorkspacePtr> defaultList()
{
    return {WorkspaceStore::defaultWorkspace()};
}

// The workspaces as the file holds them since the last load or save.
struct StoredWorkspace
{
    WorkspacePtr workspace;
    Workspace value;
};
std::optional<QList<StoredWorkspace>> s_stored;

void rememberStored()
{
    QList<StoredWorkspace> stored;
    for (const WorkspacePtr &w : WorkspaceStore::userWorkspaces())
        stored.append({w, *w});
    s_stored = std::move(stored);
}

void putBackStored()
{
    if (!s_stored)
        return;
    QList<WorkspacePtr> &list = WorkspaceStore::userWorkspaces();
    list.clear();
    for (const StoredWorkspace &stored : *s_stored) {
        *stored.workspace = stored.value;
        list.append(stored.workspace);
    }
}

} // namespace

QList<WorkspacePtr> &WorkspaceStore::userWorkspaces()
{
    static QList<WorkspacePtr> s_workspaces;
    return s_workspaces;
}

WorkspacePtr WorkspaceStore::defaultWorkspace()
{
    static WorkspacePtr s_default = [] {
        auto w = std::make_shared<Workspace>();
        w->datetimeID = Workspace::newDatetimeId();
        w->userCurrentlyUsingThisOne = true;
        return w;
    }();
    return s_default;
}

QString WorkspaceStore::workspacesFile(QString *error)
{
    const QString path = DataFolder::file(kFileName, error);
    if (path.isEmpty())
        return {};
    if (!QFileInfo::exists(path) && !writeDefaultWorkspaces(path, error))
        return {};
    return path;
}

bool WorkspaceStore::writeDefaultWorkspaces(const QString &path, QString *error)
{
    qCDebug(lcWorkspace).noquote() << QStringLiteral("Creating default workspaces");
    QString err;
    if (!JsonFile::write(path, fileJson(defaultList())).succeeded(&err)) {
        qCWarning(lcWorkspace).noquote() << QStringLiteral("Error creating default workspaces: ") + err;
        if (error)
            *error = err;
        return false;
    }
    return true;
}

QList<WorkspacePtr> WorkspaceStore::readWorkspaces()
{
    s_keepBeforeSave = false;
    s_writeBack = false;
    QString error;
    const QString path = workspacesFile(&error);
    if (path.isEmpty()) {
        qCWarning(lcWorkspace).noquote() << QStringLiteral("Error reading workspaces: ") + error;
        return defaultList();
    }
    const JsonFile::ReadResult read = JsonFile::read(path, JsonFile::kListBytes);
    if (read.status == JsonFile::Status::Missing || read.status == JsonFile::Status::Blank) {
        writeDefaultWorkspaces(path);
        return defaultList();
    }
    if (read.status == JsonFile::Status::Parsed && read.json.is_object()) {
        const auto it = read.json.find("workspaces");
        if (it == read.json.end() || it->is_null())
            return defaultList();
    }
    // A damaged file costs only the workspaces it damaged; a bare list is read as the object's.
    JsonFile::StoredList stored = JsonFile::storedList(read, "workspaces", "datetimeID");
    bool clean = stored.clean || stored.bare;
    QString why = read.error.isEmpty() ? QStringLiteral("the file holds no list of workspaces") : read.error;
    QList<WorkspacePtr> list;
    for (const OrderedJson &item : std::as_const(stored.records)) {
        try {
            list.append(std::make_shared<Workspace>(Workspace::fromJson(item)));
        } catch (const std::exception &e) {
            if (clean)
                why = QString::fromUtf8(e.what());
            ++stored.loss->leftOut;
            clean = false;
        }
    }
    if (!clean) {
        qCWarning(lcWorkspace).noquote() << QStringLiteral("Error reading workspaces: ") + why;
        // Kept as it was (the user is told where) before what could be read replaces it; when it
        // cannot be kept, no save replaces it either.
        QString kept;
        if (JsonFile::keepUnreadableCopy(path, nullptr, stored.loss).succeeded(&kept)) {
            s_writeBack = true;
        } else {
            qCWarning(lcWorkspace).noquote() << QStringLiteral("Error reading workspaces: ") + kept;
            s_keepBeforeSave = true;
        }
    }
    return list.isEmpty() ? defaultList() : list;
}

void WorkspaceStore::loadWorkspaces()
{
    userWorkspaces() = readWorkspaces();
    rememberStored();
    if (std::exchange(s_writeBack, false))
        saveWorkspaces();
}

bool WorkspaceStore::saveWorkspaces(QString *error)
{
    QString err;
    const QString path = DataFolder::file(kFileName, &err);
    bool ok = !path.isEmpty();
    if (ok) {
        // The user's unreadable file is kept beside itself rather than silently replaced.
        ok = JsonFile::writeKeeping(path, fileJson(userWorkspaces()), &s_keepBeforeSave).succeeded(&err);
    }
    if (!ok) {
        qCWarning(lcWorkspace).noquote() << QStringLiteral("Error updating workspaces: ") + err;
        putBackStored();
        if (error)
            *error = err;
        return false;
    }
    rememberStored();
    qCDebug(lcWorkspace).noquote() << QStringLiteral("UserWorkspaces saved to ") + path;
    return true;
}

QString WorkspaceStore::saveFailedMessage(const QString &error)
{
    return translateWith(QStringLiteral("Workspaces cannot be saved: %e"), {{QStringLiteral("%e"), error}});
}

WorkspacePtr WorkspaceStore::activeWorkspace()
{
    for (const WorkspacePtr &w : userWorkspaces()) {
        if (w->userCurrentlyUsingThisOne)
            return w;
    }
    return nullptr;
}
