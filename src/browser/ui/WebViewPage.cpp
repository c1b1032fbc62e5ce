#include "browser/ui/WebViewPage.h"

#include "browser/BrowserTabModel.h"
#include "browser/FaviconLinks.h"
#include "browser/NewWindowPolicy.h"
#include "browser/PinnedTabsStore.h"
#include "browser/ui/CommittedUrl.h"
#include "browser/ui/PageBridge.h"
#include "browser/ui/PageDialogSheet.h"
#include "browser/ui/PopupLayer.h"
#include "browser/ui/TabWebPage.h"
#include "browser/ui/UrlBar.h"
#include "browser/ui/UrlTextController.h"
#include "browser/ui/WebProfile.h"
#include "common/LogCategories.h"
#include "shell/UiMetrics.h"

#include <QProgressBar>
#include <QThreadPool>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEngineFullScreenRequest>
#include <QWebEngineLoadingInfo>
#include <QWebEngineNewWindowRequest>
#include <QWebEngineScript>
#include <QWebEngineSettings>
#include <QWebEngineView>
#include <QtConcurrent>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {
constexpr int kAnsweredHighlightMs = 5000;
} // namespace

quint32 WebViewPage::scriptWorld()
{
    return QWebEngineScript::ApplicationWorld;
}

WebViewPage::WebViewPage(int tabId, const QUrl &url, Callbacks callbacks, const BrowserAreaServices &services,
                         QWidget *parent)
    : QWidget(parent), m_tabId(tabId), m_callbacks(std::move(callbacks)), m_services(services)
{
    qCDebug(lcBrowser).noquote() << QStringLiteral("browser init id ") + QString::number(tabId);
    m_urlText = new UrlTextController(this);

    m_viewArea = new QWidget(this);
    m_view = new QWebEngineView(m_viewArea);
    m_page = new TabWebPage(WebProfile::shared(), this);
    m_view->setPage(m_page);
    // Every navigation must reach the page's own decision, which opens no other program unasked;
    // popups keep the profile's rule and never hand addresses to other programs.
    m_page->settings()->setUnknownUrlSchemePolicy(QWebEngineSettings::AllowAllUnknownUrlSchemes);
    auto *viewLayout = new QVBoxLayout(m_viewArea);
    viewLayout->setContentsMargins(0, 0, 0, 0);
    viewLayout->addWidget(m_view);
    m_progressBar = new QProgressBar(m_viewArea);
    m_progressBar->setRange(0, 100);
    m_progressBar->setTextVisible(false);
    m_progressBar->setStyleSheet(QStringLiteral("QProgressBar { background: transparent; border: none; }"
                                                "QProgressBar::chunk { background: #64B5F6; }"));
    m_progressBar->hide();
    // The page's alerts and questions cover this tab's web view only.
    m_dialogSheet = new PageDialogSheet(m_page, m_viewArea);
    // Clicks and key presses reach the engine through the view's children.
    m_view->installEventFilter(this);
    for (QWidget *child : m_view->findChildren<QWidget *>())
        child->installEventFilter(this);

    m_urlBar = new UrlBar(this, this);
    if (m_services.insertedEntityBar)
        m_insertedEntityBar = m_services.insertedEntityBar(tabId, this);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_urlBar);
    column->addWidget(m_viewArea, 1);
    if (m_insertedEntityBar)
        column->addWidget(m_insertedEntityBar);

    m_popupLayer = new PopupLayer(this);

    connect(m_page, &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo &info) {
        switch (info.status()) {
        case QWebEngineLoadingInfo::LoadStartedStatus:
            // The address is taken when the navigation commits, not when it is asked for.
            break;
        case QWebEngineLoadingInfo::LoadSucceededStatus:
            onLoadStopped(info.url(), true);
            break;
        case QWebEngineLoadingInfo::LoadFailedStatus:
            onLoadStopped(info.url(), false);
            break;
        case QWebEngineLoadingInfo::LoadStoppedStatus:
            break;
        }
    });
    connect(m_page, &QWebEnginePage::loadProgress, this, &WebViewPage::onProgress);
    connect(m_page, &QWebEnginePage::titleChanged, this, &WebViewPage::onTitleChanged);
    connect(m_page, &QWebEnginePage::urlChanged, this, &WebViewPage::takeCommittedAddress);
    connect(m_page, &QWebEnginePage::newWindowRequested, this, &WebViewPage::onNewWindowRequested);
    connect(m_page, &QWebEnginePage::fullScreenRequested, this,
            [](QWebEngineFullScreenRequest request) { request.accept(); });
    // Background tabs stay active: an answer in a hidden tab must still arrive.
    m_page->setLifecycleState(QWebEnginePage::LifecycleState::Active);

    if (m_services.answerHandlers)
        PageBridge::attach(this, *m_services.answerHandlers, m_services.answerBackups);
    if (!url.isEmpty())
        m_page->load(url);
}

