#include "../applyui/ApplyUiTestSupport.h"
#include "BackupUiTestSupport.h"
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
#include "backup/ui/BackupHistoryCard.h"
#include "backup/ui/BackupHistoryPage.h"
#include "backup/ui/BackupPathsScreen.h"
#include "backup/ui/DeleteBackupHistoryDialog.h"
#include "browser/AiPlatforms.h"
#include "browser/FavouritesStore.h"
#include "browser/ui/BrowserNavBar.h"
#include "browser/ui/BrowserTabManager.h"
#include "browser/ui/ContainedDialogsPage.h"
#include "browser/ui/PageDialogSheet.h"
#include "browser/ui/StartPage.h"
#include "browser/ui/TabHeader.h"
#include "browser/ui/TabStrip.h"
#include "browser/ui/UrlEntryDialog.h"
#include "browser/ui/UrlTextController.h"
#include "common/JsonFile.h"
#include "send/NativeChannel.h"
#include "send/SendActions.h"
#include "send/ui/ShortcutSetupPage.h"
#include "shell/LayoutRepository.h"
#include "shell/ui/HomePage.h"
#include "shell/ui/HomeSidebar.h"
#include "shell/ui/KitButtons.h"
#include "shell/ui/LanguageTile.h"
#include "shell/ui/SettingsPage.h"
#include "shell/ui/SnackBar.h"
#include "shell/ui/SummaryPanelToggle.h"
#include "shell/ui/Theme.h"
#include "shell/ui/UiKit.h"
#include "workspace/DriveWatcher.h"
#include "workspace/ProjectsPanelState.h"
#include "workspace/WorkspaceStore.h"
#include "workspace/ui/EditWorkspacesScreen.h"
#include "workspace/ui/ExtensionManagerScreen.h"
#include "workspace/ui/ProjectsPanel.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QScrollArea>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QWebEngineProfile>
#include <functional>
#include <memory>
#include <vector>

using namespace BackupUiTestSupport;

namespace {

// Roles that tell a screen reader nothing about what a control does.
bool isContainerRole(QAccessible::Role role)
{
    return role == QAccessible::NoRole || role == QAccessible::Client || role == QAccessible::Pane ||
           role == QAccessible::Grouping || role == QAccessible::Window || role == QAccessible::StaticText;
}

// A tab and its close button are told apart by the tab's place in the tab list: two pages may
// well have one title.
bool inPageTab(QWidget *w)
{
    for (; w; w = w->parentWidget()) {
        if (QAccessibleInterface *a = QAccessible::queryAccessibleInterface(w); a && a->role() == QAccessible::PageTab)
            return true;
    }
    return false;
}

// Past this a name is a paragraph: what the control does is said in a few words, the rest belongs
// in its description.
constexpr int kLongestName = 60;

// The name of the group `w` lies in, "" outside any named group.
QString groupName(QWidget *w)
{
    for (w = w->parentWidget(); w; w = w->parentWidget()) {
        QAccessibleInterface *a = QAccessible::queryAccessibleInterface(w);
        if (a && a->role() == QAccessible::Grouping && !a->text(QAccessible::Name).isEmpty())
            return a->text(QAccessible::Name);
    }
    return {};
}

// Every visible control under `root` that a user can focus, with what a screen reader lacks for it:
// a name of its own (no other control on the screen has it, or with `perGroup`, none in the same
// named group), a short one, a control's role.
QStringList faults(QWidget *root, bool perGroup = false)
{
    QStringList out;
    QHash<QString, QString> named; // name -> the control that has it
    for (QWidget *w : root->findChildren<QWidget *>()) {
        if (!w->isVisible() || !w->isEnabled() || !(w->focusPolicy() & Qt::TabFocus) || w->inherits("FocusRing"))
            continue;
        // A combo box's own line edit is read as the combo box.
        if (qobject_cast<QComboBox *>(w->parentWidget()))
            continue;
        const QString what = QLatin1String(w->metaObject()->className()) + QLatin1Char('#') + w->objectName();
        QAccessibleInterface *a = QAccessible::queryAccessibleInterface(w);
        if (!a) {
            out << what + QStringLiteral(": not accessible");
            continue;
        }
        const QString name = a->text(QAccessible::Name).trimmed();
        if (name.isEmpty())
            out << what + QStringLiteral(": no name");
        else if (name.size() > kLongestName || name.contains(QLatin1Char('\n')))
            out << what + QStringLiteral(": a paragraph for a name: ") + name;
        else if (inPageTab(w))
            continue; // told apart by its place in the tab list
        else if (const QString key = perGroup ? groupName(w) + QLatin1Char('\n') + name : name; named.contains(key))
            out << what + QStringLiteral(": the same name as ") + named.value(key) + QStringLiteral(": ") + name;
        else
            named.insert(key, what);
        if (isContainerRole(a->role()))
            out << what + QStringLiteral(": role ") + QString::number(a->role());
        // A field is named by its label, not by what is typed or chosen in it.
        if ((qobject_cast<QLineEdit *>(w) || qobject_cast<QComboBox *>(w)) &&
            (w->accessibleName().isEmpty() || name != w->accessibleName()))
            out << what + QStringLiteral(": a field not named by its label: ") + name;
        if (auto *button = qobject_cast<QAbstractButton *>(w); button && button->isCheckable() && !a->state().checkable)
            out << what + QStringLiteral(": toggle without a state");
    }
    return out;
}

// The alerts in the window's accessible tree, as a screen reader walking it finds them: their
// texts, in tree order.
QStringList alertsIn(QAccessibleInterface *node)
{
    QStringList out;
    if (!node)
        return out;
    if (node->role() == QAccessible::AlertMessage && !node->state().invisible)
        out << node->text(QAccessible::Name);
    for (int i = 0; i < node->childCount(); ++i)
        out << alertsIn(node->child(i));
    return out;
}

QWidget *fakePage(const BrowserTab &tab, BrowserTabManager *)
{
    return new QLabel(tab.initialUrl);
}

// The shell's pages around a real tab strip.
struct HomeWithTabs : StandInPages
{
    FavouritesStore favourites;
    QWidget *createBrowserArea(QWidget *parent) override
    {
        return new BrowserTabManager(BrowserAreaServices{favourites}, parent, fakePage);
    }
};

} // namespace

