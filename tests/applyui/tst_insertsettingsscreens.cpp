/*
 * Tests the insert-permission button of a tab and the settings page it opens, driving them as a
 * user would and reading back the settings file after each step. Each test seeds the file with
 * allowed path sets, loads it as at start-up, builds an InsertPermissionButton for a tab id, opens
 * the page through it and presses named tool buttons. The helpers find cards by title and controls
 * by object name, and press lets the page rebuild before anything is read. init resets the
 * settings store, the permission state and the data folder and closes open dialogs before every
 * test; the last tests destroy and recreate buttons to check how a tab's binding to a set is kept
 * or released.
 */
#include "ApplyUiTestSupport.h"
#include "apply/InsertPermission.h"
#include "apply/InsertSettingsStore.h"
#include "apply/ui/AllowedPathSetCard.h"
#include "apply/ui/AllowedPathsEditorDialog.h"
#include "apply/ui/InsertPermissionButton.h"
#include "apply/ui/InsertSettingsDialog.h"
#include "apply/ui/InsertSettingsUi.h"
#include "browser/PinnedTabsStore.h"
#include "shell/ui/PathPickers.h"
#include "shell/ui/SnackBar.h"
#include "shell/ui/Theme.h"
#include "shell/ui/UiKit.h"

#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

using namespace ApplyUiTestSupport;

namespace {

// kTab is the tab under test; kOtherTab stands for another tab that already uses a set.
const qint64 kTab = 7;
const qint64 kOtherTab = 9;

// Builds a set whose only allowed folder is "/w/" followed by its title, used by the given tab
// ids.
AllowedPathSet set(qint64 id, const QString &title, QList<qint64> tabs = {})
{
    AllowedPathSet s;
    s.id = id;
    s.title = title;
    s.allowedFolders = {QStringLiteral("/w/") + title};
    s.browserIdUsingThis = std::move(tabs);
    return s;
}

// Settings with these sets, loaded from the file as at start-up.
void loadSettings(const QList<AllowedPathSet> &sets, std::optional<qint64> defaultId = {})
{
    // The settings are written to the file the store reads and then loaded from it, so every test
    // starts from what a start-up would read; the load must finish at once and leave settings in
    // place.
    InsertSettings settings;
    settings.allowedPaths = sets;
    settings.defaultAllowedPathId = defaultId;
    QVERIFY(TestSupport::writeFile(InsertSettingsStore::insertSettingsFile(), JsonFile::dump(settings.toJson())));
    QVERIFY(InsertSettingsStore::loadInsertSettings().isFinished());
    QVERIFY(InsertSettingsStore::insertSettings());
}

// Parses the settings file afresh, so assertions check what was saved rather than what the store
// holds in memory.
InsertSettings saved()
{
    return InsertSettings::fromJson(JsonFile::parse(TestSupport::readFile(InsertSettingsStore::insertSettingsFile())));
}

// Finds a page card by its set's title, or null; the tests give each set a distinct title.
AllowedPathSetCard *card(InsertSettingsDialog *page, const QString &title)
{
    for (AllowedPathSetCard *c : page->cards()) {
        if (c->set().title == title)
            return c;
    }
    return nullptr;
}

// Tolerates a null widget, so a chain such as control(card(...), name) with a missing card yields
// null, which press then reports as a failure.
QToolButton *control(QWidget *in, const char *name)
{
    return in ? in->findChild<QToolButton *>(QLatin1String(name)) : nullptr;
}

QWidget *aiRow(InsertSettingsDialog *page)
{
    return page->findChild<QWidget *>(QStringLiteral("aiProvidedPathRow"));
}

// The toggles keep their state in a dynamic "on" property; a null toggle counts as off.
bool isOn(QToolButton *toggle)
{
    return toggle && toggle->property("on").toBool();
}

// Presses a control and lets the page rebuild.
void press(QToolButton *button)
{
    // A null button fails the test; after the click a zero wait and an event pass let queued
    // rebuilds of the page run before the caller looks at it.
    QVERIFY(button);
    button->click();
    QTest::qWait(0);
    QCoreApplication::processEvents();
}

// Finds the open dialog with this title and clicks the first push button whose text matches
// exactly; a missing dialog or button fails the test.
void pressDialogButton(const QString &title, const QString &text)
{
    QDialog *dialog = dialogTitled(title);
    QVERIFY2(dialog, qPrintable(title));
    for (QPushButton *b : dialog->findChildren<QPushButton *>()) {
        if (b->text() == text) {
            b->click();
            QTest::qWait(0);
            QCoreApplication::processEvents();
            return;
        }
    }
    QFAIL(qPrintable(QStringLiteral("no button ") + text));
}

// Opens the page by clicking the permission button's inner button, then returns the page on top of
// the host as an InsertSettingsDialog.
InsertSettingsDialog *openPage(Host &host, InsertPermissionButton *button)
{
    press(button->button());
    return top<InsertSettingsDialog>(host);
}

} // namespace

