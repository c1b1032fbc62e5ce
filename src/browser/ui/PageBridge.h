#pragma once

#include "browser/AnswerBackups.h"
#include "browser/PageEventTarget.h"

#include <QObject>
#include <QPointer>

class AnswerHandlers;
class PageEventHandler;
class PageScriptInjector;
class QWebChannel;
class WebViewPage;

// Joins a tab's web view to its page script: a web channel and a small shim in the app's own
// script world give the script a bridge object (named by the setting "bridgeObjectName") whose
// callHandler reaches the tab's PageEventHandler; the tab's copy of the script is injected at
// every load stop and watched. Lives as a child of its page.
class PageBridge : public QObject, public PageEventTarget
{
    Q_OBJECT
public:
    // Sets up a page before its first load; its answers and block buttons go to `handlers` once
    // the tab's backups (started through `backups`) have ended.
    static PageBridge *attach(WebViewPage *page, AnswerHandlers &handlers, AnswerBackups backups);
    static PageBridge *of(const WebViewPage *page);
    // Reads the bridge's script text ahead of the first page, so that page costs less when it comes.
    static void prepare();

    PageScriptInjector *injector() const { return m_injector; }
    PageEventHandler *handler() const { return m_handler; }

    int tabId() const override;
    QString currentUrl() const override;
    QString userPrompt() const override;
    void setUserPrompt(const QString &prompt) override;
    void setAnsweringStatus(AnsweringStatus status) override;
    void markInjected() override;
    QObject *context() const override;
    void showInsertedEntities(const InsertedEntityEvent &event) override;

private:
    PageBridge(WebViewPage *page, AnswerHandlers &handlers, AnswerBackups backups);

    QPointer<WebViewPage> m_page;
    PageScriptInjector *m_injector = nullptr;
    PageEventHandler *m_handler = nullptr;
    QWebChannel *m_channel = nullptr;
};
