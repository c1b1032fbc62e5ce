#include "backup/ui/BackupHistoryHeaderButton.h"

#include "backup/ui/BackupUiKit.h"
#include "backup/ui/DeleteBackupHistoryDialog.h"
#include "shell/ui/UiKit.h"

#include <QHBoxLayout>
#include <QToolButton>

BackupHistoryHeaderButton::BackupHistoryHeaderButton(QWidget *page) : QWidget(page)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    m_button = UiKit::compactIconButton(BackupUi::kDeleteIcon,
                                        [page] { (new DeleteBackupHistoryDialog(page, 0, [](int) {}))->open(); });
    m_button->setObjectName(QStringLiteral("deleteBackupHistory"));
    row->addWidget(m_button);
}
