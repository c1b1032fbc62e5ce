#include "common/BoundedReply.h"

#include "common/HttpReply.h"

#include <QNetworkReply>
#include <QTimer>
#include <algorithm>
#include <atomic>

namespace {
// What Qt may hold for a reply before it is read here; the rest waits in the system's socket.
constexpr qint64 kReadPieceBytes = 64 * 1024;
std::atomic<qint64> s_peak{0};

void notePeak(qint64 held)
{
    qint64 seen = s_peak.load();
    while (held > seen && !s_peak.compare_exchange_weak(seen, held)) {
    }
}
} // namespace

BoundedReply::BoundedReply(QNetworkReply *reply, qint64 maxBytes, int timeLimitMs)
    : QObject(reply), m_reply(reply), m_maxBytes(maxBytes)
{
    // Qt passes a read limit to its network thread only once the request has started there; a
    // POST starts a turn later, and a limit set before that would be lost. So it is set again
    // once the request runs and once its head has come.
    reply->setReadBufferSize(kReadPieceBytes);
    QTimer::singleShot(0, this, [reply] { reply->setReadBufferSize(kReadPieceBytes); });
    connect(reply, &QNetworkReply::metaDataChanged, this, [this, reply] {
        reply->setReadBufferSize(kReadPieceBytes);
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > m_maxBytes)
            abortAs(Stop::TooLarge);
    });
    connect(reply, &QNetworkReply::readyRead, this, &BoundedReply::take);
    // What Qt has received, even when it has not handed it over yet.
    connect(reply, &QNetworkReply::downloadProgress, this, [this](qint64 received, qint64) {
        if (received > m_maxBytes)
            abortAs(Stop::TooLarge);
    });
    // Before anyone else hears of the end: what is left is taken, or the reply is refused.
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        if (m_stop != Stop::None)
            return;
        // The reply itself stopped at its bounds (a header block, or the body as unpacked).
        if (reply->attribute(HttpReply::TooLargeAttribute).toBool()) {
            m_stop = Stop::TooLarge;
            m_body.clear();
            m_body.squeeze();
            return;
        }
        take();
    });
    auto *limit = new QTimer(this);
    limit->setSingleShot(true);
    connect(limit, &QTimer::timeout, this, [this] { abortAs(Stop::TimedOut); });
    connect(reply, &QNetworkReply::finished, limit, &QTimer::stop);
    limit->start(timeLimitMs);
}

BoundedReply *BoundedReply::attach(QNetworkReply *reply, qint64 maxBytes, int timeLimitMs)
{
    // Counted where the body is unpacked, so a packed bomb stops there.
    if (auto *http = qobject_cast<HttpReply *>(reply))
        http->setBodyLimit(maxBytes);
    return new BoundedReply(reply, maxBytes, timeLimitMs);
}

BoundedReply *BoundedReply::of(const QNetworkReply *reply)
{
    return reply ? reply->findChild<BoundedReply *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

void BoundedReply::take()
{
    if (m_stop != Stop::None)
        return;
    const qint64 held = m_body.size() + m_reply->bytesAvailable();
    notePeak(held);
    if (held > m_maxBytes)
        return abortAs(Stop::TooLarge);
    m_body += m_reply->readAll();
}

void BoundedReply::abortAs(Stop why)
{
    if (m_stop != Stop::None || m_reply->isFinished())
        return;
    m_stop = why;
    m_body.clear();
    m_body.squeeze();
    m_reply->abort();
}

QByteArray BoundedReply::takeBody()
{
    return std::exchange(m_body, QByteArray());
}

void BoundedReply::cancel()
{
    abortAs(Stop::Cancelled);
}

qint64 BoundedReply::peakBytesForTesting()
{
    return s_peak.load();
}

void BoundedReply::resetPeakForTesting()
{
    s_peak = 0;
}

BoundedNetworkAccessManager::BoundedNetworkAccessManager(qint64 maxBytes, int timeLimitMs, QObject *parent)
    : HttpNetworkAccessManager(parent), m_maxBytes(maxBytes), m_timeLimitMs(timeLimitMs)
{
}

QNetworkReply *BoundedNetworkAccessManager::createRequest(Operation op, const QNetworkRequest &request,
                                                          QIODevice *outgoingData)
{
    QNetworkReply *reply = HttpNetworkAccessManager::createRequest(op, request, outgoingData);
    BoundedReply::attach(reply, m_maxBytes, m_timeLimitMs);
    return reply;
}

void BoundedNetworkAccessManager::cancelAll()
{
    const QList<QNetworkReply *> replies = findChildren<QNetworkReply *>(QString(), Qt::FindDirectChildrenOnly);
    for (QNetworkReply *reply : replies) {
        if (BoundedReply *bounds = BoundedReply::of(reply))
            bounds->cancel();
    }
}
