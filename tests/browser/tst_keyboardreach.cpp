#include "../applyui/ApplyUiTestSupport.h"
#include "Screenshots.h"
#include "StandInPages.h"
#include "TestSupport.h"
#include "apply/ActionHistory.h"
#include "apply/ApplyUi.h"
#include "apply/InsertPermission.h"
#include "apply/InsertSettingsStore.h"
#include "apply/ui/ActionHistoryCard.h"
#include "apply/ui/ActionHistoryPanel.h"
#include "apply/ui/InsertPermissionButton.h"
#include "apply/ui/InsertSettingsDialog.h"
#include "backup/BackupPathStore.h"
#include "backup/ui/BackupDialog.h"
#include "backup/ui/BackupPathsScreen.h"
#include "backup/ui/DeleteBackupHistoryDialog.h"
#include "browser/AiPlatforms.h"
#include "browser/FavouritesStore.h"
#include "browser/PinnedTabsStore.h"
#include "browser/ui/AiPlatformTile.h"
#include "browser/ui/BrowserTabManager.h"
#include "browser/ui/ContainedDialogsPage.h"
#include "browser/ui/PageDialogSheet.h"
#include "browser/ui/StartPage.h"
#include "browser/ui/TabHeader.h"
#include "browser/ui/TabStrip.h"
#include "browser/ui/UrlEntryDialog.h"
#include "browser/ui/UrlTextController.h"
#include "common/JsonFile.h"
#include "send/SendActions.h"
#include "shell/LayoutRepository.h"
#include "shell/ui/EnterKey.h"
#include "shell/ui/FocusRing.h"
#include "shell/ui/HomePage.h"
#include "shell/ui/HomeSidebar.h"
#include "shell/ui/LazyCardColumn.h"
#include "shell/ui/Navigator.h"
#include "shell/ui/PathPickers.h"
#include "shell/ui/UiKit.h"
#include "workspace/DriveWatcher.h"
#include "workspace/ProjectTreeModel.h"
#include "workspace/ProjectsPanelState.h"
#include "workspace/WorkspaceStore.h"
#include "workspace/ui/ProjectFileTree.h"
#include "workspace/ui/ProjectsPanel.h"

#include <QContextMenuEvent>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWebEngineProfile>
#include <QtTest>
#include <memory>

using namespace TestSupport;

namespace {
QWidget *fakePage(const BrowserTab &tab, BrowserTabManager *)
{
    return new QLabel(tab.initialUrl);
}

// A body of buttons named by `names`, as a screen's rebuild makes it.
QWidget *buttons(const QStringList &names)
{
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    for (const QString &name : names) {
        auto *button = new QPushButton(name, body);
        button->setObjectName(name);
        button->setFocusPolicy(Qt::StrongFocus);
        column->addWidget(button);
    }
    return body;
}

bool activate(QWidget *window)
{
    window->show();
    window->activateWindow();
    return QTest::qWaitForWindowActive(window);
}

// Workspaces of these labels, the first in use, each with these projects.
void writeWorkspaces(const QStringList &labels, const QStringList &projects = {})
{
    OrderedJson list = OrderedJson::array();
    for (int i = 0; i < labels.size(); ++i) {
        Workspace w;
        w.datetimeID = QStringLiteral("2024-01-0%1T00:00:00.000").arg(i + 1);
        w.userCurrentlyUsingThisOne = i == 0;
        w.label = labels.at(i);
        w.importedProjectFolderPaths = projects;
        list.push_back(w.toJson());
    }
    OrderedJson top = OrderedJson::object();
    top["workspaces"] = list;
    QVERIFY(writeFile(dataPath(QStringLiteral("workspaces.json")), JsonFile::dump(top)));
}

// The home's areas, each a button or two; more can be made later, as a rebuilt part is.
struct RegionPages : StandInPages
{
    static QWidget *area(const QString &name, QWidget *parent)
    {
        QWidget *panel = tintedPanel(name, parent);
        auto *column = new QVBoxLayout(panel);
        auto *button = new QPushButton(name, panel);
        button->setObjectName(name);
        column->addWidget(button);
        return panel;
    }
    QWidget *createProjectsPanel(QWidget *parent) override { return area(QStringLiteral("projects"), parent); }
    QWidget *createHistoryPanel(QWidget *parent) override { return area(QStringLiteral("history"), parent); }
    QWidget *createBrowserArea(QWidget *parent) override { return area(QStringLiteral("browser"), parent); }
};

// A home stand-in: a first button, as the sidebar's, then the projects panel.
struct PanelWindow
{
    QWidget window;
    Navigator *navigator = new Navigator;
    QWidget *home = new QWidget;
    QPushButton *first = new QPushButton(QStringLiteral("First"), home);
    SendActions send;
    DriveWatcher watcher{send};
    ProjectsPanel *panel;
    explicit PanelWindow(PathPickers pickers = {})
    {
        auto *column = new QVBoxLayout(&window);
        column->addWidget(navigator);
        auto *homeColumn = new QVBoxLayout(home);
        homeColumn->addWidget(first);
        panel = new ProjectsPanel(watcher, send, std::move(pickers), 320, 500, home);
        homeColumn->addWidget(panel, 1);
        navigator->push(home);
        GlobalKeys::set(GlobalKeys::navigator, navigator);
        window.resize(700, 600);
    }
};
} // namespace

