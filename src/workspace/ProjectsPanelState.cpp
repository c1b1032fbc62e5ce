#include "workspace/ProjectsPanelState.h"

#include "common/LogCategories.h"
#include "common/PathRules.h"
#include "shell/Translate.h"
#include "workspace/DriveWatcher.h"
#include "workspace/ExtensionFilter.h"
#include "workspace/LiesUnder.h"
#include "workspace/ProjectConsoleProcesses.h"
#include "workspace/ProjectTreeModel.h"
#include "workspace/WorkspaceStore.h"

#include <QFileInfo>
#include <QTimer>

namespace {
QPointer<ProjectsPanelState> s_current;
}

ProjectsPanelState::ProjectsPanelState(DriveWatcher &watcher, QObject *parent)
    : QObject(parent), m_watcher(watcher), m_tree(new ProjectTreeModel(this))
{
    s_current = this;
    connect(m_tree, &ProjectTreeModel::monitoredFoldersChanged, this, &ProjectsPanelState::publishWatchedFolders);
}

ProjectsPanelState::~ProjectsPanelState()
{
    ProjectConsoleProcesses::killProjectConsoleProcesses();
}

ProjectsPanelState *ProjectsPanelState::current()
{
    return s_current;
}

void ProjectsPanelState::init()
{
    WorkspaceStore::loadWorkspaces();
    m_activeWorkspace = WorkspaceStore::activeWorkspace();
    m_tree->setWorkspace(m_activeWorkspace);
    if (!m_activeWorkspace) {
        qCWarning(lcWorkspace).noquote() << QStringLiteral("Error in _init: no active workspace");
        m_loading = false;
        m_tree->setProjectFolders({});
        emit changed();
        return;
    }
    Workspace &w = *m_activeWorkspace;
    const OrderedJson loaded = w.toJson();
    const auto notFolder = [](const QString &p) { return !QFileInfo(p).isDir(); };
    w.importedProjectFolderPaths.removeIf(notFolder);
    w.monitoredFolderPaths.removeIf(notFolder);
    w.monitoredFilePaths.removeIf([](const QString &p) { return p.isEmpty() || !QFileInfo(p).isFile(); });

    for (const QString &project : QStringList(w.importedProjectFolderPaths))
        attachProject(project);
    if (w.toJson() != loaded)
        save();
    ExtensionFilter::loadExtensionSettings();

    m_tree->setProjectFolders(w.importedProjectFolderPaths);
    publishWatchedFolders();
    m_loading = false;
    emit changed();
}

void ProjectsPanelState::reloadActiveWorkspace()
{
    m_loading = true;
    m_tree->clear();
    emit changed();
    QTimer::singleShot(0, this, &ProjectsPanelState::init);
}

void ProjectsPanelState::attachProject(const QString &path)
{
    m_tree->expandedPathsByProject()[path];
    ProjectConsoleProcesses::startProjectConsoleProcess(path);
    m_tree->monitorFolder(path);
}

void ProjectsPanelState::setProjectOrder(const QStringList &paths)
{
    if (!m_activeWorkspace)
        return;
    m_activeWorkspace->importedProjectFolderPaths = paths;
    if (!save())
        return;
    m_tree->setProjectFolders(paths);
    emit changed();
}

std::optional<QString> ProjectsPanelState::findNestedProject(const QString &path, const QStringList &projects)
{
    for (const QString &project : projects) {
        if (liesUnder(path, project) || liesUnder(project, path))
            return project;
    }
    return std::nullopt;
}

ProjectsPanelState::AddResult ProjectsPanelState::addProjectFolder(const QString &path)
{
    if (!m_activeWorkspace)
        return {false, translate(QStringLiteral("Error")), translate(QStringLiteral("No active workspace"))};
    Workspace &w = *m_activeWorkspace;
    if (w.importedProjectFolderPaths.contains(path))
        return {false, translate(QStringLiteral("Error")),
                translate(QStringLiteral("This folder has already been added as a project."))};
    if (const auto nested = findNestedProject(path, w.importedProjectFolderPaths))
        return {false, QStringLiteral("Error"),
                QStringLiteral("The descendant relationship is detected with previous monitor folder: ") + *nested};
    w.importedProjectFolderPaths.append(path);
    attachProject(path);
    if (!save())
        return {false, {}, {}}; // said by saveFailed
    m_tree->setProjectFolders(w.importedProjectFolderPaths);
    emit changed();
    return {true, {}, {}};
}

void ProjectsPanelState::deleteProject(const QString &path)
{
    ProjectConsoleProcesses::killProjectConsoleProcess(path);
    if (m_activeWorkspace) {
        Workspace &w = *m_activeWorkspace;
        const QString normalized = PathRules::normalize(path);
        w.importedProjectFolderPaths.removeAll(path);
        w.monitoredFolderPaths.removeIf(
            [&](const QString &p) { return p == path || p == normalized || liesUnder(p, path); });
        w.monitoredFilePaths.removeIf([&](const QString &p) { return liesUnder(p, path); });
        m_tree->setProjectFolders(w.importedProjectFolderPaths);
        if (save())
            publishWatchedFolders();
    }
    emit changed();
}

bool ProjectsPanelState::save()
{
    const QStringList shown = m_activeWorkspace ? m_activeWorkspace->importedProjectFolderPaths : QStringList();
    QString error;
    if (WorkspaceStore::saveWorkspaces(&error))
        return true;
    // The store has put back what the file holds: the projects and their consoles follow it.
    const QStringList stored = m_activeWorkspace ? m_activeWorkspace->importedProjectFolderPaths : QStringList();
    for (const QString &project : shown) {
        if (!stored.contains(project))
            ProjectConsoleProcesses::killProjectConsoleProcess(project);
    }
    for (const QString &project : stored) {
        if (!shown.contains(project)) {
            m_tree->expandedPathsByProject()[project];
            ProjectConsoleProcesses::startProjectConsoleProcess(project);
        }
    }
    m_tree->setProjectFolders(stored);
    for (const QString &project : stored)
        m_tree->refreshNodesUnder(project);
    publishWatchedFolders();
    emit saveFailed(WorkspaceStore::saveFailedMessage(error));
    emit changed();
    return false;
}

bool ProjectsPanelState::liesUnderMonitoredFolder(const QString &path) const
{
    if (!m_activeWorkspace)
        return false;
    // Asked for every file the watcher reports: the tree's index answers without a walk.
    if (m_tree->workspace() == m_activeWorkspace)
        return m_tree->liesUnderMonitoredFolder(path);
    for (const QString &folder : m_activeWorkspace->monitoredFolderPaths) {
        if (liesUnder(path, folder))
            return true;
    }
    return false;
}

void ProjectsPanelState::publishWatchedFolders()
{
    if (s_current != this)
        return;
    m_watcher.setWatchedFolders(m_activeWorkspace ? m_activeWorkspace->monitoredFolderPaths : QStringList());
}
