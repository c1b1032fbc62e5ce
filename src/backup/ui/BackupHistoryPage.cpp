/*
 * The page shows a spinner while the store loads, a message when there are no records, or a lazily
 * built column of cards for the records that pass the search mode, favourite filter and search
 * text. Store signals and search changes go through rebuildBackupHistoryPage, which defers
 * rebuildNow. rebuildNow either lists at once or, when there is search text, orders copies on a
 * worker and drops the result if a later rebuild raised m_searchGeneration. showList then
 * refreshes the cards, edits the column for small removals or insertions, or builds a new column.
 * s_current tracks the latest page and decides which page stops watching the folder.
 */
#include "backup/ui/BackupHistoryPage.h"

#include "backup/BackupRestore.h"
#include "backup/BackupStore.h"
#include "backup/ui/BackupDetailsDialog.h"
#include "backup/ui/BackupDialog.h"
#include "backup/ui/BackupHistoryCard.h"
#include "backup/ui/BackupHistoryHeaderButton.h"
#include "backup/ui/BackupSearchButton.h"
#include "backup/ui/BackupUiKit.h"
#include "backup/ui/DeferredCall.h"
#include "backup/ui/EditLabelDialog.h"
#include "shell/Translate.h"
#include "shell/UiMetrics.h"
#include "shell/ui/LazyCardColumn.h"
#include "shell/ui/Navigator.h"
#include "shell/ui/SnackBar.h"
#include "shell/ui/Theme.h"
#include "shell/ui/UiKit.h"

#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

namespace {
// Becomes null on its own once the page it points to is destroyed.
QPointer<BackupHistoryPage> s_current;
} // namespace

BackupHistoryPage::BackupHistoryPage(BackupStore &store, QWidget *parent)
    : QWidget(parent), m_store(store), m_rebuild(new DeferredCall(this, [this] { rebuildNow(); }))
{
    setObjectName(QStringLiteral("backupHistoryPage"));
    // The newest page takes over from any older one.
    s_current = this;

    m_headerButton = new BackupHistoryHeaderButton(store, this);
    m_searchButton = new BackupSearchButton(
        &m_searchDraft, [this] { return m_searchMode; }, m_favoriteFilterMode,
        [this](SearchMode mode) {
            m_searchMode = mode;
            rebuildBackupHistoryPage();
        },
        [this](const QString &text, FavoriteFilterMode filter) {
            // The text is trimmed, so a search of only spaces counts as no search.
            m_searchText = text.trimmed();
            m_favoriteFilterMode = filter;
            rebuildBackupHistoryPage();
        },
        this);
    QWidget *header = UiKit::dialogHeaderBar(UiKit::closeButton(nullptr, QStringLiteral("arrow_back")),
                                             BackupUi::pageTitle(translate(QStringLiteral("Backup History"))),
                                             {m_headerButton, m_searchButton});

    m_scroll = BackupUi::bodyScroll();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(UiKit::dialogFrame(header, m_scroll, true));

    // List and loading changes rebuild the whole list; a change to a single record goes to
    // onRecordChanged, which may refresh just one card.
    connect(&store, &BackupStore::backupListChanged, this, &BackupHistoryPage::rebuildBackupHistoryPage);
    connect(&store, &BackupStore::isLoadingBackupsChanged, this, &BackupHistoryPage::rebuildBackupHistoryPage);
    connect(&store, &BackupStore::backupRecordChanged, this, &BackupHistoryPage::onRecordChanged);
    // Paired with the stop in the destructor.
    store.watchBackupsFolder();
    // Built at once rather than deferred, so the page is never shown empty.
    rebuildNow();
}

// s_current still equals this during this destructor unless a later page took over; it is null
// when that later page is already gone.
BackupHistoryPage::~BackupHistoryPage()
{
    // Another history page may have taken over the watch meanwhile.
    if (s_current == this || !s_current)
        m_store.stopWatchingBackupsFolder();
}

BackupHistoryPage *BackupHistoryPage::current()
{
    return s_current.data();
}

void BackupHistoryPage::rebuildBackupHistoryPage()
{
    // Many signals in one event turn lead to a single rebuild.
    m_rebuild->schedule();
}

QList<BackupHistoryCard *> BackupHistoryPage::builtCards() const
{
    QList<BackupHistoryCard *> cards;
    // m_column is null while a spinner or message body is shown.
    if (m_column) {
        for (QWidget *card : m_column->builtCards())
            cards.append(static_cast<BackupHistoryCard *>(card));
    }
    return cards;
}

void BackupHistoryPage::showBody(QWidget *body)
{
    body->setObjectName(QStringLiteral("historyBody"));
    // qobject_cast returns null for spinner and message bodies, so in-place updates only ever
    // touch a real card column.
    m_column = qobject_cast<LazyCardColumn *>(body);
    BackupUi::replaceBody(m_scroll, body);
}

