#include "apply/ui/ExpandCollapseAllButton.h"

#include "shell/Translate.h"
#include "shell/ui/UiKit.h"
#include "shell/ui/LiveAppearance.h"

#include <QHBoxLayout>
#include <QToolButton>

ExpandCollapseAllButton::ExpandCollapseAllButton(bool expanded, std::function<void()> onToggle, QWidget *parent)
    : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    m_button = UiKit::compactIconButton(QStringLiteral("unfold_more"), std::move(onToggle), {}, this);
    m_button->setObjectName(QStringLiteral("expandCollapseAll"));
    row->addWidget(m_button);
    setExpanded(expanded);
    LiveAppearance::onLanguageChange(this, [this] { setExpanded(m_expanded); });
}

void ExpandCollapseAllButton::setExpanded(bool expanded)
{
    m_expanded = expanded;
    UiKit::setIconButtonIcon(m_button, expanded ? QStringLiteral("unfold_less") : QStringLiteral("unfold_more"));
    UiKit::withStyledTooltip(
        m_button, expanded ? translate(QStringLiteral("Collapse all")) : translate(QStringLiteral("Expand all")), 500);
}
