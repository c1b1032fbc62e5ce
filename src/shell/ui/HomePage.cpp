#include "shell/ui/HomePage.h"

#include "common/LogCategories.h"
#include "shell/LayoutRepository.h"
#include "shell/Translate.h"
#include "shell/UiMetrics.h"
#include "shell/ui/GlobalKeys.h"
#include "shell/ui/HomeSidebar.h"
#include "shell/ui/LiveAppearance.h"
#include "shell/ui/Navigator.h"
#include "shell/ui/Pages.h"
#include "shell/ui/Spinner.h"
#include "shell/ui/UiKit.h"

#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// Rounds edges rather than origin and size separately, so neighbouring areas meet without gaps.
QRect pixelRect(const QRectF &r)
{
    const int left = qRound(r.left()), top = qRound(r.top());
    return QRect(left, top, qRound(r.right()) - left, qRound(r.bottom()) - top);
}

void place(QWidget *area, const QRectF &rect, bool shown)
{
    // The layout is computed left to right; right to left it is mirrored as a whole.
    const QWidget *home = area->parentWidget();
    const bool mirrored = home->layoutDirection() == Qt::RightToLeft;
    area->setGeometry(
        pixelRect(mirrored ? QRectF(home->width() - rect.right(), rect.top(), rect.width(), rect.height()) : rect));
    // Hidden areas are parked outside the window and hidden, so they get no input, but they and
    // their state live on.
    area->setVisible(shown);
}
} // namespace

HomePage::HomePage(Pages &pages, HomeLoaders loaders, QWidget *parent)
    : QWidget(parent), m_pages(pages), m_loaders(std::move(loaders))
{
    setObjectName(QStringLiteral("homePage"));
    GlobalKeys::set(GlobalKeys::homePage, this);

    m_loadingView = new QWidget(this);
    auto *column = new QVBoxLayout(m_loadingView);
    column->addStretch(1);
    column->addWidget(new Spinner(m_loadingView), 0, Qt::AlignCenter);
    UiKit::TextOptions centred;
    centred.alignment = Qt::AlignCenter;
    m_errorText = UiKit::themedText(QString(), centred, m_loadingView);
    m_errorText->setObjectName(QStringLiteral("homeInitError"));
    column->addWidget(m_errorText);
    m_retry = UiKit::outlinedButton(translate(QStringLiteral("Retry")), m_loadingView);
    m_retry->setObjectName(QStringLiteral("homeInitRetry"));
    connect(m_retry, &QPushButton::clicked, this, &HomePage::rebuild);
    column->addWidget(m_retry, 0, Qt::AlignCenter);
    column->addStretch(1);
    m_loadingView->setGeometry(rect());
    showLoadingView();

    // A new theme or scale: the sidebar and the separators are sized by the scale.
    LiveAppearance::onAppearanceChange(this, [this] { rebuild(); });

    // The first build, once the page is in place.
    QTimer::singleShot(0, this, &HomePage::rebuild);
}

void HomePage::resizeEvent(QResizeEvent *)
{
    if (m_loadingView)
        m_loadingView->setGeometry(rect());
    rebuild();
}

bool HomePage::event(QEvent *event)
{
    const bool handled = QWidget::event(event);
    // After the areas re-applied their texts: a new language may turn the layout's direction.
    if (event->type() == QEvent::LanguageChange)
        rebuild();
    return handled;
}

void HomePage::rebuild()
{
    if (m_initialising) {
        if (!m_initRunning)
            initHome();
        return;
    }
    if (size() != m_laidOutSize || UiMetrics::scale != m_laidOutScale)
        computeHomeLayout();
    if (!m_sidebar)
        createAreas();
    placeAreas();
}

void HomePage::showLoadingView()
{
    const bool failed = !m_initError.isEmpty();
    m_errorText->setText(failed ? translateWith(QStringLiteral("The home page could not be loaded: %s"),
                                                {{QStringLiteral("%s"), m_initError}})
                                : QString());
    m_errorText->setVisible(failed);
    m_retry->setVisible(failed && !m_initRunning);
}

