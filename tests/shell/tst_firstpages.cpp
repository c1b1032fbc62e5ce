/*
 * Drives the first pages of a first run through a real MainWindow and RootApp. FirstPages supplies
 * the real LanguagePage and named placeholder widgets for the update and sign-in pages.
 * FakeVersionCheck answers the version check one event-loop turn later with a chosen answer,
 * recording how often it was asked and in which language. The first test picks Arabic and checks
 * that the button text changes at once, that the preference file changes only on Continue, and
 * that Continue leads to sign-in or update as the check answers. The other tests build
 * UpdateRequiredPage from a set UpdateCheckResult::current() and check its labels and which
 * download addresses reach the opener.
 */
#include "StandInPages.h"
#include "TestSupport.h"
#include "account/VersionCheck.h"
#include "shell/StartupServices.h"
#include "shell/UserPreferences.h"
#include "shell/ui/LanguagePage.h"
#include "shell/ui/LanguageTile.h"
#include "shell/ui/MainWindow.h"
#include "shell/ui/Navigator.h"
#include "shell/ui/RootApp.h"
#include "shell/ui/SnackBar.h"
#include "shell/ui/UpdateRequiredPage.h"
#include "texts/UiTextTable.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

namespace {
// Counts calls and records the language in effect when the check starts, so the test can see the
// check ran after the choice was applied.
struct FakeVersionCheck : StartupServices
{
    bool answer = false;
    int calls = 0;
    QString languageAtCheck;
    void checkVersion(QObject *context, std::function<void(bool)> done) override
    {
        ++calls;
        languageAtCheck = UserPreferences::currentLanguageCode();
        // Deferred with singleShot(0, context): done runs on a later event-loop turn, and not at
        // all if context is destroyed first.
        QTimer::singleShot(0, context, [this, done] { done(answer); });
    }
};

// A parentless widget whose objectName lets the test tell which page the navigator reached.
QWidget *named(const char *name)
{
    auto *w = new QWidget;
    w->setObjectName(QLatin1String(name));
    return w;
}

// The real language page; the pages after it by name.
struct FirstPages : StandInPages
{
    // Held by reference, so the services object must outlive these pages; each test declares it
    // first.
    StartupServices &startup;
    explicit FirstPages(StartupServices &s) : startup(s) {}
    // Passes itself as the page factory, so the language page continues into the named
    // placeholders below.
    QWidget *createLanguagePage() override { return new LanguagePage(*this, startup); }
    QWidget *createUpdateRequiredPage() override { return named("update"); }
    QWidget *createSignInPage() override { return named("signIn"); }
};

QLabel *label(QWidget *root, const char *name)
{
    // Returns null when no such label exists; callers dereference the result directly.
    return root->findChild<QLabel *>(QLatin1String(name));
}
} // namespace

