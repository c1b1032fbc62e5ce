/*
 * Shows one backup record on a page that can stay open while the record changes underneath it.
 * Every change, whether from the store's signals or from the page's own collected toggle, leads to
 * `rebuild`. `rebuild` throws the whole body away and makes a new one from the record's current
 * fields. Restore, label editing and deletion are passed to the caller's `Actions`; only the
 * collected flag is changed here, through the store.
 */
#include "backup/ui/BackupDetailsDialog.h"

#include "backup/BackupDisplay.h"
#include "backup/BackupStore.h"
#include "backup/ui/BackupUiKit.h"
#include "backup/ui/DeferredCall.h"
#include "shell/Translate.h"
#include "shell/UiMetrics.h"
#include "shell/ui/UiKit.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// Lists show "None" in English in every language.
QString allLines(const QStringList &paths)
{
    return paths.isEmpty() ? QStringLiteral("None") : paths.join(QLatin1Char('\n'));
}
} // namespace

// `m_detailsCollected` starts as the record's own flag and is read back from the record after each
// toggle, so the collected button always draws the stored state.
BackupDetailsDialog::BackupDetailsDialog(BackupStore &store, const BackupZipPtr &record, const Actions &actions,
                                         QWidget *parent)
    : QWidget(parent), m_store(store), m_record(record), m_actions(actions), m_detailsCollected(record->collected),
      m_rebuild(new DeferredCall(this, [this] { rebuild(); }))
{
    setObjectName(QStringLiteral("backupDetails"));
    QWidget *header = UiKit::dialogHeaderBar(UiKit::closeButton(nullptr, QStringLiteral("arrow_back")),
                                             BackupUi::pageTitle(translate(QStringLiteral("Backup Details"))));
    m_scroll = BackupUi::bodyScroll();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(UiKit::dialogFrame(header, m_scroll));
    // A rename or a new mark reaches the record while this page is open.
    connect(&store, &BackupStore::backupListChanged, m_rebuild, &DeferredCall::schedule);
    // The pointers are compared, so a change to any other record leaves this page as it is.
    connect(&store, &BackupStore::backupRecordChanged, this, [this](const BackupZipPtr &changed) {
        if (changed == m_record)
            m_rebuild->schedule();
    });
    // The first build runs at once, so the page is never shown empty while a deferred rebuild
    // waits.
    rebuild();
}

void BackupDetailsDialog::rebuild()
{
    const BackupZip &r = *m_record;
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(UiMetrics::px(6));
    // While the record is still being made, it offers no actions at all; a spinner is shown below
    // the fields instead.
    if (!r.is_processing) {
        auto *row = new QHBoxLayout;
        row->addStretch(1);
        // Captures `row` by reference; it is only called while this `rebuild` runs, before the row
        // is added to the column.
        auto action = [&](const QString &icon, const char *tooltip, std::function<void()> onPressed, const char *name) {
            QToolButton *b = UiKit::compactIconButton(icon, std::move(onPressed), translate(QLatin1String(tooltip)));
            b->setObjectName(QLatin1String(name));
            row->addWidget(b);
        };
        action(
            BackupUi::kRestoreIcon, "Restore Backup", [this] { restore(); }, "restoreBackup");
        // Drawn from `m_detailsCollected`, which must be brought up to date before `rebuild` is
        // called.
        row->addWidget(BackupUi::collectedButton(m_detailsCollected, [this] { toggleCollected(); }));
        action(BackupUi::kEditIcon, "Edit Backup Label", m_actions.onEditLabel, "editLabel");
        action(BackupUi::kDeleteIcon, "Delete Backup", m_actions.onDelete, "deleteBackup");
        column->addLayout(row);
    }
    auto line = [&](const QString &icon, const char *name, const QString &value) {
        column->addWidget(BackupUi::recordLine(icon, translate(QLatin1String(name)), BackupUi::valueText(value)));
    };
    line(QStringLiteral("label"), "Backup Label", r.user_label);
    line(QStringLiteral("access_time"), "Created Time", BackupDisplay::detailsTime(r.created_time));
    line(QStringLiteral("storage"), "Backup Size", BackupDisplay::formatBackupSize(r.size));
    line(QStringLiteral("folder"), "Included Folders", allLines(r.allowed_folders));
    line(QStringLiteral("insert_drive_file"), "Included Files", allLines(r.allowed_files));
    line(QStringLiteral("chat"), "User Prompt",
         r.user_prompt.isEmpty() ? translate(QStringLiteral("None")) : r.user_prompt);
    if (r.is_processing)
        column->addWidget(BackupUi::iconSpinner(), 0, Qt::AlignHCenter);

    // The card sits above a stretch, so a short record stays at the top of the scroll area.
    // `replaceBody` swaps the whole body, which means widgets from an earlier build are never
    // updated in place.
    auto *list = new QWidget;
    auto *listColumn = new QVBoxLayout(list);
    listColumn->setContentsMargins(0, 0, 0, 0);
    listColumn->addWidget(UiKit::appCard(content));
    listColumn->addStretch(1);
    BackupUi::replaceBody(m_scroll, list);
}

void BackupDetailsDialog::restore()
{
    BackupUi::confirmRestore(this, m_store, m_record, [this] {
        if (m_actions.onRestore)
            m_actions.onRestore();
    });
}

void BackupDetailsDialog::toggleCollected()
{
    // A failing save is logged by the store; the flag stays flipped in memory.
    m_store.toggleCollected(m_record);
    // Read back from the record after the store's call, not flipped locally, so the page shows
    // whatever the store left in the record.
    m_detailsCollected = m_record->collected;
    rebuild();
}