// What a screen reader hears on the main screens: every control that can take focus has a name in
// the current language and a control's role; fields are named by their labels and toggles report
// their state.
class TestScreenReaderNames : public QObject
{
    Q_OBJECT
    std::unique_ptr<BackupTestSupport::Backups> m_backups;
    HomeWithTabs m_pages;
    FavouritesStore m_favourites;
    SendActions m_send;
    DriveWatcher m_watcher{m_send};
    ApplyUi m_applyUi;
    QWebEngineProfile m_profile;
    NativeChannel m_channel;

private slots:
    void initTestCase() { Theme::applyScaleAndThemes(); }
    void init()
    {
        renewBackups(m_backups);
        LayoutRepository::current() = {};
        InsertSettingsStore::resetForTesting();
        InsertPermission::resetForTesting();
    }
    // A screen reader operates a switch by its toggle action: the program acts on clicks, so the
    // toggle of one of its switches is a click, and the switch says whether it is checked. An icon
    // button is named before it is made checkable.
    void aSwitchToggledByAScreenReaderActsAsAClick()
    {
        int clicks = 0;
        const auto count = [&clicks] { ++clicks; };
        std::vector<std::unique_ptr<QAbstractButton>> switches;
        switches.emplace_back(UiKit::compactIconButton(QStringLiteral("star"), count, QStringLiteral("Collected")));
        UiKit::setShortName(switches.back().get(), QStringLiteral("Collected: Mine.zip"));
        switches.emplace_back(new KitSwitchButton(QStringLiteral("ChatGPT")));
        switches.emplace_back(new KitRadioButton(QStringLiteral("Collected")));
        for (const auto &button : switches) {
            button->setCheckable(true);
            if (!qobject_cast<QToolButton *>(button.get()))
                connect(button.get(), &QAbstractButton::clicked, this, count);
            clicks = 0;
            QAccessibleInterface *a = QAccessible::queryAccessibleInterface(button.get());
            QVERIFY(a && a->actionInterface());
            QVERIFY(a->actionInterface()->actionNames().contains(QAccessibleActionInterface::toggleAction()));
            QVERIFY(a->state().checkable && !a->state().checked);
            a->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
            QCOMPARE(clicks, 1);
            QVERIFY(button->isChecked() && a->state().checked);
            QVERIFY(!a->text(QAccessible::Name).isEmpty());
        }
    }

