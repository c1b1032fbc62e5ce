#include "FirstRunPages.h"
#include "RedirectBrowser.h"
#include "SignInSteps.h"
#include "StandinProcess.h"
#include "TestSupport.h"
#include "account/SecretStore.h"
#include "account/SessionStore.h"
#include "account/ui/AccountPage.h"
#include "account/ui/GoogleAccountClient.h"
#include "account/ui/SignInPage.h"
#include "account/ui/SignInPanel.h"
#include "common/AppConfig.h"
#include "shell/UserPreferences.h"
#include "shell/ui/LanguagePage.h"
#include "shell/ui/LanguageTile.h"
#include "shell/ui/MainWindow.h"
#include "shell/ui/Navigator.h"
#include "shell/ui/RootApp.h"

#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

namespace {
std::optional<QString> storedToken()
{
    // The outer optional stays empty until the callback answers, which keeps "no answer yet" apart
    // from an answer of no token.
    std::optional<std::optional<QString>> result;
    SecretStore::read(QLatin1String(SessionStore::kJwtKey), nullptr,
                      [&result](std::optional<QString> v) { result = v; });
    QDeadlineTimer deadline(5000);
    // Pumps events in waits of up to 50 ms until the callback runs or 5 s pass.
    while (!result && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    // A timeout comes back as std::nullopt, the same as a store that holds no token.
    return result.value_or(std::nullopt);
}

QString shownText(QWidget *page, const char *name)
{
    auto *label = page->findChild<QLabel *>(QLatin1String(name));
    // An empty string when no QLabel has that object name, so a missing label fails the comparison
    // instead of crashing.
    return label ? label->text() : QString();
}
} // namespace

// The first-run road against the stand-in service, as a user walks it: language, sign-in with
// Google, account page, home; a restart that restores the sign-in; sign-out.
class TestFirstRun : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        startStandinProcess(m_standin);
        if (QTest::currentTestFailed())
            return;
        m_browser.install();
    }

    void cleanupTestCase()
    {
        RedirectBrowser::uninstall();
        m_standin.kill();
        m_standin.waitForFinished();
    }

    void languageSignInRestartSignOut()
    {
        {
            // Scoped so this window is destroyed before the second run builds its own.
            MainWindow window(m_pages, m_startup);
            window.applyWindowOptions();
            window.show();
            QSignalSpy loaded(window.root(), &RootApp::loaded);
            QVERIFY(loaded.wait(30000));
            Navigator *nav = window.root()->navigator();
            auto *language = qobject_cast<LanguagePage *>(nav->top());
            QVERIFY(language);
            // The tile is found by its object name, the Arabic language name. The Continue button
            // must then show its Arabic label, which proves the choice applied live.
            QTest::mouseClick(language->findChild<LanguageTile *>(QStringLiteral("العربية")), Qt::LeftButton);
            auto *proceed = language->findChild<QPushButton *>(QStringLiteral("continueButton"));
            QCOMPARE(proceed->text(), QStringLiteral("متابعة"));
            QTest::mouseClick(proceed, Qt::LeftButton);

            signInWithGoogle(nav);
            if (QTest::currentTestFailed())
                return;

            QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<AccountPage *>(nav->top()), 10000);
            QCOMPARE(shownText(nav->top(), "usernameValue"), QStringLiteral("Stand-in User"));
            QCOMPARE(shownText(nav->top(), "emailValue"), QStringLiteral("standin.user@example.com"));
            QCOMPARE(nav->depth(), 1);
            // Exactly one browser opening so far: the Google sign-in.
            QCOMPARE(m_browser.opened.size(), 1);
            QVERIFY(storedToken().has_value());
            const QByteArray prefs =
                TestSupport::readFile(TestSupport::dataPath(QStringLiteral("user_preference.json")));
            // The language choice has reached the preferences file that the second run reads.
            QVERIFY(prefs.contains("\"language\":\"ar\""));

            QTest::mouseClick(nav->top()->findChild<QPushButton *>(QStringLiteral("continueButton")), Qt::LeftButton);
            QTRY_COMPARE(nav->top()->objectName(), QStringLiteral("homePage"));
            QCOMPARE(nav->depth(), 1);
        }

        // A new run: only what was stored remains.
        currentSession().resetForTesting();
        // Clears what the first run kept in memory, so the new window can restore the sign-in and
        // the language only from storage.
        GoogleAccountClient::resetForTesting();
        UserPreferences::resetToDefaults();
        MainWindow window(m_pages, m_startup);
        window.show();
        QSignalSpy loaded(window.root(), &RootApp::loaded);
        QVERIFY(loaded.wait(10000));
        Navigator *nav = window.root()->navigator();
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<AccountPage *>(nav->top()), 10000);
        QCOMPARE(m_browser.opened.size(), 1); // restored without the browser
        QCOMPARE(UserPreferences::language, LocaleCode::ar);
        QCOMPARE(signInStatus(), kSignedIn);

        QTest::mouseClick(nav->top()->findChild<QAbstractButton *>(QStringLiteral("logout")), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<SignInPage *>(nav->top()), 10000);
        QCOMPARE(nav->depth(), 1);
        QCOMPARE(storedToken(), std::nullopt);
        QCOMPARE(signInStatus(), 0);
    }

private:
    VersionCheckStartup m_startup;
    // Declared after m_startup, so that member already exists when the pages take a reference to
    // it.
    FirstRunPages m_pages{m_startup};
    QProcess m_standin;
    RedirectBrowser m_browser;
};

QTEST_MAIN(TestFirstRun)
#include "tst_firstrun.moc"
