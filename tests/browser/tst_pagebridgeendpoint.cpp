/*
 * Checks how a page call reaches the program through the endpoint: whole through callHandler, or
 * cut into numbered pieces through callHandlerPiece, with each call then handed to a callback as a
 * PageCall. endpoint() builds a fresh endpoint for each test, clears what the previous one
 * recorded and opens "doc-1". Its callback files readable calls in m_received and the reasons for
 * unreadable ones in m_unread. Log lines land in s_log through TestLog's sink, so tests can count
 * drop messages. init restores the cap on waiting characters, which all endpoints share.
 */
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
    // Compact JSON cut every pieceChars UTF-16 units, with a shorter last piece. For example, 3 *
    // kPieceChars characters of text plus the object's keys and punctuation make four pieces, as
    // the first test checks.
    const QString text = QString::fromUtf8(QJsonDocument(arguments).toJson(QJsonDocument::Compact));
    QStringList pieces;
    for (qsizetype at = 0; at < text.size(); at += pieceChars)
        pieces.append(text.mid(at, pieceChars));
    return pieces;
}

QJsonArray call(const QString &name, qsizetype chars)
{
    // The text is chars copies of 'é', so the JSON grows by exactly chars units beyond its fixed
    // wrapper.
    return QJsonArray{QJsonObject{{u"event"_s, name}, {u"text"_s, QString(chars, u'é')}}};
}
} // namespace

// A call too long for one channel message arrives in pieces; the endpoint reads it aside and hands
// it on whole, in its turn, and holds no more than its caps. A call it drops is handed on once,
// as one that could not be read.
class TestPageBridgeEndpoint : public QObject
{
    Q_OBJECT
    QList<QJsonArray> m_received;
    QStringList m_unread;

    std::unique_ptr<PageBridgeEndpoint> endpoint(int tabId = 5)
    {
        m_received.clear();
        m_unread.clear();
        // An empty unreadable marks a readable call; otherwise only the reason is kept.
        auto bridge = std::make_unique<PageBridgeEndpoint>(tabId, [this](const PageCall &call) {
            if (call.unreadable.isEmpty())
                m_received.append(call.arguments);
            else
                m_unread.append(call.unreadable);
        });
        // Pieces name their document, and those tagged "doc-1" are taken only once that document
        // is open.
        bridge->openDocument(u"doc-1"_s);
        return bridge;
    }
    static QString eventOf(const QJsonArray &arguments) { return arguments.first()[u"event"_s].toString(); }

private slots:
    void initTestCase() { TestLog::setSink(captureLog); }
    void cleanupTestCase() { TestLog::setSink(nullptr); }
    void init()
    {
        s_log.clear();
        // Some tests lower the shared cap, and without this reset it would carry into later tests.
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
            bridge->callHandlerPiece(name, u"doc-1"_s, 1, i, int(pieces.size()), pieces[i]);
        // A short call behind a long one being read waits for it.
        bridge->callHandler(name, call(u"after"_s, 1));
        // Only "before" has arrived at this point: the long call is read aside, and "after" waits
        // behind it until the long call is handed on.
        QCOMPARE(m_received.size(), 1);
        QTRY_COMPARE(m_received.size(), 3);
        QCOMPARE(eventOf(m_received[0]), u"before"_s);
        QCOMPARE(m_received[1], longCall);
        QCOMPARE(eventOf(m_received[2]), u"after"_s);
        // Nothing stays held once the long call is handed on, and nothing is logged.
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
        QTest::newRow("another document opens") << u"new document"_s;
        QTest::newRow("a new call begins") << u"new call"_s;
    }
    void piecesBeyondTheCapsAreDropped()
    {
        QFETCH(QString, how);
        auto bridge = endpoint();
        const QString name = PageBridgeEndpoint::handlerName(5);
        const qsizetype size = PageBridgeEndpoint::kPieceChars;
        QStringList pieces = piecesOf(call(u"dropped"_s, 3 * size), size);
        int count = int(pieces.size());
        // Pieces claim one more than kMaxPieces in total.
        if (how == u"count")
            count = PageBridgeEndpoint::kMaxPieces + 1;
        // The second piece is one unit longer than kPieceChars.
        if (how == u"long piece")
            pieces[1] += u'x';
        // Only two pieces' worth may wait, so the third piece overflows.
        if (how == u"waiting")
            PageBridgeEndpoint::setMaxWaitingCharsForTesting(2 * size);
        QList<int> order{0, 1, 2, 3};
        // Pieces 1 and 2 arrive swapped.
        if (how == u"order")
            order.swapItemsAt(1, 2);
        QString document = u"doc-1"_s;
        for (int i : order) {
            // From the third piece on, the rest of call 1 comes from a newly opened document.
            if (how == u"new document" && i == 2) {
                document = u"doc-2"_s;
                bridge->openDocument(document);
            }
            // Call 2 starts before call 1 ends; its one-unit piece stays waiting, hence the 1
            // expected below.
            if (how == u"new call" && i == 2)
                bridge->callHandlerPiece(name, document, 2, 0, 5, u"x"_s);
            bridge->callHandlerPiece(name, document, 1, i, count, pieces[i]);
        }
        QCOMPARE(bridge->waitingChars(), how == u"new call" ? 1 : 0);
        // Later pieces of a dropped call do not log or report again: one of each per row.
        QCOMPARE(s_log.filter(u"Dropped a page call"_s).size(), 1);
        QCOMPARE(m_unread.size(), 1);
        // The tab takes the next call as usual.
        bridge->callHandler(name, call(u"next"_s, 1));
        // Gives any queued delivery time to happen, so a late hand-on of the dropped call would
        // show.
        QTest::qWait(50);
        QCOMPARE(m_received.size(), 1);
        QCOMPARE(eventOf(m_received[0]), u"next"_s);
        QCOMPARE(m_unread.size(), 1);
    }

