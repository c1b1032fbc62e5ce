#include "browser/ui/FavouriteToggle.h"

#include "browser/FavouritesStore.h"
#include "browser/ui/WebViewPage.h"
#include "shell/Translate.h"
#include "shell/UiMetrics.h"
#include "shell/ui/Theme.h"
#include "shell/ui/UiKit.h"
#include "shell/ui/LiveAppearance.h"

#include <QHBoxLayout>
#include <QToolButton>
#include <QVariantAnimation>
#include <QWebEnginePage>

namespace {
const QColor kStarColour(0xFF, 0xAB, 0x40);
}

FavouriteToggle::FavouriteToggle(WebViewPage *page, QWidget *parent)
    : QWidget(parent), m_page(page), m_tabId(page->tabId()), m_favourites(page->services().favourites),
      m_releaseTabFromReloadCommands(page->services().releaseTabFromReloadCommands)
{
    if (m_releaseTabFromReloadCommands)
        m_releaseTabFromReloadCommands(m_tabId);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, UiMetrics::px(4), 0);
    row->setSpacing(0);
    m_star = UiKit::compactIconButton(
        QStringLiteral("star_border"), [this] { toggleCurrentPageFavourite(); }, QString(), this);
    row->addWidget(m_star);
    if (const auto &factory = page->services().insertPermissionButton) {
        m_insertPermissionButton = factory(m_tabId, page);
        if (m_insertPermissionButton)
            row->addWidget(m_insertPermissionButton);
    }
    if (const auto &factory = page->services().tabBackupButton) {
        m_tabBackupButton = factory(m_tabId, page);
        if (m_tabBackupButton)
            row->addWidget(m_tabBackupButton);
    }

    m_starAnimation = new QVariantAnimation(this);
    m_starAnimation->setDuration(200);
    m_starAnimation->setStartValue(0.0);
    m_starAnimation->setEndValue(1.0);
    connect(m_starAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        const int side = qMax(1, qRound(Theme::current().iconSize * v.toDouble()));
        m_star->setIconSize(QSize(side, side));
    });

    connect(&m_favourites, &FavouritesStore::changed, this, &FavouriteToggle::refresh);
    if (QWebEnginePage *web = page->page())
        connect(web, &QWebEnginePage::urlChanged, this, &FavouriteToggle::refreshShownUrl);
    refreshShownUrl();
    refresh();
    LiveAppearance::onLanguageChange(this, [this] { refresh(); });
    LiveAppearance::onAppearanceChange(this, [this] { refresh(); });
}

FavouriteToggle::~FavouriteToggle()
{
    if (m_releaseTabFromReloadCommands)
        m_releaseTabFromReloadCommands(m_tabId);
}

bool FavouriteToggle::showsFavourite() const
{
    return m_shownUrl && m_favourites.isFavourite(*m_shownUrl);
}

void FavouriteToggle::refreshShownUrl()
{
    std::optional<QString> url;
    if (m_page && m_page->page() && !m_page->page()->url().isEmpty())
        url = m_page->page()->url().toString();
    if (url != m_shownUrl) {
        m_shownUrl = url;
        refresh();
    }
}

void FavouriteToggle::refresh()
{
    const bool favourite = showsFavourite();
    const ThemeData &theme = Theme::current();
    m_star->setIcon(UiKit::themedIconSet(favourite ? QStringLiteral("star") : QStringLiteral("star_border"), {},
                                         favourite ? kStarColour : theme.iconColor));
    // Checked reports the state that the star shows.
    m_star->setCheckable(true);
    m_star->setChecked(favourite);
    UiKit::withStyledTooltip(m_star, favourite ? translate(QStringLiteral("Remove from Favourites"))
                                               : translate(QStringLiteral("Add to Favourites")));
    if (favourite != m_lastShownFavourite) {
        m_lastShownFavourite = favourite;
        m_starAnimation->stop();
        m_starAnimation->start();
    }
}

void FavouriteToggle::toggleCurrentPageFavourite()
{
    if (!m_page || !m_page->page() || m_page->page()->url().isEmpty())
        return;
    m_shownUrl = m_page->page()->url().toString();
    m_favourites.toggleFavourite(*m_shownUrl);
}
