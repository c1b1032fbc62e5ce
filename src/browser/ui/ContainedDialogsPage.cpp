#include "browser/ui/ContainedDialogsPage.h"

#include <QCoreApplication>

void ContainedDialogsPage::javaScriptAlert(const QUrl &, const QString &msg)
{
    emit dialogRequested(DialogKind::alert, msg);
}

bool ContainedDialogsPage::javaScriptConfirm(const QUrl &, const QString &msg)
{
    // The engine asks through here before a page with an unload handler is left; the user is
    // already leaving it, so that question is not put to them.
    if (msg == QCoreApplication::translate("QWebEnginePage", "Are you sure you want to leave this page? Changes "
                                                             "that you made may not be saved."))
        return true;
    emit dialogRequested(DialogKind::confirm, msg);
    return false;
}

bool ContainedDialogsPage::javaScriptPrompt(const QUrl &, const QString &msg, const QString &, QString *)
{
    emit dialogRequested(DialogKind::prompt, msg);
    return false;
}
