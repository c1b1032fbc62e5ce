#include "RedirectBrowser.h"
#include "Screenshots.h"
#include "SignInSteps.h"
#include "StandinProcess.h"
#include "TestSupport.h"
#include "ZipEntries.h"
#include "account/SessionStore.h"
#include "account/SignInStatus.h"
#include "account/ui/AccountPage.h"
#include "account/ui/GoogleAccountClient.h"
#include "account/ui/SignInPage.h"
#include "account/ui/SignInPanel.h"
#include "app/Program.h"
#include "app/WebEngineSandbox.h"
#include "apply/ActionHistory.h"
#include "apply/CommandStores.h"
#include "apply/InsertPermission.h"
#include "apply/InsertSettingsStore.h"
#include "apply/ui/ActionHistoryCard.h"
#include "apply/ui/ActionHistoryPanel.h"
#include "apply/ui/AllowedPathSetCard.h"
#include "apply/ui/AllowedPathsEditorDialog.h"
#include "apply/ui/InsertPermissionButton.h"
#include "apply/ui/InsertSettingsDialog.h"
#include "backup/BackupPathStore.h"
#include "backup/BackupStore.h"
#include "backup/ui/BackupPathEditorDialog.h"
#include "backup/ui/BackupPathTile.h"
#include "backup/ui/BackupPathsScreen.h"
#include "backup/ui/TabBackupButton.h"
#include "browser/DefaultUrlStore.h"
#include "browser/PageScriptInjector.h"
#include "browser/PinnedTabsStore.h"
#include "browser/ui/AiPlatformTile.h"
#include "browser/ui/BrowserTabManager.h"
#include "browser/ui/PageBridge.h"
#include "browser/ui/StartPage.h"
#include "browser/ui/TabHeader.h"
#include "browser/ui/TabStrip.h"
#include "browser/ui/WebViewPage.h"
#include "common/AppConfig.h"
#include "send/ShortcutKeySettingsStore.h"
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
#include "workspace/ProjectTreeModel.h"
#include "workspace/ui/ProjectFileTree.h"
#include "workspace/ui/ProjectTreeDelegate.h"
#include "workspace/ui/ProjectsPanel.h"

#include <QComboBox>
#include <QDirIterator>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QPushButton>
#include <QThreadPool>
#include <QToolButton>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
// Used for page loads, script injection, file writes and backups; shorter waits elsewhere use 10
// s.
constexpr int kLong = 60000; // page loads and answers on a slow, busy machine

// Returns null when there is no top page or it is not a T, so callers can use it directly as a
// wait condition.
template <typename T> T *topPage(Navigator *navigator)
{
    return qobject_cast<T *>(navigator->top());
}

// For helpers, which cannot use QTRY_*.
bool waitFor(const std::function<bool()> &condition, int ms = 10000)
{
    QDeadlineTimer deadline(ms);
    // Events are processed in slices of up to 50 ms, so the condition is checked again at least
    // that often until the deadline.
    while (!condition() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    // Evaluated once more rather than remembered, so a condition that turns true just as the
    // deadline passes still counts.
    return condition();
}

// The one file dialog the program has just opened, answered as a user would: the path typed
// into its name field, then accepted.
bool pickInFileDialog(const QString &path)
{
    QFileDialog *dialog = nullptr;
    // Scans every top-level widget on each round; if several file dialogs are visible, the last
    // one found is used.
    waitFor([&dialog] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (auto *d = qobject_cast<QFileDialog *>(w); d && d->isVisible())
                dialog = d;
        }
        return dialog != nullptr;
    });
    if (!dialog)
        return false;
    // fileNameEdit is the name field of Qt's own dialog, which initTestCase forces with
    // AA_DontUseNativeDialogs; without it no such child exists and false is returned.
    auto *name = dialog->findChild<QLineEdit *>(u"fileNameEdit"_s);
    if (!name)
        return false;
    name->setText(path);
    // Return in the name field accepts the typed path, as pressing the accept button would.
    QTest::keyClick(name, Qt::Key_Return);
    return true;
}

QList<QString> zipsUnder(const QString &folder)
{
    QList<QString> zips;
    // Subfolders are searched too, so a zip stored in any nested folder counts. The order follows
    // the iterator, so callers compare counts or remove known entries rather than rely on order.
    QDirIterator it(folder, {u"*.zip"_s}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        zips.append(it.next());
    return zips;
}

} // namespace

