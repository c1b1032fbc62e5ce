#include "StandinTokens.h"

#include "common/AtomicFileWriter.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr auto kBase64Url = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;
constexpr int kSecretLength = 48;

// The secret in `path` when the file is a plain one of this user that no one else can read,
// opened without following a link or waiting on a pipe.
std::optional<QByteArray> privateSecret(const QByteArray &path)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat st
    {
    };
    QByteArray text(kSecretLength + 2, Qt::Uninitialized);
    ssize_t got = -1;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0 &&
        st.st_size <= text.size())
        got = ::read(fd, text.data(), size_t(text.size()));
    ::close(fd);
    if (got < 0)
        return std::nullopt;
    text = text.first(got).trimmed();
    const bool usable = text.size() == kSecretLength && std::all_of(text.begin(), text.end(), [](char c) {
                            return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
                        });
    return usable ? std::optional<QByteArray>(text) : std::nullopt;
}
} // namespace

bool StandinTokens::keepSecretIn(const QString &path, QString *error)
{
    const QByteArray native = QFile::encodeName(path);
    if (std::optional<QByteArray> kept = privateSecret(native)) {
        m_secret = *kept;
        return true;
    }
    const auto fail = [error, &path](const QString &why) {
        if (error)
            *error = QStringLiteral("cannot keep the signing secret in ") + path + QStringLiteral(": ") + why;
        return false;
    };
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return fail(QStringLiteral("its folder cannot be made"));
    // What is there cannot be trusted: a new file, the user's only from the start. The writer
    // keeps the bits of the file it replaces.
    if (::unlink(native.constData()) != 0 && errno != ENOENT)
        return fail(QString::fromLocal8Bit(std::strerror(errno)));
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return fail(QString::fromLocal8Bit(std::strerror(errno)));
    ::close(fd);
    const QByteArray secret = randomText(kSecretLength);
    const FileWriteResult written = AtomicFileWriter::write(path, secret + '\n');
    if (!written.ok)
        return fail(written.error);
    m_secret = secret;
    return true;
}

QByteArray StandinTokens::randomText(int length)
{
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QByteArray out(length, Qt::Uninitialized);
    for (int i = 0; i < length; ++i)
        out[i] = alphabet[QRandomGenerator::system()->bounded(int(sizeof(alphabet) - 1))];
    return out;
}

StandinTokens::StandinTokens() : m_secret(randomText(kSecretLength))
{
}

QString StandinTokens::sign(OrderedJson claims, int lifetimeSeconds) const
{
    claims["exp"] = QDateTime::currentSecsSinceEpoch() + lifetimeSeconds;
    const QByteArray head = QByteArrayLiteral(R"({"alg":"HS256","typ":"JWT"})").toBase64(kBase64Url);
    const QByteArray body = JsonFile::dump(claims).toBase64(kBase64Url);
    const QByteArray signedPart = head + '.' + body;
    const QByteArray mac = QMessageAuthenticationCode::hash(signedPart, m_secret, QCryptographicHash::Sha256);
    return QString::fromLatin1(signedPart + '.' + mac.toBase64(kBase64Url));
}

std::optional<OrderedJson> StandinTokens::verify(const QString &token, const char *kind) const
{
    const QList<QByteArray> parts = token.toLatin1().split('.');
    if (parts.size() != 3)
        return std::nullopt;
    const QByteArray mac =
        QMessageAuthenticationCode::hash(parts[0] + '.' + parts[1], m_secret, QCryptographicHash::Sha256);
    if (mac.toBase64(kBase64Url) != parts[2])
        return std::nullopt;
    bool ok = false;
    OrderedJson claims = JsonFile::parse(QByteArray::fromBase64(parts[1], QByteArray::Base64UrlEncoding), nullptr, &ok);
    if (!ok || !claims.is_object() || claims.value("kind", std::string()) != kind)
        return std::nullopt;
    const auto exp = claims.find("exp");
    if (exp == claims.end() || !exp->is_number_integer() || exp->get<qint64>() < QDateTime::currentSecsSinceEpoch())
        return std::nullopt;
    return claims;
}
