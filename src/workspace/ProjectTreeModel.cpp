#include "workspace/ProjectTreeModel.h"

#include "common/LogCategories.h"
#include "common/PathGuard.h"
#include "common/PathRules.h"
#include "workspace/LiesUnder.h"
#include "workspace/WorkspaceStore.h"

#include <QFutureWatcher>
#include <QTimer>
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
    quint64 requested = 0;     // last listing started
    quint64 applied = 0;       // last listing merged
    bool listing = false;      // a listing runs or is being applied
    bool relistWanted = false; // asked for again meanwhile
    std::vector<std::unique_ptr<Node>> children;
};

namespace {

QString entryKey(bool isFolder, const QString &path)
{
    return (isFolder ? QLatin1Char('d') : QLatin1Char('f')) + path;
}

// Watcher requests that come within this time of the first one share one listing.
constexpr int kGatherMs = 100;
// Rows added or removed per turn of the event loop while a listing is applied.
constexpr int kRowsPerSlice = 500;

} // namespace

// A folder's listing and what it changes in the rows as they stood when it started; worked out
// off the UI thread. Runs are in the order they are applied: removals from the end, then
// insertions from the start.
struct ProjectTreeModel::ListingPlan
{
    QList<FolderEntry> entries;
    QStringList keys; // normalised path of each entry that is inserted
    QList<QPair<int, int>> removals;
    struct Run
    {
        int at = 0;
        int from = 0;
        int count = 0;
    };
    QList<Run> runs;
};

struct ProjectTreeModel::Applying
{
    quint64 sequence = 0;
    ListingPlan plan;
    qsizetype removal = 0;
    qsizetype run = 0;
    int done = 0; // of the current run
};

ProjectTreeModel::ProjectTreeModel(QObject *parent)
    : QAbstractItemModel(parent), m_root(std::make_unique<Node>()), m_listingDelay(new QTimer(this))
{
    m_root->isFolder = true;
    m_listingDelay->setSingleShot(true);
    m_listingDelay->setInterval(kGatherMs);
    connect(m_listingDelay, &QTimer::timeout, this, &ProjectTreeModel::startQueuedListings);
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
        // Controls and bidirectional overrides are written out: "txt.exe" cannot pass for "exe.txt".
        return PathGuard::visible(node->name);
    case Qt::ToolTipRole:
        return PathGuard::visible(node->path);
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

std::unique_ptr<ProjectTreeModel::Node> ProjectTreeModel::makeNode(Node *parent, const FolderEntry &entry,
                                                                   const QString &key)
{
    auto node = std::make_unique<Node>();
    node->parent = parent;
    node->path = entry.path;
    node->key = key.isEmpty() ? PathRules::normalize(entry.path) : key;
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
            requestListing(node, true);
        } else if (!node->isFolder && !m_revealTarget.isEmpty() && node->key == m_revealTarget) {
            highlight(node);
            emit fileRevealed(indexOf(node));
        }
    }
}

void ProjectTreeModel::requestListing(Node *node, bool now)
{
    if (node->listing) {
        node->relistWanted = true;
        return;
    }
    if (now) {
        m_queuedListings.remove(node->key);
        startListing(node);
        return;
    }
    m_queuedListings.insert(node->key);
    if (!m_listingDelay->isActive())
        m_listingDelay->start();
}

void ProjectTreeModel::startQueuedListings()
{
    const QSet<QString> queued = std::exchange(m_queuedListings, {});
    for (const QString &key : queued) {
        if (Node *node = m_folderNodes.value(key))
            requestListing(node, true);
    }
}

bool ProjectTreeModel::isListingPending(const QString &folder) const
{
    const QString key = PathRules::normalize(folder);
    const Node *node = m_folderNodes.value(key);
    return m_queuedListings.contains(key) || (node && node->listing);
}