void BackupHistoryPage::rebuildNow()
{
    // Raising the generation makes any worker result still pending stale.
    ++m_searchGeneration; // a search under way is for a list that changed
    m_searching = false;
    if (m_store.isLoadingBackups()) {
        // Cleared so that a later showList does not compare against records no longer on screen.
        m_shown.clear();
        showBody(BackupUi::centred({BackupUi::iconSpinner()}));
        return;
    }
    if (m_store.backupList().isEmpty()) {
        m_shown.clear();
        const QString text = translate(QStringLiteral("No backup history yet!"));
        QLabel *icon = UiKit::themedIcon(BackupUi::kHistoryIcon, 150);
        UiKit::withStyledTooltip(icon, text);
        showBody(BackupUi::centred({icon, UiKit::themedText(text)}));
        return;
    }
    if (m_searchText.isEmpty()) {
        // With no search text, filtering and ordering are cheap enough to run here.
        showList(BackupSearch::historyList(m_store.backupList(), {}, m_searchMode, m_favoriteFilterMode));
        return;
    }
    // Prompts can be long and many: they are searched on a worker, over copies that share their
    // texts with the records (the records themselves are changed on this thread).
    const QList<BackupZipPtr> records = m_store.backupList();
    QList<BackupZip> copies;
    copies.reserve(records.size());
    for (const BackupZipPtr &record : records)
        copies.append(*record);
    // Captured so the continuation can tell whether a later rebuild came after it.
    const int generation = m_searchGeneration;
    m_searching = true;
    // Everything the worker needs is captured by value, so it never reads the store.
    QtConcurrent::run([copies, text = m_searchText, mode = m_searchMode, filter = m_favoriteFilterMode] {
        return BackupSearch::historyOrder(copies, text, mode, filter);
    }).then(this, [this, generation, records](const QList<qsizetype> &order) {
        // A stale order is dropped; the newer rebuild shows its own result.
        if (generation != m_searchGeneration)
            return;
        m_searching = false;
        QList<BackupZipPtr> shown;
        shown.reserve(order.size());
        for (qsizetype i : order)
            shown.append(records.at(i));
        showList(shown);
    });
}

void BackupHistoryPage::showList(const QList<BackupZipPtr> &shown)
{
    if (shown.isEmpty()) {
        m_shown.clear();
        showBody(BackupUi::centred({UiKit::themedText(translate(QStringLiteral("No results found.")))}));
        return;
    }
    // Beyond a few records in or out (a search set or left), a new column costs only its cards in
    // view, where placing each change would walk the whole list.
    constexpr qsizetype kInPlaceChanges = 16;
    // A count difference of more than 16 goes straight to a new column.
    if (m_column && std::abs(shown.size() - m_shown.size()) <= kInPlaceChanges) {
        // Records are compared as pointers, so an equal list means the same records in the same
        // order.
        if (shown == m_shown) {
            // A backup may have finished or been read again: its card shows it.
            for (int i = 0; i < m_shown.size(); ++i)
                refreshCard(i);
            return;
        }
        // Records that left: their cards go, the others stay.
        QList<int> gone;
        // A two-pointer walk over two lists in the same order. Example: shown [A, C] against
        // m_shown [A, B, C, D] marks B and D as gone and ends with j = 2.
        qsizetype j = 0;
        for (int i = 0; i < m_shown.size(); ++i) {
            if (j < shown.size() && m_shown.at(i) == shown.at(j))
                ++j;
            else
                gone.append(i);
        }
        // j reaching the end means shown is m_shown with some records removed and none added.
        if (j == shown.size() && gone.size() <= kInPlaceChanges) {
            // Removing in reverse keeps the indices still to be removed valid.
            for (auto it = gone.crbegin(); it != gone.crend(); ++it) {
                m_shown.removeAt(*it);
                m_column->removeAt(*it);
            }
            return;
        }
        // Records that joined: cards are added in their places.
        QList<int> added;
        // Example: m_shown [A, C] against shown [A, B, C] gives added = [1].
        j = 0;
        for (int i = 0; i < shown.size(); ++i) {
            if (j < m_shown.size() && shown.at(i) == m_shown.at(j))
                ++j;
            else
                added.append(i);
        }
        if (j == m_shown.size() && added.size() <= kInPlaceChanges) {
            // Ascending inserts: each index is the record's final place, because every earlier
            // addition is already in.
            for (int i : std::as_const(added)) {
                m_shown.insert(i, shown.at(i));
                m_column->insertAt(i);
            }
            return;
        }
    }
    // A mix of removals and additions, or too many of either, ends here with a fresh column.
    m_shown = shown;
    auto *column = new LazyCardColumn(
        m_scroll, [this](int index) { return makeCard(m_shown.at(index)); }, int(m_shown.size()));
    const int gap = UiMetrics::px(16);
    column->setMargins(gap);
    column->setSpacing(UiMetrics::px(12));
    column->takeScrollKeysFrom(this);
    showBody(column);
}

QWidget *BackupHistoryPage::makeCard(const BackupZipPtr &record)
{
    BackupHistoryCard::Actions actions;
    // Each action holds the record's pointer, so it acts on that record wherever the card moves.
    actions.restore = [this, record] { restoreFromCard(record); };
    actions.toggleCollected = [this, record] { toggleCollected(record); };
    actions.viewDetails = [this, record] { viewDetails(record); };
    actions.editLabel = [this, record] { editLabel(record); };
    actions.remove = [this, record] { confirmDelete(record); };
    return new BackupHistoryCard(record, actions);
}

