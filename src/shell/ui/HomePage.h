#pragma once

#include "shell/HomeLayout.h"
#include "shell/HomeLoaders.h"
#include "shell/ui/HomeDragHandle.h"

#include <QPointer>
#include <QWidget>

class HomeSidebar;
class Pages;
class QLabel;
class QPushButton;

// The main screen once the user has signed in: the sidebar, the projects panel, the action
// history panel and the browser tab area. On its first build it waits for the home's loads
// (its HomeLoaders), then lays the areas out from the window size and the layout record.
//
// Registered under GlobalKeys::homePage, through which the rest of the program reaches it.
class HomePage : public QWidget
{
    Q_OBJECT
public:
    // `pages` builds the panels and the pages the sidebar opens; `loaders` are the loads the
    // first build waits for. `pages` outlives the page.
    HomePage(Pages &pages, HomeLoaders loaders, QWidget *parent = nullptr);

    bool initialising() const { return m_initialising; }
    bool isInitRunning() const { return m_initRunning; }
    // The failure of the last start-up run, "" when none.
    QString initError() const { return m_initError; }

    // The build: while initialising, shows the spinner and starts a start-up run unless one is
    // running; afterwards lays the areas out again when the size or the scale changed and places
    // them. Runs again after a language, theme or scale change.
    void rebuild();
    // Computes the geometry for the current size; callers rebuild afterwards.
    void computeHomeLayout();
    void relayoutHome();

    void toggleLeftPanel();
    void openSettingsPage();

    const HomeLayout &geometry() const { return m_geometry; }
    HomeSidebar *sidebar() const { return m_sidebar; }
    QWidget *projectsPanel() const { return m_projectsPanel; }
    QWidget *historyPanel() const { return m_historyPanel; }
    QWidget *browserArea() const { return m_browserArea; }
    HomeDragHandle *dragHandle(HomeDragHandle::Kind kind) const { return m_handles[kind]; }

    // The areas in reading order (mirrored in a right-to-left window): the order Tab takes them in.
    QList<QWidget *> regionsInReadingOrder() const;

protected:
    bool event(QEvent *event) override;
    bool focusNextPrevChild(bool next) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void initHome();
    void finishInit(const QString &error);
    void showLoadingView();
    void createAreas();
    void placeAreas();
    void endDrag(HomeDragHandle::Kind kind, double start, double pointer);
    bool tabToRegion(QWidget *from, QWidget *chainNext, bool next);

    Pages &m_pages;
    const HomeLoaders m_loaders;
    bool m_initialising = true;
    bool m_initRunning = false;
    QString m_initError;
    QSize m_laidOutSize;
    double m_laidOutScale = 0;
    HomeLayout m_geometry;

    QWidget *m_loadingView = nullptr;
    QLabel *m_errorText = nullptr;
    QPushButton *m_retry = nullptr;

    HomeSidebar *m_sidebar = nullptr;
    QWidget *m_projectsPanel = nullptr;
    QWidget *m_historyPanel = nullptr;
    QWidget *m_browserArea = nullptr;
    HomeDragHandle *m_handles[3] = {};
};
