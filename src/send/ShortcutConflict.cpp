#include "send/ShortcutConflict.h"

#include "shell/Translate.h"

#include <QList>
#include <QPair>

std::optional<ShortcutConflict> ShortcutConflict::findShortcutConflict(const ShortcutPickerSet &pickers,
                                                                       const ShortcutPicker &picker)
{
    const QString text = picker.shortcutText();
    if (picker.notApplicable || text.isEmpty())
        return std::nullopt;

    const QString editorFile = pickers.editorFilePicker.shortcutText();
    const bool editorKeysMerged = !editorFile.isEmpty() && editorFile == pickers.editorFolderPicker.shortcutText();

    QList<QPair<const ShortcutPicker *, const char *>> compared{
        {&pickers.folderStructurePicker, "Folder Structure"},
        {&pickers.snippetPicker, "Snippet Content"},
        {&pickers.allCodePicker, "All Content"},
        {&pickers.selectedAndAllPicker, "Selected & All Content"},
    };
    if (editorKeysMerged) {
        compared.append({&pickers.fileContentPicker, "Single/All Files"});
        compared.append({&pickers.filePathPicker, "File/Folder Path"});
    } else {
        compared.append({&pickers.fileContentPicker, "Single File"});
        compared.append({&pickers.folderContentPicker, "All Files in Folder"});
        compared.append({&pickers.filePathPicker, "File Path"});
        compared.append({&pickers.folderPathPicker, "Folder Path"});
    }

    for (const auto &[other, name] : compared) {
        if (other == &picker || other->notApplicable)
            continue;
        const QString otherText = other->shortcutText();
        if (otherText.isEmpty() || otherText != text)
            continue;
        return ShortcutConflict{
            translateWith(QStringLiteral("Conflict: Shortcut same as '%s'"),
                          {{QStringLiteral("%s"), translate(QString::fromUtf8(name))}}),
            other,
        };
    }
    return std::nullopt;
}
