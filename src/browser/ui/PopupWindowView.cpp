#include "browser/ui/PopupWindowView.h"

#include "browser/ui/BrowserNavBar.h"
#include "browser/ui/CommittedUrl.h"
#include "browser/ui/ContainedDialogsPage.h"
#include "browser/ui/PageDialogSheet.h"
#include "browser/ui/PopupLayer.h"
#include "browser/ui/UrlTextController.h"
#include "browser/ui/WebProfile.h"
#include "shell/Translate.h"
#include "shell/UiMetrics.h"
#include "shell/UserPreferences.h"
#include "shell/ui/UiKit.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWebEngineLoadingInfo>
#include <QWebEngineNewWindowRequest>
#include <QWebEnginePage>
#include <QWebEngineView>

// Builds one popup: a header with a navigation bar and a close button above a web view on the
// shared profile, whose page shows its dialogs in a sheet over the view only. The address text is
// fed from the page's load and URL signals through committedUrl into the UrlTextController the bar
// shows. Closing, by the button or by the page's own close request, asks the layer to remove this
// popup by id, and the layer deletes it later. Windows the popup opens go to the same layer after
// the user-initiated check.
PopupWindowView::PopupWindowView(int windowId, PopupLayer *layer) : QWidget(layer), m_windowId(windowId), m_layer(layer)
{
    setObjectName(QStringLiteral("popupWindow"));
    m_urlText = new UrlTextController(this);
    m_view = new QWebEngineView(this);
    m_page = new ContainedDialogsPage(WebProfile::shared(), m_view);
    m_view->setPage(m_page);
    // A sign-in page's alerts cover the popup only.
    new PageDialogSheet(m_page, m_view);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *header = new QWidget(this);
    header->setFixedHeight(UiMetrics::px(45));
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    m_navBar = new BrowserNavBar(m_urlText, m_page, false, nullptr, header);
    row->addWidget(m_navBar, 1);
    row->addWidget(UiKit::compactIconButton(
        QStringLiteral("close"), [this] { m_layer->removePopUpWindow(m_windowId); }, translate(QStringLiteral("Close")),
        header));
    column->addWidget(header);
    column->addWidget(m_view, 1);

    // Like a tab's bar, the popup's shows only an address the page really went to.
    connect(m_page, &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo &info) {
        // A starting load is skipped; every other status re-reads the committed address.
        if (info.status() != QWebEngineLoadingInfo::LoadStartedStatus)
            setCurrentUrl(committedUrl(m_page));
    });
    connect(m_page, &QWebEnginePage::urlChanged, this, [this] { setCurrentUrl(committedUrl(m_page)); });
    // A popup's own windows stack in the same layer, without the sign-in test.
    connect(m_page, &QWebEnginePage::newWindowRequested, this, [this](QWebEngineNewWindowRequest &request) {
        if (PopupLayer::isAllowed(request))
            m_layer->addPopUpWindow(request);
    });
    connect(m_page, &QWebEnginePage::windowCloseRequested, this, [this] { m_layer->removePopUpWindow(m_windowId); });
}

void PopupWindowView::setCurrentUrl(const QUrl &url)
{
    // An empty URL is ignored, so the bar keeps its last address instead of going blank.
    if (url.isEmpty())
        return;
    m_currentUrl = url.toString();
    m_urlText->setText(m_currentUrl);
}

void PopupWindowView::paintEvent(QPaintEvent *)
{
    // The background is the user's gradient start colour, seen wherever the header and view leave
    // it uncovered.
    const Rgb c = UserPreferences::gradientStart;
    QPainter(this).fillRect(rect(), QColor(c.r, c.g, c.b));
}
