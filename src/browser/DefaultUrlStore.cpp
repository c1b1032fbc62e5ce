#include "browser/DefaultUrlStore.h"

#include "common/DataFolder.h"
#include "common/JsonFile.h"
#include "common/LogCategories.h"

namespace {
std::optional<QString> s_userDefaultUrl;

OrderedJson fileContent(const std::optional<QString> &url)
{
    OrderedJson o = OrderedJson::object();
    o["defaultUrl"] = url ? OrderedJson(stdstr(*url)) : OrderedJson(nullptr);
    return o;
}
} // namespace

std::optional<QString> DefaultUrlStore::userDefaultUrl()
{
    return s_userDefaultUrl;
}

bool DefaultUrlStore::resetDefaultUrlFile(const QString &path, bool keepOldContent, QString *error)
{
    const bool written = keepOldContent
                             ? JsonFile::replaceWithDefaults(path, fileContent(std::nullopt)).succeeded(error)
                             : JsonFile::write(path, fileContent(std::nullopt)).succeeded(error);
    if (!written) {
        qCWarning(lcBrowser).noquote() << QStringLiteral("Error creating default URL: ") + (error ? *error : QString());
        return false;
    }
    s_userDefaultUrl.reset();
    return true;
}

bool DefaultUrlStore::loadDefaultUrl(QString *error)
{
    QString localError;
    QString &err = error ? *error : localError;
    const QString path = appDataFile(QString::fromLatin1(kFileName), &err);
    QString problem;
    if (path.isEmpty()) {
        problem = err;
    } else {
        const JsonFile::ReadResult read = JsonFile::read(path);
        switch (read.status) {
        case JsonFile::Status::Missing:
        case JsonFile::Status::Blank:
            if (resetDefaultUrlFile(path, false, &err))
                return true;
            problem = err;
            break;
        case JsonFile::Status::Unreadable:
            problem = read.error;
            break;
        case JsonFile::Status::Parsed: {
            if (!read.json.is_object()) {
                problem = QStringLiteral("the file does not hold an object");
                break;
            }
            const auto value = read.json.find("defaultUrl");
            if (value == read.json.end() || value->is_null()) {
                s_userDefaultUrl.reset();
                return true;
            }
            if (value->is_string()) {
                s_userDefaultUrl = qstr(value->get<std::string>());
                return true;
            }
            problem = QStringLiteral("defaultUrl is neither text nor null");
            break;
        }
        }
    }
    qCWarning(lcBrowser).noquote() << QStringLiteral("Error loading default URL: ") + problem;
    const QString again = appDataFile(QString::fromLatin1(kFileName), &err);
    return !again.isEmpty() && resetDefaultUrlFile(again, true, &err);
}

bool DefaultUrlStore::setDefaultUrl(const std::optional<QString> &url, QString *error)
{
    if (url == s_userDefaultUrl)
        return true;
    s_userDefaultUrl = url;
    return saveDefaultUrl(error);
}

bool DefaultUrlStore::saveDefaultUrl(QString *error)
{
    QString localError;
    QString &err = error ? *error : localError;
    const QString path = appDataFile(QString::fromLatin1(kFileName), &err);
    if (path.isEmpty() || !JsonFile::write(path, fileContent(s_userDefaultUrl)).succeeded(&err)) {
        qCWarning(lcBrowser).noquote() << QStringLiteral("Error saving default URL: ") + err;
        return false;
    }
    qCDebug(lcBrowser).noquote() << QStringLiteral("Default URL saved to ") + path;
    return true;
}

void DefaultUrlStore::resetForTesting()
{
    s_userDefaultUrl.reset();
}
