#pragma once

#include "common/HttpNetworkAccessManager.h"

#include <QByteArray>
#include <QObject>

class QNetworkReply;
class QTimer;

// Bounds one network reply twice: in bytes, counted as they arrive, and in total time (not only
// idle time). A reply that goes past either is aborted and says which. The body is gathered here,
// so whoever reads the finished reply takes it from here rather than from the reply.
class BoundedReply : public QObject
{
    Q_OBJECT
public:
    enum class Stop {
        None,     // the reply ended by itself (or by a network failure)
        TooLarge, // more than the cap arrived or was announced, or a header block past its bounds
        TimedOut, // not finished within the time limit
        Cancelled // given up by the program
    };

    // Bounds `reply` (this object becomes its child) from now on.
    static BoundedReply *attach(QNetworkReply *reply, qint64 maxBytes, int timeLimitMs);
    // The bounds of `reply`, or null when it has none.
    static BoundedReply *of(const QNetworkReply *reply);

    Stop stop() const { return m_stop; }
    QByteArray takeBody();
    // Aborts the reply as Cancelled (nothing happens once it has finished).
    void cancel();

    // The most bytes a bounded reply held at once since the last reset: its body and what the
    // network layer had handed over in one piece. Tests read it to see replies are cut as they come.
    static qint64 peakBytesForTesting();
    static void resetPeakForTesting();

private:
    BoundedReply(QNetworkReply *reply, qint64 maxBytes, int timeLimitMs);
    void take();
    void abortAs(Stop why);

    QNetworkReply *m_reply;
    qint64 m_maxBytes;
    QByteArray m_body;
    Stop m_stop = Stop::None;
};

// A network manager whose every reply is bounded: for code that makes its requests itself on a
// manager it is given (the OAuth flow).
class BoundedNetworkAccessManager : public HttpNetworkAccessManager
{
    Q_OBJECT
public:
    BoundedNetworkAccessManager(qint64 maxBytes, int timeLimitMs, QObject *parent = nullptr);
    // Aborts every reply still running as Cancelled.
    void cancelAll();

protected:
    QNetworkReply *createRequest(Operation op, const QNetworkRequest &request, QIODevice *outgoingData) override;

private:
    qint64 m_maxBytes;
    int m_timeLimitMs;
};
