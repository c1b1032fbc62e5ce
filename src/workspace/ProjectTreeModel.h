#pragma once

#include "workspace/FolderListing.h"
#include "workspace/Workspace.h"

#include <QAbstractItemModel>
#include <QHash>
#include <QSet>
#include <memory>
#include <vector>

class QTimer;

// The project folders of the active workspace as lazily listed trees. A folder is listed (off the
// UI thread) when it is first expanded; later listings, started by the drive watcher, merge into
// the rows already there, so expanded folders and their children stay as they are. A burst of
// changes in one folder costs one listing: the watcher's requests wait a moment and gather, a
// folder has at most one listing under way, and a large change reaches the rows in slices.
class ProjectTreeModel : public QAbstractItemModel
{
    Q_OBJECT
public:
    enum Role {
        PathRole = Qt::UserRole + 1,
        IsFolderRole,
        ExpandedRole,
        MonitoredRole, // false: shown in italics
        HighlightRole, // the file row of the last reveal
    };

    explicit ProjectTreeModel(QObject *parent = nullptr);
    ~ProjectTreeModel() override;

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    bool hasChildren(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    void setWorkspace(WorkspacePtr workspace);
    WorkspacePtr workspace() const { return m_workspace; }

    // Shows these project folders as roots, in this order; roots already shown keep their rows.
    void setProjectFolders(const QStringList &paths);
    // Forgets every row, the expanded folders and the reveal (a workspace switch).
    void clear();

    QModelIndex indexForPath(const QString &path) const;
    bool hasFolderRow(const QString &path) const;
    bool hasFileRow(const QString &path) const;

    void setFolderExpanded(const QModelIndex &index, bool expanded);
    // Lists a shown folder again soon, once for all the requests made meanwhile; false when no
    // row shows it.
    bool loadFolderChildren(const QString &folder);
    // Whether a listing of this folder is asked for, running or still being applied.
    bool isListingPending(const QString &folder) const;

    // Lists again every folder at or under a path that has been listed.
    void reloadListedUnder(const QString &path);
    // Changes under `folder` may be missed: its folders are listed again each time they are shown.
    void setUnfollowed(const QString &folder, bool unfollowed);

    // Redraws the rows at or under a path (their monitored style may have changed).
    void refreshNodesUnder(const QString &path);
    // Monitors a folder in place of what lies under it; the caller saves the workspaces.
    void monitorFolder(const QString &path);
    // Each asks only the folders above the path, not every monitored folder.
    bool isUnderMonitoredFolder(const QString &path) const;   // the folder itself or beneath it
    bool liesUnderMonitoredFolder(const QString &path) const; // strictly beneath
    bool isEntryMonitored(bool isFile, const QString &path) const;

    // Expands the folders above a file, level by level as they are listed, and marks its row.
    void revealFileInTree(const QString &path);
    QString revealTargetPath() const { return m_revealTarget; }
    // The view has scrolled the revealed row into place.
    void finishReveal() { m_revealTarget.clear(); }
    QString highlightedPath() const { return m_highlighted; }

    QHash<QString, QSet<QString>> &expandedPathsByProject() { return m_expandedPathsByProject; }

signals:
    void expansionChanged(const QModelIndex &index, bool expanded);
    void fileRevealed(const QModelIndex &index);
    void folderListed(const QString &folder);
    void monitoredFoldersChanged();

private:
    struct Node;

    Node *nodeOf(const QModelIndex &index) const;
    QModelIndex indexOf(const Node *node) const;
    Node *projectOf(Node *node) const;
    QSet<QString> &expandedSetOf(Node *node);
    std::unique_ptr<Node> makeNode(Node *parent, const FolderEntry &entry, const QString &key = {});
    void registerNode(Node *node);
    void unregisterSubtree(Node *node);
    void renumber(Node *parent);
    void insertChildren(Node *parent, int at, std::vector<std::unique_ptr<Node>> nodes);
    void removeChildren(Node *parent, int first, int last);
    void afterInsert(Node *parent, int first, int last);
    void startListing(Node *node);
    void setExpanded(Node *node, bool expanded);
    void highlight(Node *file);
    void refreshUnder(Node *node, const QString &path);
    void requestListing(Node *node, bool now);
    void startQueuedListings();
    void continueListing(const QString &folderKey, quint64 sequence);
    // The monitored lists of the workspace as sets, rebuilt when the lists change.
    void syncMonitoredIndex() const;

    struct ListingPlan;
    struct Applying;

    std::unique_ptr<Node> m_root;
    WorkspacePtr m_workspace;
    QHash<QString, Node *> m_folderNodes; // by normalised path
    QHash<QString, Node *> m_fileNodes;
    QHash<QString, QSet<QString>> m_expandedPathsByProject;
    QString m_revealTarget;
    QString m_highlighted;
    quint64 m_nextListing = 0;
    QSet<QString> m_unfollowed;
    QSet<QString> m_queuedListings; // folder keys waiting for the gathering delay
    QTimer *m_listingDelay = nullptr;
    QHash<QString, std::shared_ptr<Applying>> m_applying; // by folder key

    struct MonitoredIndex
    {
        const Workspace *of = nullptr;
        QStringList folders; // shares the workspace's lists while they are unchanged
        QStringList files;
        QSet<QString> folderPaths; // as given
        QSet<QString> folderKeys;  // normalised
        QSet<QString> filePaths;
        bool hasRoot = false;
    };
    mutable MonitoredIndex m_monitored;
};
