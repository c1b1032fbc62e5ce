#pragma once

#include "backup/BackupZip.h"
#include "shell/ui/UiKit.h"

#include <QColor>
#include <QString>
#include <QStringList>
#include <functional>

class BackupStore;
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
// The collected mark: a filled yellow star or an outlined one.
QToolButton *collectedButton(bool collected, std::function<void()> onPressed);
// Shows the mark's other state on a button made by collectedButton.
void setCollected(QToolButton *button, bool collected);
// A small spinner of icon size.
QWidget *iconSpinner(QWidget *parent = nullptr);

// Page texts and the scrolling body, kept under their old names for the backup screens' callers.
using UiKit::bodyScroll;
using UiKit::fieldLabel;
using UiKit::heading;
using UiKit::pageTitle;
using UiKit::pathText;
using UiKit::replaceBody;
using UiKit::valueText;

// The children stacked in the middle of the available space.
QWidget *centred(const QList<QWidget *> &children);

// Refused while `store` is making a backup; otherwise asks "Confirm Restore" and runs `onRestore`.
void confirmRestore(QWidget *host, const BackupStore &store, const BackupZipPtr &record,
                    std::function<void()> onRestore);

} // namespace BackupUi
