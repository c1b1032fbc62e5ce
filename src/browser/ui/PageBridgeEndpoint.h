#pragma once

#include "browser/PageCall.h"

#include <QJsonArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <memory>

// The object the page's bridge shim talks to over the web channel. It passes on calls to the
// tab's own handler name ("browser_id_" + tab id) and drops every other.
//
// The web channel reads each message's JSON on the UI thread, so the shim sends a call whose JSON
// text is long as pieces of text instead. They are gathered here, read off the UI thread and
// handed on in their turn, as a short call would be. A page can hold only so much: pieces beyond
// the caps are dropped, and so are the pieces of a call left unfinished when the page loads again.
class PageBridgeEndpoint : public QObject
{
    Q_OBJECT
public:
    using Receiver = std::function<void(const PageCall &call)>;

    // The longest piece the shim sends, in UTF-16 units; longer calls go in pieces.
    static constexpr qsizetype kPieceChars = 64 * 1024;
    // What one tab may have waiting, in UTF-16 units of JSON text: far above any real answer.
    static constexpr qsizetype kMaxWaitingChars = qsizetype(256) * 1024 * 1024;
    static constexpr int kMaxPieces = int(kMaxWaitingChars / kPieceChars);
    static void setMaxWaitingCharsForTesting(qsizetype chars) { s_maxWaitingChars = chars; }

    PageBridgeEndpoint(int tabId, Receiver receiver, QObject *parent = nullptr);

    static QString handlerName(int tabId);

    Q_INVOKABLE void callHandler(const QString &name, const QJsonArray &arguments);
    // Piece `index` of `count` of call `id`'s JSON text (an array of the call's arguments).
    Q_INVOKABLE void callHandlerPiece(const QString &name, int id, int index, int count, const QString &piece);

    // The page is loading again: the pieces of a call it left unfinished are dropped.
    void dropPieces();
    // UTF-16 units held for calls not handed on yet.
    qsizetype waitingChars() const { return m_waitingChars; }

private:
    struct Gathering
    {
        int id = -1;
        int count = 0;
        QStringList pieces;
    };
    struct Turn
    {
        // Written by the worker that reads it; looked at here only once `read` is set.
        std::shared_ptr<std::optional<PageCall>> call;
        qsizetype chars = 0;
        bool read = false;
    };
    void dropGathering(const QString &why);
    void readOffThread(QStringList pieces, qsizetype chars);
    void handOnReady();

    QString m_handlerName;
    Receiver m_receiver;
    Gathering m_gathering;
    std::deque<Turn> m_turns; // calls in the order they came, read or still being read
    qsizetype m_waitingChars = 0;
    static inline qsizetype s_maxWaitingChars = kMaxWaitingChars;
};
