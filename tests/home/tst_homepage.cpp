#include "Screenshots.h"
#include "StandInPages.h"
#include "TestSupport.h"
#include "shell/HomeLoaders.h"
#include "shell/LayoutRepository.h"
#include "shell/ui/GlobalKeys.h"
#include "shell/ui/HistorySideToggle.h"
#include "shell/ui/HomePage.h"
#include "shell/ui/HomeSidebar.h"
#include "shell/ui/LiveAppearance.h"
#include "shell/ui/SummaryPanelToggle.h"
#include "shell/ui/Theme.h"
#include "shell/ui/UiKit.h"
#include "shell/ui/WindowPinButton.h"

#include <QLabel>
#include <QPromise>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>
#include <QtTest>
#include <memory>

namespace {
int s_projectsCreated = 0, s_historyCreated = 0, s_browserCreated = 0;

QWidget *panel(const char *name, int *counter, QWidget *parent)
{
    ++*counter;
    auto *w = new QWidget(parent);
    w->setObjectName(QLatin1String(name));
    // Tinted so the screenshots show where each panel went.
    w->setAttribute(Qt::WA_StyledBackground);
    w->setStyleSheet(QStringLiteral("background: rgba(120, 140, 200, 0.25)"));
    return w;
}

QString layoutFile()
{
    return TestSupport::dataPath(QStringLiteral("layout_config.json"));
}

OrderedJson layoutOnDisk()
{
    return JsonFile::parse(TestSupport::readFile(layoutFile()));
}

// Tinted stand-ins for the panels, counted as they are created.
struct PanelPages : StandInPages
{
    QWidget *createProjectsPanel(QWidget *p) override { return panel("projects", &s_projectsCreated, p); }
    QWidget *createHistoryPanel(QWidget *p) override
    {
        QWidget *history = panel("history", &s_historyCreated, p);
        new HistorySideToggle(history); // as the panel's header shows it
        return history;
    }
    QWidget *createBrowserArea(QWidget *p) override { return panel("browser", &s_browserCreated, p); }
};

// A window of 1200 × 800 holding a home page, as the navigator does.
struct Window
{
    QWidget window;
    HomePage *home;
    Window(Pages &pages, const HomeLoaders &loaders) : home(new HomePage(pages, loaders))
    {
        auto *column = new QVBoxLayout(&window);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(home);
        window.resize(1200, 800);
        window.show();
    }
};
} // namespace

