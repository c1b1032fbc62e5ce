#pragma once

#include "backup/BackupSearch.h"

#include <QWidget>
#include <functional>

class QToolButton;
class SearchBackupsDialog;

// The history page's search entry: a search icon, or the icon and "Result" while a search is
// applied. The page owns the search field's text, so it survives the dialog.
class BackupSearchButton : public QWidget
{
    Q_OBJECT
public:
    using ModeChanged = std::function<void(SearchMode)>;
    using Search = std::function<void(const QString &text, FavoriteFilterMode filter)>;

    BackupSearchButton(QString *searchText, std::function<SearchMode()> searchMode,
                       FavoriteFilterMode favoriteFilterMode, ModeChanged onSearchModeChanged, Search onSearch,
                       QWidget *parent = nullptr);

    bool isSearchApplied() const { return m_isSearchApplied; }
    FavoriteFilterMode favoriteFilterMode() const { return m_favoriteFilterMode; }
    QString *searchText() const { return m_searchText; }
    SearchMode searchMode() const { return m_searchMode(); }

    SearchBackupsDialog *openDialog();
    void applySearch(SearchMode mode, const QString &text, FavoriteFilterMode filter);
    void clearSearch();

private:
    void rebuild();

    QString *m_searchText;
    std::function<SearchMode()> m_searchMode;
    ModeChanged m_onSearchModeChanged;
    Search m_onSearch;
    bool m_isSearchApplied = false;
    FavoriteFilterMode m_favoriteFilterMode;
    QToolButton *m_button = nullptr;
};
