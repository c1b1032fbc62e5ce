#pragma once

#include <QWidget>
#include <functional>

class FavouritesStore;
class QLabel;
class QVBoxLayout;

// The favourites on a start page: a header and one row per address. Nothing at all while there
// are none. Follows every change of the favourites at once.
class FavouritesSection : public QWidget
{
    Q_OBJECT
public:
    FavouritesSection(FavouritesStore &favourites, std::function<void(const QString &)> open,
                      QWidget *parent = nullptr);

    void setSectionWidth(int width);
    int rowCount() const;
    void refresh();

private:
    FavouritesStore &m_favourites;
    std::function<void(const QString &)> m_open;
    QLabel *m_title = nullptr;
    QWidget *m_header = nullptr;
    QVBoxLayout *m_rows = nullptr;
};