WebViewPage::~WebViewPage()
{
    // The page runs its pending callbacks (HTML, script results) while it is destroyed. Destroy it
    // first, while this widget is whole, and let those callbacks find it closing; the tab's owners
    // may already be half gone.
    m_closing = true;
    m_page->disconnect(this);
    delete m_view;
    delete m_page;
}

void WebViewPage::giveBackFreedMemory()
{
#if defined(__GLIBC__)
    // A closed page's frames stay in the allocator's heap, which grew to hold them, until it is
    // trimmed; the trim walks the whole heap, so it runs off this thread.
    QThreadPool::globalInstance()->start([] { ::malloc_trim(0); });
#endif
}

QWebEnginePage *WebViewPage::page() const
{
    return m_page;
}

FavouriteToggle *WebViewPage::favouriteToggle() const
{
    return m_urlBar ? m_urlBar->favouriteToggle() : nullptr;
}

void WebViewPage::evaluate(const QString &script)
{
    m_page->runJavaScript(script, scriptWorld());
}

void WebViewPage::evaluate(const QString &script, std::function<void()> done)
{
    QPointer<WebViewPage> self(this);
    m_page->runJavaScript(script, scriptWorld(), [self, done](const QVariant &) {
        if (self && !self->m_closing)
            done();
    });
}

void WebViewPage::evaluateThen(const QString &script, std::function<void(bool ran)> ran)
{
    if (m_closing) {
        ran(false);
        return;
    }
    QPointer<WebViewPage> self(this);
    // A script that threw gives no value: only one that ended in true was run to its end.
    m_page->runJavaScript(script, scriptWorld(), [self, ran](const QVariant &value) {
        ran(self && !self->m_closing && value.typeId() == QMetaType::Bool && value.toBool());
    });
}

void WebViewPage::loadUrlInTab(const QString &address)
{
    m_page->load(QUrl(address));
}

void WebViewPage::refresh()
{
    m_urlBar->refresh();
}

void WebViewPage::resizeEvent(QResizeEvent *)
{
    m_popupLayer->setGeometry(rect());
    placeProgressBar();
}

void WebViewPage::placeProgressBar()
{
    m_progressBar->setGeometry(0, 0, m_viewArea->width(), qMax(1, UiMetrics::px(2)));
    m_progressBar->raise();
}

bool WebViewPage::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::ChildAdded:
        if (auto *child = qobject_cast<QWidget *>(static_cast<QChildEvent *>(event)->child()))
            child->installEventFilter(this);
        break;
    case QEvent::MouseButtonPress:
    case QEvent::KeyPress:
    case QEvent::TouchBegin:
        m_page->noteUserGesture();
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

std::optional<QString> WebViewPage::committedAddress() const
{
    const QUrl committed = committedUrl(m_page);
    if (committed.isEmpty())
        return std::nullopt;
    return committed.toString();
}

void WebViewPage::onProgress(int percent)
{
    m_progress = percent / 100.0;
    m_progressBar->setValue(percent);
    m_progressBar->setVisible(m_progress < 1.0);
    if (m_progressBar->isVisible())
        placeProgressBar();
    m_urlText->setText(m_currentUrl);
}

void WebViewPage::onTitleChanged(const QString &title)
{
    if (m_callbacks.onPageTitle)
        m_callbacks.onPageTitle(title.isEmpty() ? QStringLiteral("New") : title);
}

void WebViewPage::onLoadStopped(const QUrl &url, bool ok)
{
    qCDebug(lcBrowser).noquote() << QStringLiteral("onLoadStop");
    takeCommittedAddress();
    m_urlText->setText(m_currentUrl);
    emit loadStopped(url, ok);
    QPointer<WebViewPage> self(this);
    m_page->toHtml([self](const QString &html) {
        if (self && !self->m_closing)
            self->reportPageIcon(html);
    });
}

