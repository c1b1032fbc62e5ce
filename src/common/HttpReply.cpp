#include "common/HttpReply.h"

#include <QLocale>
#include <QPointer>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTimer>
#include <cstring>
#include <zlib.h>

namespace {
// What is taken from the socket, framed or unpacked in one step; the socket itself holds no more.
constexpr qsizetype kPieceBytes = 64 * 1024;
// A chunk's size line: a number, perhaps with extensions.
constexpr qsizetype kMaxChunkLineBytes = 1024;

bool isRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 305 || status == 307 || status == 308;
}

bool isWeb(const QUrl &url)
{
    return url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https");
}

int portOf(const QUrl &url)
{
    return url.port(url.scheme() == QLatin1String("https") ? 443 : 80);
}

QByteArray hostField(const QUrl &url)
{
    QByteArray host = url.host(QUrl::FullyEncoded).toLatin1();
    if (host.contains(':'))
        host = '[' + host + ']';
    if (url.port() != -1 && url.port() != portOf(url.adjusted(QUrl::RemovePort)))
        host += ':' + QByteArray::number(url.port());
    return host;
}

// As Qt's own HTTP code asks.
QByteArray acceptLanguage()
{
    const QString locale = QLocale::system().name().replace(QLatin1Char('_'), QLatin1Char('-'));
    if (locale == QLatin1String("C"))
        return "en,*";
    if (locale.startsWith(QLatin1String("en-")))
        return locale.toLatin1() + ",*";
    return locale.toLatin1() + ",en,*";
}

// The first blank line's end in `head` from `from` on (a line may end in "\n" or "\r\n"), or -1.
qsizetype headEnd(const QByteArray &head, qsizetype from)
{
    for (qsizetype i = head.indexOf('\n', from); i >= 0; i = head.indexOf('\n', i + 1)) {
        if (i + 1 < head.size() && head.at(i + 1) == '\n')
            return i + 2;
        if (i + 2 < head.size() && head.at(i + 1) == '\r' && head.at(i + 2) == '\n')
            return i + 3;
    }
    return -1;
}

QByteArray chopCr(QByteArray line)
{
    if (line.endsWith('\r'))
        line.chop(1);
    return line;
}
} // namespace

bool HttpReply::takes(QNetworkAccessManager::Operation op, const QNetworkRequest &request,
                      QNetworkRequest::RedirectPolicy policy)
{
    const QUrl url = request.url();
    if (op != QNetworkAccessManager::GetOperation && op != QNetworkAccessManager::PostOperation)
        return false;
    // Asking the program before each redirect is Qt's to do.
    if (policy == QNetworkRequest::UserVerifiedRedirectPolicy)
        return false;
    if (!isWeb(url) || url.host().isEmpty())
        return false;
    return url.scheme() == QLatin1String("http") || QSslSocket::supportsSsl();
}

HttpReply::HttpReply(QNetworkAccessManager::Operation op, const QNetworkRequest &request, QByteArray body,
                     QNetworkRequest::RedirectPolicy policy, int transferTimeoutMs, QObject *parent)
    : QNetworkReply(parent), m_body(std::move(body)),
      m_verb(op == QNetworkAccessManager::PostOperation ? "POST" : "GET"), m_policy(policy),
      m_redirectsLeft(request.maximumRedirectsAllowed()), m_transferTimeoutMs(transferTimeoutMs)
{
    setRequest(request);
    setUrl(request.url());
    setOperation(op);
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    if (m_transferTimeoutMs > 0) {
        // Qt's transfer timeout: no byte for that long cancels the reply.
        m_idle = new QTimer(this);
        m_idle->setSingleShot(true);
        connect(m_idle, &QTimer::timeout, this, &HttpReply::abort);
    }
    // Nothing is told before the caller has had the reply.
    QTimer::singleShot(0, this, [this] {
        if (!isFinished())
            connectTo(url());
    });
}

HttpReply::~HttpReply()
{
    if (m_zip)
        inflateEnd(m_zip.get());
}