    // A snack bar paints its text in a window of its own: to a screen reader it is an alert in the
    // window's tree, with its text as its name, one at a time, errors included. (Qt hands the
    // alert event itself to an update handler only while a screen reader's bridge is active.)
    void aSnackBarIsAnAlertInTheTree()
    {
        Host host;
        QTRY_VERIFY(host.window.isVisible());
        QAccessibleInterface *window = QAccessible::queryAccessibleInterface(&host.window);
        QCOMPARE(alertsIn(window), QStringList());
        showErrorSnackBar(QStringLiteral("Failed to clear all cookies."));
        QCOMPARE(alertsIn(window), QStringList{QStringLiteral("Failed to clear all cookies.")});
        showSuccessSnackBar(QStringLiteral("Cookies Cleared Successfully"));
        QCOMPARE(alertsIn(window), QStringList{QStringLiteral("Cookies Cleared Successfully")});
    }

    // The summary toggle keeps one name; whether the panel shows is its checked state alone.
    void theSummaryToggleSaysItsStateOnce()
    {
        SummaryPanelToggle toggle;
        auto *button = toggle.findChild<QToolButton *>();
        QAccessibleInterface *a = QAccessible::queryAccessibleInterface(button);
        const QString name = a->text(QAccessible::Name);
        const bool shown = a->state().checked;
        button->click();
        QCOMPARE(a->text(QAccessible::Name), name);
        QCOMPARE(bool(a->state().checked), !shown);
        QVERIFY(!name.contains(QStringLiteral("Show")) && !name.contains(QStringLiteral("Hide")));
        button->click();
    }

    // A language tile is one choice of six: a radio button that says whether it is the chosen one.
    void aLanguageTileIsARadioButton()
    {
        LanguageTile tile(QStringLiteral("English"));
        QAccessibleInterface *a = QAccessible::queryAccessibleInterface(&tile);
        QCOMPARE(a->role(), QAccessible::RadioButton);
        QCOMPARE(a->text(QAccessible::Name), QStringLiteral("English"));
        QVERIFY(a->state().checkable && !a->state().checked);
        tile.setSelected(true);
        QVERIFY(a->state().checked);
    }

