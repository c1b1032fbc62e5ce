#include "shell/ui/HomeSidebar.h"

#include "shell/Translate.h"
#include "shell/UiMetrics.h"
#include "shell/ui/GlobalKeys.h"
#include "shell/ui/Pages.h"
#include "shell/ui/SummaryPanelToggle.h"
#include "shell/ui/Theme.h"
#include "shell/ui/UiKit.h"
#include "shell/ui/WindowPinButton.h"

#include <QEvent>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
const QString kWorkspaceIcon = QStringLiteral("workspaces");
const QString kProfileIcon = QStringLiteral("person_outline");
const QString kSettingsIcon = QStringLiteral("settings");
constexpr int kTooltipWaitMs = 500;
} // namespace

HomeSidebar::HomeSidebar(const Actions &actions, Pages &pages, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("homeSidebar"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, UiMetrics::px(8), 0, UiMetrics::px(8));
    column->setSpacing(UiMetrics::px(16));

    m_summaryToggle = new SummaryPanelToggle(this);
    m_workspace = UiKit::compactIconButton(kWorkspaceIcon, actions.toggleLeftPanel, {}, this);
    m_pin = new WindowPinButton(this);
    m_backupHistory = pages.createBackupHistoryButton(this);
    GlobalKeys::set(GlobalKeys::backupHistoryButton, m_backupHistory);
    m_profile = UiKit::compactIconButton(kProfileIcon, actions.openAccountOrSignIn, {}, this);
    m_settings = UiKit::compactIconButton(kSettingsIcon, actions.openSettingsPage, {}, this);
    retranslate();

    for (QWidget *entry :
         {static_cast<QWidget *>(m_summaryToggle), static_cast<QWidget *>(m_workspace), static_cast<QWidget *>(m_pin),
          m_backupHistory, static_cast<QWidget *>(m_profile), static_cast<QWidget *>(m_settings)})
        column->addWidget(entry, 0, Qt::AlignHCenter);
    column->addStretch(1);
}

void HomeSidebar::retranslate()
{
    UiKit::withStyledTooltip(m_workspace, translate(QStringLiteral("Workspace")), kTooltipWaitMs);
    UiKit::withStyledTooltip(m_profile, translate(QStringLiteral("User Profile")), kTooltipWaitMs);
    UiKit::withStyledTooltip(m_settings, translate(QStringLiteral("Settings")), kTooltipWaitMs);
}

void HomeSidebar::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

void HomeSidebar::rebuild(bool showLeft)
{
    const ThemeData &t = Theme::current();
    m_summaryToggle->rebuild();
    UiKit::setIconButtonIcon(m_workspace, kWorkspaceIcon, showLeft ? t.primary : t.iconColor);
    // Checked reports the state that the colour shows.
    m_workspace->setCheckable(true);
    m_workspace->setChecked(showLeft);
    UiKit::setIconButtonIcon(m_profile, kProfileIcon);
    UiKit::setIconButtonIcon(m_settings, kSettingsIcon);
    update();
}

void HomeSidebar::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), Theme::current().surfaceContainer);
}
