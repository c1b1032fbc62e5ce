/*
 * Builds a tab's start page inside a scroll area: a title, a search field, the favourites section
 * and a grid of service tiles, stacked in one centred column. refresh() restyles everything from
 * the current theme and language, gives every tile one common square side and forces a new layout.
 * Both refresh() and resizeEvent() end in layoutTiles(), which fits the title, the field and the
 * favourites to the page width and rebuilds the tile rows only when the number of tiles per row
 * changes. Tiles, favourites and the field all hand their address to the owning TabPage. Toggling
 * a default also writes DefaultUrlStore and asks the manager to renew its spare tab.
 */
#include "browser/ui/StartPage.h"

#include "browser/AiPlatforms.h"
#include "browser/DefaultUrlStore.h"
#include "browser/ui/AiPlatformTile.h"
#include "browser/ui/BrowserTabManager.h"
#include "browser/ui/FavouritesSection.h"
#include "browser/ui/TabPage.h"
#include "shell/Translate.h"
#include "shell/UiMetrics.h"
#include "shell/ui/LiveAppearance.h"
#include "shell/ui/Theme.h"
#include "shell/ui/UiKit.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

namespace {
// Gap in unscaled pixels between tiles, used both across a row and between rows; layoutTiles()
// also counts it when working out how many tiles fit in a row.
constexpr int kTileGap = 16;
}

StartPage::StartPage(int tabId, FavouritesStore &favourites, TabPage *owner, BrowserTabManager *manager,
                     QWidget *parent)
    : QWidget(parent), m_tabId(tabId), m_owner(owner), m_manager(manager)
{
    setObjectName(QStringLiteral("startPage"));
    // Copies made once: a list loaded later does not reach a page already shown.
    m_platforms = AiPlatforms::all();
    // The guard keeps removeLast() off an empty list; otherwise the last entry of the platform
    // list gets no tile on this page.
    if (!m_platforms.isEmpty())
        m_platforms.removeLast();

    m_scroll = new QScrollArea(this);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    m_scroll->setFocusPolicy(Qt::NoFocus); // its controls are the stops
    // The content widget is handed to the scroll area at the end. Because the scroll area is
    // widget-resizable, the content grows to the viewport's width, so the centred column stays
    // centred.
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("startPageContent"));
    content->setStyleSheet(QStringLiteral("#startPageContent { background: transparent; }"));
    auto *column = new QVBoxLayout(content);
    column->setAlignment(Qt::AlignHCenter);
    column->setSpacing(0);

    m_title = new QLabel(QStringLiteral("Tavrelune"), content);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setAlignment(Qt::AlignCenter);
    // This stretch and the one after the tiles split the leftover height equally, so the whole
    // column sits vertically centred; once the content is taller than the viewport, the stretches
    // shrink to nothing and the area scrolls.
    column->addStretch(1);
    column->addWidget(m_title, 0, Qt::AlignHCenter);
    column->addSpacing(UiMetrics::px(40));

    m_searchBox = new QWidget(content);
    m_searchBox->setObjectName(QStringLiteral("startSearchBox"));
    m_searchBox->setFixedHeight(UiMetrics::px(60));
    auto *searchRow = new QHBoxLayout(m_searchBox);
    searchRow->setContentsMargins(UiMetrics::px(20), 0, UiMetrics::px(20), 0);
    searchRow->addWidget(UiKit::themedIcon(QStringLiteral("search")));
    m_search = new QLineEdit(m_searchBox);
    m_search->setFrame(false);
    m_search->setStyleSheet(QStringLiteral("background: transparent; border: none;"));
    searchRow->addWidget(m_search, 1);
    connect(m_search, &QLineEdit::returnPressed, this, &StartPage::submitStartPageSearch);
    column->addWidget(m_searchBox, 0, Qt::AlignHCenter);
    column->addSpacing(UiMetrics::px(40));

    // A favourite opens through the same path as a tile, so the tab header is told the address
    // too.
    m_favourites = new FavouritesSection(
        favourites, [this](const QString &url) { openUrlInTab(url); }, content);
    column->addWidget(m_favourites, 0, Qt::AlignHCenter);
    column->addSpacing(UiMetrics::px(10));

    m_tileArea = new QWidget(content);
    m_tileRows = new QVBoxLayout(m_tileArea);
    m_tileRows->setContentsMargins(0, 0, 0, 0);
    m_tileRows->setSpacing(kTileGap);
    // Tiles are made once, in platform order, and m_tiles keeps that order for filling rows. Each
    // lambda captures its start URL by value.
    for (const AiPlatform &platform : m_platforms) {
        auto *tile = new AiPlatformTile(platform, m_tileArea);
        connect(tile, &AiPlatformTile::openRequested, this, [this, url = platform.startUrl] { openUrlInTab(url); });
        connect(tile, &AiPlatformTile::defaultToggled, this, [this, url = platform.startUrl] { toggleDefault(url); });
        m_tiles.append(tile);
    }
    column->addWidget(m_tileArea, 0, Qt::AlignHCenter);
    column->addSpacing(UiMetrics::px(40));
    column->addStretch(1);

    m_scroll->setWidget(content);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_scroll);
    // Must run after every widget exists, since it sets fonts and tile sizes and ends in
    // layoutTiles(). The two hooks run it again after a change of language or appearance.
    refresh();
    LiveAppearance::onLanguageChange(this, [this] { refresh(); });
    LiveAppearance::onAppearanceChange(this, [this] { refresh(); });
}

