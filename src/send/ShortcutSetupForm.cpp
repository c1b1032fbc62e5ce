#include "send/ShortcutSetupForm.h"

#include "send/ShortcutConflict.h"

namespace {
using Field = ShortcutSetupForm::PickerField;

const QString kEntityPath = QStringLiteral("assets/tutorial/entity_path.jpg");
const QString kFileContent = QStringLiteral("assets/tutorial/file_content.jpg");
const QString kFolderTree = QStringLiteral("assets/tutorial/folder_tree.jpg");
const QString kCtrl3 = QStringLiteral("assets/tutorial/ctrl3.jpg");

const QString kSingleFile = QStringLiteral("Please input your preferred shortcut key to send 'single file' to AI.");
const QString kFolderFiles =
    QStringLiteral("Please input your preferred shortcut key to send 'all files in a folder' to AI.");
const QString kFilePath = QStringLiteral("Please input your preferred shortcut key to send 'a file path' to AI.");
const QString kFolderPath = QStringLiteral("Please input your preferred shortcut key to send 'a folder path' to AI.");
const QString kStructure =
    QStringLiteral("Please input your preferred shortcut key to send the folder structure to AI.");

// Read into the pickers in the order of the settings' fields.
void fill(ShortcutPickerSet &p, const ShortcutKeySettings &s)
{
    p.editorFilePicker.parseShortcutText(s.editorFileShortcut);
    p.editorFolderPicker.parseShortcutText(s.editorFolderShortcut);
    p.fileContentPicker.parseShortcutText(s.preferredFileContentShortcut);
    p.folderContentPicker.parseShortcutText(s.preferredFolderContentShortcut);
    p.filePathPicker.parseShortcutText(s.preferredFilePathShortcut);
    p.folderPathPicker.parseShortcutText(s.preferredFolderPathShortcut);
    p.folderStructurePicker.parseShortcutText(s.preferredFolderStructureShortcut);
    p.snippetPicker.parseShortcutText(s.preferredSnippetShortcut);
    p.allCodePicker.parseShortcutText(s.preferredAllCodeShortcut);
    p.selectedAndAllPicker.parseShortcutText(s.preferredSelectedAndAllCodeShortcut);
}
} // namespace

const QList<Field> &ShortcutSetupForm::allFields()
{
    static const QList<Field> s_fields{
        &ShortcutPickerSet::editorFilePicker,      &ShortcutPickerSet::editorFolderPicker,
        &ShortcutPickerSet::fileContentPicker,     &ShortcutPickerSet::folderContentPicker,
        &ShortcutPickerSet::filePathPicker,        &ShortcutPickerSet::folderPathPicker,
        &ShortcutPickerSet::folderStructurePicker, &ShortcutPickerSet::snippetPicker,
        &ShortcutPickerSet::allCodePicker,         &ShortcutPickerSet::selectedAndAllPicker,
    };
    return s_fields;
}

void ShortcutSetupForm::start(const std::optional<ShortcutKeySettings> &current)
{
    if (!current) {
        initialSettings = ShortcutKeySettings::defaultShortcutSettings();
        resetToDefault();
        return;
    }
    initialSettings = *current;
    fill(pickers, *current);
}

bool ShortcutSetupForm::editorFileValid() const
{
    return pickers.editorFilePicker.isValidShortcut();
}

bool ShortcutSetupForm::editorFolderValid() const
{
    return pickers.editorFolderPicker.isValidShortcut();
}

bool ShortcutSetupForm::editorKeysMerged() const
{
    const QString file = pickers.editorFilePicker.shortcutText();
    return !file.isEmpty() && file == pickers.editorFolderPicker.shortcutText();
}

