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
qreal dpr()
{
    return qApp ? qApp->devicePixelRatio() : 1.0;
}

QPixmap blank(double size)
{
    const int side = qMax(1, qRound(size * dpr()));
    QPixmap pm(side, side);
    pm.setDevicePixelRatio(dpr());
    pm.fill(Qt::transparent);
    return pm;
}

QPixmap platformIcon(const std::optional<AiPlatform> &platform, double size)
{
    if (!platform || !platform->iconSvg)
        return QPixmap();
    return fromSvg(platform->iconSvg->toUtf8(), size);
}
} // namespace

QPixmap fromSvg(const QByteArray &svg, double size)
{
    QSvgRenderer renderer(svg);
    if (!renderer.isValid())
        return QPixmap();
    QPixmap pm = blank(size);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    renderer.setAspectRatioMode(Qt::KeepAspectRatio);
    renderer.render(&p, QRectF(0, 0, size, size));
    return pm;
}

QPixmap fromRaster(const QByteArray &bytes, double size)
{
    QImage image;
    if (!image.loadFromData(bytes) || image.isNull())
        return QPixmap();
    const int side = qMax(1, qRound(size * dpr()));
    QImage scaled = image.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    scaled.setDevicePixelRatio(dpr());
    QPixmap pm = blank(size);
    QPainter p(&pm);
    p.drawImage(QPointF((side - scaled.width()) / 2.0 / dpr(), (side - scaled.height()) / 2.0 / dpr()), scaled);
    return pm;
}

QPixmap defaultTabIcon(double size)
{
    const QList<AiPlatform> platforms = AiPlatforms::all();
    if (!platforms.isEmpty()) {
        const QPixmap own = platformIcon(platforms.constLast(), size);
        if (!own.isNull())
            return own;
    }
    const ThemeData &theme = Theme::current();
    QPixmap pm = blank(size);
    QPainter p(&pm);
    const int glyph = qMin(qRound(theme.iconSize), qMax(1, qRound(size)));
    const QPixmap globe = MaterialIcon::pixmap(QStringLiteral("public"), glyph, theme.iconColor, dpr());
    p.drawPixmap(QPointF((size - glyph) / 2.0, (size - glyph) / 2.0), globe);
    return pm;
}

QPixmap aiServiceIcon(const QString &url, double size)
{
    if (!url.isEmpty()) {
        const QPixmap icon = platformIcon(AiPlatforms::serviceFor(url), size);
        if (!icon.isNull())
            return icon;
    }
    return defaultTabIcon(size);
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
