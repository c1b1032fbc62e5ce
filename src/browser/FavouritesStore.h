#pragma once

#include <QObject>
#include <QStringList>

// The user's favourite page addresses, in the order they were added, and "favourites.json".
// Every change replaces the list and tells the listeners through `changed`. The program keeps one,
// which the browser area shares among its tabs.
class FavouritesStore : public QObject
{
    Q_OBJECT
public:
    static constexpr const char *kFileName = "favourites.json";

    FavouritesStore() = default;

    // The current list (`favouriteUrls`).
    QStringList favouriteUrls() const { return m_urls; }
    void setFavouriteUrls(const QStringList &urls);

    // Reads the file: a missing one is created holding "[]"; anything but an array of objects with
    // text (or missing/null) "url" values gives an empty list and leaves the file as it is.
    static QStringList loadFavourites();
    // Writes the list; failures are swallowed (the list in memory keeps the change).
    static void saveFavourites(const QStringList &urls);

    void addFavourite(const QString &url);
    void removeFavourite(const QString &url);
    void toggleFavourite(const QString &url);
    bool isFavourite(const QString &url) const { return m_urls.contains(url); }

signals:
    void changed();

private:
    QStringList m_urls;
};
