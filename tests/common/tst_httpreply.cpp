#include "RawReplyServer.h"
#include "TestCertificates.h"
#include "common/HttpNetworkAccessManager.h"

#include <QHttpServer>
#include <QSslConfiguration>
#include <QSslKey>
#include <QtTest>
#include <memory>

using namespace Qt::StringLiterals;

namespace {
struct Outcome
{
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    int status = 0;
    QByteArray body;
    QUrl target;
    int finishedCount = 0;
};

QHttpServerResponse redirectTo(const QByteArray &location, QHttpServerResponse::StatusCode status)
{
    QHttpServerResponse response(QByteArray(), status);
    response.setHeader("Location", location);
    return response;
}
} // namespace

// The program's own HTTP client: what it does where Qt's own reply decided before (redirects,
// errors, TLS, how a body is framed and packed).
class TestHttpReply : public QObject
{
    Q_OBJECT
    QHttpServer m_origin, m_other, m_secure;
    QString m_base, m_otherBase;
    quint16 m_securePort = 0;
    QList<QHttpServerRequest::Method> m_methods;
    int m_otherCalls = 0;
    QSslConfiguration m_tls;

    Outcome fetch(const QUrl &url, bool post = false, QVariant policy = {}, QNetworkReply **running = nullptr)
    {
        HttpNetworkAccessManager network;
        QNetworkRequest request(url);
        if (policy.isValid())
            request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, policy);
        request.setHeader(QNetworkRequest::ContentTypeHeader, "text/plain"_ba);
        QNetworkReply *reply = post ? network.post(request, "sent"_ba) : network.get(request);
        Outcome outcome;
        connect(reply, &QNetworkReply::finished, this, [&outcome, reply] {
            ++outcome.finishedCount;
            outcome.error = reply->error();
            outcome.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            outcome.target = reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
            outcome.body = reply->readAll();
        });
        if (running)
            *running = reply;
        [&] { QTRY_VERIFY_WITH_TIMEOUT(outcome.finishedCount > 0, 10000); }();
        return outcome;
    }

