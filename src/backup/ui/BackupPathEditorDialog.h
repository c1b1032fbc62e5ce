#pragma once

#include "backup/BackupPathOption.h"
#include "shell/ui/PathListEditor.h"

#include <functional>
#include <optional>

// The page that adds a backup path option or edits one: a title and the folders and files it
// backs up. The option is stored only by "Save Changes".
class BackupPathEditorDialog : public PathListEditor
{
    Q_OBJECT
public:
    // `onSaved` is the Backup Paths screen's save-and-reload.
    BackupPathEditorDialog(const std::optional<BackupPathOption> &edited, std::function<void()> onSaved,
                           PathPickers pickers, QWidget *parent = nullptr);

    void save();

private:
    std::optional<BackupPathOption> m_edited;
    std::function<void()> m_onSaved;
};
