#pragma once

#include "browser/ui/BrowserAreaServices.h"
#include "page/AnsweringStatus.h"

#include <QPointer>
#include <QUrl>
#include <QWidget>
#include <functional>
#include <optional>

class FavouriteToggle;
class PageDialogSheet;
class PopupLayer;
class QProgressBar;
class QTimer;
class QWebEngineNewWindowRequest;
class QWebEnginePage;
class QWebEngineView;
class TabWebPage;
class UrlBar;
class UrlTextController;

// The page of a tab that shows a web site: the URL bar, the web view with a thin progress bar,
// the inserted-entity row, and the sign-in popups over all of it. It follows the page's title,
// address and icon into the tab header, turns new windows into tabs or popups, and keeps the
// header's answering ring in step with `answeringStatus`.
//
// With answer handlers among its services the page gets its page bridge before its first load.
class WebViewPage : public QWidget
{
    Q_OBJECT
public:
    struct Callbacks
    {
        std::function<void(const QString &title)> onPageTitle;
        std::function<void(const std::optional<QString> &iconUrl, const QString &pageUrl)> onPageIcon;
        std::function<void(const QString &url)> onOpenNewTab;
        // The tabs whose header shows this page's answering status; none: no header follows it.
        QPointer<BrowserTabModel> tabs;
    };

    WebViewPage(int tabId, const QUrl &url, Callbacks callbacks, const BrowserAreaServices &services,
                QWidget *parent = nullptr);
    ~WebViewPage() override;

    // The script world of the page script and of everything evaluated for it: the chat site's own
    // scripts cannot reach it.
    static quint32 scriptWorld();

    int tabId() const { return m_tabId; }
    // What the tab's widgets are built with.
    const BrowserAreaServices &services() const { return m_services; }
    QString currentUrl() const { return m_currentUrl; }
    double progress() const { return m_progress; }
    QWebEnginePage *page() const;
    QWebEngineView *view() const { return m_view; }
    UrlTextController *urlText() const { return m_urlText; }
    UrlBar *urlBar() const { return m_urlBar; }
    FavouriteToggle *favouriteToggle() const;
    PopupLayer *popupLayer() const { return m_popupLayer; }
    // The chip row under the web view; null when the services have no factory for it.
    QWidget *insertedEntityBar() const { return m_insertedEntityBar; }
    // Where the page's alerts and questions show.
    PageDialogSheet *dialogSheet() const { return m_dialogSheet; }

    // Evaluates a script in scriptWorld(); the result is not used.
    void evaluate(const QString &script);
    // As above; `done` runs once the evaluation has ended, unless the page is closing by then.
    void evaluate(const QString &script, std::function<void()> done);
    // As above, but `ran` is always called: true once the script has run to its end and its value
    // is true, false when it threw or the page closes first (then while it is being destroyed:
    // `ran` must not touch the page).
    void evaluateThen(const QString &script, std::function<void(bool ran)> ran);

    QString userPrompt() const { return m_userPrompt; }
    void setUserPrompt(const QString &prompt) { m_userPrompt = prompt; }
    AnsweringStatus answeringStatus() const { return m_answeringStatus; }
    // Sets the status and shows it on the tab header.
    void setAnsweringStatus(AnsweringStatus status);
    void refreshTabStatus();
    bool answeredHighlight() const { return m_answeredHighlight; }

    // Loads an address in this tab's web view.
    void loadUrlInTab(const QString &address);
    // Redraws in the current language and theme.
    void refresh();

    // Hands the memory freed by closed pages back to the system, off the UI thread; called a
    // moment after a close, once the engine has let go of the page too.
    static void giveBackFreedMemory();
    static constexpr int kTrimAfterMs = 1000;

signals:
    // A load ended (ok false for an error page); the page script is injected here.
    void loadStopped(const QUrl &url, bool ok);
    // The page's own address changed, also inside a single-page site.
    void visitedHistoryUpdated(const QUrl &url);

protected:
    void resizeEvent(QResizeEvent *) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void onLoadStopped(const QUrl &url, bool ok);
    void onProgress(int percent);
    void onTitleChanged(const QString &title);
    std::optional<QString> committedAddress() const;
    // The visited-history steps, when the tab's committed address has changed.
    void takeCommittedAddress();
    void onVisitedHistoryUpdated(const QString &address);
    void onNewWindowRequested(QWebEngineNewWindowRequest &request);
    void reportPageIcon(const QString &html);
    void rememberPinnedTabUrl();
    void placeProgressBar();

    int m_tabId;
    Callbacks m_callbacks;
    BrowserAreaServices m_services;
    QString m_currentUrl;
    double m_progress = 0;
    QString m_userPrompt;
    AnsweringStatus m_answeringStatus = AnsweringStatus::idle;
    bool m_answeredHighlight = false;
    bool m_closing = false;
    QPointer<QTimer> m_highlightTimer;

    UrlTextController *m_urlText = nullptr;
    TabWebPage *m_page = nullptr;
    QWebEngineView *m_view = nullptr;
    QWidget *m_viewArea = nullptr;
    QProgressBar *m_progressBar = nullptr;
    UrlBar *m_urlBar = nullptr;
    QWidget *m_insertedEntityBar = nullptr;
    PopupLayer *m_popupLayer = nullptr;
    PageDialogSheet *m_dialogSheet = nullptr;
};