void ProjectTreeModel::startListing(Node *node)
{
    const quint64 sequence = ++m_nextListing;
    node->requested = sequence;
    node->listing = true;
    node->relistWanted = false;
    const QString key = node->key;
    const QString path = node->path;
    QStringList shown;
    shown.reserve(qsizetype(node->children.size()));
    for (const auto &c : node->children)
        shown.append(entryKey(c->isFolder, c->path));
    // The watcher delivers on a later turn of this thread's loop, also for a listing that is done
    // before it is watched, and not at all once the model is gone.
    auto *watcher = new QFutureWatcher<ListingPlan>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, key, sequence] {
        watcher->deleteLater();
        auto applying = std::make_shared<Applying>();
        applying->sequence = sequence;
        applying->plan = watcher->result();
        m_applying.insert(key, applying);
        continueListing(key, sequence);
    });
    watcher->setFuture(QtConcurrent::run([path, shown] {
        ListingPlan plan;
        plan.entries = FolderListing::listFolderEntries(path);
        QSet<QString> listed;
        listed.reserve(plan.entries.size());
        for (const FolderEntry &e : std::as_const(plan.entries))
            listed.insert(entryKey(e.isFolder, e.path));
        for (qsizetype i = shown.size() - 1; i >= 0; --i) {
            if (listed.contains(shown.at(i)))
                continue;
            const qsizetype last = i;
            while (i > 0 && !listed.contains(shown.at(i - 1)))
                --i;
            plan.removals.append({int(i), int(last)});
        }
        // Both sides are in tree order, so each run of new entries goes in where the walk stands.
        QSet<QString> kept;
        for (const QString &k : shown) {
            if (listed.contains(k))
                kept.insert(k);
        }
        plan.keys.resize(plan.entries.size());
        int at = 0;
        for (qsizetype i = 0; i < plan.entries.size();) {
            if (kept.contains(entryKey(plan.entries.at(i).isFolder, plan.entries.at(i).path))) {
                ++i;
                ++at;
                continue;
            }
            ListingPlan::Run run{at, int(i), 0};
            for (; i < plan.entries.size() &&
                   !kept.contains(entryKey(plan.entries.at(i).isFolder, plan.entries.at(i).path));
                 ++i) {
                plan.keys[i] = PathRules::normalize(plan.entries.at(i).path);
                ++run.count;
            }
            plan.runs.append(run);
            at += run.count;
        }
        return plan;
    }));
}

void ProjectTreeModel::continueListing(const QString &folderKey, quint64 sequence)
{
    const std::shared_ptr<Applying> applying = m_applying.value(folderKey);
    if (!applying || applying->sequence != sequence)
        return;
    Node *node = m_folderNodes.value(folderKey);
    // A row that is gone drops its listing; so does a row shown anew meanwhile.
    if (!node || node->requested != sequence) {
        m_applying.remove(folderKey);
        return;
    }
    ListingPlan &plan = applying->plan;
    int budget = kRowsPerSlice;
    while (budget > 0 && applying->removal < plan.removals.size()) {
        QPair<int, int> &range = plan.removals[applying->removal];
        const int first = std::max(range.first, range.second - budget + 1);
        removeChildren(node, first, range.second);
        budget -= range.second - first + 1;
        if (first == range.first)
            ++applying->removal;
        else
            range.second = first - 1;
    }
    while (budget > 0 && applying->run < plan.runs.size()) {
        const ListingPlan::Run &run = plan.runs.at(applying->run);
        const int count = std::min(budget, run.count - applying->done);
        std::vector<std::unique_ptr<Node>> nodes;
        nodes.reserve(size_t(count));
        for (int i = run.from + applying->done; i < run.from + applying->done + count; ++i)
            nodes.push_back(makeNode(node, plan.entries.at(i), plan.keys.at(i)));
        const int at = run.at + applying->done;
        applying->done += count;
        budget -= count;
        if (applying->done == run.count) {
            ++applying->run;
            applying->done = 0;
        }
        // Inserting may start listings of expanded folders and reveal a file: the plan is taken
        // up again from the hash each turn.
        insertChildren(node, at, std::move(nodes));
        node = m_folderNodes.value(folderKey);
        if (!node || node->requested != sequence || m_applying.value(folderKey) != applying) {
            m_applying.remove(folderKey);
            return;
        }
    }
    if (applying->removal < plan.removals.size() || applying->run < plan.runs.size()) {
        QTimer::singleShot(0, this, [this, folderKey, sequence] { continueListing(folderKey, sequence); });
        return;
    }
    m_applying.remove(folderKey);
    node->applied = sequence;
    node->listing = false;
    const bool again = node->relistWanted;
    emit folderListed(node->path);
    if (again && (node = m_folderNodes.value(folderKey)) && !node->listing)
        requestListing(node, false);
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
    m_queuedListings.clear();
    m_applying.clear();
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
        requestListing(node, true);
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
    requestListing(node, false);
    return true;
}

