#pragma once

#include "backup/BackupZip.h"

#include <QColor>
#include <QString>
#include <QStringList>
#include <functional>

class QLabel;
class QScrollArea;
class QToolButton;
class QWidget;

// Pieces shared by the backup history card, the details screen and the paths screen.
namespace BackupUi {

// Material icon names, one per meaning.
inline const QString kBackupIcon = QStringLiteral("backup");
inline const QString kHistoryIcon = QStringLiteral("history");
inline const QString kRestoreIcon = QStringLiteral("settings_backup_restore");
inline const QString kDetailsIcon = QStringLiteral("info_outline");
inline const QString kEditIcon = QStringLiteral("edit");
inline const QString kDeleteIcon = QStringLiteral("delete");
inline const QString kSearchIcon = QStringLiteral("search");

// One line of a record: an icon whose tooltip names the line, an 8-pixel gap and the value.
QWidget *recordLine(const QString &iconName, const QString &lineName, QWidget *value);
// Plain text (paths, prompts and labels come from outside), wrapped to the width it gets.
QLabel *valueText(const QString &text);
// The collected mark: a filled yellow star or an outlined one.
QToolButton *collectedButton(bool collected, std::function<void()> onPressed);
// A small spinner of icon size.
QWidget *iconSpinner(QWidget *parent = nullptr);
// A page's title in bold.
QLabel *pageTitle(const QString &text);
// A bold heading inside a page or dialog.
QLabel *heading(const QString &text);
// The label above a text field.
QLabel *fieldLabel(const QString &text);

// The scrolling body of a page, and its contents replaced on a rebuild (keeping the scroll offset).
QScrollArea *bodyScroll();
void replaceBody(QScrollArea *scroll, QWidget *body);
// The children stacked in the middle of the available space.
QWidget *centred(const QList<QWidget *> &children);

// Refused while a backup is being made; otherwise asks "Confirm Restore" and runs `onRestore`.
void confirmRestore(QWidget *host, const BackupZipPtr &record, std::function<void()> onRestore);

} // namespace BackupUi
