#include "ReplyProbe.h"

#include "ServerThread.h"
#include "TickProbe.h"
#include "common/AppConfig.h"
#include "common/WebServiceClient.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTcpServer>
#include <QTcpSocket>
#include <functional>
#include <zlib.h>

namespace {
using Source = std::function<QByteArray()>; // the next piece to send; empty: nothing more (held open)

constexpr qsizetype kPiece = 1024 * 1024;
const QByteArray kStatus = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n";

// 64 MB of zeros as one deflate block that does not end the stream: repeated, it is a stream of
// any length at a thousandth of its size.
QByteArray zeroBlock()
{
    const QByteArray zeros(64 * 1024 * 1024, '\0');
    z_stream zip{};
    deflateInit2(&zip, 9, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY);
    QByteArray out(deflateBound(&zip, uLong(zeros.size())), Qt::Uninitialized);
    zip.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(zeros.constData()));
    zip.avail_in = uInt(zeros.size());
    zip.next_out = reinterpret_cast<Bytef *>(out.data());
    zip.avail_out = uInt(out.size());
    deflate(&zip, Z_FULL_FLUSH);
    out.resize(out.size() - zip.avail_out);
    deflateEnd(&zip);
    return out;
}

Source sourceFor(const QByteArray &path, qint64 mb, const QByteArray &block)
{
    auto sent = std::make_shared<qint64>(0);
    if (path == "/header-line")
        return [sent, mb]() -> QByteArray {
            const qint64 n = (*sent)++;
            if (n == 0)
                return kStatus + "X-Big: ";
            return n <= mb ? QByteArray(kPiece, 'a') : n == mb + 1 ? "\r\nContent-Length: 2\r\n\r\n{" : QByteArray();
        };
    if (path == "/header-lines")
        return [sent, mb]() -> QByteArray {
            const qint64 total = mb * 50000;
            if (*sent > total)
                return {};
            QByteArray piece = *sent == 0 ? kStatus : QByteArray();
            const qint64 to = qMin(*sent + 10000, total);
            for (qint64 i = *sent; i < to; ++i)
                piece += "X-" + QByteArray::number(i) + ": v\r\n";
            *sent = to == total ? total + 1 : to;
            return to == total ? piece + "Content-Length: 2\r\n\r\n{" : piece;
        };
    if (path == "/bomb")
        return [sent, mb, block]() -> QByteArray {
            // A zlib head, then 16 blocks of 64 MB zeros a GB; the end never comes before the cap.
            const qint64 n = (*sent)++;
            if (n == 0)
                return kStatus + "Content-Encoding: deflate\r\nConnection: close\r\n\r\n\x78\x9c";
            return n <= mb * 16 ? block : QByteArray();
        };
    return [sent]() -> QByteArray {
        return (*sent)++ == 0 ? kStatus + "Connection: close\r\n\r\n{" : QByteArray(kPiece, ' ');
    };
}

// Answers each request by its path, a piece at a time as the client takes them.
class HostileServer : public QTcpServer
{
public:
    HostileServer(qint64 mb, QByteArray block) : m_mb(mb), m_block(std::move(block))
    {
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = nextPendingConnection()) {
                socket->setParent(this);
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    const QByteArray request = socket->readAll();
                    if (socket->property("source").isValid())
                        return;
                    const QByteArray path = request.split(' ').value(1);
                    auto source = std::make_shared<Source>(sourceFor(path, m_mb, m_block));
                    socket->setProperty("source", true);
                    const auto more = [socket, source] {
                        while (socket->bytesToWrite() < 4 * kPiece) {
                            const QByteArray piece = (*source)();
                            if (piece.isEmpty())
                                return;
                            socket->write(piece);
                        }
                    };
                    connect(socket, &QTcpSocket::bytesWritten, socket, more);
                    more();
                });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }

private:
    qint64 m_mb;
    QByteArray m_block;
};
} // namespace

namespace ReplyProbe {

int probeReplies(Report &report, qint64 mb)
{
    report.text("while", QStringLiteral("the web service client takes hostile replies, one call each"));
    report.count("mb", mb);
    quint16 port = 0;
    const ServerThread<HostileServer> serverThread([&] {
        auto server = std::make_unique<HostileServer>(mb, zeroBlock());
        server->listen(QHostAddress::LocalHost);
        port = server->serverPort();
        return server;
    });
    if (port == 0)
        return report.fail(QStringLiteral("cannot listen on 127.0.0.1"));
    AppConfig::setOverride(QStringLiteral("webServiceBaseUrl"),
                           QStringLiteral("http://127.0.0.1:") + QString::number(port));

    const QList<std::pair<const char *, QString>> cases = {
        {"header_line", QStringLiteral("/header-line")},
        {"header_lines", QStringLiteral("/header-lines")},
        {"deflate_bomb", QStringLiteral("/bomb")},
        {"endless_body", QStringLiteral("/endless")},
    };
    bool allRefused = true;
    for (const auto &[name, path] : cases) {
        TickProbe probe;
        probe.start();
        QEventLoop loop;
        QObject context;
        QString outcome;
        QElapsedTimer clock;
        clock.start();
        const Measure measure;
        WebServiceClient::get(path, QString(), &context, [&](const WebServiceReply &reply) {
            outcome = reply.errorText;
            loop.quit();
        });
        loop.exec();
        probe.stop();
        report.phase(name, measure.stop());
        probe.report(report, std::string(name) + "_");
        report.text((std::string(name) + "_outcome").c_str(), outcome);
        report.count((std::string(name) + "_answer_ms").c_str(), clock.elapsed(), QStringLiteral("ms"));
        allRefused = allRefused && outcome == QStringLiteral("The web service's reply is too large");
    }
    return report.finish(allRefused);
}

} // namespace ReplyProbe