// The whole road as a user walks it, against the stand-in service: first run, sign-in, a project,
// the demo chat in a tab with a backup option and an allowed-path set bound to it, a file sent
// from the tree, the scripted answer written and backed up first, Undo, and a restart.
class TestWholeRoad : public QObject
{
    Q_OBJECT

public:
    // Before the web engine starts, as the program does: for root, the page sandbox goes off here
    // and nowhere else (the harness leaves it alone for this test).
    static void initMain() { WebEngineSandbox::prepare(); }

private:
    QProcess m_standin;
    RedirectBrowser m_browser;
    QTemporaryDir m_projectDir;
    QString m_project, m_sentFile, m_newFile, m_chatUrl;
    // The first content of app.py: each backup zip's entry must equal these bytes, and Undo must
    // bring them back.
    const QByteArray m_original = "def greet():\n    return 'hello'\n";
    // Has no trailing line break; the applied file is expected to gain one, so checks compare
    // against this plus a newline.
    const QString m_updated = u"def greet():\n    return 'hello, world'"_s;
    const QString m_created = u"from app import greet\n\nprint(greet())"_s;
    // Declared before m_window, so on destruction the window goes first; cleanupTestCase and the
    // restart slot also reset the window before the program.
    std::unique_ptr<Program> m_program;
    std::unique_ptr<MainWindow> m_window;
    // Set from the first tab at home and used by every later slot; after the restart, the same id
    // must find the pinned tab again.
    int m_tabId = 0;

    Navigator *navigator() const { return m_window->root()->navigator(); }
    // Null until the home page has registered its tab manager under GlobalKeys::browserTabs, which
    // is why chatPage checks it first.
    BrowserTabManager *tabs() const { return GlobalKeys::state<BrowserTabManager>(GlobalKeys::browserTabs); }
    // Null while the tab has no web view yet, for example while it still shows the start page.
    WebViewPage *chatPage() const { return tabs() ? tabs()->webViewStateOfTab(m_tabId) : nullptr; }

    QVariant evaluateInMainWorld(const QString &script) { return evaluateInMainWorld(script, chatPage()); }
    QVariant evaluateInMainWorld(const QString &script, WebViewPage *page)
    {
        // With no page there is nothing to run, so an invalid QVariant is returned, as after a
        // timeout.
        if (!page)
            return {};
        // Shared, so an answer that comes after the wait gave up lands nowhere harmful.
        auto result = std::make_shared<std::optional<QVariant>>();
        page->page()->runJavaScript(script, [result](const QVariant &v) { *result = v; });
        waitFor([&result] { return result->has_value(); }, kLong);
        // On timeout value_or gives an empty QVariant, so chatBoxText reads an empty string and a
        // surrounding QTRY simply polls again.
        return result->value_or(QVariant());
    }

    // The chat box as the site itself sees it.
    QString chatBoxText() { return evaluateInMainWorld(u"composedText()"_s).toString(); }