// The pages of a first run before sign-in: the language page and the update-required page.
class TestFirstPages : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Replaces the text table for every test in the class. "Continue" has all six languages in
        // column order en, tw, cn, es, hi, ar; the latest-version line has only English and
        // Spanish, the two languages the update test uses.
        UiTextTable::setEntriesForTesting({
            UiTextEntry({QStringLiteral("Continue"), QStringLiteral("繼續"), QStringLiteral("继续"),
                         QStringLiteral("Continuar"), QStringLiteral("जारी रखें"), QStringLiteral("متابعة")}),
            UiTextEntry({QStringLiteral("Latest Version: %s"), {}, {}, QStringLiteral("Última versión: %s"), {}, {}}),
        });
    }

    void tapSwitchesLanguageAtOnceAndContinueStoresIt_data()
    {
        QTest::addColumn<bool>("needsUpdate");
        QTest::addColumn<QString>("next");
        // A false answer leads to sign-in, a true one to the update page.
        QTest::newRow("to sign-in") << false << "signIn";
        QTest::newRow("to update") << true << "update";
    }
    void tapSwitchesLanguageAtOnceAndContinueStoresIt()
    {
        QFETCH(bool, needsUpdate);
        QFETCH(QString, next);
        // Cleared for each row so the preference file starts with isLanguageSelected false.
        TestSupport::clearDataFolder();
        FakeVersionCheck services;
        services.answer = needsUpdate;
        FirstPages pages(services);
        MainWindow window(pages, services);
        window.resize(1000, 800);
        window.show();
        QSignalSpy loaded(window.root(), &RootApp::loaded);
        QVERIFY(loaded.wait(2000));
        // On a first run the navigator must open on the language page.
        auto *page = qobject_cast<LanguagePage *>(window.root()->navigator()->top());
        QVERIFY(page);
        auto *proceed = page->findChild<QPushButton *>(QStringLiteral("continueButton"));
        QVERIFY(!proceed->isVisible()); // nothing chosen yet

        // Tiles are found by objectName, the language's name in its own script.
        page->findChild<LanguageTile *>(QStringLiteral("العربية"))->click();
        QVERIFY(proceed->isVisible());
        QCOMPARE(proceed->text(), QStringLiteral("متابعة"));
        // Tiles keep their fixed 240 width after the switch to Arabic.
        QCOMPARE(page->findChild<LanguageTile *>(QStringLiteral("English"))->width(), 240);
        // Not stored before Continue.
        const QByteArray before = TestSupport::readFile(TestSupport::dataPath(QStringLiteral("user_preference.json")));
        // Matches the raw JSON text, so it relies on compact output with no spaces.
        QVERIFY(before.contains("\"isLanguageSelected\":false"));

        proceed->click();
        // Busy while the deferred version reply is pending.
        QVERIFY(page->isBusy());
        QTRY_COMPARE(window.root()->navigator()->top()->objectName(), next);
        // Depth 1: the next page replaces the language page instead of stacking on it.
        QCOMPARE(window.root()->navigator()->depth(), 1);
        QCOMPARE(services.calls, 1);
        // The check ran after the choice took effect, with code "ar".
        QCOMPARE(services.languageAtCheck, QStringLiteral("ar"));
        const QByteArray after = TestSupport::readFile(TestSupport::dataPath(QStringLiteral("user_preference.json")));
        QVERIFY(after.contains("\"isLanguageSelected\":true"));
        QVERIFY(after.contains("\"language\":\"ar\""));
        // Resets the in-memory preferences so the next row and test start from defaults.
        UserPreferences::resetToDefaults();
    }

    void updatePageShowsTheReply_data()
    {
        QTest::addColumn<bool>("withDetails");
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("latest");
        QTest::addColumn<QString>("message");
        // With details, "%s" becomes 3.1 and the message is shown as sent, in German, whatever the
        // language; without details, the Spanish line reads Unknown and the message is the default
        // sentence.
        QTest::newRow("details, english") << true << int(LocaleCode::en) << "Latest Version: 3.1"
                                          << "Bitte aktualisieren";
        QTest::newRow("none, spanish") << false << int(LocaleCode::es) << "Última versión: Unknown"
                                       << "Please update version to continue.";
    }
    void updatePageShowsTheReply()
    {
        QFETCH(bool, withDetails);
        QFETCH(int, language);
        QFETCH(QString, latest);
        QFETCH(QString, message);
        UpdateCheckResult result;
        result.needUpdate = true;
        if (withDetails) {
            result.latestVersion = QStringLiteral("3.1");
            result.updateMessage = QStringLiteral("Bitte aktualisieren"); // shown as sent
        }
        // The page reads this shared result while it is constructed.
        UpdateCheckResult::current() = result;
        UserPreferences::language = LocaleCode(language);
        UpdateRequiredPage page;
        // Set back right after construction, so the labels prove the page took its texts when
        // built.
        UserPreferences::language = LocaleCode::en;
        QCOMPARE(label(&page, "latestVersion")->text(), latest);
        QCOMPARE(label(&page, "updateMessage")->text(), message);
    }

    void downloadOpensOnlyWebAddresses_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("opened");
        QTest::addColumn<QString>("snack");
        // Only https opens; an empty address shows "not available" and never reaches the opener;
        // file and javascript addresses are refused before it; the http row reaches the opener,
        // which refuses it.
        QTest::newRow("https") << "https://tavrelune.app/download" << true << "";
        QTest::newRow("missing") << "" << false << "Download URL not available";
        QTest::newRow("file") << "file:///etc/passwd" << false
                              << "Failed to open download link: Exception: Cannot launch URL";
        QTest::newRow("script") << "javascript:alert(1)" << false
                                << "Failed to open download link: Exception: Cannot launch URL";
        QTest::newRow("browser refuses") << "http://dl.example.com/a" << false
                                         << "Failed to open download link: Exception: Cannot launch URL";
    }
    void downloadOpensOnlyWebAddresses()
    {
        QFETCH(QString, url);
        QFETCH(bool, opened);
        QFETCH(QString, snack);
        UpdateCheckResult result;
        if (!url.isEmpty())
            result.downloadUrl = url;
        UpdateCheckResult::current() = result;
        QList<QUrl> asked;
        // Records every address asked and succeeds only for https.
        const UrlOpener openUrl = [&asked](const QUrl &u) {
            asked.append(u);
            return u.scheme() == QLatin1String("https"); // the desktop opens https only here
        };

        FakeVersionCheck services;
        FirstPages pages(services);
        MainWindow window(pages, services);
        window.show();
        QSignalSpy loaded(window.root(), &RootApp::loaded);
        QVERIFY(loaded.wait(2000));
        auto *page = new UpdateRequiredPage(openUrl);
        window.root()->navigator()->push(page);
        page->findChild<QPushButton *>(QStringLiteral("downloadButton"))->click();
        // Opened exactly when the window is no longer visible.
        QCOMPARE(!window.isVisible(), opened); // opening the link closes the program
        QCOMPARE(SnackBar::currentText(), snack);
        // "http" is a prefix of "https", so both the https and http rows expect one hand-over and
        // the others none.
        const bool handedOver = url.startsWith(QLatin1String("http"));
        QCOMPARE(asked.size(), handedOver ? 1 : 0);
    }
};

QTEST_MAIN(TestFirstPages)
#include "tst_firstpages.moc"
