#include "apply/ui/DiffChangeNavigator.h"

#include "apply/DiffLineModel.h"
#include "apply/ui/DiffScrollPane.h"
#include "common/LogCategories.h"
#include "shell/Translate.h"
#include "shell/UiMetrics.h"
#include "shell/ui/Theme.h"
#include "shell/ui/UiKit.h"

#include <QEasingCurve>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollBar>
#include <QSet>
#include <QTimer>
#include <QToolButton>
#include <QVariantAnimation>
#include <cmath>

DiffChangeNavigator::DiffChangeNavigator(const DiffLineModel *model, DiffScrollPane *left, DiffScrollPane *right,
                                         QWidget *parent)
    : QWidget(parent), m_model(model), m_left(left), m_right(right)
{
    setObjectName(QStringLiteral("diffChangeNavigator"));
    m_row = new QWidget(this);
    auto *row = new QHBoxLayout(m_row);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(UiMetrics::px(2));
    QToolButton *up = UiKit::compactIconButton(
        QStringLiteral("arrow_upward"), [this] { previous(); }, translate(QStringLiteral("Previous changed text")));
    up->setObjectName(QStringLiteral("previousChange"));
    UiKit::TextOptions bold;
    bold.font = Theme::current().bodyMedium;
    bold.font->setBold(true);
    bold.wrap = false;
    m_position = UiKit::themedText(QString(), bold);
    m_position->setObjectName(QStringLiteral("changePosition"));
    QToolButton *down = UiKit::compactIconButton(
        QStringLiteral("arrow_downward"), [this] { next(); }, translate(QStringLiteral("Next changed text")));
    down->setObjectName(QStringLiteral("nextChange"));
    row->addWidget(up);
    row->addWidget(m_position);
    row->addWidget(down);
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_row);
    redraw();
}

QString DiffChangeNavigator::positionText() const
{
    return m_stops.isEmpty() ? QString()
                             : QString::number(m_current + 1) + QLatin1Char('/') + QString::number(m_stops.size());
}

void DiffChangeNavigator::redraw()
{
    m_row->setVisible(!m_stops.isEmpty());
    m_position->setText(positionText());
}

void DiffChangeNavigator::collectStops()
{
    m_stops.clear();
    if (m_left) {
        // Each change counts once, by its first piece that is not blank.
        const QList<DiffSegment> &segments = m_model->segments();
        QSet<int> seen;
        std::optional<double> lastTop;
        for (int i = 0; i < segments.size(); ++i) {
            const DiffSegment &segment = segments[i];
            if (segment.kind != DiffSegmentKind::deletedText && segment.kind != DiffSegmentKind::insertedText)
                continue;
            if (segment.text.trimmed().isEmpty() || seen.contains(segment.diffIndex))
                continue;
            seen.insert(segment.diffIndex);
            const std::optional<QRectF> box = m_left->segmentBox(i);
            if (!box)
                continue;
            if (lastTop && std::abs(box->top() - *lastTop) < minStopDistance)
                continue;
            m_stops.append(i);
            lastTop = box->top();
        }
    }
    if (m_current >= m_stops.size())
        m_current = m_stops.isEmpty() ? 0 : int(m_stops.size()) - 1;
    redraw();
    if (!m_firstJump && !m_stops.isEmpty() && m_left && m_right) {
        m_firstJump = true;
        jumpToChange(0);
    }
}

void DiffChangeNavigator::jumpToChange(int index)
{
    QTimer::singleShot(0, this, [this, index] { scrollToDiffText(index); });
}

void DiffChangeNavigator::next()
{
    if (m_stops.isEmpty())
        return;
    jumpToChange(m_current + 1 >= m_stops.size() ? 0 : m_current + 1);
}

void DiffChangeNavigator::previous()
{
    if (m_stops.isEmpty())
        return;
    jumpToChange(m_current <= 0 ? int(m_stops.size()) - 1 : m_current - 1);
}

void DiffChangeNavigator::scrollToDiffText(int index)
{
    if (!isVisible())
        return;
    if (!m_left || !m_right) {
        qCDebug(lcApply).noquote() << QStringLiteral("Difference Checker: a column is missing");
        return;
    }
    if (index < 0 || index >= m_stops.size())
        return;
    const std::optional<QRectF> box = m_left->segmentBoxInWindow(m_stops[index]);
    if (!box) {
        qCDebug(lcApply).noquote() << QStringLiteral("Difference Checker: the change is not laid out");
        return;
    }
    // The change comes to rest a little below the top of the visible area.
    QScrollBar *bar = m_left->verticalScrollBar();
    const double target = bar->value() + (box->top() - m_left->viewportTopInWindow()) - landingOffset;
    const int clamped = int(std::lround(qBound(0.0, target, double(bar->maximum()))));
    animateTo(m_left, clamped);
    animateTo(m_right, clamped);
    m_current = index;
    redraw();
    emit landed(m_stops[index]);
}

void DiffChangeNavigator::follow(int segment)
{
    int at = 0;
    for (int i = 0; i < m_stops.size() && m_stops[i] <= segment; ++i)
        at = i;
    m_current = at;
    redraw();
}

void DiffChangeNavigator::animateTo(DiffScrollPane *pane, int target)
{
    QScrollBar *bar = pane->verticalScrollBar();
    for (const QPointer<QVariantAnimation> &running : std::as_const(m_animations)) {
        if (running && running->parent() == bar)
            running->stop();
    }
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.42, 0.0), QPointF(0.58, 1.0), QPointF(1.0, 1.0));
    auto *animation = new QVariantAnimation(bar);
    animation->setDuration(scrollMs);
    animation->setEasingCurve(curve);
    animation->setStartValue(bar->value());
    animation->setEndValue(qBound(0, target, bar->maximum()));
    connect(animation, &QVariantAnimation::valueChanged, bar, [bar](const QVariant &v) { bar->setValue(v.toInt()); });
    m_animations.removeIf([](const QPointer<QVariantAnimation> &a) { return a.isNull(); });
    m_animations.append(animation);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}
