#include "common/AppConfig.h"

#include "common/JsonFile.h"
#include "common/LogCategories.h"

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
        // The search page; the browser appends "?q=" and the encoded text.
        {QStringLiteral("webSearchUrl"), QStringLiteral("https://www.google.com/search")},
        {QStringLiteral("faviconServiceUrl"), QString()},
        // Sign-in windows of these hosts (and their subdomains) stay popups inside the tab.
        {QStringLiteral("identityProviderHosts"),
         QStringLiteral("accounts.google.com,accounts.youtube.com,github.com,login.microsoftonline.com,"
                        "appleid.apple.com,facebook.com,twitter.com,x.com,discord.com,slack.com,"
                        "open.weixin.qq.com,wx.qq.com,graph.qq.com,ptlogin2.qq.com,api.weibo.com,login.sina.com.cn,"
                        "auth.alipay.com,openauth.alipay.com,login.taobao.com,oauth.taobao.com,passport.alibaba.com,"
                        "login.dingtalk.com,oapi.dingtalk.com,passport.feishu.cn,open.feishu.cn,"
                        "passport.larksuite.com,sso.bytedance.com,passport.baidu.com,openapi.baidu.com,"
                        "reg.163.com,passport.netease.com,account.xiaomi.com,id.mi.com,"
                        "oauth-login.cloud.huawei.com,id1.cloud.huawei.com,passport.jd.com,open-oauth.jd.com,"
                        "open.douyin.com,open.kuaishou.com")},
        // Start addresses of the built-in AI chat services.
        {QStringLiteral("claudeStartUrl"), QStringLiteral("https://claude.ai/new")},
        {QStringLiteral("geminiStudioStartUrl"), QStringLiteral("https://aistudio.google.com/prompts/new_chat")},
        {QStringLiteral("geminiStartUrl"), QStringLiteral("https://gemini.google.com")},
        {QStringLiteral("grokStartUrl"), QStringLiteral("https://grok.com")},
        {QStringLiteral("openAiStartUrl"), QStringLiteral("https://chatgpt.com")},
        {QStringLiteral("deepSeekStartUrl"), QStringLiteral("https://chat.deepseek.com")},
        {QStringLiteral("poeStartUrl"), QStringLiteral("https://poe.com")},
        {QStringLiteral("microsoftCopilotStartUrl"), QStringLiteral("https://copilot.microsoft.com")},
        {QStringLiteral("perplexityStartUrl"), QStringLiteral("https://www.perplexity.ai")},
        {QStringLiteral("githubCopilotStartUrl"), QStringLiteral("https://github.com/copilot")},
        {QStringLiteral("qwenStartUrl"), QStringLiteral("https://chat.qwen.ai")},
        {QStringLiteral("kimiStartUrl"), QStringLiteral("https://www.kimi.com")},
        {QStringLiteral("miniMaxStartUrl"), QStringLiteral("https://chat.minimax.io")},
        {QStringLiteral("chatGlmStartUrl"), QStringLiteral("https://chatglm.cn")},
        {QStringLiteral("zAiStartUrl"), QStringLiteral("https://chat.z.ai")},
        {QStringLiteral("instructionLabel"), QStringLiteral("tavrelune.app")},
        {QStringLiteral("bridgeObjectName"), QStringLiteral("tavreluneBridge")},
        {QStringLiteral("userAgent"), QString()},
        {QStringLiteral("versionCheckPlatform"), QStringLiteral("linux")},
        {QStringLiteral("appVersion"), QStringLiteral(TAVRELUNE_VERSION)},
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
    const QString path = configDir + QStringLiteral("/tavrelune/config.json");
    const JsonFile::ReadResult file = JsonFile::read(path);
    // A wrong file or value is skipped, and the log says what is wrong with it: otherwise the user
    // sees only what the missing setting leads to.
    const auto warn = [&path](const QString &fault) {
        qCWarning(lcCommon).noquote() << QStringLiteral("Settings file ") + path + QStringLiteral(": ") + fault;
    };
    // A file no settings file can be (past the bound, a pipe, a device) is told on screen too: the
    // program then runs on its defaults, and the user should know why. It is the user's file: it
    // stays where it is.
    if (file.refusal != JsonFile::Refusal::none)
        JsonFile::tellLeftAsItIs(path, file);
    if (file.status == JsonFile::Status::Unreadable)
        warn(QStringLiteral("skipped, it is not valid JSON or cannot be read (") + file.error + QLatin1Char(')'));
    else if (file.status == JsonFile::Status::Blank)
        warn(QStringLiteral("skipped, it is empty"));
    else if (file.status == JsonFile::Status::Parsed && !file.json.is_object())
        warn(QStringLiteral("skipped, it must be one JSON object of setting names and texts"));
    if (file.status == JsonFile::Status::Parsed && file.json.is_object()) {
        for (auto it = file.json.begin(); it != file.json.end(); ++it) {
            const QString name = qstr(it.key());
            if (!v.contains(name))
                warn(QStringLiteral("\"") + name + QStringLiteral("\" is not a setting; it is ignored"));
            else if (!it.value().is_string())
                warn(QStringLiteral("the value of \"") + name + QStringLiteral("\" must be a text; it is ignored"));
            else
                v.insert(name, qstr(it.value().get<std::string>()));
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