void HttpReply::connectTo(const QUrl &target)
{
    const bool secure = target.scheme() == QLatin1String("https");
    QSslSocket *tls = secure ? new QSslSocket(this) : nullptr;
    m_socket = tls ? tls : new QTcpSocket(this);
    // The socket holds a piece at most; the rest waits in the system until it is asked for.
    m_socket->setReadBufferSize(kPieceBytes);
    connect(m_socket, &QTcpSocket::readyRead, this, &HttpReply::pump);
    connect(m_socket, &QTcpSocket::disconnected, this, [this] {
        m_remoteClosed = true;
        pump();
    });
    connect(m_socket, &QAbstractSocket::errorOccurred, this, &HttpReply::onSocketError);
    if (m_idle)
        m_idle->start(m_transferTimeoutMs);
    if (tls) {
        // The system's authorities, the host name checked: QSslSocket's defaults, as Qt's own reply.
        connect(tls, &QSslSocket::encrypted, this, &HttpReply::sendRequest);
        tls->connectToHostEncrypted(target.host(), quint16(portOf(target)));
    } else {
        connect(m_socket, &QTcpSocket::connected, this, &HttpReply::sendRequest);
        m_socket->connectToHost(target.host(), quint16(portOf(target)));
    }
}

void HttpReply::sendRequest()
{
    const QUrl target = url();
    QByteArray path = target.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveFragment);
    if (!path.startsWith('/'))
        path.prepend('/');
    QByteArray head = m_verb + ' ' + path + " HTTP/1.1\r\nHost: " + hostField(target) + "\r\n";
    const QNetworkRequest asked = request();
    for (const QByteArray &name : asked.rawHeaderList()) {
        const QByteArray lower = name.toLower();
        if (lower == "host" || lower == "content-length" || lower == "connection")
            continue;
        // A value taken from a reply (a token) must not end the line and add fields of its own.
        const QByteArray value = asked.rawHeader(name);
        if (name.contains('\r') || name.contains('\n') || value.contains('\r') || value.contains('\n'))
            return fail(ProtocolInvalidOperationError, QStringLiteral("A request header holds a line break"));
        head += name + ": " + value + "\r\n";
    }
    if (!asked.hasRawHeader("User-Agent"))
        head += "User-Agent: Mozilla/5.0\r\n";
    if (!asked.hasRawHeader("Accept-Language"))
        head += "Accept-Language: " + acceptLanguage() + "\r\n";
    m_unpack = !asked.hasRawHeader("Accept-Encoding");
    if (m_unpack)
        head += "Accept-Encoding: gzip, deflate\r\n";
    if (m_verb == "POST")
        head += "Content-Length: " + QByteArray::number(m_body.size()) + "\r\n";
    // One request a connection: nothing is left open between calls.
    head += "Connection: close\r\n\r\n";
    m_socket->write(head + (m_verb == "POST" ? m_body : QByteArray()));
}

void HttpReply::onSocketError()
{
    if (!m_socket)
        return;
    const QAbstractSocket::SocketError error = m_socket->error();
    const QString why = m_socket->errorString();
    switch (error) {
    case QAbstractSocket::RemoteHostClosedError:
        // What is still to come is read first; whether the close ended the reply is judged then.
        m_remoteClosed = true;
        return pump();
    case QAbstractSocket::ConnectionRefusedError:
        return fail(ConnectionRefusedError, QStringLiteral("Connection refused"));
    case QAbstractSocket::HostNotFoundError:
        return fail(HostNotFoundError, QStringLiteral("Host ") + url().host() + QStringLiteral(" not found"));
    case QAbstractSocket::SocketTimeoutError:
        return fail(TimeoutError, why);
    case QAbstractSocket::SslHandshakeFailedError:
        return fail(SslHandshakeFailedError, QStringLiteral("SSL handshake failed: ") + why);
    default:
        return fail(UnknownNetworkError, why);
    }
}

void HttpReply::pumpLater()
{
    if (m_pumpQueued || isFinished())
        return;
    m_pumpQueued = true;
    QMetaObject::invokeMethod(this, &HttpReply::pump, Qt::QueuedConnection);
}

