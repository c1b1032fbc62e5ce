#pragma once

#include "workspace/ui/FileTreeMenus.h"

#include <QHash>
#include <QPersistentModelIndex>
#include <QTimer>
#include <QTreeView>

class ProjectTreeDelegate;
class ProjectTreeModel;
class QVariantAnimation;
class SendActions;

// The project folders of the active workspace as one tree. A click on a folder opens or closes
// it; on a file, the icon sends the file (left) or its path (right) to the chat, the name opens it
// (left) or its menu (right). From the keyboard: the arrow keys move, Right/Left open and close a
// folder, Enter opens a file or a folder, the menu key opens the row's menu.
class ProjectFileTree : public QTreeView
{
    Q_OBJECT
public:
    enum class Hit { None, Folder, FileIcon, FileName };

    // The icon clicks and the row menus send through `send`, which outlives the tree.
    ProjectFileTree(ProjectTreeModel *model, SendActions &send, QWidget *parent = nullptr);

    ProjectTreeModel *treeModel() const { return m_model; }

    // Opens the folders above the file and scrolls its row to the middle once it is listed.
    void revealFileInTree(const QString &path);

    Hit hitAt(const QPoint &viewportPos, QModelIndex *index = nullptr) const;
    // Left click on an icon: counter-clockwise; right click: clockwise. Restarts a running spin.
    void spinFileIcon(const QString &path, bool clockwise);
    qreal iconRotation(const QString &path) const;

    static constexpr int kSpinMs = 500;
    static constexpr int kTooltipWaitMs = 500;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;

private:
    void handleClick(Qt::MouseButton button, const QPoint &viewportPos, const QPoint &globalPos);
    void syncExpansion(const QModelIndex &parent);
    void scrollToRevealed(const QPersistentModelIndex &index);

    ProjectTreeModel *m_model;
    SendActions &m_send;
    FileTreeMenus m_menus;
    ProjectTreeDelegate *m_delegate;
    QHash<QString, QVariantAnimation *> m_spins;
    bool m_applyingModel = false;
    QTimer m_tooltipTimer;
    QPersistentModelIndex m_hovered;
};
