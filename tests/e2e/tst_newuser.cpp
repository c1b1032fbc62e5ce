#include "FirstRunPages.h"
#include "RedirectBrowser.h"
#include "Screenshots.h"
#include "SignInSteps.h"
#include "StandinProcess.h"
#include "account/SessionStore.h"
#include "account/ui/AccountPage.h"
#include "account/ui/GoogleAccountClient.h"
#include "account/ui/SignInPage.h"
#include "account/ui/SignInPanel.h"
#include "shell/UserPreferences.h"
#include "shell/ui/LanguagePage.h"
#include "shell/ui/LanguageTile.h"
#include "shell/ui/MainWindow.h"
#include "shell/ui/Navigator.h"
#include "shell/ui/RootApp.h"
#include "shell/ui/TutorialPage.h"

#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

// A first sign-in against the stand-in service started with --new-user: the tutorial (its
// countdown), the reminder, the shortcut set-up, the guide's Continue, then the account page; a
// later run goes straight to the account page.
class TestNewUser : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        startStandinProcess(m_standin, {QStringLiteral("--new-user")});
        if (QTest::currentTestFailed())
            return;
        // The countdown runs in milliseconds here; its seconds are checked where the page is tested.
        m_pages.tutorialTickMs = 20;
        m_browser.install();
    }

    void cleanupTestCase()
    {
        RedirectBrowser::uninstall();
        m_standin.kill();
        m_standin.waitForFinished();
    }

    void newUserWalksThroughTheTutorial()
    {
        MainWindow window(m_pages, m_startup);
        window.applyWindowOptions();
        window.show();
        QSignalSpy loaded(window.root(), &RootApp::loaded);
        // The root loads asynchronously; the first window gets 30 s, while the later slot allows
        // only 10 s.
        QVERIFY(loaded.wait(30000));
        Navigator *nav = window.root()->navigator();
        auto *language = qobject_cast<LanguagePage *>(nav->top());
        QVERIFY(language);
        QTest::mouseClick(language->findChild<LanguageTile *>(QStringLiteral("English")), Qt::LeftButton);
        QTest::mouseClick(language->findChild<QPushButton *>(QStringLiteral("continueButton")), Qt::LeftButton);

        // signInWithGoogle reports its failures through QTest, so the slot checks and returns
        // rather than going on against whatever page is on top.
        signInWithGoogle(nav);
        if (QTest::currentTestFailed())
            return;

        // The tutorial appears only after sign-in completes as a new user; the pointer is fetched
        // again below because QTRY only polls.
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<TutorialPage *>(nav->top()), 10000);
        auto *tutorial = qobject_cast<TutorialPage *>(nav->top());
        // Continue starts disabled while the countdown runs; with tutorialTickMs at 20 it enables
        // shortly after, which QTRY_VERIFY polls for.
        QVERIFY(!tutorial->continueButton()->isEnabled());
        Screenshots::save(&window, QStringLiteral("newuser-01-tutorial"));
        QTRY_VERIFY(tutorial->continueButton()->isEnabled());
        QTest::mouseClick(tutorial->continueButton(), Qt::LeftButton);
        // Pressing Continue does not leave the page; it opens a reminder first.
        QVERIFY(tutorial->reminder());
        Screenshots::save(&window, QStringLiteral("newuser-02-reminder"));
        QTest::mouseClick(tutorial->reminder()->findChild<QPushButton *>(QStringLiteral("reminderContinue")),
                          Qt::LeftButton);
        QCOMPARE(nav->depth(), 2); // the shortcut set-up, over the tutorial
        QWidget *setup = nav->top();
        QVERIFY(setup != tutorial);

        // What the set-up's Save and the guide's Continue lead to: the guidance is reported.
        m_pages.openShortcutTutorialGuide(setup, false);
        QWidget *guide = nav->top();
        // Finishing the guide is what reports the guidance, and the account page follows it; the
        // flag is checked only once that page is on top.
        m_pages.finishTutorial(guide);
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<AccountPage *>(nav->top()), 10000);
        QVERIFY(currentSession().user->triedGuidance.newUserSetup);
        Screenshots::save(&window, QStringLiteral("newuser-03-account"));
    }

    void returningUserGoesStraightToTheAccountPage()
    {
        // Only in-process state is cleared, and whatever the first slot stored stays, which is
        // what lets this run restore the session.
        currentSession().resetForTesting();
        GoogleAccountClient::resetForTesting();
        UserPreferences::resetToDefaults();
        MainWindow window(m_pages, m_startup);
        window.show();
        QSignalSpy loaded(window.root(), &RootApp::loaded);
        QVERIFY(loaded.wait(10000));
        Navigator *nav = window.root()->navigator();
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<AccountPage *>(nav->top()), 10000);
        // Depth 1 means neither the language page nor the tutorial is stacked under the account
        // page.
        QCOMPARE(nav->depth(), 1);
        QCOMPARE(m_browser.opened.size(), 1); // restored without the browser
    }

private:
    // Declared before m_pages so that it is constructed first, because m_pages is built from it.
    VersionCheckStartup m_startup;
    FirstRunPages m_pages{m_startup};
    QProcess m_standin;
    RedirectBrowser m_browser;
};

QTEST_MAIN(TestNewUser)
#include "tst_newuser.moc"
