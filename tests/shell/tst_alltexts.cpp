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
#include "send/SendActions.h"
#include "shell/StartupServices.h"
#include "shell/UserPreferences.h"
#include "shell/ui/LanguagePage.h"
#include "shell/ui/Theme.h"
#include "shell/ui/UpdateRequiredPage.h"
#include "workspace/DriveWatcher.h"
#include "workspace/ui/ProjectsPanel.h"

#include <QtTest>
#include <functional>

namespace {
ApplyUi s_noScreens;
SendActions s_noSend;
QStringList s_missing;
void captureLog(const QString &line)
{
    if (line.contains(QLatin1String("Text not found in dictionary")))
        s_missing.append(line);
}
} // namespace

// The main screens in every UI language with the diagnostic log on: every text they show has a
// row in the text table.
class TestAllTexts : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        TestSupport::clearDataFolder();
        QVERIFY(BackupPathStore::loadBackupPathSettings());
        InsertSettingsStore::loadInsertSettings().waitForFinished();
        TestLog::setSink(captureLog);
    }
    void cleanupTestCase()
    {
        TestLog::setSink(nullptr);
        UserPreferences::language = LocaleCode::en;
    }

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
        UserPreferences::language = LocaleCode(language);
        Theme::applyScaleAndThemes();
        const QList<std::pair<const char *, std::function<QWidget *()>>> screens{
            {"language", [&] { return new LanguagePage(m_pages, m_startup); }},
            {"update required", [] { return new UpdateRequiredPage; }},
            {"sign-in", [&] { return new SignInPage(m_pages); }},
            {"account",
             [&] {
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
                 auto *host = new QWidget;
                 auto *button = new InsertPermissionButton(1, {}, host);
                 new InsertSettingsDialog(button, {}, host);
                 return host;
             }},
        };
        for (const auto &[name, build] : screens) {
            s_missing.clear();
            std::unique_ptr<QWidget> screen(build());
            screen->resize(1000, 700);
            screen->show();
            QVERIFY(QTest::qWaitForWindowExposed(screen.get()));
            QTest::qWait(50); // texts set by the first turns of the event loop
            QVERIFY2(s_missing.isEmpty(),
                     qPrintable(QLatin1String(name) + QLatin1String(": ") + s_missing.join(QLatin1Char('\n'))));
        }
    }

private:
    StandInPages m_pages;
    StartupServices m_startup;
    DriveWatcher m_watcher{s_noSend};
    BackupStore m_backups;
    BackupCreator m_backupCreator{m_backups};
};

QTEST_MAIN(TestAllTexts)
#include "tst_alltexts.moc"
