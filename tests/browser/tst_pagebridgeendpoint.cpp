#include "TestLog.h"
#include "browser/ui/PageBridgeEndpoint.h"

#include <QJsonDocument>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
QStringList s_log;
void captureLog(const QString &line)
{
    s_log.append(line);
}

// A call's JSON text cut into pieces as the page's shim cuts it.
QStringList piecesOf(const QJsonArray &arguments, qsizetype pieceChars)
{
    const QString text = QString::fromUtf8(QJsonDocument(arguments).toJson(QJsonDocument::Compact));
    QStringList pieces;
    for (qsizetype at = 0; at < text.size(); at += pieceChars)
        pieces.append(text.mid(at, pieceChars));
    return pieces;
}

QJsonArray call(const QString &name, qsizetype chars)
{
    return QJsonArray{QJsonObject{{u"event"_s, name}, {u"text"_s, QString(chars, u'é')}}};
}
} // namespace

// A call too long for one channel message arrives in pieces; the endpoint reads it aside and hands
// it on whole, in its turn, and holds no more than its caps.
class TestPageBridgeEndpoint : public QObject
{
    Q_OBJECT
    QList<QJsonArray> m_received;

    std::unique_ptr<PageBridgeEndpoint> endpoint()
    {
        m_received.clear();
        return std::make_unique<PageBridgeEndpoint>(
            5, [this](const PageCall &call) { m_received.append(call.arguments); });
    }
    static QString eventOf(const QJsonArray &arguments) { return arguments.first()[u"event"_s].toString(); }

private slots:
    void initTestCase() { TestLog::setSink(captureLog); }
    void cleanupTestCase() { TestLog::setSink(nullptr); }
    void init()
    {
        s_log.clear();
        PageBridgeEndpoint::setMaxWaitingCharsForTesting(PageBridgeEndpoint::kMaxWaitingChars);
    }

    void aCallInPiecesArrivesWholeAndInOrder()
    {
        auto bridge = endpoint();
        const QString name = PageBridgeEndpoint::handlerName(5);
        const QJsonArray longCall = call(u"long"_s, 3 * PageBridgeEndpoint::kPieceChars);
        const QStringList pieces = piecesOf(longCall, PageBridgeEndpoint::kPieceChars);
        QCOMPARE(pieces.size(), 4);
        bridge->callHandler(name, call(u"before"_s, 1));
        for (int i = 0; i < pieces.size(); ++i)
            bridge->callHandlerPiece(name, 1, i, int(pieces.size()), pieces[i]);
        // A short call behind a long one being read waits for it.
        bridge->callHandler(name, call(u"after"_s, 1));
        QCOMPARE(m_received.size(), 1);
        QTRY_COMPARE(m_received.size(), 3);
        QCOMPARE(eventOf(m_received[0]), u"before"_s);
        QCOMPARE(m_received[1], longCall);
        QCOMPARE(eventOf(m_received[2]), u"after"_s);
        QCOMPARE(bridge->waitingChars(), 0);
        QVERIFY(s_log.isEmpty());
    }

    void piecesBeyondTheCapsAreDropped_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("too many pieces") << u"count"_s;
        QTest::newRow("a piece too long") << u"long piece"_s;
        QTest::newRow("more than the tab may hold") << u"waiting"_s;
        QTest::newRow("a piece out of turn") << u"order"_s;
        QTest::newRow("the page loads again") << u"reload"_s;
    }
    void piecesBeyondTheCapsAreDropped()
    {
        QFETCH(QString, how);
        auto bridge = endpoint();
        const QString name = PageBridgeEndpoint::handlerName(5);
        const qsizetype size = PageBridgeEndpoint::kPieceChars;
        QStringList pieces = piecesOf(call(u"dropped"_s, 3 * size), size);
        int count = int(pieces.size());
        if (how == u"count")
            count = PageBridgeEndpoint::kMaxPieces + 1;
        if (how == u"long piece")
            pieces[1] += u'x';
        if (how == u"waiting")
            PageBridgeEndpoint::setMaxWaitingCharsForTesting(2 * size);
        QList<int> order{0, 1, 2, 3};
        if (how == u"order")
            order.swapItemsAt(1, 2);
        for (int i : order) {
            if (how == u"reload" && i == 2)
                bridge->dropPieces();
            bridge->callHandlerPiece(name, 1, i, count, pieces[i]);
        }
        QCOMPARE(bridge->waitingChars(), 0);
        QCOMPARE(s_log.filter(u"Dropped a page call"_s).size(), 1);
        // The tab takes the next call as usual.
        bridge->callHandler(name, call(u"next"_s, 1));
        QTest::qWait(50);
        QCOMPARE(m_received.size(), 1);
        QCOMPARE(eventOf(m_received[0]), u"next"_s);
    }
};

QTEST_MAIN(TestPageBridgeEndpoint)
#include "tst_pagebridgeendpoint.moc"