    void cleanup()
    {
        ActionHistory::actionBlocksHistory().clear();
        LocalTime::setClockForTesting({});
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void everyControlIsNamed_data()
    {
        QTest::addColumn<QString>("screen");
        for (const char *screen :
             {"home", "start page", "address overlay", "page question", "settings", "backup paths",
              "backup path editor", "backup history", "delete backup history", "insert settings", "edit workspaces",
              "extension manager", "shortcut setup", "projects panel", "history panel", "history panel, one file in two answers"})
            QTest::newRow(screen) << QString::fromLatin1(screen);
    }
    void everyControlIsNamed()
    {
        QFETCH(QString, screen);
        Host host;
        QWidget *root = nullptr;
        if (screen == QLatin1String("home")) {
            auto *home = new HomePage(m_pages, HomeLoaders());
            host.navigator->push(home);
            QTRY_VERIFY(home->sidebar());
            auto *tabs = home->findChild<BrowserTabManager *>();
            QVERIFY(tabs);
            QTRY_VERIFY(!tabs->model()->isLoading());
            tabs->model()->openNewTab();
            QTRY_COMPARE(tabs->tabStrip()->headers().size(), 2);
            // The strip is a tab list whose current tab is selected.
            const auto selected = [tabs] {
                QList<int> ids;
                for (TabHeader *header : tabs->tabStrip()->headers()) {
                    QAccessibleInterface *tab = QAccessible::queryAccessibleInterface(header);
                    if (tab->role() == QAccessible::PageTab && tab->parent()->role() == QAccessible::PageTabList &&
                        tab->state().selected)
                        ids.append(header->tabId());
                }
                return ids;
            };
            QTRY_COMPARE(selected(), QList<int>{tabs->model()->currentTabId()});
            // Each close button names its tab; "+" is not named as a tab is.
            for (TabHeader *header : tabs->tabStrip()->headers()) {
                for (QToolButton *close : header->findChildren<QToolButton *>()) {
                    if (close->isVisibleTo(header))
                        QVERIFY2(close->accessibleName().contains(header->accessibleName()),
                                 qPrintable(close->accessibleName()));
                }
                QVERIFY(tabs->tabStrip()->addButton()->accessibleName() != header->accessibleName());
            }
            root = home;
        } else if (screen == QLatin1String("start page")) {
            AiPlatforms::load();
            root = new StartPage(1, m_favourites, nullptr, nullptr);
            host.navigator->push(root);
        } else if (screen == QLatin1String("address overlay")) {
            auto *text = new UrlTextController(&host.window);
            auto *overlay = new UrlEntryDialog(&host.window, text, {});
            overlay->open();
            QCOMPARE(QAccessible::queryAccessibleInterface(overlay)->role(), QAccessible::Dialog);
            // The tab's own address, behind the overlay, is named as the start page's field is.
            auto *bar = new BrowserNavBar(text, nullptr, true, {}, &host.window);
            QCOMPARE(bar->addressBox()->accessibleName(), QStringLiteral("Address"));
            root = overlay;
        } else if (screen == QLatin1String("page question")) {
            // A prompt, then an alert waiting behind it: the second message brings the block button.
            auto *page = new ContainedDialogsPage(&m_profile, &host.window);
            auto *sheet = new PageDialogSheet(page, &host.window);
            const QUrl origin(QStringLiteral("https://asker.test"));
            emit page->dialogRequested(ContainedDialogsPage::DialogKind::alert, QStringLiteral("First"), origin);
            emit page->questionAsked(ContainedDialogsPage::DialogKind::prompt, QStringLiteral("Your name?"), QString(),
                                     origin);
            sheet->okButton()->click();
            QTRY_VERIFY(sheet->promptField()->isVisible() && sheet->blockButton()->isVisible());
            // An alert dialog named by who asks, with the question as what it says.
            QAccessibleInterface *alert = QAccessible::queryAccessibleInterface(sheet);
            QCOMPARE(alert->role(), QAccessible::AlertMessage);
            QCOMPARE(alert->text(QAccessible::Name), sheet->titleText());
            QVERIFY(alert->text(QAccessible::Name).contains(QStringLiteral("asker.test")));
            QCOMPARE(alert->text(QAccessible::Description), QStringLiteral("Your name?"));
            QCOMPARE(sheet->promptField()->accessibleName(), QStringLiteral("Your name?"));
            root = sheet;
        } else if (screen == QLatin1String("settings")) {
            root = new SettingsPage({});
            host.navigator->push(root);
            // A button is named for the setting it acts on, not only by its value.
            QVERIFY(root->findChild<QPushButton *>(QStringLiteral("clearCookies"))
                        ->accessibleName()
                        .contains(QStringLiteral("Browser Cookies")));
        } else if (screen.startsWith(QLatin1String("backup path"))) {
            BackupPathStore::resetForTesting();
            QVERIFY(BackupPathStore::loadBackupPathSettings());
            BackupPathStore::backupPathSettings()->putPathOption(BackupPathOption{
                1, QStringLiteral("Mine"), {QStringLiteral("/w/mine"), QStringLiteral("/w/more")}, {}, {7}});
            // A second tile: the same buttons, named for their own option.
            BackupPathStore::backupPathSettings()->putPathOption(
                BackupPathOption{2, QStringLiteral("Yours"), {QStringLiteral("/w/yours")}, {}, {}});
            BackupPathStore::backupPathSettings()->defaultOptionId = 1;
            QVERIFY(BackupPathStore::saveBackupPathSettings());
            auto *paths = new BackupPathsScreen(m_backups->store, m_backups->creator, 7, 1, {}, {});
            host.navigator->push(paths);
            root = paths;
            if (screen == QLatin1String("backup path editor")) {
                // An option's own paths, each with its remove button.
                QTRY_VERIFY(paths->findChild<QToolButton *>(QStringLiteral("editOption")));
                paths->findChild<QToolButton *>(QStringLiteral("editOption"))->click();
                QTRY_VERIFY(host.navigator->top() != paths);
                root = host.navigator->top();
            }
        } else if (screen == QLatin1String("backup history")) {
            // Backups of one option share its name; one of them is a favourite.
            const QString folder = TestSupport::dataPath(QStringLiteral("work"));
            QVERIFY(TestSupport::writeFile(folder + QStringLiteral("/a.txt"), "a"));
            for (int minute : {1, 2, 3}) {
                ApplyUiTestSupport::setClock(QDateTime(QDate(2024, 5, 9), QTime(12, minute)));
                QCOMPARE(m_backups->backUp(BackupPathOption{1, QStringLiteral("Mine"), {folder}, {}, {7}}), QString());
            }
            QCOMPARE(m_backups->store.backupList().size(), 3);
            m_backups->store.toggleCollected(m_backups->store.backupList().at(1));
            auto *page = new BackupHistoryPage(m_backups->store);
            host.navigator->push(page);
            QTRY_COMPARE(page->builtCards().size(), 3);
            // The star reports whether its backup is a favourite.
            int starred = 0;
            for (BackupHistoryCard *card : page->builtCards()) {
                auto *star = card->findChild<QAbstractButton *>(QStringLiteral("toggleCollected"));
                QVERIFY(star);
                QAccessibleInterface *a = QAccessible::queryAccessibleInterface(star);
                QVERIFY(a->state().checkable);
                QCOMPARE(bool(a->state().checked), card->record()->collected);
                starred += card->record()->collected;
            }
            QCOMPARE(starred, 1);
            // A new label renames its card's buttons.
            const BackupZipPtr renamed = m_backups->store.backupList().at(0);
            bool done = false;
            m_backups->store.renameBackup(renamed, QStringLiteral("Other"), page,
                                          [&](const QString &) { done = true; });
            QTRY_VERIFY(done);
            const auto restoreNames = [page] {
                QStringList names;
                for (BackupHistoryCard *card : page->builtCards())
                    names << card->findChild<QAbstractButton *>(QStringLiteral("restoreBackup"))->accessibleName();
                return names;
            };
            QTRY_COMPARE(restoreNames().filter(QStringLiteral("Other")).size(), 1);
            root = page;
        } else if (screen == QLatin1String("insert settings")) {
            InsertSettings settings;
            AllowedPathSet set;
            set.id = 1;
            set.title = QStringLiteral("alpha");
            set.allowedFolders = {QStringLiteral("/w/alpha")};
            settings.allowedPaths = {set};
            QVERIFY(
                TestSupport::writeFile(InsertSettingsStore::insertSettingsFile(), JsonFile::dump(settings.toJson())));
            QVERIFY(InsertSettingsStore::loadInsertSettings().isFinished());
            auto *button = new InsertPermissionButton(7, {}, &host.window);
            button->button()->click();
            QTRY_VERIFY(qobject_cast<InsertSettingsDialog *>(host.navigator->top()));
            root = host.navigator->top();
        } else if (screen == QLatin1String("delete backup history")) {
            auto *dialog = new DeleteBackupHistoryDialog(&host.window, m_backups->store, 0, {});
            dialog->open();
            // Its two tabs: a tab list whose current tab says it is the selected one.
            QAccessibleInterface *tabs = QAccessible::queryAccessibleInterface(dialog->tabBar());
            QCOMPARE(tabs->role(), QAccessible::PageTabList);
            QCOMPARE(tabs->childCount(), 2);
            for (int i = 0; i < 2; ++i) {
                QCOMPARE(tabs->child(i)->role(), QAccessible::PageTab);
                QCOMPARE(bool(tabs->child(i)->state().selected), i == dialog->tabBar()->currentIndex());
            }
            root = dialog;
        } else if (screen == QLatin1String("projects panel")) {
            const QString project = TestSupport::dataPath(QStringLiteral("project"));
            QVERIFY(TestSupport::writeFile(project + QStringLiteral("/a.txt"), "a"));
            Workspace w;
            w.datetimeID = QStringLiteral("2024-01-01T00:00:00.000");
            w.userCurrentlyUsingThisOne = true;
            w.label = QStringLiteral("Work");
            w.importedProjectFolderPaths = {project};
            OrderedJson top = OrderedJson::object();
            top["workspaces"] = OrderedJson::array({w.toJson()});
            QVERIFY(
                TestSupport::writeFile(TestSupport::dataPath(QStringLiteral("workspaces.json")), JsonFile::dump(top)));
            auto *panel = new ProjectsPanel(m_watcher, m_send, {}, 320, 600);
            host.navigator->push(panel);
            QTRY_VERIFY(!panel->state()->loading());
            root = panel;
        } else if (screen.startsWith(QLatin1String("history panel"))) {
            using namespace ApplyUiTestSupport;
            // Two answers to one prompt, open; the first has two files of one name in two folders.
            const QString prompt = QStringLiteral(
                "a prompt long enough to be a paragraph if it were a button's name, which it must not be");
            const bool oneFileTwice = screen.endsWith(QLatin1String("two answers"));
            setClock(QDateTime(QDate(2024, 5, 9), QTime(13, 0)));
            ActionHistory::actionBlocksHistory() = {
                entry(prompt, at(QDateTime(QDate(2024, 5, 9), QTime(12, 0))),
                      {change(QStringLiteral("/w/one/main.txt")),
                       change(QStringLiteral("/w/two/main.txt"), ButtonOption::create),
                       change(QStringLiteral("/w/a-file-name-long-enough-to-be-cut.txt"), ButtonOption::created),
                       change(QStringLiteral("/w/b-file-name-long-enough-to-be-cut.txt"), ButtonOption::update)}),
                entry(prompt, at(QDateTime(QDate(2024, 5, 9), QTime(12, 5))),
                      {change(oneFileTwice ? QStringLiteral("/w/one/main.txt") : QStringLiteral("/w/c.txt")),
                       change(QStringLiteral("/w/d.txt"), ButtonOption::create)})};
            auto *panel = new ActionHistoryPanel({m_applyUi, m_send, {}});
            host.navigator->push(panel);
            QTRY_COMPARE(panel->cards().size(), 2);
            // The card's header says whether the card is open.
            auto *header = panel->cards().constFirst()->findChild<QAbstractButton *>(QStringLiteral("entryTime"));
            QVERIFY(header);
            QAccessibleInterface *a = QAccessible::queryAccessibleInterface(header);
            const bool open = panel->cards().constFirst()->isExpanded();
            QVERIFY(a->state().expandable);
            QCOMPARE(bool(a->state().expanded), open);
            header->click();
            QTRY_COMPARE(bool(a->state().expanded), !open);
            for (ActionHistoryCard *card : panel->cards())
                card->setExpanded(true);
            for (ActionHistoryCard *card : panel->cards())
                QTRY_COMPARE(card->builtRows(), card->rows().size());
            root = panel;
            if (oneFileTwice) {
                // The same file's controls read alike in its two cards, each card a group named
                // by its time.
                QStringList groups;
                for (ActionHistoryCard *card : panel->cards())
                    groups << groupName(card->findChild<QAbstractButton *>(QStringLiteral("fileLabel")));
                QCOMPARE(groups, QStringList({QStringLiteral("12:05:00"), QStringLiteral("12:00:00")}));
                QTRY_VERIFY(root->isVisible());
                const QStringList found = faults(root, true);
                QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
                return;
            }
        } else if (screen == QLatin1String("edit workspaces")) {
            root = new EditWorkspacesScreen({});
            host.navigator->push(root);
        } else if (screen == QLatin1String("extension manager")) {
            root = new ExtensionManagerScreen;
            host.navigator->push(root);
        } else if (screen == QLatin1String("shortcut setup")) {
            // Eight rows of the same controls, each told apart by its row; no scroll area is a stop.
            root = new ShortcutSetupPage(m_pages, m_channel.app(), true);
            host.navigator->push(root);
            QTRY_VERIFY(root->findChildren<QCheckBox *>(QStringLiteral("notApplicable")).size() >= 8);
            for (QAbstractScrollArea *area : root->findChildren<QAbstractScrollArea *>())
                QVERIFY2(!area->isVisible() || !(area->focusPolicy() & Qt::TabFocus) ||
                             !area->accessibleName().isEmpty(),
                         area->metaObject()->className());
        }
        QVERIFY(root);
        QTRY_VERIFY(root->isVisible());
        QCoreApplication::processEvents();
        const QStringList found = faults(root);
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
    }
};

QTEST_MAIN(TestScreenReaderNames)
#include "tst_screenreadernames.moc"
