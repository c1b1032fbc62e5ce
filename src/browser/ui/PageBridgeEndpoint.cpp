#include "browser/ui/PageBridgeEndpoint.h"

#include "common/LogCategories.h"

#include <QJsonDocument>
#include <QtConcurrent/QtConcurrentRun>

PageBridgeEndpoint::PageBridgeEndpoint(int tabId, Receiver receiver, QObject *parent)
    : QObject(parent), m_handlerName(handlerName(tabId)), m_receiver(std::move(receiver))
{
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
        m_receiver(PageCall{arguments, std::nullopt});
        return;
    }
    m_turns.push_back({std::make_shared<std::optional<PageCall>>(PageCall{arguments, std::nullopt}), 0, true});
}

void PageBridgeEndpoint::callHandlerPiece(const QString &name, int id, int index, int count, const QString &piece)
{
    if (name != m_handlerName) {
        qCWarning(lcBrowser).noquote() << QStringLiteral("no page handler named ") + name;
        return;
    }
    if (index == 0) {
        if (!m_gathering.pieces.isEmpty())
            dropGathering(QStringLiteral("a new one began before it was whole"));
        if (count < 2 || count > kMaxPieces) {
            qCWarning(lcBrowser).noquote() << QStringLiteral("Dropped a page call of ") + QString::number(count) +
                                                  QStringLiteral(" pieces for ") + m_handlerName;
            return;
        }
        m_gathering = {id, count, {}};
    } else if (id != m_gathering.id || count != m_gathering.count || index != m_gathering.pieces.size()) {
        // The rest of a call already dropped, or pieces out of turn.
        if (!m_gathering.pieces.isEmpty() && id == m_gathering.id)
            dropGathering(QStringLiteral("a piece came out of turn"));
        return;
    }
    if (piece.size() > kPieceChars) {
        dropGathering(QStringLiteral("a piece is too long"));
        return;
    }
    if (m_waitingChars + piece.size() > s_maxWaitingChars) {
        dropGathering(QStringLiteral("the tab holds too much already"));
        return;
    }
    m_gathering.pieces.append(piece);
    m_waitingChars += piece.size();
    if (m_gathering.pieces.size() < m_gathering.count)
        return;
    QStringList pieces = std::move(m_gathering.pieces);
    m_gathering = {};
    qsizetype chars = 0;
    for (const QString &p : std::as_const(pieces))
        chars += p.size();
    readOffThread(std::move(pieces), chars);
}

void PageBridgeEndpoint::dropGathering(const QString &why)
{
    qsizetype chars = 0;
    for (const QString &p : std::as_const(m_gathering.pieces))
        chars += p.size();
    m_waitingChars -= chars;
    qCWarning(lcBrowser).noquote() << QStringLiteral("Dropped a page call in pieces for ") + m_handlerName +
                                          QStringLiteral(": ") + why;
    // Later pieces of the same call find no match and go unread.
    m_gathering.pieces.clear();
    m_gathering.count = -1;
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
        // An unreadable call keeps its turn, empty, so the calls behind it still go in order.
        *call = error.error == QJsonParseError::NoError && document.isArray() ? PageCall::prepared(document.array())
                                                                              : PageCall{};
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
        m_waitingChars -= turn.chars;
        const PageCall &call = **turn.call;
        if (turn.chars > 0 && call.arguments.isEmpty())
            qCWarning(lcBrowser).noquote() << QStringLiteral("Dropped a page call in pieces for ") + m_handlerName +
                                                  QStringLiteral(": its text is not a JSON list");
        else
            m_receiver(call);
        // A long call's text goes back to the system off the UI thread too.
        if (turn.chars > 0)
            (void)QtConcurrent::run([call = std::move(turn.call)] {});
    }
}

void PageBridgeEndpoint::dropPieces()
{
    if (!m_gathering.pieces.isEmpty())
        dropGathering(QStringLiteral("the page loaded again"));
    m_gathering = {};
}