void HttpReply::pump()
{
    m_pumpQueued = false;
    if (m_pumping || isFinished() || !m_socket)
        return;
    m_pumping = true;
    const QPointer<HttpReply> alive(this);
    const qint64 receivedBefore = m_received;
    bool moved = true;
    while (moved && !isFinished()) {
        moved = m_phase == Phase::Head ? headStep() : bodyStep();
        if (!alive)
            return;
        if (m_unannounced && !isFinished()) {
            m_unannounced = false;
            emit downloadProgress(m_received, m_total);
            if (!alive)
                return;
            emit readyRead();
            if (!alive)
                return;
        }
        // A piece a turn: a packed body unpacks far faster than it comes, and the thread has other work.
        if (moved && m_received - receivedBefore >= kPieceBytes) {
            pumpLater();
            break;
        }
    }
    m_pumping = false;
}

bool HttpReply::readSocket(qsizetype most)
{
    const qint64 want = qMin<qint64>(most, m_socket ? m_socket->bytesAvailable() : 0);
    if (want <= 0)
        return false;
    if (m_inPos > 0) {
        m_in.remove(0, m_inPos);
        m_inPos = 0;
    }
    const qsizetype had = m_in.size();
    m_in.resize(had + want);
    const qint64 got = m_socket->read(m_in.data() + had, want);
    m_in.resize(had + qMax<qint64>(got, 0));
    if (got > 0 && m_idle)
        m_idle->start(m_transferTimeoutMs);
    return got > 0;
}

bool HttpReply::remoteDone() const
{
    return m_remoteClosed && (!m_socket || m_socket->bytesAvailable() == 0);
}

void HttpReply::endIfCut()
{
    if (remoteDone())
        fail(RemoteHostClosedError, QStringLiteral("Connection closed"));
}

bool HttpReply::readMore(qsizetype most)
{
    if (readSocket(most))
        return true;
    endIfCut();
    return false;
}

bool HttpReply::headStep()
{
    for (;;) {
        const qsizetype end = headEnd(m_in, qMax<qsizetype>(m_inPos, m_headSearched - 2));
        if (end >= 0)
            return takeHead(end);
        m_headSearched = m_in.size();
        if (inSize() > kMaxHeadBytes) {
            headTooLarge();
            return false;
        }
        if (!readMore(kMaxHeadBytes + 1 - inSize()))
            return false;
    }
}

void HttpReply::headTooLarge()
{
    setAttribute(HeadTooLargeAttribute, true);
    const QPointer<HttpReply> alive(this);
    emit metaDataChanged();
    if (alive)
        fail(ProtocolFailure, QStringLiteral("The reply's header block is too large"));
}

