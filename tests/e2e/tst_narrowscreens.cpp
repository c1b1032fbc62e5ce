#include "RedirectBrowser.h"
#include "Screenshots.h"
#include "SignInSteps.h"
#include "StandInPages.h"
#include "StandinProcess.h"
#include "TestSupport.h"
#include "account/ui/AccountPage.h"
#include "account/ui/SignInPage.h"
#include "account/ui/SignInPanel.h"
#include "app/Program.h"
#include "apply/ActionHistory.h"
#include "apply/ui/ActionHistoryPanel.h"
#include "backup/ui/BackupHistoryButton.h"
#include "backup/ui/BackupHistoryPage.h"
#include "backup/ui/BackupPathsScreen.h"
#include "backup/ui/BackupSearchButton.h"
#include "backup/ui/SearchBackupsDialog.h"
#include "backup/ui/TabBackupButton.h"
#include "browser/ui/BrowserTabManager.h"
#include "browser/ui/StartPage.h"
#include "browser/ui/WebViewPage.h"
#include "common/AppConfig.h"
#include "common/LocalTime.h"
#include "shell/LayoutRepository.h"
#include "shell/StartupServices.h"
#include "shell/UserPreferences.h"
#include "shell/ui/GlobalKeys.h"
#include "shell/ui/HomePage.h"
#include "shell/ui/HomeSidebar.h"
#include "shell/ui/LanguagePage.h"
#include "shell/ui/LanguageTile.h"
#include "shell/ui/MainWindow.h"
#include "shell/ui/Navigator.h"
#include "shell/ui/RootApp.h"
#include "shell/ui/SettingsPage.h"
#include "shell/ui/SummaryPanelToggle.h"
#include "shell/ui/UiKit.h"
#include "workspace/WorkspaceStore.h"
#include "workspace/ui/ProjectsPanel.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QStyleOptionButton>
#include <QToolButton>
#include <QWebEngineView>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
// Bound in milliseconds for waits on start-up and page loads, the slowest steps.
constexpr int kLong = 60000;

// Null when the top page is of another type, so it doubles as a condition in QTRY_VERIFY.
template <typename T> T *topPage(Navigator *navigator)
{
    return qobject_cast<T *>(navigator->top());
}

QString describe(const QWidget *w)
{
    QString text;
    if (auto *label = qobject_cast<const QLabel *>(w))
        text = label->text();
    else if (auto *button = qobject_cast<const QAbstractButton *>(w))
        text = button->text();
    // Class name, object name and up to 40 characters of shown text, enough to find the widget
    // from a fault list.
    return QString::fromLatin1(w->metaObject()->className()) + u" '"_s + w->objectName() + u"'"_s +
           (text.isEmpty() ? QString() : u" \""_s + text.left(40) + u"\""_s);
}

// Content that scrolls, a stack's pages and the window's floating layers lie where they like.
bool isFreeToOverlap(const QWidget *w)
{
    // Top-level windows, scroll bars and menus float above the layout.
    if (w->isWindow() || qobject_cast<const QScrollBar *>(w) || qobject_cast<const QMenu *>(w))
        return true;
    // The pages of a QStackedLayout share one rectangle, so they cover one another by design.
    if (w->parentWidget() && qobject_cast<QStackedLayout *>(w->parentWidget()->layout()))
        return true;
    return false;
}

bool insideScrolledContent(const QWidget *w, const QWidget *window)
{
    // Any ancestor below the window that is a scroll area's viewport means the widget may scroll
    // past the window's edge.
    for (const QWidget *p = w->parentWidget(); p && p != window; p = p->parentWidget()) {
        if (auto *area = qobject_cast<const QAbstractScrollArea *>(p->parentWidget()); area && area->viewport() == p)
            return true;
    }
    return false;
}

