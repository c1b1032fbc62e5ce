#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class FavouritesStore;
class QToolButton;
class QVariantAnimation;
class WebViewPage;

// The star right of a tab's address: adds the page shown to the favourites or removes it. It also
// holds the tab's insert permission and backup buttons, which live as long as it does.
class FavouriteToggle : public QWidget
{
    Q_OBJECT
public:
    FavouriteToggle(WebViewPage *page, QWidget *parent = nullptr);
    ~FavouriteToggle() override;

    std::optional<QString> shownUrl() const { return m_shownUrl; }
    bool showsFavourite() const;
    QToolButton *starButton() const { return m_star; }
    QWidget *insertPermissionButton() const { return m_insertPermissionButton; }
    QWidget *tabBackupButton() const { return m_tabBackupButton; }

    void toggleCurrentPageFavourite();
    void refresh();

private:
    void refreshShownUrl();

    QPointer<WebViewPage> m_page;
    int m_tabId;
    FavouritesStore &m_favourites;
    // Kept here: the tab's page is half destroyed when this goes.
    std::function<void(int tabId)> m_releaseTabFromReloadCommands;
    std::optional<QString> m_shownUrl;
    QToolButton *m_star = nullptr;
    QWidget *m_insertPermissionButton = nullptr;
    QWidget *m_tabBackupButton = nullptr;
    QVariantAnimation *m_starAnimation = nullptr;
    bool m_lastShownFavourite = false;
};
