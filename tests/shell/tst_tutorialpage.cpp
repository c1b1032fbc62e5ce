/*
 * Drives a TutorialPage inside a Navigator: the countdown on its Continue button, the reminder
 * shown when the tutorial web site was not opened, keyboard focus inside that reminder, and a
 * browser that fails to start. init builds a new navigator, registers it with GlobalKeys and
 * pushes a page whose own timer interval is long, so each case moves the countdown with tick().
 * cleanup destroys the navigator, restores the browser program and drops the log sink and its
 * messages. WalkThroughPages makes the page after Continue the real shortcut set-up page, which is
 * why going on raises the navigator's depth to 2.
 */
#include "StandInPages.h"
#include "TestLog.h"
#include "common/AppConfig.h"
#include "common/ExternalBrowser.h"
#include "send/NativeChannel.h"
#include "send/ui/ShortcutRoutes.h"
#include "shell/UserPreferences.h"
#include "shell/ui/GlobalKeys.h"
#include "shell/ui/Navigator.h"
#include "shell/ui/TutorialPage.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QtTest>
#include <memory>

namespace {
// Filled through capture only while it is installed as the TestLog sink; cleanup empties it.
QStringList s_log;
void capture(const QString &message)
{
    s_log << message;
}
} // namespace

// The walk-through's next page is the real shortcut set-up.
struct WalkThroughPages : StandInPages
{
    // Its app() is passed to ShortcutRoutes so that the set-up page can be opened.
    NativeChannel runnerChannel;
    void openShortcutSetupPage(QWidget *from, bool openedFromSettings) override
    {
        ShortcutRoutes::openSetupPage(*this, runnerChannel.app(), from, openedFromSettings);
    }
};