    // A navigation that keeps the document (a refused address, a download, a hash change) keeps
    // the call; pieces from a document that is gone are not taken.
    void piecesBelongToTheirDocument()
    {
        auto bridge = endpoint();
        const QString name = PageBridgeEndpoint::handlerName(5);
        const QJsonArray longCall = call(u"long"_s, 2 * PageBridgeEndpoint::kPieceChars);
        const QStringList pieces = piecesOf(longCall, PageBridgeEndpoint::kPieceChars);
        bridge->callHandlerPiece(name, u"doc-1"_s, 1, 0, int(pieces.size()), pieces[0]);
        // Opening the same document again keeps the piece already held.
        bridge->openDocument(u"doc-1"_s); // the same document says so again
        // A piece from a document that is not open is reported at once with its reason.
        bridge->callHandlerPiece(name, u"doc-0"_s, 7, 0, int(pieces.size()), pieces[0]);
        QCOMPARE(m_unread, QStringList{u"the page it came from is gone"_s});
        // The second piece from that document is not reported again, so m_unread stays at one.
        bridge->callHandlerPiece(name, u"doc-0"_s, 7, 1, int(pieces.size()), pieces[1]);
        for (int i = 1; i < pieces.size(); ++i)
            bridge->callHandlerPiece(name, u"doc-1"_s, 1, i, int(pieces.size()), pieces[i]);
        QTRY_COMPARE(m_received.size(), 1);
        QCOMPARE(m_received[0], longCall);
        QCOMPARE(m_unread.size(), 1);
    }

    // What waits is bounded for all tabs together, not for each.
    void theBoundHoldsForAllTabs()
    {
        const qsizetype size = PageBridgeEndpoint::kPieceChars;
        // Three pieces' worth may wait across all endpoints together.
        PageBridgeEndpoint::setMaxWaitingCharsForTesting(3 * size);
        auto first = endpoint(5);
        PageBridgeEndpoint second(6, [](const PageCall &) {});
        second.openDocument(u"doc-2"_s);
        const QStringList pieces = piecesOf(call(u"big"_s, 3 * size), size);
        for (int i = 0; i < 2; ++i)
            first->callHandlerPiece(PageBridgeEndpoint::handlerName(5), u"doc-1"_s, 1, i, 4, pieces[i]);
        QCOMPARE(PageBridgeEndpoint::allWaitingChars(), 2 * size);
        for (int i = 0; i < 2; ++i)
            second.callHandlerPiece(PageBridgeEndpoint::handlerName(6), u"doc-2"_s, 1, i, 4, pieces[i]);
        QCOMPARE(second.waitingChars(), 0);
        QCOMPARE(s_log.filter(u"the program holds too much already"_s).size(), 1);
        // Destroying the first endpoint returns its held characters to the shared total.
        first.reset();
        QCOMPARE(PageBridgeEndpoint::allWaitingChars(), 0);
    }
};

QTEST_MAIN(TestPageBridgeEndpoint)
#include "tst_pagebridgeendpoint.moc"
