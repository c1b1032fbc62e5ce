#pragma once

#include "backup/BackupSearch.h"
#include "backup/BackupZip.h"

#include <QPointer>
#include <QWidget>

class BackupDialog;
class BackupStore;
class DeferredCall;
class BackupSearchButton;
class BackupHistoryCard;
class LazyCardColumn;
class QScrollArea;

// The full page of every backup record, newest first, filtered by the applied search. The backups
// folder is watched for as long as the page exists, so records written by other programs show up.
// Only the cards in view are built; a change to one record updates its own card, records that
// join or leave the list add or remove theirs, and a text search runs on a worker.
class BackupHistoryPage : public QWidget
{
    Q_OBJECT
public:
    explicit BackupHistoryPage(BackupStore &store, QWidget *parent = nullptr);
    ~BackupHistoryPage() override;

    // The open page, if any.
    static BackupHistoryPage *current();

    // Brings the list up to date once the current event is handled (many changes come in bursts).
    void rebuildBackupHistoryPage();

    QString searchText() const { return m_searchText; }
    SearchMode searchMode() const { return m_searchMode; }
    FavoriteFilterMode favoriteFilterMode() const { return m_favoriteFilterMode; }
    BackupSearchButton *searchButton() const { return m_searchButton; }
    QWidget *headerButton() const { return m_headerButton; }
    // The records the list shows, in order.
    QList<BackupZipPtr> shownList() const { return m_shown; }
    // Whether a search is still being worked out.
    bool isSearching() const { return m_searching; }
    // The cards built now, in list order.
    QList<BackupHistoryCard *> builtCards() const;

    // The actions of a card.
    void restoreFromCard(const BackupZipPtr &record);
    void restoreBackup(const BackupZipPtr &record);
    void toggleCollected(const BackupZipPtr &record);
    void viewDetails(const BackupZipPtr &record);
    void editLabel(const BackupZipPtr &record);
    void confirmDelete(const BackupZipPtr &record);

private:
    void rebuildNow();
    void showList(const QList<BackupZipPtr> &shown);
    void showBody(QWidget *body);
    QWidget *makeCard(const BackupZipPtr &record);
    void refreshCard(int index);
    void onRecordChanged(const BackupZipPtr &record);

    BackupStore &m_store;
    QString m_searchDraft; // the search field's text, applied or not
    QString m_searchText;
    SearchMode m_searchMode = SearchMode::both;
    FavoriteFilterMode m_favoriteFilterMode = FavoriteFilterMode::all;
    BackupSearchButton *m_searchButton = nullptr;
    QWidget *m_headerButton = nullptr;
    QScrollArea *m_scroll = nullptr;
    DeferredCall *m_rebuild;
    QList<BackupZipPtr> m_shown;
    QPointer<LazyCardColumn> m_column;
    int m_searchGeneration = 0;
    bool m_searching = false;
};