class TestHomePage : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { Theme::applyScaleAndThemes(); }

    void init()
    {
        TestSupport::clearDataFolder();
        LayoutRepository::current() = {};
        m_loaders = HomeLoaders();
        s_projectsCreated = s_historyCreated = s_browserCreated = 0;
    }

    void startUpWaitsForEveryLoadAndNeverOverlaps()
    {
        int starts = 0;
        std::shared_ptr<QPromise<void>> pending;
        m_loaders.set(HomeLoaders::actionHistory, [&] {
            ++starts;
            pending = std::make_shared<QPromise<void>>();
            pending->start();
            return pending->future();
        });
        Window w(m_pages, m_loaders);
        QVERIFY(GlobalKeys::get(GlobalKeys::homePage) == w.home);
        QTRY_VERIFY(w.home->isInitRunning());
        w.window.resize(1000, 700);
        QTRY_COMPARE(w.home->size(), QSize(1000, 700));
        QCoreApplication::processEvents();
        QCOMPARE(starts, 1);
        QVERIFY(w.home->initialising());
        QVERIFY(w.home->sidebar() == nullptr);

        pending->finish();
        QTRY_VERIFY(!w.home->initialising());
        QCOMPARE(starts, 1);
        QVERIFY(w.home->sidebar());
        QCOMPARE(w.home->browserArea()->geometry(), QRect(44, 0, 1000 - 44, 700));
    }

    void failedStartUpShowsTheErrorAndRetries()
    {
        int starts = 0;
        m_loaders.set(HomeLoaders::actionHistory, [&] {
            ++starts;
            return starts < 3 ? HomeLoaders::failed(QStringLiteral("Error creating default history: disk full"))
                              : HomeLoaders::done();
        });
        Window w(m_pages, m_loaders);
        QTRY_COMPARE(w.home->initError(), QStringLiteral("Error creating default history: disk full"));
        auto *error = w.home->findChild<QLabel *>(QStringLiteral("homeInitError"));
        auto *retry = w.home->findChild<QPushButton *>(QStringLiteral("homeInitRetry"));
        QVERIFY(error && error->isVisible() && error->text().contains(QStringLiteral("disk full")));
        QVERIFY(retry && retry->isVisible());
        QVERIFY(w.home->initialising());
        Screenshots::save(&w.window, QStringLiteral("home-start-up-failed"));

        // A resize is a new build, and a new build after a failure starts a new run.
        w.window.resize(1100, 800);
        QTRY_COMPARE(starts, 2);
        QTRY_VERIFY(!w.home->isInitRunning());
        QVERIFY(w.home->initialising());

        retry->click();
        QTRY_VERIFY(!w.home->initialising());
        QCOMPARE(starts, 3);
        QVERIFY(w.home->initError().isEmpty());
    }

    void firstRunShowsTheBrowserOnly()
    {
        Window w(m_pages, m_loaders);
        QTRY_VERIFY(!w.home->initialising());
        QVERIFY(QFileInfo::exists(layoutFile()));
        QCOMPARE(w.home->browserArea()->geometry(), QRect(44, 0, 1156, 800));
        QVERIFY(!w.home->projectsPanel()->isVisible());
        QVERIFY(!w.home->historyPanel()->isVisible());
        QCOMPARE(w.home->projectsPanel()->pos(), QPoint(-99999, -99999));
        QCOMPARE(w.home->historyPanel()->x(), -99999);
        QCOMPARE(GlobalKeys::get(GlobalKeys::projectsPanel), w.home->projectsPanel());
        QCOMPARE(GlobalKeys::get(GlobalKeys::actionHistoryPanel), w.home->historyPanel());
        QCOMPARE(GlobalKeys::get(GlobalKeys::browserTabs), w.home->browserArea());
    }

    // "Large" widens the sidebar and the separator at once; Arabic mirrors the whole home.
    void liveScaleAndDirectionLayTheHomeOutAgain()
    {
        Window w(m_pages, m_loaders);
        QTRY_VERIFY(!w.home->initialising());
        QWidget *browser = w.home->browserArea();
        auto *toggle = w.home->findChild<SummaryPanelToggle *>();
        QVERIFY(toggle);
        const QSize toggleBefore = toggle->size();
        LiveAppearance::setScaleFactor(1.2);
        QCOMPARE(w.home->sidebar()->geometry(), QRect(0, 0, 50, 800)); // 42 × 1.2
        // The summary toggle grows with its button, so the button is never cut.
        QCOMPARE(toggle->size(), toggle->findChild<QToolButton *>()->size());
        QVERIFY(toggle->width() > toggleBefore.width());
        QCOMPARE(browser->geometry(), QRect(53, 0, 1200 - 53, 800)); // after a 2 × 1.2 separator
        LiveAppearance::setLanguage(LocaleCode::ar);
        QCOMPARE(w.home->sidebar()->geometry(), QRect(1150, 0, 50, 800));
        QCOMPARE(browser->geometry(), QRect(0, 0, 1200 - 53, 800));
        QCOMPARE(w.home->browserArea(), browser); // the same panel, moved
        LiveAppearance::setLanguage(LocaleCode::en);
        LiveAppearance::setScaleFactor(1.0);
        QCOMPARE(browser->geometry(), QRect(44, 0, 1156, 800));
    }

    void togglesRewriteTheFileAndMoveTheSamePanels()
    {
        Window w(m_pages, m_loaders);
        QTRY_VERIFY(!w.home->initialising());
        HomeSidebar *sidebar = w.home->sidebar();
        QPointer<QWidget> projects = w.home->projectsPanel();
        QPointer<QWidget> history = w.home->historyPanel();
        QPointer<QWidget> browser = w.home->browserArea();
        projects->setProperty("expandedFolders", 3); // stands for the state a panel keeps

        sidebar->workspaceButton()->click(); // C
        QCOMPARE(layoutOnDisk()["showLeft"], true);
        QVERIFY(projects->isVisible());
        QCOMPARE(projects->geometry(), QRect(44, 0, 240, 800));
        QCOMPARE(browser->geometry(), QRect(286, 0, 914, 800));

        sidebar->summaryToggle()->button()->click(); // B
        QCOMPARE(layoutOnDisk()["showHistory"], true);
        QVERIFY(history->isVisible());
        // A fresh profile's first opening: its 20 % of this window, as after a restart.
        QCOMPARE(history->geometry(), QRect(960, 0, 240, 800));
        QCOMPARE(projects->width(), 240);
        QCOMPARE(layoutOnDisk()["rightWidthRatio"].get<double>(), 0.2);
        Screenshots::save(&w.window, QStringLiteral("home-history-on-the-right"));
        QCOMPARE(UiKit::styledTooltipMessage(sidebar->summaryToggle()->button()), QStringLiteral("Hide Summary Panel"));
        // Closing and opening again keeps the width; only a drag changes it.
        sidebar->summaryToggle()->button()->click();
        sidebar->summaryToggle()->button()->click();
        QCOMPARE(layoutOnDisk()["rightWidthRatio"].get<double>(), 0.2);
        HomeDragHandle *handle = w.home->dragHandle(HomeDragHandle::rightWidthHandle);
        QTest::mousePress(handle, Qt::LeftButton, {}, QPoint(0, 400));
        QTest::mouseMove(handle, QPoint(-120, 400));
        QTest::mouseRelease(handle, Qt::LeftButton, {}, QPoint(-120, 400));
        QVERIFY(qFuzzyCompare(layoutOnDisk()["rightWidthRatio"].get<double>(), 0.2 + 0.1));
        QCOMPARE(history->geometry(), QRect(840, 0, 360, 800));

        auto *side = history->findChild<HistorySideToggle *>();
        QCOMPARE(UiKit::styledTooltipMessage(side->button()), QStringLiteral("Show On The Left"));
        side->button()->click(); // A
        QCOMPARE(layoutOnDisk()["onTheRight"], false);
        QCOMPARE(history->geometry(), QRect(44, 241, 240, 559));
        Screenshots::save(&w.window, QStringLiteral("home-history-below-projects"));
        QCOMPARE(UiKit::styledTooltipMessage(side->button()), QStringLiteral("Show On The Right"));

        sidebar->workspaceButton()->click(); // D: history alone in the left column
        QCOMPARE(layoutOnDisk()["showLeft"], false);
        QVERIFY(!projects->isVisible());
        QCOMPARE(projects->pos(), QPoint(-99999, -99999));
        QCOMPARE(history->geometry(), QRect(44, 0, 240, 800));

        sidebar->workspaceButton()->click();
        QVERIFY(projects && history && browser);
        QCOMPARE(projects->property("expandedFolders").toInt(), 3);
        QCOMPARE(w.home->projectsPanel(), projects.data());
        QCOMPARE(s_projectsCreated, 1);
        QCOMPARE(s_historyCreated, 1);
        QCOMPARE(s_browserCreated, 1);

        // A rebuild without a size change keeps the geometry; a new size lays out again.
        const HomeLayout before = w.home->geometry();
        w.home->rebuild();
        QCOMPARE(w.home->geometry().browserAreaWidth, before.browserAreaWidth);
        w.window.resize(1000, 800);
        QTRY_COMPARE(w.home->geometry().width, 1000.0);
        QCOMPARE(projects->width(), 200);
    }

    // The smallest window with both panels beside the browser and the history panel at its
    // widest: the projects panel keeps its minimum instead of vanishing.
    void minimumWindowKeepsEveryPanel()
    {
        QVERIFY(TestSupport::writeFile(layoutFile(), R"({"showLeft":true,"showHistory":true,"rightWidthRatio":0.4})"));
        Window w(m_pages, m_loaders);
        w.window.resize(400, 600);
        QTRY_VERIFY(!w.home->initialising());
        QTRY_COMPARE(w.home->geometry().width, 400.0);
        QCOMPARE(w.home->projectsPanel()->geometry(), QRect(44, 0, 50, 600));
        QCOMPARE(w.home->browserArea()->geometry(), QRect(96, 0, 220, 600));
        QCOMPARE(w.home->historyPanel()->geometry(), QRect(318, 0, 82, 600));
        for (QWidget *area : {w.home->projectsPanel(), w.home->historyPanel(), w.home->browserArea()})
            QVERIFY(area->isVisible());
        Screenshots::save(&w.window, QStringLiteral("home-minimum-window"));
    }

    void redDotMarksWritesWhileTheHistoryIsHidden()
    {
        Window w(m_pages, m_loaders);
        QTRY_VERIFY(!w.home->initialising());
        auto *toggle = GlobalKeys::state<SummaryPanelToggle>(GlobalKeys::summaryToggle);
        QVERIFY(toggle);
        markSummaryPanelUpdated(nullptr); // no toggle: nothing happens
        markSummaryPanelUpdated(toggle);
        QVERIFY(toggle->hasNewEntries());
        QVERIFY(toggle->isDotShown());

        toggle->button()->click();
        QVERIFY(LayoutRepository::current().showHistory);
        QVERIFY(!toggle->isDotShown());
        markSummaryPanelUpdated(toggle);
        QVERIFY(!toggle->isDotShown());

        toggle->button()->click(); // hidden again: no dot until the next write
        QVERIFY(!toggle->isDotShown());
        markSummaryPanelUpdated(toggle);
        QVERIFY(toggle->isDotShown());
        toggle->button()->click(); // hiding or showing, a press clears it
        QVERIFY(!toggle->hasNewEntries());
    }

    void dragHandleAppliesAtDragEnd()
    {
        const QByteArray stored = R"({"showLeft":true})";
        QVERIFY(TestSupport::writeFile(layoutFile(), stored));
        Window w(m_pages, m_loaders);
        QTRY_VERIFY(!w.home->initialising());
        HomeDragHandle *handle = w.home->dragHandle(HomeDragHandle::leftWidthHandle);
        QCOMPARE(handle->geometry(), QRect(284, 0, 2, 800));

        QTest::mousePress(handle, Qt::LeftButton, {}, QPoint(0, 400));
        QTest::mouseMove(handle, QPoint(120, 400));
        // While dragging only the feedback bar moves.
        auto *bar = w.home->findChild<QWidget *>(QStringLiteral("dragFeedbackBar"));
        QVERIFY(bar && bar->isVisible());
        QCOMPARE(bar->x(), 404);
        QCOMPARE(w.home->projectsPanel()->width(), 240);
        QCOMPARE(TestSupport::readFile(layoutFile()), stored);

        QTest::mouseRelease(handle, Qt::LeftButton, {}, QPoint(120, 400));
        QVERIFY(qFuzzyCompare(layoutOnDisk()["leftWidthRatio"].get<double>(), 0.3));
        QCOMPARE(w.home->projectsPanel()->width(), 360);
        QCOMPARE(handle->x(), 404);
        QVERIFY(!w.home->findChild<QWidget *>(QStringLiteral("dragFeedbackBar")));

        // A click without movement changes nothing.
        const QByteArray afterDrag = TestSupport::readFile(layoutFile());
        QTest::mouseClick(handle, Qt::LeftButton);
        QCOMPARE(TestSupport::readFile(layoutFile()), afterDrag);
    }

    void pinKeepsTheWindowOnTopThroughItsHandle()
    {
        Window w(m_pages, m_loaders);
        QTRY_VERIFY(!w.home->initialising());
        WindowPinButton *pin = w.home->sidebar()->pinButton();
        QTRY_VERIFY(!pin->isBusy());
        QCOMPARE(UiKit::styledTooltipMessage(pin->button()), QStringLiteral("Pin Tavrelune"));
        QVERIFY(!QFileInfo::exists(TestSupport::dataPath(QStringLiteral("window_pin_settings.json"))));
        QWindow *handle = w.window.windowHandle();
        const WId native = w.window.winId();

        pin->button()->click();
        QVERIFY(handle->flags() & Qt::WindowStaysOnTopHint);
        // The same native window: nothing inside it (web views) was re-created.
        QCOMPARE(w.window.windowHandle(), handle);
        QCOMPARE(w.window.winId(), native);
        QVERIFY(w.window.isVisible());
        const QByteArray pinned = R"({"isPinned":true})";
        QCOMPARE(TestSupport::readFile(TestSupport::dataPath(QStringLiteral("window_pin_settings.json"))), pinned);
        QCOMPARE(UiKit::styledTooltipMessage(pin->button()), QStringLiteral("Unpin Tavrelune"));

        pin->button()->click();
        QVERIFY(!(handle->flags() & Qt::WindowStaysOnTopHint));
        QVERIFY(!WindowPinButton::isPinned());
    }

    void storedPinIsAppliedWhenTheHomeIsShown_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<bool>("onTop");
        QTest::newRow("pinned") << QByteArray(R"({"isPinned":true})") << true;
        QTest::newRow("not JSON") << QByteArray("{isPinned") << false;
    }
    void storedPinIsAppliedWhenTheHomeIsShown()
    {
        QFETCH(QByteArray, stored);
        QFETCH(bool, onTop);
        const QString file = TestSupport::dataPath(QStringLiteral("window_pin_settings.json"));
        QVERIFY(TestSupport::writeFile(file, stored));
        Window w(m_pages, m_loaders);
        QTRY_VERIFY(!w.home->initialising());
        QTRY_VERIFY(!w.home->sidebar()->pinButton()->isBusy());
        QCOMPARE(bool(w.window.windowHandle()->flags() & Qt::WindowStaysOnTopHint), onTop);
        QCOMPARE(WindowPinButton::isPinned(), onTop);
        QCOMPARE(TestSupport::readFile(file), stored);
    }

private:
    PanelPages m_pages;
    HomeLoaders m_loaders;
};

QTEST_MAIN(TestHomePage)
#include "tst_homepage.moc"
