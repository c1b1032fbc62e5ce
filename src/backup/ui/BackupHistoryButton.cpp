/*
 * Puts a tool button and a spinner holder in one stacked layout and switches between them as the
 * store starts and stops loading backup records. The button paints its own glyph, scaled by the
 * owner's pulse animation. While progress reports exist, it also draws a ring whose sweep is the
 * summed done over total of every zip being written. Reports arrive per zip path through
 * onProgress and are cleared once the store says no backup is running. rebuild sizes everything
 * from the theme's icon size and runs again on each language or appearance change.
 */
#include "backup/ui/BackupHistoryButton.h"

#include "backup/BackupStore.h"
#include "backup/ui/BackupHistoryPage.h"
#include "backup/ui/BackupUiKit.h"
#include "shell/Translate.h"
#include "shell/UiMetrics.h"
#include "shell/ui/MaterialIcon.h"
#include "shell/ui/Navigator.h"
#include "shell/ui/Spinner.h"
#include "shell/ui/Theme.h"
#include "shell/ui/UiKit.h"
#include "shell/ui/LiveAppearance.h"

#include <QEasingCurve>
#include <QPainter>
#include <QStackedLayout>
#include <QToolButton>
#include <QVariantAnimation>

namespace {
// 2000 ms in all: pulseScale spends the first 1000 ms growing and the last 1000 ms shrinking.
constexpr int kPulseMs = 2000;
constexpr int kTooltipWaitMs = 500;

// Cubic ease-in-out with control points (0.42, 0) and (0.58, 1).
const QEasingCurve &easeInOut()
{
    // Built once, on the first call, and shared by every later call.
    static const QEasingCurve s_curve = [] {
        QEasingCurve curve(QEasingCurve::BezierSpline);
        // The segment starts at the implicit (0, 0) and ends at (1, 1), so progress 0 maps to 0
        // and 1 maps to 1, with slow ends.
        curve.addCubicBezierSegment(QPointF(0.42, 0.0), QPointF(0.58, 1.0), QPointF(1.0, 1.0));
        return curve;
    }();
    return s_curve;
}

// Draws its icon scaled about the centre, and the progress ring of running backups around it.
class PulseButton : public QToolButton
{
public:
    explicit PulseButton(BackupHistoryButton *owner) : QToolButton(owner), m_owner(owner) {}
    // The button itself holds no icon: it draws the frame and hover, the glyph is drawn scaled.
    void setGlyph(const QPixmap &glyph)
    {
        m_glyph = glyph;
        update();
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        // The base paint comes first so the frame and hover lie beneath the glyph and the ring.
        QToolButton::paintEvent(event);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        const double scale = m_owner->pulseScale();
        const QSizeF size = QSizeF(iconSize()) * scale;
        // The glyph is centred. For example, a 24 px icon at scale 1.3 is 31.2 px wide; in a 36 px
        // button its left edge is at (36 - 31.2) / 2 = 2.4.
        const QRectF target(QPointF(width() - size.width(), height() - size.height()) / 2.0, size);
        p.drawPixmap(target, m_glyph, QRectF(m_glyph.rect()));
        const double progress = m_owner->backupProgress();
        // backupProgress returns -1 when there are no reports, and then no ring is drawn.
        if (progress >= 0) {
            QPen pen(Theme::current().primary, qMax(2, UiMetrics::px(2)));
            pen.setCapStyle(Qt::RoundCap);
            p.setPen(pen);
            // Insetting by the pen width keeps the round-capped stroke inside the widget.
            const int inset = pen.width();
            // Qt arc angles are in sixteenths of a degree. The arc starts at 90 * 16 (twelve
            // o'clock), and the negative span sweeps clockwise: progress 0.25 gives -1440, a
            // quarter turn.
            p.drawArc(rect().adjusted(inset, inset, -inset, -inset), 90 * 16, -int(360 * 16 * progress));
        }
    }

private:
    BackupHistoryButton *m_owner;
    QPixmap m_glyph;
};
} // namespace

