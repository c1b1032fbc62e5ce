#include "FakeWebService.h"
#include "RawReplyServer.h"
#include "common/AppConfig.h"
#include "common/BoundedReply.h"
#include "common/WebServiceClient.h"

#include "TestSupport.h"

#include <QtTest>

namespace {
// Waits for the one reply of a call.
struct ReplyCatcher
{
    std::optional<WebServiceReply> reply;
    WebServiceClient::Callback callback()
    {
        return [this](const WebServiceReply &r) { reply = r; };
    }
};
} // namespace

class TestWebServiceClient : public QObject
{
    Q_OBJECT
private slots:
    void cleanup()
    {
        WebServiceClient::setTimeLimitForTesting(0);
        AppConfig::reload();
    }

    void onlyHttpsOrLoopback_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("https") << "https://api.example.com" << true;
        QTest::newRow("http loopback v4") << "http://127.0.0.1:8080" << true;
        QTest::newRow("http loopback range") << "http://127.0.0.2" << true;
        QTest::newRow("http localhost") << "http://localhost:1" << true;
        QTest::newRow("http loopback v6") << "http://[::1]:8080" << true;
        QTest::newRow("http elsewhere") << "http://api.example.com" << false;
        QTest::newRow("http private address") << "http://192.168.1.2" << false;
        QTest::newRow("other scheme") << "ftp://127.0.0.1" << false;
        QTest::newRow("no host") << "https:///path" << false;
        QTest::newRow("user info") << "https://a@api.example.com" << false;
        QTest::newRow("empty") << "" << false;
    }
    void onlyHttpsOrLoopback()
    {
        QFETCH(QString, url);
        QFETCH(bool, allowed);
        QCOMPARE(WebServiceClient::isAllowedUrl(QUrl(url)), allowed);
    }

    void refusedAddressesSendNothing_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<int>("failure");
        QTest::newRow("none configured") << "" << int(WebServiceReply::Failure::NotConfigured);
        QTest::newRow("plain http elsewhere") << "http://api.example.com" << int(WebServiceReply::Failure::NotAllowed);
    }
    void refusedAddressesSendNothing()
    {
        QFETCH(QString, base);
        QFETCH(int, failure);
        AppConfig::setOverride(QStringLiteral("webServiceBaseUrl"), base);
        ReplyCatcher c;
        WebServiceClient::postJson(QStringLiteral("/api/x"), OrderedJson::object(), this, c.callback());
        QVERIFY(!c.reply); // always answered later, never from inside the call
        QTRY_VERIFY(c.reply);
        QCOMPARE(int(c.reply->failure), failure);
        QVERIFY(!c.reply->succeeded());
    }

    void sendsJsonAndReadsStatus_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("succeeded");
        QTest::newRow("200 success") << 200 << QByteArray(R"({"status":"success"})") << true;
        QTest::newRow("200 error") << 200 << QByteArray(R"({"status":"error"})") << false;
        QTest::newRow("200 no status") << 200 << QByteArray("{}") << false;
        QTest::newRow("200 not json") << 200 << QByteArray("<html>") << false;
        QTest::newRow("200 list") << 200 << QByteArray(R"(["success"])") << false;
        QTest::newRow("200 success nested too deep")
            << 200 << QByteArray(R"({"status":"success","x":)" + TestSupport::nestedArrays(100000) + "}") << false;
        QTest::newRow("500 success body") << 500 << QByteArray(R"({"status":"success"})") << false;
    }
    void sendsJsonAndReadsStatus()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, succeeded);
        FakeWebService fake;
        fake.use();
        fake.on(QStringLiteral("/api/echo"), status, body);
        OrderedJson request = OrderedJson::object();
        request["b"] = "ü";
        request["a"] = 1;
        ReplyCatcher c;
        WebServiceClient::postJson(QStringLiteral("/api/echo"), request, this, c.callback());
        QTRY_VERIFY(c.reply);
        QCOMPARE(c.reply->httpStatus, status);
        QCOMPARE(c.reply->succeeded(), succeeded);
        QCOMPARE(fake.calls().size(), 1);
        QCOMPARE(fake.calls().first().contentType, QByteArray("application/json"));
        QCOMPARE(fake.calls().first().body, QByteArray("{\"b\":\"ü\",\"a\":1}"));
    }

    void wholeRequestIsLimited()
    {
        FakeWebService fake;
        fake.use();
        fake.on(QStringLiteral("/api/slow"), 200, R"({"status":"success"})", 5000);
        WebServiceClient::setTimeLimitForTesting(300);
        ReplyCatcher c;
        WebServiceClient::postJson(QStringLiteral("/api/slow"), OrderedJson::object(), this, c.callback());
        QTRY_VERIFY_WITH_TIMEOUT(c.reply, 4000);
        QCOMPARE(c.reply->failure, WebServiceReply::Failure::TimedOut);
        QVERIFY(!c.reply->succeeded());
    }

    void repliesAreCapped_data()
    {
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("pace");
        QTest::addColumn<bool>("taken");
        const QByteArray json = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n";
        const QByteArray script = "{\"status\":\"success\",\"code\":\"" + QByteArray(3 * 1024 * 1024, 'x') + "\"}";
        const QByteArray opening = R"({"status":"success",)";
        QTest::newRow("endless body until close") << json + "Connection: close\r\n\r\n"
                                                  << opening << int(Pace::Flood) << false;
        QTest::newRow("endless chunked body") << json + "Transfer-Encoding: chunked\r\n\r\n"
                                              << "14\r\n" + opening + "\r\n"
                                              << int(Pace::FloodChunked) << false;
        QTest::newRow("declared beyond the cap") << json + "Content-Length: 1073741824\r\n\r\n"
                                                 << opening << int(Pace::Flood) << false;
        // Header blocks past the bounds, the connection then held open: refused as soon as the bound is
        // passed, not once the whole block has come.
        const QByteArray heldOpen = "Content-Length: 2\r\n\r\n";
        const auto lines = [&json](int count) {
            QByteArray head = json;
            for (int i = 0; i < count; ++i)
                head += "X-" + QByteArray::number(i) + ": v\r\n";
            return head;
        };
        QTest::newRow("huge header line") << json + "X-Big: " + QByteArray(110 * 1024, 'a') + "\r\n" + heldOpen
                                          << QByteArray("{") << int(Pace::Trickle) << false;
        QTest::newRow("4 MB header line") << json + "X-Big: " + QByteArray(4 * 1024 * 1024, 'a') + "\r\n" + heldOpen
                                          << QByteArray("{") << int(Pace::Trickle) << false;
        QTest::newRow("too many header lines")
            << lines(2000) + heldOpen << QByteArray("{") << int(Pace::Trickle) << false;
        QTest::newRow("200,000 header lines")
            << lines(200000) + heldOpen << QByteArray("{") << int(Pace::Trickle) << false;
        // Unpacked as it is read: capped on what it unpacks to, not on what came.
        const QByteArray bomb = qCompress(QByteArray(64 * 1024 * 1024, ' ')).mid(4);
        QTest::newRow("packed beyond the cap")
            << json + "Content-Encoding: deflate\r\nContent-Length: " + QByteArray::number(bomb.size()) + "\r\n\r\n"
            << bomb << int(Pace::Once) << false;
        // The ways a whole body is framed and packed.
        const QByteArray packed = qCompress(script).mid(4);
        QTest::newRow("packed within the cap")
            << json + "Content-Encoding: deflate\r\nContent-Length: " + QByteArray::number(packed.size()) + "\r\n\r\n"
            << packed << int(Pace::Once) << true;
        QTest::newRow("chunked within the cap")
            << json + "Transfer-Encoding: chunked\r\n\r\n"
            << "14;name=value\r\n" + opening + "\r\n" + QByteArray::number(script.size() - opening.size(), 16) +
                   "\r\n" + script.mid(opening.size()) + "\r\n0\r\nX-Trailer: 1\r\n\r\n"
            << int(Pace::Trickle) << true;
        QTest::newRow("until close within the cap") << json + "Connection: close\r\n\r\n"
                                                    << script << int(Pace::Once) << true;
        QTest::newRow("no header fields") << QByteArray("HTTP/1.1 200 OK\r\n\r\n") << script << int(Pace::Once) << true;
        QTest::newRow("large but within the cap")
            << json + "Content-Length: " + QByteArray::number(script.size()) + "\r\n\r\n"
            << script << int(Pace::Once) << true;
    }
    void repliesAreCapped()
    {
        QFETCH(QByteArray, head);
        QFETCH(QByteArray, body);
        QFETCH(int, pace);
        QFETCH(bool, taken);
        RawReplyServer server(head, body, Pace(pace));
        AppConfig::setOverride(QStringLiteral("webServiceBaseUrl"), server.baseUrl());
        for (const bool post : {true, false}) {
            BoundedReply::resetPeakForTesting();
            ReplyCatcher c;
            if (post)
                WebServiceClient::postJson(QStringLiteral("/api/x"), OrderedJson::object(), this, c.callback());
            else
                WebServiceClient::get(QStringLiteral("/api/x"), QString(), this, c.callback());
            // Well before the time limit: a reply beyond the cap is refused as soon as that shows.
            QTRY_VERIFY_WITH_TIMEOUT(c.reply, WebServiceClient::kTimeLimitMs / 2);
            // Never more than the cap and one piece was held at once, however fast the bytes came.
            QVERIFY2(BoundedReply::peakBytesForTesting() < WebServiceClient::kMaxReplyBytes + 1024 * 1024,
                     qPrintable(QString::number(BoundedReply::peakBytesForTesting())));
            if (taken) {
                QVERIFY(c.reply->succeeded());
                continue;
            }
            QCOMPARE(c.reply->failure, WebServiceReply::Failure::TooLarge);
            QCOMPARE(c.reply->errorText, QStringLiteral("The web service's reply is too large"));
            QVERIFY(c.reply->body.isEmpty());
        }
    }

    void tricklingReplyEndsAtTheTimeLimit()
    {
        RawReplyServer server("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n\r\n", "{",
                              Pace::Trickle);
        AppConfig::setOverride(QStringLiteral("webServiceBaseUrl"), server.baseUrl());
        WebServiceClient::setTimeLimitForTesting(500);
        ReplyCatcher c;
        WebServiceClient::postJson(QStringLiteral("/api/x"), OrderedJson::object(), this, c.callback());
        QTRY_VERIFY_WITH_TIMEOUT(c.reply, 5000);
        QCOMPARE(c.reply->failure, WebServiceReply::Failure::TimedOut);
        QCOMPARE(c.reply->errorText, QStringLiteral("Request timed out"));
        QVERIFY(server.sent() > 0); // bytes kept coming: it was never idle
    }

    void badAddressesSayWhatIsWrong_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("message");
        const QString what = QStringLiteral("The web service address");
        QTest::newRow("space") << "https://api.exa mple.com" << what + " contains a space";
        QTest::newRow("no-break space") << QStringLiteral("https://api.example.com/a\u00a0b")
                                        << what + " contains a space";
        const QString control = what + " contains a control character (such as a line break)";
        QTest::newRow("control character") << QStringLiteral("https://api.example.com/\u0007") << control;
        QTest::newRow("line break") << "https://api.example.com\r\nX-Evil: 1" << control;
        QTest::newRow("ftp") << "ftp://api.example.com" << what + " must use https";
        QTest::newRow("file") << "file:///etc/passwd" << what + " must use https";
        QTest::newRow("javascript") << "javascript:alert(1)" << what + " must use https";
        QTest::newRow("plain http elsewhere") << "http://api.example.com" << what + " must use https";
        QTest::newRow("user info") << "https://api.example.com@evil.example"
                                   << what + " must not contain a user name or password";
        QTest::newRow("password") << "https://user:secret@api.example.com"
                                  << what + " must not contain a user name or password";
        QTest::newRow("no host") << "https://" << what + " has no host name";
        QTest::newRow("invalid") << "https://api.example.com:99999" << what + " is not a valid address";
        QTest::newRow("none configured") << ""
                                         << "No web service is configured";
    }
    void badAddressesSayWhatIsWrong()
    {
        QFETCH(QString, base);
        QFETCH(QString, message);
        AppConfig::setOverride(QStringLiteral("webServiceBaseUrl"), base);
        ReplyCatcher c;
        WebServiceClient::postJson(QStringLiteral("/api/x"), OrderedJson::object(), this, c.callback());
        QTRY_VERIFY(c.reply);
        QCOMPARE(c.reply->errorText, message);
        QVERIFY(!c.reply->hasHttpReply());
    }

    void unreachableIsANetworkFailure()
    {
        AppConfig::setOverride(QStringLiteral("webServiceBaseUrl"), FakeWebService::unreachableUrl());
        ReplyCatcher c;
        WebServiceClient::postJson(QStringLiteral("/api/x"), OrderedJson::object(), this, c.callback());
        QTRY_VERIFY(c.reply);
        QCOMPARE(c.reply->failure, WebServiceReply::Failure::Network);
        QCOMPARE(c.reply->httpStatus, 0);
    }

    void redirectToAnotherOriginIsNotFollowed()
    {
        FakeWebService service, elsewhere;
        service.use();
        elsewhere.on(QStringLiteral("/api/x"), 200, R"({"status":"success"})");
        FakeWebService::Answer moved{307, {}, 0, (elsewhere.baseUrl() + QStringLiteral("/api/x")).toLatin1()};
        service.on(QStringLiteral("/api/x"), moved);
        ReplyCatcher c;
        WebServiceClient::postJson(QStringLiteral("/api/x"), OrderedJson::object(), this, c.callback());
        QTRY_VERIFY(c.reply);
        QVERIFY(!c.reply->succeeded());
        QVERIFY(elsewhere.calls().isEmpty());
    }

    void noAnswerForAGoneContext()
    {
        FakeWebService fake;
        fake.use();
        fake.on(QStringLiteral("/api/x"), 200, R"({"status":"success"})", 200);
        auto *context = new QObject;
        bool called = false;
        WebServiceClient::postJson(QStringLiteral("/api/x"), OrderedJson::object(), context,
                                   [&called](const WebServiceReply &) { called = true; });
        delete context;
        ReplyCatcher witness; // a later call on the same service shows the first one has finished
        fake.on(QStringLiteral("/api/y"), 200, R"({"status":"success"})", 400);
        WebServiceClient::postJson(QStringLiteral("/api/y"), OrderedJson::object(), this, witness.callback());
        QTRY_VERIFY(witness.reply);
        QVERIFY(!called);
    }
};

QTEST_GUILESS_MAIN(TestWebServiceClient)
#include "tst_webserviceclient.moc"
