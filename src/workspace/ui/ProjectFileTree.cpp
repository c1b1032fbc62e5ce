#include "workspace/ui/ProjectFileTree.h"

#include "send/SendActions.h"
#include "shell/Translate.h"
#include "shell/UiMetrics.h"
#include "shell/ui/LiveAppearance.h"
#include "shell/ui/Theme.h"
#include "workspace/ProjectTreeModel.h"
#include "workspace/ui/FileTreeMenus.h"
#include "workspace/ui/OpenWithDefaultApp.h"
#include "workspace/ui/ProjectTreeDelegate.h"

#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QToolTip>
#include <QVariantAnimation>

ProjectFileTree::ProjectFileTree(ProjectTreeModel *model, SendActions &send, QWidget *parent)
    : QTreeView(parent), m_model(model), m_send(send), m_menus(send), m_delegate(new ProjectTreeDelegate(this))
{
    setObjectName(QStringLiteral("projectFileTree"));
    const auto name = [this] { setAccessibleName(translate(QStringLiteral("Projects"))); };
    name();
    LiveAppearance::onLanguageChange(this, name);
    setModel(model);
    setItemDelegate(m_delegate);
    m_delegate->setRotationSource([this](const QString &path) { return iconRotation(path); });
    setHeaderHidden(true);
    setRootIsDecorated(false);
    setUniformRowHeights(true); // a folder of many thousand files stays quick to lay out
    setIndentation(UiMetrics::px(UiMetrics::treeIndent));
    setSelectionMode(QAbstractItemView::NoSelection);
    setFocusPolicy(Qt::StrongFocus);
    setFrameShape(QFrame::NoFrame);
    setMouseTracking(true);
    setExpandsOnDoubleClick(false);
    setAnimated(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAttribute(Qt::WA_Hover);
    setStyleSheet(QStringLiteral("QTreeView { background: transparent; } QTreeView::branch { image: none; }"));

    connect(model, &ProjectTreeModel::expansionChanged, this, [this](const QModelIndex &index, bool expanded) {
        m_applyingModel = true;
        setExpanded(index, expanded);
        m_applyingModel = false;
    });
    connect(this, &QTreeView::expanded, this, [this](const QModelIndex &index) {
        if (!m_applyingModel)
            m_model->setFolderExpanded(index, true);
    });
    connect(this, &QTreeView::collapsed, this, [this](const QModelIndex &index) {
        if (!m_applyingModel)
            m_model->setFolderExpanded(index, false);
    });
    connect(model, &QAbstractItemModel::modelReset, this, [this] { syncExpansion({}); });
    connect(model, &ProjectTreeModel::fileRevealed, this,
            [this](const QModelIndex &index) { scrollToRevealed(QPersistentModelIndex(index)); });

    m_tooltipTimer.setSingleShot(true);
    m_tooltipTimer.setInterval(kTooltipWaitMs);
    connect(&m_tooltipTimer, &QTimer::timeout, this, [this] {
        if (!m_hovered.isValid())
            return;
        // Paths come from the disk: shown escaped, never as markup.
        const QString text = QStringLiteral("<p style='white-space:pre'>") +
                             m_hovered.data(ProjectTreeModel::PathRole).toString().toHtmlEscaped() +
                             QStringLiteral("</p>");
        QToolTip::showText(QCursor::pos(), text, viewport(), visualRect(m_hovered));
    });

    syncExpansion({});
}

void ProjectFileTree::syncExpansion(const QModelIndex &parent)
{
    m_applyingModel = true;
    for (int r = 0; r < m_model->rowCount(parent); ++r) {
        const QModelIndex child = m_model->index(r, 0, parent);
        if (child.data(ProjectTreeModel::ExpandedRole).toBool()) {
            setExpanded(child, true);
            syncExpansion(child);
        }
    }
    m_applyingModel = false;
}

void ProjectFileTree::revealFileInTree(const QString &path)
{
    m_model->revealFileInTree(path);
}

void ProjectFileTree::scrollToRevealed(const QPersistentModelIndex &index)
{
    // Two turns of the loop: the rows opened by the reveal are laid out first.
    QTimer::singleShot(0, this, [this, index] {
        QTimer::singleShot(0, this, [this, index] {
            if (index.isValid())
                scrollTo(index, QAbstractItemView::PositionAtCenter);
            m_model->finishReveal();
        });
    });
}

ProjectFileTree::Hit ProjectFileTree::hitAt(const QPoint &viewportPos, QModelIndex *index) const
{
    const QModelIndex at = indexAt(viewportPos);
    if (index)
        *index = at;
    if (!at.isValid())
        return Hit::None;
    if (at.data(ProjectTreeModel::IsFolderRole).toBool())
        return Hit::Folder;
    const ProjectTreeDelegate::RowLayout layout = ProjectTreeDelegate::layoutFor(visualRect(at), at, layoutDirection());
    if (layout.icon.contains(viewportPos))
        return Hit::FileIcon;
    if (layout.name.contains(viewportPos))
        return Hit::FileName;
    return Hit::None;
}

void ProjectFileTree::spinFileIcon(const QString &path, bool clockwise)
{
    QVariantAnimation *spin = m_spins.value(path);
    if (!spin) {
        spin = new QVariantAnimation(this);
        spin->setDuration(kSpinMs);
        QEasingCurve curve(QEasingCurve::BezierSpline);
        curve.addCubicBezierSegment(QPointF(0.42, 0.0), QPointF(0.58, 1.0), QPointF(1.0, 1.0));
        spin->setEasingCurve(curve);
        connect(spin, &QVariantAnimation::valueChanged, viewport(), qOverload<>(&QWidget::update));
        connect(spin, &QVariantAnimation::finished, this, [this, path] {
            if (QVariantAnimation *done = m_spins.take(path))
                done->deleteLater();
            viewport()->update();
        });
        m_spins.insert(path, spin);
    }
    spin->stop();
    spin->setStartValue(0.0);
    spin->setEndValue(clockwise ? 360.0 : -360.0);
    spin->start();
}

qreal ProjectFileTree::iconRotation(const QString &path) const
{
    const QVariantAnimation *spin = m_spins.value(path);
    return spin ? spin->currentValue().toReal() : 0.0;
}

void ProjectFileTree::handleClick(Qt::MouseButton button, const QPoint &viewportPos, const QPoint &globalPos)
{
    QModelIndex index;
    const Hit hit = hitAt(viewportPos, &index);
    const QString path = index.data(ProjectTreeModel::PathRole).toString();
    const bool left = button == Qt::LeftButton;
    // The clicked row becomes the current one, so a menu it opens shows which row it is for and
    // the keyboard carries on from there.
    if (hit != Hit::None && index.isValid())
        setCurrentIndex(index);
    switch (hit) {
    case Hit::None:
        break;
    case Hit::Folder:
        if (left)
            m_model->setFolderExpanded(index, !index.data(ProjectTreeModel::ExpandedRole).toBool());
        else
            m_menus.folderRowMenu(this, path, globalPos);
        break;
    case Hit::FileIcon:
        // The send starts with the spin; it does not wait for it.
        spinFileIcon(path, !left);
        if (left)
            m_send.sendFileToChat(path, PressedShortCutKeyPurpose::all);
        else
            m_send.pastePathIntoChat(path);
        break;
    case Hit::FileName:
        if (left)
            openWithDefaultApp(path);
        else
            m_menus.fileRowMenu(this, path, globalPos);
        break;
    }
}

void ProjectFileTree::mousePressEvent(QMouseEvent *event)
{
    // Clicks act on release; the view's own selection and expansion handling stays out.
    m_tooltipTimer.stop();
    QToolTip::hideText();
    event->accept();
}

void ProjectFileTree::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton || event->button() == Qt::RightButton)
        handleClick(event->button(), event->position().toPoint(), event->globalPosition().toPoint());
    event->accept();
}

