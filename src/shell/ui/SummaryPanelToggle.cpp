#include "shell/ui/SummaryPanelToggle.h"

#include "common/LogCategories.h"
#include "shell/LayoutRepository.h"
#include "shell/Translate.h"
#include "shell/UiMetrics.h"
#include "shell/ui/GlobalKeys.h"
#include "shell/ui/HomePage.h"
#include "shell/ui/LiveAppearance.h"
#include "shell/ui/Theme.h"
#include "shell/ui/UiKit.h"

#include <QPainter>
#include <QToolButton>

namespace {
class RedDot : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(244, 67, 54));
        p.drawEllipse(QRectF(rect()));
    }
};

const QString kIcon = QStringLiteral("summarize");
} // namespace

SummaryPanelToggle::SummaryPanelToggle(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("summaryPanelToggle"));
    GlobalKeys::set(GlobalKeys::summaryToggle, this);
    m_button = UiKit::compactIconButton(
        kIcon, [this] { toggleSummaryPanel(); }, {}, this);
    setFixedSize(m_button->size());
    m_dot = new RedDot(this);
    m_dot->setAttribute(Qt::WA_TransparentForMouseEvents);
    LiveAppearance::onLanguageChange(this, [this] { rebuild(); });
    LiveAppearance::onAppearanceChange(this, [this] { rebuild(); });
    rebuild();
}

bool SummaryPanelToggle::isDotShown() const
{
    return !m_dot->isHidden();
}

void SummaryPanelToggle::rebuild()
{
    const bool shown = LayoutRepository::current().showHistory;
    const ThemeData &t = Theme::current();
    UiKit::setIconButtonIcon(m_button, kIcon, shown ? t.primary : t.iconColor);
    // Checked reports the state that the colour shows.
    m_button->setCheckable(true);
    m_button->setChecked(shown);
    UiKit::withStyledTooltip(
        m_button,
        shown ? translate(QStringLiteral("Hide Summary Panel")) : translate(QStringLiteral("Show Summary Panel")), 500);
    // One name whatever the state: whether the panel shows is said by the checked state alone.
    UiKit::setShortName(m_button, translate(QStringLiteral("Summary Panel")));
    m_button->setAccessibleDescription(QString());
    // The button has already taken the new scale's size (deeper widgets hear a change first).
    setFixedSize(m_button->size());
    const int diameter = qMax(1, UiMetrics::px(4));
    m_dot->setGeometry(width() - diameter - diameter, diameter, diameter, diameter);
    m_dot->setVisible(m_hasNewEntries);
    m_dot->raise();
}

void SummaryPanelToggle::toggleSummaryPanel()
{
    auto *home = GlobalKeys::state<HomePage>(GlobalKeys::homePage);
    // The panel opens at its share of the window, as it comes after a restart.
    LayoutRepository::updateLayout({.showHistory = !LayoutRepository::current().showHistory});
    m_hasNewEntries = false;
    rebuild();
    if (home)
        home->relayoutHome();
    else
        qCDebug(lcShell).noquote() << QStringLiteral("homeState.currentState==null");
}

void markSummaryPanelUpdated(SummaryPanelToggle *toggle)
{
    if (!toggle || LayoutRepository::current().showHistory)
        return;
    toggle->m_hasNewEntries = true;
    toggle->rebuild();
}
