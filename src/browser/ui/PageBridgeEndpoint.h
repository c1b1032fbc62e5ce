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
// handed on in their turn, as a short call would be. The pieces belong to the document that sent
// them: they are dropped only once another document of the tab has opened (a navigation that
// keeps the page keeps them). The program holds only so much for all its tabs: pieces beyond the
// caps are dropped. A call dropped for any reason is handed on once, in its turn, as a call that
// could not be read.
class PageBridgeEndpoint : public QObject
{
    Q_OBJECT
public:
    using Receiver = std::function<void(const PageCall &call)>;

    // The longest piece the shim sends, in UTF-16 units; longer calls go in pieces.
    static constexpr qsizetype kPieceChars = 64 * 1024;
    // What all tabs together may have waiting, in UTF-16 units of JSON text: far above any real
    // answer.
    static constexpr qsizetype kMaxWaitingChars = qsizetype(256) * 1024 * 1024;
    // The longest document id taken from the shim.
    static constexpr qsizetype kMaxDocumentChars = 64;
    static constexpr int kMaxPieces = int(kMaxWaitingChars / kPieceChars);
    static void setMaxWaitingCharsForTesting(qsizetype chars) { s_maxWaitingChars = chars; }

    PageBridgeEndpoint(int tabId, Receiver receiver, QObject *parent = nullptr);
    ~PageBridgeEndpoint() override;

    static QString handlerName(int tabId);

    Q_INVOKABLE void callHandler(const QString &name, const QJsonArray &arguments);
    // The tab's document `document` has opened: one before it is gone, with its unfinished call.
    Q_INVOKABLE void openDocument(const QString &document);
    // Piece `index` of `count` of call `id`'s JSON text (an array of the call's arguments), sent by
    // the document `document`.
    Q_INVOKABLE void callHandlerPiece(const QString &name, const QString &document, int id, int index, int count,
                                      const QString &piece);

    // UTF-16 units held for this tab's calls not handed on yet.
    qsizetype waitingChars() const { return m_waitingChars; }
    // The same for all tabs.
    static qsizetype allWaitingChars() { return s_allWaitingChars; }

private:
    struct Gathering
    {
        QString document;
        int id = -1;
        int count = 0;
        QStringList pieces;
        bool dropped = false; // its later pieces go unread
    };
    struct Turn
    {
        // Written by the worker that reads it; looked at here only once `read` is set.
        std::shared_ptr<std::optional<PageCall>> call;
        qsizetype chars = 0;
        bool read = false;
    };
    bool gathering() const;
    void dropGathering(const QString &why);
    // Hands on, in its turn, that a call was dropped.
    void tellDropped(const QString &why);
    void hold(qsizetype chars);
    void release(qsizetype chars);
    void readOffThread(QStringList pieces, qsizetype chars);
    void handOnReady();

    QString m_handlerName;
    Receiver m_receiver;
    QString m_document; // the document open now
    Gathering m_gathering;
    std::deque<Turn> m_turns; // calls in the order they came, read or still being read
    qsizetype m_waitingChars = 0;
    static inline qsizetype s_allWaitingChars = 0; // UI thread only
    static inline qsizetype s_maxWaitingChars = kMaxWaitingChars;
};
