/*
 * Checks the pure address rules of the browser: how typed text becomes an address or a web search,
 * which opened windows become tabs, how each navigation is decided, and how origins, labels,
 * permissions and favicon sources are worked out. Each data-driven test pairs a `_data` table with
 * a fetch-and-compare slot, and `initTestCase` first sets configuration overrides that the
 * expected values depend on.
 */
#include "browser/AiPlatforms.h"
#include "browser/FaviconRules.h"
#include "browser/NavigationPolicy.h"
#include "browser/NewWindowPolicy.h"
#include "browser/PermissionPolicy.h"
#include "browser/SiteLabel.h"
#include "browser/UrlInput.h"
#include "common/AppConfig.h"

#include <QtTest>

class TestUrlRules : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // These overrides are set before any test runs, so every expected address below is built
        // from these test hosts and not from the real configuration.
        AppConfig::setOverride(QStringLiteral("webSearchUrl"), QStringLiteral("https://search.test/search"));
        // The hosts are separated by a comma and a blank; the provider rows of shouldOpenAsNewTab
        // rely on both hosts being read from this one string.
        AppConfig::setOverride(QStringLiteral("identityProviderHosts"),
                               QStringLiteral("accounts.google.com, github.com"));
        AppConfig::setOverride(QStringLiteral("faviconServiceUrl"), QStringLiteral("https://icons.test/s2/favicons"));
    }

    void normalizeUrlInput_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("address");
        // Each searched row is this prefix plus the encoded query, so an empty query leaves just
        // the prefix.
        const QString search = QStringLiteral("https://search.test/search?q=");
        QTest::newRow("two words") << "foo bar" << search + "foo+bar";
        QTest::newRow("blanks around a domain") << " example.com "
                                                << "https://example.com";
        // A domain is trimmed before use, but text sent to search keeps its outer blanks, each
        // encoded as "+".
        QTest::newRow("blanks around words are encoded") << " two words " << search + "+two+words+";
        QTest::newRow("accented letter as utf-8") << QStringLiteral("café") << search + "caf%C3%A9";
        QTest::newRow("empty") << "" << search;
        QTest::newRow("asterisk escaped, tilde kept") << "a*b~c" << search + "a%2Ab~c";
        // Without a dot the text counts as a search even though it looks like a host and port, and
        // the colon is percent-encoded.
        QTest::newRow("host and port without a dot") << "localhost:8080" << search + "localhost%3A8080";
        QTest::newRow("file name") << "notes.txt"
                                   << "https://notes.txt";
        QTest::newRow("http as written") << "http://intranet"
                                         << "http://intranet";
        // The scheme is matched only in lower case, so this input is treated as a bare host and
        // gets a second scheme in front.
        QTest::newRow("capital scheme is text") << "HTTPS://Example.com"
                                                << "https://HTTPS://Example.com";
        QTest::newRow("other scheme without a dot") << "ftp://host" << search + "ftp%3A%2F%2Fhost";
    }
    void normalizeUrlInput()
    {
        QFETCH(QString, typed);
        QFETCH(QString, address);
        QCOMPARE(::normalizeUrlInput(typed), address);
    }

    void shouldOpenAsNewTab_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("newTab");
        QTest::newRow("no address") << "" << false;
        QTest::newRow("about:blank") << "about:blank" << false;
        QTest::newRow("blocked window") << "about:blank#blocked" << false;
        // An address that does not parse still opens as a tab rather than being dropped.
        QTest::newRow("unparsable") << "http://exa mple.com/" << true;
        QTest::newRow("provider host") << "https://accounts.google.com/o/x" << false;
        // A subdomain of a provider host counts as that provider; a name that only ends in the
        // same letters (next row) does not.
        QTest::newRow("provider subdomain") << "https://gist.github.com/x" << false;
        QTest::newRow("name merely ending in a provider") << "https://notgithub.com/x" << true;
        QTest::newRow("sign-in path in capitals") << "https://example.com/Login" << false;
        QTest::newRow("marker inside the path") << "https://example.com/api/oauth2/callback" << false;
        // A sign-in marker is matched as part of a path segment, so a longer word that starts with
        // it still counts.
        QTest::newRow("marker as a prefix of a word") << "https://example.com/authors" << false;
        QTest::newRow("ordinary page") << "https://example.com/chat/123" << true;
        // Only the path is examined: a sign-in path named in the query leaves an ordinary tab.
        QTest::newRow("query names a sign-in path") << "https://example.com/?next=/login" << true;
    }
    void shouldOpenAsNewTab()
    {
        QFETCH(QString, address);
        QFETCH(bool, newTab);
        QCOMPARE(NewWindowPolicy::shouldOpenAsNewTab(address), newTab);
    }

    void navigation_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<int>("decision");
        using D = NavigationPolicy::Decision;
        QTest::newRow("https") << "https://example.com/" << int(D::allow);
        QTest::newRow("about") << "about:blank" << int(D::allow);
        QTest::newRow("data") << "data:text/plain,x" << int(D::allow);
        QTest::newRow("blob") << "blob:https://example.com/1" << int(D::allow);
        // Only the "notifier" host of this scheme is handled in place; any other host of the
        // scheme asks first, like mail and files.
        QTest::newRow("notifier") << "my-app://notifier/%7B%7D" << int(D::notifier);
        QTest::newRow("my-app elsewhere") << "my-app://other/x" << int(D::askBeforeOpening);
        QTest::newRow("mail") << "mailto:someone@example.com" << int(D::askBeforeOpening);
        QTest::newRow("local file") << "file:///etc/passwd" << int(D::askBeforeOpening);
        // An empty URL is cancelled rather than allowed.
        QTest::newRow("no address") << "" << int(D::cancel);
    }
    void navigation()
    {
        QFETCH(QString, address);
        QFETCH(int, decision);
        QCOMPARE(int(NavigationPolicy::decide(QUrl(address))), decision);
    }

    void notifierLogText()
    {
        // The path is percent-decoded as UTF-8 before parsing, so the encoded "é" comes back as
        // one letter in the logged JSON.
        QCOMPARE(NavigationPolicy::notifierLogText(
                     QUrl(QStringLiteral("my-app://notifier/%7B%22a%22%3A%5B1%2C%22%C3%A9%22%5D%7D"))),
                 QStringLiteral("Data via URL: {\"a\":[1,\"é\"]}"));
        QVERIFY(NavigationPolicy::notifierLogText(QUrl(QStringLiteral("my-app://notifier/not-json")))
                    .startsWith(QStringLiteral("Error parsing URL data: ")));
        // A hundred thousand nested brackets must end in the parse-error text and not bring the
        // process down.
        const QString deep = QStringLiteral("my-app://notifier/") + QString(100000, u'[') + QString(100000, u']');
        QVERIFY(NavigationPolicy::notifierLogText(QUrl(deep)).startsWith(QStringLiteral("Error parsing URL data: ")));
    }

    void originsAndLabels()
    {
        // Scheme and host come back lower case, and path, query and fragment are dropped.
        QCOMPARE(AiPlatforms::originLabel(QStringLiteral("https://Chat.Example.com/c/1?x=1#f")),
                 QStringLiteral("https://chat.example.com"));
        QCOMPARE(AiPlatforms::originLabel(QStringLiteral("http://exa mple.com")),
                 QStringLiteral("56348593 Invalid URL"));

        QCOMPARE(SiteLabel::hostLabel(QStringLiteral("https://www.bing.com/x")), QStringLiteral("bing.com"));
        QCOMPARE(SiteLabel::hostInitial(QStringLiteral("https://www.bing.com/x")), QStringLiteral("B"));
        // An address that does not parse is shown as typed, with "?" as its initial.
        QCOMPARE(SiteLabel::hostLabel(QStringLiteral("http://exa mple")), QStringLiteral("http://exa mple"));
        QCOMPARE(SiteLabel::hostInitial(QStringLiteral("http://exa mple")), QStringLiteral("?"));
        QCOMPARE(SiteLabel::hostLabel(QStringLiteral("example.com")), QString());
        QCOMPARE(SiteLabel::avatarColourFor(QStringLiteral("example.com")), 0xFF42A5F5u); // "?" is 63
        // The colour depends on the host alone, so two pages of one site share it.
        QCOMPARE(SiteLabel::avatarColourFor(QStringLiteral("https://a.test/1")),
                 SiteLabel::avatarColourFor(QStringLiteral("https://a.test/2")));
    }

    void permissions()
    {
        AiPlatforms::setForTesting(
            {AiPlatform{QStringLiteral("Chat"), QStringLiteral("https://chat.test/new"), {}, false}});
        using P = PermissionPolicy;
        const QUrl service(QStringLiteral("https://chat.test"));
        QCOMPARE(P::decide(service, P::Kind::cameraOrMicrophone), P::Decision::grant);
        // The origin must match in scheme, host and port; a change to any of them falls back to
        // asking once.
        QCOMPARE(P::decide(QUrl(QStringLiteral("http://chat.test")), P::Kind::cameraOrMicrophone),
                 P::Decision::askOnce);
        QCOMPARE(P::decide(QUrl(QStringLiteral("https://chat.test:8443")), P::Kind::cameraOrMicrophone),
                 P::Decision::askOnce);
        QCOMPARE(P::decide(QUrl(QStringLiteral("https://evil.test")), P::Kind::cameraOrMicrophone),
                 P::Decision::askOnce);
        QCOMPARE(P::decide(service, P::Kind::screenCapture), P::Decision::askEveryTime);
        QCOMPARE(P::decide(service, P::Kind::other), P::Decision::askOnce);

        // Remembered answers are kept per origin and per kind number; a trailing slash gives the
        // same origin, and another kind starts empty.
        QVERIFY(!P::rememberedAnswer(service, 1));
        P::rememberAnswer(service, 1, false);
        QCOMPARE(P::rememberedAnswer(QUrl(QStringLiteral("https://chat.test/")), 1), std::optional<bool>(false));
        QVERIFY(!P::rememberedAnswer(service, 2));
        // Clears the platform so tests that run later do not inherit it.
        AiPlatforms::setForTesting({});
    }

    void faviconRules()
    {
        using K = FaviconRules::Kind;
        // The extension is matched without regard to case.
        QCOMPARE(FaviconRules::kindOf(QStringLiteral("https://a.test/ICON.SVG")), K::svg);
        QCOMPARE(FaviconRules::kindOf(QStringLiteral("https://a.test/favicon.ico")), K::raster);
        // Anything after the extension, such as a query, leaves the kind unknown.
        QCOMPARE(FaviconRules::kindOf(QStringLiteral("https://a.test/icon.png?v=2")), K::unknown);
        QVERIFY(FaviconRules::isDownloadable(QUrl(QStringLiteral("http://a.test/i.png"))));
        QVERIFY(!FaviconRules::isDownloadable(QUrl(QStringLiteral("file:///etc/passwd"))));
        QVERIFY(!FaviconRules::isDownloadable(QUrl(QStringLiteral("data:image/png;base64,AAAA"))));
        // The icon's host and a size of 16 are added as query items to the configured service
        // address.
        QCOMPARE(FaviconRules::serviceUrl(QStringLiteral("https://cdn.site.test/i.ico")),
                 QUrl(QStringLiteral("https://icons.test/s2/favicons?domain=cdn.site.test&sz=16")));
        // Emptying the override switches the service off; this changes configuration for any test
        // that runs after it.
        AppConfig::setOverride(QStringLiteral("faviconServiceUrl"), QString());
        QVERIFY(FaviconRules::serviceUrl(QStringLiteral("https://cdn.site.test/i.ico")).isEmpty());
    }
};

// Runs without a GUI, since none of these rules need widgets.
QTEST_GUILESS_MAIN(TestUrlRules)
#include "tst_urlrules.moc"
