#include "browser/AiPlatforms.h"

#include "common/AppConfig.h"
#include "common/LogCategories.h"

#include <QFile>

namespace {
QList<AiPlatform> s_platforms;

struct Entry
{
    const char *name;
    const char *icon;    // file under assets/ai_services/
    const char *setting; // start address; nullptr for the app itself
};

const Entry kEntries[] = {
    {"Claude", "claude.svg", "claudeStartUrl"},
    {"Gemini Studio", "gemini-studio.svg", "geminiStudioStartUrl"},
    {"Gemini", "gemini.svg", "geminiStartUrl"},
    {"Grok", "grok.svg", "grokStartUrl"},
    {"Open AI", "open-ai.svg", "openAiStartUrl"},
    {"DeepSeek", "deepseek.svg", "deepSeekStartUrl"},
    {"Poe", "poe.svg", "poeStartUrl"},
    {"Microsoft Copilot", "microsoft_copilot.svg", "microsoftCopilotStartUrl"},
    {"Perplexity", "perplexity.svg", "perplexityStartUrl"},
    {"Github Copilot", "github_copilot.svg", "githubCopilotStartUrl"},
    {"Qwen", "qwen.svg", "qwenStartUrl"},
    {"Kimi", "kimi.svg", "kimiStartUrl"},
    {"MiniMax", "minimax.svg", "miniMaxStartUrl"},
    {"ChatGLM", "zhipu-color.svg", "chatGlmStartUrl"},
    {"z.ai", "zhipu.svg", "zAiStartUrl"},
    {"Tavrelune", "tavrelune.svg", nullptr},
};

std::optional<QString> readIcon(const char *file)
{
    const QString path = QStringLiteral(":/assets/ai_services/") + QLatin1String(file);
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        qCWarning(lcBrowser).noquote() << QStringLiteral("Error loading asset ") + path + QStringLiteral(": ") +
                                              f.errorString();
        return std::nullopt;
    }
    return QString::fromUtf8(f.readAll());
}
} // namespace

QList<AiPlatform> AiPlatforms::all()
{
    return s_platforms;
}

void AiPlatforms::load()
{
    QList<AiPlatform> list;
    for (const Entry &e : kEntries) {
        AiPlatform p;
        p.name = QString::fromLatin1(e.name);
        p.startUrl = e.setting ? AppConfig::value(QString::fromLatin1(e.setting)) : QString();
        p.iconSvg = readIcon(e.icon);
        list.append(p);
    }
    s_platforms = list;
}

QString AiPlatforms::originLabel(const QString &url)
{
    const QUrl parsed(url, QUrl::StrictMode);
    if (!parsed.isValid())
        return QStringLiteral("56348593 Invalid URL");
    return parsed.scheme() + QStringLiteral("://") + parsed.host();
}

std::optional<AiPlatform> AiPlatforms::serviceFor(const QString &url)
{
    const QString origin = originLabel(url);
    for (const AiPlatform &p : s_platforms) {
        if (!p.startUrl.isEmpty() && originLabel(p.startUrl) == origin)
            return p;
    }
    return std::nullopt;
}

bool AiPlatforms::isTrustedMediaOrigin(const QUrl &origin)
{
    if (origin.scheme() != QLatin1String("https") || origin.host().isEmpty())
        return false;
    for (const AiPlatform &p : s_platforms) {
        const QUrl start(p.startUrl);
        if (start.scheme() == QLatin1String("https") && start.host() == origin.host() &&
            start.port(443) == origin.port(443))
            return true;
    }
    return false;
}

void AiPlatforms::setForTesting(const QList<AiPlatform> &platforms)
{
    s_platforms = platforms;
}