// The width a widget could have in its row: its parent's, less what the siblings beside it take.
int roomInRow(const QWidget *w)
{
    const QWidget *parent = w->parentWidget();
    if (!parent)
        return w->width();
    // Starts from the parent's inner width: a 400-wide parent whose layout has margins of 10 and
    // 10 gives 380.
    const QMargins m = parent->layout() ? parent->layout()->contentsMargins() : QMargins();
    int room = parent->width() - m.left() - m.right();
    for (QObject *o : parent->children()) {
        auto *sibling = qobject_cast<QWidget *>(o);
        // Only visible, non-floating siblings in the same band count. One that ends above w's top
        // or starts at or below its bottom is in another row.
        if (!sibling || sibling == w || !sibling->isVisible() || isFreeToOverlap(sibling) ||
            sibling->y() >= w->geometry().bottom() || sibling->geometry().bottom() <= w->y())
            continue;
        // Another text could give way; anything else keeps the width it has.
        const bool text = qobject_cast<QLabel *>(sibling) ||
                          (qobject_cast<QAbstractButton *>(sibling) && !qobject_cast<QToolButton *>(sibling));
        // For example, from 380 of room, a label sibling with a minimum of 60 and a tool button 32
        // wide leave 288 for w.
        room -= text ? qMax(sibling->minimumSizeHint().width(), sibling->minimumWidth()) : sibling->width();
    }
    return room;
}