QList<ShortcutSetupForm::Row> ShortcutSetupForm::rows() const
{
    // The names are those a conflict uses for the row.
    QList<Row> rows{
        {&ShortcutPickerSet::editorFilePicker, kEntityPath,
         QStringLiteral("Please input the shortcut key used by your code editor to copy a file path."),
         QStringLiteral("Copy File Path (Editor)")},
        {&ShortcutPickerSet::editorFolderPicker, kEntityPath,
         QStringLiteral("Please input the shortcut key used by your code editor to copy a folder path."),
         QStringLiteral("Copy Folder Path (Editor)")},
    };
    const bool e1 = editorFileValid();
    const bool e2 = editorFolderValid();
    const Row structure{&ShortcutPickerSet::folderStructurePicker, kFolderTree, kStructure,
                        QStringLiteral("Folder Structure")};
    const QString singleFile = QStringLiteral("Single File");
    const QString filePath = QStringLiteral("File Path");
    const QString folderFiles = QStringLiteral("All Files in Folder");
    const QString folderPath = QStringLiteral("Folder Path");
    if (e1 && !e2) {
        rows.append({{&ShortcutPickerSet::fileContentPicker, kFileContent, kSingleFile, singleFile},
                     {&ShortcutPickerSet::filePathPicker, kEntityPath, kFilePath, filePath}});
    } else if (e1 && e2 && editorKeysMerged()) {
        rows.append({{&ShortcutPickerSet::fileContentPicker, kCtrl3,
                      QStringLiteral("Please input your preferred shortcut key to send 'single file' or 'all files in "
                                     "a folder' to AI."),
                      QStringLiteral("Single/All Files")},
                     {&ShortcutPickerSet::filePathPicker, kEntityPath,
                      QStringLiteral("Please input your preferred shortcut key to send 'a file path' or 'a folder "
                                     "path' to AI."),
                      QStringLiteral("File/Folder Path")},
                     structure});
    } else if (e1 && e2) {
        rows.append({{&ShortcutPickerSet::fileContentPicker, kFileContent, kSingleFile, singleFile},
                     {&ShortcutPickerSet::filePathPicker, kEntityPath, kFilePath, filePath},
                     {&ShortcutPickerSet::folderContentPicker, kFileContent, kFolderFiles, folderFiles},
                     {&ShortcutPickerSet::folderPathPicker, kEntityPath, kFolderPath, folderPath},
                     structure});
    } else if (e2) {
        // Only folders can be copied: the file pickers carry the folder keys.
        rows.append({{&ShortcutPickerSet::fileContentPicker, kCtrl3, kFolderFiles, folderFiles},
                     {&ShortcutPickerSet::filePathPicker, kEntityPath, kFolderPath, folderPath},
                     structure});
    }
    rows.append({
        {&ShortcutPickerSet::snippetPicker, kCtrl3,
         QStringLiteral("Please input your preferred shortcut key to send snippet content to AI."),
         QStringLiteral("Snippet Content")},
        {&ShortcutPickerSet::allCodePicker, QStringLiteral("assets/tutorial/ctrl4.jpg"),
         QStringLiteral("Please input your preferred shortcut key to send all content of a file to AI."),
         QStringLiteral("All Content")},
        {&ShortcutPickerSet::selectedAndAllPicker, QStringLiteral("assets/tutorial/ctrl5.jpg"),
         QStringLiteral("Please input your preferred shortcut key to send 'selected content' and 'all content' of a "
                        "file to AI."),
         QStringLiteral("Selected & All Content")},
    });
    return rows;
}

QList<Field> ShortcutSetupForm::checkOrder() const
{
    QList<Field> order{&ShortcutPickerSet::editorFilePicker, &ShortcutPickerSet::editorFolderPicker,
                       &ShortcutPickerSet::snippetPicker, &ShortcutPickerSet::allCodePicker,
                       &ShortcutPickerSet::selectedAndAllPicker};
    const QList<Row> all = rows();
    // The entity rows sit between the two editor rows and the last three.
    for (qsizetype i = 2; i < all.size() - 3; ++i)
        order.append(all.at(i).picker);
    return order;
}