class TestTutorialPage : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        UserPreferences::resetToDefaults();
        AppConfig::reload();
        // Uses the Unix command true as the browser: it exits at once with success, so opening the
        // site works without a real browser, and "false" later gives a launch that fails.
        ExternalBrowser::setProgramForTesting(QStringLiteral("true"));
        m_nav = std::make_unique<Navigator>();
        GlobalKeys::set(GlobalKeys::navigator, m_nav.get());
        m_page = new TutorialPage(m_pages, 3600 * 1000); // the test ticks
        // Pushed as the only page, so depth 2 in later checks means exactly one page was opened on
        // top of it.
        m_nav->push(m_page);
        m_nav->resize(400, 600);
        m_nav->show();
    }
    void cleanup()
    {
        // Destroys the navigator before the next init builds a new one; m_page is not cleared here
        // but is reassigned in init.
        m_nav.reset();
        ExternalBrowser::setProgramForTesting({});
        TestLog::setSink(nullptr);
        s_log.clear();
    }

    // Ten ticks bring the label to "0s" with the button still disabled, and only the eleventh
    // unlocks it, which is why unlock() ticks 11 times.
    void countdownUnlocksOnTheTickAfterZero()
    {
        QPushButton *next = m_page->continueButton();
        QCOMPARE(next->text(), QStringLiteral("Continue (10s)"));
        QVERIFY(!next->isEnabled());
        for (int i = 0; i < 10; ++i)
            m_page->tick();
        QCOMPARE(next->text(), QStringLiteral("Continue (0s)"));
        QVERIFY(!next->isEnabled());
        m_page->tick();
        QCOMPARE(next->text(), QStringLiteral("Continue"));
        QVERIFY(next->isEnabled());
        QVERIFY(m_page->canContinue());
    }

    void countdownSuffixFollowsTheTranslation()
    {
        UserPreferences::language = LocaleCode::es;
        // Sending LanguageChange makes the page redo its texts; the countdown suffix must survive
        // the new wording.
        QEvent change(QEvent::LanguageChange);
        QCoreApplication::sendEvent(m_page, &change);
        QCOMPARE(m_page->continueButton()->text(), QStringLiteral("Continuar (10s)"));
    }

    // Without the web site the reminder comes first; a click beside it keeps the user here, its
    // Continue leads on to the shortcut set-up.
    void continueWithoutTheWebSiteShowsTheReminder()
    {
        unlock();
        UserPreferences::language = LocaleCode::es;
        m_page->continueButton()->click();
        QVERIFY(m_page->reminder());
        // The sentence is one row of the text table, with the web site's host in it.
        const QString text = m_page->reminder()->findChild<QLabel *>(QStringLiteral("reminderText"))->text();
        QVERIFY2(text.startsWith(QStringLiteral("Puede visitar «tavrelune.app»")), qPrintable(text));

        // The click at (2, 2) lands on the reminder itself, beside its card, and closes it without
        // leaving the page.
        QTest::mouseClick(m_page->reminder(), Qt::LeftButton, {}, QPoint(2, 2));
        // Closing may happen after the event loop runs, hence the retrying check.
        QTRY_VERIFY(!m_page->reminder());
        QCOMPARE(m_nav->top(), m_page);

        m_page->continueButton()->click();
        m_page->reminder()->findChild<QPushButton *>(QStringLiteral("reminderContinue"))->click();
        // The reminder's Continue pushes the set-up page on top of the tutorial.
        QCOMPARE(m_nav->depth(), 2);
        QVERIFY(m_nav->top() != m_page);
        QTRY_VERIFY(!m_page->reminder());
    }

    // The reminder is a dialog: Tab stays on its card, Escape closes it and the keys go back to
    // the page's Continue.
    void theReminderHoldsTheKeysAndGivesThemBack()
    {
        unlock();
        // Key events need an active window, so the test waits for activation before it moves
        // focus.
        m_nav->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_nav.get()));
        QPushButton *next = m_page->continueButton();
        next->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), next);
        // Space presses the focused button as a click would, which opens the reminder.
        QTest::keyClick(next, Qt::Key_Space);
        QTRY_VERIFY(m_page->reminder());
        QCOMPARE(QAccessible::queryAccessibleInterface(m_page->reminder())->role(), QAccessible::Dialog);
        QVERIFY(!m_page->reminder()->accessibleName().isEmpty());
        auto *onCard = m_page->reminder()->findChild<QPushButton *>(QStringLiteral("reminderContinue"));
        QTRY_COMPARE(QApplication::focusWidget(), onCard);
        // Tab, Tab and Backtab all leave focus on the card's button, so focus cannot leave the
        // dialog.
        for (Qt::Key key : {Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Backtab}) {
            QTest::keyClick(QApplication::focusWidget(), key);
            QCOMPARE(QApplication::focusWidget(), onCard);
        }
        QTest::keyClick(onCard, Qt::Key_Escape);
        QTRY_VERIFY(!m_page->reminder());
        // After Escape, focus goes back to the button that opened the reminder.
        QTRY_COMPARE(QApplication::focusWidget(), next);
        QCOMPARE(m_nav->top(), m_page);
    }

    void continueAfterTheWebSiteGoesStraightOn()
    {
        // Opening the site first sets websiteOpened, and then Continue skips the reminder.
        m_page->findChild<QPushButton *>(QStringLiteral("viewTutorialOnWebsite"))->click();
        QVERIFY(m_page->websiteOpened());
        unlock();
        m_page->continueButton()->click();
        QVERIFY(!m_page->reminder());
        QCOMPARE(m_nav->depth(), 2);
    }

    void aBrowserThatCannotStartIsOnlyLogged()
    {
        TestLog::setSink(&capture);
        ExternalBrowser::setProgramForTesting(QStringLiteral("false"));
        m_page->openTutorialsWebsite();
        // The failed launch is reported later, so the check retries until the log line appears;
        // the navigator still shows this page.
        QTRY_VERIFY(s_log.contains(QStringLiteral("Could not launch https://tavrelune.app/en/tutorials.html")));
        QCOMPARE(m_nav->top(), m_page);
    }

private:
    // Ten ticks reach zero and the eleventh enables Continue.
    void unlock()
    {
        for (int i = 0; i < 11; ++i)
            m_page->tick();
    }

    WalkThroughPages m_pages;
    std::unique_ptr<Navigator> m_nav;
    TutorialPage *m_page = nullptr;
};

QTEST_MAIN(TestTutorialPage)
#include "tst_tutorialpage.moc"