private slots:
    void initTestCase()
    {
        m_origin.route(u"/ok"_s, [this](const QHttpServerRequest &request) {
            m_methods.append(request.method());
            return QHttpServerResponse("text/plain", "ok");
        });
        m_origin.route(u"/moved"_s, [] { return redirectTo("/ok", QHttpServerResponse::StatusCode::Found); });
        m_origin.route(u"/see-other"_s, [] { return redirectTo("/ok", QHttpServerResponse::StatusCode::SeeOther); });
        m_origin.route(u"/loop"_s, [] { return redirectTo("/loop", QHttpServerResponse::StatusCode::Found); });
        m_origin.route(u"/to-file"_s,
                       [] { return redirectTo("file:///etc/passwd", QHttpServerResponse::StatusCode::Found); });
        m_origin.route(u"/to-data"_s, [] { return redirectTo("data:,x", QHttpServerResponse::StatusCode::Found); });
        m_other.route(u"/ok"_s, [this] {
            ++m_otherCalls;
            return QHttpServerResponse("text/plain", "elsewhere");
        });
        m_base = u"http://127.0.0.1:"_s + QString::number(m_origin.listen(QHostAddress::LocalHost));
        m_otherBase = u"http://127.0.0.1:"_s + QString::number(m_other.listen(QHostAddress::LocalHost));
        m_origin.route(u"/elsewhere"_s, [this] {
            return redirectTo(m_otherBase.toLatin1() + "/ok", QHttpServerResponse::StatusCode::TemporaryRedirect);
        });
        m_secure.sslSetup(QSslCertificate(kTestServerCertificatePem), QSslKey(kTestServerKeyPem, QSsl::Ec));
        m_secure.route(u"/ok"_s, [] { return QHttpServerResponse("text/plain", "secure"); });
        m_securePort = m_secure.listen(QHostAddress::LocalHost);
        m_tls = QSslConfiguration::defaultConfiguration();
    }
    void cleanup() { QSslConfiguration::setDefaultConfiguration(m_tls); }

    void redirectsKeepTheirPolicy_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QVariant>("policy"); // none: the manager's own (no less safe)
        QTest::addColumn<bool>("post");
        QTest::addColumn<int>("error");
        QTest::addColumn<QByteArray>("body");
        const QVariant sameOrigin = int(QNetworkRequest::SameOriginRedirectPolicy);
        const int none = QNetworkReply::NoError;
        QTest::newRow("same origin followed") << "/moved" << sameOrigin << false << none << "ok"_ba;
        QTest::newRow("see other turns a POST into a GET") << "/see-other" << sameOrigin << true << none << "ok"_ba;
        QTest::newRow("another origin refused")
            << "/elsewhere" << sameOrigin << true << int(QNetworkReply::InsecureRedirectError) << QByteArray();
        QTest::newRow("another origin followed") << "/elsewhere" << QVariant() << false << none << "elsewhere"_ba;
        QTest::newRow("loop") << "/loop" << QVariant() << false << int(QNetworkReply::TooManyRedirectsError)
                              << QByteArray();
        QTest::newRow("to a file") << "/to-file" << QVariant() << false << int(QNetworkReply::ProtocolUnknownError)
                                   << QByteArray();
        QTest::newRow("to data") << "/to-data" << QVariant() << false << int(QNetworkReply::ProtocolUnknownError)
                                 << QByteArray();
    }
    void redirectsKeepTheirPolicy()
    {
        QFETCH(QString, path);
        QFETCH(QVariant, policy);
        QFETCH(bool, post);
        QFETCH(int, error);
        QFETCH(QByteArray, body);
        m_methods.clear();
        m_otherCalls = 0;
        const Outcome outcome = fetch(QUrl(m_base + path), post, policy);
        QCOMPARE(int(outcome.error), error);
        QCOMPARE(outcome.finishedCount, 1);
        if (error != QNetworkReply::NoError) {
            QCOMPARE(outcome.status / 100, 3); // the redirect's own, as Qt's reply has it
            QCOMPARE(m_otherCalls, 0);
            return;
        }
        QCOMPARE(outcome.status, 200);
        QCOMPARE(outcome.body, body);
        if (body == "ok")
            QCOMPARE(m_methods, QList{QHttpServerRequest::Method::Get});
    }

    void manualRedirectIsTheAnswer()
    {
        const Outcome outcome =
            fetch(QUrl(m_base + u"/elsewhere"_s), false, int(QNetworkRequest::ManualRedirectPolicy));
        QCOMPARE(outcome.error, QNetworkReply::NoError);
        QCOMPARE(outcome.status, 307);
        QCOMPARE(outcome.target, QUrl(m_otherBase + u"/ok"_s));
        QCOMPARE(m_otherCalls, 0);
    }

    // How a body is framed or packed, and what does not frame as HTTP.
    void bodies_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<int>("error");
        QTest::addColumn<QByteArray>("body");
        const QByteArray text = "the whole body";
        const QByteArray zlib = qCompress(text).mid(4);
        const QByteArray bare = zlib.mid(2, zlib.size() - 6);
        const int none = QNetworkReply::NoError;
        QTest::newRow("interim answer first")
            << "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 14\r\n\r\n" + text << none << text;
        QTest::newRow("bare deflate") << "HTTP/1.1 200 OK\r\nContent-Encoding: deflate\r\n\r\n" + bare << none << text;
        QTest::newRow("cut short") << "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n" + text
                                   << int(QNetworkReply::RemoteHostClosedError) << QByteArray();
        QTest::newRow("bad chunk") << "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n"_ba
                                   << int(QNetworkReply::ProtocolFailure) << QByteArray();
        QTest::newRow("not HTTP") << "SSH-2.0-OpenSSH_9.2\r\n\r\n"_ba << int(QNetworkReply::ProtocolFailure)
                                  << QByteArray();
        QTest::newRow("nothing") << QByteArray() << int(QNetworkReply::RemoteHostClosedError) << QByteArray();
    }
    void bodies()
    {
        QFETCH(QByteArray, reply);
        QFETCH(int, error);
        QFETCH(QByteArray, body);
        RawReplyServer server(reply, QByteArray(), Pace::Once);
        const Outcome outcome = fetch(QUrl(server.baseUrl() + u"/x"_s));
        QCOMPARE(int(outcome.error), error);
        if (error == QNetworkReply::NoError)
            QCOMPARE(outcome.body, body);
    }

    void refusedConnectionAndAbort()
    {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost);
        const QUrl nobody(u"http://127.0.0.1:"_s + QString::number(probe.serverPort()));
        probe.close();
        QCOMPARE(fetch(nobody).error, QNetworkReply::ConnectionRefusedError);

        RawReplyServer trickle("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n", "x", Pace::Trickle);
        HttpNetworkAccessManager network;
        QNetworkReply *reply = network.get(QNetworkRequest(QUrl(trickle.baseUrl())));
        int finished = 0;
        connect(reply, &QNetworkReply::finished, this, [&finished] { ++finished; });
        QTRY_VERIFY(trickle.sent() > 0);
        reply->abort();
        QCOMPARE(finished, 1);
        QCOMPARE(reply->error(), QNetworkReply::OperationCanceledError);
        QTRY_COMPARE(trickle.closed(), 1);
        delete reply;
    }

    // A token read from a reply goes into a header of the next call: it cannot add lines of its own.
    void aHeaderValueCannotAddFields()
    {
        m_methods.clear();
        HttpNetworkAccessManager network;
        QNetworkRequest request(QUrl(m_base + u"/ok"_s));
        request.setRawHeader("Authorization", "Bearer x\r\nX-Added: yes");
        std::unique_ptr<QNetworkReply> reply(network.get(request));
        QTRY_VERIFY(reply->isFinished());
        QCOMPARE(reply->error(), QNetworkReply::ProtocolInvalidOperationError);
        QVERIFY(m_methods.isEmpty());
    }

    // What BoundedReply and the callers rely on: never told from inside get(), the head before the
    // body, the body before the end, and an abort ended at once.
    void tellsInQtsOrder()
    {
        RawReplyServer server("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\n", "{}", Pace::Once);
        RawReplyServer trickle("HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\n", "{", Pace::Trickle);
        HttpNetworkAccessManager network;
        for (RawReplyServer *raw : {&server, &trickle}) {
            QNetworkReply *reply = network.get(QNetworkRequest(QUrl(raw->baseUrl())));
            QStringList told;
            connect(reply, &QNetworkReply::metaDataChanged, this, [&told] { told << u"head"_s; });
            connect(reply, &QNetworkReply::readyRead, this, [&told, reply] {
                told << u"body"_s;
                reply->readAll();
            });
            connect(reply, &QNetworkReply::errorOccurred, this, [&told] { told << u"error"_s; });
            connect(reply, &QNetworkReply::finished, this, [&told] { told << u"end"_s; });
            QVERIFY(told.isEmpty());
            // A body may come in more than one piece.
            const auto kinds = [&told] {
                QStringList once = told;
                once.removeDuplicates();
                return once;
            };
            if (raw == &trickle) {
                QTRY_VERIFY(told.contains(u"body"_s));
                reply->abort();
            }
            QTRY_VERIFY(told.contains(u"end"_s));
            const QStringList expected = raw == &server ? QStringList{u"head"_s, u"body"_s, u"end"_s}
                                                        : QStringList{u"head"_s, u"body"_s, u"error"_s, u"end"_s};
            QCOMPARE(kinds(), expected);
            QCOMPARE(told.count(u"end"_s), 1);
        }
    }

    void tlsChecksTheAuthorityAndTheName_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<bool>("trusted");
        QTest::addColumn<int>("error");
        QTest::newRow("trusted authority") << "127.0.0.1" << true << int(QNetworkReply::NoError);
        QTest::newRow("unknown authority") << "127.0.0.1" << false << int(QNetworkReply::SslHandshakeFailedError);
        QTest::newRow("another name") << "localhost" << true << int(QNetworkReply::SslHandshakeFailedError);
    }
    void tlsChecksTheAuthorityAndTheName()
    {
        QFETCH(QString, host);
        QFETCH(bool, trusted);
        QFETCH(int, error);
        if (trusted) {
            QSslConfiguration tls = m_tls;
            tls.addCaCertificate(QSslCertificate(kTestAuthorityPem));
            QSslConfiguration::setDefaultConfiguration(tls);
        }
        const Outcome outcome = fetch(QUrl(u"https://"_s + host + u':' + QString::number(m_securePort) + u"/ok"_s));
        QCOMPARE(int(outcome.error), error);
        if (error == QNetworkReply::NoError)
            QCOMPARE(outcome.body, "secure"_ba);
    }
};

QTEST_GUILESS_MAIN(TestHttpReply)
#include "tst_httpreply.moc"