BackupHistoryButton::BackupHistoryButton(BackupStore &store, QWidget *parent) : QWidget(parent), m_store(store)
{
    setObjectName(QStringLiteral("backupHistoryButton"));
    // rebuild at the end reads isLoadingBackups directly, so a loading state set before the
    // connection below is still reflected.
    store.loadBackups();

    m_pulseController = new QVariantAnimation(this);
    m_pulseController->setStartValue(0.0);
    m_pulseController->setEndValue(1.0);
    m_pulseController->setDuration(kPulseMs);
    // Each frame only repaints; the paint reads pulseScale, which takes the animation's current
    // value.
    connect(m_pulseController, &QVariantAnimation::valueChanged, this, [this] { m_button->update(); });

    m_stack = new QStackedLayout(this);
    m_stack->setContentsMargins(0, 0, 0, 0);
    // PulseButton calls pulseScale and backupProgress on this widget while painting, so the
    // animation has to exist before the button does.
    m_button = new PulseButton(this);
    m_button->setAutoRaise(true);
    m_button->setCursor(Qt::PointingHandCursor);
    connect(m_button, &QToolButton::clicked, this, &BackupHistoryButton::openHistoryPage);
    m_spinner = new QWidget(this);
    auto *spinnerBox = new QStackedLayout(m_spinner);
    // Stacking all children with centre alignment keeps the one spinner centred in its holder.
    spinnerBox->setStackingMode(QStackedLayout::StackAll);
    spinnerBox->setAlignment(Qt::AlignCenter);
    m_stack->addWidget(m_button);
    m_stack->addWidget(m_spinner);

    connect(&store, &BackupStore::isLoadingBackupsChanged, this,
            [this](bool loading) { m_stack->setCurrentWidget(loading ? m_spinner : m_button); });
    connect(&store, &BackupStore::backupProgress, this, &BackupHistoryButton::onProgress);
    // Once no backup runs, the reports are dropped, so backupProgress returns -1 and the ring
    // disappears at the next paint.
    connect(&store, &BackupStore::processingBackupOptionIdsChanged, this, [this] {
        if (!m_store.isAnyBackupRunning()) {
            m_progress.clear();
            m_button->update();
        }
    });
    rebuild();
    LiveAppearance::onLanguageChange(this, [this] { rebuild(); });
    LiveAppearance::onAppearanceChange(this, [this] { rebuild(); });
}

void BackupHistoryButton::rebuild()
{
    const ThemeData &t = Theme::current();
    // Rounded to the nearest pixel, e.g. 23.6 gives 24.
    const int icon = int(t.iconSize + 0.5);
    // The button side is the icon plus 12 scaled px, e.g. 24 + 12 = 36.
    const int side = icon + UiMetrics::px(12);
    setFixedSize(side, side);
    m_button->setFixedSize(side, side);
    m_button->setIconSize(QSize(icon, icon));
    // The cast holds because the constructor always creates m_button as a PulseButton.
    static_cast<PulseButton *>(m_button)->setGlyph(
        MaterialIcon::pixmap(BackupUi::kHistoryIcon, icon, t.iconColor, devicePixelRatioF()));
    UiKit::withStyledTooltip(m_button, translate(QStringLiteral("Backup History")), kTooltipWaitMs);
    // A spinner as large as an icon; rebuilt so it follows the scale.
    delete m_spinner->findChild<Spinner *>();
    m_spinner->layout()->addWidget(new Spinner(m_spinner, icon));
    // Chooses the shown page again from the store's state, because adding widgets may have changed
    // it.
    m_stack->setCurrentWidget(m_store.isLoadingBackups() ? m_spinner : m_button);
}

void BackupHistoryButton::startBackupHistoryPulse()
{
    // Stopping first makes start() begin again from 0, even in the middle of a pulse.
    m_pulseController->stop();
    m_pulseController->start();
}

double BackupHistoryButton::pulseScale() const
{
    if (m_pulseController->state() != QAbstractAnimation::Running)
        return 1.0;
    const double t = m_pulseController->currentValue().toDouble();
    // Two equal halves: 1.0 -> 1.3, then back to 1.0.
    if (t < 0.5)
        return 1.0 + 0.3 * easeInOut().valueForProgress(t * 2);
    // Example: t = 0.75 is halfway through the second half; this symmetric curve gives 0.5 there,
    // so the scale is 1.3 - 0.15 = 1.15.
    return 1.3 - 0.3 * easeInOut().valueForProgress((t - 0.5) * 2);
}

bool BackupHistoryButton::isPulsing() const
{
    return m_pulseController->state() == QAbstractAnimation::Running;
}

bool BackupHistoryButton::isShowingSpinner() const
{
    return m_stack->currentWidget() == m_spinner;
}

double BackupHistoryButton::backupProgress() const
{
    qint64 done = 0;
    qint64 total = 0;
    // The sums cover every zip, so larger zips weigh more: (10, 100) and (50, 50) give 60 / 150 =
    // 0.4.
    for (const QPair<qint64, qint64> &p : m_progress) {
        done += p.first;
        total += p.second;
    }
    // Entries whose totals are all zero give 0.0, an empty ring, instead of dividing by zero.
    if (m_progress.isEmpty())
        return -1;
    return total > 0 ? double(done) / double(total) : 0.0;
}

void BackupHistoryButton::onProgress(const QString &zipPath, qint64 done, qint64 total)
{
    // Reports that arrive after every backup has ended are ignored, so they cannot bring back a
    // ring that was cleared.
    if (!m_store.isAnyBackupRunning())
        return;
    // insert replaces an earlier entry for the same path, so each zip counts once, with its latest
    // figures.
    m_progress.insert(zipPath, {done, total});
    m_button->update();
}

void BackupHistoryButton::openHistoryPage()
{
    // Nothing happens without a navigator.
    if (Navigator *navigator = appNavigator())
        navigator->push(new BackupHistoryPage(m_store));
}