// Everything shown lies inside the window, no two shown siblings overlap, and no single-line text
// is cut while the window would have room for it.
QStringList layoutFaults(QWidget *window)
{
    QStringList faults;
    // One pixel of slack on each side for rounding.
    const QRect bounds = window->rect().adjusted(-1, -1, 1, 1);
    const QList<QWidget *> widgets = window->findChildren<QWidget *>();
    for (QWidget *w : widgets) {
        // Hidden widgets, separate windows and the web view's own children are not judged.
        if (!w->isVisibleTo(window) || w->isWindow() || qobject_cast<QWebEngineView *>(w->parentWidget()))
            continue;
        const QRect inWindow(w->mapTo(window, QPoint(0, 0)), w->size());
        // Widgets of zero size cannot show outside the window, and content in a scroll area may
        // extend past it.
        if (w->width() > 0 && w->height() > 0 && !bounds.contains(inWindow) && !insideScrolledContent(w, window))
            faults << u"outside the window: "_s + describe(w) + u" at "_s + QString::number(inWindow.x()) + u","_s +
                          QString::number(inWindow.y()) + u" "_s + QString::number(inWindow.width()) + u"x"_s +
                          QString::number(inWindow.height());
        if (!isFreeToOverlap(w) && w->parentWidget()) {
            for (QObject *o : w->parentWidget()->children()) {
                auto *sibling = qobject_cast<QWidget *>(o);
                // Comparing addresses visits each pair of siblings once, so an overlap is reported
                // once, not twice.
                if (!sibling || sibling <= w || !sibling->isVisibleTo(window) || isFreeToOverlap(sibling))
                    continue;
                const QRect both = w->geometry().intersected(sibling->geometry());
                // Overlaps of up to 2 pixels in either direction are touching borders, not
                // covering.
                if (both.width() > 2 && both.height() > 2)
                    faults << u"overlap: "_s + describe(w) + u" and "_s + describe(sibling);
            }
        }
        // Clipped by its own parent (content wider or taller than the box it sits in).
        if (QWidget *parent = w->parentWidget(); parent && parent != window && !isFreeToOverlap(w) &&
                                                 !qobject_cast<QAbstractScrollArea *>(parent->parentWidget()) &&
                                                 w->width() > 2 && w->height() > 2 &&
                                                 !parent->rect().adjusted(-1, -1, 1, 1).contains(w->geometry()))
            faults << u"cut by its parent: "_s + describe(w) + u" in "_s + describe(parent) + u" "_s +
                          QString::number(w->x()) + u","_s + QString::number(w->y()) + u" "_s +
                          QString::number(w->width()) + u"x"_s + QString::number(w->height()) + u" in "_s +
                          QString::number(parent->width()) + u"x"_s + QString::number(parent->height());
        // A wrapping label whose height for its own width exceeds its actual height by more than a
        // pixel has lines cut off at the bottom.
        if (auto *label = qobject_cast<QLabel *>(w); label && label->wordWrap() && label->hasHeightForWidth() &&
                                                     label->heightForWidth(label->width()) > label->height() + 1)
            faults << u"wrapped text cut: "_s + describe(w) + u" needs "_s +
                          QString::number(label->heightForWidth(label->width())) + u" has "_s +
                          QString::number(label->height());
        // A wrapped text narrower than its longest word shows that word cut, with no ellipsis.
        if (auto *label = qobject_cast<QLabel *>(w);
            label && label->wordWrap() && label->width() + 1 < label->minimumSizeHint().width())
            faults << u"wrapped text narrower than a word: "_s + describe(w) + u" needs "_s +
                          QString::number(label->minimumSizeHint().width()) + u" has "_s +
                          QString::number(label->width());
        // Content that can never be scrolled sideways must not be wider than its view.
        if (auto *scroll = qobject_cast<QScrollArea *>(w);
            scroll && scroll->widget() && scroll->horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOff &&
            scroll->widget()->width() > scroll->viewport()->width() + 1)
            faults << u"content wider than its view: "_s + describe(w) + u" "_s +
                          QString::number(scroll->widget()->width()) + u" in "_s +
                          QString::number(scroll->viewport()->width());
        // Only single-line plain text without a pixmap can be measured with horizontalAdvance.
        if (auto *label = qobject_cast<QLabel *>(w); label && !label->wordWrap() && !label->text().contains(u'\n') &&
                                                     label->textFormat() != Qt::RichText && label->pixmap().isNull()) {
            const int needed = label->fontMetrics().horizontalAdvance(label->text());
            // Cut text is a fault only when its row could have given it the width. A label needing
            // 120 and showing 100 is a fault with 150 of room in the row, but not with 110.
            if (needed > label->contentsRect().width() + 1 && needed <= roomInRow(label))
                faults << u"text cut: "_s + describe(w) + u" needs "_s + QString::number(needed) + u" has "_s +
                              QString::number(label->contentsRect().width());
        }
        // Other text buttons, such as check boxes, face the same row test against their size hint.
        // Tool and push buttons are judged further down.
        if (auto *button = qobject_cast<QAbstractButton *>(w);
            button && !qobject_cast<QToolButton *>(button) && !qobject_cast<QPushButton *>(button) &&
            !button->text().isEmpty() && button->width() < button->sizeHint().width() &&
            button->sizeHint().width() <= roomInRow(button))
            faults << u"text cut: "_s + describe(w) + u" needs "_s + QString::number(button->sizeHint().width()) +
                          u" has "_s + QString::number(button->width()) + u" room "_s +
                          QString::number(roomInRow(button)) + u" row "_s + QString::number(w->parentWidget()->width());
        if (auto *button = qobject_cast<QAbstractButton *>(w); button && !button->text().isEmpty()) {
            // Every button with text, tool and push buttons included, must be at least as wide as
            // its minimum size hint, give or take a pixel.
            if (button->width() + 1 < button->minimumSizeHint().width())
                faults << u"button cut: "_s + describe(w);
        }
        // A push button's label as drawn fits inside it: whole, or cut at its end with an ellipsis.
        if (auto *button = qobject_cast<QPushButton *>(w); button && !button->text().isEmpty()) {
            QStyleOptionButton option;
            option.initFrom(button);
            // The room for text is the style's contents rectangle less the icon's width.
            const int room = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button).width() -
                             (button->icon().isNull() ? 0 : button->iconSize().width());
            // UiKit::shownLabel gives the label as drawn, which may be shortened.
            const QString shown = UiKit::shownLabel(button);
            const int needed = button->fontMetrics().horizontalAdvance(shown);
            // Three faults are caught here: the drawn text overflows, the text is shortened
            // without an ellipsis, or it is shortened although the button already has its
            // preferred width.
            if (needed > room + 1 || (shown != button->text() && !shown.endsWith(u'…')) ||
                (shown != button->text() && button->width() >= button->sizeHint().width()))
                faults << u"label cut: "_s + describe(w) + u" shows \""_s + shown + u"\" needs "_s +
                              QString::number(needed) + u" has "_s + QString::number(room);
        }
    }
    return faults;
}

