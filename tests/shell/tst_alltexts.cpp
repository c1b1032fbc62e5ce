/*
 * Builds each main screen in turn, once for every UI language, and fails if the diagnostic log
 * reported a text missing from the dictionary while that screen was built, shown and given 50 ms
 * of event loop. initTestCase loads the backup and insert settings, sets the web site variable to
 * another host and routes the log into captureLog, which keeps only missing-text lines in
 * s_missing; cleanupTestCase undoes each of these steps. For Arabic, englishLeftOn also scans
 * visible labels and buttons for text made only of Latin words, allowing the names keptAsItStands
 * lists. The Spanish row also checks that the tutorial reminder names the configured host.
 */
#include "StandInPages.h"
#include "TestLog.h"
#include "TestSupport.h"
#include "account/ui/AccountPage.h"
#include "account/ui/SignInPage.h"
#include "apply/ApplyUi.h"
#include "apply/InsertSettingsStore.h"
#include "apply/ui/ActionHistoryPanel.h"
#include "apply/ui/InsertPermissionButton.h"
#include "apply/ui/InsertSettingsDialog.h"
#include "backup/BackupCreator.h"
#include "backup/BackupPathStore.h"
#include "backup/BackupStore.h"
#include "backup/ui/BackupHistoryPage.h"
#include "backup/ui/BackupPathsScreen.h"
#include "common/AppConfig.h"
#include "send/SendActions.h"
#include "send/ShortcutKeySettings.h"
#include "send/ui/TutorialGuide.h"
#include "shell/StartupServices.h"
#include "shell/UserPreferences.h"
#include "shell/ui/HomeSidebar.h"
#include "shell/ui/LanguagePage.h"
#include "shell/ui/LiveAppearance.h"
#include "shell/ui/SettingsPage.h"
#include "shell/ui/Theme.h"
#include "shell/ui/TutorialPage.h"
#include "shell/ui/UpdateRequiredPage.h"
#include "workspace/DriveWatcher.h"
#include "workspace/ui/ProjectsPanel.h"

#include <QAbstractButton>
#include <QLabel>
#include <QRegularExpression>
#include <QtTest>
#include <functional>

namespace {
// Default-constructed, namespace-scope instances passed to the screens and the drive watcher that
// need an ApplyUi or SendActions; at namespace scope they outlive every screen built here.
ApplyUi s_noScreens;
SendActions s_noSend;
// Missing-text lines for the screen being checked; cleared before each build so a failure lists
// only that screen's lines.
QStringList s_missing;
void captureLog(const QString &line)
{
    // Every other log line is dropped, so only dictionary misses can fail a screen.
    if (line.contains(QLatin1String("Text not found in dictionary")))
        s_missing.append(line);
}

// Texts shown as they stand in every language: names, stored data (the first workspace's label
// is stored as "New Workspace") and what the test itself put on screen.
bool keptAsItStands(const QString &text)
{
    // Compared exactly, case-sensitively, against the trimmed text.
    static const QStringList s_names = {
        QStringLiteral("Tavrelune"),
        QStringLiteral("User"),
        QStringLiteral("English"),
        QStringLiteral("New Workspace"),
    };
    return s_names.contains(text);
}

// In Arabic, a visible label or button that reads as English words was shown without translate().
QStringList englishLeftOn(QWidget *screen)
{
    // Starts with a Latin letter, then only Latin letters, spaces and common punctuation, and ends
    // with a letter, '.', '!', '?' or ')'. "Save Changes" matches; any Arabic letter or digit
    // makes it fail, and a single letter such as "A" fails because the pattern needs at least two
    // characters.
    static const QRegularExpression s_english(QStringLiteral("^[A-Za-z][A-Za-z .,'!?:&()/-]*[A-Za-z.!?)]$"));
    QStringList found;
    const auto check = [&](QWidget *widget, const QString &text) {
        // isVisibleTo(screen) counts only widgets that show when the screen shows, so children in
        // hidden parts are skipped.
        if (widget->isVisibleTo(screen) && s_english.match(text.trimmed()).hasMatch() &&
            !keptAsItStands(text.trimmed()))
            found.append(QLatin1String(widget->metaObject()->className()) + QLatin1Char(' ') + widget->objectName() +
                         QStringLiteral(": \"") + text + QLatin1Char('"'));
    };
    // Only QLabel and QAbstractButton texts are scanned; tooltips, line edits and custom-painted
    // text are not checked here.
    for (QLabel *label : screen->findChildren<QLabel *>())
        check(label, label->text());
    for (QAbstractButton *button : screen->findChildren<QAbstractButton *>())
        check(button, button->text());
    return found;
}
} // namespace

// The main screens in every UI language with the diagnostic log on: every text they show has a
// row in the text table.
class TestAllTexts : public QObject
{
    Q_OBJECT
private slots:
    // The data folder is cleared first so the stores load from nothing; the backup path load must
    // succeed, and the insert settings load is awaited before any screen reads it.
    void initTestCase()
    {
        TestSupport::clearDataFolder();
        QVERIFY(BackupPathStore::loadBackupPathSettings());
        InsertSettingsStore::loadInsertSettings().waitForFinished();
        // A web site of another host: the tutorial's reminder still finds its sentence.
        qputenv("TAVRELUNE_WEB_SITE_URL", "https://example.org/");
        // Reloaded so AppConfig reads the variable just set; cleanupTestCase reloads again after
        // unsetting it.
        AppConfig::reload();
        // Installed after setup; s_missing is cleared before each screen in any case.
        TestLog::setSink(captureLog);
    }
    void cleanupTestCase()
    {
        // Undoes setup: log sink first, then English with its layout direction, then the variable
        // and config.
        TestLog::setSink(nullptr);
        UserPreferences::language = LocaleCode::en;
        LiveAppearance::applyLayoutDirection();
        qunsetenv("TAVRELUNE_WEB_SITE_URL");
        AppConfig::reload();
    }

