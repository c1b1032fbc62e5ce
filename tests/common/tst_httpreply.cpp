/*
 * Tests HttpNetworkAccessManager and its HttpReply against three QHttpServer instances (an origin,
 * a second host and port, and a TLS server) and against RawReplyServer, which sends fixed bytes at
 * a chosen pace. Most cases go through fetch(), which sends one GET or POST, sets the body limit,
 * waits up to ten seconds for finished, and returns what that signal reported as an Outcome.
 * initTestCase must run first, because it registers every route and starts the servers listening.
 * The route handlers record the method, the call count and the Authorization header in members,
 * and each test resets these before it fetches. cleanup drops any authority a test trusted, so
 * trust never carries over into the next test.
 */
#include "RawReplyServer.h"
#include "TestCertificates.h"
#include "common/HttpNetworkAccessManager.h"
#include "common/HttpReply.h"

#include <QHttpServer>
#include <QSslKey>
#include <QtTest>
#include <memory>
#include <zlib.h>

using namespace Qt::StringLiterals;

namespace {
// Holds what fetch() read from the reply when finished fired. Tests compare finishedCount with 1
// to prove the signal came exactly once.
struct Outcome
{
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    int status = 0;
    QByteArray body;
    QUrl target;
    int finishedCount = 0;
    bool tooLarge = false;
};

// The Location value is passed as raw bytes. This lets relative paths such as "/ok" and other
// schemes such as file: and data: reach the client unchanged. The body is left empty.
QHttpServerResponse redirectTo(const QByteArray &location, QHttpServerResponse::StatusCode status)
{
    QHttpServerResponse response(QByteArray(), status);
    response.setHeader("Location", location);
    return response;
}
} // namespace

// The program's HTTP client as its callers see it: replies as servers send them (well formed,
// odd, hostile), redirects by policy, TLS, and the order it tells its reader in.
class TestHttpReply : public QObject
{
    Q_OBJECT
    QHttpServer m_origin, m_other, m_secure;
    QString m_base, m_otherBase;
    quint16 m_securePort = 0;
    // Lists, in order, the methods that the origin's /ok route received. Only /ok appends here, so
    // redirect hops are not counted.
    QList<QHttpServerRequest::Method> m_methods;
    int m_otherCalls = 0;
    // Set to "none sent" before each row. A request without the header stores an empty value, so
    // an empty result shows the request arrived with no Authorization.
    QByteArray m_otherAuthorization;

    // The body limit stands for a caller's (BoundedReply sets its own).
    static constexpr qint64 kBodyLimit = 1024 * 1024;