// Every action of the projects panel's header lies across the panel's width, so none needs
// sideways scrolling to be reached.
QStringList headerActionFaults(QWidget *panel)
{
    QStringList faults;
    auto *row = panel->findChild<QWidget *>(u"projectsPanelHeaderRow"_s);
    if (!row)
        return {u"no header"_s};
    const QList<QToolButton *> buttons = row->findChildren<QToolButton *>();
    // Fewer than three header actions counts as a fault too.
    if (buttons.size() < 3)
        faults << u"only "_s + QString::number(buttons.size()) + u" header actions"_s;
    for (QToolButton *button : buttons) {
        const QRect at(button->mapTo(panel, QPoint(0, 0)), button->size());
        // Each action must be visible and lie between the panel's left and right edges in panel
        // coordinates.
        if (!button->isVisibleTo(panel) || at.left() < 0 || at.right() >= panel->width())
            faults << u"header action out of reach: "_s + button->objectName() + u" at x "_s + QString::number(at.x()) +
                          u" in a panel "_s + QString::number(panel->width()) + u" wide"_s;
    }
    return faults;
}

} // namespace

// The main screens in a window of the smallest size the program allows, with Large text, in
// Spanish and in Arabic: nothing is pushed out of the window, covered by a sibling or cut short.
class TestNarrowScreens : public QObject
{
    Q_OBJECT

    QProcess m_standin;
    RedirectBrowser m_browser;
    std::unique_ptr<Program> m_program;
    std::unique_ptr<MainWindow> m_window;
    QTemporaryDir m_projectDir;
    // Faults from every screen of the current data row, reported together at its end.
    QStringList m_faults;

    Navigator *navigator() const { return m_window->root()->navigator(); }
    HomePage *home() const { return qobject_cast<HomePage *>(navigator()->top()); }

    void check(const QString &screen, QWidget *window = nullptr)
    {
        if (!window)
            window = m_window.get();
        // A list places its cards and a panel its rows over a few turns after a resize, more on a
        // busy machine: the screen is judged once it has settled, or as it stands after the bound.
        QStringList faults;
        // Polls until the screen shows no fault or 10 s pass. faults keeps the last pass's result,
        // so a screen that never settles reports what it still shows.
        QTest::qWaitFor(
            [&] {
                QCoreApplication::processEvents();
                faults = layoutFaults(window);
                return faults.isEmpty();
            },
            10000);
        // The screenshot is saved whether or not the screen passed, and is named by language and
        // screen.
        Screenshots::save(window,
                          u"narrow-"_s + UserPreferences::localeName(UserPreferences::language) + u"-"_s + screen);
        if (!faults.isEmpty())
            m_faults << screen + u":\n  "_s + faults.join(u"\n  "_s);
    }

    void back()
    {
        // Pages use one of two object names for their back arrow.
        auto *arrow = navigator()->top()->findChild<QToolButton *>(u"arrow_back"_s);
        if (!arrow)
            arrow = navigator()->top()->findChild<QToolButton *>(u"backButton"_s);
        QVERIFY2(arrow, navigator()->top()->metaObject()->className());
        QTest::mouseClick(arrow, Qt::LeftButton);
        // Every caller returns to the home page.
        QTRY_VERIFY(home());
    }

