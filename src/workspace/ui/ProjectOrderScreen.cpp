#include "workspace/ui/ProjectOrderScreen.h"

#include "common/PathRules.h"
#include "shell/Translate.h"
#include "shell/UiMetrics.h"
#include "shell/ui/AccessibleItems.h"
#include "shell/ui/Navigator.h"
#include "shell/ui/Theme.h"
#include "shell/ui/UiKit.h"
#include "workspace/ProjectsPanelState.h"
#include "workspace/WorkspaceStore.h"
#include "workspace/ui/WorkspaceScreenKit.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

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
    scroll->setFocusPolicy(Qt::NoFocus); // the list is the stop
    m_list->setAccessibleName(translate(QStringLiteral("Project Order")));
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
    setFocusPolicy(Qt::StrongFocus);
    AccessibleItems items;
    items.count = [this] { return int(m_names.size()); };
    items.name = [this](int i) { return m_names.at(i); };
    items.rect = [this](int i) { return entryRect(i); };
    items.state = [this](int i) {
        QAccessible::State s;
        s.selectable = true;
        s.selected = i == m_current;
        s.pressed = i == m_current && isCarrying(); // picked up, moving with the arrows
        return s;
    };
    items.current = [this] { return m_current; };
    setAccessibleItems(this, std::move(items));
}

void ProjectOrderList::setEntries(const QStringList &names)
{
    m_names = names;
    if (m_current >= m_names.size())
        m_current = int(m_names.size()) - 1;
    updateGeometry();
    update();
}

void ProjectOrderList::setCurrent(int index)
{
    if (m_names.isEmpty())
        return;
    m_current = std::clamp(index, 0, int(m_names.size()) - 1);
    update();
    for (QWidget *w = parentWidget(); w; w = w->parentWidget()) {
        if (auto *scroll = qobject_cast<QScrollArea *>(w)) {
            const QRect row = entryRect(m_current);
            scroll->ensureVisible(row.center().x(), row.center().y(), 0, row.height());
            break;
        }
    }
    tellCurrent();
}

void ProjectOrderList::moveCurrentTo(int index)
{
    index = std::clamp(index, 0, int(m_names.size()) - 1);
    const int from = m_current;
    if (from < 0 || index == from)
        return;
    // The slot before the entry it lands on, counted before the move, as a drop reports it.
    emit moved(from, index > from ? index + 1 : index);
    setCurrent(index);
}

void ProjectOrderList::tellCurrent()
{
    tellItemFocus(this, m_current);
}

void ProjectOrderList::keyPressEvent(QKeyEvent *event)
{
    if (m_names.isEmpty() || m_current < 0)
        return QWidget::keyPressEvent(event);
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    const bool plain = modifiers == Qt::NoModifier;
    const bool moving = modifiers == Qt::AltModifier || modifiers == Qt::ControlModifier || isCarrying();
    int to = -1;
    switch (event->key()) {
    case Qt::Key_Up:
        to = m_current - 1;
        break;
    case Qt::Key_Down:
        to = m_current + 1;
        break;
    case Qt::Key_Home:
        to = 0;
        break;
    case Qt::Key_End:
        to = int(m_names.size()) - 1;
        break;
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (!plain || (!isCarrying() && event->key() != Qt::Key_Space))
            return QWidget::keyPressEvent(event);
        m_carried = isCarrying() ? -1 : m_current; // picked up, or put down where it is
        update();
        tellCurrent();
        return event->accept();
    case Qt::Key_Escape:
        if (!isCarrying())
            return QWidget::keyPressEvent(event);
        moveCurrentTo(m_carried); // back where it was picked up
        m_carried = -1;
        update();
        tellCurrent();
        return event->accept();
    default:
        break;
    }
    if (to < 0 || !(plain || moving))
        return QWidget::keyPressEvent(event);
    if (moving)
        moveCurrentTo(to);
    else
        setCurrent(to);
    event->accept();
}

void ProjectOrderList::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    if (m_current < 0 && !m_names.isEmpty())
        m_current = 0;
    update();
    tellCurrent();
}

void ProjectOrderList::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    m_carried = -1; // put down where it is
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
    if (m_pressed >= 0)
        m_current = m_pressed;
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
    if (from >= 0 && dragged && event->button() == Qt::LeftButton) {
        const int slot = slotAt(event->position().toPoint().y());
        emit moved(from, slot);
        setCurrent(slot > from ? slot - 1 : slot); // the keys carry on with the dropped entry
    }
}

void ProjectOrderList::paintEvent(QPaintEvent *event)
{
    const ThemeData &t = Theme::current();
    QPainter p(this);
    p.setFont(t.bodyLarge);
    const int pad = UiMetrics::px(16);
    const Qt::Alignment align = Qt::AlignVCenter | (isRightToLeft() ? Qt::AlignRight : Qt::AlignLeft);
    // Only the rows in view are drawn.
    const int first = std::max(0, event->rect().top() / rowHeight());
    const int last = std::min(int(m_names.size()) - 1, event->rect().bottom() / rowHeight());
    for (int i = first; i <= last; ++i) {
        const QRect row = entryRect(i);
        if ((m_dragging && i == m_pressed) || (i == m_current && isCarrying()))
            p.fillRect(row, t.highlight);
        if (i == m_current && hasFocus()) {
            p.setPen(QPen(t.primary, UiMetrics::px(2)));
            p.setBrush(Qt::NoBrush);
            p.drawRect(row.adjusted(1, 1, -2, -2));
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