    int postToStandin(const QString &path, const QByteArray &json)
    {
        QNetworkAccessManager network;
        QNetworkRequest request(QUrl(AppConfig::value(u"webServiceBaseUrl"_s) + path));
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        std::unique_ptr<QNetworkReply> reply(network.post(request, json));
        QDeadlineTimer deadline(10000);
        while (!reply->isFinished() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        // The status is read even after a timeout; an unfinished reply has none, toInt gives 0,
        // and the caller's comparison with 200 fails.
        return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    }

    void shot(const QString &name)
    {
        // Pending events are processed first, so the image shows the latest layout and repaints.
        QCoreApplication::processEvents();
        Screenshots::save(m_window.get(), name);
    }

    void newWindow()
    {
        // Windows come from the Program, so after the restart this builds the window from the new
        // Program.
        m_window = m_program->createWindow();
        m_window->applyWindowOptions();
        m_window->show();
    }

    // False when the button is missing or stays disabled.
    static bool clickTool(QWidget *parent, const QString &name)
    {
        // QPointer, so a button deleted during the wait reads as null instead of dangling.
        QPointer<QToolButton> button = parent ? parent->findChild<QToolButton *>(name) : nullptr;
        // Stops early if the button disappears; otherwise waits up to 10 s for it to become
        // enabled.
        waitFor([&button] { return !button || button->isEnabled(); });
        if (!button || !button->isEnabled()) {
            qWarning() << "cannot press" << name;
            return false;
        }
        QTest::mouseClick(button, Qt::LeftButton);
        return true;
    }

    // A paths screen's "Add New Path": the editor opened over it gets a title and the project
    // folder through its folder picker, and is saved.
    template <typename Editor> bool addProjectInPathEditor(QWidget *screen, const QString &folderButton)
    {
        // The editor's fields are touched only once it is on top of the navigator.
        if (!clickTool(screen, u"addNewPath"_s) || !waitFor([this] { return topPage<Editor>(navigator()); }))
            return false;
        auto *editor = topPage<Editor>(navigator());
        QTest::keyClicks(editor->titleField(), u"Project"_s);
        // The folder counts only when the editor lists exactly the project folder, so a failed
        // pick or an extra path returns false.
        if (!clickTool(editor, folderButton) || !pickInFileDialog(m_project) ||
            !waitFor([&] { return editor->folders() == QStringList{m_project}; }))
            return false;
        QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
        // Saving pops the editor; success means the screen passed in is on top again.
        return waitFor([&] { return navigator()->top() == screen; });
    }

    void waitForHome()
    {
        // Before later steps touch tabs, home must be on top, finish initialising without an
        // error, and have a tab manager that has stopped loading.
        QTRY_COMPARE_WITH_TIMEOUT(navigator()->top()->objectName(), u"homePage"_s, 10000);
        auto *home = qobject_cast<HomePage *>(navigator()->top());
        QTRY_VERIFY_WITH_TIMEOUT(!home->initialising(), kLong);
        QCOMPARE(home->initError(), QString());
        QTRY_VERIFY_WITH_TIMEOUT(tabs() && !tabs()->isLoading(), kLong);
    }

private slots:
    void initTestCase()
    {
        // The file pickers are Qt's own, so the test can answer them.
        QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
        // startStandinProcess records failures through QTest; returning here leaves the rest of
        // setup undone.
        startStandinProcess(m_standin);
        if (QTest::currentTestFailed())
            return;
        m_chatUrl = AppConfig::value(u"webServiceBaseUrl"_s) + u"/demo/chat"_s;

        QVERIFY(m_projectDir.isValid());
        // Canonical, so it compares equal with the paths the tree and stores report even if the
        // temporary folder's path goes through a symlink.
        m_project = QFileInfo(m_projectDir.path()).canonicalFilePath();
        m_sentFile = m_project + u"/app.py"_s;
        m_newFile = m_project + u"/main.py"_s;
        QVERIFY(TestSupport::writeFile(m_sentFile, m_original));

        // Two start page services lead to the demo chat, so the default service can be switched.
        AppConfig::setOverride(u"claudeStartUrl"_s, m_chatUrl);
        // The second service loads the same page, but its start URL differs by ?second, so its
        // tile can be told apart by URL.
        AppConfig::setOverride(u"geminiStartUrl"_s, m_chatUrl + u"?second"_s);

        // Set before the Program is created; the restart builds a new Program under the same
        // names.
        QApplication::setApplicationName(u"Tavrelune"_s);
        QApplication::setOrganizationName(u"tavrelune"_s);
        m_program = std::make_unique<Program>();
        m_browser.install();
    }

    void cleanupTestCase()
    {
        m_window.reset();
        RedirectBrowser::uninstall();
        m_standin.kill();
        m_standin.waitForFinished();
    }

    void firstRunSignsInAndReachesHome()
    {
        newWindow();
        QSignalSpy loaded(m_window->root(), &RootApp::loaded);
        QVERIFY(loaded.wait(10000));
        // Shared sign-in steps; unlike the new-user test, this slot does not return on their
        // failure, so the wait below fails instead.
        chooseLanguage(navigator(), u"English"_s);
        signInWithGoogle(navigator());

        QTRY_VERIFY_WITH_TIMEOUT(topPage<AccountPage>(navigator()), 10000);
        // Exactly one browser hand-off for the sign-in; the restart slot expects the count still
        // to be 1.
        QCOMPARE(m_browser.opened.size(), 1);
        shot(u"road-01-account"_s);
        QTest::mouseClick(navigator()->top()->findChild<QPushButton *>(u"continueButton"_s), Qt::LeftButton);
        waitForHome();

        // The projects panel and the history panel are opened from the sidebar.
        auto *home = qobject_cast<HomePage *>(navigator()->top());
        // Each panel's button is pressed only when that panel is not shown yet, so the end state
        // is the same however the window started.
        if (!home->geometry().showsProjectsPanel())
            QTest::mouseClick(home->sidebar()->workspaceButton(), Qt::LeftButton);
        QTRY_VERIFY(home->geometry().showsProjectsPanel());
        if (!home->geometry().showsHistoryPanel())
            QTest::mouseClick(home->sidebar()->summaryToggle()->button(), Qt::LeftButton);
        QTRY_VERIFY(home->geometry().showsHistoryPanel());
        shot(u"road-02-home"_s);
    }

    void addProjectFolder()
    {
        auto *panel = GlobalKeys::state<ProjectsPanel>(GlobalKeys::projectsPanel);
        QVERIFY(panel);
        QVERIFY(clickTool(panel, u"addFolderButton"_s));
        QVERIFY(pickInFileDialog(m_project));
        ProjectFileTree *tree = panel->fileTree();
        // The folder row comes first; the file row below needs it expanded.
        QTRY_VERIFY(tree->treeModel()->hasFolderRow(m_project));
        QTRY_VERIFY(tree->isVisible());

        // Open the project's folder row to list its file.
        const QModelIndex root = tree->treeModel()->indexForPath(m_project);
        // A click on the row toggles it, so it is clicked only when it is not already expanded.
        if (!root.data(ProjectTreeModel::ExpandedRole).toBool())
            QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(root).center());
        QTRY_VERIFY_WITH_TIMEOUT(tree->treeModel()->hasFileRow(m_sentFile), 10000);
        shot(u"road-03-project"_s);
    }

