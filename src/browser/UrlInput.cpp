#include "browser/UrlInput.h"

#include "common/AppConfig.h"

QString encodeQueryComponent(const QString &text)
{
    static const char kHex[] = "0123456789ABCDEF";
    QString out;
    for (const char c : text.toUtf8()) {
        const auto b = static_cast<unsigned char>(c);
        if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == '-' || b == '.' ||
            b == '_' || b == '~') {
            out += QLatin1Char(char(b));
        } else if (b == ' ') {
            out += QLatin1Char('+');
        } else {
            out += QLatin1Char('%');
            out += QLatin1Char(kHex[b >> 4]);
            out += QLatin1Char(kHex[b & 0xF]);
        }
    }
    return out;
}

QString normalizeUrlInput(const QString &text)
{
    const QString t = text.trimmed();
    const bool hasScheme = t.startsWith(QLatin1String("http://")) || t.startsWith(QLatin1String("https://"));
    if (hasScheme)
        return t;
    if (!t.contains(QLatin1Char('.')))
        return AppConfig::value(QStringLiteral("webSearchUrl")) + QStringLiteral("?q=") + encodeQueryComponent(text);
    return QStringLiteral("https://") + t;
}
