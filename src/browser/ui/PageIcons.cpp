/*
 * Draws the small square pixmaps shown for pages and sites: the program's own SVGs, icons decoded
 * from outside bytes, the built-in services' icons, a globe fallback and a letter avatar. Each
 * pixmap starts from blank, a transparent square of deviceSide pixels tagged with the ratio, so
 * painting in logical coordinates fills it at device resolution. Outside bytes go through
 * decodeOutsideIcon, which refuses what it cannot bound before decoding, and squareIcon then
 * centres the image. The service and site functions fall back in turn: platform icon, then the
 * default icon or a letter avatar.
 */
#include "browser/ui/PageIcons.h"

#include "browser/AiPlatforms.h"
#include "browser/SiteLabel.h"
#include "browser/SvgIconBounds.h"
#include "shell/ui/MaterialIcon.h"
#include "shell/ui/Theme.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QSvgRenderer>

namespace PageIcons {

namespace {
// A positive ratio is used as given; zero or less falls back to the application's ratio, or 1 when
// no application object exists yet.
qreal dpr(qreal ratio = 0)
{
    if (ratio > 0)
        return ratio;
    return qApp ? qApp->devicePixelRatio() : 1.0;
}

QPixmap blank(double size, qreal ratio = 0)
{
    const int side = deviceSide(size, ratio);
    QPixmap pm(side, side);
    pm.setDevicePixelRatio(dpr(ratio));
    pm.fill(Qt::transparent);
    return pm;
}

QPixmap platformIcon(const std::optional<AiPlatform> &platform, double size, qreal ratio = 0)
{
    // Null when no platform matched or the matched platform has no SVG, which lets callers fall
    // through to their next choice.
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

// For example size 24 at ratio 1.5 gives 36; the floor of 1 keeps a tiny size such as 0.3 at ratio
// 1 from making an empty pixmap.
int deviceSide(double size, qreal ratio)
{
    return qMax(1, qRound(size * dpr(ratio)));
}

QImage decodeOutsideIcon(const QByteArray &bytes, bool svg, int side, QSize *declared)
{
    const auto drawSvg = [&bytes, side, declared] {
        // Drawing cannot be stopped part-way: what it may hold is bounded before it starts.
        if (!SvgIconBounds::fits(bytes))
            return QImage();
        QSvgRenderer renderer(bytes);
        if (!renderer.isValid())
            return QImage();
        // The declared size is written only once the renderer accepted the bytes; a refused SVG
        // leaves it untouched.
        if (declared)
            *declared = renderer.defaultSize();
        // Drawn at the size shown, whatever size the picture declares.
        QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        renderer.setAspectRatioMode(Qt::KeepAspectRatio);
        renderer.render(&p, QRectF(0, 0, side, side));
        return image;
    };
    // A compressed SVG is unpacked whole, without a bound, before it is read (194 KB gave 200 MB).
    if (bytes.startsWith("\x1f\x8b"))
        return QImage();
    if (svg)
        return drawSvg();
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    // The format comes from the content, so SVG bytes that arrived marked as raster still pass the
    // SVG bounds instead of the raster path.
    const QByteArray format = reader.format();
    if (format == "svg" || format == "svgz")
        return drawSvg();
    const QSize size = reader.size();
    // The declared size is written even when the picture is refused just below.
    if (declared)
        *declared = size;
    // A picture that does not say its size cannot be bounded before it is decoded.
    if (!size.isValid() || size.isEmpty() || qint64(size.width()) * size.height() > kMaxOutsidePixels)
        return QImage();
    // For example 300x150 into side 64 is read as 64x32; expandedTo keeps a thin picture such as
    // 1000x1 from scaling to a zero height.
    reader.setScaledSize(size.scaled(side, side, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
    return reader.read();
}

QPixmap squareIcon(const QImage &image, double size, qreal ratio)
{
    if (image.isNull())
        return QPixmap();
    const qreal r = dpr(ratio);
    const int side = deviceSide(size, r);
    // An image already within the square is kept as is and never enlarged; only a larger one is
    // scaled down, keeping its aspect ratio.
    QImage fitted = image.width() <= side && image.height() <= side
                        ? image
                        : image.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    fitted.setDevicePixelRatio(r);
    QPixmap pm = blank(size, r);
    QPainter p(&pm);
    // Offsets are in logical pixels: side 48 at ratio 2 with a 48x24 image gives (0, 6), centring
    // it vertically.
    p.drawImage(QPointF((side - fitted.width()) / 2.0 / r, (side - fitted.height()) / 2.0 / r), fitted);
    return pm;
}

QPixmap defaultTabIcon(double size, qreal ratio)
{
    // The icon comes from the last entry of the platform list; if that has no usable SVG a themed
    // globe glyph is drawn instead.
    const QList<AiPlatform> platforms = AiPlatforms::all();
    if (!platforms.isEmpty()) {
        const QPixmap own = platformIcon(platforms.constLast(), size, ratio);
        if (!own.isNull())
            return own;
    }
    const ThemeData &theme = Theme::current();
    QPixmap pm = blank(size, ratio);
    QPainter p(&pm);
    // The glyph is the theme's icon size but never larger than the square: theme 24 in a 16 square
    // gives 16.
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
    // Drawn at the application's ratio, since this function takes none.
    QPixmap pm = blank(size);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(0, 0, size, size));
    QFont font = Theme::current().bodyMedium;
    font.setWeight(QFont::Bold);
    // The letter is 60% of the circle: size 24 gives a 14 pixel font.
    font.setPixelSize(qMax(1, qRound(size * 0.6)));
    p.setFont(font);
    p.setPen(QColor(0, 0, 0, 221));
    p.drawText(QRectF(0, 0, size, size), Qt::AlignCenter, letter);
    return pm;
}

QPixmap siteIcon(const QString &address, double size)
{
    // An empty address gets the default icon, not a letter avatar.
    if (address.isEmpty())
        return defaultTabIcon(size);
    const QPixmap service = platformIcon(AiPlatforms::serviceFor(address), size);
    if (!service.isNull())
        return service;
    return letterAvatar(SiteLabel::hostInitial(address), size);
}

} // namespace PageIcons
