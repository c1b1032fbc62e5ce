#pragma once

#include "browser/ui/ContainedDialogsPage.h"

#include <QWidget>

class BrowserNavBar;
class PopupLayer;
class QWebEngineView;
class UrlTextController;

// One popup: a navigation bar without address entry and a close button above the web view the
// engine opened the page's new window in. Windows it opens itself join the same layer.
class PopupWindowView : public QWidget
{
    Q_OBJECT
public:
    PopupWindowView(int windowId, PopupLayer *layer);

    int windowId() const { return m_windowId; }
    ContainedDialogsPage *page() const { return m_page; }
    QWebEngineView *view() const { return m_view; }
    QString currentUrl() const { return m_currentUrl; }
    BrowserNavBar *navBar() const { return m_navBar; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    void setCurrentUrl(const QUrl &url);

    int m_windowId;
    PopupLayer *m_layer;
    ContainedDialogsPage *m_page = nullptr;
    QWebEngineView *m_view = nullptr;
    UrlTextController *m_urlText = nullptr;
    BrowserNavBar *m_navBar = nullptr;
    QString m_currentUrl;
};
