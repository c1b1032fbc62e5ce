#pragma once

#include "apply/AllowedPathSet.h"
#include "shell/ui/PathListEditor.h"

#include <functional>
#include <optional>

// The page that adds an allowed-path set or edits one: a title, folders and files. Nothing is
// stored before "Save Changes"; the back arrow discards the edits.
class AllowedPathsEditorDialog : public PathListEditor
{
    Q_OBJECT
public:
    // `onSaved` gets the settings once the set is in them.
    AllowedPathsEditorDialog(const std::optional<AllowedPathSet> &edited, std::function<void()> onSaved,
                             PathPickers pickers, QWidget *parent = nullptr);

    void saveAllowedPathSet();

private:
    std::optional<AllowedPathSet> m_edited;
    std::function<void()> m_onSaved;
};