bool HttpReply::takeHead(qsizetype end)
{
    const QList<QByteArray> lines = m_in.mid(m_inPos, end - m_inPos).split('\n');
    m_inPos = end;
    m_headSearched = 0;
    const QByteArray statusLine = chopCr(lines.first());
    const qsizetype space = statusLine.indexOf(' ');
    bool numeric = false;
    const int status = space > 0 ? statusLine.mid(space + 1, 3).toInt(&numeric) : 0;
    if (!statusLine.startsWith("HTTP/") || !numeric || status < 100 || status > 999) {
        fail(ProtocolFailure, QStringLiteral("The server's reply is not HTTP"));
        return false;
    }
    QList<QPair<QByteArray, QByteArray>> fields;
    int count = 0;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = chopCr(lines.at(i));
        if (line.isEmpty())
            continue;
        if ((line.startsWith(' ') || line.startsWith('\t')) && !fields.isEmpty()) {
            fields.last().second += ' ' + line.trimmed();
            continue;
        }
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            continue;
        if (++count > kMaxHeaderFields) {
            headTooLarge();
            return false;
        }
        const QByteArray name = line.left(colon).trimmed();
        const QByteArray value = line.mid(colon + 1).trimmed();
        auto same = std::find_if(fields.begin(), fields.end(), [&name](const auto &field) {
            return field.first.compare(name, Qt::CaseInsensitive) == 0;
        });
        if (same == fields.end())
            fields.append({name, value});
        else
            same->second += (name.compare("Set-Cookie", Qt::CaseInsensitive) == 0 ? "\n" : ", ") + value;
    }
    const auto field = [&fields](const char *name) {
        for (const auto &[key, value] : fields) {
            if (key.compare(name, Qt::CaseInsensitive) == 0)
                return value;
        }
        return QByteArray();
    };
    // An interim answer (100 Continue): the real one follows on the same connection.
    if (status < 200 && status != 101)
        return true;

    const QByteArray location = field("Location");
    const bool redirect = isRedirect(status) && !location.isEmpty();
    NetworkError refusal = NoError;
    QString refusalText;
    if (redirect && m_policy != QNetworkRequest::ManualRedirectPolicy) {
        const QUrl target = url().resolved(QUrl::fromEncoded(location));
        const bool sameOrigin =
            target.scheme() == url().scheme() && target.host() == url().host() && portOf(target) == portOf(url());
        if (m_redirectsLeft <= 0) {
            refusal = TooManyRedirectsError;
            refusalText = QStringLiteral("Too many redirects");
        } else if (!isWeb(target)) {
            refusal = ProtocolUnknownError;
            refusalText = QStringLiteral("Unsupported redirect");
        } else if ((m_policy == QNetworkRequest::NoLessSafeRedirectPolicy && url().scheme() == QLatin1String("https") &&
                    target.scheme() == QLatin1String("http")) ||
                   (m_policy == QNetworkRequest::SameOriginRedirectPolicy && !sameOrigin)) {
            refusal = InsecureRedirectError;
            refusalText = QStringLiteral("Insecure redirect");
        } else {
            follow(target, status);
            return true;
        }
    }

    setAttribute(QNetworkRequest::HttpStatusCodeAttribute, status);
    setAttribute(QNetworkRequest::HttpReasonPhraseAttribute,
                 QString::fromLatin1(space > 0 ? statusLine.mid(space + 5).trimmed() : QByteArray()));
    for (const auto &[name, value] : fields)
        setRawHeader(name, value);
    if (redirect)
        setAttribute(QNetworkRequest::RedirectionTargetAttribute, QUrl::fromEncoded(location));

    const QByteArray length = field("Content-Length");
    if (status == 204 || status == 304 || status == 101) {
        m_framing = Framing::None;
    } else if (field("Transfer-Encoding").toLower().contains("chunked")) {
        m_framing = Framing::Chunked;
    } else if (!length.isEmpty()) {
        bool ok = false;
        m_left = length.toLongLong(&ok);
        if (!ok || m_left < 0) {
            fail(ProtocolFailure, QStringLiteral("The server's reply has an invalid length"));
            return false;
        }
        m_framing = Framing::Length;
    } else {
        m_framing = Framing::ToClose;
    }
    const QByteArray encoding = field("Content-Encoding").trimmed().toLower();
    if (m_unpack && (encoding == "gzip" || encoding == "x-gzip" || encoding == "deflate")) {
        m_zip = std::make_unique<z_stream>();
        // Either wrapping (zlib or gzip) is read; a bare deflate stream is tried when that fails.
        if (inflateInit2(m_zip.get(), MAX_WBITS + 32) != Z_OK) {
            m_zip.reset();
            fail(ProtocolFailure, QStringLiteral("Decompression failed"));
            return false;
        }
    } else if (m_framing == Framing::Length) {
        m_total = m_left;
    }
    m_phase = Phase::Body;

    const QPointer<HttpReply> alive(this);
    emit metaDataChanged();
    if (!alive || isFinished())
        return false;
    if (refusal != NoError) {
        fail(refusal, refusalText);
        return false;
    }
    return true;
}

void HttpReply::follow(const QUrl &target, int status)
{
    --m_redirectsLeft;
    // As browsers and Qt do: these turn a POST into a GET without its body.
    if (status == 303 || (m_verb == "POST" && (status == 301 || status == 302))) {
        m_verb = "GET";
        m_body.clear();
        setOperation(QNetworkAccessManager::GetOperation);
    }
    dropSocket();
    m_in.clear();
    m_inPos = 0;
    m_remoteClosed = false;
    setUrl(target);
    const QPointer<HttpReply> alive(this);
    emit redirected(target);
    if (alive && !isFinished())
        connectTo(target);
}

qsizetype HttpReply::room() const
{
    const qsizetype held = m_out.size() - m_outPos;
    return readBufferSize() > 0 ? qsizetype(readBufferSize()) - held : kPieceBytes;
}