void ProjectTreeModel::reloadListedUnder(const QString &path)
{
    const QString under = PathRules::normalize(path);
    const QList<Node *> nodes = m_folderNodes.values();
    for (Node *node : nodes) {
        if (node->requested != 0 && (node->key == under || PathRules::isUnder(node->key, under)))
            requestListing(node, false);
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
    // A thousand projects are monitored one after another at start, each against every path.
    const QString folder = PathRules::normalize(path);
    m_workspace->monitoredFolderPaths.removeIf([&](const QString &p) { return liesUnderNormalized(p, folder); });
    m_workspace->monitoredFilePaths.removeIf([&](const QString &p) { return liesUnderNormalized(p, folder); });
    Workspace::addUnique(m_workspace->monitoredFolderPaths, path);
    refreshNodesUnder(path);
    emit monitoredFoldersChanged();
}

void ProjectTreeModel::syncMonitoredIndex() const
{
    const Workspace *w = m_workspace.get();
    MonitoredIndex &m = m_monitored;
    // The cached lists share the workspace's until it changes them, which detaches them.
    if (m.of == w && m.folders.constData() == w->monitoredFolderPaths.constData() &&
        m.folders.size() == w->monitoredFolderPaths.size() &&
        m.files.constData() == w->monitoredFilePaths.constData() && m.files.size() == w->monitoredFilePaths.size())
        return;
    const bool same = m.of == w && m.folders == w->monitoredFolderPaths && m.files == w->monitoredFilePaths;
    m.of = w;
    m.folders = w->monitoredFolderPaths;
    m.files = w->monitoredFilePaths;
    if (same)
        return;
    m.folderPaths = QSet<QString>(m.folders.cbegin(), m.folders.cend());
    m.filePaths = QSet<QString>(m.files.cbegin(), m.files.cend());
    m.folderKeys.clear();
    m.hasRoot = false;
    for (const QString &folder : std::as_const(m.folders)) {
        const QString key = PathRules::normalize(folder);
        if (key == QLatin1String("/"))
            m.hasRoot = true;
        else if (!key.isEmpty())
            m.folderKeys.insert(key);
    }
}

bool ProjectTreeModel::isUnderMonitoredFolder(const QString &path) const
{
    if (!m_workspace)
        return false;
    syncMonitoredIndex();
    return m_monitored.folderPaths.contains(path) || liesUnderMonitoredFolder(path);
}

bool ProjectTreeModel::liesUnderMonitoredFolder(const QString &path) const
{
    if (!m_workspace)
        return false;
    syncMonitoredIndex();
    // The rule of liesUnder, asked of each folder above the path rather than of each folder
    // monitored: a row costs the depth of its path, whatever the number of projects.
    if (m_monitored.hasRoot && path.size() > 1 && path.startsWith(QLatin1Char('/')))
        return true;
    if (m_monitored.folderKeys.isEmpty())
        return false;
    for (qsizetype i = path.indexOf(QLatin1Char('/'), 1); i > 0 && i + 1 < path.size();
         i = path.indexOf(QLatin1Char('/'), i + 1)) {
        if (m_monitored.folderKeys.contains(path.left(i)))
            return true;
    }
    return false;
}

bool ProjectTreeModel::isEntryMonitored(bool isFile, const QString &path) const
{
    if (isUnderMonitoredFolder(path))
        return true;
    return isFile && m_workspace && m_monitored.filePaths.contains(path);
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
