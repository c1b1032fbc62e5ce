#include "shell/ui/HistorySideToggle.h"

#include "shell/LayoutRepository.h"
#include "shell/Translate.h"
#include "shell/ui/GlobalKeys.h"
#include "shell/ui/HomePage.h"
#include "shell/ui/UiKit.h"
#include "shell/ui/LiveAppearance.h"

#include <QHBoxLayout>
#include <QToolButton>

HistorySideToggle::HistorySideToggle(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("historySideToggle"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    m_button = UiKit::compactIconButton(
        QStringLiteral("keyboard_double_arrow_left"), [this] { toggleHistorySide(); }, {}, this);
    row->addWidget(m_button);
    rebuild();
    LiveAppearance::onLanguageChange(this, [this] { rebuild(); });
    LiveAppearance::onAppearanceChange(this, [this] { rebuild(); });
}

void HistorySideToggle::rebuild()
{
    const bool onTheRight = LayoutRepository::current().onTheRight;
    UiKit::setIconButtonIcon(m_button, onTheRight ? QStringLiteral("keyboard_double_arrow_left")
                                                  : QStringLiteral("keyboard_double_arrow_right"));
    UiKit::withStyledTooltip(m_button,
                             onTheRight ? translate(QStringLiteral("Show On The Left"))
                                        : translate(QStringLiteral("Show On The Right")),
                             500);
}

void HistorySideToggle::toggleHistorySide()
{
    LayoutRepository::updateLayout({.onTheRight = !LayoutRepository::current().onTheRight});
    rebuild();
    if (auto *home = GlobalKeys::state<HomePage>(GlobalKeys::homePage))
        home->relayoutHome();
}
