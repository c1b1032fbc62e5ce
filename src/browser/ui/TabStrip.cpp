#include "browser/ui/TabStrip.h"

#include "browser/BrowserTabModel.h"
#include "browser/ui/BrowserTabManager.h"
#include "browser/ui/TabHeader.h"
#include "shell/Translate.h"
#include "shell/ui/LiveAppearance.h"
#include "shell/ui/Theme.h"
#include "shell/ui/UiKit.h"

#include <QApplication>
#include <QCursor>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QTimer>
#include <QWheelEvent>

TabStrip::TabStrip(BrowserTabModel *model, BrowserTabManager *manager, QWidget *parent)
    : QWidget(parent), m_model(model), m_manager(manager)
{
    setObjectName(QStringLiteral("tabStrip"));
    setFixedHeight(kHeight);
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#tabStrip { background: %1; }").arg(Theme::css(Theme::current().surfaceContainer)));

    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_scroll->viewport()->installEventFilter(this);
    m_scroll->setFocusPolicy(Qt::NoFocus); // the headers and "+" are the stops
    m_row = new QWidget;
    m_row->setAutoFillBackground(false);
    m_rowLayout = new QHBoxLayout(m_row);
    m_rowLayout->setContentsMargins(0, 0, 0, 0);
    m_rowLayout->setSpacing(0);
    UiKit::setAccessibleRole(m_row, QAccessible::PageTabList);
    m_add = UiKit::compactIconButton(
        QStringLiteral("add"),
        [this] {
            if (m_manager)
                m_manager->openNewTabWithKeys();
            else if (m_model)
                m_model->openNewTab();
        },
        QString(), m_row);
    m_add->setFixedSize(kHeight, kHeight);
    // Named for what it does: "New Tab" is what a new tab itself is called.
    const auto nameAdd = [this] { m_add->setAccessibleName(translate(QStringLiteral("Open New Tab"))); };
    LiveAppearance::onLanguageChange(m_add, nameAdd);
    nameAdd();
    m_rowLayout->addWidget(m_add);
    m_rowLayout->addStretch(1);
    m_scroll->setWidget(m_row);
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_scroll);
    // The thumb shows while the strip scrolls and fades a moment after; over a tab it stays.
    m_thumbFade = new QTimer(this);
    m_thumbFade->setSingleShot(true);
    m_thumbFade->setInterval(kThumbFadeMs);
    connect(m_thumbFade, &QTimer::timeout, this, [this] { showThumb(m_isHoveringTab); });
    connect(m_scroll->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        showThumb(true);
        m_thumbFade->start();
    });
    showThumb(false);

    connect(model, &BrowserTabModel::tabOpened, this, &TabStrip::syncHeaders);
    connect(model, &BrowserTabModel::tabClosed, this, &TabStrip::syncHeaders);
    connect(model, &BrowserTabModel::tabsReordered, this, &TabStrip::syncHeaders);
    connect(model, &BrowserTabModel::headerChanged, this, [this](int id) {
        if (TabHeader *h = m_headers.value(id))
            h->refresh();
    });
    m_lastTabCount = int(model->tabs().size());
    syncHeaders();
}

QList<TabHeader *> TabStrip::headers() const
{
    QList<TabHeader *> out;
    if (!m_model)
        return out;
    for (const BrowserTab &tab : m_model->tabs()) {
        if (TabHeader *h = m_headers.value(tab.id))
            out.append(h);
    }
    return out;
}

void TabStrip::rebuild()
{
    setStyleSheet(QStringLiteral("#tabStrip { background: %1; }").arg(Theme::css(Theme::current().surfaceContainer)));
    m_thumbColour = QColor(); // the theme may have changed it
    showThumb(m_thumbShown);
    for (TabHeader *h : std::as_const(m_headers))
        h->refresh();
}