    void openDemoChatFromStartPage()
    {
        // The current tab at home becomes the chat tab; its start page is where the URL is typed.
        m_tabId = tabs()->currentTabId();
        QTRY_VERIFY(tabs()->pageOfTab(m_tabId));
        StartPage *start = tabs()->pageOfTab(m_tabId)->findChild<StartPage *>();
        QVERIFY2(start, "the first tab shows the start page");
        QTest::mouseClick(start->searchField(), Qt::LeftButton);
        QTest::keyClicks(start->searchField(), m_chatUrl);
        // Return in the search field navigates this same tab, so chatPage() for m_tabId turns into
        // a web view.
        QTest::keyClick(start->searchField(), Qt::Key_Return);

        QTRY_VERIFY_WITH_TIMEOUT(chatPage(), 10000);
        // The keyboard stays in the tab, on its page, not on whatever followed the start page.
        QVERIFY(chatPage()->view()->isAncestorOf(chatPage()->window()->focusWidget())
                || chatPage()->view() == chatPage()->window()->focusWidget());
        QTRY_COMPARE_WITH_TIMEOUT(chatPage()->currentUrl(), m_chatUrl, kLong);
        // The page script, fetched from the service with the session's token, answers.
        QTRY_VERIFY_WITH_TIMEOUT(PageBridge::of(chatPage())->injector()->injected(), kLong);
        shot(u"road-04-demo-chat"_s);
    }

    void bindBackupOptionToTheTab()
    {
        QVERIFY(chatPage());
        auto *button = chatPage()->findChild<TabBackupButton *>();
        QVERIFY(button);
        // No backup option is bound yet; a default is set only in the last slot.
        QCOMPARE(button->currentOptionId(), std::nullopt);
        QTest::mouseClick(button->button(), Qt::LeftButton);
        QTRY_VERIFY(topPage<BackupPathsScreen>(navigator()));
        auto *screen = topPage<BackupPathsScreen>(navigator());

        QVERIFY(addProjectInPathEditor<BackupPathEditorDialog>(screen, u"addFolder"_s));
        QTRY_VERIFY(screen->findChild<BackupPathTile *>());
        shot(u"road-05-backup-paths"_s);
        // useOption on the tile binds the option to the tab the screen was opened from.
        QVERIFY(clickTool(screen->findChild<BackupPathTile *>(), u"useOption"_s));
        QTRY_VERIFY(button->currentOptionId().has_value());
        // The binding is also read back from the store, the same lookup the restart slot uses.
        const std::optional<BackupPathOption> bound = BackupPathStore::findBackupPathOptionForTab(m_tabId);
        QVERIFY(bound);
        QCOMPARE(bound->allowed_folders, QStringList{m_project});
        QVERIFY(clickTool(screen, u"arrow_back"_s));
        QTRY_COMPARE(navigator()->top()->objectName(), u"homePage"_s);
    }

    void bindAllowedPathSetToTheTab()
    {
        QVERIFY(chatPage());
        auto *button = chatPage()->findChild<InsertPermissionButton *>();
        QVERIFY(button);
        // No allowed-path set is selected yet for this tab.
        QCOMPARE(button->selectedPathId(), std::nullopt);
        QTest::mouseClick(button->button(), Qt::LeftButton);
        QTRY_VERIFY(topPage<InsertSettingsDialog>(navigator()));
        auto *settings = topPage<InsertSettingsDialog>(navigator());

        QVERIFY(addProjectInPathEditor<AllowedPathsEditorDialog>(settings, u"addFolder"_s));
        QTRY_COMPARE(settings->cards().size(), 1);
        // There is a single card; its useToggle selects the set for this tab, which lights the
        // button.
        QVERIFY(clickTool(settings->cards().constFirst(), u"useToggle"_s));
        QTRY_VERIFY(button->isLit());
        // The button's selection must be that card's set, by id.
        QCOMPARE(button->selectedPathId(), settings->cards().constFirst()->set().id);
        shot(u"road-06-insert-settings"_s);
        QVERIFY(clickTool(settings, u"pageBack"_s));
        QTRY_COMPARE(navigator()->top()->objectName(), u"homePage"_s);
    }

    void sendFileFromTheTree()
    {
        ProjectFileTree *tree = GlobalKeys::state<ProjectsPanel>(GlobalKeys::projectsPanel)->fileTree();
        const QModelIndex file = tree->treeModel()->indexForPath(m_sentFile);
        QVERIFY(file.isValid());
        // The icon's point comes from the same delegate layout the view paints with, and hitAt
        // confirms it lands on the file icon before the click.
        const QPoint icon = ProjectTreeDelegate::layoutFor(tree->visualRect(file), file).icon.center();
        QCOMPARE(tree->hitAt(icon), ProjectFileTree::Hit::FileIcon);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, icon);

