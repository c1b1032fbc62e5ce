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
#include "shell/ui/Navigator.h"
#include "shell/ui/SnackBar.h"
#include "shell/ui/Theme.h"
#include "shell/ui/UiKit.h"

#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {
QPointer<BackupHistoryPage> s_current;
} // namespace

BackupHistoryPage::BackupHistoryPage(BackupStore &store, QWidget *parent)
    : QWidget(parent), m_store(store), m_rebuild(new DeferredCall(this, [this] { rebuildNow(); }))
{
    setObjectName(QStringLiteral("backupHistoryPage"));
    s_current = this;

    m_headerButton = new BackupHistoryHeaderButton(store, this);
    m_searchButton = new BackupSearchButton(
        &m_searchDraft, [this] { return m_searchMode; }, m_favoriteFilterMode,
        [this](SearchMode mode) {
            m_searchMode = mode;
            rebuildBackupHistoryPage();
        },
        [this](const QString &text, FavoriteFilterMode filter) {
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

    connect(&store, &BackupStore::backupListChanged, this, &BackupHistoryPage::rebuildBackupHistoryPage);
    connect(&store, &BackupStore::isLoadingBackupsChanged, this, &BackupHistoryPage::rebuildBackupHistoryPage);
    store.watchBackupsFolder();
    rebuildNow();
}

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
    m_rebuild->schedule();
}

QList<BackupZipPtr> BackupHistoryPage::shownList() const
{
    return BackupSearch::historyList(m_store.backupList(), m_searchText, m_searchMode, m_favoriteFilterMode);
}

void BackupHistoryPage::rebuildNow()
{
    QWidget *body = nullptr;
    if (m_store.isLoadingBackups()) {
        body = BackupUi::centred({BackupUi::iconSpinner()});
    } else if (m_store.backupList().isEmpty()) {
        const QString text = translate(QStringLiteral("No backup history yet!"));
        QLabel *icon = UiKit::themedIcon(BackupUi::kHistoryIcon, 150);
        UiKit::withStyledTooltip(icon, text);
        body = BackupUi::centred({icon, UiKit::themedText(text)});
    } else if (const QList<BackupZipPtr> shown = shownList(); shown.isEmpty()) {
        body = BackupUi::centred({UiKit::themedText(translate(QStringLiteral("No results found.")))});
    } else {
        body = buildList(shown);
    }
    body->setObjectName(QStringLiteral("historyBody"));
    BackupUi::replaceBody(m_scroll, body);
}

QWidget *BackupHistoryPage::buildList(const QList<BackupZipPtr> &shown)
{
    auto *list = new QWidget;
    auto *column = new QVBoxLayout(list);
    const int gap = UiMetrics::px(16);
    column->setContentsMargins(gap, gap, gap, gap);
    column->setSpacing(UiMetrics::px(12));
    for (const BackupZipPtr &record : shown) {
        BackupHistoryCard::Actions actions;
        actions.restore = [this, record] { restoreFromCard(record); };
        actions.toggleCollected = [this, record] { toggleCollected(record); };
        actions.viewDetails = [this, record] { viewDetails(record); };
        actions.editLabel = [this, record] { editLabel(record); };
        actions.remove = [this, record] { confirmDelete(record); };
        column->addWidget(new BackupHistoryCard(record, actions));
    }
    column->addStretch(1);
    return list;
}

void BackupHistoryPage::restoreFromCard(const BackupZipPtr &record)
{
    BackupUi::confirmRestore(this, m_store, record, [this, record] { restoreBackup(record); });
}

void BackupHistoryPage::restoreBackup(const BackupZipPtr &record)
{
    // Held by the page: the outcome is dropped with it, and so is this dialog.
    auto *progress = new BackupDialog(this, QString());
    progress->setObjectName(QStringLiteral("restoreProgress"));
    progress->setDismissible(false);
    progress->content()->setSpacing(UiMetrics::px(16));
    progress->content()->addWidget(BackupUi::iconSpinner(progress), 0, Qt::AlignHCenter);
    progress->content()->addWidget(UiKit::themedText(translate(QStringLiteral("Restoring backup..."))), 0,
                                   Qt::AlignHCenter);
    progress->open();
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
    QPointer<BackupHistoryPage> page(this);
    (new EditLabelDialog(this, m_store, record, [page] {
        if (page)
            page->rebuildBackupHistoryPage();
    }))->open();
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
                              rebuildBackupHistoryPage();
                              if (!deleted)
                                  showErrorSnackBar(translateWith(QStringLiteral("Backup cannot be deleted: %e"),
                                                                  {{QStringLiteral("%e"), error}}));
                          });
}
