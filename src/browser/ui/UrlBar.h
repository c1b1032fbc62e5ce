#pragma once

#include <QWidget>

class BrowserNavBar;
class FavouriteToggle;
class WebViewPage;

// The row above a tab's web view: the navigation bar with the address, then the favourite star
// and the tab's own buttons.
class UrlBar : public QWidget
{
    Q_OBJECT
public:
    UrlBar(WebViewPage *page, QWidget *parent = nullptr);

    BrowserNavBar *navBar() const { return m_navBar; }
    FavouriteToggle *favouriteToggle() const { return m_favouriteToggle; }
    void refresh();

private:
    BrowserNavBar *m_navBar = nullptr;
    FavouriteToggle *m_favouriteToggle = nullptr;
};
