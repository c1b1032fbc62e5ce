#include "browser/ui/PageDialogRequests.h"

#include "browser/ui/ContainedDialogsPage.h"

#include <QUrlQuery>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

void PageDialogRequests::registerScheme()
{
    if (!QWebEngineUrlScheme::schemeByName(kScheme).name().isEmpty())
        return;
    QWebEngineUrlScheme scheme(kScheme);
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Path);
    // Asked from pages of every origin: https pages (secure), other origins (CORS) and sites whose
    // content security policy lists only their own addresses.
    scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::CorsEnabled |
                    QWebEngineUrlScheme::ContentSecurityPolicyIgnored);
    QWebEngineUrlScheme::registerScheme(scheme);
}

void PageDialogRequests::install(QWebEngineProfile *profile)
{
    profile->installUrlSchemeHandler(kScheme, new PageDialogRequests(profile));
}

QString PageDialogRequests::pageScript()
{
    // The engine's own functions are kept for where the request cannot be made (a policy that
    // forbids synchronous requests, a page being left, a text that is not whole UTF-16); the
    // request's own functions are taken before the page's scripts run, so a page that wraps them
    // changes nothing here. A long text is cut where no character is split.
    return QStringLiteral(R"JS((function () {
    var nativeAlert = window.alert, nativeConfirm = window.confirm, nativePrompt = window.prompt;
    var Request = XMLHttpRequest, open = Request.prototype.open, send = Request.prototype.send;
    var encode = encodeURIComponent, parse = JSON.parse;
    var documentId = String(Math.random()).slice(2);
    function text(value) {
        var cut = value === undefined ? '' : String(value).slice(0, %MAX%), last = cut.charCodeAt(cut.length - 1);
        return last >= 0xD800 && last <= 0xDBFF ? cut.slice(0, -1) : cut;
    }
    function ask(kind, message, value) {
        try {
            var request = new Request();
            open.call(request, 'GET', '%SCHEME%:' + kind + '?message=' + encode(message) + '&value=' + encode(value) +
                         '&document=' + documentId, false);
            send.call(request);
            if (request.status === 200) return parse(request.responseText);
        } catch (e) {}
        return null;
    }
    window.alert = function alert(message) {
        var m = text(message);
        if (!ask('alert', m, '')) nativeAlert.call(window, m);
    };
    window.confirm = function confirm(message) {
        var m = text(message), answer = ask('confirm', m, '');
        return answer ? answer.ok === true : nativeConfirm.call(window, m);
    };
    window.prompt = function prompt(message, value) {
        var m = text(message), v = text(value), answer = ask('prompt', m, v);
        return answer ? (answer.ok === true ? String(answer.text) : null) : nativePrompt.call(window, m, v);
    };
})();)JS")
        .replace(QStringLiteral("%MAX%"), QString::number(ContainedDialogsPage::kMaxTextChars))
        .replace(QStringLiteral("%SCHEME%"), QLatin1String(kScheme));
}

void PageDialogRequests::requestStarted(QWebEngineUrlRequestJob *job)
{
    ContainedDialogsPage *page = ContainedDialogsPage::withId(job->requestHeaders().value(kPageHeader));
    // A frame without an origin of its own (sandboxed, or a data: address; the engine names it
    // "null") keeps the engine's rules: its script falls back to the engine's dialogs, which a
    // sandbox may refuse it.
    if (!page || job->requestMethod() != "GET" || job->initiator().scheme().isEmpty()) {
        job->fail(QWebEngineUrlRequestJob::RequestDenied);
        return;
    }
    const QUrl url = job->requestUrl();
    const QString path = url.path();
    ContainedDialogsPage::DialogKind kind;
    if (path == QLatin1String("alert"))
        kind = ContainedDialogsPage::DialogKind::alert;
    else if (path == QLatin1String("confirm"))
        kind = ContainedDialogsPage::DialogKind::confirm;
    else if (path == QLatin1String("prompt"))
        kind = ContainedDialogsPage::DialogKind::prompt;
    else {
        job->fail(QWebEngineUrlRequestJob::UrlInvalid);
        return;
    }
    const QUrlQuery query(url);
    const auto item = [&query](const QString &key) {
        return query.queryItemValue(key, QUrl::FullyDecoded).left(ContainedDialogsPage::kMaxTextChars);
    };
    page->takeQuestion(job, kind, item(QStringLiteral("message")), item(QStringLiteral("value")),
                       query.queryItemValue(QStringLiteral("document")).left(kMaxDocumentIdChars));
}
