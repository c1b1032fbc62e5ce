#pragma once

#include <QPixmap>
#include <QString>

// Small pictures for web addresses, each a square of the asked size in logical pixels, drawn for
// `ratio` device pixels per logical one (0: the highest of the screens').
namespace PageIcons {

// An SVG of the program's own drawn into a square; a null pixmap when the text is not a picture.
QPixmap fromSvg(const QByteArray &svg, double size, qreal ratio = 0);

// A raster picture from outside with more pixels than this is not decoded: an icon never needs
// them, and decoding them costs seconds and a hundred megabytes.
inline constexpr qint64 kMaxOutsidePixels = 2048 * 2048;
// The square's side in device pixels.
int deviceSide(double size, qreal ratio = 0);
// Bytes from outside (an SVG, or raster bytes of any format the reader finds, SVG included) as an
// image that fits a square of `side` device pixels: the reader is told that size before it reads
// and an SVG is drawn at it. Null when they cannot be drawn, are past kMaxOutsidePixels, are an
// SVG past `SvgIconBounds` or a compressed SVG (which unpacks without a bound). Safe on any
// thread; `declared` (optional) gets the size the picture declared.
QImage decodeOutsideIcon(const QByteArray &bytes, bool svg, int side, QSize *declared = nullptr);
// A decoded icon centred in a square; null for a null image.
QPixmap squareIcon(const QImage &image, double size, qreal ratio = 0);

// The app's own icon, or a globe when that is missing.
QPixmap defaultTabIcon(double size, qreal ratio = 0);
// The icon of the built-in service on the address's origin, else the default icon.
QPixmap aiServiceIcon(const QString &url, double size, qreal ratio = 0);
// The service icon on a service's origin, else a letter avatar ("?" for an unusable address).
QPixmap siteIcon(const QString &address, double size = 24);
// A white circle with one bold dark letter.
QPixmap letterAvatar(const QString &letter, double size);

} // namespace PageIcons