int StartPage::searchFieldWidth() const
{
    // Capped at 1200 px: a 1000 px page gives 800, a 2000 px page gives 1200.
    return int(std::min(0.8 * width(), 1200.0));
}

int StartPage::tileAreaWidth() const
{
    // A 1000 px page gives a 900 px tile area; from about 1389 px upward the 1250 cap holds.
    return int(std::min(0.9 * width(), 1250.0));
}

void StartPage::refresh()
{
    const ThemeData &theme = Theme::current();
    QFont titleFont(QStringLiteral("Roboto"));
    // 4.5 times the body size, so a 14 px body font gives 63 px; qMax keeps it at least 1 px for
    // fitTitle() to scale from.
    titleFont.setPixelSize(qMax(1, qRound(theme.bodyMedium.pixelSize() * 4.5)));
    titleFont.setWeight(QFont::Bold);
    titleFont.setLetterSpacing(QFont::AbsoluteSpacing, -1.5);
    m_title->setFont(titleFont);
    // Kept as the unshrunk size: fitTitle() always scales from this value rather than from the
    // label's current font, so the title grows back when the page widens.
    m_titlePixelSize = titleFont.pixelSize();
    m_title->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::css(theme.textColor)));
    m_searchBox->setStyleSheet(QStringLiteral("#startSearchBox { background: %1; border-radius: %2px; }")
                                   .arg(Theme::css(theme.surfaceContainerHigh))
                                   .arg(UiMetrics::px(30)));
    m_search->setPlaceholderText(
        translate(QStringLiteral("All large language models are supported — feel free to search for any platform.")));
    // A placeholder is gone once typing starts: the field has a name of its own.
    m_search->setAccessibleName(translate(QStringLiteral("Search")));

    // Every tile is a square wide enough for the widest name, the default one in bold.
    const std::optional<QString> defaultUrl = DefaultUrlStore::userDefaultUrl();
    // Example: a theme icon size of 24 gives a 37.2 px icon and a 63.24 px circle; if the widest
    // name measures 80 px the side is 80, otherwise ceil(63.24) = 64.
    const double iconSize = 1.55 * theme.iconSize;
    const double circle = 1.7 * iconSize;
    double widest = 0;
    for (const AiPlatform &platform : m_platforms) {
        QFont f = theme.bodyMedium;
        // The default service's name is measured in bold, because it may then be the widest.
        f.setWeight(defaultUrl && *defaultUrl == platform.startUrl ? QFont::Bold : QFont::Normal);
        widest = std::max(widest, double(QFontMetricsF(f).horizontalAdvance(platform.name)));
    }
    const int side = int(std::ceil(std::max(circle, widest)));
    for (AiPlatformTile *tile : m_tiles)
        tile->setGeometryRule(side, iconSize, defaultUrl && *defaultUrl == tile->platform().startUrl);
    m_favourites->refresh();
    // Zeroing the cached count makes the next layoutTiles() rebuild the rows even when the count
    // per row comes out the same.
    m_tilesPerRow = 0;
    layoutTiles();
}

void StartPage::resizeEvent(QResizeEvent *)
{
    // Only lays out again; fonts and tile sizes stay as refresh() last set them.
    layoutTiles();
}

