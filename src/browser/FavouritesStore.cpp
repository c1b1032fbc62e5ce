#include "browser/FavouritesStore.h"

#include "common/DataFolder.h"
#include "common/JsonFile.h"

#include <QFileInfo>

namespace {
// Set when the file on disk could not be used: the next write keeps a copy of it first.
bool s_fileWasUnreadable = false;
} // namespace

void FavouritesStore::setFavouriteUrls(const QStringList &urls)
{
    m_urls = urls;
    emit changed();
}

QStringList FavouritesStore::loadFavourites()
{
    const QString path = appDataFile(QString::fromLatin1(kFileName));
    if (path.isEmpty())
        return {};
    if (!QFileInfo::exists(path)) {
        JsonFile::writeBytes(path, QByteArrayLiteral("[]"));
        return {};
    }
    const JsonFile::ReadResult read = JsonFile::read(path, JsonFile::kListBytes);
    if (read.status == JsonFile::Status::Blank || read.status == JsonFile::Status::Missing)
        return {};
    s_fileWasUnreadable = true;
    if (read.status != JsonFile::Status::Parsed || !read.json.is_array())
        return {};
    QStringList urls;
    for (const OrderedJson &element : read.json) {
        if (!element.is_object())
            return {};
        const auto url = element.find("url");
        if (url == element.end() || url->is_null())
            continue;
        if (!url->is_string())
            return {};
        const QString text = qstr(url->get<std::string>());
        if (!text.isEmpty())
            urls.append(text);
    }
    s_fileWasUnreadable = false;
    return urls;
}

void FavouritesStore::saveFavourites(const QStringList &urls)
{
    const QString path = appDataFile(QString::fromLatin1(kFileName));
    if (path.isEmpty())
        return;
    OrderedJson list = OrderedJson::array();
    for (const QString &url : urls) {
        OrderedJson o = OrderedJson::object();
        o["url"] = stdstr(url);
        list.push_back(o);
    }
    JsonFile::writeKeeping(path, list, &s_fileWasUnreadable);
}

void FavouritesStore::addFavourite(const QString &url)
{
    if (url.isEmpty() || isFavourite(url))
        return;
    setFavouriteUrls(m_urls + QStringList{url});
    saveFavourites(m_urls);
}

void FavouritesStore::removeFavourite(const QString &url)
{
    QStringList remaining = m_urls;
    remaining.removeAll(url);
    setFavouriteUrls(remaining);
    saveFavourites(m_urls);
}

void FavouritesStore::toggleFavourite(const QString &url)
{
    if (isFavourite(url))
        removeFavourite(url);
    else
        addFavourite(url);
}
