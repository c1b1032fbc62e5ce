#include "browser/ui/PageBridgeEndpoint.h"

#include "common/LogCategories.h"

#include <QJsonDocument>
#include <QtConcurrent/QtConcurrentRun>

PageBridgeEndpoint::PageBridgeEndpoint(int tabId, Receiver receiver, QObject *parent)
    : QObject(parent), m_handlerName(handlerName(tabId)), m_receiver(std::move(receiver))
{
}

PageBridgeEndpoint::~PageBridgeEndpoint()
{
    // A call still being read lets go of its text on the pool; the tab's share of the bound goes now.
    s_allWaitingChars -= m_waitingChars;
}

QString PageBridgeEndpoint::handlerName(int tabId)
{
    return QStringLiteral("browser_id_") + QString::number(tabId);
}

void PageBridgeEndpoint::callHandler(const QString &name, const QJsonArray &arguments)
{
    if (name != m_handlerName) {
        qCWarning(lcBrowser).noquote() << QStringLiteral("no page handler named ") + name;
        return;
    }
    // A short call waits only behind a long one still being read, to keep the page's order.
    if (m_turns.empty()) {
        m_receiver(PageCall{arguments, std::nullopt, QString()});
        return;
    }
    m_turns.push_back(
        {std::make_shared<std::optional<PageCall>>(PageCall{arguments, std::nullopt, QString()}), 0, true});
}

void PageBridgeEndpoint::openDocument(const QString &document)
{
    if (document.isEmpty() || document.size() > kMaxDocumentChars || document == m_document)
        return;
    m_document = document;
    if (gathering())
        dropGathering(QStringLiteral("the page it came from is gone"));
}

bool PageBridgeEndpoint::gathering() const
{
    return m_gathering.count > 0 && !m_gathering.dropped;
}

void PageBridgeEndpoint::callHandlerPiece(const QString &name, const QString &document, int id, int index, int count,
                                          const QString &piece)
{
    if (name != m_handlerName) {
        qCWarning(lcBrowser).noquote() << QStringLiteral("no page handler named ") + name;
        return;
    }
    if (document != m_document) {
        // Sent by a document that is gone (or never opened): told once, at its first piece.
        if (index == 0)
            tellDropped(QStringLiteral("the page it came from is gone"));
        return;
    }
    if (index == 0) {
        if (gathering())
            dropGathering(QStringLiteral("a new one began before it was whole"));
        m_gathering = {document, id, count, {}, false};
        if (count < 2 || count > kMaxPieces) {
            m_gathering.dropped = true;
            tellDropped(QStringLiteral("it came in ") + QString::number(count) + QStringLiteral(" pieces"));
            return;
        }
    } else if (id != m_gathering.id || m_gathering.dropped || count != m_gathering.count ||
               index != m_gathering.pieces.size()) {
        // The rest of a call already dropped, a stray piece, or pieces out of turn.
        if (gathering() && id == m_gathering.id)
            dropGathering(QStringLiteral("a piece came out of turn"));
        return;
    }
    if (piece.size() > kPieceChars) {
        dropGathering(QStringLiteral("a piece is too long"));
        return;
    }
    if (s_allWaitingChars + piece.size() > s_maxWaitingChars) {
        dropGathering(QStringLiteral("the program holds too much already"));
        return;
    }
    m_gathering.pieces.append(piece);
    hold(piece.size());
    if (m_gathering.pieces.size() < m_gathering.count)
        return;
    QStringList pieces = std::move(m_gathering.pieces);
    m_gathering = {};
    qsizetype chars = 0;
    for (const QString &p : std::as_const(pieces))
        chars += p.size();
    readOffThread(std::move(pieces), chars);
}

void PageBridgeEndpoint::hold(qsizetype chars)
{
    m_waitingChars += chars;
    s_allWaitingChars += chars;
}

void PageBridgeEndpoint::release(qsizetype chars)
{
    m_waitingChars -= chars;
    s_allWaitingChars -= chars;
}

void PageBridgeEndpoint::dropGathering(const QString &why)
{
    qsizetype chars = 0;
    for (const QString &p : std::as_const(m_gathering.pieces))
        chars += p.size();
    release(chars);
    // Later pieces of the same call find it dropped and go unread.
    m_gathering.pieces.clear();
    m_gathering.dropped = true;
    tellDropped(why);
}

void PageBridgeEndpoint::tellDropped(const QString &why)
{
    qCWarning(lcBrowser).noquote() << QStringLiteral("Dropped a page call in pieces for ") + m_handlerName +
                                          QStringLiteral(": ") + why;
    m_turns.push_back({std::make_shared<std::optional<PageCall>>(PageCall::notRead(why)), 0, true});
    handOnReady();
}

void PageBridgeEndpoint::readOffThread(QStringList pieces, qsizetype chars)
{
    auto call = std::make_shared<std::optional<PageCall>>();
    m_turns.push_back({call, chars, false});
    QtConcurrent::run([call, pieces = std::move(pieces), chars]() mutable {
        QByteArray text;
        text.reserve(chars);
        for (QString &piece : pieces) {
            text += piece.toUtf8();
            piece = QString(); // each piece goes once it is in the text
        }
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(text, &error);
        text = QByteArray();
        // An unreadable call keeps its turn, so the calls behind it still go in order.
        *call = error.error == QJsonParseError::NoError && document.isArray()
                    ? PageCall::prepared(document.array())
                    : PageCall::notRead(QStringLiteral("its text is not a JSON list"));
    }).then(this, [this, read = call.get()] {
        // Known by address only: the turn holds the call, so its text is let go where the turn says.
        for (Turn &turn : m_turns) {
            if (turn.call.get() == read)
                turn.read = true;
        }
        handOnReady();
    });
}

void PageBridgeEndpoint::handOnReady()
{
    while (!m_turns.empty() && m_turns.front().read) {
        Turn turn = std::move(m_turns.front());
        m_turns.pop_front();
        release(turn.chars);
        const PageCall &call = **turn.call;
        if (turn.chars > 0 && !call.unreadable.isEmpty())
            qCWarning(lcBrowser).noquote() << QStringLiteral("Dropped a page call in pieces for ") + m_handlerName +
                                                  QStringLiteral(": ") + call.unreadable;
        m_receiver(call);
        // A long call's text goes back to the system off the UI thread too.
        if (turn.chars > 0)
            (void)QtConcurrent::run([call = std::move(turn.call)] {});
    }
}