// What a user who does not use the mouse reaches: tabs, the start page's tiles, the address
// overlay, and focus that stays where it was through a rebuild.
class TestKeyboardReach : public QObject
{
    Q_OBJECT

    FavouritesStore m_favourites;

private slots:
    void initTestCase()
    {
        FocusRing::install(qApp);
        EnterKey::install(qApp);
    }

    void tabsSwitchAndSelectByKeys()
    {
        clearDataFolder();
        PinnedTabsStore::resetForTesting();
        writeFile(dataPath(QStringLiteral("pinned_tabs.json")),
                  "{\"pinnedTabs\":[{\"id\":5,\"url\":\"https://t5.test/\",\"label\":\"\",\"pinned\":true}]}");
        BrowserTabManager manager(BrowserAreaServices{m_favourites}, nullptr, fakePage);
        manager.resize(900, 600);
        QVERIFY(activate(&manager));
        BrowserTabModel *model = manager.model();
        QTRY_VERIFY(!model->isLoading());
        model->openNewTab(); // after the pinned tab and the one a start opens
        QTRY_COMPARE(manager.tabStrip()->headers().size(), 3);
        const QList<int> ids = model->tabIds();
        QTRY_COMPARE(model->currentTabId(), ids.at(2));

        const auto press = [&](QKeyCombination key, int expected) {
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &manager, key.key(),
                            key.keyboardModifiers());
            QTRY_COMPARE(model->currentTabId(), ids.at(expected));
        };
        press(Qt::CTRL | Qt::Key_Tab, 0); // wraps
        press(Qt::CTRL | Qt::Key_PageDown, 1);
        press(Qt::CTRL | Qt::Key_PageUp, 0);
        press(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab, 2);