bool HttpReply::takeLine(QByteArray *line, qsizetype most)
{
    for (;;) {
        const qsizetype end = m_in.indexOf('\n', m_inPos);
        if (end >= 0) {
            *line = chopCr(m_in.mid(m_inPos, end - m_inPos));
            m_inPos = end + 1;
            return true;
        }
        if (inSize() > most) {
            fail(ProtocolFailure, QStringLiteral("The server's reply has an invalid chunk"));
            return false;
        }
        if (!readMore(most + 1 - inSize()))
            return false;
    }
}

bool HttpReply::bodyStep()
{
    if (m_codedPos < m_coded.size() || m_zipPending)
        return decodeStep();
    m_coded.clear();
    m_codedPos = 0;
    if (m_bodyEnded) {
        complete();
        return false;
    }
    return frameStep();
}

// Moves up to a piece of the body, its framing taken off, from what has come to m_coded.
bool HttpReply::frameStep()
{
    bool moved = false;
    const auto take = [this, &moved](qint64 most) {
        if (inSize() == 0 && !readSocket(qMin<qint64>(most, kPieceBytes)))
            return false;
        const qsizetype n = qsizetype(qMin<qint64>(most, inSize()));
        m_coded.append(m_in.constData() + m_inPos, n);
        m_inPos += n;
        moved = true;
        return true;
    };
    const auto ended = [this, &moved] {
        m_bodyEnded = true;
        moved = true;
    };
    while (!m_bodyEnded && !isFinished() && m_coded.size() < kPieceBytes) {
        const qsizetype space = kPieceBytes - m_coded.size();
        switch (m_framing) {
        case Framing::None:
            ended();
            break;
        case Framing::ToClose:
            if (!take(space)) {
                if (remoteDone())
                    ended();
                return moved;
            }
            break;
        case Framing::Length:
            if (m_left == 0) {
                ended();
            } else if (const qsizetype before = m_coded.size(); take(qMin<qint64>(m_left, space))) {
                m_left -= m_coded.size() - before;
            } else {
                endIfCut();
                return moved;
            }
            break;
        case Framing::Chunked: {
            QByteArray line;
            if (m_chunkPart == ChunkPart::Data) {
                const qsizetype before = m_coded.size();
                if (!take(qMin<qint64>(m_left, space))) {
                    endIfCut();
                    return moved;
                }
                m_left -= m_coded.size() - before;
                if (m_left == 0)
                    m_chunkPart = ChunkPart::DataEnd;
            } else if (!takeLine(&line, m_chunkPart == ChunkPart::Trailers ? kMaxHeadBytes : kMaxChunkLineBytes)) {
                return moved;
            } else if (m_chunkPart == ChunkPart::DataEnd) {
                m_chunkPart = ChunkPart::Size;
            } else if (m_chunkPart == ChunkPart::Trailers) {
                m_trailerBytes += line.size();
                if (m_trailerBytes > kMaxHeadBytes) {
                    headTooLarge();
                    return false;
                }
                if (line.isEmpty())
                    ended();
            } else {
                bool ok = false;
                const qsizetype semicolon = line.indexOf(';');
                const QByteArray digits = (semicolon < 0 ? line : line.left(semicolon)).trimmed();
                m_left = digits.size() <= 15 ? digits.toLongLong(&ok, 16) : 0;
                if (!ok || m_left < 0) {
                    fail(ProtocolFailure, QStringLiteral("The server's reply has an invalid chunk"));
                    return false;
                }
                m_chunkPart = m_left == 0 ? ChunkPart::Trailers : ChunkPart::Data;
                moved = true;
            }
            break;
        }
        }
    }
    return moved;
}

// Hands over as much of m_coded as the read buffer has room for, unpacked when it was packed.
bool HttpReply::decodeStep()
{
    const qsizetype space = room();
    if (space <= 0)
        return false;
    if (m_zip && m_zipEnded) {
        // Whatever follows the end of a packed stream is not part of it.
        m_coded.clear();
        m_codedPos = 0;
        return true;
    }
    if (m_zip)
        return unzip(space);
    const qsizetype n = qMin(space, m_coded.size() - m_codedPos);
    m_out.append(m_coded.constData() + m_codedPos, n);
    m_codedPos += n;
    m_received += n;
    m_unannounced = m_unannounced || n > 0;
    return n > 0;
}

