#include "FakeWebService.h"
#include "common/AppConfig.h"
#include "common/WebServiceClient.h"

#include "TestSupport.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

namespace {
// Answers every request with `head` and then `body`; an endless body never stops coming.
class RawReplyServer : public QTcpServer
{
public:
    RawReplyServer(QByteArray head, QByteArray body, bool endless)
        : m_head(std::move(head)), m_body(std::move(body)), m_endless(endless)
    {
        listen(QHostAddress::LocalHost);
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = nextPendingConnection()) {
                socket->setParent(this);
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    if (socket->property("answered").toBool())
                        return;
                    socket->setProperty("answered", true);
                    socket->write(m_head + m_body);
                    if (!m_endless)
                        return socket->disconnectFromHost();
                    connect(socket, &QTcpSocket::bytesWritten, socket, [this, socket] {
                        if (socket->bytesToWrite() < 1024 * 1024) {
                            socket->write(QByteArray(1024 * 1024, ' '));
                            m_sent += 1024 * 1024;
                        }
                    });
                });
            }
        });
    }
    QString baseUrl() const { return QStringLiteral("http://127.0.0.1:") + QString::number(serverPort()); }
    qint64 sent() const { return m_sent; }

private:
    QByteArray m_head, m_body;
    bool m_endless;
    qint64 m_sent = 0;
};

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
        QTest::addColumn<bool>("endless");
        QTest::addColumn<bool>("taken");
        const QByteArray json = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n";
        const QByteArray script = "{\"status\":\"success\",\"code\":\"" + QByteArray(3 * 1024 * 1024, 'x') + "\"}";
        QTest::newRow("endless body") << json + "Connection: close\r\n\r\n"
                                      << QByteArray(R"({"status":"success",)") << true << false;
        QTest::newRow("declared beyond the cap") << json + "Content-Length: 1073741824\r\n\r\n"
                                                 << QByteArray(R"({"status":"success"})") << true << false;
        QTest::newRow("large but within the cap")
            << json + "Content-Length: " + QByteArray::number(script.size()) + "\r\n\r\n"
            << script << false << true;
    }
    void repliesAreCapped()
    {
        QFETCH(QByteArray, head);
        QFETCH(QByteArray, body);
        QFETCH(bool, endless);
        QFETCH(bool, taken);
        RawReplyServer server(head, body, endless);
        AppConfig::setOverride(QStringLiteral("webServiceBaseUrl"), server.baseUrl());
        ReplyCatcher c;
        WebServiceClient::postJson(QStringLiteral("/api/x"), OrderedJson::object(), this, c.callback());
        // Well before the time limit: a reply beyond the cap is refused as soon as that shows.
        QTRY_VERIFY_WITH_TIMEOUT(c.reply, WebServiceClient::kTimeLimitMs / 2);
        if (taken) {
            QVERIFY(c.reply->succeeded());
            return;
        }
        QCOMPARE(c.reply->failure, WebServiceReply::Failure::TooLarge);
        QCOMPARE(c.reply->errorText, QStringLiteral("The web service's reply is too large"));
        QVERIFY(c.reply->body.isEmpty());
        QVERIFY(server.sent() < 64 * WebServiceClient::kMaxReplyBytes);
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
