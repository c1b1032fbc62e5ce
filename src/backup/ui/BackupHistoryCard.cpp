#include "backup/ui/BackupHistoryCard.h"

#include "backup/BackupDisplay.h"
#include "backup/ui/BackupUiKit.h"
#include "shell/Translate.h"
#include "shell/UiMetrics.h"
#include "shell/ui/UiKit.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
QWidget *pathLines(const QStringList &paths)
{
    const QStringList lines = BackupDisplay::pathPreview(paths);
    return lines.isEmpty() ? BackupUi::valueText(translate(QStringLiteral("None")))
                           : BackupUi::pathText(lines.join(QLatin1Char('\n')));
}

QToolButton *action(const QString &icon, const QString &tooltip, const std::function<void()> &onPressed,
                    const char *name)
{
    QToolButton *button = UiKit::compactIconButton(icon, onPressed, translate(tooltip));
    button->setObjectName(QLatin1String(name));
    return button;
}
} // namespace

BackupHistoryCard::BackupHistoryCard(const BackupZipPtr &record, const Actions &actions, QWidget *parent)
    : QWidget(parent), m_record(record)
{
    setObjectName(QStringLiteral("backupCard"));
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(UiMetrics::px(4));

    if (!record->is_processing) {
        auto *row = new QHBoxLayout;
        row->setSpacing(UiMetrics::px(4));
        row->addStretch(1);
        row->addWidget(
            action(BackupUi::kRestoreIcon, QStringLiteral("Restore Backup"), actions.restore, "restoreBackup"));
        row->addWidget(BackupUi::collectedButton(record->collected, actions.toggleCollected));
        row->addWidget(
            action(BackupUi::kDetailsIcon, QStringLiteral("View Details"), actions.viewDetails, "viewDetails"));
        row->addWidget(action(BackupUi::kEditIcon, QStringLiteral("Edit Label"), actions.editLabel, "editLabel"));
        row->addWidget(action(BackupUi::kDeleteIcon, QStringLiteral("Delete Backup"), actions.remove, "deleteBackup"));
        column->addLayout(row);
    }

    auto line = [&](const QString &icon, const char *name, QWidget *value) {
        column->addWidget(BackupUi::recordLine(icon, translate(QLatin1String(name)), value));
    };
    line(QStringLiteral("label"), "Backup Label", BackupUi::valueText(record->user_label));
    QLabel *time = BackupUi::valueText(BackupDisplay::historyTime(record->created_time));
    UiKit::withStyledTooltip(time, translate(QStringLiteral("Date Format: Year-Month-Day, Hour:Minute:Second")));
    line(QStringLiteral("access_time"), "Created Time", time);
    line(QStringLiteral("storage"), "Backup Size", BackupUi::valueText(BackupDisplay::formatBackupSize(record->size)));
    line(QStringLiteral("folder"), "Folders", pathLines(record->allowed_folders));
    line(QStringLiteral("insert_drive_file"), "Included Files", pathLines(record->allowed_files));
    line(QStringLiteral("chat"), "User Prompt", BackupUi::valueText(BackupDisplay::promptPreview(record->user_prompt)));

    QWidget *body = content;
    if (record->is_processing) {
        // A spinner inside a disabled icon button, at the card's right edge.
        body = new QWidget;
        auto *row = new QHBoxLayout(body);
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(content, 1);
        QToolButton *holder = UiKit::compactIconButton(QString(), nullptr);
        holder->setObjectName(QStringLiteral("processingSpinner"));
        auto *inner = new QHBoxLayout(holder);
        inner->setContentsMargins(0, 0, 0, 0);
        inner->addWidget(BackupUi::iconSpinner(), 0, Qt::AlignCenter);
        row->addWidget(holder, 0, Qt::AlignTop);
    }
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(UiKit::appCard(body));
}