void HomePage::initHome()
{
    // Runs never overlap: each run loads every store again (the action history would otherwise
    // be read twice into the same list).
    m_initRunning = true;
    m_initError.clear();
    showLoadingView();
    QPointer<HomePage> self(this);
    m_loaders.loadAllSettings().then([self](QFuture<void> loads) {
        QString error;
        try {
            loads.waitForFinished();
        } catch (...) {
            error = HomeLoaders::errorText(std::current_exception());
        }
        // Always back on the UI thread, and never inside the build that started the run.
        QMetaObject::invokeMethod(
            qApp,
            [self, error] {
                if (self)
                    self->finishInit(error);
                else if (error.isEmpty())
                    qCDebug(lcShell).noquote() << QStringLiteral("56345098 Context not mounted in Home init");
                else
                    qCWarning(lcShell).noquote() << QStringLiteral("542423 ") + error;
            },
            Qt::QueuedConnection);
    });
}

void HomePage::finishInit(const QString &error)
{
    m_initRunning = false;
    if (!error.isEmpty()) {
        // The spinner stays, with the reason and a way to try again; the next build (a resize,
        // or Retry) starts a new run.
        qCWarning(lcShell).noquote() << QStringLiteral("542423 ") + error;
        m_initError = error;
        showLoadingView();
        return;
    }
    computeHomeLayout();
    m_initialising = false;
    delete m_loadingView;
    m_loadingView = nullptr;
    rebuild();
    // The home has just appeared: the keys start on its first control, not where the page before
    // it (gone by now) left them.
    if (QWidget *first = isVisible() ? UiKit::firstFocusStop(m_sidebar) : nullptr)
        first->setFocus(Qt::OtherFocusReason);
}

void HomePage::computeHomeLayout()
{
    m_laidOutSize = size();
    m_laidOutScale = UiMetrics::scale;
    m_geometry = ::computeHomeLayout(LayoutRepository::current(), width(), height(), UiMetrics::sidebarWidth,
                                     UiMetrics::size2, m_geometry);
}

void HomePage::relayoutHome()
{
    computeHomeLayout();
    rebuild();
}

void HomePage::toggleLeftPanel()
{
    LayoutRepository::updateLayout({.showLeft = !LayoutRepository::current().showLeft});
    relayoutHome();
}

void HomePage::openSettingsPage()
{
    if (Navigator *navigator = appNavigator())
        navigator->push(m_pages.createSettingsPage());
}

void HomePage::createAreas()
{
    // Created once, in painting order; the panels are kept for the page's whole life, so hiding
    // one keeps its state (expanded folders, scroll positions, open pages).
    HomeSidebar::Actions actions;
    actions.toggleLeftPanel = [this] { toggleLeftPanel(); };
    actions.openSettingsPage = [this] { openSettingsPage(); };
    actions.openAccountOrSignIn = [this] { m_pages.openAccountOrSignIn(m_sidebar); };
    m_sidebar = new HomeSidebar(actions, m_pages, this);

    const auto dragEnded = [this](HomeDragHandle::Kind kind, double start, double pointer) {
        endDrag(kind, start, pointer);
    };
    m_projectsPanel = m_pages.createProjectsPanel(this);
    GlobalKeys::set(GlobalKeys::projectsPanel, m_projectsPanel);
    m_handles[HomeDragHandle::leftHeightHandle] = new HomeDragHandle(HomeDragHandle::leftHeightHandle, dragEnded, this);
    m_historyPanel = m_pages.createHistoryPanel(this);
    GlobalKeys::set(GlobalKeys::actionHistoryPanel, m_historyPanel);
    m_handles[HomeDragHandle::leftWidthHandle] = new HomeDragHandle(HomeDragHandle::leftWidthHandle, dragEnded, this);
    m_handles[HomeDragHandle::rightWidthHandle] = new HomeDragHandle(HomeDragHandle::rightWidthHandle, dragEnded, this);
    m_browserArea = m_pages.createBrowserArea(this);
    GlobalKeys::set(GlobalKeys::browserTabs, m_browserArea);
    UiKit::setRegionTab(this, [this](QWidget *from, QWidget *chainNext, bool next) {
        return tabToRegion(from, chainNext, next);
    });
}

QList<QWidget *> HomePage::regionsInReadingOrder() const
{
    QList<QWidget *> regions;
    for (QWidget *area : {static_cast<QWidget *>(m_sidebar), m_projectsPanel, m_historyPanel, m_browserArea}) {
        if (area && !area->isHidden())
            regions.append(area);
    }
    // By where a reader meets them: the column first (its start side first), then top to bottom.
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    std::stable_sort(regions.begin(), regions.end(), [rtl](const QWidget *a, const QWidget *b) {
        const int ax = rtl ? -a->geometry().right() : a->geometry().left();
        const int bx = rtl ? -b->geometry().right() : b->geometry().left();
        return ax != bx ? ax < bx : a->geometry().top() < b->geometry().top();
    });
    return regions;
}

