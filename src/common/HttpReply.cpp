#include "common/HttpReply.h"

#include <QLocale>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>
#include <cerrno>
#include <cstring>
#include <curl/curl.h>
#include <mutex>

namespace {
// What libcurl reads from the socket at once: its least. A packed piece is unpacked whole, even
// once the reader has said it takes no more, so this bounds what one piece unpacks to (a MB).
constexpr long kReadPieceBytes = 1024;
// What the reader is handed in one turn of the event loop; the rest comes a turn later.
constexpr qsizetype kTurnBytes = 64 * 1024;

QByteArray &testAuthority()
{
    static QByteArray s_pem;
    return s_pem;
}

void initCurl()
{
    static std::once_flag s_once;
    std::call_once(s_once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool isRedirect(long status)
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

bool sameOrigin(const QUrl &a, const QUrl &b)
{
    return a.scheme() == b.scheme() && a.host() == b.host() && portOf(a) == portOf(b);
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

bool breaksLine(const QByteArray &text)
{
    return text.contains('\r') || text.contains('\n') || text.contains('\0');
}

template <typename Option, typename Value>
void set(void *easy, Option option, Value value)
{
    curl_easy_setopt(static_cast<CURL *>(easy), option, value);
}
} // namespace

// libcurl's callbacks: each only notes what happened; the reader is told once libcurl has returned.
struct HttpReplyCallbacks
{
    static size_t header(char *data, size_t size, size_t count, void *self)
    {
        return static_cast<HttpReply *>(self)->headerLine(data, size * count);
    }
    static size_t body(char *data, size_t size, size_t count, void *self)
    {
        return static_cast<HttpReply *>(self)->bodyPiece(data, size * count);
    }
    static int socket(CURL *, curl_socket_t socket, int what, void *self, void *)
    {
        static_cast<HttpReply *>(self)->watchSocket(socket, what);
        return 0;
    }
    static int timer(CURLM *, long timeoutMs, void *self)
    {
        static_cast<HttpReply *>(self)->setCurlTimer(timeoutMs);
        return 0;
    }
};

bool HttpReply::takes(QNetworkAccessManager::Operation op, const QNetworkRequest &request,
                      QNetworkRequest::RedirectPolicy policy)
{
    if (op != QNetworkAccessManager::GetOperation && op != QNetworkAccessManager::PostOperation)
        return false;
    // Asking the program before each redirect is Qt's to do.
    if (policy == QNetworkRequest::UserVerifiedRedirectPolicy)
        return false;
    return isWeb(request.url()) && !request.url().host().isEmpty();
}

void HttpReply::trustAuthorityForTesting(const QByteArray &pem)
{
    testAuthority() = pem;
}

HttpReply::HttpReply(QNetworkAccessManager::Operation op, const QNetworkRequest &request, QByteArray body,
                     QNetworkRequest::RedirectPolicy policy, int transferTimeoutMs, QObject *parent)
    : QNetworkReply(parent), m_body(std::move(body)), m_policy(policy),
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
    m_curlTimer = new QTimer(this);
    m_curlTimer->setSingleShot(true);
    connect(m_curlTimer, &QTimer::timeout, this, [this] { drive(CURL_SOCKET_TIMEOUT, 0); });
    // Nothing is told before the caller has had the reply.
    QTimer::singleShot(0, this, [this] {
        if (!isFinished())
            start();
    });
}

HttpReply::~HttpReply()
{
    endTransfer();
    if (m_multi)
        curl_multi_cleanup(static_cast<CURLM *>(m_multi));
}

void HttpReply::start()
{
    // A value taken from a reply (a token) must not end the line and add fields of its own.
    const QNetworkRequest asked = request();
    for (const QByteArray &name : asked.rawHeaderList()) {
        if (name.isEmpty() || name.contains(':') || breaksLine(name) || breaksLine(asked.rawHeader(name)))
            return fail(ProtocolInvalidOperationError, QStringLiteral("A request header holds a line break"));
    }
    initCurl();
    CURLM *multi = curl_multi_init();
    m_multi = multi;
    curl_multi_setopt(multi, CURLMOPT_SOCKETFUNCTION, &HttpReplyCallbacks::socket);
    curl_multi_setopt(multi, CURLMOPT_SOCKETDATA, this);
    curl_multi_setopt(multi, CURLMOPT_TIMERFUNCTION, &HttpReplyCallbacks::timer);
    curl_multi_setopt(multi, CURLMOPT_TIMERDATA, this);
    if (!startTransfer())
        fail(UnknownNetworkError, QStringLiteral("The request could not be made"));
}

bool HttpReply::startTransfer()
{
    CURL *easy = curl_easy_init();
    if (!easy)
        return false;
    m_easy = easy;
    m_errorText = QByteArray(CURL_ERROR_SIZE, '\0');
    set(easy, CURLOPT_ERRORBUFFER, m_errorText.data());
    set(easy, CURLOPT_URL, url().toEncoded(QUrl::RemoveFragment | QUrl::RemoveUserInfo).constData());
    set(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    set(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    // Redirects are judged here, each by its caller's policy.
    set(easy, CURLOPT_FOLLOWLOCATION, 0L);
    set(easy, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1));
    set(easy, CURLOPT_HTTP09_ALLOWED, 0L);
    set(easy, CURLOPT_NOSIGNAL, 1L);
    set(easy, CURLOPT_SSLVERSION, long(CURL_SSLVERSION_TLSv1_2));
    set(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    set(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!testAuthority().isEmpty()) {
        curl_blob blob{testAuthority().data(), size_t(testAuthority().size()), CURL_BLOB_COPY};
        set(easy, CURLOPT_CAINFO_BLOB, &blob);
    }
    // A proxy's own answer to CONNECT is not the reply's head.
    set(easy, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    // One request a connection: nothing is left open between calls.
    set(easy, CURLOPT_FORBID_REUSE, 1L);
    set(easy, CURLOPT_BUFFERSIZE, kReadPieceBytes);
    set(easy, CURLOPT_HEADERFUNCTION, &HttpReplyCallbacks::header);
    set(easy, CURLOPT_HEADERDATA, this);
    set(easy, CURLOPT_WRITEFUNCTION, &HttpReplyCallbacks::body);
    set(easy, CURLOPT_WRITEDATA, this);

    const QNetworkRequest asked = request();
    curl_slist *fields = nullptr;
    for (const QByteArray &name : asked.rawHeaderList()) {
        const QByteArray lower = name.toLower();
        if (lower == "host" || lower == "content-length" || lower == "connection" || lower == "expect")
            continue;
        // Once a redirect has left the first origin, its credentials stay behind.
        if (m_leftOrigin && (lower == "authorization" || lower == "cookie"))
            continue;
        const QByteArray value = asked.rawHeader(name);
        // "Name;" is libcurl's form for a field sent empty.
        const QByteArray line = value.isEmpty() ? QByteArray(name + ';') : QByteArray(name + ": " + value);
        fields = curl_slist_append(fields, line.constData());
    }
    if (!asked.hasRawHeader("Accept-Language"))
        fields = curl_slist_append(fields, QByteArray("Accept-Language: " + acceptLanguage()).constData());
    // The body goes at once, without waiting for the server's leave.
    fields = curl_slist_append(fields, "Expect:");
    m_headerList = fields;
    set(easy, CURLOPT_HTTPHEADER, fields);
    if (!asked.hasRawHeader("User-Agent"))
        set(easy, CURLOPT_USERAGENT, "Mozilla/5.0");
    // When the caller asks for an encoding, the body is theirs to unpack.
    m_unpacks = !asked.hasRawHeader("Accept-Encoding");
    if (m_unpacks)
        set(easy, CURLOPT_ACCEPT_ENCODING, "gzip, deflate");
    if (operation() == QNetworkAccessManager::PostOperation) {
        set(easy, CURLOPT_POST, 1L);
        set(easy, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(m_body.size()));
        set(easy, CURLOPT_POSTFIELDS, m_body.constData());
    } else {
        set(easy, CURLOPT_HTTPGET, 1L);
    }

    m_blockBytes = 0;
    m_blockFields = 0;
    m_blockStarted = false;
    m_headTaken = false;
    m_headTold = false;
    m_stop = Stop::None;
    if (m_idle)
        m_idle->start(m_transferTimeoutMs);
    return curl_multi_add_handle(static_cast<CURLM *>(m_multi), easy) == CURLM_OK;
}

void HttpReply::endTransfer()
{
    if (m_idle)
        m_idle->stop();
    if (m_easy) {
        curl_multi_remove_handle(static_cast<CURLM *>(m_multi), static_cast<CURL *>(m_easy));
        curl_easy_cleanup(static_cast<CURL *>(m_easy));
        m_easy = nullptr;
    }
    curl_slist_free_all(static_cast<curl_slist *>(m_headerList));
    m_headerList = nullptr;
    for (auto it = m_notifiers.begin(); it != m_notifiers.end(); ++it)
        dropNotifiers(it.value());
    m_notifiers.clear();
    if (m_curlTimer)
        m_curlTimer->stop();
    m_paused = false;
}

void HttpReply::dropNotifiers(Notifiers &notifiers)
{
    // Either may be the one whose signal runs now: it goes once that is over.
    for (QSocketNotifier *notifier : {notifiers.read, notifiers.write}) {
        if (!notifier)
            continue;
        notifier->setEnabled(false);
        notifier->disconnect(this);
        notifier->deleteLater();
    }
    notifiers = {};
}

void HttpReply::watchSocket(int socket, int what)
{
    if (what == CURL_POLL_REMOVE) {
        auto it = m_notifiers.find(socket);
        if (it != m_notifiers.end()) {
            dropNotifiers(it.value());
            m_notifiers.erase(it);
        }
        return;
    }
    Notifiers &notifiers = m_notifiers[socket];
    const auto watch = [this, socket](QSocketNotifier *&notifier, QSocketNotifier::Type type, int event, bool on) {
        if (!notifier && on) {
            notifier = new QSocketNotifier(socket, type);
            connect(notifier, &QSocketNotifier::activated, this, [this, socket, event] { drive(socket, event); });
        }
        if (notifier)
            notifier->setEnabled(on);
    };
    watch(notifiers.read, QSocketNotifier::Read, CURL_CSELECT_IN, what & CURL_POLL_IN);
    watch(notifiers.write, QSocketNotifier::Write, CURL_CSELECT_OUT, what & CURL_POLL_OUT);
}

void HttpReply::setCurlTimer(long timeoutMs)
{
    if (timeoutMs < 0)
        m_curlTimer->stop();
    else
        m_curlTimer->start(int(qMin<long>(timeoutMs, 24L * 3600 * 1000)));
}

void HttpReply::drive(int socket, int events)
{
    if (!m_easy)
        return;
    int running = 0;
    m_turnBytes = 0;
    curl_multi_socket_action(static_cast<CURLM *>(m_multi), socket, events, &running);
    afterCurl();
}

size_t HttpReply::headerLine(const char *data, size_t size)
{
    m_progressed = true;
    const bool blank = size == 0 || data[0] == '\r' || data[0] == '\n';
    m_blockBytes += qsizetype(size);
    if (!blank && !m_blockStarted && !m_headTaken)
        m_blockStarted = true; // the status line
    else if (!blank)
        ++m_blockFields;
    if (m_blockBytes > kMaxHeadBytes || m_blockFields > kMaxHeaderFields) {
        m_stop = Stop::TooLarge;
        return 0;
    }
    if (!blank)
        return size;
    m_blockBytes = 0;
    m_blockFields = 0;
    m_blockStarted = false;
    if (m_headTaken)
        return size; // the trailers' end
    long status = 0;
    curl_easy_getinfo(static_cast<CURL *>(m_easy), CURLINFO_RESPONSE_CODE, &status);
    // An interim answer (100 Continue, 103 Early Hints): the real one follows.
    if (status < 200)
        return size;
    return takeHead(status) ? size : 0;
}

bool HttpReply::takeHead(long status)
{
    m_headTaken = true;
    CURL *easy = static_cast<CURL *>(m_easy);
    QList<QPair<QByteArray, QByteArray>> fields;
    QByteArray length;
    for (curl_header *field = nullptr; (field = curl_easy_nextheader(easy, CURLH_HEADER, -1, field));) {
        const QByteArray name(field->name);
        const QByteArray value(field->value);
        if (name.compare("Content-Length", Qt::CaseInsensitive) == 0) {
            // libcurl frames the body by the last; lengths that differ make the framing a guess.
            if (!length.isNull() && length != value) {
                m_stop = Stop::Malformed;
                m_refusalText = QStringLiteral("The server's reply has two different lengths");
                return false;
            }
            length = value;
        }
        auto same = std::find_if(fields.begin(), fields.end(), [&name](const auto &known) {
            return known.first.compare(name, Qt::CaseInsensitive) == 0;
        });
        if (same == fields.end())
            fields.append({name, value});
        else if (same->second != value || name.compare("Content-Length", Qt::CaseInsensitive) != 0)
            same->second += (name.compare("Set-Cookie", Qt::CaseInsensitive) == 0 ? "\n" : ", ") + value;
    }
    const auto field = [&fields](const char *name) {
        for (const auto &[key, value] : fields) {
            if (key.compare(name, Qt::CaseInsensitive) == 0)
                return value;
        }
        return QByteArray();
    };

    const QByteArray location = field("Location");
    if (isRedirect(status) && !location.isEmpty() && m_policy != QNetworkRequest::ManualRedirectPolicy) {
        const QUrl target = url().resolved(QUrl::fromEncoded(location));
        if (m_redirectsLeft <= 0) {
            m_refusal = TooManyRedirectsError;
            m_refusalText = QStringLiteral("Too many redirects");
        } else if (!isWeb(target)) {
            m_refusal = ProtocolUnknownError;
            m_refusalText = QStringLiteral("Unsupported redirect");
        } else if ((m_policy == QNetworkRequest::NoLessSafeRedirectPolicy && url().scheme() == QLatin1String("https") &&
                    target.scheme() == QLatin1String("http")) ||
                   (m_policy == QNetworkRequest::SameOriginRedirectPolicy && !sameOrigin(url(), target))) {
            m_refusal = InsecureRedirectError;
            m_refusalText = QStringLiteral("Insecure redirect");
        } else {
            m_stop = Stop::Follow;
            m_target = target;
            m_redirectStatus = int(status);
            return false;
        }
        m_stop = Stop::Refuse;
    }

    setAttribute(QNetworkRequest::HttpStatusCodeAttribute, int(status));
    for (const auto &[name, value] : fields)
        setRawHeader(name, value);
    if (isRedirect(status) && !location.isEmpty())
        setAttribute(QNetworkRequest::RedirectionTargetAttribute, QUrl::fromEncoded(location));
    curl_off_t total = -1;
    curl_easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &total);
    // A packed body's length says nothing of what it unpacks to.
    m_total = m_unpacks && !field("Content-Encoding").isEmpty() ? -1 : qint64(total);
    return m_stop == Stop::None;
}

size_t HttpReply::bodyPiece(const char *data, size_t size)
{
    m_progressed = true;
    // Counted as unpacked: a small packed body cannot become a large one here.
    if (m_bodyLimit >= 0 && m_received + qint64(size) > m_bodyLimit) {
        m_stop = Stop::TooLarge;
        return 0;
    }
    // A turn's share handed over, or the reader has not made room: libcurl keeps this piece and
    // reads no more until it is asked to go on.
    const qsizetype held = m_out.size() - m_outPos;
    if (m_turnBytes >= kTurnBytes || (readBufferSize() > 0 && held >= readBufferSize())) {
        m_paused = true;
        return CURL_WRITEFUNC_PAUSE;
    }
    m_turnBytes += qsizetype(size);
    if (m_outPos > 0 && m_outPos == m_out.size()) {
        m_out.clear();
        m_outPos = 0;
    }
    m_out.append(data, qsizetype(size));
    m_received += qint64(size);
    m_unannounced = m_unannounced || size > 0;
    return size;
}

void HttpReply::afterCurl()
{
    if (!m_easy || isFinished())
        return;
    if (std::exchange(m_progressed, false) && m_idle)
        m_idle->start(m_transferTimeoutMs);
    int result = -1;
    int left = 0;
    while (CURLMsg *message = curl_multi_info_read(static_cast<CURLM *>(m_multi), &left)) {
        if (message->msg == CURLMSG_DONE)
            result = message->data.result;
    }
    const QPointer<HttpReply> alive(this);
    if (m_headTaken && !m_headTold && (m_stop == Stop::None || m_stop == Stop::Refuse)) {
        m_headTold = true;
        emit metaDataChanged();
        if (!alive || isFinished())
            return;
    }
    if (std::exchange(m_unannounced, false)) {
        emit downloadProgress(m_received, m_total);
        if (!alive || isFinished())
            return;
        emit readyRead();
        if (!alive || isFinished())
            return;
    }
    if (result >= 0)
        return finish(result);
    resumeLater();
}

void HttpReply::resume()
{
    m_resumeQueued = false;
    if (!m_paused || !m_easy || isFinished())
        return;
    m_paused = false;
    m_turnBytes = 0;
    curl_easy_pause(static_cast<CURL *>(m_easy), CURLPAUSE_CONT);
    afterCurl();
}

void HttpReply::resumeLater()
{
    const qsizetype held = m_out.size() - m_outPos;
    if (!m_paused || m_resumeQueued || (readBufferSize() > 0 && held >= readBufferSize()))
        return;
    m_resumeQueued = true;
    QMetaObject::invokeMethod(this, &HttpReply::resume, Qt::QueuedConnection);
}

void HttpReply::finish(int result)
{
    const auto code = CURLcode(result);
    long osError = 0;
    curl_easy_getinfo(static_cast<CURL *>(m_easy), CURLINFO_OS_ERRNO, &osError);
    const QString said = QString::fromUtf8(m_errorText.constData()).trimmed();
    const QString why = said.isEmpty() ? QString::fromUtf8(curl_easy_strerror(code)) : said;
    endTransfer();

    switch (m_stop) {
    case Stop::Follow:
        return follow();
    case Stop::Refuse:
        return fail(m_refusal, m_refusalText);
    case Stop::Malformed:
        return fail(ProtocolFailure, m_refusalText);
    case Stop::TooLarge:
        return tooLarge();
    case Stop::None:
        break;
    }
    switch (code) {
    case CURLE_OK:
        return complete();
    case CURLE_OUT_OF_MEMORY:
        // A single header line past libcurl's own bound ends so before a line is handed over.
        if (!m_headTaken)
            return tooLarge();
        return fail(UnknownNetworkError, why);
    case CURLE_COULDNT_CONNECT:
        if (osError == ECONNREFUSED)
            return fail(ConnectionRefusedError, QStringLiteral("Connection refused"));
        return fail(UnknownNetworkError, why);
    case CURLE_COULDNT_RESOLVE_HOST:
        return fail(HostNotFoundError, QStringLiteral("Host ") + url().host() + QStringLiteral(" not found"));
    case CURLE_COULDNT_RESOLVE_PROXY:
        return fail(ProxyNotFoundError, why);
    case CURLE_OPERATION_TIMEDOUT:
        return fail(TimeoutError, why);
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_INVALIDCERTSTATUS:
        return fail(SslHandshakeFailedError, QStringLiteral("SSL handshake failed: ") + why);
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
    case CURLE_SEND_ERROR:
        return fail(RemoteHostClosedError, why);
    case CURLE_RECV_ERROR:
        // The connection failed under it, or what came cannot be framed (a bad chunk).
        return fail(osError != 0 ? RemoteHostClosedError : ProtocolFailure, why);
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_BAD_CONTENT_ENCODING:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
        return fail(ProtocolFailure, why);
    default:
        return fail(UnknownNetworkError, why);
    }
}

void HttpReply::follow()
{
    --m_redirectsLeft;
    // As browsers and Qt do: these turn a POST into a GET without its body.
    if (m_redirectStatus == 303 ||
        (operation() == QNetworkAccessManager::PostOperation && (m_redirectStatus == 301 || m_redirectStatus == 302))) {
        m_body.clear();
        setOperation(QNetworkAccessManager::GetOperation);
    }
    if (!sameOrigin(url(), m_target))
        m_leftOrigin = true;
    setUrl(m_target);
    const QPointer<HttpReply> alive(this);
    emit redirected(m_target);
    if (!alive || isFinished())
        return;
    if (!startTransfer())
        fail(UnknownNetworkError, QStringLiteral("The request could not be made"));
}

void HttpReply::tooLarge()
{
    setAttribute(TooLargeAttribute, true);
    fail(ProtocolFailure, QStringLiteral("The reply is too large"));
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
    resumeLater();
    return n;
}

void HttpReply::setReadBufferSize(qint64 size)
{
    QNetworkReply::setReadBufferSize(size);
    resumeLater();
}

void HttpReply::complete()
{
    if (isFinished())
        return;
    setFinished(true);
    const QPointer<HttpReply> alive(this);
    emit downloadProgress(m_received, m_received);
    if (alive)
        emit finished();
}

void HttpReply::fail(NetworkError code, const QString &text)
{
    if (isFinished())
        return;
    endTransfer();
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
