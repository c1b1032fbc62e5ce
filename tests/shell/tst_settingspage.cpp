#include "Screenshots.h"
#include "TestSupport.h"
#include "common/AppConfig.h"
#include "common/JsonFile.h"
#include "shell/TutorialsLink.h"
#include "shell/UiMetrics.h"
#include "shell/UserPreferences.h"
#include "shell/ui/GlobalKeys.h"
#include "shell/ui/Navigator.h"
#include "shell/ui/SettingsPage.h"
#include "shell/ui/SnackBar.h"
#include "shell/ui/Theme.h"
#include "shell/ui/UiKit.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>
#include <memory>

using Outcome = SettingsPageServices::CookieOutcome;

class TestSettingsPage : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        UserPreferences::resetToDefaults();
        UserPreferences::applyGradientColours();
        Theme::applyScaleAndThemes();
        QGuiApplication::setLayoutDirection(Qt::LeftToRight);
        m_nav = std::make_unique<Navigator>();
        GlobalKeys::set(GlobalKeys::navigator, m_nav.get());
        m_nav->push(new QWidget);
        m_page = new SettingsPage(m_services);
        m_nav->push(m_page);
        m_nav->resize(400, 600);
        m_nav->show();
    }
    void cleanup()
    {
        m_nav.reset();
        m_services = {};
        UserPreferences::resetToDefaults();
        UserPreferences::applyGradientColours();
        Theme::applyScaleAndThemes();
        QGuiApplication::setLayoutDirection(Qt::LeftToRight);
    }

    void nearestScaleOption_data()
    {
        QTest::addColumn<double>("scale");
        QTest::addColumn<double>("shown");
        QTest::newRow("small") << 0.8 << 0.8;
        QTest::newRow("tie goes to the larger") << 0.9 << 1.0;
        QTest::newRow("medium") << 1.0 << 1.0;
        QTest::newRow("tie, upper") << 1.1 << 1.2;
        QTest::newRow("below every option") << 0.5 << 0.8;
        QTest::newRow("above every option") << 2.0 << 1.2;
    }
    void nearestScaleOption()
    {
        QFETCH(double, scale);
        QFETCH(double, shown);
        QCOMPARE(SettingsPage::nearestScaleOption(scale), shown);
    }

    void rowsInOrderWithTheVersion()
    {
        QStringList titles;
        const auto labels = m_page->findChildren<QLabel *>();
        for (QLabel *label : labels)
            titles << label->text();
        for (const char *title : {"Settings", "Language", "Theme", "Font Size", "All Tutorial", "Setup Shortcut Key",
                                  "Shortcut Key Tutorial", "Browser Cookies", "Version"})
            QVERIFY2(titles.contains(QLatin1String(title)), title);
        QCOMPARE(m_page->findChild<QLabel *>(QStringLiteral("versionText"))->text(), QStringLiteral("2.3"));
        QCOMPARE(AppConfig::value(QStringLiteral("appVersion")), QStringLiteral("2.3"));
        auto *fontSize = m_page->findChild<QComboBox *>(QStringLiteral("fontSizeChoice"));
        QCOMPARE(fontSize->currentText(), QStringLiteral("Medium"));
        QCOMPARE(m_page->findChild<QComboBox *>(QStringLiteral("themeChoice"))->currentText(),
                 QStringLiteral("Midnight City"));
    }

    // The language changes at once, right to left for Arabic, and what the user typed elsewhere stays.
    void languageChangesLiveAndTurnsTheLayout()
    {
        auto *typed = new QLineEdit(m_nav->widget(0));
        typed->setText(QStringLiteral("https://half.typ"));
        QToolButton *back = UiKit::compactIconButton(
            QStringLiteral("arrow_back"), [] {}, {}, m_nav->widget(0));
        const QImage ltrArrow = back->icon().pixmap(back->iconSize()).toImage();

        auto *language = m_page->findChild<QComboBox *>(QStringLiteral("languageChoice"));
        language->activated(5); // العربية
        QCOMPARE(UserPreferences::language, LocaleCode::ar);
        QCOMPARE(QGuiApplication::layoutDirection(), Qt::RightToLeft);
        QCOMPARE(m_page->layoutDirection(), Qt::RightToLeft);
        QCOMPARE(m_page->findChild<QPushButton *>(QStringLiteral("clearCookies"))->text(), QStringLiteral("مسح الكل"));
        QCOMPARE(m_page->findChild<QComboBox *>(QStringLiteral("fontSizeChoice"))->currentText(),
                 QStringLiteral("متوسط"));
        QCOMPARE(typed->text(), QStringLiteral("https://half.typ"));
        QCOMPARE(back->icon().pixmap(back->iconSize()).toImage(), ltrArrow.mirrored(true, false));
        QVERIFY(TestSupport::readFile(TestSupport::dataPath(QStringLiteral("user_preference.json")))
                    .contains("\"language\":\"ar\""));
        Screenshots::save(m_nav.get(), QStringLiteral("settings-ar"));

        language->activated(3); // Español
        QCOMPARE(QGuiApplication::layoutDirection(), Qt::LeftToRight);
        QCOMPARE(m_page->findChild<QPushButton *>(QStringLiteral("clearCookies"))->text(),
                 QStringLiteral("Borrar todo"));
        QCOMPARE(back->icon().pixmap(back->iconSize()).toImage(), ltrArrow);
    }

    void themeSwitchesModeAndColoursAtOnce()
    {
        UiKit::TextOptions plain;
        QLabel *label = UiKit::themedText(QStringLiteral("x"), plain, m_page);
        QCOMPARE(label->palette().color(QPalette::WindowText), QColor(Qt::white));

        auto *theme = m_page->findChild<QComboBox *>(QStringLiteral("themeChoice"));
        theme->activated(8); // Light Blue
        QCOMPARE(UserPreferences::gradientTheme, GradientTheme::lightBlue);
        QCOMPARE(UserPreferences::themeMode, ThemeMode::light);
        QCOMPARE(UserPreferences::gradientEnd, (Rgb{150, 178, 255}));
        QCOMPARE(label->palette().color(QPalette::WindowText), QColor(43, 46, 72));
        QVERIFY(TestSupport::readFile(TestSupport::dataPath(QStringLiteral("user_preference.json")))
                    .contains("\"gradientTheme\":\"lightBlue\""));

        theme->activated(4); // Metal
        QCOMPARE(UserPreferences::themeMode, ThemeMode::dark);
        QCOMPARE(label->palette().color(QPalette::WindowText), QColor(Qt::white));
    }

    void largeScalesTheMetricsAndTheKit()
    {
        QToolButton *button = UiKit::compactIconButton(
            QStringLiteral("settings"), [] {}, {}, m_page);
        QLabel *label = UiKit::themedText(QStringLiteral("x"), {}, m_page);
        m_page->findChild<QComboBox *>(QStringLiteral("fontSizeChoice"))->activated(2); // Large
        QCOMPARE(UserPreferences::scaleFactor, 1.2);
        QCOMPARE(UiMetrics::sidebarWidth, 42 * 1.2);
        QCOMPARE(UiMetrics::size2, 2 * 1.2);
        QCOMPARE(button->iconSize(), QSize(24, 24));
        QCOMPARE(label->font().pixelSize(), 19); // 16 × 1.2
        QCOMPARE(m_page->scaleChoice(), 1.2);
    }

    void cookieOutcomes_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("error");
        QTest::newRow("cleared") << int(Outcome::cleared) << "Cookies Cleared Successfully" << false;
        QTest::newRow("asked, no outcome") << int(Outcome::requested) << "Clearing cookies…" << false;
        QTest::newRow("failed") << int(Outcome::failed) << "Failed to clear all cookies." << true;
        QTest::newRow("raised") << int(Outcome::raised) << "Failed to clear all cookies. disk gone" << true;
    }
    void cookieOutcomes()
    {
        QFETCH(int, kind);
        QFETCH(QString, shown);
        QFETCH(bool, error);
        m_services.clearAllCookies = [kind](std::function<void(Outcome)> done) {
            done({Outcome::Kind(kind), QStringLiteral("disk gone")});
        };
        auto *page = new SettingsPage(m_services);
        m_nav->push(page);
        page->clearAllCookies();
        QCOMPARE(SnackBar::currentText(), shown);
        QCOMPARE(SnackBar::currentIsError(), error);
    }

    void cookieOutcomeAfterThePageLeftShowsNothing()
    {
        std::function<void(Outcome)> later;
        m_services.clearAllCookies = [&later](std::function<void(Outcome)> done) { later = done; };
        auto *page = new SettingsPage(m_services);
        m_nav->push(page);
        page->clearAllCookies();
        m_nav->pop();
        const QString before = SnackBar::currentText();
        later({Outcome::cleared, {}});
        QCOMPARE(SnackBar::currentText(), before);
    }

    void shortcutGuideOnlyOnceTheKeysAreLoaded()
    {
        bool loaded = false;
        int opened = 0;
        m_services.shortcutSettingsLoaded = [&loaded] { return loaded; };
        m_services.openShortcutGuide = [&opened](QWidget *) { ++opened; };
        auto *page = new SettingsPage(m_services);
        m_nav->push(page);
        auto *view = page->findChild<QPushButton *>(QStringLiteral("viewShortcutGuide"));
        view->click();
        QCOMPARE(opened, 0);
        loaded = true;
        view->click();
        QCOMPARE(opened, 1);
    }

    void tutorialsAddress_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("site");
        QTest::addColumn<QString>("address");
        QTest::newRow("hi") << int(LocaleCode::hi) << "https://site.example/"
                            << "https://site.example/hi/tutorials.html";
        QTest::newRow("es, no slash") << int(LocaleCode::es) << "https://site.example"
                                      << "https://site.example/es/tutorials.html";
        QTest::newRow("en") << int(LocaleCode::en) << "https://site.example/"
                            << "https://site.example/en/tutorials.html";
    }
    void tutorialsAddress()
    {
        QFETCH(int, language);
        QFETCH(QString, site);
        QFETCH(QString, address);
        AppConfig::setOverride(QStringLiteral("webSiteUrl"), site);
        UserPreferences::language = LocaleCode(language);
        QCOMPARE(tutorialsPageUrl(), address);
        AppConfig::reload();
    }

private:
    SettingsPageServices m_services;
    std::unique_ptr<Navigator> m_nav;
    SettingsPage *m_page = nullptr;
};

QTEST_MAIN(TestSettingsPage)
#include "tst_settingspage.moc"