    // A fresh manager is made for each call. An invalid policy leaves the redirect attribute
    // unset, so the manager's own default applies. The qobject_cast relies on this manager
    // returning an HttpReply for every request.
    Outcome fetch(const QUrl &url, bool post = false, QVariant policy = {}, const QByteArray &token = {})
    {
        HttpNetworkAccessManager network;
        QNetworkRequest request(url);
        if (policy.isValid())
            request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, policy);
        request.setHeader(QNetworkRequest::ContentTypeHeader, "text/plain"_ba);
        if (!token.isEmpty())
            request.setRawHeader("Authorization", "Bearer " + token);
        QNetworkReply *reply = post ? network.post(request, "sent"_ba) : network.get(request);
        qobject_cast<HttpReply *>(reply)->setBodyLimit(kBodyLimit);
        Outcome outcome;
        // outcome lives on fetch's stack, so the wait below has to finish before fetch returns.
        connect(reply, &QNetworkReply::finished, this, [&outcome, reply] {
            ++outcome.finishedCount;
            outcome.error = reply->error();
            outcome.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            outcome.target = reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
            // A custom attribute that HttpReply sets when a limit is exceeded. The replies() rows
            // expect it for oversized heads, chunks and decompressed bodies.
            outcome.tooLarge = reply->attribute(HttpReply::TooLargeAttribute).toBool();
            outcome.body = reply->readAll();
        });
        // QTRY_VERIFY returns from its enclosing function on failure, which only compiles in a
        // void function. The immediately invoked lambda gives it one. On a timeout the failure is
        // recorded and fetch returns with finishedCount still 0.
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
        m_other.route(u"/ok"_s, [this](const QHttpServerRequest &request) {
            ++m_otherCalls;
            m_otherAuthorization = request.value("Authorization");
            return QHttpServerResponse("text/plain", "elsewhere");
        });
        // listen() returns the bound port. Asking for no port lets the system pick a free one.
        m_base = u"http://127.0.0.1:"_s + QString::number(m_origin.listen(QHostAddress::LocalHost));
        // Another host name as well as another port.
        m_otherBase = u"http://localhost:"_s + QString::number(m_other.listen(QHostAddress::LocalHost));
        // The lambda captures this, so it reads m_otherBase when a request arrives, not when the
        // route is registered. A 307 status keeps the request method across the redirect.
        m_origin.route(u"/elsewhere"_s, [this] {
            return redirectTo(m_otherBase.toLatin1() + "/ok", QHttpServerResponse::StatusCode::TemporaryRedirect);
        });
        m_secure.sslSetup(QSslCertificate(kTestServerCertificatePem), QSslKey(kTestServerKeyPem, QSsl::Ec));
        m_secure.route(u"/ok"_s, [] { return QHttpServerResponse("text/plain", "secure"); });
        m_securePort = m_secure.listen(QHostAddress::LocalHost);
    }
    // Runs after every test function. Passing an empty value removes any authority that
    // tlsChecksTheAuthorityAndTheName trusted.
    void cleanup() { HttpReply::trustAuthorityForTesting({}); }

    void redirectsKeepTheirPolicy_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QVariant>("policy"); // none: the manager's own (no less safe)
        QTest::addColumn<bool>("post");
        QTest::addColumn<int>("error");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("token");
        // The policy is stored in the QVariant as an int. A row with an invalid QVariant leaves
        // the attribute unset.
        const QVariant sameOrigin = int(QNetworkRequest::SameOriginRedirectPolicy);
        const int none = QNetworkReply::NoError;
        const QByteArray noToken;
        QTest::newRow("same origin followed") << "/moved" << sameOrigin << false << none << "ok"_ba << noToken;
        // /see-other answers 303. The check that /ok saw only a GET proves that the POST was
        // turned into a GET.
        QTest::newRow("see other turns a POST into a GET")
            << "/see-other" << sameOrigin << true << none << "ok"_ba << noToken;
        QTest::newRow("another origin refused") << "/elsewhere" << sameOrigin << true
                                                << int(QNetworkReply::InsecureRedirectError) << QByteArray() << noToken;
        // Under the manager's default policy the cross-origin redirect is followed. The token is
        // sent to the origin only, and the test then checks that the other server received no
        // Authorization header.
        QTest::newRow("another origin followed, without the token")
            << "/elsewhere" << QVariant() << false << none << "elsewhere"_ba << "secret"_ba;
        // /loop redirects to itself until the client gives up with TooManyRedirectsError.
        QTest::newRow("loop") << "/loop" << QVariant() << false << int(QNetworkReply::TooManyRedirectsError)
                              << QByteArray() << noToken;
        QTest::newRow("to a file") << "/to-file" << QVariant() << false << int(QNetworkReply::ProtocolUnknownError)
                                   << QByteArray() << noToken;
        QTest::newRow("to data") << "/to-data" << QVariant() << false << int(QNetworkReply::ProtocolUnknownError)
                                 << QByteArray() << noToken;
    }
    void redirectsKeepTheirPolicy()
    {
        QFETCH(QString, path);
        QFETCH(QVariant, policy);
        QFETCH(bool, post);
        QFETCH(int, error);
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, token);
        m_methods.clear();
        m_otherCalls = 0;
        // Resetting here keeps each row independent of the one before it.
        m_otherAuthorization = "none sent";
        const Outcome outcome = fetch(QUrl(m_base + path), post, policy, token);
        QCOMPARE(int(outcome.error), error);
        QCOMPARE(outcome.finishedCount, 1);
        if (error != QNetworkReply::NoError) {
            // On a refused redirect the reply keeps the 3xx status it last received, for example
            // 307 / 100 == 3. A count of zero calls shows the request never reached the other
            // server.
            QCOMPARE(outcome.status / 100, 3); // the redirect's own, as Qt's reply has it
            QCOMPARE(m_otherCalls, 0);
            return;
        }
        QCOMPARE(outcome.status, 200);
        QCOMPARE(outcome.body, body);
        // Only rows that end at the origin's /ok check the method. A single GET means exactly one
        // request arrived there.
        if (body == "ok")
            QCOMPARE(m_methods, QList{QHttpServerRequest::Method::Get});
        // Rows without a token pass this check too, since they send no header at all.
        if (m_otherCalls > 0)
            QCOMPARE(m_otherAuthorization, QByteArray());
    }

    // m_otherCalls is not reset here, so this check depends on it being zero when the test starts.
    void manualRedirectIsTheAnswer()
    {
        const Outcome outcome =
            fetch(QUrl(m_base + u"/elsewhere"_s), false, int(QNetworkRequest::ManualRedirectPolicy));
        QCOMPARE(outcome.error, QNetworkReply::NoError);
        QCOMPARE(outcome.status, 307);
        QCOMPARE(outcome.target, QUrl(m_otherBase + u"/ok"_s));
        QCOMPARE(m_otherCalls, 0);
    }

    // Replies as servers send them, and what the caller sees of each.
    void replies_data()
    {
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<QByteArray>("rest");
        QTest::addColumn<int>("pace");
        QTest::addColumn<int>("error");
        QTest::addColumn<bool>("tooLarge");
        QTest::addColumn<QByteArray>("body");
        const QByteArray text = "the whole body";
        // qCompress puts a 4-byte length in front of a zlib stream. Dropping those 4 bytes leaves
        // the zlib stream alone.
        const QByteArray zlib = qCompress(text).mid(4);
        // Dropping the 2-byte zlib header and the 4-byte Adler-32 trailer leaves raw deflate data,
        // which is what the "bare deflate" row sends.
        const QByteArray bare = zlib.mid(2, zlib.size() - 6);
        const QByteArray ok = "HTTP/1.1 200 OK\r\n";
        // 14 is the length of "the whole body".
        const QByteArray whole = ok + "Content-Length: 14\r\n\r\n" + text;
        // Pace is stored as an int so it fits in a data column. replies() converts it back.
        const int once = int(Pace::Once), apart = int(Pace::Apart), heldOpen = int(Pace::Trickle);
        const int none = QNetworkReply::NoError, protocol = QNetworkReply::ProtocolFailure;
        // Forty-one entries make the 103 head long, and the row sends it in a separate packet from
        // the final head.
        QByteArray links = "Link: </a.css>; rel=preload; as=style";
        for (int i = 0; i < 40; ++i)
            links += ", </font-" + QByteArray::number(i) + ".woff2>; rel=preload; as=font; crossorigin";
        // fields(n) produces n X- lines plus Content-Length: 2. So 99 fields pass with the "{}"
        // body, and 101 fields are refused as too large.
        const auto fields = [&ok](int count) -> QByteArray {
            QByteArray head = ok;
            for (int i = 0; i < count; ++i)
                head += "X-" + QByteArray::number(i) + ": v\r\n";
            return head + "Content-Length: 2\r\n\r\n";
        };
        // Read whole, however odd.
        QTest::newRow("interim answer first")
            << "HTTP/1.1 100 Continue\r\n\r\n" + whole << QByteArray() << once << none << false << text;
        QTest::newRow("early hints in a packet of their own, then the head")
            << "HTTP/1.1 103 Early Hints\r\n" + links + "\r\n\r\n" << whole << apart << none << false << text;
        QTest::newRow("no header fields") << ok + "\r\n" + text << QByteArray() << once << none << false << text;
        QTest::newRow("the same length twice")
            << ok + "Content-Length: 14\r\nContent-Length: 14\r\n\r\n" + text << QByteArray() << once << none << false
            << text;
        QTest::newRow("bare deflate") << ok + "Content-Encoding: deflate\r\n\r\n" + bare << QByteArray() << once << none
                                      << false << text;
        QTest::newRow("many fields within the bound") << fields(99) << "{}"_ba << once << none << false << "{}"_ba;
        // Refused, as what they are, while the server holds the connection open.
        QTest::newRow("two different lengths") << ok + "Content-Length: 14\r\nContent-Length: 4\r\n\r\n" + text
                                               << QByteArray() << heldOpen << protocol << false << QByteArray();
        QTest::newRow("a status of four digits")
            << "HTTP/1.1 2000 OK\r\nContent-Length: 14\r\n\r\n" + text << QByteArray() << heldOpen << protocol << false
            << QByteArray();
        QTest::newRow("not HTTP") << "SSH-2.0-OpenSSH_9.2\r\n"_ba << QByteArray() << heldOpen << protocol << false
                                  << QByteArray();
        QTest::newRow("HTTP/2 frames") << QByteArray::fromHex("000012040000000000000300000064000400100000")
                                       << QByteArray() << heldOpen << protocol << false << QByteArray();
        const QByteArray chunked = ok + "Transfer-Encoding: chunked\r\n\r\n";
        QTest::newRow("chunk size not a number")
            << chunked + "zz\r\n" << QByteArray() << heldOpen << protocol << false << QByteArray();
        QTest::newRow("negative chunk size")
            << chunked + "-5\r\nabcde\r\n" << QByteArray() << heldOpen << protocol << false << QByteArray();
        // The hex value 10000000000000000 is 2^64, one past what 64 bits can hold.
        QTest::newRow("chunk size past 64 bits")
            << chunked + "10000000000000000\r\n" << QByteArray() << heldOpen << protocol << false << QByteArray();
        // The row then sends 2 MiB, twice kBodyLimit, so the limit is crossed while the declared
        // chunk is still open and tooLarge is expected.
        QTest::newRow("chunk of 2^60 bytes") << chunked + "1000000000000000\r\n" << QByteArray(2 * kBodyLimit, 'x')
                                             << heldOpen << protocol << true << QByteArray();
        // 70 KiB of header value on a single line is already expected to be refused as too large.
        QTest::newRow("huge header line") << ok + "X-Big: " + QByteArray(70 * 1024, 'a') + "\r\n" << QByteArray()
                                          << heldOpen << protocol << true << QByteArray();
        QTest::newRow("header line past libcurl's bound")
            << ok + "X-Big: " + QByteArray(200 * 1024, 'a') + "\r\n" << QByteArray() << heldOpen << protocol << true
            << QByteArray();
        QTest::newRow("too many fields") << fields(101) << QByteArray() << heldOpen << protocol << true << QByteArray();
        // 8 MiB of spaces compresses to very little, but inflates to eight times kBodyLimit.
        // compressBound gives the worst-case output size, and resize trims it to what compress
        // actually wrote.
        QByteArray bomb(8 * kBodyLimit, ' ');
        uLongf packedSize = compressBound(uLong(bomb.size()));
        QByteArray packed(qsizetype(packedSize), Qt::Uninitialized);
        compress(reinterpret_cast<Bytef *>(packed.data()), &packedSize, reinterpret_cast<const Bytef *>(bomb.data()),
                 uLong(bomb.size()));
        packed.resize(qsizetype(packedSize));
        QTest::newRow("packed past the limit") << ok + "Content-Encoding: deflate\r\n\r\n" + packed << QByteArray()
                                               << heldOpen << protocol << true << QByteArray();
        // Ended early.
        QTest::newRow("cut short") << ok + "Content-Length: 100\r\n\r\n" + text << QByteArray() << once
                                   << int(QNetworkReply::RemoteHostClosedError) << false << QByteArray();
        // An empty head means no bytes are sent at all.
        QTest::newRow("nothing") << QByteArray() << QByteArray() << once << int(QNetworkReply::RemoteHostClosedError)
                                 << false << QByteArray();
    }
    void replies()
    {
        QFETCH(QByteArray, head);
        QFETCH(QByteArray, rest);
        QFETCH(int, pace);
        QFETCH(int, error);
        QFETCH(bool, tooLarge);
        QFETCH(QByteArray, body);
        // The server lives until the end of the row, after fetch has returned.
        RawReplyServer server(head, rest, Pace(pace));
        const Outcome outcome = fetch(QUrl(server.baseUrl() + u"/x"_s));
        QCOMPARE(int(outcome.error), error);
        QCOMPARE(outcome.tooLarge, tooLarge);
        QCOMPARE(outcome.finishedCount, 1);
        // Status and body are checked only on success. Failed rows compare only the error,
        // tooLarge and finishedCount.
        if (error == QNetworkReply::NoError) {
            QCOMPARE(outcome.status, 200);
            QCOMPARE(outcome.body, body);
        }
    }

    void refusedConnectionAndAbort()
    {
        // The probe takes a free port number and then closes it, so that nothing is listening
        // there and the connection is refused.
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
        // Waiting for the server to send something first makes sure abort() interrupts a live
        // transfer.
        QTRY_VERIFY(trickle.sent() > 0);
        reply->abort();
        // This check is made without waiting, so it holds only if abort() emits finished before it
        // returns.
        QCOMPARE(finished, 1);
        QCOMPARE(reply->error(), QNetworkReply::OperationCanceledError);
        QTRY_COMPARE(trickle.closed(), 1);
        // The reply is deleted while the manager on this stack is still alive.
        delete reply;
    }

    // A token read from a reply goes into a header of the next call: it cannot add lines of its own.
    void aHeaderValueCannotAddFields_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::newRow("line break") << "Bearer x\r\nX-Added: yes"_ba;
        QTest::newRow("bare line feed") << "Bearer x\nX-Added: yes"_ba;
        // The explicit length of 10 keeps the bytes after the NUL. Building the array from the
        // plain literal would stop at the NUL.
        QTest::newRow("NUL") << QByteArray("Bearer x\0y", 10);
    }
    void aHeaderValueCannotAddFields()
    {
        QFETCH(QByteArray, value);
        m_methods.clear();
        HttpNetworkAccessManager network;
        QNetworkRequest request(QUrl(m_base + u"/ok"_s));
        request.setRawHeader("Authorization", value);
        // reply is declared after network, so the reply is destroyed first.
        std::unique_ptr<QNetworkReply> reply(network.get(request));
        QTRY_VERIFY(reply->isFinished());
        QCOMPARE(reply->error(), QNetworkReply::ProtocolInvalidOperationError);
        // The empty list shows the request never reached the server.
        QVERIFY(m_methods.isEmpty());
    }

    // What BoundedReply and the callers rely on: never told from inside get(), the head before the
    // body, the body before the end, and an abort ended at once.
    void tellsInQtsOrder()
    {
        RawReplyServer server("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\n", "{}", Pace::Once);
        // The head promises 9 bytes but only "{" is sent, so the reply never completes on its own
        // and is aborted once the body signal arrives.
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
            // Checked straight after get() and the connections: nothing may have been emitted yet.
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
        // The same trusted certificate, reached under the name localhost, must fail the handshake.
        QTest::newRow("another name") << "localhost" << true << int(QNetworkReply::SslHandshakeFailedError);
    }
    void tlsChecksTheAuthorityAndTheName()
    {
        QFETCH(QString, host);
        QFETCH(bool, trusted);
        QFETCH(int, error);
        // Trust is granted only for this row. cleanup removes it afterwards.
        if (trusted)
            HttpReply::trustAuthorityForTesting(kTestAuthorityPem);
        const Outcome outcome = fetch(QUrl(u"https://"_s + host + u':' + QString::number(m_securePort) + u"/ok"_s));
        QCOMPARE(int(outcome.error), error);
        if (error == QNetworkReply::NoError)
            QCOMPARE(outcome.body, "secure"_ba);
    }

    // A reader that leaves the body unread holds one bufferful; the rest waits until it reads on.
    void aSlowReaderHoldsOneBufferful()
    {
        const QByteArray body(4 * 1024 * 1024, 'x');
        RawReplyServer server("HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n",
                              body, Pace::Once);
        HttpNetworkAccessManager network;
        std::unique_ptr<QNetworkReply> reply(network.get(QNetworkRequest(QUrl(server.baseUrl()))));
        constexpr qint64 kBuffer = 64 * 1024;
        // The 4 MiB body is sent all at once, but the reply is limited to a 64 KiB buffer.
        reply->setReadBufferSize(kBuffer);
        QTRY_VERIFY(reply->bytesAvailable() >= kBuffer);
        // A whole other call later, still no more than the buffer and one read.
        RawReplyServer witness("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\n{}", QByteArray(), Pace::Once);
        std::unique_ptr<QNetworkReply> other(network.get(QNetworkRequest(QUrl(witness.baseUrl()))));
        QTRY_VERIFY(other->isFinished());
        // The reply may hold at most the buffer plus one read, 128 KiB here. The message prints
        // the actual count if the check fails.
        QVERIFY2(reply->bytesAvailable() <= 2 * kBuffer, qPrintable(QString::number(reply->bytesAvailable())));
        QVERIFY(!reply->isFinished());
        QByteArray got = reply->readAll();
        // After the first readAll, each readyRead takes the next part of the body. Comparing the
        // total size shows no bytes were lost or duplicated.
        connect(reply.get(), &QNetworkReply::readyRead, this, [&got, &reply] { got += reply->readAll(); });
        QTRY_VERIFY(reply->isFinished());
        QCOMPARE(reply->error(), QNetworkReply::NoError);
        QCOMPARE(got.size(), body.size());
    }

    // A reader may be done with the reply in any of its signals: deleting it there is safe.
    void deletedFromItsOwnSignal_data()
    {
        QTest::addColumn<QString>("signal");
        QTest::newRow("head") << u"head"_s;
        QTest::newRow("body") << u"body"_s;
        QTest::newRow("end") << u"end"_s;
        QTest::newRow("error") << u"error"_s;
    }
    void deletedFromItsOwnSignal()
    {
        QFETCH(QString, signal);
        // Announcing 9 bytes but sending only "{}" ends the reply with an error, which gives the
        // "error" row a signal to delete in.
        const QByteArray length = signal == u"error"_s ? "9" : "2"; // the error: cut short
        RawReplyServer server("HTTP/1.1 200 OK\r\nContent-Length: " + length + "\r\n\r\n{}", QByteArray(),
                              Pace::Once);
        HttpNetworkAccessManager network;
        // The QPointer becomes null when the reply is deleted. That null is what QTRY_VERIFY waits
        // for, and it is why each slot reads the pointer again when it runs.
        QPointer<QNetworkReply> reply = network.get(QNetworkRequest(QUrl(server.baseUrl())));
        // Each slot deletes the reply only when its own name matches the row. The other three do
        // nothing.
        const auto deleteOn = [&reply, signal](const QString &name) {
            return [&reply, signal, name] {
                if (name == signal)
                    delete reply.data();
            };
        };
        connect(reply.data(), &QNetworkReply::metaDataChanged, this, deleteOn(u"head"_s));
        connect(reply.data(), &QNetworkReply::readyRead, this, deleteOn(u"body"_s));
        connect(reply.data(), &QNetworkReply::finished, this, deleteOn(u"end"_s));
        connect(reply.data(), &QNetworkReply::errorOccurred, this, deleteOn(u"error"_s));
        QTRY_VERIFY(!reply);
        // The event loop runs on over whatever the reply left behind.
        std::unique_ptr<QNetworkReply> next(network.get(QNetworkRequest(QUrl(server.baseUrl()))));
        QTRY_VERIFY(next->isFinished());
    }
};

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestHttpReply)
#include "tst_httpreply.moc"
