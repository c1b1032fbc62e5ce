#include "browser/ui/ContainedDialogsPage.h"

#include "browser/ui/PageDialogRequests.h"
#include "common/Utf8Json.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QHash>
#include <QRandomGenerator>
#include <QWebEngineLoadingInfo>
#include <QWebEngineNavigationRequest>
#include <QWebEngineNewWindowRequest>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineUrlRequestJob>

namespace {
QHash<QByteArray, ContainedDialogsPage *> &livePages()
{
    static QHash<QByteArray, ContainedDialogsPage *> s_pages;
    return s_pages;
}

// Marks this page's script requests to the dialog scheme with its id, which the page never sees.
// Anything else there (a navigation, a frame, an image) goes unmarked and is refused.
class DialogRequestStamp : public QWebEngineUrlRequestInterceptor
{
public:
    DialogRequestStamp(const QByteArray &id, QObject *parent) : QWebEngineUrlRequestInterceptor(parent), m_id(id) {}
    void interceptRequest(QWebEngineUrlRequestInfo &info) override
    {
        if (info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeXhr &&
            info.requestUrl().scheme() == QLatin1String(PageDialogRequests::kScheme))
            info.setHttpHeader(PageDialogRequests::kPageHeader, m_id);
    }

private:
    QByteArray m_id;
};

void reply(QWebEngineUrlRequestJob *job, bool accepted, const QString &text)
{
    QByteArray body =
        accepted ? QByteArrayLiteral("{\"ok\":true,\"text\":") : QByteArrayLiteral("{\"ok\":false,\"text\":");
    Utf8Json::appendString(body, text);
    body += '}';
    auto *buffer = new QBuffer(job);
    buffer->setData(body);
    buffer->open(QIODevice::ReadOnly);
    job->reply(QByteArrayLiteral("application/json"), buffer);
}
} // namespace

ContainedDialogsPage::ContainedDialogsPage(QWebEngineProfile *profile, QObject *parent)
    : QWebEnginePage(profile, parent)
{
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    m_id = QByteArray(reinterpret_cast<const char *>(words), sizeof(words)).toHex();
    livePages().insert(m_id, this);
    m_stamp = new DialogRequestStamp(m_id, this);
    setUrlRequestInterceptor(m_stamp);

    QWebEngineScript script;
    script.setName(QStringLiteral("tavrelune-page-dialogs"));
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    // The page's own functions are replaced, in every frame, before its scripts run.
    script.setWorldId(QWebEngineScript::MainWorld);
    script.setRunsOnSubFrames(true);
    script.setSourceCode(PageDialogRequests::pageScript());
    scripts().insert(script);

    // A page being left gets Cancel, so that it can go. (While a page loads, the engine reports no
    // second load start, but every navigation it lets go ahead is reported here.)
    connect(this, &QWebEnginePage::navigationRequested, this, [this](QWebEngineNavigationRequest &request) {
        if (!request.isMainFrame())
            return;
        m_leftDocument.clear();
        if (m_question) {
            m_leftDocument = m_questionDocument;
            answerQuestion(false);
            emit questionWithdrawn();
        }
    });
    // By the end of the load the document left is gone, or was never left: it may ask again.
    connect(this, &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo &info) {
        if (info.status() != QWebEngineLoadingInfo::LoadStartedStatus)
            m_leftDocument.clear();
    });
}

ContainedDialogsPage::~ContainedDialogsPage()
{
    livePages().remove(m_id);
    if (m_question) {
        m_question->disconnect(this);
        m_question->fail(QWebEngineUrlRequestJob::RequestAborted);
    }
}

void ContainedDialogsPage::openWindow(QWebEngineNewWindowRequest &request)
{
    request.openIn(this);
    setUrlRequestInterceptor(m_stamp);
}

ContainedDialogsPage *ContainedDialogsPage::withId(const QByteArray &id)
{
    return id.isEmpty() ? nullptr : livePages().value(id);
}

void ContainedDialogsPage::takeQuestion(QWebEngineUrlRequestJob *job, DialogKind kind, const QString &message,
                                        const QString &defaultValue, const QString &documentId)
{
    if (!m_leftDocument.isEmpty() && documentId == m_leftDocument) {
        reply(job, false, QString());
        return;
    }
    const QUrl origin = job->initiator();
    if (m_question) {
        reply(job, false, QString());
        emit dialogRequested(kind, message, origin);
        return;
    }
    m_question = job;
    m_questionDocument = documentId;
    // The engine drops the request when the asking frame goes (or its renderer ends).
    connect(job, &QObject::destroyed, this, &ContainedDialogsPage::questionWithdrawn);
    emit questionAsked(kind, message, defaultValue, origin);
}

void ContainedDialogsPage::answerQuestion(bool accepted, const QString &text)
{
    QPointer<QWebEngineUrlRequestJob> job = std::exchange(m_question, nullptr);
    if (!job)
        return;
    job->disconnect(this);
    reply(job, accepted, text);
}

void ContainedDialogsPage::javaScriptAlert(const QUrl &securityOrigin, const QString &msg)
{
    emit dialogRequested(DialogKind::alert, msg, securityOrigin);
}

bool ContainedDialogsPage::javaScriptConfirm(const QUrl &securityOrigin, const QString &msg)
{
    // The engine asks through here before a page with an unload handler is left; the user is
    // already leaving it, so that question is not put to them.
    if (msg == QCoreApplication::translate("QWebEnginePage", "Are you sure you want to leave this page? Changes "
                                                             "that you made may not be saved."))
        return true;
    emit dialogRequested(DialogKind::confirm, msg, securityOrigin);
    return false;
}

bool ContainedDialogsPage::javaScriptPrompt(const QUrl &securityOrigin, const QString &msg, const QString &, QString *)
{
    emit dialogRequested(DialogKind::prompt, msg, securityOrigin);
    return false;
}
