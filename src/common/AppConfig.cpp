#include "common/AppConfig.h"

#include "common/JsonFile.h"

#include <QStandardPaths>
#include <QtGlobal>

const QHash<QString, QString> &AppConfig::defaults()
{
    static const QHash<QString, QString> s_defaults = {
        // The web service; empty means none is configured (the run script then starts the stand-in).
        {QStringLiteral("webServiceBaseUrl"), QString()},
        {QStringLiteral("webSiteUrl"), QStringLiteral("https://tavrelune.app")},
        // Sign-in with Google (OAuth 2 code flow with a loopback redirect).
        {QStringLiteral("googleOAuthClientId"), QString()},
        {QStringLiteral("googleOAuthClientSecret"), QString()},
        {QStringLiteral("googleAuthorizationUrl"), QStringLiteral("https://accounts.google.com/o/oauth2/v2/auth")},
        {QStringLiteral("googleTokenUrl"), QStringLiteral("https://oauth2.googleapis.com/token")},
        {QStringLiteral("googleRevokeUrl"), QStringLiteral("https://oauth2.googleapis.com/revoke")},
        // Key of the encrypted payloads; a secret, so it has no value in the source.
        {QStringLiteral("payloadKeyText"), QString()},
        {QStringLiteral("webSearchUrl"), QStringLiteral("https://www.google.com/search?q=")},
        {QStringLiteral("faviconServiceUrl"), QString()},
        {QStringLiteral("identityProviderHosts"),
         QStringLiteral("accounts.google.com,login.microsoftonline.com,appleid.apple.com,github.com,"
                        "login.live.com,auth0.com,auth.openai.com")},
        {QStringLiteral("instructionLabel"), QStringLiteral("tavrelune.app")},
        {QStringLiteral("bridgeObjectName"), QStringLiteral("tavreluneBridge")},
        {QStringLiteral("userAgent"), QString()},
        {QStringLiteral("versionCheckPlatform"), QStringLiteral("linux")},
        {QStringLiteral("appVersion"), QStringLiteral("1.0.0")},
    };
    return s_defaults;
}

QHash<QString, QString> &AppConfig::values()
{
    static QHash<QString, QString> s_values;
    return s_values;
}

bool &AppConfig::loaded()
{
    static bool s_loaded = false;
    return s_loaded;
}

QString AppConfig::environmentName(const QString &name)
{
    QString out = QStringLiteral("TAVRELUNE_");
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name.at(i);
        if (c.isUpper() && i > 0)
            out += QLatin1Char('_');
        out += c.toUpper();
    }
    return out;
}

void AppConfig::load()
{
    QHash<QString, QString> v = defaults();
    const QString configDir = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    const JsonFile::ReadResult file = JsonFile::read(configDir + QStringLiteral("/tavrelune/config.json"));
    if (file.status == JsonFile::Status::Parsed && file.json.is_object()) {
        for (auto it = file.json.begin(); it != file.json.end(); ++it) {
            if (it.value().is_string())
                v.insert(qstr(it.key()), qstr(it.value().get<std::string>()));
        }
    }
    for (auto it = defaults().cbegin(); it != defaults().cend(); ++it) {
        const QByteArray env = qgetenv(environmentName(it.key()).toLatin1().constData());
        if (!env.isNull())
            v.insert(it.key(), QString::fromUtf8(env));
    }
    values() = v;
    loaded() = true;
}

QString AppConfig::value(const QString &name)
{
    if (!loaded())
        load();
    return values().value(name);
}

QStringList AppConfig::list(const QString &name)
{
    QStringList out;
    for (const QString &part : value(name).split(QLatin1Char(','))) {
        const QString t = part.trimmed();
        if (!t.isEmpty())
            out.append(t);
    }
    return out;
}

void AppConfig::setOverride(const QString &name, const QString &value)
{
    if (!loaded())
        load();
    values().insert(name, value);
}

void AppConfig::reload()
{
    loaded() = false;
    load();
}
