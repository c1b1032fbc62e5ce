#pragma once

#include <QPointer>
#include <QWebEnginePage>

class QWebEngineNewWindowRequest;
class QWebEngineUrlRequestInterceptor;
class QWebEngineUrlRequestJob;

// A web page whose alert, confirm and prompt never open a dialog of their own, nor hold more than
// the page itself. Its script asks through PageDialogRequests: the page waits for
// `answerQuestion` (one question at a time) while the program runs on, and its area shows the
// question (see PageDialogSheet). Calls that bypass the script reach the engine's synchronous
// functions, which must answer before they return: those are answered at once (confirm and
// prompt as Cancel, as when a browser stops a page's dialogs) and only shown.
class ContainedDialogsPage : public QWebEnginePage
{
    Q_OBJECT
public:
    enum class DialogKind { alert, confirm, prompt };
    // The most of a message or a prompt's text that is taken from a page.
    static constexpr int kMaxTextChars = 4000;

    explicit ContainedDialogsPage(QWebEngineProfile *profile, QObject *parent = nullptr);
    ~ContainedDialogsPage() override;

    // Shows the new window of `request` here. (Use this, not the request's `openIn`: the engine's
    // page for the window comes without this page's request interceptor.)
    void openWindow(QWebEngineNewWindowRequest &request);

    // The live page behind a request's page header, if any.
    static ContainedDialogsPage *withId(const QByteArray &id);

    // The page's script asks from the document `documentId` (a frame's document) of the request's
    // origin; `job` is answered
    // by `answerQuestion`. A question asked while another is open (another frame of the page) is
    // answered Cancel at once and only shown; one from the document being left, at once and unseen.
    void takeQuestion(QWebEngineUrlRequestJob *job, DialogKind kind, const QString &message,
                      const QString &defaultValue, const QString &documentId);
    // OK (with a prompt's text) or Cancel; nothing when no question is open.
    void answerQuestion(bool accepted, const QString &text = QString());

signals:
    // Answered already; only to be shown. `origin` is the asking frame's; empty when it has none of
    // its own (a sandboxed frame).
    void dialogRequested(ContainedDialogsPage::DialogKind kind, const QString &message, const QUrl &origin);
    // The page waits for `answerQuestion`.
    void questionAsked(ContainedDialogsPage::DialogKind kind, const QString &message, const QString &defaultValue,
                       const QUrl &origin);
    // The open question ended without an answer from here: the page is being left, or its frame
    // went away.
    void questionWithdrawn();

protected:
    void javaScriptAlert(const QUrl &securityOrigin, const QString &msg) override;
    bool javaScriptConfirm(const QUrl &securityOrigin, const QString &msg) override;
    bool javaScriptPrompt(const QUrl &securityOrigin, const QString &msg, const QString &defaultValue,
                          QString *result) override;

private:
    QByteArray m_id;
    QWebEngineUrlRequestInterceptor *m_stamp = nullptr;
    QPointer<QWebEngineUrlRequestJob> m_question;
    QString m_questionDocument;
    // While a navigation is under way, the document whose question it ended: told Cancel, it would
    // ask on and hold the navigation again.
    QString m_leftDocument;
};
