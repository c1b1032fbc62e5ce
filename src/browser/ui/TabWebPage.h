#pragma once

#include <QPointer>
#include <QWebEnginePage>

class QWidget;

// A tab's page: decides navigations (the app's notifier address is only logged; schemes outside
// the web are handed to another program only after the user agreed) and answers permission
// requests (see PermissionPolicy).
class TabWebPage : public QWebEnginePage
{
    Q_OBJECT
public:
    TabWebPage(QWebEngineProfile *profile, QWidget *dialogParent);

    // Questions the page caused, for tests.
    int openQuestionCount() const;

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override;

private:
    void onFeaturePermissionRequested(const QUrl &origin, Feature feature);
    void askToOpenExternally(const QUrl &url);
    void askForPermission(const QUrl &origin, Feature feature, bool remember);

    QPointer<QWidget> m_dialogParent;
};