bool HomePage::focusNextPrevChild(bool next)
{
    QWidget *focus = QApplication::focusWidget();
    if (focus && isAncestorOf(focus) && tabToRegion(focus, UiKit::chainFocusStop(focus, next), next))
        return true;
    return QWidget::focusNextPrevChild(next);
}

bool HomePage::tabToRegion(QWidget *from, QWidget *chainNext, bool next)
{
    const QList<QWidget *> regions = regionsInReadingOrder();
    qsizetype at = -1;
    for (qsizetype i = 0; i < regions.size(); ++i) {
        if (regions.at(i) == from || regions.at(i)->isAncestorOf(from))
            at = i;
    }
    // Inside its region the focus chain leads; leaving it, the next region in reading order
    // follows, whatever order the areas and their rebuilt parts joined the chain in.
    if (at < 0 || (chainNext && regions.at(at)->isAncestorOf(chainNext)))
        return false;
    // A part of the region made later joined the chain at its end: it is still the region's.
    const QList<QWidget *> own = UiKit::focusStopsIn(regions.at(at));
    qsizetype mine = -1;
    for (qsizetype i = 0; i < own.size(); ++i) {
        if (own.at(i) == from || own.at(i)->isAncestorOf(from))
            mine = i;
    }
    const qsizetype after = mine + (next ? 1 : -1);
    if (mine >= 0 && after >= 0 && after < own.size()) {
        own.at(after)->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        return true;
    }
    for (qsizetype step = 1; step <= regions.size(); ++step) {
        const qsizetype to = (at + (next ? step : -step) % regions.size() + regions.size()) % regions.size();
        const QList<QWidget *> stops = UiKit::focusStopsIn(regions.at(to));
        if (stops.isEmpty())
            continue;
        QWidget *target = next ? stops.constFirst() : stops.constLast();
        target->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        return true;
    }
    return false;
}

void HomePage::placeAreas()
{
    const HomeLayout &g = m_geometry;
    m_sidebar->rebuild(LayoutRepository::current().showLeft);
    place(m_sidebar, g.sidebarRect(), true);
    place(m_projectsPanel, g.projectsPanelRect(), g.showsProjectsPanel());
    place(m_handles[HomeDragHandle::leftHeightHandle], g.leftHeightHandleRect(), g.arrangement == HomeLayout::A);
    place(m_historyPanel, g.historyPanelRect(), g.showsHistoryPanel());
    place(m_handles[HomeDragHandle::leftWidthHandle], g.leftWidthHandleRect(),
          g.showsProjectsPanel() || g.arrangement == HomeLayout::D);
    place(m_handles[HomeDragHandle::rightWidthHandle], g.rightWidthHandleRect(),
          g.arrangement == HomeLayout::B || g.arrangement == HomeLayout::E);
    place(m_browserArea, g.browserAreaRect(), true);
}

void HomePage::endDrag(HomeDragHandle::Kind kind, double start, double pointer)
{
    const double W = m_laidOutSize.width(), H = m_laidOutSize.height();
    if (kind != HomeDragHandle::leftHeightHandle && layoutDirection() == Qt::RightToLeft) {
        // Back into the left-to-right terms the layout is computed in.
        start = W - start - m_handles[kind]->width();
        pointer = W - pointer;
    }
    const LayoutRepository &layout = LayoutRepository::current();
    switch (kind) {
    case HomeDragHandle::leftWidthHandle:
        LayoutRepository::updateLayout(
            {.leftWidthRatio = HomeLayout::leftWidthRatioAfterDrag(layout.leftWidthRatio, start, pointer, W)});
        break;
    case HomeDragHandle::leftHeightHandle:
        LayoutRepository::updateLayout({.leftHeightRatio = HomeLayout::leftHeightRatioAfterDrag(
                                            layout.leftHeightRatio, start, pointer, H, UiMetrics::size2)});
        break;
    case HomeDragHandle::rightWidthHandle:
        LayoutRepository::updateLayout(
            {.rightWidthRatio = HomeLayout::rightWidthRatioAfterDrag(layout.rightWidthRatio, start, pointer, W)});
        break;
    }
    relayoutHome();
}
