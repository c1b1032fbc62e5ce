#pragma once

#include <QByteArray>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <memory>

class QTcpSocket;
class QTimer;
struct z_stream_s;

// One GET or POST over http or https, spoken here over a socket of our own: Qt 6.4 reads a
// reply's header block of any size on its own thread, byte by byte, with nothing to stop it. Here
// the header block is bounded as it arrives; past the bound the reply says so (HeadTooLargeAttribute,
// with metaDataChanged) at once and fails. Otherwise it behaves as Qt's reply does for the
// program's calls: status, reason, headers and redirect target as attributes, gzip and deflate
// bodies unpacked as they are read, redirects followed by the given policy, the read buffer size
// honoured, the same errors (and OperationCanceledError on abort()). HTTP/1.1 only, one request a
// connection; it works on the thread it lives on, event driven, a piece of 64 KB a turn.
class HttpReply : public QNetworkReply
{
    Q_OBJECT
public:
    // Far above any real service's header block, far below what costs anything to hold.
    static constexpr qsizetype kMaxHeadBytes = 64 * 1024;
    static constexpr int kMaxHeaderFields = 100;
    // True on a reply whose header block went past the bounds.
    static constexpr QNetworkRequest::Attribute HeadTooLargeAttribute =
        QNetworkRequest::Attribute(QNetworkRequest::User + 1);

    // Whether a reply of this kind takes `op` on `request` (Qt's own takes everything else).
    static bool takes(QNetworkAccessManager::Operation op, const QNetworkRequest &request,
                      QNetworkRequest::RedirectPolicy policy);

    HttpReply(QNetworkAccessManager::Operation op, const QNetworkRequest &request, QByteArray body,
              QNetworkRequest::RedirectPolicy policy, int transferTimeoutMs, QObject *parent);
    ~HttpReply() override;

    void abort() override;
    qint64 bytesAvailable() const override;
    bool isSequential() const override { return true; }
    void setReadBufferSize(qint64 size) override;

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    enum class Phase { Head, Body, Done };
    enum class Framing { None, Length, Chunked, ToClose };
    enum class ChunkPart { Size, Data, DataEnd, Trailers };

    void connectTo(const QUrl &url);
    void sendRequest();
    void onSocketError();
    void pumpLater();
    void pump();
    bool headStep();
    bool takeHead(qsizetype end);
    bool bodyStep();
    bool frameStep();
    bool decodeStep();
    bool unzip(qsizetype space);
    qsizetype room() const;
    qsizetype inSize() const { return m_in.size() - m_inPos; }
    bool readSocket(qsizetype most);
    bool remoteDone() const;
    void endIfCut();
    bool readMore(qsizetype most);
    bool takeLine(QByteArray *line, qsizetype most);
    void headTooLarge();
    void follow(const QUrl &target, int status);
    void complete();
    void fail(NetworkError code, const QString &text);
    void dropSocket();

    QByteArray m_body; // what a POST sends
    QByteArray m_verb;
    QNetworkRequest::RedirectPolicy m_policy;
    int m_redirectsLeft;
    int m_transferTimeoutMs;
    QTimer *m_idle = nullptr;
    QTcpSocket *m_socket = nullptr;
    bool m_remoteClosed = false;

    Phase m_phase = Phase::Head;
    Framing m_framing = Framing::None;
    ChunkPart m_chunkPart = ChunkPart::Size;
    qint64 m_left = 0; // of the body (by length) or of the current chunk
    QByteArray m_in;   // read from the socket, not yet framed, from m_inPos
    qsizetype m_inPos = 0;
    qsizetype m_headSearched = 0;
    qint64 m_trailerBytes = 0;
    bool m_bodyEnded = false;
    QByteArray m_coded; // body bytes not yet unpacked, from m_codedPos
    qsizetype m_codedPos = 0;
    QByteArray m_out; // body bytes ready to read, from m_outPos
    qsizetype m_outPos = 0;
    qint64 m_received = 0;
    qint64 m_total = -1;
    std::unique_ptr<z_stream_s> m_zip;
    bool m_unpack = false; // Accept-Encoding was ours to set, so the body is ours to unpack
    bool m_zipPending = false;
    bool m_zipRawTried = false;
    bool m_zipEnded = false;
    bool m_unannounced = false;
    bool m_pumping = false;
    bool m_pumpQueued = false;
};