    // One row per locale, named by localeName, with the enum carried as an int column.
    void everyScreenFindsItsTexts_data()
    {
        QTest::addColumn<int>("language");
        for (LocaleCode code :
             {LocaleCode::en, LocaleCode::tw, LocaleCode::cn, LocaleCode::es, LocaleCode::hi, LocaleCode::ar})
            QTest::newRow(qPrintable(UserPreferences::localeName(code))) << int(code);
    }
    void everyScreenFindsItsTexts()
    {
        QFETCH(int, language);
        // Language is set before the layout direction and theme are applied, so Arabic rows get
        // right-to-left layout and the theme before any screen is built.
        UserPreferences::language = LocaleCode(language);
        LiveAppearance::applyLayoutDirection();
        Theme::applyScaleAndThemes();
        // Each entry builds a fresh parentless widget only when called, so every screen is made
        // under the current row's language.
        const QList<std::pair<const char *, std::function<QWidget *()>>> screens{
            {"language", [&] { return new LanguagePage(m_pages, m_startup); }},
            {"update required", [] { return new UpdateRequiredPage; }},
            {"sign-in", [&] { return new SignInPage(m_pages); }},
            {"account",
             [&] {
                 // The name "User" is in keptAsItStands, so it passes the Arabic check.
                 return new AccountPage(m_pages, QStringLiteral("User"), QStringLiteral("user@example.com"), true);
             }},
            {"projects", [&] { return new ProjectsPanel(m_watcher, s_noSend, {}, 320, 600); }},
            {"history",
             [] {
                 return new ActionHistoryPanel({s_noScreens, s_noSend, {}});
             }},
            {"backup paths",
             [&] { return new BackupPathsScreen(m_backups, m_backupCreator, 1, std::nullopt, [](auto) {}, {}); }},
            {"backup history", [&] { return new BackupHistoryPage(m_backups); }},
            {"insert settings",
             [] {
                 // Button and dialog are both parented to the host, so showing and destroying the
                 // host covers both.
                 auto *host = new QWidget;
                 auto *button = new InsertPermissionButton(1, {}, host);
                 new InsertSettingsDialog(button, {}, host);
                 return host;
             }},
            {"tutorial with its reminder",
             [&] {
                 // Eleven tick() calls and then continueFromTutorial(), so the page shows with the
                 // reminder that the Spanish check below reads.
                 auto *page = new TutorialPage(m_pages, 3600 * 1000);
                 for (int i = 0; i <= 10; ++i)
                     page->tick();
                 page->continueFromTutorial();
                 return page;
             }},
            {"tutorial guide",
             [&] { return new TutorialGuide(m_pages, ShortcutKeySettings{}, true, [](auto) { return true; }); }},
            {"settings", [] { return new SettingsPage({}); }},
            {"sidebar", [&] { return new HomeSidebar({}, m_pages); }},
        };
        for (const auto &[name, build] : screens) {
            s_missing.clear();
            // The unique_ptr deletes the screen, with its children, at the end of each iteration.
            std::unique_ptr<QWidget> screen(build());
            screen->resize(1000, 700);
            screen->show();
            QVERIFY(QTest::qWaitForWindowExposed(screen.get()));
            QTest::qWait(50); // texts set by the first turns of the event loop
            QVERIFY2(s_missing.isEmpty(),
                     qPrintable(QLatin1String(name) + QLatin1String(": ") + s_missing.join(QLatin1Char('\n'))));
            // Only Arabic is scanned: there, any text of Latin words is a leftover, while in the
            // other rows Latin text can be a real translation.
            if (LocaleCode(language) == LocaleCode::ar) {
                const QStringList english = englishLeftOn(screen.get());
                QVERIFY2(english.isEmpty(),
                         qPrintable(QLatin1String(name) + QLatin1String(": ") + english.join(QLatin1Char('\n'))));
            }
            // Runs only for a screen that is a TutorialPage, and only in the Spanish row.
            if (auto *tutorial = qobject_cast<TutorialPage *>(screen.get());
                tutorial && language == int(LocaleCode::es)) {
                QVERIFY(tutorial->reminder());
                const QString text = tutorial->reminder()->findChild<QLabel *>(QStringLiteral("reminderText"))->text();
                // The sentence must name the host set in initTestCase, not a built-in one.
                QVERIFY2(text.startsWith(QStringLiteral("Puede visitar «example.org»")), qPrintable(text));
            }
        }
    }

private:
    // Built once and shared by every row and screen.
    StandInPages m_pages;
    StartupServices m_startup;
    DriveWatcher m_watcher{s_noSend};
    BackupStore m_backups;
    // Takes m_backups, so it must stay declared after it.
    BackupCreator m_backupCreator{m_backups};
};

// Creates the application and runs the slots in order.
QTEST_MAIN(TestAllTexts)
#include "tst_alltexts.moc"
