#include "../applyui/ApplyUiTestSupport.h"
#include "TestSupport.h"
#include "apply/ActionHistory.h"
#include "apply/ApplyUi.h"
#include "apply/ui/ActionHistoryCard.h"
#include "apply/ui/ActionHistoryPanel.h"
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
#include "send/SendActions.h"
#include "shell/ui/EnterKey.h"
#include "shell/ui/FocusRing.h"
#include "shell/ui/Navigator.h"
#include "shell/ui/UiKit.h"
#include "workspace/WorkspaceStore.h"

#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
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
        QString submitted;
        auto *overlay = new UrlEntryDialog(&window, &text, [&submitted](const QString &t) { submitted = t; });
        QPointer<UrlEntryDialog> guard(overlay);
        overlay->open();
        QTRY_COMPARE(QApplication::focusWidget(), overlay->field());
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

        // Undo All: Save All takes its place in the remade card, and has the focus.
        QPointer<ActionHistoryCard> card = cardFor(QStringLiteral("newer"));
        auto *undoAll = card->findChild<QAbstractButton *>(QStringLiteral("undoAll"));
        undoAll->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), undoAll);
        QTest::keyClick(undoAll, Qt::Key_Space);
        QTRY_VERIFY(!card);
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
    }
};

QTEST_MAIN(TestKeyboardReach)
#include "tst_keyboardreach.moc"
