#pragma once

#include <QWebEnginePage>

// A web page whose alert, confirm and prompt never open a dialog of their own: the engine wants
// the answer before the call returns, and waiting for the user there would need a nested event
// loop that holds the whole program. Each call is answered at once (confirm and prompt as
// Cancel, as when a browser stops a page's dialogs) and handed on as `dialogRequested` for the
// page's own area to show (see PageDialogSheet).
class ContainedDialogsPage : public QWebEnginePage
{
    Q_OBJECT
public:
    enum class DialogKind { alert, confirm, prompt };
    using QWebEnginePage::QWebEnginePage;

signals:
    void dialogRequested(ContainedDialogsPage::DialogKind kind, const QString &message);

protected:
    void javaScriptAlert(const QUrl &securityOrigin, const QString &msg) override;
    bool javaScriptConfirm(const QUrl &securityOrigin, const QString &msg) override;
    bool javaScriptPrompt(const QUrl &securityOrigin, const QString &msg, const QString &defaultValue,
                          QString *result) override;
};
