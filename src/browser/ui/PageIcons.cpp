#include "browser/ui/PageIcons.h"

#include "browser/AiPlatforms.h"
#include "browser/SiteLabel.h"
#include "shell/ui/MaterialIcon.h"
#include "shell/ui/Theme.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

namespace PageIcons {

namespace {
qreal dpr(qreal ratio = 0)
{
    if (ratio > 0)
        return ratio;
    return qApp ? qApp->devicePixelRatio() : 1.0;
}

QPixmap blank(double size, qreal ratio = 0)
{
    const int side = qMax(1, qRound(size * dpr(ratio)));
    QPixmap pm(side, side);
    pm.setDevicePixelRatio(dpr(ratio));
    pm.fill(Qt::transparent);
    return pm;
}

QPixmap platformIcon(const std::optional<AiPlatform> &platform, double size, qreal ratio = 0)
{
    if (!platform || !platform->iconSvg)
        return QPixmap();
    return fromSvg(platform->iconSvg->toUtf8(), size, ratio);
}
} // namespace

QPixmap fromSvg(const QByteArray &svg, double size, qreal ratio)
{
    QSvgRenderer renderer(svg);
    if (!renderer.isValid())
        return QPixmap();
    QPixmap pm = blank(size, ratio);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    renderer.setAspectRatioMode(Qt::KeepAspectRatio);
    renderer.render(&p, QRectF(0, 0, size, size));
    return pm;
}

QPixmap fromRaster(const QByteArray &bytes, double size, qreal ratio)
{
    QImage image;
    if (!image.loadFromData(bytes) || image.isNull())
        return QPixmap();
    const qreal r = dpr(ratio);
    const int side = qMax(1, qRound(size * r));
    QImage scaled = image.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    scaled.setDevicePixelRatio(r);
    QPixmap pm = blank(size, r);
    QPainter p(&pm);
    p.drawImage(QPointF((side - scaled.width()) / 2.0 / r, (side - scaled.height()) / 2.0 / r), scaled);
    return pm;
}

QPixmap defaultTabIcon(double size, qreal ratio)
{
    const QList<AiPlatform> platforms = AiPlatforms::all();
    if (!platforms.isEmpty()) {
        const QPixmap own = platformIcon(platforms.constLast(), size, ratio);
        if (!own.isNull())
            return own;
    }
    const ThemeData &theme = Theme::current();
    QPixmap pm = blank(size, ratio);
    QPainter p(&pm);
    const int glyph = qMin(qRound(theme.iconSize), qMax(1, qRound(size)));
    const QPixmap globe = MaterialIcon::pixmap(QStringLiteral("public"), glyph, theme.iconColor, dpr(ratio));
    p.drawPixmap(QPointF((size - glyph) / 2.0, (size - glyph) / 2.0), globe);
    return pm;
}

QPixmap aiServiceIcon(const QString &url, double size, qreal ratio)
{
    if (!url.isEmpty()) {
        const QPixmap icon = platformIcon(AiPlatforms::serviceFor(url), size, ratio);
        if (!icon.isNull())
            return icon;
    }
    return defaultTabIcon(size, ratio);
}

QPixmap letterAvatar(const QString &letter, double size)
{
    QPixmap pm = blank(size);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(0, 0, size, size));
    QFont font = Theme::current().bodyMedium;
    font.setWeight(QFont::Bold);
    font.setPixelSize(qMax(1, qRound(size * 0.6)));
    p.setFont(font);
    p.setPen(QColor(0, 0, 0, 221));
    p.drawText(QRectF(0, 0, size, size), Qt::AlignCenter, letter);
    return pm;
}

QPixmap siteIcon(const QString &address, double size)
{
    if (address.isEmpty())
        return defaultTabIcon(size);
    const QPixmap service = platformIcon(AiPlatforms::serviceFor(address), size);
    if (!service.isNull())
        return service;
    return letterAvatar(SiteLabel::hostInitial(address), size);
}

} // namespace PageIcons