void ProjectFileTree::mouseDoubleClickEvent(QMouseEvent *event)
{
    // A double click is two clicks, each handled on its release.
    event->accept();
}

void ProjectFileTree::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    QModelIndex index;
    const Hit hit = hitAt(pos, &index);
    if (hit == Hit::FileIcon || hit == Hit::FileName)
        viewport()->setCursor(Qt::PointingHandCursor);
    else
        viewport()->unsetCursor();
    if (index != QModelIndex(m_hovered)) {
        m_hovered = index;
        QToolTip::hideText();
        if (index.isValid())
            m_tooltipTimer.start();
        else
            m_tooltipTimer.stop();
    }
    QTreeView::mouseMoveEvent(event);
}

bool ProjectFileTree::viewportEvent(QEvent *event)
{
    switch (event->type()) {
    case QEvent::ToolTip:
        return true; // shown by our own timer, after its own wait
    case QEvent::Leave:
        m_tooltipTimer.stop();
        m_hovered = QPersistentModelIndex();
        break;
    default:
        break;
    }
    return QTreeView::viewportEvent(event);
}

void ProjectFileTree::focusInEvent(QFocusEvent *event)
{
    // The first row is where the keyboard starts.
    if (!currentIndex().isValid() && m_model->rowCount() > 0)
        setCurrentIndex(m_model->index(0, 0));
    QTreeView::focusInEvent(event);
}

void ProjectFileTree::keyPressEvent(QKeyEvent *event)
{
    const QModelIndex current = currentIndex();
    if (current.isValid() && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        if (current.data(ProjectTreeModel::IsFolderRole).toBool())
            m_model->setFolderExpanded(current, !current.data(ProjectTreeModel::ExpandedRole).toBool());
        else
            openWithDefaultApp(current.data(ProjectTreeModel::PathRole).toString());
        event->accept();
        return;
    }
    // Folders list their rows only once opened, so the view alone would not know they can open.
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const int openKey = rtl ? Qt::Key_Left : Qt::Key_Right;
    const int closeKey = rtl ? Qt::Key_Right : Qt::Key_Left;
    if (current.isValid() && current.data(ProjectTreeModel::IsFolderRole).toBool() &&
        (event->key() == openKey || event->key() == closeKey) && event->modifiers() == Qt::NoModifier) {
        const bool expanded = current.data(ProjectTreeModel::ExpandedRole).toBool();
        if (event->key() == openKey && !expanded) {
            m_model->setFolderExpanded(current, true);
            event->accept();
            return;
        }
        if (event->key() == closeKey && expanded) {
            m_model->setFolderExpanded(current, false);
            event->accept();
            return;
        }
    }
    QTreeView::keyPressEvent(event);
}

void ProjectFileTree::contextMenuEvent(QContextMenuEvent *event)
{
    // The mouse's menus open on release; this is the keyboard's way to them.
    if (event->reason() != QContextMenuEvent::Keyboard) {
        event->accept();
        return;
    }
    const QModelIndex current = currentIndex();
    if (!current.isValid())
        return;
    scrollTo(current);
    const QRect row = visualRect(current);
    const QPoint at = viewport()->mapToGlobal(QPoint(row.left() + UiMetrics::px(24), row.bottom()));
    const QString path = current.data(ProjectTreeModel::PathRole).toString();
    if (current.data(ProjectTreeModel::IsFolderRole).toBool())
        m_menus.folderRowMenu(this, path, at);
    else
        m_menus.fileRowMenu(this, path, at);
    event->accept();
}
