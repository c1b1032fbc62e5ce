#include "backup/ui/BackupPathEditorDialog.h"

#include "backup/BackupPathStore.h"
#include "backup/ui/BackupUiKit.h"
#include "shell/Translate.h"
#include "shell/ui/Navigator.h"
#include "shell/ui/SnackBar.h"
#include "shell/ui/UiKit.h"

#include <QLineEdit>

BackupPathEditorDialog::BackupPathEditorDialog(const std::optional<BackupPathOption> &edited,
                                               std::function<void()> onSaved, PathPickers pickers, QWidget *parent)
    : PathListEditor(
          {.edited = edited ? std::optional<Entry>(Entry{edited->title, edited->allowed_folders, edited->allowed_files})
                            : std::nullopt,
           .backButton = [](QWidget *) { return UiKit::closeButton(nullptr, QStringLiteral("arrow_back")); },
           .onSave = [this] { save(); },
           .deleteIcon = BackupUi::kDeleteIcon,
           .boldHeadings = false,
           .centredPlaceholder = false,
           // A path inside a listed folder is backed up with it already.
           .accepts =
               [this](const QString &path, bool) {
                   const QString folder = BackupPathOption::coveringFolder(folders(), path);
                   if (folder.isEmpty())
                       return true;
                   showErrorSnackBar(fillInOrder(translate(QStringLiteral("%s is already backed up with %s")),
                                                 QStringLiteral("%s"), {path, folder}));
                   return false;
               }},
          std::move(pickers), parent),
      m_edited(edited), m_onSaved(std::move(onSaved))
{
    setObjectName(QStringLiteral("backupPathEditor"));
}

void BackupPathEditorDialog::save()
{
    const BackupPathOption *edited = m_edited ? &*m_edited : nullptr;
    const QString message = BackupPathStore::putEditedOption(edited, titleField()->text(), folders(), files());
    if (!message.isEmpty()) {
        showErrorSnackBar(message);
        return;
    }
    if (m_onSaved)
        m_onSaved();
    closeTopRoute(this);
}
