#include "shell/ui/MaterialIcon.h"

#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHash>
#include <QPainter>

QString MaterialIcon::fontFamily()
{
    static QString s_family;
    if (s_family.isEmpty()) {
        s_family = QStringLiteral("Material Icons");
        if (!QFontDatabase::families().contains(s_family)) {
            const int id = QFontDatabase::addApplicationFont(
                QStringLiteral("/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf"));
            if (id >= 0 && !QFontDatabase::applicationFontFamilies(id).isEmpty())
                s_family = QFontDatabase::applicationFontFamilies(id).constFirst();
        }
    }
    return s_family;
}

QPixmap MaterialIcon::pixmap(const QString &name, int size, const QColor &color, qreal dpr)
{
    static QHash<QString, QPixmap> s_cache;
    const QString key = name + QLatin1Char('|') + QString::number(size) + QLatin1Char('|')
        + QString::number(color.rgba()) + QLatin1Char('|') + QString::number(dpr);
    if (auto it = s_cache.constFind(key); it != s_cache.cend())
        return *it;
    QPixmap pm(QSize(size, size) * dpr);
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    QFont f(fontFamily());
    f.setPixelSize(size);
    f.setStyleStrategy(QFont::NoFontMerging);
    p.setFont(f);
    p.setPen(color);
    p.drawText(QRect(0, 0, size, size), Qt::AlignCenter, name);
    p.end();
    s_cache.insert(key, pm);
    return pm;
}

QIcon MaterialIcon::icon(const QString &name, int size, const QColor &color)
{
    const qreal dpr = qApp ? qApp->devicePixelRatio() : 1.0;
    QIcon icon;
    icon.addPixmap(pixmap(name, size, color, dpr));
    return icon;
}
