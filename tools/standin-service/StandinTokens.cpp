#include "StandinTokens.h"

#include <QDateTime>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>

namespace {
constexpr auto kBase64Url = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;
}

QByteArray StandinTokens::randomText(int length)
{
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QByteArray out(length, Qt::Uninitialized);
    for (int i = 0; i < length; ++i)
        out[i] = alphabet[QRandomGenerator::system()->bounded(int(sizeof(alphabet) - 1))];
    return out;
}

StandinTokens::StandinTokens() : m_secret(randomText(48))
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
