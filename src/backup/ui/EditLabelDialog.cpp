#include "backup/ui/EditLabelDialog.h"

#include "backup/BackupStore.h"
#include "backup/ui/BackupUiKit.h"
#include "shell/Translate.h"
#include "shell/UiMetrics.h"
#include "shell/ui/SnackBar.h"

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

EditLabelDialog::EditLabelDialog(QWidget *host, BackupStore &store, const BackupZipPtr &record,
                                 std::function<void()> onRenamed)
    : BackupDialog(host, translate(QStringLiteral("Edit Label"))), m_store(store), m_record(record),
      m_onRenamed(std::move(onRenamed))
{
    setObjectName(QStringLiteral("editLabelDialog"));
    QLabel *label = BackupUi::fieldLabel(translate(QStringLiteral("Label")));
    content()->addWidget(label);
    m_field = new QLineEdit(record->user_label, this);
    label->setBuddy(m_field);
    m_field->setAccessibleName(label->text());
    m_field->setMinimumWidth(UiMetrics::px(360));
    content()->addWidget(m_field);
    addCloseButton(translate(QStringLiteral("Cancel")));
    addButton(translate(QStringLiteral("Save")), ButtonKind::emphasised, [this] { save(); });
}

void EditLabelDialog::save()
{
    const QString name = m_field->text().trimmed();
    if (name.isEmpty())
        return;
    m_store.renameBackup(m_record, name, this, [this](const QString &message) {
        if (!message.isEmpty()) {
            showErrorSnackBar(message);
            return;
        }
        if (m_onRenamed)
            m_onRenamed();
        close();
    });
}
