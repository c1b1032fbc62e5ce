#include "workspace/ProjectTreeModel.h"

#include "common/LogCategories.h"
#include "common/PathRules.h"
#include "workspace/LiesUnder.h"
#include "workspace/WorkspaceStore.h"

#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>

struct ProjectTreeModel::Node
{
    Node *parent = nullptr;
    int row = 0;
    QString path; // as listed, or as stored for a project folder
    QString key;  // normalised path: the registry key
    QString name;
    bool isFolder = false;
    bool expanded = false;
    quint64 requested = 0; // last listing started
    quint64 applied = 0;   // last listing merged
    std::vector<std::unique_ptr<Node>> children;
};

namespace {

QString entryKey(bool isFolder, const QString &path)
{
    return (isFolder ? QLatin1Char('d') : QLatin1Char('f')) + path;
}

} // namespace

ProjectTreeModel::ProjectTreeModel(QObject *parent) : QAbstractItemModel(parent), m_root(std::make_unique<Node>())
{
    m_root->isFolder = true;
}

ProjectTreeModel::~ProjectTreeModel() = default;

ProjectTreeModel::Node *ProjectTreeModel::nodeOf(const QModelIndex &index) const
{
    return index.isValid() ? static_cast<Node *>(index.internalPointer()) : m_root.get();
}

QModelIndex ProjectTreeModel::indexOf(const Node *node) const
{
    if (!node || node == m_root.get())
        return {};
    return createIndex(node->row, 0, const_cast<Node *>(node));
}

QModelIndex ProjectTreeModel::index(int row, int column, const QModelIndex &parent) const
{
    const Node *p = nodeOf(parent);
    if (column != 0 || row < 0 || size_t(row) >= p->children.size())
        return {};
    return createIndex(row, 0, p->children[size_t(row)].get());
}

QModelIndex ProjectTreeModel::parent(const QModelIndex &child) const
{
    if (!child.isValid())
        return {};
    return indexOf(nodeOf(child)->parent);
}

int ProjectTreeModel::rowCount(const QModelIndex &parent) const
{
    if (parent.column() > 0)
        return 0;
    return int(nodeOf(parent)->children.size());
}

int ProjectTreeModel::columnCount(const QModelIndex &) const
{
    return 1;
}

bool ProjectTreeModel::hasChildren(const QModelIndex &parent) const
{
    const Node *node = nodeOf(parent);
    // An unlisted folder still shows its chevron.
    return node == m_root.get() ? !node->children.empty() : node->isFolder;
}

QVariant ProjectTreeModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    const Node *node = nodeOf(index);
    switch (role) {
    case Qt::DisplayRole:
        return node->name;
    case Qt::ToolTipRole:
    case PathRole:
        return node->path;
    case IsFolderRole:
        return node->isFolder;
    case ExpandedRole:
        return node->expanded;
    case MonitoredRole:
        return isEntryMonitored(!node->isFolder, node->path);
    case HighlightRole:
        return !node->isFolder && !m_highlighted.isEmpty() && node->key == m_highlighted;
    default:
        return {};
    }
}

Qt::ItemFlags ProjectTreeModel::flags(const QModelIndex &index) const
{
    return index.isValid() ? Qt::ItemIsEnabled : Qt::NoItemFlags;
}

void ProjectTreeModel::setWorkspace(WorkspacePtr workspace)
{
    m_workspace = std::move(workspace);
    if (!m_root->children.empty())
        refreshNodesUnder(QStringLiteral("/"));
}

ProjectTreeModel::Node *ProjectTreeModel::projectOf(Node *node) const
{
    while (node->parent && node->parent != m_root.get())
        node = node->parent;
    return node;
}

QSet<QString> &ProjectTreeModel::expandedSetOf(Node *node)
{
    return m_expandedPathsByProject[projectOf(node)->path];
}

