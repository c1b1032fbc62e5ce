/*
 * Shows the language page and the sign-in page in each UI language and saves a screenshot of each.
 * A language-page row clicks the tile named in the language's own script, then checks that the
 * preference and the Continue label changed and that the button font has a glyph for every base
 * character of the label. It also checks that the button's arrow and text sit centred as one
 * group. Each test sets the language back to English at its end.
 */
#include "Screenshots.h"
#include "StandInPages.h"
#include "account/ui/SignInPage.h"
#include "shell/StartupServices.h"
#include "shell/UserPreferences.h"
#include "shell/ui/LanguagePage.h"
#include "shell/ui/LanguageTile.h"
#include "shell/ui/RootApp.h"
#include "shell/ui/Theme.h"

#include <QFontDatabase>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

// Screens in every UI language, kept as screenshots for review; each must show its script with a
// font that has the glyphs (no empty boxes).
class TestLanguageScreenshots : public QObject
{
    Q_OBJECT
private slots:
    void languagePage_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("tile");
        QTest::addColumn<QString>("sample"); // a word of the language as it shows on the page
        QTest::newRow("en") << int(LocaleCode::en) << "English"
                            << "Continue";
        QTest::newRow("tw") << int(LocaleCode::tw) << "繁體中文"
                            << "繼續";
        QTest::newRow("cn") << int(LocaleCode::cn) << "简体中文"
                            << "继续";
        QTest::newRow("es") << int(LocaleCode::es) << "Español"
                            << "Continuar";
        QTest::newRow("hi") << int(LocaleCode::hi) << "हिन्दी"
                            << "जारी रखें";
        QTest::newRow("ar") << int(LocaleCode::ar) << "العربية"
                            << "متابعة";
    }
    void languagePage()
    {
        QFETCH(int, language);
        QFETCH(QString, tile);
        QFETCH(QString, sample);
        // Applied before the page is built; the language itself changes only through the tile
        // click below.
        Theme::applyScaleAndThemes();
        QWidget window;
        window.resize(1200, 800);
        auto *page = new LanguagePage(m_pages, m_startup, &window);
        page->resize(window.size());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        LanguageTile *chosen = nullptr;
        // The tile's objectName is the language's own name; the last match wins.
        for (LanguageTile *t : page->findChildren<LanguageTile *>()) {
            if (t->objectName() == tile)
                chosen = t;
        }
        QVERIFY2(chosen, qPrintable(tile));
        chosen->click();
        QCOMPARE(int(UserPreferences::language), language);
        auto *proceed = page->findChild<QPushButton *>(QStringLiteral("continueButton"));
        QCOMPARE(proceed->text(), sample);
        // Every character of the sample has a glyph in the font the button draws with.
        const QFontMetrics metrics(proceed->font());
        for (const QChar c : sample) {
            // Combining marks, such as Devanagari vowel signs, attach to a base character and are
            // not checked on their own.
            if (!c.isSpace() && c.category() != QChar::Mark_NonSpacing && c.category() != QChar::Mark_SpacingCombining)
                QVERIFY2(metrics.inFontUcs4(c.unicode()), qPrintable(sample));
        }
        Screenshots::save(&window,
                          QStringLiteral("language-page-") + UserPreferences::localeName(LocaleCode(language)));
        // Its arrow and its text stand together in the middle, in either direction.
        const QImage button = proceed->grab().toImage();
        // The background colour is sampled at the top centre, 3 px down.
        const QColor background = button.pixelColor(button.width() / 2, 3);
        // first starts at the width and last at -1, so an image with no content leaves last below
        // first and fails the checks.
        int first = button.width(), last = -1;
        for (int x = 0; x < button.width(); ++x) {
            // Only the middle half of the rows is scanned, away from the button's top and bottom
            // edges.
            for (int y = button.height() / 4; y < button.height() * 3 / 4; ++y) {
                const QColor c = button.pixelColor(x, y);
                // A pixel counts as content when its red, green and blue differences from the
                // background add up to more than 60.
                if (qAbs(c.red() - background.red()) + qAbs(c.green() - background.green()) +
                        qAbs(c.blue() - background.blue()) >
                    60) {
                    first = qMin(first, x);
                    last = qMax(last, x);
                }
            }
        }
        // Icon width plus text width; a span under this plus 20 means the arrow and text sit
        // together. With a 16 px icon and 60 px of text, the span must stay under 96.
        const int content = proceed->iconSize().width() + proceed->fontMetrics().horizontalAdvance(sample);
        QVERIFY2(last - first < content + 20, qPrintable(QString::number(last - first)));
        // The span's centre must lie within 10 px of the button's centre, whichever side the arrow
        // is on.
        QVERIFY(qAbs((first + last) / 2 - button.width() / 2) < 10);
        UserPreferences::language = LocaleCode::en;
    }

    void signInPageInHindiAndArabic_data()
    {
        QTest::addColumn<int>("language");
        QTest::newRow("hi") << int(LocaleCode::hi);
        QTest::newRow("ar") << int(LocaleCode::ar);
    }
    void signInPageInHindiAndArabic()
    {
        QFETCH(int, language);
        UserPreferences::language = LocaleCode(language);
        Theme::applyScaleAndThemes();
        QWidget window;
        window.resize(1200, 800);
        auto *page = new SignInPage(m_pages, &window);
        page->resize(window.size());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Gives the page 200 ms of event loop before the screenshot.
        QTest::qWait(200);
        Screenshots::save(&window, QStringLiteral("sign-in-page-") + UserPreferences::localeName(LocaleCode(language)));
        UserPreferences::language = LocaleCode::en;
    }

private:
    // Built once and shared by every row of both tests.
    StandInPages m_pages;
    StartupServices m_startup;
};

QTEST_MAIN(TestLanguageScreenshots)
#include "tst_languagescreenshots.moc"
