#include "browser/SiteLabel.h"

#include <QUrl>
#include <optional>

namespace SiteLabel {

namespace {
// Material 400 shades.
constexpr quint32 kAvatarColours[10] = {
    0xFF5C6BC0, 0xFF26A69A, 0xFFEF5350, 0xFF42A5F5, 0xFFAB47BC,
    0xFFFF7043, 0xFF66BB6A, 0xFFFFCA28, 0xFF26C6DA, 0xFFEC407A,
};

std::optional<QString> hostOf(const QString &address)
{
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    QString host = url.host();
    if (host.startsWith(QLatin1String("www.")))
        host.remove(0, 4);
    return host;
}
} // namespace

QString hostLabel(const QString &address)
{
    return hostOf(address).value_or(address);
}

QString hostInitial(const QString &address)
{
    const std::optional<QString> host = hostOf(address);
    if (!host || host->isEmpty())
        return QStringLiteral("?");
    return host->left(1).toUpper();
}

quint32 avatarColourFor(const QString &address)
{
    return kAvatarColours[hostInitial(address).at(0).unicode() % 10];
}

} // namespace SiteLabel