void TabStrip::syncHeaders()
{
    if (!m_model)
        return;
    const QList<BrowserTab> &tabs = m_model->tabs();
    QSet<int> open;
    for (const BrowserTab &tab : tabs)
        open.insert(tab.id);
    // A closed tab that held focus hands it to the tab now in its place.
    int focusedPlace = -1;
    for (auto it = m_headers.begin(); it != m_headers.end();) {
        if (!open.contains(it.key())) {
            QWidget *focus = QApplication::focusWidget();
            if (focus && (focus == it.value() || it.value()->isAncestorOf(focus)))
                focusedPlace = m_rowLayout->indexOf(it.value());
            if (m_pressed == it.value())
                m_pressed = nullptr;
            m_rowLayout->removeWidget(it.value());
            it.value()->hide();
            it.value()->deleteLater();
            it = m_headers.erase(it);
        } else {
            ++it;
        }
    }
    // Only headers that are new or out of place are put in; a tab opened among a hundred adds one.
    for (int i = 0; i < tabs.size(); ++i) {
        TabHeader *h = m_headers.value(tabs.at(i).id);
        if (!h) {
            h = new TabHeader(tabs.at(i).id, m_model, m_manager, m_row);
            h->installEventFilter(this);
            m_headers.insert(tabs.at(i).id, h);
            m_rowLayout->insertWidget(i, h);
            h->show();
            continue;
        }
        QLayoutItem *item = m_rowLayout->itemAt(i);
        if (item && item->widget() == h)
            continue;
        m_rowLayout->removeWidget(h);
        m_rowLayout->insertWidget(i, h);
    }
    m_rowLayout->invalidate();
    orderTabStops();
    if (focusedPlace >= 0) {
        const QList<TabHeader *> shown = headers();
        if (shown.isEmpty())
            m_add->setFocus(Qt::OtherFocusReason);
        else
            shown.at(std::min(focusedPlace, int(shown.size()) - 1))->setFocus(Qt::OtherFocusReason);
    }
    if (tabs.size() > m_lastTabCount)
        QTimer::singleShot(0, this, &TabStrip::scrollStripToEnd);
    m_lastTabCount = int(tabs.size());
}

void TabStrip::scrollStripToEnd()
{
    QScrollBar *bar = m_scroll->horizontalScrollBar();
    auto *animation = new QPropertyAnimation(bar, "value", this);
    animation->setDuration(300);
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.0, 0.0), QPointF(0.58, 1.0), QPointF(1.0, 1.0));
    animation->setEasingCurve(curve);
    animation->setStartValue(bar->value());
    animation->setEndValue(bar->maximum());
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

bool TabStrip::pointerOverTab() const
{
    const QPoint global = QCursor::pos();
    if (!m_scroll->viewport()->rect().contains(m_scroll->viewport()->mapFromGlobal(global)))
        return false;
    const QPoint inRow = m_row->mapFromGlobal(global);
    return std::any_of(m_headers.cbegin(), m_headers.cend(),
                       [&](const TabHeader *header) { return header->geometry().contains(inRow); });
}

void TabStrip::setHoveringTab(bool hovering)
{
    m_isHoveringTab = hovering;
    if (hovering || !m_thumbFade->isActive())
        showThumb(hovering);
}

void TabStrip::showThumb(bool shown)
{
    m_thumbShown = shown;
    const QColor thumb = shown ? Theme::current().outline : QColor(0, 0, 0, 0);
    // A style sheet costs a polish of the bar: set only when the colour changes.
    if (thumb == m_thumbColour)
        return;
    m_thumbColour = thumb;
    m_scroll->horizontalScrollBar()->setStyleSheet(
        QStringLiteral("QScrollBar:horizontal { height: 2px; background: transparent; border: none; }"
                       "QScrollBar::handle:horizontal { background: %1; min-width: 20px; }"
                       "QScrollBar::add-line:horizontal, QScrollBar::sub-line:horizontal { width: 0; }")
            .arg(Theme::css(thumb)));
}

