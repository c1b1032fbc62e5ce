#pragma once

#include <QString>
#include <functional>

class QToolButton;
class QWidget;

// Pieces shared by the Insert Settings page, its set cards and the allowed-paths editor (the page
// texts and bodies are those of the backup screens, BackupUi).
namespace InsertSettingsUi {

// Material icon names, one per meaning.
inline const QString kBackIcon = QStringLiteral("arrow_back");
inline const QString kAddIcon = QStringLiteral("add_circle_outline");
inline const QString kExplainIcon = QStringLiteral("help_outline");
inline const QString kDefaultIcon = QStringLiteral("home");
inline const QString kUseIcon = QStringLiteral("check_circle");
inline const QString kEditIcon = QStringLiteral("edit");
inline const QString kDeleteIcon = QStringLiteral("delete_outline");
inline const QString kExpandIcon = QStringLiteral("expand_more");
inline const QString kAddFolderIcon = QStringLiteral("create_new_folder");
inline const QString kAddFileIcon = QStringLiteral("note_add");
inline const QString kSaveIcon = QStringLiteral("save");

QToolButton *iconButton(const QString &icon, const QString &tooltip, std::function<void()> onPressed, const char *name);
// A toggle: the primary colour while on, the icon colour while off.
QToolButton *toggle(const QString &icon, bool on, const QString &tooltip, std::function<void()> onPressed,
                    const char *name);
// The back arrow that closes `page` (wherever it is on the navigator).
QToolButton *backButton(QWidget *page);

} // namespace InsertSettingsUi