std::unique_ptr<ProjectTreeModel::Node> ProjectTreeModel::makeNode(Node *parent, const FolderEntry &entry)
{
    auto node = std::make_unique<Node>();
    node->parent = parent;
    node->path = entry.path;
    node->key = PathRules::normalize(entry.path);
    node->name = entry.name;
    node->isFolder = entry.isFolder;
    if (node->isFolder) {
        QSet<QString> &expanded = expandedSetOf(node.get());
        // A folder above the file being revealed opens itself as soon as it is shown.
        if (!m_revealTarget.isEmpty() && liesUnder(m_revealTarget, node->key))
            expanded.insert(node->path);
        node->expanded = expanded.contains(node->path);
    }
    return node;
}

void ProjectTreeModel::registerNode(Node *node)
{
    (node->isFolder ? m_folderNodes : m_fileNodes).insert(node->key, node);
}

void ProjectTreeModel::unregisterSubtree(Node *node)
{
    QHash<QString, Node *> &registry = node->isFolder ? m_folderNodes : m_fileNodes;
    if (registry.value(node->key) == node)
        registry.remove(node->key);
    for (const auto &child : node->children)
        unregisterSubtree(child.get());
}

void ProjectTreeModel::renumber(Node *parent)
{
    int row = 0;
    for (const auto &child : parent->children)
        child->row = row++;
}

void ProjectTreeModel::insertChildren(Node *parent, int at, std::vector<std::unique_ptr<Node>> nodes)
{
    if (nodes.empty())
        return;
    const int count = int(nodes.size());
    beginInsertRows(indexOf(parent), at, at + count - 1);
    for (const auto &node : nodes)
        registerNode(node.get());
    parent->children.insert(parent->children.begin() + at, std::make_move_iterator(nodes.begin()),
                            std::make_move_iterator(nodes.end()));
    renumber(parent);
    endInsertRows();
    afterInsert(parent, at, at + count - 1);
}

void ProjectTreeModel::removeChildren(Node *parent, int first, int last)
{
    beginRemoveRows(indexOf(parent), first, last);
    for (int i = first; i <= last; ++i)
        unregisterSubtree(parent->children[size_t(i)].get());
    parent->children.erase(parent->children.begin() + first, parent->children.begin() + last + 1);
    renumber(parent);
    endRemoveRows();
}

void ProjectTreeModel::afterInsert(Node *parent, int first, int last)
{
    for (int i = first; i <= last; ++i) {
        Node *node = parent->children[size_t(i)].get();
        if (node->isFolder && node->expanded) {
            emit expansionChanged(indexOf(node), true);
            startListing(node);
        } else if (!node->isFolder && !m_revealTarget.isEmpty() && node->key == m_revealTarget) {
            highlight(node);
            emit fileRevealed(indexOf(node));
        }
    }
}

void ProjectTreeModel::startListing(Node *node)
{
    const quint64 sequence = ++m_nextListing;
    node->requested = sequence;
    const QString key = node->key;
    const QString path = node->path;
    // The watcher delivers on a later turn of this thread's loop, also for a listing that is done
    // before it is watched, and not at all once the model is gone.
    auto *watcher = new QFutureWatcher<QList<FolderEntry>>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, key, sequence] {
        watcher->deleteLater();
        applyListing(key, sequence, watcher->result());
    });
    watcher->setFuture(QtConcurrent::run([path] { return FolderListing::listFolderEntries(path); }));
}

