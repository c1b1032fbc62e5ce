#include "StandInPages.h"
#include "TestSupport.h"
#include "shell/StartupServices.h"
#include "shell/UserPreferences.h"
#include "shell/ui/GlobalKeys.h"
#include "shell/ui/MainWindow.h"
#include "shell/ui/Navigator.h"
#include "shell/ui/RootApp.h"
#include "shell/ui/SnackBar.h"
#include "shell/ui/UiKit.h"

#include <QAbstractButton>
#include <QSignalSpy>
#include <QtTest>

namespace {
struct CountingServices : StartupServices
{
    int channel = 0, shortcuts = 0, versionChecks = 0;
    bool answer = false;
    void createChannel() override { ++channel; }
    void loadShortcutSettings() override { ++shortcuts; }
    void checkVersion(QObject *, std::function<void(bool)> done) override
    {
        ++versionChecks;
        done(answer);
    }
};

QWidget *page(const char *name)
{
    auto *w = new QWidget;
    w->setObjectName(QLatin1String(name));
    return w;
}

struct NamedPages : StandInPages
{
    QWidget *createLanguagePage() override { return page("language"); }
    QWidget *createUpdateRequiredPage() override { return page("update"); }
    QWidget *createSignInPage() override { return page("signIn"); }
};
} // namespace

class TestRootApp : public QObject
{
    Q_OBJECT
private slots:
    void firstPage_data()
    {
        QTest::addColumn<QByteArray>("prefs");
        QTest::addColumn<bool>("needsUpdate");
        QTest::addColumn<QString>("page");
        QTest::addColumn<int>("versionChecks");
        QTest::newRow("first run") << QByteArray() << true << "language" << 0;
        QTest::newRow("update required") << QByteArray(R"({"isLanguageSelected":true})") << true << "update" << 1;
        QTest::newRow("sign in") << QByteArray(R"({"isLanguageSelected":true})") << false << "signIn" << 1;
    }
    void firstPage()
    {
        QFETCH(QByteArray, prefs);
        QFETCH(bool, needsUpdate);
        QFETCH(QString, page);
        QFETCH(int, versionChecks);
        TestSupport::clearDataFolder();
        if (!prefs.isEmpty())
            QVERIFY(TestSupport::writeFile(TestSupport::dataPath(QStringLiteral("user_preference.json")), prefs));
        CountingServices services;
        services.answer = needsUpdate;
        NamedPages pages;

        MainWindow window(pages, services);
        window.applyWindowOptions();
        window.show();
        QCOMPARE(window.size(), QSize(1200, 800));
        QCOMPARE(window.minimumSize(), QSize(400, 600));
        QCOMPARE(window.windowTitle(), QStringLiteral("Tavrelune"));
        QVERIFY(window.root()->isLoading());
        QSignalSpy loaded(window.root(), &RootApp::loaded);
        QVERIFY(loaded.wait(2000));
        QCOMPARE(window.root()->navigator()->top()->objectName(), page);
        QCOMPARE(services.channel, 1);
        QCOMPARE(services.shortcuts, 1);
        QCOMPARE(services.versionChecks, versionChecks);
        QVERIFY(QFileInfo::exists(TestSupport::dataPath(QStringLiteral("user_preference.json"))));
    }

    // The window opens inside the screen's available area: a small or scaled screen (1280x720
    // logical, under a top panel) gets a window whose title bar and bottom are both on it.
    void theFirstWindowFitsItsScreen_data()
    {
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QSize>("size");
        QTest::newRow("roomy") << QRect(0, 0, 1920, 1040) << QSize(1200, 800);
        QTest::newRow("1280x720 under a panel") << QRect(0, 27, 1280, 693) << QSize(1200, 653);
        QTest::newRow("narrow") << QRect(0, 0, 1024, 768) << QSize(1024, 728);
        QTest::newRow("second screen") << QRect(1920, 0, 1366, 728) << QSize(1200, 688);
    }
    void theFirstWindowFitsItsScreen()
    {
        QFETCH(QRect, available);
        QFETCH(QSize, size);
        const QRect first = MainWindow::firstGeometry(available);
        QCOMPARE(first.size(), size);
        QVERIFY(available.contains(first));
        // Room for a title bar above it.
        QVERIFY(first.top() + first.height() + MainWindow::kTitleBarRoom <= available.bottom() + 1
                || first.height() == 800);
    }

    // Escape and Alt+Left leave a full-window page as its back arrow does, wherever the keyboard
    // is on it; on the first page they do nothing.
    void escapeAndAltLeftLeaveAPage_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::newRow("Escape") << int(Qt::Key_Escape) << int(Qt::NoModifier);
        QTest::newRow("Alt+Left") << int(Qt::Key_Left) << int(Qt::AltModifier);
    }
    void escapeAndAltLeftLeaveAPage()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        TestSupport::clearDataFolder();
        CountingServices services;
        NamedPages pages;
        MainWindow window(pages, services);
        QSignalSpy loaded(window.root(), &RootApp::loaded);
        window.show();
        window.activateWindow(); // as the user's window is: Alt+Left is a shortcut
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QTRY_VERIFY_WITH_TIMEOUT(!loaded.isEmpty(), 2000);
        Navigator *nav = window.root()->navigator();
        QWidget *first = nav->top();
        QWidget *settings = pages.createSettingsPage();
        nav->push(settings);
        QWidget *inside = settings->findChild<QAbstractButton *>();
        QVERIFY(inside);
        inside->setFocus(Qt::TabFocusReason);
        QTest::keyClick(inside, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QTRY_COMPARE(nav->top(), first);
        QTest::keyClick(first, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(nav->top(), first);
    }

    void snackBarsShowOnTheNavigatorAndDisappear()
    {
        TestSupport::clearDataFolder();
        CountingServices services;
        NamedPages pages;
        MainWindow window(pages, services);
        window.show();
        QSignalSpy loaded(window.root(), &RootApp::loaded);
        QVERIFY(loaded.wait(2000));
        QVERIFY(GlobalKeys::get(GlobalKeys::homePage) == nullptr);
        showErrorSnackBar(QStringLiteral("<b>not html</b>"));
        QCOMPARE(SnackBar::currentText(), QStringLiteral("<b>not html</b>"));
        QVERIFY(SnackBar::currentIsError());
        QTRY_VERIFY_WITH_TIMEOUT(SnackBar::currentText().isEmpty(), 6000);
    }

    void kitBasics()
    {
        QToolButton *disabled = UiKit::compactIconButton(QStringLiteral("close"), nullptr);
        QVERIFY(!disabled->isEnabled());
        int pressed = 0;
        QToolButton *enabled = UiKit::compactIconButton(QStringLiteral("add"), [&pressed] { ++pressed; }, QStringLiteral("Add"));
        enabled->click();
        QCOMPARE(pressed, 1);
        QCOMPARE(enabled->toolTip(), QStringLiteral("Add"));
        QLabel *text = UiKit::themedText(QStringLiteral("<i>x</i>"));
        QCOMPARE(text->textFormat(), Qt::PlainText);
        delete disabled;
        delete enabled;
        delete text;
    }
};

QTEST_MAIN(TestRootApp)
#include "tst_rootapp.moc"
