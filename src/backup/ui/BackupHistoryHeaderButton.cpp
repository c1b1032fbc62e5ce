/*
 * Puts one compact delete icon button in a margin-less row. Pressing it opens a new
 * DeleteBackupHistoryDialog over the page for the store. The button's accessible name is set at
 * once and set again on every language change.
 */
#include "backup/ui/BackupHistoryHeaderButton.h"

#include "backup/ui/BackupUiKit.h"
#include "backup/ui/DeleteBackupHistoryDialog.h"
#include "shell/Translate.h"
#include "shell/ui/LiveAppearance.h"
#include "shell/ui/UiKit.h"

#include <QHBoxLayout>
#include <QToolButton>

BackupHistoryHeaderButton::BackupHistoryHeaderButton(BackupStore &store, QWidget *page) : QWidget(page)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    m_button = UiKit::compactIconButton(
        BackupUi::kDeleteIcon, [&store, page] { (new DeleteBackupHistoryDialog(page, store, 0, [](int) {}))->open(); });
    m_button->setObjectName(QStringLiteral("deleteBackupHistory"));
    const auto name = [button = m_button] {
        button->setAccessibleName(translate(QStringLiteral("Delete Backup History")));
    };
    name();
    LiveAppearance::onLanguageChange(m_button, name);
    row->addWidget(m_button);
}