class TestInsertSettingsScreens : public QObject
{
    Q_OBJECT
private slots:
    // Themes are applied once for all tests of this class.
    void initTestCase() { Theme::applyScaleAndThemes(); }
    void init()
    {
        // Runs before every test so no set, binding or dialog from the previous one remains.
        InsertSettingsStore::resetForTesting();
        InsertPermission::resetForTesting();
        TestSupport::clearDataFolder();
        closeDialogs();
    }

    void buttonAndPageShowTheSameSelection()
    {
        loadSettings({set(1, QStringLiteral("alpha")), set(2, QStringLiteral("beta"))});
        Host host;
        auto *button = new InsertPermissionButton(kTab, {}, &host.window);
        // No set is chosen and no default exists, so the button starts dark.
        QVERIFY(!button->isLit());
        QCOMPARE(UiKit::styledTooltipMessage(button->button()), QStringLiteral("Insert Permission"));
        InsertSettingsDialog *page = openPage(host, button);
        QVERIFY(page);

        // Choosing AI Provided Path on the page sets the button's selection and lights it, and
        // page and button report the same id.
        press(control(aiRow(page), "useToggle"));
        QCOMPARE(button->selectedPathId(), std::optional<qint64>(InsertSettings::aiProvidedPathId));
        QCOMPARE(page->selection(), button->selectedPathId());
        QVERIFY(button->isLit());
        QCOMPARE(UiKit::styledTooltipMessage(control(aiRow(page), "useToggle")), QStringLiteral("In Use"));

        // A set's Use moves the tab out of AI Provided Path and into the set.
        press(control(card(page, QStringLiteral("alpha")), "useToggle"));
        // Pressing a set's Use moves the selection from AI Provided Path to set 1, and the saved
        // file lists the tab under that set only.
        QCOMPARE(button->selectedPathId(), std::optional<qint64>(1));
        QCOMPARE(page->selection(), button->selectedPathId());
        QVERIFY(isOn(control(card(page, QStringLiteral("alpha")), "useToggle")));
        QVERIFY(!isOn(control(aiRow(page), "useToggle")));
        QCOMPARE(saved().find(1)->browserIdUsingThis, QList<qint64>{kTab});

        // In Use again: no permission, no set holds the tab, the button goes dark.
        press(control(card(page, QStringLiteral("alpha")), "useToggle"));
        // Pressing the toggle that is in use clears the selection, and the tab is removed from the
        // set in the saved file.
        QCOMPARE(button->selectedPathId(), std::nullopt);
        QCOMPARE(page->selection(), std::nullopt);
        QVERIFY(!button->isLit());
        QVERIFY(saved().find(1)->browserIdUsingThis.isEmpty());

        // The default toggle changes the default only.
        press(control(card(page, QStringLiteral("beta")), "defaultToggle"));
        // The default becomes set 2 while the tab's own choice stays empty; the toggle's tooltip
        // now offers to cancel the default.
        QCOMPARE(saved().defaultAllowedPathId, std::optional<qint64>(2));
        QCOMPARE(button->selectedPathId(), std::nullopt);
        QCOMPARE(UiKit::styledTooltipMessage(control(card(page, QStringLiteral("beta")), "defaultToggle")),
                 QStringLiteral("Cancel default"));
    }

