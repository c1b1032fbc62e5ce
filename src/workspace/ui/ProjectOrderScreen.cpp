#include "workspace/ui/ProjectOrderScreen.h"

#include "common/PathRules.h"
#include "shell/Translate.h"
#include "shell/UiMetrics.h"
#include "shell/ui/Navigator.h"
#include "shell/ui/Theme.h"
#include "shell/ui/UiKit.h"
#include "workspace/ProjectsPanelState.h"
#include "workspace/WorkspaceStore.h"
#include "workspace/ui/WorkspaceScreenKit.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

ProjectOrderScreen::ProjectOrderScreen(const QStringList &projectFolderPaths, QWidget *parent)
    : QWidget(parent), m_paths(projectFolderPaths), m_list(new ProjectOrderList)
{
    setObjectName(QStringLiteral("projectOrderScreen"));
    QToolButton *back = WorkspaceScreenKit::backButton([this] { goBack(); }, translate(QStringLiteral("Go Back")));
    QWidget *header =
        UiKit::dialogHeaderBar(back, WorkspaceScreenKit::pageTitle(translate(QStringLiteral("Project Order")), false));

    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(m_list);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(UiKit::dialogFrame(header, scroll));

    connect(m_list, &ProjectOrderList::moved, this, &ProjectOrderScreen::moveEntry);
    moveEntry(0, 0); // shows the entries
}

void ProjectOrderScreen::moveEntry(int from, int to)
{
    if (from >= 0 && from < m_paths.size() && to >= 0 && to <= m_paths.size()) {
        const QString entry = m_paths.takeAt(from);
        m_paths.insert(from < to ? to - 1 : to, entry);
    }
    QStringList names;
    for (const QString &path : m_paths)
        names.append(PathRules::baseName(path));
    m_list->setEntries(names);
}

void ProjectOrderScreen::goBack()
{
    QStringList order;
    for (const QString &path : m_paths)
        Workspace::addUnique(order, path);
    if (ProjectsPanelState *panel = ProjectsPanelState::current())
        panel->setProjectOrder(order); // saves, and shows a failure
    else
        WorkspaceScreenKit::saveWorkspaces();
    if (Navigator *nav = navigatorOf(this))
        nav->remove(this);
}

ProjectOrderList::ProjectOrderList(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("projectOrderList"));
    setMouseTracking(false);
}

void ProjectOrderList::setEntries(const QStringList &names)
{
    m_names = names;
    updateGeometry();
    update();
}

int ProjectOrderList::rowHeight() const
{
    return UiMetrics::px(48);
}

QRect ProjectOrderList::entryRect(int index) const
{
    return {0, index * rowHeight(), width(), rowHeight()};
}

QSize ProjectOrderList::sizeHint() const
{
    return {UiMetrics::px(120), int(m_names.size()) * rowHeight()};
}

int ProjectOrderList::slotAt(int y) const
{
    // The slot before the first entry whose middle lies below the pointer.
    int slot = 0;
    while (slot < m_names.size() && entryRect(slot).center().y() < y)
        ++slot;
    return slot;
}

void ProjectOrderList::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    const int row = event->position().toPoint().y() / rowHeight();
    m_pressed = row >= 0 && row < m_names.size() ? row : -1;
    m_pressPos = event->position().toPoint();
    m_dragging = false;
}

void ProjectOrderList::mouseMoveEvent(QMouseEvent *event)
{
    if (m_pressed < 0 || !(event->buttons() & Qt::LeftButton))
        return;
    const QPoint pos = event->position().toPoint();
    if (!m_dragging && (pos - m_pressPos).manhattanLength() < QApplication::startDragDistance())
        return;
    m_dragging = true;
    m_dragY = pos.y();
    setCursor(Qt::ClosedHandCursor);
    update();
}

void ProjectOrderList::mouseReleaseEvent(QMouseEvent *event)
{
    const int from = m_pressed;
    const bool dragged = m_dragging;
    m_pressed = -1;
    m_dragging = false;
    unsetCursor();
    update();
    if (from >= 0 && dragged && event->button() == Qt::LeftButton)
        emit moved(from, slotAt(event->position().toPoint().y()));
}

void ProjectOrderList::paintEvent(QPaintEvent *)
{
    const ThemeData &t = Theme::current();
    QPainter p(this);
    p.setFont(t.bodyLarge);
    const int pad = UiMetrics::px(16);
    const Qt::Alignment align = Qt::AlignVCenter | (isRightToLeft() ? Qt::AlignRight : Qt::AlignLeft);
    for (int i = 0; i < m_names.size(); ++i) {
        const QRect row = entryRect(i);
        if (m_dragging && i == m_pressed) {
            p.fillRect(row, t.highlight);
        }
        p.setPen(t.textColor);
        const QRect text = row.adjusted(pad, 0, -pad, 0);
        p.drawText(text, int(align), p.fontMetrics().elidedText(m_names[i], Qt::ElideRight, text.width()));
    }
    if (m_dragging) {
        // Where the dragged entry lands.
        const int y = qBound(1, slotAt(m_dragY) * rowHeight(), height() - 1);
        p.setPen(QPen(t.primary, UiMetrics::px(2)));
        p.drawLine(0, y, width(), y);
    }
}