void ProjectTreeModel::applyListing(const QString &folderKey, quint64 sequence, const QList<FolderEntry> &entries)
{
    Node *node = m_folderNodes.value(folderKey);
    // A row that is gone drops its listing; so does a listing overtaken by a newer one.
    if (!node || sequence <= node->applied)
        return;
    node->applied = sequence;

    QSet<QString> listed;
    listed.reserve(entries.size());
    for (const FolderEntry &e : entries)
        listed.insert(entryKey(e.isFolder, e.path));
    for (int i = int(node->children.size()) - 1; i >= 0; --i) {
        const auto gone = [&](int r) {
            const Node *c = node->children[size_t(r)].get();
            return !listed.contains(entryKey(c->isFolder, c->path));
        };
        if (!gone(i))
            continue;
        const int last = i;
        while (i > 0 && gone(i - 1))
            --i;
        removeChildren(node, i, last);
    }

    // Both sides are in tree order, so each run of new entries goes in where the walk stands.
    QSet<QString> kept;
    kept.reserve(qsizetype(node->children.size()));
    for (const auto &c : node->children)
        kept.insert(entryKey(c->isFolder, c->path));
    int at = 0;
    for (qsizetype i = 0; i < entries.size();) {
        if (kept.contains(entryKey(entries[i].isFolder, entries[i].path))) {
            ++i;
            ++at;
            continue;
        }
        std::vector<std::unique_ptr<Node>> run;
        for (; i < entries.size() && !kept.contains(entryKey(entries[i].isFolder, entries[i].path)); ++i)
            run.push_back(makeNode(node, entries[i]));
        const int count = int(run.size());
        insertChildren(node, at, std::move(run));
        at += count;
    }
    emit folderListed(node->path);
}

QModelIndex ProjectTreeModel::indexForPath(const QString &path) const
{
    const QString key = PathRules::normalize(path);
    if (Node *n = m_folderNodes.value(key))
        return indexOf(n);
    return indexOf(m_fileNodes.value(key));
}

bool ProjectTreeModel::hasFolderRow(const QString &path) const
{
    return m_folderNodes.contains(PathRules::normalize(path));
}

bool ProjectTreeModel::hasFileRow(const QString &path) const
{
    return m_fileNodes.contains(PathRules::normalize(path));
}

void ProjectTreeModel::setProjectFolders(const QStringList &paths)
{
    for (int i = int(m_root->children.size()) - 1; i >= 0; --i) {
        if (!paths.contains(m_root->children[size_t(i)]->path))
            removeChildren(m_root.get(), i, i);
    }
    for (int i = 0; i < paths.size(); ++i) {
        auto &roots = m_root->children;
        if (size_t(i) < roots.size() && roots[size_t(i)]->path == paths[i])
            continue;
        int from = -1;
        for (size_t k = size_t(i); k < roots.size(); ++k) {
            if (roots[k]->path == paths[i])
                from = int(k);
        }
        if (from >= 0) {
            beginMoveRows({}, from, from, {}, i);
            auto moved = std::move(roots[size_t(from)]);
            roots.erase(roots.begin() + from);
            roots.insert(roots.begin() + i, std::move(moved));
            renumber(m_root.get());
            endMoveRows();
            continue;
        }
        const QString base = PathRules::baseName(paths[i]);
        std::vector<std::unique_ptr<Node>> one;
        m_expandedPathsByProject[paths[i]];
        one.push_back(makeNode(m_root.get(), {paths[i], base.isEmpty() ? paths[i] : base, true}));
        insertChildren(m_root.get(), i, std::move(one));
    }
}

void ProjectTreeModel::clear()
{
    beginResetModel();
    m_root->children.clear();
    m_folderNodes.clear();
    m_fileNodes.clear();
    m_expandedPathsByProject.clear();
    m_revealTarget.clear();
    m_highlighted.clear();
    endResetModel();
}

void ProjectTreeModel::setExpanded(Node *node, bool expanded)
{
    if (node->expanded != expanded) {
        node->expanded = expanded;
        QSet<QString> &set = expandedSetOf(node);
        if (expanded)
            set.insert(node->path);
        else
            set.remove(node->path);
        const QModelIndex index = indexOf(node);
        emit dataChanged(index, index, {ExpandedRole});
        emit expansionChanged(index, expanded);
    }
    // Listed once by expansion; later changes come through the drive watcher, unless it cannot
    // follow this folder's project.
    const auto unfollowed = [this, node] {
        return std::any_of(m_unfollowed.cbegin(), m_unfollowed.cend(), [node](const QString &folder) {
            return node->key == folder || PathRules::isUnder(node->key, folder);
        });
    };
    if (expanded && (node->requested == 0 || unfollowed()))
        startListing(node);
}