    void aSetAnotherTabUsesCannotBeDeleted()
    {
        // Set 1 is used by the other tab; set 2 is the default and no tab uses it yet.
        loadSettings({set(1, QStringLiteral("shared"), {kOtherTab}), set(2, QStringLiteral("mine"))}, 2);
        Host host;
        auto *button = new InsertPermissionButton(kTab, {}, &host.window);
        // A new button with no choice of its own starts on the default set.
        QCOMPARE(button->selectedPathId(), std::optional<qint64>(2)); // from the default
        InsertSettingsDialog *page = openPage(host, button);
        QVERIFY(card(page, QStringLiteral("mine"))->isExpanded()); // the set in use starts open

        // Deleting a set another tab uses is refused with a notice, and after OK set 1 is still in
        // the saved file.
        press(control(card(page, QStringLiteral("shared")), "deleteSet"));
        QVERIFY(dialogTitled(QStringLiteral("Cannot Delete")));
        pressDialogButton(QStringLiteral("Cannot Delete"), QStringLiteral("OK"));
        QVERIFY(saved().find(1));

        // Used only by this tab: asked, then deleted; the default and the tab's choice go with it.
        press(control(card(page, QStringLiteral("mine")), "deleteSet"));
        // A set used only by this tab is deleted after confirmation; the default pointing at it is
        // cleared, the tab loses its choice, and one card remains.
        QVERIFY(dialogTitled(QStringLiteral("Confirm Delete")));
        pressDialogButton(QStringLiteral("Confirm Delete"), QStringLiteral("Delete"));
        QVERIFY(!saved().find(2));
        QCOMPARE(saved().defaultAllowedPathId, std::nullopt);
        QCOMPARE(button->selectedPathId(), std::nullopt);
        QVERIFY(!button->isLit());
        QCOMPARE(page->cards().size(), 1);
    }

