#pragma once

#include <QPointer>
#include <QWidget>

class Navigator;
class Pages;
class StartupServices;
class QStackedLayout;

// The top of the view tree: a loading state while the app initialises, then the navigator whose
// first page is the language page (first run), the update-required page or the sign-in page.
// Painted with the gradient of the chosen theme behind every page.
class RootApp : public QWidget
{
    Q_OBJECT
public:
    // `pages` builds the first page; `startup` runs the start-up steps. Both outlive the view.
    RootApp(Pages &pages, StartupServices &startup, QWidget *parent = nullptr);

    bool isLoading() const { return m_isLoading; }
    bool needsUpdate() const { return m_needsUpdate; }
    bool showLanguagePage() const { return m_showLanguagePage; }
    Navigator *navigator() const { return m_navigator; }

signals:
    void loaded();

protected:
    void paintEvent(QPaintEvent *) override;

private:
    void initApp();
    void finishLoading(bool needsUpdate, bool showLanguagePage, const QString &error);
    QWidget *firstPage() const;

    Pages &m_pages;
    StartupServices &m_startup;
    bool m_isLoading = true;
    bool m_needsUpdate = false;
    bool m_showLanguagePage = false;
    QStackedLayout *m_stack = nullptr;
    QWidget *m_loadingPage = nullptr;
    Navigator *m_navigator = nullptr;
};
