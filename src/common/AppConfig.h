#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

// Configuration (not user data): built-in defaults, then $XDG_CONFIG_HOME/tavrelune/config.json
// (a flat object of name → string), then environment variables TAVRELUNE_<NAME> where NAME is
// the setting's name in upper snake case (webServiceBaseUrl → TAVRELUNE_WEB_SERVICE_BASE_URL).
// Secrets have no default here.
class AppConfig
{
public:
    static QString value(const QString &name);
    static QStringList list(const QString &name); // comma-separated value, trimmed, empties dropped

    // The names every setting may take, with their defaults.
    static const QHash<QString, QString> &defaults();
    static QString environmentName(const QString &name);

    // Tests override single values; reload() drops overrides and reads the sources again.
    static void setOverride(const QString &name, const QString &value);
    static void reload();

private:
    static QHash<QString, QString> &values();
    static bool &loaded();
    static void load();
};