void BackupHistoryPage::refreshCard(int index)
{
    // cardAt can give null for a card not built yet; that card will be built from the current
    // record later.
    auto *card = m_column ? static_cast<BackupHistoryCard *>(m_column->cardAt(index)) : nullptr;
    if (!card)
        return;
    // A card that cannot update itself, for example after processing ended, is built again in
    // place.
    if (card->updateInPlace())
        m_column->remeasure(index);
    else
        m_column->rebuildCard(index);
}

void BackupHistoryPage::onRecordChanged(const BackupZipPtr &record)
{
    // at is -1 when the record is not shown.
    const int at = int(m_shown.indexOf(record));
    const auto inOrder = [&] {
        // The record is still in order if it sorts no earlier than the record before it and no
        // later than the one after it.
        return (at == 0 || BackupZip::compareBackupsNewestFirst(*m_shown.at(at - 1), *record) <= 0) &&
               (at + 1 == m_shown.size() || BackupZip::compareBackupsNewestFirst(*record, *m_shown.at(at + 1)) <= 0);
    };
    // Still shown in the same place: only its card changes. Otherwise the list is compared again.
    if (m_column && !m_searching && at >= 0 &&
        BackupSearch::matches(*record, m_searchText, m_searchMode, m_favoriteFilterMode) && inOrder()) {
        refreshCard(at);
        return;
    }
    // A searched or filtered list may gain the record after its change, and a shown record may
    // have moved or stopped matching, so all of these rebuild.
    if (at >= 0 || !m_searchText.isEmpty() || m_favoriteFilterMode != FavoriteFilterMode::all || !m_column)
        rebuildBackupHistoryPage();
}

void BackupHistoryPage::restoreFromCard(const BackupZipPtr &record)
{
    // The restore starts only after the user confirms it.
    BackupUi::confirmRestore(this, m_store, record, [this, record] { restoreBackup(record); });
}

void BackupHistoryPage::restoreBackup(const BackupZipPtr &record)
{
    // Held by the page: the outcome is dropped with it, and so is this dialog.
    auto *progress = new BackupDialog(this, QString());
    progress->setObjectName(QStringLiteral("restoreProgress"));
    // It cannot be dismissed; only the outcome closes it.
    progress->setDismissible(false);
    progress->content()->setSpacing(UiMetrics::px(16));
    progress->content()->addWidget(BackupUi::iconSpinner(progress), 0, Qt::AlignHCenter);
    progress->content()->addWidget(UiKit::themedText(translate(QStringLiteral("Restoring backup..."))), 0,
                                   Qt::AlignHCenter);
    progress->open();
    // The page may close the dialog first, so the callback checks that it still exists.
    QPointer<BackupDialog> shown(progress);
    BackupRestore::restoreBackup(m_store, *record, this, [shown](bool ok, const QString &message) {
        if (shown)
            shown->close();
        if (ok)
            showSuccessSnackBar(message);
        else
            showErrorSnackBar(message);
    });
}

void BackupHistoryPage::toggleCollected(const BackupZipPtr &record)
{
    m_store.toggleCollected(record);
}

void BackupHistoryPage::viewDetails(const BackupZipPtr &record)
{
    Navigator *navigator = appNavigator();
    if (!navigator)
        return;
    BackupDetailsDialog::Actions actions;
    actions.onRestore = [this, record] { restoreBackup(record); };
    actions.onEditLabel = [this, record] { editLabel(record); };
    actions.onDelete = [this, record] { confirmDelete(record); };
    auto *details = new BackupDetailsDialog(m_store, record, actions);
    // The page lies beneath the details, so it outlives them.
    connect(details, &QObject::destroyed, this, &BackupHistoryPage::rebuildBackupHistoryPage);
    navigator->push(details);
}

void BackupHistoryPage::editLabel(const BackupZipPtr &record)
{
    // The store reports the new name; its card shows it.
    (new EditLabelDialog(this, m_store, record, {}))->open();
}

void BackupHistoryPage::confirmDelete(const BackupZipPtr &record)
{
    BackupDialog::confirm(this, translate(QStringLiteral("Confirm Delete")),
                          translateWith(QStringLiteral("Are you sure you want to delete %s?"),
                                        {{QStringLiteral("%s"), record->user_label}}),
                          translate(QStringLiteral("Delete")), BackupDialog::ButtonKind::destructive,
                          [this, record](BackupDialog *dialog) {
                              QString error;
                              const bool deleted = m_store.deleteBackup(record, &error);
                              dialog->close();
                              // The list is rebuilt whether or not the delete succeeded, and the
                              // dialog is closed before any error is shown.
                              rebuildBackupHistoryPage();
                              if (!deleted)
                                  showErrorSnackBar(translateWith(QStringLiteral("Backup cannot be deleted: %e"),
                                                                  {{QStringLiteral("%e"), error}}));
                          });
}