    void editorIgnoresDuplicatesAndChecksBeforeSaving()
    {
        // The fake folder picker answers three presses in order: the same folder twice, then that
        // folder with a trailing slash.
        QStringList folderAnswers{QStringLiteral("/w/proj"), QStringLiteral("/w/proj"), QStringLiteral("/w/proj/")};
        PathPickers fake;
        QString filesTitle;
        fake.pickFolder = [&](QWidget *, PathPickers::FolderPicked picked) { picked(folderAnswers.takeFirst()); };
        // The fake file picker records its title and returns three paths of which the first two
        // name the same file once normalised.
        fake.pickFiles = [&](QWidget *, const QString &title, PathPickers::FilesPicked picked) {
            filesTitle = title;
            picked({QStringLiteral("/w/a//b.txt"), QStringLiteral("/w/a/./b.txt"), QStringLiteral("/w/c.txt")});
        };
        loadSettings({set(1, QStringLiteral("first"), {kOtherTab})});
        Host host;
        // The fake pickers go to the button, and the editor the page opens uses them.
        auto *button = new InsertPermissionButton(kTab, fake, &host.window);
        InsertSettingsDialog *page = openPage(host, button);
        press(control(page, "addNewPath"));
        auto *editor = top<AllowedPathsEditorDialog>(host);
        QVERIFY(editor);
        // Save stays disabled while no folder or file is chosen.
        QVERIFY(!editor->saveButton()->isEnabled());

        // saveAllowedPathSet is called directly so its checks run even with Save disabled: a blank
        // title is refused first, then a titled set with no paths.
        editor->titleField()->setText(QStringLiteral("   "));
        editor->saveAllowedPathSet();
        QCOMPARE(SnackBar::currentText(), QStringLiteral("Title cannot be empty"));
        editor->titleField()->setText(QStringLiteral("  second "));
        editor->saveAllowedPathSet();
        QCOMPARE(SnackBar::currentText(), QStringLiteral("Please select at least one folder or file"));

        // Folders are compared exactly as picked, files after normalising.
        for (int i = 0; i < 3; ++i)
            press(control(editor, "addFolder"));
        // One press adds all three picked files.
        press(control(editor, "addFile"));
        QCOMPARE(filesTitle, QStringLiteral("Select Files"));
        // The exact repeat of "/w/proj" is dropped, while "/w/proj/" is kept as a different
        // string.
        QCOMPARE(editor->folders(), (QStringList{QStringLiteral("/w/proj"), QStringLiteral("/w/proj/")}));
        // "/w/a//b.txt" and "/w/a/./b.txt" both normalise to "/w/a/b.txt" and are kept once.
        QCOMPARE(editor->files(), (QStringList{QStringLiteral("/w/a/b.txt"), QStringLiteral("/w/c.txt")}));
        QVERIFY(editor->saveButton()->isEnabled());

        // A fixed clock makes the new set's id predictable, since the id is that time in
        // milliseconds since the epoch; the clock is cleared straight after the save.
        setClock(QDateTime(QDate(2024, 5, 1), QTime(10, 0)));
        press(editor->saveButton());
        LocalTime::setClockForTesting(nullptr);
        // Saving closes the editor and the settings page is on top again.
        QTRY_COMPARE(top<InsertSettingsDialog>(host), page);
        const InsertSettings stored = saved();
        QCOMPARE(stored.allowedPaths.size(), 2);
        // The new set is appended after the existing one, its title trimmed of the spaces around
        // "second".
        QCOMPARE(stored.allowedPaths.last().title, QStringLiteral("second"));
        QCOMPARE(stored.allowedPaths.last().id, QDateTime(QDate(2024, 5, 1), QTime(10, 0)).toMSecsSinceEpoch());
        QTRY_COMPARE(page->cards().size(), 2);
        QCOMPARE(page->cards().last()->set().title, QStringLiteral("second"));

        // Editing keeps the set's place, id and tabs.
        press(control(card(page, QStringLiteral("first")), "editSet"));
        // The edit button opens the editor filled with the set's current title.
        editor = top<AllowedPathsEditorDialog>(host);
        QCOMPARE(editor->titleField()->text(), QStringLiteral("first"));
        editor->titleField()->setText(QStringLiteral("renamed"));
        press(editor->saveButton());
        // The edited set keeps its first place, id 1 and the other tab's binding; only the title
        // changes.
        const AllowedPathSet edited = saved().allowedPaths.first();
        QCOMPARE(edited.id, 1);
        QCOMPARE(edited.title, QStringLiteral("renamed"));
        QCOMPARE(edited.browserIdUsingThis, QList<qint64>{kOtherTab});
    }

    // Right to left the pages' back arrow is turned once, as every arrow of the kit is.
    void backArrowPointsTheWayTheTextReads()
    {
        // Both buttons are built while the application is right to left, then the direction is set
        // back before their icons are drawn.
        QGuiApplication::setLayoutDirection(Qt::RightToLeft);
        QWidget page;
        std::unique_ptr<QToolButton> back(InsertSettingsUi::backButton(&page));
        // A compact kit button with the same back icon is the reference, so the page's button must
        // match an arrow the kit turned once.
        std::unique_ptr<QToolButton> arrow(UiKit::compactIconButton(InsertSettingsUi::kBackIcon, [] {}));
        QGuiApplication::setLayoutDirection(Qt::LeftToRight);
        const auto image = [](QToolButton *b) {
            // Both pixmaps are converted to one format so only their pixels are compared.
            return b->icon().pixmap(b->iconSize()).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        };
        QCOMPARE(image(back.get()), image(arrow.get()));
    }

