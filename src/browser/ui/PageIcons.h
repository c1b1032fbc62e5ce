#pragma once

#include <QPixmap>
#include <QString>

// Small pictures for web addresses, each a square of the asked size in logical pixels, drawn for
// `ratio` device pixels per logical one (0: the highest of the screens').
namespace PageIcons {

// An SVG drawn into a square; a null pixmap when the text is not a picture.
QPixmap fromSvg(const QByteArray &svg, double size, qreal ratio = 0);
// Raster bytes (ico, png, jpeg, gif, ...) scaled into a square; null when they cannot be decoded.
QPixmap fromRaster(const QByteArray &bytes, double size, qreal ratio = 0);

// The app's own icon, or a globe when that is missing.
QPixmap defaultTabIcon(double size, qreal ratio = 0);
// The icon of the built-in service on the address's origin, else the default icon.
QPixmap aiServiceIcon(const QString &url, double size, qreal ratio = 0);
// The service icon on a service's origin, else a letter avatar ("?" for an unusable address).
QPixmap siteIcon(const QString &address, double size = 24);
// A white circle with one bold dark letter.
QPixmap letterAvatar(const QString &letter, double size);

} // namespace PageIcons