bool TabStrip::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_scroll->viewport() && event->type() == QEvent::Wheel) {
        auto *wheel = static_cast<QWheelEvent *>(event);
        QScrollBar *bar = m_scroll->horizontalScrollBar();
        bar->setValue(std::clamp(bar->value() - wheel->angleDelta().y(), bar->minimum(), bar->maximum()));
        return true;
    }
    auto *header = qobject_cast<TabHeader *>(watched);
    if (!header || !m_model)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::FocusIn:
        m_scroll->ensureWidgetVisible(header, 0, 0);
        break;
    case QEvent::KeyPress:
        if (headerKey(header, static_cast<QKeyEvent *>(event)))
            return true;
        break;
    case QEvent::Enter:
    case QEvent::Leave:
        // Where the pointer is, not which event came last: moving between two headers may bring
        // the new one's Enter before the old one's Leave.
        setHoveringTab(pointerOverTab());
        break;
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() != Qt::LeftButton)
            break;
        m_pressed = header;
        m_pressPos = mouse->globalPosition().toPoint();
        m_pressX = header->x();
        m_dragging = false;
        return true;
    }
    case QEvent::MouseMove: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (header != m_pressed || !(mouse->buttons() & Qt::LeftButton))
            break;
        const int dx = mouse->globalPosition().toPoint().x() - m_pressPos.x();
        if (!m_dragging && std::abs(dx) >= QApplication::startDragDistance()) {
            m_dragging = true;
            header->raise();
        }
        if (m_dragging)
            header->move(std::clamp(m_pressX + dx, 0, std::max(0, m_row->width() - header->width())), header->y());
        return true;
    }
    case QEvent::MouseButtonRelease: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (header != m_pressed || mouse->button() != Qt::LeftButton)
            break;
        if (m_dragging)
            dropDraggedHeader();
        else if (header->rect().contains(mouse->position().toPoint()))
            m_model->selectTab(header->tabId());
        m_pressed = nullptr;
        m_dragging = false;
        return true;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void TabStrip::orderTabStops()
{
    // A new header would come last in Tab order, after the pages: the strip's stops go in the
    // strip's order, then "+".
    QWidget *previous = m_scroll;
    for (TabHeader *header : headers()) {
        QWidget::setTabOrder(previous, header);
        previous = header;
        for (QWidget *inside : header->findChildren<QWidget *>()) {
            if (inside->focusPolicy() & Qt::TabFocus) {
                QWidget::setTabOrder(previous, inside);
                previous = inside;
            }
        }
    }
    QWidget::setTabOrder(previous, m_add);
}

bool TabStrip::headerKey(TabHeader *header, QKeyEvent *key)
{
    if (key->modifiers() & ~Qt::KeypadModifier)
        return false;
    switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        m_model->selectTab(header->tabId());
        return true;
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Home:
    case Qt::Key_End: {
        const QList<TabHeader *> all = headers();
        const int at = int(all.indexOf(header));
        // The strip runs right to left in a right-to-left language.
        const bool forward = (key->key() == Qt::Key_Right) != (layoutDirection() == Qt::RightToLeft);
        int to = at + (forward ? 1 : -1);
        if (key->key() == Qt::Key_Home)
            to = 0;
        else if (key->key() == Qt::Key_End)
            to = int(all.size()) - 1;
        if (at >= 0 && to >= 0 && to < all.size())
            all.at(to)->setFocus(Qt::OtherFocusReason);
        return true;
    }
    default:
        return false;
    }
}

void TabStrip::dropDraggedHeader()
{
    TabHeader *dragged = m_pressed;
    const int oldPos = m_model->indexOf(dragged->tabId());
    if (oldPos < 0)
        return;
    // Where the dragged header's centre lies among the others, which still sit in their places.
    const int centre = dragged->geometry().center().x();
    int target = 0;
    for (TabHeader *other : headers()) {
        if (other != dragged && other->geometry().center().x() < centre)
            ++target;
    }
    m_model->reorderTabs(oldPos, target >= oldPos ? target + 1 : target);
    m_rowLayout->invalidate();
    m_rowLayout->activate();
}
