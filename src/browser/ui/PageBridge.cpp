#include "browser/ui/PageBridge.h"

#include "browser/PageEventHandler.h"
#include "browser/PageScript.h"
#include "browser/PageScriptInjector.h"
#include "browser/ui/PageBridgeEndpoint.h"
#include "browser/ui/PageDialogRequests.h"
#include "browser/ui/WebViewPage.h"
#include "common/AppConfig.h"
#include "common/LogCategories.h"
#include "send/ui/InsertedEntityBar.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>

namespace {
QString resourceText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// qwebchannel.js and the shim that defines the bridge object, as one document-creation script.
// Made once per bridge name: every page gets the same text.
QString shimSource()
{
    static QString s_name;
    static QString s_source;
    const QString name = AppConfig::value(QStringLiteral("bridgeObjectName"));
    if (s_source.isEmpty() || name != s_name) {
        const QByteArray quoted = QJsonDocument(QJsonArray{name}).toJson(QJsonDocument::Compact);
        s_source = resourceText(QStringLiteral(":/qtwebchannel/qwebchannel.js")) + QStringLiteral("\n;") +
                   resourceText(QStringLiteral(":/assets/bridge/page-bridge.js")) + QLatin1Char('(') +
                   QString::fromUtf8(quoted.mid(1, quoted.size() - 2)) + QLatin1Char(',') +
                   QString::number(PageBridgeEndpoint::kPieceChars) + QStringLiteral(");\n");
        s_name = name;
    }
    return s_source;
}
} // namespace

PageBridge *PageBridge::attach(WebViewPage *page, AnswerHandlers &handlers, AnswerBackups backups)
{
    return new PageBridge(page, handlers, std::move(backups));
}

void PageBridge::prepare()
{
    shimSource();
}

PageBridge *PageBridge::of(const WebViewPage *page)
{
    return page->findChild<PageBridge *>(QString(), Qt::FindDirectChildrenOnly);
}

PageBridge::PageBridge(WebViewPage *page, AnswerHandlers &handlers, AnswerBackups backups) : QObject(page), m_page(page)
{
    qCDebug(lcBrowser).noquote() << QStringLiteral("onWebViewCreated");
    const int id = page->tabId();
    // The copy is made once, when the page is set up; later refreshes reach only newer tabs.
    m_injector = new PageScriptInjector(
        id, PageScript::_buildJsForBrowser(id),
        [page](const QString &script, std::function<void()> done) { page->evaluate(script, std::move(done)); }, this);
    m_handler = new PageEventHandler(this, handlers, std::move(backups), this);

    m_channel = new QWebChannel(this);
    auto *endpoint = new PageBridgeEndpoint(
        id, [this](const PageCall &call) { m_handler->handlePreparedCall(call); }, this);
    m_channel->registerObject(QStringLiteral("pageBridge"), endpoint);
    QWebEnginePage *web = page->page();
    web->setWebChannel(m_channel, WebViewPage::scriptWorld());

    QWebEngineScript shim;
    shim.setName(QStringLiteral("tavrelune-page-bridge"));
    shim.setInjectionPoint(QWebEngineScript::DocumentCreation);
    shim.setWorldId(WebViewPage::scriptWorld());
    shim.setRunsOnSubFrames(false);
    shim.setSourceCode(shimSource());
    web->scripts().insert(shim);

    // The page script's own alert, confirm and prompt are put to the user like the page's.
    QWebEngineScript dialogs;
    dialogs.setName(QStringLiteral("tavrelune-page-script-dialogs"));
    dialogs.setInjectionPoint(QWebEngineScript::DocumentCreation);
    dialogs.setWorldId(WebViewPage::scriptWorld());
    dialogs.setRunsOnSubFrames(false);
    dialogs.setSourceCode(PageDialogRequests::pageScript());
    web->scripts().insert(dialogs);

    connect(page, &WebViewPage::loadStopped, m_injector, &PageScriptInjector::injectAtLoadStop);
}

int PageBridge::tabId() const
{
    return m_page ? m_page->tabId() : 0;
}

QString PageBridge::currentUrl() const
{
    return m_page ? m_page->currentUrl() : QString();
}

QString PageBridge::userPrompt() const
{
    return m_page ? m_page->userPrompt() : QString();
}

void PageBridge::setUserPrompt(const QString &prompt)
{
    if (m_page)
        m_page->setUserPrompt(prompt);
}

void PageBridge::setAnsweringStatus(AnsweringStatus status)
{
    if (m_page)
        m_page->setAnsweringStatus(status);
}

void PageBridge::markInjected()
{
    m_injector->setInjected(true);
}

QObject *PageBridge::context() const
{
    return m_page;
}

void PageBridge::showInsertedEntities(const InsertedEntityEvent &event)
{
    if (auto *bar = m_page ? qobject_cast<InsertedEntityBar *>(m_page->insertedEntityBar()) : nullptr)
        bar->onInsertedEntityEvent(event);
    else
        qCDebug(lcBrowser).noquote() << QStringLiteral("Dropped textarea_value_is_changed for tab ") +
                                            QString::number(tabId()) + QStringLiteral(": no chip row yet");
}