void ProjectTreeModel::setFolderExpanded(const QModelIndex &index, bool expanded)
{
    Node *node = nodeOf(index);
    if (index.isValid() && node->isFolder)
        setExpanded(node, expanded);
}

bool ProjectTreeModel::loadFolderChildren(const QString &folder)
{
    Node *node = m_folderNodes.value(PathRules::normalize(folder));
    if (!node)
        return false;
    startListing(node);
    return true;
}

void ProjectTreeModel::reloadListedUnder(const QString &path)
{
    const QString under = PathRules::normalize(path);
    const QList<Node *> nodes = m_folderNodes.values();
    for (Node *node : nodes) {
        if (node->requested != 0 && (node->key == under || PathRules::isUnder(node->key, under)))
            startListing(node);
    }
}

void ProjectTreeModel::setUnfollowed(const QString &folder, bool unfollowed)
{
    if (unfollowed)
        m_unfollowed.insert(PathRules::normalize(folder));
    else
        m_unfollowed.remove(PathRules::normalize(folder));
}

void ProjectTreeModel::refreshNodesUnder(const QString &path)
{
    refreshUnder(m_root.get(), PathRules::normalize(path));
}

void ProjectTreeModel::refreshUnder(Node *node, const QString &path)
{
    for (const auto &child : node->children) {
        Node *c = child.get();
        if (c->key == path || liesUnder(c->key, path)) {
            const QModelIndex index = indexOf(c);
            emit dataChanged(index, index, {MonitoredRole});
            refreshUnder(c, c->key); // everything below is under it too
        } else if (c->isFolder && liesUnder(path, c->key)) {
            refreshUnder(c, path);
        }
    }
}

void ProjectTreeModel::monitorFolder(const QString &path)
{
    if (!m_workspace) {
        qCDebug(lcWorkspace).noquote() << QStringLiteral("activeWorkspace == null");
        return;
    }
    m_workspace->monitoredFolderPaths.removeIf([&](const QString &p) { return liesUnder(p, path); });
    m_workspace->monitoredFilePaths.removeIf([&](const QString &p) { return liesUnder(p, path); });
    Workspace::addUnique(m_workspace->monitoredFolderPaths, path);
    refreshNodesUnder(path);
    emit monitoredFoldersChanged();
}

bool ProjectTreeModel::isUnderMonitoredFolder(const QString &path) const
{
    if (!m_workspace)
        return false;
    for (const QString &folder : m_workspace->monitoredFolderPaths) {
        if (path == folder || liesUnder(path, folder))
            return true;
    }
    return false;
}

bool ProjectTreeModel::isEntryMonitored(bool isFile, const QString &path) const
{
    if (isUnderMonitoredFolder(path))
        return true;
    return isFile && m_workspace && m_workspace->monitoredFilePaths.contains(path);
}

void ProjectTreeModel::highlight(Node *file)
{
    m_highlighted = file->key;
    const QModelIndex index = indexOf(file);
    emit dataChanged(index, index, {HighlightRole});
}

void ProjectTreeModel::revealFileInTree(const QString &path)
{
    const QString target = PathRules::normalize(path);
    if (Node *old = m_fileNodes.value(m_highlighted)) {
        m_highlighted.clear();
        const QModelIndex index = indexOf(old);
        emit dataChanged(index, index, {HighlightRole});
    }
    m_highlighted.clear();
    m_revealTarget = target;
    // Folders not shown yet expand themselves when their parent's listing brings them in.
    const QList<Node *> folders = m_folderNodes.values();
    for (Node *folder : folders) {
        if (liesUnder(target, folder->key))
            setExpanded(folder, true);
    }
    if (Node *file = m_fileNodes.value(target)) {
        highlight(file);
        emit fileRevealed(indexOf(file));
    }
}
