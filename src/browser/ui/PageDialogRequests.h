#pragma once

#include <QWebEngineUrlSchemeHandler>

class QWebEngineProfile;

// A page's alert, confirm and prompt wait for the user without holding the program. The engine
// wants their answers before the call returns, so the page's own script (`pageScript`) replaces
// them with a synchronous request to this scheme: it holds only that page's renderer, while the
// request is answered here, later, when the user has answered the tab's sheet. The asking page
// is known by a header its own request interceptor adds (see ContainedDialogsPage); a page never
// sees it, so no page can ask in another tab.
class PageDialogRequests : public QWebEngineUrlSchemeHandler
{
    Q_OBJECT
public:
    static constexpr const char *kScheme = "tavrelune-dialog";
    static constexpr const char *kPageHeader = "X-Tavrelune-Page";
    // A frame's document names itself to the page with a short id of its own.
    static constexpr int kMaxDocumentIdChars = 32;

    // Before the engine starts (before the application object, where the program starts); again
    // is harmless.
    static void registerScheme();
    // Answers the scheme for the pages of `profile`.
    static void install(QWebEngineProfile *profile);
    // Replaces the page's alert, confirm and prompt; where the request cannot be made, they fall
    // back to the engine's own, which are answered at once.
    static QString pageScript();

    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;
    void requestStarted(QWebEngineUrlRequestJob *job) override;
};
