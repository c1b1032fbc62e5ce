#pragma once

#include "browser/ui/ContainedDialogsPage.h"

#include <QElapsedTimer>
#include <QPointer>

class QMessageBox;
class QWidget;

// A tab's page: decides navigations (the app's notifier address is only logged; schemes outside
// the web are handed to another program only after the user agreed) and answers permission
// requests (see PermissionPolicy). A question about another program needs the user's own click or
// key press in the tab just before, and a tab asks one such question at a time.
class TabWebPage : public ContainedDialogsPage
{
    Q_OBJECT
public:
    TabWebPage(QWebEngineProfile *profile, QWidget *dialogParent);

    // How long a click or key press in the tab lets one request to open another program through.
    static constexpr int kGestureLifetimeMs = 5000;

    // Questions the page caused, for tests.
    int openQuestionCount() const;
    // The user clicked or typed in this tab's view (a page's script cannot cause this).
    void noteUserGesture();

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override;

private:
    void onFeaturePermissionRequested(const QUrl &origin, Feature feature);
    void askToOpenExternally(const QUrl &url);
    void askForPermission(const QUrl &origin, Feature feature, bool remember);

    QPointer<QWidget> m_dialogParent;
    QPointer<QMessageBox> m_externalQuestion;
    QElapsedTimer m_lastGesture;
};