void StartPage::fitTitle()
{
    // The title shrinks to the page's width in a narrow tab rather than being cut.
    QFont font = m_title->font();
    // Example: a 63 px base, a title needing 400 px and a 300 px page (room 270) give 63 * 270 /
    // 400 = 42 px in integer arithmetic. The needed > 0 test keeps an empty title from dividing by
    // zero.
    font.setPixelSize(m_titlePixelSize);
    const int needed = QFontMetrics(font).horizontalAdvance(m_title->text());
    const int room = int(0.9 * width());
    if (needed > room && needed > 0)
        font.setPixelSize(qMax(1, m_titlePixelSize * room / needed));
    // The font is set only when its size changed, so an ordinary resize leaves the label alone.
    if (font.pixelSize() != m_title->font().pixelSize())
        m_title->setFont(font);
}

void StartPage::layoutTiles()
{
    fitTitle();
    // qMax keeps the fixed widths positive while the page still has zero width.
    m_searchBox->setFixedWidth(qMax(1, searchFieldWidth()));
    m_favourites->setSectionWidth(qMax(1, searchFieldWidth()));
    const int areaWidth = qMax(1, tileAreaWidth());
    m_tileArea->setFixedWidth(areaWidth);
    if (m_tiles.isEmpty())
        return;
    // The first tile's width is taken as every tile's, since refresh() passes all of them the same
    // side.
    const int side = m_tiles.constFirst()->width();
    // n tiles need n * side + (n - 1) * gap, so adding one gap to each side of the division gives
    // n. Example: area 900, side 80, gap 16 give 916 / 96 = 9 per row. A tile wider than the area
    // still gets a row of one.
    const int perRow = std::max(1, (areaWidth + kTileGap) / (side + kTileGap));
    if (perRow == m_tilesPerRow)
        return;
    m_tilesPerRow = perRow;
    // Empties the row list. Each item is a row layout whose inner spacer and widget items are
    // taken out and deleted. Deleting a widget item leaves the tile itself alone, so the tiles
    // stay children of m_tileArea and are added again below.
    while (QLayoutItem *item = m_tileRows->takeAt(0)) {
        if (QLayout *row = item->layout()) {
            while (QLayoutItem *inner = row->takeAt(0))
                delete inner;
        }
        delete item;
    }
    // Rows fill in order and the last one may be shorter; a stretch on each side centres every
    // row. Example: 10 tiles at 4 per row give rows of 4, 4 and 2.
    for (qsizetype i = 0; i < m_tiles.size(); i += perRow) {
        auto *row = new QHBoxLayout;
        row->setSpacing(kTileGap);
        row->addStretch(1);
        for (qsizetype j = i; j < std::min(m_tiles.size(), i + perRow); ++j)
            row->addWidget(m_tiles.at(j));
        row->addStretch(1);
        m_tileRows->addLayout(row);
    }
}

void StartPage::openUrlInTab(const QString &url)
{
    // openInTabPage() hides this page and schedules its deletion, so the tab id and a guarded
    // manager pointer are copied first.
    const int id = m_tabId;
    QPointer<BrowserTabManager> manager = m_manager;
    if (m_owner)
        m_owner->openInTabPage(url);
    // The header state is updated only for a non-empty address, which openInTabPage() ignores
    // anyway.
    if (manager && !url.isEmpty())
        manager->model()->updateTabHeaderUrl(id, url, url);
}

void StartPage::toggleDefault(const QString &startUrl)
{
    const std::optional<QString> current = DefaultUrlStore::userDefaultUrl();
    // Choosing the current default clears it; any other service replaces it, so the store holds at
    // most one default.
    DefaultUrlStore::setDefaultUrl(current && *current == startUrl ? std::nullopt : std::optional<QString>(startUrl));
    // Measures the names again (the bold one has changed) and redraws every tile's default state.
    refresh();
    if (m_manager)
        m_manager->renewSpareTab();
}

void StartPage::submitStartPageSearch()
{
    // Empty text does nothing. Otherwise the field is cleared and the text is passed as typed, so
    // TabPage turns it into an address or a search before loading.
    const QString text = m_search->text();
    if (text.isEmpty())
        return;
    m_search->clear();
    if (m_owner)
        m_owner->openInTabPage(text, true);
}