Field ShortcutSetupForm::fieldOf(const ShortcutPicker *picker) const
{
    for (Field field : allFields()) {
        if (&(pickers.*field) == picker)
            return field;
    }
    return nullptr;
}

QString ShortcutSetupForm::conflictMessage(Field field) const
{
    const auto conflict = ShortcutConflict::findShortcutConflict(pickers, pickers.*field);
    return conflict ? conflict->message : QString();
}

Field ShortcutSetupForm::conflictPicker(Field field) const
{
    const auto conflict = ShortcutConflict::findShortcutConflict(pickers, pickers.*field);
    return conflict ? fieldOf(conflict->picker) : nullptr;
}

ShortcutSetupForm::SaveCheck ShortcutSetupForm::checkForSave()
{
    const QList<Field> order = checkOrder();
    SaveCheck check;
    for (Field field : order) {
        ShortcutPicker &p = pickers.*field;
        p.showError = !p.isValidShortcut();
        if (p.showError && !check.picker)
            check.picker = field;
    }
    if (check.picker) {
        check.outcome = SaveCheck::Outcome::invalid;
        return check;
    }
    for (Field field : order) {
        if (ShortcutConflict::findShortcutConflict(pickers, pickers.*field)) {
            check.outcome = SaveCheck::Outcome::conflict;
            check.picker = field;
            return check;
        }
    }
    check.settings = settingsFromPickers();
    check.changed = check.settings != initialSettings;
    return check;
}

ShortcutKeySettings ShortcutSetupForm::settingsFromPickers() const
{
    const bool merged = editorKeysMerged();
    ShortcutKeySettings s;
    s.editorFileShortcut = pickers.editorFilePicker.shortcutText();
    s.editorFolderShortcut = pickers.editorFolderPicker.shortcutText();
    s.preferredFileContentShortcut = pickers.fileContentPicker.shortcutText();
    s.preferredFilePathShortcut = pickers.filePathPicker.shortcutText();
    // While the editor copies files and folders with one key, the folder keys follow the file ones.
    s.preferredFolderContentShortcut =
        merged ? s.preferredFileContentShortcut : pickers.folderContentPicker.shortcutText();
    s.preferredFolderPathShortcut = merged ? s.preferredFilePathShortcut : pickers.folderPathPicker.shortcutText();
    s.preferredFolderStructureShortcut = pickers.folderStructurePicker.shortcutText();
    s.preferredSnippetShortcut = pickers.snippetPicker.shortcutText();
    s.preferredAllCodeShortcut = pickers.allCodePicker.shortcutText();
    s.preferredSelectedAndAllCodeShortcut = pickers.selectedAndAllPicker.shortcutText();
    return s;
}

void ShortcutSetupForm::resetToDefault()
{
    fill(pickers, ShortcutKeySettings::defaultShortcutSettings());
    for (Field field : allFields())
        (pickers.*field).showError = false;
}

QList<QPair<QString, QString>> ShortcutSetupForm::defaultLines()
{
    const ShortcutKeySettings &d = ShortcutKeySettings::defaultShortcutSettings();
    return {
        {QStringLiteral("Copy File Path (Editor)"), d.editorFileShortcut},
        {QStringLiteral("Copy Folder Path (Editor)"), d.editorFolderShortcut},
        {QStringLiteral("Send Single File"), d.preferredFileContentShortcut},
        {QStringLiteral("Send Folder Content"), d.preferredFolderContentShortcut},
        {QStringLiteral("Send File Path"), d.preferredFilePathShortcut},
        {QStringLiteral("Send Folder Path"), d.preferredFolderPathShortcut},
        {QStringLiteral("Send Folder Structure"), d.preferredFolderStructureShortcut},
        {QStringLiteral("Send Snippet"), d.preferredSnippetShortcut},
        {QStringLiteral("Send All Code"), d.preferredAllCodeShortcut},
        {QStringLiteral("Send Selected & All"), d.preferredSelectedAndAllCodeShortcut},
    };
}