        // The file goes into the site's chat box as its path in double brackets followed by its
        // content; both are read back through the page's own composedText.
        const QString block = u"[["_s + m_sentFile + u"]] is a file."_s;
        QTRY_VERIFY_WITH_TIMEOUT(chatBoxText().contains(block), kLong);
        QVERIFY(chatBoxText().contains(QString::fromUtf8(m_original)));
        shot(u"road-07-file-sent"_s);
    }

    void theAnswerIsBackedUpAppliedAndRecorded()
    {
        const QString backups = TestSupport::dataPath(u"backups"_s);
        // No backups exist before the answer, so the single zip found below belongs to it.
        QCOMPARE(zipsUnder(backups), QList<QString>());
        const QJsonObject answer{
            {u"text"_s, u"Greets the world, and a script that calls it."_s},
            {u"blocks"_s, QJsonArray{QJsonObject{{u"path"_s, m_sentFile}, {u"content"_s, m_updated}},
                                     QJsonObject{{u"path"_s, m_newFile}, {u"content"_s, m_created}}}}};
        QCOMPARE(postToStandin(u"/demo/scripted-answer"_s, QJsonDocument(answer).toJson()), 200);
        // Clicks the page's own send button from page script, as a user's click would.
        evaluateInMainWorld(u"document.getElementById('send').click()"_s);

        // The backup starts as the assistant starts answering, before anything is written.
        QTRY_COMPARE_WITH_TIMEOUT(zipsUnder(backups).size(), 1, kLong);
        // The page drops the blocks' last line break; the files keep one.
        QTRY_COMPARE_WITH_TIMEOUT(TestSupport::readFile(m_newFile), m_created.toUtf8() + '\n', kLong);
        // Read without waiting, once main.py already matches.
        QCOMPARE(TestSupport::readFile(m_sentFile), m_updated.toUtf8() + '\n');
        // The zip is opened only after every backup has finished.
        QTRY_VERIFY(!m_program->backups().isAnyBackupRunning());
        const QMap<QString, QByteArray> entries = TestSupport::zipEntries(zipsUnder(backups).constFirst());
        // One entry holding the original bytes: only the existing file is backed up, and main.py
        // had nothing to back up.
        QCOMPARE(entries.size(), 1);
        QCOMPARE(entries.constBegin().value(), m_original);

        auto *history = GlobalKeys::state<ActionHistoryPanel>(GlobalKeys::actionHistoryPanel);
        QVERIFY(history);
        // The newest entry opens by itself once it is saved.
        QTRY_VERIFY_WITH_TIMEOUT(history->cards().size() == 1 && history->cards().constFirst()->isExpanded(), 10000);
        const ActionHistoryCard *card = history->cards().constFirst();
        QCOMPARE(card->entry().url, m_chatUrl);
        QVERIFY(card->entry().prompt.contains(m_sentFile));
        QStringList paths;
        for (const CodeBlockInfoPtr &change : card->rows())
            paths.append(change->filePath);
        // Sorted because the order of the rows is not what is tested.
        paths.sort();
        // The parentheses keep the braced list's comma from splitting the macro's arguments.
        QCOMPARE(paths, (QStringList{m_sentFile, m_newFile}));
        // The created file shows in the open project folder, no hotkey needed.
        auto *panel = GlobalKeys::state<ProjectsPanel>(GlobalKeys::projectsPanel);
        QTRY_VERIFY(panel->fileTree()->treeModel()->hasFileRow(m_newFile));
        shot(u"road-08-answer-applied"_s);
    }

    void undoRestoresTheProject()
    {
        auto *history = GlobalKeys::state<ActionHistoryPanel>(GlobalKeys::actionHistoryPanel);
        QCOMPARE(history->cards().size(), 1);
        // undoAll reverts the whole entry: main.py is deleted and app.py gets its original bytes
        // back, while the history card itself stays.
        QVERIFY(clickTool(history->cards().constFirst(), u"undoAll"_s));
        QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(m_newFile), 10000);
        auto *panel = GlobalKeys::state<ProjectsPanel>(GlobalKeys::projectsPanel);
        QTRY_VERIFY(!panel->fileTree()->treeModel()->hasFileRow(m_newFile));
        QTRY_COMPARE_WITH_TIMEOUT(TestSupport::readFile(m_sentFile), m_original, 10000);
        QTRY_COMPARE(history->cards().size(), 1);
        shot(u"road-09-undone"_s);
    }

    void pinTheChatTab()
    {
        TabHeader *header = tabs()->tabStrip()->header(m_tabId);
        QVERIFY(header);
        // The menu is opened at the header's centre from code. The fourth action must read Pin, so
        // a reordered menu fails here instead of clicking some other action.
        QMenu *menu = header->showTabContextMenu(header->mapToGlobal(header->rect().center()));
        QVERIFY(menu);
        QTRY_VERIFY(menu->isVisible());
        QAction *pin = menu->actions().value(3);
        QVERIFY(pin);
        QCOMPARE(pin->text(), u"Pin"_s);
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(pin).center());
        // Being pinned is what brings the tab back after the restart under the same id.
        QTRY_VERIFY(PinnedTabsStore::isPinnedTab(m_tabId));
    }

    void restartKeepsWorkspaceTabsHistoryAndSignIn()
    {
        m_window.reset();
        // The program never outlives its event loop, so nothing the first run started reports
        // after its services are gone. Here the loop goes on into the second run: what the first
        // still has in flight (a write's report to the window's services, a widget going) ends
        // first, while those services are there.
        QThreadPool *pool = QThreadPool::globalInstance();
        // Repeated because sending the posted events and deletions can start new pool work; the
        // loop ends only when no thread is active after both have been sent.
        do {
            QTRY_VERIFY_WITH_TIMEOUT(pool->activeThreadCount() == 0, kLong);
            QCoreApplication::sendPostedEvents();
            // Sent by type, so objects queued with deleteLater are destroyed now rather than on
            // some later turn of the loop.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        } while (pool->activeThreadCount() > 0);
        // A new run: only what was stored remains.
        m_program.reset();
        // Each store's in-memory copy is dropped, so the new Program must load from disk; a store
        // left out would carry first-run state into the checks below.
        currentSession().resetForTesting();
        GoogleAccountClient::resetForTesting();
        UserPreferences::resetToDefaults();
        ActionHistory::resetForTesting();
        InsertSettingsStore::resetForTesting();
        InsertPermission::resetForTesting();
        BackupPathStore::resetForTesting();
        PinnedTabsStore::resetForTesting();
        DefaultUrlStore::resetForTesting();
        CommandStores::resetForTesting();
        ShortcutKeySettingsStore::resetForTesting();
        // Created only after the resets, so it starts from stored data alone.
        m_program = std::make_unique<Program>();

        newWindow();
        QSignalSpy loaded(m_window->root(), &RootApp::loaded);
        QVERIFY(loaded.wait(10000));
        QTRY_VERIFY_WITH_TIMEOUT(topPage<AccountPage>(navigator()), 10000);
        QCOMPARE(m_browser.opened.size(), 1); // signed in again without the browser
        // The session itself is restored, not just the page shown.
        QVERIFY(isSignedIn());
        QTest::mouseClick(navigator()->top()->findChild<QPushButton *>(u"continueButton"_s), Qt::LeftButton);
        waitForHome();

        auto *panel = GlobalKeys::state<ProjectsPanel>(GlobalKeys::projectsPanel);
        // The project folder comes back from storage without being added again.
        QTRY_VERIFY(panel->fileTree()->treeModel()->hasFolderRow(m_project));

        // Looks the tab up by its old id; the bindings checked below are keyed by that id.
        const auto pinned = std::find_if(tabs()->tabs().cbegin(), tabs()->tabs().cend(),
                                         [this](const BrowserTab &tab) { return tab.id == m_tabId; });
        QVERIFY2(pinned != tabs()->tabs().cend(), "the pinned tab is open again");
        QTRY_VERIFY_WITH_TIMEOUT(chatPage(), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(chatPage()->currentUrl(), m_chatUrl, kLong);
        QTRY_VERIFY_WITH_TIMEOUT(PageBridge::of(chatPage())->injector()->injected(), kLong);
        // The pinned tab comes back with its backup option and its allowed-path set, lit.
        QVERIFY(chatPage()->findChild<TabBackupButton *>()->currentOptionId().has_value());
        QCOMPARE(BackupPathStore::findBackupPathOptionForTab(m_tabId)->allowed_folders, QStringList{m_project});
        QVERIFY(chatPage()->findChild<InsertPermissionButton *>()->isLit());
        // The set is looked up in the store by the tab id and must be the one the button shows.
        const AllowedPathSet *set = InsertSettingsStore::insertSettings()->allowedPathSetForBrowser(m_tabId);
        QVERIFY(set);
        QCOMPARE(chatPage()->findChild<InsertPermissionButton *>()->selectedPathId(), set->id);

        auto *history = GlobalKeys::state<ActionHistoryPanel>(GlobalKeys::actionHistoryPanel);
        // One history entry with both changes, read back from storage, even though Undo ran before
        // the restart.
        QTRY_COMPARE_WITH_TIMEOUT(history->cards().size(), 1, 10000);
        QCOMPARE(history->cards().constFirst()->entry().url, m_chatUrl);
        QCOMPARE(history->cards().constFirst()->rows().size(), 2);
        shot(u"road-10-restarted"_s);
    }

    // From the settings page, with the chat tab open: Arabic turns the whole window right to left
    // and "Light Blue" the light mode, at once; the tab's page is not loaded again.
    void settingsChangeLanguageAndThemeLive()
    {
        auto *home = qobject_cast<HomePage *>(navigator()->top());
        QVERIFY(home);
        QTRY_VERIFY(chatPage());
        WebViewPage *chat = chatPage();
        // Counts load starts on the chat page across the whole slot; a count of 0 at the end means
        // language and theme changed without reloading it.
        QSignalSpy loads(chat->page(), &QWebEnginePage::loadStarted);
        ProjectFileTree *tree = GlobalKeys::state<ProjectsPanel>(GlobalKeys::projectsPanel)->fileTree();
        const QModelIndex root = tree->treeModel()->indexForPath(m_project);
        // Remembered, so the check after the change can show that the tree's expanded state
        // survived the relayout.
        const bool expanded = root.data(ProjectTreeModel::ExpandedRole).toBool();

        QVERIFY(clickTool(home->sidebar(), u"settings"_s));
        QTRY_VERIFY(topPage<SettingsPage>(navigator()));
        auto *settings = topPage<SettingsPage>(navigator());
        // activated is emitted directly instead of opening the popups; the checks that follow do
        // not wait, so the change must apply at once.
        settings->findChild<QComboBox *>(u"languageChoice"_s)->activated(5);
        settings->findChild<QComboBox *>(u"themeChoice"_s)->activated(8);
        QCOMPARE(QGuiApplication::layoutDirection(), Qt::RightToLeft);
        QCOMPARE(UserPreferences::themeMode, ThemeMode::light);
        // The button already on screen must show its translated text, not only widgets built
        // later.
        QCOMPARE(settings->findChild<QPushButton *>(u"clearCookies"_s)->text(), u"مسح الكل"_s);
        shot(u"road-11-settings-ar"_s);

        QVERIFY(clickTool(settings, u"arrow_back"_s));
        QTRY_COMPARE(navigator()->top(), static_cast<QWidget *>(home));
        QCOMPARE(home->layoutDirection(), Qt::RightToLeft);
        // The same page object at the same URL: the tab was not rebuilt by the language change.
        QCOMPARE(chatPage(), chat);
        QCOMPARE(chat->currentUrl(), m_chatUrl);
        QCOMPARE(tree->treeModel()->indexForPath(m_project).data(ProjectTreeModel::ExpandedRole).toBool(), expanded);
        shot(u"road-12-home-ar"_s);

        auto *button = chat->findChild<TabBackupButton *>();
        QTest::mouseClick(button->button(), Qt::LeftButton);
        QTRY_VERIFY(topPage<BackupPathsScreen>(navigator()));
        shot(u"road-13-backup-paths-ar"_s);
        QVERIFY(clickTool(navigator()->top(), u"arrow_back"_s));
        QTRY_COMPARE(navigator()->top(), static_cast<QWidget *>(home));

        // The account page is also checked in the new language, still without reloading the chat.
        QVERIFY(clickTool(home->sidebar(), u"person_outline"_s));
        QTRY_VERIFY(topPage<AccountPage>(navigator()));
        shot(u"road-14-account-ar"_s);
        QCOMPARE(loads.count(), 0);
    }

    // The chat tab's option and set become every new tab's defaults; the start page's default
    // service is switched away and back, each time rebuilding the spare tab under the same id; the
    // next "+" tab is backed up before its answer changes the file.
    void aNewTabAfterTheDefaultServiceSwitchedIsBackedUpFirst()
    {
        // Back from the account page the last step left open.
        while (!qobject_cast<HomePage *>(navigator()->top()) && navigator()->top())
            navigator()->pop();
        // The loop above stops at home, or at an empty navigator, which this check catches.
        auto *home = qobject_cast<HomePage *>(navigator()->top());
        QVERIFY(home);
        QTest::mouseClick(chatPage()->findChild<TabBackupButton *>()->button(), Qt::LeftButton);
        QTRY_VERIFY(topPage<BackupPathsScreen>(navigator()));
        // defaultOption records the option as the store's default, which is checked there before
        // leaving the screen.
        QVERIFY(clickTool(navigator()->top()->findChild<BackupPathTile *>(), u"defaultOption"_s));
        QTRY_VERIFY(BackupPathStore::backupPathSettings()->defaultOptionId.has_value());
        QVERIFY(clickTool(navigator()->top(), u"arrow_back"_s));
        QTRY_COMPARE(navigator()->top(), static_cast<QWidget *>(home));
        QTest::mouseClick(chatPage()->findChild<InsertPermissionButton *>()->button(), Qt::LeftButton);
        QTRY_VERIFY(topPage<InsertSettingsDialog>(navigator()));
        auto *insertSettings = topPage<InsertSettingsDialog>(navigator());
        // defaultToggle makes the set the default; the store is checked before going back.
        QVERIFY(clickTool(insertSettings->cards().constFirst(), u"defaultToggle"_s));
        QTRY_VERIFY(InsertSettingsStore::insertSettings()->defaultAllowedPathId.has_value());
        QVERIFY(clickTool(insertSettings, u"pageBack"_s));
        QTRY_COMPARE(navigator()->top(), static_cast<QWidget *>(home));

        // Opens a start page tab, whose page holds the service tiles.
        tabs()->model()->openStartPageTab();
        QTRY_VERIFY(tabs()->pageOfTab(tabs()->currentTabId()) &&
                    tabs()->pageOfTab(tabs()->currentTabId())->findChild<StartPage *>());
        StartPage *start = tabs()->pageOfTab(tabs()->currentTabId())->findChild<StartPage *>();
        // Tiles are matched by their start URL, which is why the second service's URL carries
        // ?second.
        const auto tileFor = [start](const QString &url) -> AiPlatformTile * {
            for (AiPlatformTile *tile : start->findChildren<AiPlatformTile *>()) {
                if (tile->platform().startUrl == url)
                    return tile;
            }
            return nullptr;
        };
        // Picks the first service, then the second, then the first again. After each pick, the
        // store's default URL must match and a spare tab with a page must exist.
        for (const QString &url : QStringList{m_chatUrl, m_chatUrl + u"?second"_s, m_chatUrl}) {
            QVERIFY(tileFor(url));
            QTest::mouseClick(tileFor(url)->nameButton(), Qt::LeftButton);
            QCOMPARE(DefaultUrlStore::userDefaultUrl(), std::optional<QString>(url));
            // The replaced spare's page goes once the event loop turns.
            QTRY_VERIFY(tabs()->model()->spareTab() && tabs()->pageOfTab(tabs()->model()->spareTab()->id));
            // Lets the event loop run a while, so the next click comes after the replaced spare
            // has gone.
            QTest::qWait(200);
        }

        // The spare's id is the one the "+" tab must get, which the next check confirms.
        const int newTab = tabs()->model()->spareTab()->id;
        QVERIFY(clickTool(tabs()->tabStrip(), u"add"_s));
        QTRY_COMPARE(tabs()->currentTabId(), newTab);
        WebViewPage *page = tabs()->webViewStateOfTab(newTab);
        QVERIFY(page);
        QTRY_COMPARE_WITH_TIMEOUT(page->currentUrl(), m_chatUrl, kLong);
        QTRY_VERIFY_WITH_TIMEOUT(PageBridge::of(page)->injector()->injected(), kLong);
        // Bound through the defaults set above, not by any click in this tab.
        QVERIFY(page->findChild<TabBackupButton *>()->currentOptionId().has_value());
        QVERIFY(page->findChild<InsertPermissionButton *>()->isLit());
        QVERIFY2(BackupPathStore::findBackupPathOptionForTab(newTab), "the new tab is bound to the default option");

        const QString backups = TestSupport::dataPath(u"backups"_s);
        // The zips already present, so the new one can be told apart by removing these.
        const QList<QString> before = zipsUnder(backups);
        // After Undo, app.py holds its original bytes again, so the new backup must contain those.
        QCOMPARE(TestSupport::readFile(m_sentFile), m_original);
        const QString changed = u"def greet():\n    return 'hello again'"_s;
        const QJsonObject answer{
            {u"text"_s, u"Greets again."_s},
            {u"blocks"_s, QJsonArray{QJsonObject{{u"path"_s, m_sentFile}, {u"content"_s, changed}}}}};
        QCOMPARE(postToStandin(u"/demo/scripted-answer"_s, QJsonDocument(answer).toJson()), 200);
        // Runs in the new tab's page, not the chat tab's: the prompt is filled in and sent there.
        evaluateInMainWorld(u"document.getElementById('prompt').value = 'Greet again.';"
                            "document.getElementById('send').click()"_s,
                            page);

        QTRY_COMPARE_WITH_TIMEOUT(TestSupport::readFile(m_sentFile), changed.toUtf8() + '\n', kLong);
        QTRY_VERIFY(!m_program->backups().isAnyBackupRunning());
        QList<QString> added = zipsUnder(backups);
        // removeOne drops each earlier zip once, leaving only those made for this answer.
        for (const QString &zip : before)
            added.removeOne(zip);
        QCOMPARE(added.size(), 1);
        const QMap<QString, QByteArray> entries = TestSupport::zipEntries(added.constFirst());
        QCOMPARE(entries.size(), 1);
        // The backup holds the file as it was before this answer changed it.
        QCOMPARE(entries.constBegin().value(), m_original);
    }
};

QTEST_MAIN(TestWholeRoad)
#include "tst_wholeroad.moc"
