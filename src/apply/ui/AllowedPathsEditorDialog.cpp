#include "apply/ui/AllowedPathsEditorDialog.h"

#include "apply/InsertSettingsStore.h"
#include "apply/ui/InsertSettingsUi.h"
#include "common/LocalTime.h"
#include "shell/Translate.h"
#include "shell/ui/Navigator.h"
#include "shell/ui/SnackBar.h"

#include <QLineEdit>

AllowedPathsEditorDialog::AllowedPathsEditorDialog(const std::optional<AllowedPathSet> &edited,
                                                   std::function<void()> onSaved, PathPickers pickers,
                                                   QWidget *parent)
    : PathListEditor({.edited = edited ? std::optional<Entry>(
                                             Entry{edited->title, edited->allowedFolders, edited->allowedFilesPaths})
                                       : std::nullopt,
                      .backButton = [](QWidget *page) { return InsertSettingsUi::backButton(page); },
                      .onSave = [this] { saveAllowedPathSet(); },
                      .deleteIcon = InsertSettingsUi::kDeleteIcon,
                      // Folders are compared exactly as picked; files after normalising.
                      .foldersAsPicked = true},
                     std::move(pickers), parent),
      m_edited(edited), m_onSaved(std::move(onSaved))
{
    setObjectName(QStringLiteral("allowedPathsEditor"));
}

void AllowedPathsEditorDialog::saveAllowedPathSet()
{
    const QString title = titleField()->text().trimmed();
    if (title.isEmpty()) {
        showErrorSnackBar(translate(QStringLiteral("Title cannot be empty")));
        return;
    }
    if (folders().isEmpty() && files().isEmpty()) {
        showErrorSnackBar(translate(QStringLiteral("Please select at least one folder or file")));
        return;
    }
    InsertSettings *settings = InsertSettingsStore::insertSettings();
    if (!settings)
        return;
    AllowedPathSet set;
    set.id = m_edited ? m_edited->id : LocalTime::now().msecsSinceEpoch();
    set.title = title;
    set.allowedFolders = folders();
    set.allowedFilesPaths = files();
    // An edited set keeps the tabs bound to it now, not those of when the editor opened.
    if (m_edited) {
        const AllowedPathSet *current = settings->find(m_edited->id);
        set.browserIdUsingThis = current ? current->browserIdUsingThis : m_edited->browserIdUsingThis;
    }
    settings->putAllowedPathSet(set);
    if (m_onSaved)
        m_onSaved();
    if (Navigator *navigator = navigatorOf(this))
        navigator->remove(this);
}