    // The demo chat in the first tab, so its address bar is on screen.
    // Opens every card of the history panel, down to the change actions of each row.
    void openAllCards(ActionHistoryPanel **panel)
    {
        auto *history = home()->findChild<ActionHistoryPanel *>();
        QVERIFY(history);
        // Toggles only when the cards are not already all open, so a second call leaves them open.
        if (!history->expandAll())
            history->toggleExpandAll();
        // A visible changeActions widget shows that the opening reached the innermost level of a
        // card.
        QTRY_VERIFY(history->findChild<QWidget *>(u"changeActions"_s) &&
                    history->findChild<QWidget *>(u"changeActions"_s)->isVisible());
        *panel = history;
    }

    void openDemoChat()
    {
        // The tab manager must be registered under GlobalKeys and must have finished loading
        // before its current tab is used.
        QTRY_VERIFY_WITH_TIMEOUT(GlobalKeys::state<BrowserTabManager>(GlobalKeys::browserTabs) &&
                                     !GlobalKeys::state<BrowserTabManager>(GlobalKeys::browserTabs)->isLoading(),
                                 kLong);
        auto *tabs = GlobalKeys::state<BrowserTabManager>(GlobalKeys::browserTabs);
        const int tab = tabs->currentTabId();
        QTRY_VERIFY(tabs->pageOfTab(tab));
        StartPage *start = tabs->pageOfTab(tab)->findChild<StartPage *>();
        QVERIFY(start);
        QTest::mouseClick(start->searchField(), Qt::LeftButton);
        QTest::keyClicks(start->searchField(), AppConfig::value(u"webServiceBaseUrl"_s) + u"/demo/chat"_s);
        QTest::keyClick(start->searchField(), Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(tabs->webViewStateOfTab(tab), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!tabs->isLoading(), kLong);
    }

private slots:
    void initTestCase()
    {
        startStandinProcess(m_standin);
        if (QTest::currentTestFailed())
            return;
        // Set before the stores below write their files and before Program is created.
        QApplication::setApplicationName(u"Tavrelune"_s);
        QApplication::setOrganizationName(u"tavrelune"_s);
        // A workspace with a project, and an answer in the history, so the panels have rows.
        QVERIFY(m_projectDir.isValid());
        // One resolved path serves both the workspace and the change.
        const QString project = QFileInfo(m_projectDir.path()).canonicalFilePath();
        QVERIFY(TestSupport::writeFile(project + u"/README.md"_s, "# My project\n"));
        QVERIFY(WorkspaceStore::writeDefaultWorkspaces(WorkspaceStore::workspacesFile()));
        WorkspaceStore::loadWorkspaces();
        WorkspaceStore::activeWorkspace()->label = u"Work"_s;
        WorkspaceStore::activeWorkspace()->importedProjectFolderPaths = {project};
        QVERIFY(WorkspaceStore::saveWorkspaces());
        // One answer with one change to the readme, so the history panel has a card with change
        // actions and the diff checker has something to show.
        auto change = std::make_shared<CodeBlockInfo>();
        change->filePath = project + u"/README.md"_s;
        change->targetString = u"# My project\nA tiny demo.\n"_s;
        change->oldContent = u"# My project\n"_s;
        change->entityPathExist = true;
        change->buttonOption = ButtonOption::updated;
        change->diffInfo.diffNumber = {0, 1};
        change->diffInfo.diffs = {{0, u"# My project\n"_s}, {1, u"A tiny demo.\n"_s}};
        ActionBlock answer;
        answer.prompt = u"Add a line to the readme"_s;
        answer.url = AppConfig::value(u"webServiceBaseUrl"_s) + u"/demo/chat"_s;
        answer.time = LocalTime::now();
        answer.codeBlockInfos = {change};
        // Written straight to the history file before the program starts, so it loads as existing
        // history.
        QVERIFY(TestSupport::writeFile(ActionHistory::actionHistoryFile(), ActionHistory::encodeEntries({answer})));

        m_program = std::make_unique<Program>();
        m_browser.install();

        m_window = m_program->createWindow();
        m_window->applyWindowOptions();
        m_window->show();
        QSignalSpy loaded(m_window->root(), &RootApp::loaded);
        QVERIFY(loaded.wait(10000));
        // Spanish for the first run. Each data row later sets its own language through the
        // settings page.
        chooseLanguage(navigator(), u"Español"_s);
        signInWithGoogle(navigator());
        QTRY_VERIFY_WITH_TIMEOUT(topPage<AccountPage>(navigator()), 10000);
        QTest::mouseClick(navigator()->top()->findChild<QPushButton *>(u"continueButton"_s), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(home(), 10000);
        // Waits for the home page to finish initialising, which can take as long as a page load.
        QTRY_VERIFY_WITH_TIMEOUT(!home()->initialising(), kLong);

        openDemoChat();
    }

    void cleanupTestCase()
    {
        m_window.reset();
        RedirectBrowser::uninstall();
        m_standin.kill();
        m_standin.waitForFinished();
    }

    void screensFit_data()
    {
        QTest::addColumn<int>("language");
        // The row's enum value is later used as the language combo box's index.
        QTest::newRow("es") << int(LocaleCode::es);
        QTest::newRow("ar") << int(LocaleCode::ar);
    }
    void screensFit()
    {
        QFETCH(int, language);
        QVERIFY(home());
        m_faults.clear();
        // Language and Large text as the settings page sets them, live.
        QTest::mouseClick(home()->sidebar()->findChild<QToolButton *>(u"settings"_s), Qt::LeftButton);
        QTRY_VERIFY(topPage<SettingsPage>(navigator()));
        auto *settings = topPage<SettingsPage>(navigator());
        // Emitting activated stands in for a user's choice, so the settings page applies it live.
        settings->findChild<QComboBox *>(u"languageChoice"_s)->activated(language);
        // Index 2 is Large text, which the next line confirms as a scale of 1.2.
        settings->findChild<QComboBox *>(u"fontSizeChoice"_s)->activated(2);
        QCOMPARE(UserPreferences::scaleFactor, 1.2);
        m_window->resize(400, 600);
        // The window system may apply the resize later, so the test waits for the new size.
        QTRY_COMPARE(m_window->size(), QSize(400, 600));
        check(u"settings"_s);
        QTest::mouseClick(settings->findChild<QAbstractButton *>(u"viewShortcutGuide"_s), Qt::LeftButton);
        // Any page other than settings counts as the shortcut guide.
        QTRY_VERIFY(navigator()->top() != settings);
        check(u"shortcut-guide"_s);
        QTest::mouseClick(navigator()->top()->findChild<QToolButton *>(u"backButton"_s), Qt::LeftButton);
        QTRY_VERIFY(navigator()->top() == settings);
        back();
        {
            // The first run's language page, in a window of the same size.
            StandInPages pages;
            StartupServices startup;
            QWidget window;
            window.resize(m_window->size());
            auto *page = new LanguagePage(pages, startup, &window);
            page->resize(window.size());
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            // The tile of the language already in use, so Continue shows too.
            QTest::mouseClick(
                page->findChild<LanguageTile *>(language == int(LocaleCode::ar) ? u"العربية"_s : u"Español"_s),
                Qt::LeftButton);
            // Continue must be visible before the page is judged.
            QTRY_VERIFY(page->findChild<QPushButton *>(u"continueButton"_s)->isVisible());
            check(u"language"_s, &window);
            // Tiles are also checked against their own size hint.
            for (LanguageTile *tile : page->findChildren<LanguageTile *>())
                if (tile->width() < tile->sizeHint().width())
                    m_faults << u"language tile cut: "_s + tile->text();
        }

        // Clicks only when the panel is closed, since the workspace button toggles it.
        if (!home()->geometry().showsProjectsPanel())
            QTest::mouseClick(home()->sidebar()->workspaceButton(), Qt::LeftButton);
        QTRY_VERIFY(home()->geometry().showsProjectsPanel());
        check(u"home-projects"_s);
        {
            // The projects panel at its narrowest: its header's actions wrap, none is cut off.
            auto *panel = GlobalKeys::state<ProjectsPanel>(GlobalKeys::projectsPanel);
            const double ratio = LayoutRepository::current().leftWidthRatio;
            // A ratio far below anything usable. The wait below shows the panel settling at
            // HomeLayout::minPanelWidth. The old ratio is restored afterwards, so later screens
            // see the usual layout.
            LayoutRepository::updateLayout({.leftWidthRatio = 0.01});
            home()->relayoutHome();
            QTRY_COMPARE(panel->width(), int(HomeLayout::minPanelWidth));
            check(u"home-projects-narrowest"_s);
            m_faults << headerActionFaults(panel);
            LayoutRepository::updateLayout({.leftWidthRatio = ratio});
            home()->relayoutHome();
        }
        // The same for the history panel, through the sidebar's summary toggle.
        if (!home()->geometry().showsHistoryPanel())
            QTest::mouseClick(home()->sidebar()->summaryToggle()->button(), Qt::LeftButton);
        QTRY_VERIFY(home()->geometry().showsHistoryPanel());
        check(u"home-history"_s);
        {
            // Both side panels beside the browser: open cards and the empty text fit the narrow
            // history panel, wrapping and eliding, with nothing pushed out of its view.
            QVERIFY(home()->geometry().showsProjectsPanel());
            ActionHistoryPanel *history = nullptr;
            openAllCards(&history);
            QVERIFY(history);
            check(u"home-history-cards"_s);
            QTest::mouseClick(history->findChild<QToolButton *>(u"diffChecker"_s), Qt::LeftButton);
            // The diff checker replaces the home page on the navigator.
            QTRY_VERIFY(!home());
            check(u"diff-checker"_s);
            QTest::mouseClick(navigator()->top()->findChild<QToolButton *>(u"diffBack"_s), Qt::LeftButton);
            QTRY_VERIFY(home());
            const double ratio = LayoutRepository::current().rightWidthRatio;
            // 0.05 pushes the history panel to its minimum width too, here beside the open
            // projects panel.
            LayoutRepository::updateLayout({.rightWidthRatio = 0.05});
            home()->relayoutHome();
            QTRY_COMPARE(history->width(), int(HomeLayout::minPanelWidth));
            check(u"home-history-narrowest"_s);
            LayoutRepository::updateLayout({.rightWidthRatio = ratio});
            home()->relayoutHome();
            // A search that matches nothing brings up the empty text, which is checked next. The
            // search and the open cards are then reset.
            history->setHistorySearch(u"no such prompt"_s);
            QTRY_VERIFY(!history->emptyText().isEmpty());
            check(u"home-history-empty"_s);
            history->setHistorySearch(QString());
            history->toggleExpandAll();
        }
        // Closes the history panel again for the pages that follow.
        QTest::mouseClick(home()->sidebar()->summaryToggle()->button(), Qt::LeftButton);
        QTRY_VERIFY(!home()->geometry().showsHistoryPanel());

        auto *backups = home()->findChild<BackupHistoryButton *>();
        QVERIFY(backups);
        backups->openHistoryPage();
        QTRY_VERIFY(topPage<BackupHistoryPage>(navigator()));
        check(u"backup-history"_s);
        auto *search = navigator()->top()->findChild<BackupSearchButton *>();
        QVERIFY(search);
        SearchBackupsDialog *dialog = search->openDialog();
        QVERIFY(dialog);
        QTRY_VERIFY(dialog->isVisible());
        // The dialog is judged as its own window.
        check(u"search-backups"_s, dialog);
        dialog->close();
        QTRY_VERIFY(!dialog->isVisible());
        back();

        auto *tabs = GlobalKeys::state<BrowserTabManager>(GlobalKeys::browserTabs);
        // The backup button sits in the current tab's web view, which exists because the demo chat
        // is open.
        auto *tabBackup = tabs->webViewStateOfTab(tabs->currentTabId())->findChild<TabBackupButton *>();
        QVERIFY(tabBackup);
        QTest::mouseClick(tabBackup->button(), Qt::LeftButton);
        QTRY_VERIFY(topPage<BackupPathsScreen>(navigator()));
        check(u"backup-paths"_s);
        back();

        auto *projects = GlobalKeys::state<ProjectsPanel>(GlobalKeys::projectsPanel);
        QTest::mouseClick(projects->findChild<QToolButton *>(u"editWorkspacesButton"_s), Qt::LeftButton);
        // Whatever page replaces the home counts as the workspaces page, and the same holds for
        // the extension manager below.
        QTRY_VERIFY(navigator()->top() != home());
        check(u"workspaces"_s);
        back();
        QTest::mouseClick(projects->findChild<QToolButton *>(u"extensionManagerButton"_s), Qt::LeftButton);
        QTRY_VERIFY(navigator()->top() != home());
        check(u"extension-manager"_s);
        back();

        QTest::mouseClick(home()->sidebar()->profileButton(), Qt::LeftButton);
        QTRY_VERIFY(topPage<AccountPage>(navigator()));
        check(u"account"_s);
        // Signed out, and in again: the sign-in page in the narrow window.
        QTest::mouseClick(navigator()->top()->findChild<QAbstractButton *>(u"logout"_s), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(topPage<SignInPage>(navigator()), 10000);
        // Waits until the sign-in panel is no longer busy, so the page is judged at rest.
        QTRY_VERIFY_WITH_TIMEOUT(!topPage<SignInPage>(navigator())->panel()->isBusy(), 10000);
        check(u"sign-in"_s);
        signInWithGoogle(navigator());
        QTRY_VERIFY_WITH_TIMEOUT(topPage<AccountPage>(navigator()), 10000);
        QTest::mouseClick(navigator()->top()->findChild<QPushButton *>(u"continueButton"_s), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(home(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!home()->initialising(), kLong);
        check(u"start"_s); // the new home opens on the start page
        // The new home opens on the start page, so the demo chat is opened again for the wide
        // checks.
        openDemoChat();

        // A roomy window at Large: both panels and an opened card show their texts whole.
        m_window->resize(1200, 800);
        // Wide enough for both side panels at Large text.
        QTRY_COMPARE(m_window->size(), QSize(1200, 800));
        QTest::mouseClick(home()->sidebar()->summaryToggle()->button(), Qt::LeftButton);
        QTRY_VERIFY(home()->geometry().showsHistoryPanel());
        ActionHistoryPanel *history = nullptr;
        openAllCards(&history);
        QVERIFY(history);
        check(u"home-wide"_s);
        // At full width, the projects header's actions must still lie within the panel.
        m_faults << headerActionFaults(GlobalKeys::state<ProjectsPanel>(GlobalKeys::projectsPanel));
        m_window->resize(800, 700);
        QTRY_COMPARE(m_window->size(), QSize(800, 700));
        check(u"home-medium"_s);
        QTest::mouseClick(home()->sidebar()->summaryToggle()->button(), Qt::LeftButton);
        QTRY_VERIFY(!home()->geometry().showsHistoryPanel());
        // The faults from every screen and size fail the row in one message.
        if (!m_faults.isEmpty())
            QFAIL(qPrintable(m_faults.join(u"\n"_s)));
    }
};

QTEST_MAIN(TestNarrowScreens)
#include "tst_narrowscreens.moc"
