/*
 * Checks LoopbackReplyHandler, the local HTTP listener that turns a GET with code and state into a
 * callbackReceived signal, over real TCP sockets on 127.0.0.1. exchange connects, writes a request
 * and gathers every byte until the listener closes the connection, so each test sees the whole
 * reply. The tests cover which requests deliver the signal, how fast an endless request line is
 * dropped, and how idle connections are capped, timed out and closed along with the listener.
 * cleanup sets the connection time limit back to 0 after the test that shortens it.
 */
#include "platform/ui/LoopbackReplyHandler.h"

#include <QSignalSpy>
#include <QTcpSocket>
#include <QtTest>
#include <memory>

namespace {
// Only starts the connection: exchange then waits for it, while the idle sockets are left for the
// listener to accept in the background.
std::unique_ptr<QTcpSocket> connectTo(const LoopbackReplyHandler &handler)
{
    auto socket = std::make_unique<QTcpSocket>();
    socket->connectToHost(QHostAddress(QHostAddress::LocalHost), handler.port());
    return socket;
}

// Sends `request` and gives what came back once the listener closed the connection.
QByteArray exchange(const LoopbackReplyHandler &handler, const QByteArray &request)
{
    auto socket = connectTo(handler);
    // On failure the returned text makes any startsWith check fail and shows in its message.
    if (!socket->waitForConnected(3000))
        return "not connected";
    socket->write(request);
    QByteArray answer;
    // The reply may arrive over several reads, so each piece is appended as it comes.
    QObject::connect(socket.get(), &QTcpSocket::readyRead, socket.get(), [&] { answer += socket->readAll(); });
    // Waits up to 5000 ms for the listener to close; if it never does, answer holds whatever
    // arrived so far.
    QTest::qWaitFor([&] { return socket->state() == QAbstractSocket::UnconnectedState; }, 5000);
    return answer;
}
} // namespace

class TestLoopbackListener : public QObject
{
    Q_OBJECT
private slots:
    void cleanup() { LoopbackReplyHandler::setConnectionTimeLimitForTesting(0); }

    void answerIsReadOnceAndWholly_data()
    {
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<QByteArray>("status");
        QTest::addColumn<bool>("delivered");
        // %2F decodes to "/", so the delivered code is 4/abc.
        QTest::newRow("answer") << QByteArray("/?code=4%2Fabc&state=s1") << QByteArray("200") << true;
        // A repeated parameter gets 400 and no callback, whichever value comes first.
        QTest::newRow("state twice") << QByteArray("/?code=4%2Fabc&state=s1&state=s2") << QByteArray("400") << false;
        QTest::newRow("code twice") << QByteArray("/?code=a&code=b&state=s1") << QByteArray("400") << false;
        // Only the root path carries the answer; any other path is 404 even with a state.
        QTest::newRow("other path") << QByteArray("/favicon.ico?state=s1") << QByteArray("404") << false;
    }
    void answerIsReadOnceAndWholly()
    {
        QFETCH(QByteArray, target);
        QFETCH(QByteArray, status);
        QFETCH(bool, delivered);
        LoopbackReplyHandler handler;
        QVERIFY(handler.isListening());
        QSignalSpy callbacks(&handler, &LoopbackReplyHandler::callbackReceived);
        const QByteArray answer = exchange(handler, "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
        QVERIFY2(answer.startsWith(QByteArray("HTTP/1.1 " + status)), answer.constData());
        QCOMPARE(callbacks.size(), delivered ? 1 : 0);
        if (delivered) {
            // The signal's first argument is a QVariantMap of the decoded query values.
            const QVariantMap values = callbacks.first().first().toMap();
            QCOMPARE(values.value(QStringLiteral("code")).toString(), QStringLiteral("4/abc"));
            QCOMPARE(values.value(QStringLiteral("state")).toString(), QStringLiteral("s1"));
        }
    }

    // 4 MB without a line end: the listener must give up within half its time limit, so its size
    // bound, not its clock, ended the connection.
    void endlessRequestLineIsCutShort()
    {
        LoopbackReplyHandler handler;
        QSignalSpy callbacks(&handler, &LoopbackReplyHandler::callbackReceived);
        QElapsedTimer elapsed;
        elapsed.start();
        // The listener stops reading and closes; what the client still had to send makes the
        // closing abrupt, so the answer itself may not arrive.
        exchange(handler, "GET /?state=" + QByteArray(4 * 1024 * 1024, 'a'));
        QVERIFY(elapsed.elapsed() < LoopbackReplyHandler::kConnectionTimeLimitMs / 2);
        QCOMPARE(callbacks.size(), 0);
        QTRY_COMPARE(handler.openConnectionCount(), 0);
    }

    // With a 400 ms limit, 30 idle sockets are opened; after 200 ms, before any can time out, at
    // least one is open and no more than kMaxConnections.
    void idleConnectionsAreFewTimedAndClosedWithTheListener()
    {
        LoopbackReplyHandler::setConnectionTimeLimitForTesting(400);
        LoopbackReplyHandler handler;
        std::vector<std::unique_ptr<QTcpSocket>> idle;
        for (int i = 0; i < 30; ++i)
            idle.push_back(connectTo(handler));
        QTest::qWait(200);
        QVERIFY(handler.openConnectionCount() > 0);
        QVERIFY(handler.openConnectionCount() <= LoopbackReplyHandler::kMaxConnections);

        // Idle ones make way: the real answer still arrives after them.
        QSignalSpy callbacks(&handler, &LoopbackReplyHandler::callbackReceived);
        // Sent after the slots are full; it must be delivered within 10 s, so idle connections
        // give way to it.
        auto real = connectTo(handler);
        real->write("GET /?code=c&state=s HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
        QTRY_COMPARE_WITH_TIMEOUT(callbacks.size(), 1, 10000);

        for (int i = 0; i < 10; ++i)
            idle.push_back(connectTo(handler));
        QTest::qWait(100);
        // close drops every open connection at once, so the count is 0 without waiting and each
        // client then sees its socket disconnect.
        handler.close();
        QCOMPARE(handler.openConnectionCount(), 0);
        for (const auto &socket : idle)
            QTRY_COMPARE(socket->state(), QAbstractSocket::UnconnectedState);
    }
};

// The listener needs only a core event loop, so no GUI application is created.
QTEST_GUILESS_MAIN(TestLoopbackListener)
#include "tst_loopbacklistener.moc"