        // The pinned tab has no close button, yet is a stop with a name and a tab's role.
        TabHeader *pinned = manager.tabStrip()->header(ids.at(0));
        QVERIFY(!pinned->hasCloseButton());
        pinned->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), pinned);
        QAccessibleInterface *tab = QAccessible::queryAccessibleInterface(pinned);
        QCOMPARE(tab->role(), QAccessible::PageTab);
        QVERIFY(!tab->text(QAccessible::Name).isEmpty());
        QVERIFY(!tab->state().selected);
        QTest::keyClick(pinned, Qt::Key_Return);
        QTRY_COMPARE(model->currentTabId(), ids.at(0));
        QVERIFY(tab->state().selected);

        // Arrows move among the headers; Space selects; the ring shows where focus went.
        QTest::keyClick(pinned, Qt::Key_Right);
        TabHeader *second = manager.tabStrip()->header(ids.at(1));
        QTRY_COMPARE(QApplication::focusWidget(), second);
        QCOMPARE(FocusRing::target(), second);
        QTest::keyClick(second, Qt::Key_Space);
        QTRY_COMPARE(model->currentTabId(), ids.at(1));
        QTest::keyClick(second, Qt::Key_End);
        QTRY_COMPARE(QApplication::focusWidget(), manager.tabStrip()->header(ids.at(2)));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Home);
        QTRY_COMPARE(QApplication::focusWidget(), pinned);

        // The Menu key opens the tab's menu below its header.
        QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, QPoint(5, 5));
        QCoreApplication::sendEvent(pinned, &menuKey);
        QMenu *menu = pinned->findChild<QMenu *>(QStringLiteral("tabMenu"));
        QTRY_VERIFY(menu && menu->isVisible());
        menu->close();

        // Closing the focused tab hands focus to the tab now in its place.
        second->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), second);
        model->closeTab(ids.at(1));
        QTRY_COMPARE(QApplication::focusWidget(), manager.tabStrip()->header(ids.at(2)));
    }

    void aTileOpensItsSiteWithEnterOrSpace()
    {
        AiPlatforms::load();
        StartPage page(1, m_favourites, nullptr, nullptr);
        page.resize(1000, 700);
        QVERIFY(activate(&page));
        QVERIFY(!page.tiles().isEmpty());
        AiPlatformTile *tile = page.tiles().constFirst();
        QSignalSpy opened(tile, &AiPlatformTile::openRequested);
        QSignalSpy defaulted(tile, &AiPlatformTile::defaultToggled);
        tile->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), tile);
        QTest::keyClick(tile, Qt::Key_Return);
        QTest::keyClick(tile, Qt::Key_Space);
        QCOMPARE(opened.size(), 2);
        QCOMPARE(defaulted.size(), 0);
        // Setting the default stays the name's own control, which reports it as checked.
        QTest::keyClick(tile, Qt::Key_Tab);
        QTRY_COMPARE(QApplication::focusWidget(), tile->nameButton());
        QTest::keyClick(tile->nameButton(), Qt::Key_Return);
        QCOMPARE(defaulted.size(), 1);
        QCOMPARE(opened.size(), 2);
        QVERIFY(tile->nameButton()->isCheckable());
    }

    void theAddressOverlayKeepsTabInsideAndGivesFocusBack()
    {
        QWidget window;
        auto *column = new QVBoxLayout(&window);
        auto *before = new QLineEdit(&window);
        auto *behind = new QPushButton(QStringLiteral("Behind"), &window);
        column->addWidget(before);
        column->addWidget(behind);
        window.resize(800, 500);
        QVERIFY(activate(&window));
        before->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), before);

        UrlTextController text;
        const QString current = QStringLiteral("https://chat.test/prompts/new_chat");
        text.setText(current);
        QString submitted;
        auto *overlay = new UrlEntryDialog(&window, &text, [&submitted](const QString &t) { submitted = t; });
        QPointer<UrlEntryDialog> guard(overlay);
        overlay->open();
        QTRY_COMPARE(QApplication::focusWidget(), overlay->field());
        // The current address is selected: what is typed replaces it.
        QCOMPARE(overlay->field()->selectedText(), current);
        QTest::keyClicks(overlay->field(), QStringLiteral("other.test"));
        QCOMPARE(overlay->field()->text(), QStringLiteral("other.test"));
        QCOMPARE(UrlEntryDialog::shownOver(&window), overlay);
        QCOMPARE(QAccessible::queryAccessibleInterface(overlay)->role(), QAccessible::Dialog);
        QVERIFY(!overlay->field()->accessibleName().isEmpty());
        for (Qt::Key key : {Qt::Key_Tab, Qt::Key_Backtab, Qt::Key_Tab}) {
            QTest::keyClick(QApplication::focusWidget(), key);
            QCOMPARE(QApplication::focusWidget(), overlay->field());
        }
        // Escape closes it from anywhere in the window, and focus goes back where it was.
        overlay->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(overlay, Qt::Key_Escape);
        QTRY_VERIFY(!guard);
        QTRY_COMPARE(QApplication::focusWidget(), before);
        QCOMPARE(UrlEntryDialog::shownOver(&window), nullptr);
        QVERIFY(submitted.isEmpty());
    }

    void aHistoryCardOpensAndClosesFromItsHeader()
    {
        using namespace ApplyUiTestSupport;
        ActionHistory::actionBlocksHistory() = {entry(
            QStringLiteral("p"), at(QDateTime(QDate(2024, 5, 9), QTime(12, 0))), {change(QStringLiteral("/w/a"))})};
        ApplyUi ui;
        SendActions send;
        ActionHistoryPanel panel({ui, send, {}});
        panel.resize(500, 600);
        QVERIFY(activate(&panel));
        ActionHistoryCard *card = panel.cards().constFirst();
        auto *header = card->findChild<QAbstractButton *>(QStringLiteral("entryTime"));
        QVERIFY(header && (header->focusPolicy() & Qt::TabFocus));
        const bool open = card->isExpanded();
        header->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), header);
        QTest::keyClick(header, Qt::Key_Space);
        QTRY_COMPARE(card->isExpanded(), !open);
        QTest::keyClick(header, Qt::Key_Return);
        QTRY_COMPARE(card->isExpanded(), open);
        ActionHistory::actionBlocksHistory().clear();
    }

    // A card is made again after its action, or the whole list after a new language: focus goes
    // to the same control of the new card, or the one in its place, or the nearest card's header.
    void focusStaysOnTheHistoryCardThroughItsRemaking()
    {
        using namespace ApplyUiTestSupport;
        QTemporaryDir dir;
        auto workspace = std::make_shared<Workspace>();
        workspace->userCurrentlyUsingThisOne = true;
        workspace->importedProjectFolderPaths = {dir.path()};
        WorkspaceStore::userWorkspaces() = {workspace};
        const QString path = dir.filePath(QStringLiteral("a.txt"));
        QVERIFY(writeFile(path, "new"));
        QList<ActionBlock> &history = ActionHistory::actionBlocksHistory();
        history = {entry(QStringLiteral("older"), at(QDateTime(QDate(2024, 5, 8), QTime(12, 0))),
                         {change(QStringLiteral("/w/b"))}),
                   entry(QStringLiteral("newer"), at(QDateTime(QDate(2024, 5, 9), QTime(12, 0))), {change(path)})};
        ApplyUi ui;
        SendActions send;
        ActionHistoryPanel panel({ui, send, {}});
        panel.resize(500, 600);
        QVERIFY(activate(&panel));
        QTRY_COMPARE(panel.cards().size(), 2);
        const auto cardFor = [&panel](const QString &prompt) -> ActionHistoryCard * {
            for (ActionHistoryCard *card : panel.cards()) {
                if (card->entry().prompt == prompt)
                    return card;
            }
            return nullptr;
        };
        const auto focusedIn = [](QWidget *card) {
            QWidget *focus = QApplication::focusWidget();
            return card && focus && card->isAncestorOf(focus) ? focus->objectName() : QString();
        };

        // Undo All: Save All takes its place, and has the focus.
        QPointer<ActionHistoryCard> card = cardFor(QStringLiteral("newer"));
        auto *undoAll = card->findChild<QAbstractButton *>(QStringLiteral("undoAll"));
        undoAll->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), undoAll);
        QTest::keyClick(undoAll, Qt::Key_Space);
        QTRY_COMPARE(focusedIn(cardFor(QStringLiteral("newer"))), QStringLiteral("saveAll"));

        // A whole new list keeps focus on the same control of the same entry.
        auto *header = cardFor(QStringLiteral("older"))->findChild<QAbstractButton *>(QStringLiteral("entryTime"));
        header->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), header);
        card = cardFor(QStringLiteral("older"));
        panel.rebuild();
        QTRY_VERIFY(!card);
        QTRY_COMPARE(focusedIn(cardFor(QStringLiteral("older"))), QStringLiteral("entryTime"));

        // The focused card's entry is gone: the card now in its place gets focus on its header,
        // never on the same action of another entry.
        auto *saveAll = cardFor(QStringLiteral("newer"))->findChild<QAbstractButton *>(QStringLiteral("saveAll"));
        saveAll->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), saveAll);
        history.removeLast();
        panel.refresh();
        QTRY_COMPARE(panel.cards().size(), 1);
        QTRY_COMPARE(focusedIn(cardFor(QStringLiteral("older"))), QStringLiteral("entryTime"));

        history.clear();
        WorkspaceStore::userWorkspaces().clear();
    }

    void thePageSheetGivesTheKeysBackWhenItCloses()
    {
        QWidget window;
        auto *column = new QVBoxLayout(&window);
        auto *before = new QLineEdit(&window);
        auto *area = new QWidget(&window);
        auto *areaColumn = new QVBoxLayout(area);
        auto *view = new QPushButton(QStringLiteral("View"), area); // the web view's stand-in
        view->setFocusPolicy(Qt::StrongFocus);
        areaColumn->addWidget(view);
        column->addWidget(before);
        column->addWidget(area, 1);
        QWebEngineProfile profile;
        ContainedDialogsPage page(&profile);
        auto *sheet = new PageDialogSheet(&page, area);
        // Next in the focus chain after the sheet: where focus would drift when the sheet hides.
        column->addWidget(new QLineEdit(&window));
        window.resize(800, 600);
        QVERIFY(activate(&window));
        const QUrl origin(QStringLiteral("https://asker.test"));

        // Two messages in a row: the keys stay in the sheet between them, and go back after the last.
        before->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), before);
        emit page.questionAsked(ContainedDialogsPage::DialogKind::prompt, QStringLiteral("Name?"), QString(), origin);
        emit page.dialogRequested(ContainedDialogsPage::DialogKind::alert, QStringLiteral("Second"), origin);
        QTRY_COMPARE(QApplication::focusWidget(), sheet->promptField());
        QTest::keyClick(sheet->promptField(), Qt::Key_Return);
        QTRY_COMPARE(QApplication::focusWidget(), sheet->okButton());
        QTest::keyClick(sheet->okButton(), Qt::Key_Escape);
        QTRY_VERIFY(!sheet->isVisible());
        QTRY_COMPARE(QApplication::focusWidget(), before);

        // What had the keys is gone by the time the sheet closes: the page under it gets them.
        view->setFocus(Qt::TabFocusReason);
        emit page.dialogRequested(ContainedDialogsPage::DialogKind::alert, QStringLiteral("Third"), origin);
        QTRY_COMPARE(QApplication::focusWidget(), sheet->okButton());
        before->setFocus(Qt::TabFocusReason); // the user goes elsewhere: the sheet does not pull the keys back
        QTRY_COMPARE(QApplication::focusWidget(), before);
        emit page.dialogRequested(ContainedDialogsPage::DialogKind::alert, QStringLiteral("Fourth"), origin);
        sheet->okButton()->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), sheet->okButton());
        delete before;
        QTest::keyClick(sheet->okButton(), Qt::Key_Space); // Third
        QTest::keyClick(sheet->okButton(), Qt::Key_Space); // Fourth
        QTRY_VERIFY(!sheet->isVisible());
        QTRY_COMPARE(QApplication::focusWidget(), view);
    }

    // "Use" remakes its entry: the keys stay on the same control of the same entry, never on the
    // next entry's first one or the back arrow.
    void focusStaysOnTheEntryAfterUse_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<int>("entries");
        for (const char *screen : {"backup paths", "insert settings"}) {
            for (int entries : {1, 3})
                QTest::addRow("%s, %d", screen, entries) << QString::fromLatin1(screen) << entries;
        }
    }
    void focusStaysOnTheEntryAfterUse()
    {
        QFETCH(QString, screen);
        QFETCH(int, entries);
        clearDataFolder();
        BackupUiTestSupport::Host host;
        QVERIFY(activate(&host.window));
        BackupTestSupport::Backups backups;
        QString use;
        int pressed = 0; // the card whose "Use" is pressed: the first entry
        if (screen == QLatin1String("backup paths")) {
            BackupPathStore::resetForTesting();
            QVERIFY(BackupPathStore::loadBackupPathSettings());
            for (int i = 1; i <= entries; ++i)
                BackupPathStore::backupPathSettings()->putPathOption(
                    BackupPathOption{i, QStringLiteral("Option %1").arg(i), {QStringLiteral("/w/%1").arg(i)}, {}, {}});
            QVERIFY(BackupPathStore::saveBackupPathSettings());
            host.navigator->push(new BackupPathsScreen(backups.store, backups.creator, 7, std::nullopt, {}, {}));
            use = QStringLiteral("useOption");
        } else {
            InsertSettingsStore::resetForTesting();
            InsertPermission::resetForTesting();
            InsertSettings settings;
            for (int i = 1; i <= entries; ++i) {
                AllowedPathSet set;
                set.id = i;
                set.title = QStringLiteral("Set %1").arg(i);
                set.allowedFolders = {QStringLiteral("/w/%1").arg(i)};
                settings.allowedPaths.append(set);
            }
            QVERIFY(writeFile(InsertSettingsStore::insertSettingsFile(), JsonFile::dump(settings.toJson())));
            QVERIFY(InsertSettingsStore::loadInsertSettings().isFinished());
            auto *button = new InsertPermissionButton(7, {}, &host.window);
            button->button()->click();
            QTRY_VERIFY(qobject_cast<InsertSettingsDialog *>(host.navigator->top()));
            use = QStringLiteral("useToggle");
            pressed = 1; // after the AI's own row
        }
        LazyCardColumn *column = nullptr;
        QTRY_VERIFY((column = host.navigator->top()->findChild<LazyCardColumn *>()) && column->cardAt(pressed));
        QPointer<QAbstractButton> button = column->cardAt(pressed)->findChild<QAbstractButton *>(use);
        QVERIFY(button && !button->isChecked());
        QTest::keyClick(&host.window, Qt::Key_Tab); // the user is on the keyboard
        button->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), button.data());
        QTest::keyClick(button, Qt::Key_Space);
        QTRY_VERIFY(!button); // the entry was made again
        const auto focusOnUse = [&] {
            QWidget *focus = QApplication::focusWidget();
            QWidget *card = column->cardAt(pressed);
            return focus && card && card->isAncestorOf(focus) && focus->objectName() == use;
        };
        QTRY_VERIFY(focusOnUse());
        QVERIFY(qobject_cast<QAbstractButton *>(QApplication::focusWidget())->isChecked());
        QCOMPARE(FocusRing::target(), QApplication::focusWidget());
        Screenshots::save(&host.window, QStringLiteral("focus-after-use-") +
                                            screen.replace(QLatin1Char(' '), QLatin1Char('-')) + QLatin1Char('-') +
                                            QString::number(entries));
    }

    // The folder picker calls back while it is still open, and the panel's header is made again:
    // the new project's row has the keys once the picker closes.
    void addFolderGivesTheKeysToTheNewProject()
    {
        clearDataFolder();
        QTemporaryDir dir;
        const QString project = dir.filePath(QStringLiteral("picked"));
        QVERIFY(QDir().mkpath(project));
        writeWorkspaces({QStringLiteral("Work")}, {dir.filePath(QStringLiteral("other"))});
        QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("other"))));
        PathPickers pickers;
        pickers.pickFolder = [project](QWidget *parent, PathPickers::FolderPicked onPicked) {
            auto *picker = new QDialog(parent);
            picker->setAttribute(Qt::WA_DeleteOnClose);
            auto *choose = new QPushButton(QStringLiteral("Choose"), picker);
            choose->setObjectName(QStringLiteral("choose"));
            QObject::connect(choose, &QPushButton::clicked, picker, [picker, onPicked, project] {
                onPicked(project);
                picker->accept();
            });
            picker->open();
            choose->setFocus();
        };
        PanelWindow home(pickers);
        QVERIFY(activate(&home.window));
        QTRY_VERIFY(!home.panel->state()->loading());
        auto *add = home.panel->findChild<QToolButton *>(QStringLiteral("addFolderButton"));
        add->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), add);
        QTest::keyClick(add, Qt::Key_Space);
        QPushButton *choose = nullptr;
        QTRY_VERIFY((choose = qobject_cast<QPushButton *>(QApplication::focusWidget())) &&
                    choose->objectName() == QLatin1String("choose"));
        QPointer<QWidget> picker = choose->window();
        QTest::keyClick(choose, Qt::Key_Space);
        QTRY_VERIFY(!picker);
        home.window.activateWindow(); // as the window manager does when the picker closes
        ProjectFileTree *tree = home.panel->fileTree();
        QTRY_COMPARE(QApplication::focusWidget(), tree);
        QCOMPARE(tree->currentIndex(), tree->treeModel()->indexForPath(project));
    }

    // Leaving Edit Workspaces after "Use" switched the workspace: the panel's header was made
    // again meanwhile, and its "Edit Workspaces" has the keys back, with or without a switch.
    void leavingEditWorkspacesGivesTheKeysBack_data()
    {
        QTest::addColumn<bool>("switched");
        QTest::newRow("after a switch") << true;
        QTest::newRow("without one") << false;
    }
    void leavingEditWorkspacesGivesTheKeysBack()
    {
        QFETCH(bool, switched);
        clearDataFolder();
        writeWorkspaces({QStringLiteral("Alpha"), QStringLiteral("Beta")});
        PanelWindow home;
        QVERIFY(activate(&home.window));
        QTRY_VERIFY(!home.panel->state()->loading());
        auto *edit = home.panel->findChild<QToolButton *>(QStringLiteral("editWorkspacesButton"));
        edit->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), edit);
        QTest::keyClick(edit, Qt::Key_Space);
        QTRY_VERIFY(home.navigator->top() != home.home);
        QWidget *screen = home.navigator->top();
        if (switched) {
            QAbstractButton *use = nullptr;
            for (QAbstractButton *b : screen->findChildren<QAbstractButton *>(QStringLiteral("activateButton"))) {
                if (!b->isChecked())
                    use = b;
            }
            QVERIFY(use);
            use->setFocus(Qt::TabFocusReason);
            QTest::keyClick(use, Qt::Key_Space);
            QTRY_COMPARE(WorkspaceStore::userWorkspaces().size(), 2);
            QTRY_VERIFY(WorkspaceStore::userWorkspaces().at(1)->userCurrentlyUsingThisOne);
        }
        QTRY_VERIFY(QApplication::focusWidget() && screen->isAncestorOf(QApplication::focusWidget()));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTRY_COMPARE(home.navigator->top(), home.home);
        const auto onEdit = [&] {
            QWidget *focus = QApplication::focusWidget();
            return focus && focus->objectName() == QLatin1String("editWorkspacesButton") && focus->isVisible();
        };
        QTRY_VERIFY(onEdit());
        QCOMPARE(home.panel->findChild<QLabel *>(QStringLiteral("workspaceLabel"))->text(),
                 switched ? QStringLiteral("Beta") : QStringLiteral("Alpha"));
        WorkspaceStore::userWorkspaces().clear();
    }

    // "+" opens a tab and its page has the keys; so does Ctrl+Tab.
    void aNewTabsPageTakesTheKeys()
    {
        clearDataFolder();
        PinnedTabsStore::resetForTesting();
        const auto page = [](const BrowserTab &tab, BrowserTabManager *) -> QWidget * {
            auto *body = new QWidget;
            auto *column = new QVBoxLayout(body);
            auto *field = new QLineEdit(body);
            field->setObjectName(QStringLiteral("page%1").arg(tab.id));
            column->addWidget(field);
            return body;
        };
        BrowserTabManager manager(BrowserAreaServices{m_favourites}, nullptr, page);
        manager.resize(900, 600);
        QVERIFY(activate(&manager));
        QTRY_VERIFY(!manager.model()->isLoading());
        QToolButton *plus = manager.tabStrip()->addButton();
        plus->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), plus);
        const int before = int(manager.tabs().size());
        QTest::keyClick(plus, Qt::Key_Space);
        QTRY_COMPARE(int(manager.tabs().size()), before + 1);
        const int id = manager.tabs().constLast().id;
        QTRY_COMPARE(manager.currentTabId(), id);
        QTRY_COMPARE(QApplication::focusWidget(), manager.pageOfTab(id)->findChild<QLineEdit *>());

        // Ctrl+Tab from inside a page: the page switched to has the keys, not what lies after the
        // hidden one.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ControlModifier);
        const int first = manager.tabs().constFirst().id;
        QTRY_COMPARE(manager.currentTabId(), first);
        QTRY_COMPARE(QApplication::focusWidget(), manager.pageOfTab(first)->findChild<QLineEdit *>());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ControlModifier | Qt::ShiftModifier);
        QTRY_COMPARE(QApplication::focusWidget(), manager.pageOfTab(id)->findChild<QLineEdit *>());
    }

    // A dialog opened while the user is on the keyboard shows where the keys are, and so does the
    // window it gives them back to.
    void aDialogShowsItsRingAndGivesItBack()
    {
        clearDataFolder();
        BackupTestSupport::Backups backups;
        QWidget window;
        auto *column = new QVBoxLayout(&window);
        auto *opener = new QPushButton(QStringLiteral("Open"), &window);
        column->addWidget(opener);
        column->addWidget(new QPushButton(QStringLiteral("Other"), &window));
        window.resize(800, 600);
        QVERIFY(activate(&window));
        opener->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), opener);
        QTest::keyClick(opener, Qt::Key_Shift); // the user is on the keyboard

        for (const bool confirm : {true, false}) {
            QPointer<QDialog> dialog;
            if (confirm)
                dialog = BackupDialog::confirm(&window, QStringLiteral("Confirm"), QStringLiteral("Sure?"),
                                               QStringLiteral("Delete"), BackupDialog::ButtonKind::destructive,
                                               [](BackupDialog *d) { d->close(); });
            else
                (dialog = new DeleteBackupHistoryDialog(&window, backups.store, 0, {}))->open();
            QTRY_VERIFY(QApplication::focusWidget() && dialog->isAncestorOf(QApplication::focusWidget()));
            QTRY_COMPARE(FocusRing::target(), QApplication::focusWidget());
            Screenshots::save(dialog, confirm ? QStringLiteral("dialog-ring-confirm")
                                              : QStringLiteral("dialog-ring-delete-history"));
            QCOMPARE(UiKit::firstFocusStop(dialog) == QApplication::focusWidget() ||
                         QApplication::focusWidget()->objectName() == QLatin1String("cancelButton"),
                     true);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            QTRY_VERIFY(!dialog || !dialog->isVisible());
            window.activateWindow(); // as the window manager does when a dialog closes
            QTRY_COMPARE(QApplication::focusWidget(), opener);
            QTRY_COMPARE(FocusRing::target(), opener);
        }
    }

    // The home appears in place of the page the user left it from: its first control has the keys.
    void theHomeStartsOnItsFirstControl()
    {
        clearDataFolder();
        LayoutRepository::current() = {};
        StandInPages pages;
        QWidget window;
        auto *column = new QVBoxLayout(&window);
        auto *navigator = new Navigator;
        column->addWidget(navigator);
        GlobalKeys::set(GlobalKeys::navigator, navigator);
        auto *before = new QWidget;
        auto *next = new QPushButton(QStringLiteral("Continue"), before);
        navigator->push(before);
        window.resize(1000, 700);
        QVERIFY(activate(&window));
        next->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), next);
        auto *home = qobject_cast<HomePage *>(pages.createHomePage());
        replacePage(before, home);
        QTRY_VERIFY(home->sidebar());
        QTRY_VERIFY(QApplication::focusWidget() &&
                    QApplication::focusWidget() == UiKit::firstFocusStop(home->sidebar()));
    }

    // Tab takes the home's areas in reading order, each once, also after parts of them were made
    // again (and so joined the window's focus chain at its end); Shift+Tab the other way round.
    void tabTakesTheHomesAreasInReadingOrder_data()
    {
        QTest::addColumn<bool>("rightToLeft");
        QTest::newRow("left to right") << false;
        QTest::newRow("right to left") << true;
    }
    void tabTakesTheHomesAreasInReadingOrder()
    {
        QFETCH(bool, rightToLeft);
        clearDataFolder();
        LayoutRepository::current() = {};
        RegionPages pages;
        QWidget window;
        window.setLayoutDirection(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
        auto *column = new QVBoxLayout(&window);
        auto *navigator = new Navigator;
        column->addWidget(navigator);
        GlobalKeys::set(GlobalKeys::navigator, navigator);
        auto *home = qobject_cast<HomePage *>(pages.createHomePage());
        navigator->push(home);
        window.resize(1400, 800);
        QVERIFY(activate(&window));
        QTRY_VERIFY(home->sidebar());
        LayoutRepository::updateLayout({.showLeft = true, .showHistory = true});
        home->relayoutHome();
        QTRY_VERIFY(home->projectsPanel()->isVisible() && home->historyPanel()->isVisible());
        // Made after every area: last in the focus chain, though not last on the screen.
        for (QWidget *area : {home->projectsPanel(), home->historyPanel()}) {
            auto *late = new QPushButton(QStringLiteral("late"), area);
            late->setObjectName(area->findChild<QPushButton *>()->objectName() + QStringLiteral(" late"));
            area->layout()->addWidget(late);
            late->show();
        }
        const QMap<QWidget *, QString> areas{{home->sidebar(), QStringLiteral("sidebar")},
                                             {home->projectsPanel(), QStringLiteral("projects")},
                                             {home->historyPanel(), QStringLiteral("history")},
                                             {home->browserArea(), QStringLiteral("browser")}};
        const auto areaOf = [&areas](QWidget *w) {
            for (auto it = areas.constBegin(); it != areas.constEnd(); ++it) {
                if (it.key()->isAncestorOf(w))
                    return it.value();
            }
            return QStringLiteral("elsewhere");
        };
        // Reading order: by the side a reader starts from, then top to bottom.
        QList<QWidget *> byPlace = areas.keys();
        std::sort(byPlace.begin(), byPlace.end(), [rightToLeft](QWidget *a, QWidget *b) {
            const int ax = rightToLeft ? -a->geometry().right() : a->geometry().left();
            const int bx = rightToLeft ? -b->geometry().right() : b->geometry().left();
            return ax != bx ? ax < bx : a->geometry().top() < b->geometry().top();
        });
        QStringList expected;
        for (QWidget *area : byPlace)
            expected << areas.value(area);

        QWidget *first = UiKit::firstFocusStop(home->sidebar());
        for (const bool forward : {true, false}) {
            first->setFocus(Qt::TabFocusReason);
            QTRY_COMPARE(QApplication::focusWidget(), first);
            QStringList visited{QStringLiteral("sidebar")};
            QStringList lateOnes;
            for (int presses = 0; presses < 60; ++presses) {
                QTest::keyClick(QApplication::focusWidget(), forward ? Qt::Key_Tab : Qt::Key_Backtab);
                QWidget *focus = QApplication::focusWidget();
                if (focus == first)
                    break;
                if (focus->objectName().endsWith(QLatin1String(" late")))
                    lateOnes << focus->objectName();
                if (visited.constLast() != areaOf(focus))
                    visited << areaOf(focus);
            }
            QStringList order = expected;
            if (!forward) // back round from the sidebar: the last area first
                order = QStringList{expected.constFirst()} + QStringList(expected.crbegin(), expected.crend() - 1) +
                        QStringList{expected.constFirst()};
            QCOMPARE(visited, order);
            QCOMPARE(lateOnes.size(), 2);
        }
    }

    // While a message is open in a tab, Tab goes round its own controls and Escape answers it
    // from anywhere in the tab.
    void thePageSheetHoldsTheKeysLikeADialog()
    {
        QWidget tab;
        auto *column = new QVBoxLayout(&tab);
        auto *goBack = new QPushButton(QStringLiteral("Go Back"), &tab); // the tab's own bar
        auto *area = new QWidget(&tab);
        auto *view = new QPushButton(QStringLiteral("View"), area);
        (new QVBoxLayout(area))->addWidget(view);
        column->addWidget(goBack);
        column->addWidget(area, 1);
        QWebEngineProfile profile;
        ContainedDialogsPage page(&profile);
        auto *sheet = new PageDialogSheet(&page, area);
        column->addWidget(new QPushButton(QStringLiteral("Refresh"), &tab)); // after the sheet in the chain
        tab.resize(800, 600);
        QVERIFY(activate(&tab));
        const QUrl origin(QStringLiteral("https://asker.test"));
        emit page.questionAsked(ContainedDialogsPage::DialogKind::prompt, QStringLiteral("Name?"), QString(), origin);
        QTRY_COMPARE(QApplication::focusWidget(), sheet->promptField());
        const QList<QWidget *> round{sheet->cancelButton(), sheet->okButton(), sheet->promptField()};
        for (QWidget *expected : round) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), expected);
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QCOMPARE(QApplication::focusWidget(), sheet->okButton());

        // The user went to the tab's bar: Escape there still answers the question.
        goBack->setFocus(Qt::MouseFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), goBack);
        QTest::keyClick(goBack, Qt::Key_Escape);
        QTRY_VERIFY(!sheet->isVisible());
        QCOMPARE(QApplication::focusWidget(), goBack);
    }

    void focusStaysThroughARebuildAndComesBackFromAPage()
    {
        QWidget window;
        auto *column = new QVBoxLayout(&window);
        auto *navigator = new Navigator;
        column->addWidget(navigator);
        auto *home = new QWidget;
        auto *homeColumn = new QVBoxLayout(home);
        QScrollArea *scroll = UiKit::bodyScroll();
        homeColumn->addWidget(scroll);
        navigator->push(home);
        UiKit::replaceBody(scroll, buttons({"a", "b", "c"}));
        window.resize(600, 500);
        QVERIFY(activate(&window));
        QCOMPARE(scroll->focusPolicy(), Qt::NoFocus); // the container is no stop

        QTest::keyClick(&window, Qt::Key_Tab); // the user is on the keyboard
        auto *b = scroll->widget()->findChild<QPushButton *>(QStringLiteral("b"));
        b->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), b);

        // The same control in the new body...
        UiKit::replaceBody(scroll, buttons({"x", "a", "b", "c"}));
        auto *newB = scroll->widget()->findChild<QPushButton *>(QStringLiteral("b"));
        QTRY_COMPARE(QApplication::focusWidget(), newB);
        QCOMPARE(FocusRing::target(), newB); // focus the program set shows after keyboard use
        // ...else the one in its place.
        UiKit::replaceBody(scroll, buttons({"x", "a", "c"}));
        QTRY_COMPARE(QApplication::focusWidget(), scroll->widget()->findChild<QPushButton *>(QStringLiteral("c")));

        // A page that leaves gives focus back to what opened it.
        QWidget *opener = QApplication::focusWidget();
        auto *page = new QWidget;
        auto *inside = new QPushButton(QStringLiteral("Inside"), page);
        inside->setFocusPolicy(Qt::StrongFocus);
        navigator->push(page);
        inside->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), inside);
        navigator->pop();
        QTRY_COMPARE(QApplication::focusWidget(), opener);

        // The body was made again while a page was open: the control made in the opener's place
        // has the keys back.
        auto *second = new QWidget;
        auto *inSecond = new QPushButton(QStringLiteral("Inside"), second);
        inSecond->setFocusPolicy(Qt::StrongFocus);
        navigator->push(second);
        inSecond->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), inSecond);
        UiKit::replaceBody(scroll, buttons({"x", "a", "c"}));
        QWidget *again = scroll->widget()->findChild<QPushButton *>(opener->objectName());
        QVERIFY(again && again != opener);
        navigator->pop();
        QTRY_COMPARE(QApplication::focusWidget(), again);
    }
};

QTEST_MAIN(TestKeyboardReach)
#include "tst_keyboardreach.moc"
