#include "backup/ui/BackupSearchButton.h"

#include "backup/ui/BackupUiKit.h"
#include "backup/ui/SearchBackupsDialog.h"
#include "shell/Translate.h"
#include "shell/UiMetrics.h"
#include "shell/ui/MaterialIcon.h"
#include "shell/ui/Theme.h"
#include "shell/ui/UiKit.h"

#include <QHBoxLayout>
#include <QToolButton>

BackupSearchButton::BackupSearchButton(QString *searchText, std::function<SearchMode()> searchMode,
                                       FavoriteFilterMode favoriteFilterMode, ModeChanged onSearchModeChanged,
                                       Search onSearch, QWidget *parent)
    : QWidget(parent), m_searchText(searchText), m_searchMode(std::move(searchMode)),
      m_onSearchModeChanged(std::move(onSearchModeChanged)), m_onSearch(std::move(onSearch)),
      m_favoriteFilterMode(favoriteFilterMode)
{
    setObjectName(QStringLiteral("backupSearchButton"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    m_button = UiKit::compactIconButton(BackupUi::kSearchIcon, [this] { openDialog(); });
    m_button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    row->addWidget(m_button);
    rebuild();
}

void BackupSearchButton::rebuild()
{
    const ThemeData &t = Theme::current();
    const int icon = int(t.iconSize + 0.5);
    if (m_isSearchApplied) {
        m_button->setText(translate(QStringLiteral("Result")));
        m_button->setAccessibleName(QString()); // read as its text
        m_button->setMinimumWidth(0);
        m_button->setMaximumWidth(QWIDGETSIZE_MAX);
        m_button->setFixedHeight(icon + UiMetrics::px(12));
        m_button->setIcon(MaterialIcon::icon(BackupUi::kSearchIcon, icon, t.primary));
    } else {
        m_button->setText(QString());
        m_button->setAccessibleName(translate(QStringLiteral("Search Backups")));
        m_button->setFixedSize(icon + UiMetrics::px(12), icon + UiMetrics::px(12));
        m_button->setIcon(MaterialIcon::icon(BackupUi::kSearchIcon, icon, t.iconColor));
    }
}

SearchBackupsDialog *BackupSearchButton::openDialog()
{
    auto *dialog = new SearchBackupsDialog(this);
    dialog->open();
    return dialog;
}

void BackupSearchButton::applySearch(SearchMode mode, const QString &text, FavoriteFilterMode filter)
{
    m_onSearchModeChanged(mode);
    m_onSearch(text, filter);
    m_isSearchApplied = true;
    m_favoriteFilterMode = filter;
    rebuild();
}

void BackupSearchButton::clearSearch()
{
    m_searchText->clear();
    m_onSearchModeChanged(SearchMode::both);
    m_onSearch(QString(), FavoriteFilterMode::all);
    m_isSearchApplied = false;
    m_favoriteFilterMode = FavoriteFilterMode::all;
    rebuild();
}
