#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>

// Material Icons drawn by name through the icon font's ligatures ("close", "push_pin", ...).
class MaterialIcon
{
public:
    static QString fontFamily();
    static QPixmap pixmap(const QString &name, int size, const QColor &color, qreal dpr = 1.0);
    static QIcon icon(const QString &name, int size, const QColor &color);
};