bool HttpReply::unzip(qsizetype space)
{
    z_stream &zip = *m_zip;
    if (m_outPos > 0 && m_outPos == m_out.size()) {
        m_out.clear();
        m_outPos = 0;
    }
    const qsizetype had = m_out.size();
    m_out.resize(had + space);
    zip.next_in = reinterpret_cast<Bytef *>(m_coded.data() + m_codedPos);
    zip.avail_in = uInt(m_coded.size() - m_codedPos);
    zip.next_out = reinterpret_cast<Bytef *>(m_out.data() + had);
    zip.avail_out = uInt(space);
    int result = inflate(&zip, Z_NO_FLUSH);
    if (result == Z_DATA_ERROR && !m_zipRawTried && m_received == 0 && zip.total_out == 0) {
        // "deflate" sent bare, without the zlib wrapping: read it so.
        m_zipRawTried = true;
        inflateEnd(&zip);
        zip = z_stream();
        if (inflateInit2(&zip, -MAX_WBITS) == Z_OK) {
            zip.next_in = reinterpret_cast<Bytef *>(m_coded.data() + m_codedPos);
            zip.avail_in = uInt(m_coded.size() - m_codedPos);
            zip.next_out = reinterpret_cast<Bytef *>(m_out.data() + had);
            zip.avail_out = uInt(space);
            result = inflate(&zip, Z_NO_FLUSH);
        }
    }
    const qsizetype produced = space - qsizetype(zip.avail_out);
    const qsizetype consumed = (m_coded.size() - m_codedPos) - qsizetype(zip.avail_in);
    m_out.resize(had + produced);
    m_codedPos += consumed;
    m_received += produced;
    m_unannounced = m_unannounced || produced > 0;
    // A full output may leave more waiting inside the unpacker, even with no input left.
    m_zipPending = zip.avail_out == 0 && result == Z_OK;
    if (result == Z_STREAM_END) {
        m_zipEnded = true;
        m_zipPending = false;
        return true;
    }
    if (result != Z_OK && result != Z_BUF_ERROR) {
        fail(ProtocolFailure, QStringLiteral("Decompression failed"));
        return false;
    }
    return produced > 0 || consumed > 0;
}

qint64 HttpReply::bytesAvailable() const
{
    return QNetworkReply::bytesAvailable() + (m_out.size() - m_outPos);
}

qint64 HttpReply::readData(char *data, qint64 maxSize)
{
    const qint64 n = qMin<qint64>(maxSize, m_out.size() - m_outPos);
    if (n <= 0)
        return isFinished() ? -1 : 0;
    std::memcpy(data, m_out.constData() + m_outPos, size_t(n));
    m_outPos += n;
    if (m_outPos == m_out.size()) {
        m_out.clear();
        m_outPos = 0;
    }
    // Room was made: what waits in the socket may come on.
    pumpLater();
    return n;
}

void HttpReply::setReadBufferSize(qint64 size)
{
    QNetworkReply::setReadBufferSize(size);
    pumpLater();
}

void HttpReply::complete()
{
    if (isFinished())
        return;
    const QPointer<HttpReply> alive(this);
    if (std::exchange(m_unannounced, false)) {
        emit downloadProgress(m_received, m_total);
        if (!alive || isFinished())
            return;
        emit readyRead();
        if (!alive || isFinished())
            return;
    }
    m_phase = Phase::Done;
    dropSocket();
    setFinished(true);
    emit downloadProgress(m_received, m_received);
    if (alive)
        emit finished();
}

void HttpReply::fail(NetworkError code, const QString &text)
{
    if (isFinished())
        return;
    m_phase = Phase::Done;
    dropSocket();
    setError(code, text);
    setFinished(true);
    const QPointer<HttpReply> alive(this);
    emit errorOccurred(code);
    if (alive)
        emit finished();
}

void HttpReply::abort()
{
    if (isFinished())
        return;
    m_out.clear();
    m_outPos = 0;
    QNetworkReply::close();
    fail(OperationCanceledError, QStringLiteral("Operation canceled"));
}

void HttpReply::dropSocket()
{
    if (m_idle)
        m_idle->stop();
    if (!m_socket)
        return;
    m_socket->disconnect(this);
    m_socket->abort();
    m_socket->deleteLater();
    m_socket = nullptr;
}
