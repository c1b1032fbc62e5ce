#pragma once

#include "browser/AiPlatform.h"

#include <QList>
#include <QPointer>
#include <QWidget>

class AiPlatformTile;
class BrowserTabManager;
class FavouritesSection;
class FavouritesStore;
class QLabel;
class QLineEdit;
class QScrollArea;
class QVBoxLayout;
class TabPage;

// What a tab shows before it has an address: the product title, a search and address field, the
// favourites and one tile per built-in AI service. A tile opens its service in the tab; the name
// under it makes that service the default address of new tabs, or cancels it.
class StartPage : public QWidget
{
    Q_OBJECT
public:
    StartPage(int tabId, FavouritesStore &favourites, TabPage *owner, BrowserTabManager *manager,
              QWidget *parent = nullptr);

    QLineEdit *searchField() const { return m_search; }
    QList<AiPlatformTile *> tiles() const { return m_tiles; }
    FavouritesSection *favouritesSection() const { return m_favourites; }
    int searchFieldWidth() const;
    int tileAreaWidth() const;

    // Opens an address (a tile, a favourite) in this tab and tells its header.
    void openUrlInTab(const QString &url);
    // Makes the service the default address, or clears it when it already is.
    void toggleDefault(const QString &startUrl);
    void submitStartPageSearch();
    void refresh();

protected:
    void resizeEvent(QResizeEvent *) override;

private:
    void layoutTiles();
    void fitTitle();

    int m_tabId;
    QPointer<TabPage> m_owner;
    QPointer<BrowserTabManager> m_manager;
    QList<AiPlatform> m_platforms;
    QScrollArea *m_scroll = nullptr;
    QLabel *m_title = nullptr;
    int m_titlePixelSize = 1;
    QWidget *m_searchBox = nullptr;
    QLineEdit *m_search = nullptr;
    FavouritesSection *m_favourites = nullptr;
    QWidget *m_tileArea = nullptr;
    QVBoxLayout *m_tileRows = nullptr;
    QList<AiPlatformTile *> m_tiles;
    int m_tilesPerRow = 0;
};
