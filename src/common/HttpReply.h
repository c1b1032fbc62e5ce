#pragma once

#include <QByteArray>
#include <QHash>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

class QSocketNotifier;
class QTimer;

// One GET or POST over http or https, spoken by libcurl on the thread the reply lives on (its
// multi interface driven by socket notifiers and a timer, so nothing here waits on the network).
// Only the program's own policies are kept here, set through libcurl's options and callbacks: a
// header block of at most 64 KB and 100 fields, ended as too large (TooLargeAttribute) the moment
// it passes them, as is a body past its limit (counted unpacked); redirects followed by the given
// policy, over http and https only, a token or cookie never carried to another origin; no header
// value with a line break is ever sent; the system's authorities with the peer and its name
// checked; TLS 1.2 at least; the proxy from the environment. Otherwise it behaves as Qt's reply
// does for the program's calls, and tells its reader in Qt's order, never from inside get() or
// post(): metaDataChanged, readyRead, then finished (after errorOccurred, also at once inside
// abort()). A reader may delete it from any of those.
class HttpReply : public QNetworkReply
{
    Q_OBJECT
public:
    // Far above any real service's header block, far below what costs anything to hold.
    static constexpr qsizetype kMaxHeadBytes = 64 * 1024;
    static constexpr int kMaxHeaderFields = 100;
    // True on a reply that failed as too large: its header block or its body went past the bounds.
    static constexpr QNetworkRequest::Attribute TooLargeAttribute =
        QNetworkRequest::Attribute(QNetworkRequest::User + 1);

    // Whether a reply of this kind takes `op` on `request` (Qt's own takes everything else).
    static bool takes(QNetworkAccessManager::Operation op, const QNetworkRequest &request,
                      QNetworkRequest::RedirectPolicy policy);

    HttpReply(QNetworkAccessManager::Operation op, const QNetworkRequest &request, QByteArray body,
              QNetworkRequest::RedirectPolicy policy, int transferTimeoutMs, QObject *parent);
    ~HttpReply() override;

    // The most body bytes (as unpacked) the reply takes; one more and it fails as too large.
    void setBodyLimit(qint64 bytes) { m_bodyLimit = bytes; }

    // An authority trusted in place of the system's (PEM; empty: the system's again), for tests
    // that serve https with one of their own.
    static void trustAuthorityForTesting(const QByteArray &pem);

    void abort() override;
    qint64 bytesAvailable() const override;
    bool isSequential() const override { return true; }
    void setReadBufferSize(qint64 size) override;

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    // What stopped a transfer on our side, from inside libcurl's callbacks.
    enum class Stop { None, Follow, Refuse, TooLarge, Malformed };
    struct Notifiers
    {
        QSocketNotifier *read = nullptr;
        QSocketNotifier *write = nullptr;
    };

    friend struct HttpReplyCallbacks; // libcurl's callbacks, in its own types

    void start();
    bool startTransfer();
    void endTransfer();
    void dropNotifiers(Notifiers &notifiers);
    void watchSocket(int socket, int what);
    void setCurlTimer(long timeoutMs);
    void drive(int socket, int events);
    void afterCurl();
    void resume();
    void resumeLater();
    size_t headerLine(const char *data, size_t size);
    bool takeHead(long status);
    size_t bodyPiece(const char *data, size_t size);
    void finish(int result);
    void follow();
    void tooLarge();
    void complete();
    void fail(NetworkError code, const QString &text);

    QByteArray m_body; // what a POST sends
    QNetworkRequest::RedirectPolicy m_policy;
    int m_redirectsLeft;
    int m_transferTimeoutMs;
    qint64 m_bodyLimit = -1;
    QTimer *m_idle = nullptr;

    void *m_multi = nullptr;
    void *m_easy = nullptr;
    void *m_headerList = nullptr;
    QTimer *m_curlTimer = nullptr;
    QHash<int, Notifiers> m_notifiers;
    QByteArray m_errorText; // libcurl's words for its last failure
    bool m_paused = false;
    bool m_resumeQueued = false;
    bool m_progressed = false;

    // The header block being read: every line counted, interim answers' blocks on their own.
    qsizetype m_blockBytes = 0;
    int m_blockFields = 0;
    bool m_blockStarted = false;
    bool m_headTaken = false;
    bool m_headTold = false;
    Stop m_stop = Stop::None;
    NetworkError m_refusal = NoError;
    QString m_refusalText;
    QUrl m_target; // where a redirect that is followed leads
    bool m_leftOrigin = false;
    bool m_unpacks = false;   // a packed body is unpacked here, not by the caller
    qsizetype m_turnBytes = 0; // handed over in this turn of the event loop
    int m_redirectStatus = 0;

    QByteArray m_out; // body bytes ready to read, from m_outPos
    qsizetype m_outPos = 0;
    qint64 m_received = 0;
    qint64 m_total = -1;
    bool m_unannounced = false;
};