    void closingTheTabReleasesItsSet()
    {
        // Set 1 is the default, so building the button binds the tab to it in the saved file.
        loadSettings({set(1, QStringLiteral("only"))}, 1);
        {
            InsertPermissionButton button(kTab, {});
            QCOMPARE(saved().find(1)->browserIdUsingThis, QList<qint64>{kTab});
        }
        // The button's destruction at the end of the block unbinds the tab, which is not pinned.
        QVERIFY(saved().find(1)->browserIdUsingThis.isEmpty());
    }

    // The program closes and starts again: a pinned tab comes back with its stored id and keeps
    // the set it used; any other tab starts from the default.
    // A page rebuilt under the same id (the spare renewed) builds its button before the old one
    // goes; the old one's going leaves the new binding alone, and the last one's unbinds.
    void oldButtonOfARebuiltTabLeavesTheNewBindingAlone()
    {
        // The old button binds kTab to the default set first.
        loadSettings({set(1, QStringLiteral("default"))}, 1);
        auto old = std::make_unique<InsertPermissionButton>(kTab, PathPickers{});
        {
            // The renewed button for the same id is built before the old one is destroyed; the old
            // one's going keeps the binding, and the renewed button stays lit.
            InsertPermissionButton renewed(kTab, {});
            old.reset();
            QCOMPARE(saved().find(1)->browserIdUsingThis, QList<qint64>{kTab});
            QVERIFY(renewed.isLit());
        }
        // Destroying the last button for the id unbinds the tab.
        QVERIFY(saved().find(1)->browserIdUsingThis.isEmpty());
    }

    void aPinnedTabKeepsItsSetAcrossARestart_data()
    {
        // One row with the tab pinned and one without.
        QTest::addColumn<bool>("pinned");
        QTest::newRow("pinned") << true;
        QTest::newRow("not pinned") << false;
    }
    void aPinnedTabKeepsItsSetAcrossARestart()
    {
        QFETCH(bool, pinned);
        // The pinned tabs store is reset at the start and end so one row's pin does not reach the
        // other.
        PinnedTabsStore::resetForTesting();
        if (pinned)
            PinnedTabsStore::pinTab(int(kTab), QStringLiteral("https://chat.example/c/1"), QStringLiteral("Chat"));
        // Set 1 is the default; the test chooses set 2 for the tab.
        loadSettings({set(1, QStringLiteral("default")), set(2, QStringLiteral("chosen"))}, 1);
        {
            InsertPermissionButton button(kTab, {});
            button.selectInsertPermission(2);
            QCOMPARE(saved().find(2)->browserIdUsingThis, QList<qint64>{kTab});
        }
        // When the button goes, a pinned tab keeps set 2 and any other tab is released.
        const QList<qint64> kept = pinned ? QList<qint64>{kTab} : QList<qint64>{};
        QCOMPARE(saved().find(2)->browserIdUsingThis, kept);

        // As at a restart, the store is reset and reloaded from the file before the new button is
        // built.
        InsertSettingsStore::resetForTesting();
        QVERIFY(InsertSettingsStore::loadInsertSettings().isFinished());
        InsertPermissionButton again(kTab, {});
        QVERIFY(again.isLit());
        // A pinned tab comes back on set 2, any other starts from default set 1, and the set not
        // chosen holds no tab.
        QCOMPARE(saved().find(pinned ? 2 : 1)->browserIdUsingThis, QList<qint64>{kTab});
        QVERIFY(saved().find(pinned ? 1 : 2)->browserIdUsingThis.isEmpty());
        PinnedTabsStore::resetForTesting();
    }
};

QTEST_MAIN(TestInsertSettingsScreens)
#include "tst_insertsettingsscreens.moc"