void WebViewPage::reportPageIcon(const QString &html)
{
    if (html.isEmpty()) {
        if (m_callbacks.onPageTitle)
            m_callbacks.onPageTitle(QStringLiteral("No Title"));
        if (m_callbacks.onPageIcon)
            m_callbacks.onPageIcon(std::nullopt, m_currentUrl);
        return;
    }
    // Chat pages can be large; parsing them stays off the UI thread.
    const QString pageUrl = m_currentUrl;
    QtConcurrent::run([html, pageUrl] {
        return findFaviconHref(html, pageUrl);
    }).then(this, [this](const std::optional<QString> &href) {
        if (!m_callbacks.onPageIcon)
            return;
        if (href) {
            m_callbacks.onPageIcon(href, m_currentUrl);
            return;
        }
        const QUrl engineIcon = m_page->iconUrl();
        m_callbacks.onPageIcon(engineIcon.isEmpty() ? std::nullopt : std::optional<QString>(engineIcon.toString()),
                               m_currentUrl);
    });
}

void WebViewPage::takeCommittedAddress()
{
    const std::optional<QString> committed = committedAddress();
    if (!committed || *committed == m_currentUrl)
        return;
    onVisitedHistoryUpdated(*committed);
}

void WebViewPage::onVisitedHistoryUpdated(const QString &address)
{
    qCDebug(lcBrowser).noquote() << QStringLiteral("onUpdateVisitedHistory");
    m_currentUrl = address;
    m_urlText->setText(m_currentUrl);
    rememberPinnedTabUrl();
    m_answeringStatus = AnsweringStatus::idle;
    m_answeredHighlight = false;
    if (m_highlightTimer)
        m_highlightTimer->stop();
    refreshTabStatus();
    emit visitedHistoryUpdated(QUrl(address));
}

void WebViewPage::rememberPinnedTabUrl()
{
    for (const PinnedTab &record : PinnedTabsStore::pinnedTabs()) {
        if (record.id == m_tabId) {
            // A pinned tab's start commits the address it was saved with: nothing to write then,
            // a hundred durable writes on this thread otherwise.
            if (record.url != m_currentUrl)
                PinnedTabsStore::updatePinnedTab(m_tabId, record.withUrl(m_currentUrl));
            return;
        }
    }
    qCDebug(lcBrowser).noquote() << QStringLiteral("123987 ") + QString::number(m_tabId);
}

void WebViewPage::onNewWindowRequested(QWebEngineNewWindowRequest &request)
{
    if (!PopupLayer::isAllowed(request))
        return;
    const QString address = request.requestedUrl().toString();
    if (NewWindowPolicy::shouldOpenAsNewTab(address)) {
        qCDebug(lcBrowser).noquote() << QStringLiteral("opening as new tab: ") + address;
        // The engine drops its own window; the address opens as an ordinary tab once this
        // callback has returned.
        QTimer::singleShot(0, this, [this, address] {
            if (m_callbacks.onOpenNewTab)
                m_callbacks.onOpenNewTab(address);
        });
        return;
    }
    // The engine needs its answer now, so the popup is made here rather than later.
    m_popupLayer->addPopUpWindow(request);
}

void WebViewPage::setAnsweringStatus(AnsweringStatus status)
{
    m_answeringStatus = status;
    refreshTabStatus();
}

void WebViewPage::refreshTabStatus()
{
    BrowserTabModel *model = m_callbacks.tabs;
    if (!model || model->currentTabId() == 0)
        return;
    TabHeaderState *header = model->openTabHeaderState(m_tabId);
    if (!header)
        return;
    if (model->currentTabId() == m_tabId) {
        switch (m_answeringStatus) {
        case AnsweringStatus::answered: {
            m_answeredHighlight = true;
            // Each report starts its own timer; the first to fire ends the highlight.
            auto *timer = new QTimer(this);
            timer->setSingleShot(true);
            connect(timer, &QTimer::timeout, this, [this, timer] {
                timer->deleteLater();
                m_answeredHighlight = false;
                BrowserTabModel *tabs = m_callbacks.tabs;
                if (TabHeaderState *h = tabs ? tabs->openTabHeaderState(m_tabId) : nullptr) {
                    h->answeringStatus = AnsweringStatus::idle;
                    tabs->notifyHeaderChanged(m_tabId);
                }
            });
            timer->start(kAnsweredHighlightMs);
            m_highlightTimer = timer;
            header->answeringStatus = AnsweringStatus::answered;
            break;
        }
        case AnsweringStatus::answering:
            header->answeringStatus = AnsweringStatus::answering;
            break;
        case AnsweringStatus::idle:
            header->answeringStatus = m_answeredHighlight ? AnsweringStatus::answered : AnsweringStatus::idle;
            break;
        }
    } else if (m_answeringStatus != AnsweringStatus::idle) {
        // A background tab stays green until it is selected.
        header->answeringStatus = m_answeringStatus;
    }
    model->notifyHeaderChanged(m_tabId);
}
