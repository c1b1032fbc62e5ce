#include "backup/ui/BackupUiKit.h"

#include "backup/BackupRestore.h"
#include "backup/ui/BackupDialog.h"
#include "shell/Translate.h"
#include "shell/UiMetrics.h"
#include "shell/ui/SnackBar.h"
#include "shell/ui/Spinner.h"
#include "shell/ui/Theme.h"
#include "shell/ui/UiKit.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace BackupUi {

QWidget *recordLine(const QString &iconName, const QString &lineName, QWidget *value)
{
    auto *line = new QWidget;
    auto *row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(UiMetrics::px(8));
    QLabel *icon = UiKit::themedIcon(iconName, {}, {}, line);
    UiKit::withStyledTooltip(icon, lineName);
    row->addWidget(icon, 0, Qt::AlignTop);
    row->addWidget(value, 1);
    return line;
}

QToolButton *collectedButton(bool collected, std::function<void()> onPressed)
{
    const ThemeData &t = Theme::current();
    QToolButton *button = UiKit::compactIconButton(collected ? QStringLiteral("star") : QStringLiteral("star_border"),
                                                   std::move(onPressed), translate(QStringLiteral("Toggle Collected")),
                                                   nullptr, collected ? QColor(0xFB, 0xC0, 0x2D) : t.iconColor);
    button->setObjectName(QStringLiteral("toggleCollected"));
    button->setProperty("collected", collected);
    // Read out as checked while collected, not by the star's colour only.
    button->setCheckable(true);
    button->setChecked(collected);
    return button;
}

void setCollected(QToolButton *button, bool collected)
{
    UiKit::setIconButtonIcon(button, collected ? QStringLiteral("star") : QStringLiteral("star_border"),
                             collected ? QColor(0xFB, 0xC0, 0x2D) : Theme::current().iconColor);
    button->setProperty("collected", collected);
    button->setChecked(collected);
}

QWidget *iconSpinner(QWidget *parent)
{
    return new Spinner(parent, int(Theme::current().iconSize + 0.5));
}

QWidget *centred(const QList<QWidget *> &children)
{
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->addStretch(1);
    for (QWidget *child : children) {
        // A wrapping text takes the whole width and centres its lines: placed at its preferred
        // width instead, it gets the height of fewer lines than it then needs and is cut.
        if (auto *label = qobject_cast<QLabel *>(child); label && label->wordWrap()) {
            label->setAlignment(Qt::AlignCenter);
            column->addWidget(label);
        } else {
            column->addWidget(child, 0, Qt::AlignHCenter);
        }
    }
    column->addStretch(1);
    return box;
}

void confirmRestore(QWidget *host, const BackupStore &store, const BackupZipPtr &record,
                    std::function<void()> onRestore)
{
    const QString blocked = BackupRestore::restoreBlockedMessage(store);
    if (!blocked.isEmpty()) {
        showErrorSnackBar(blocked);
        return;
    }
    // What the restore replaces is named before the user agrees to it.
    auto addList = [](BackupDialog *dialog, const QString &heading, const QStringList &paths, const QString &name) {
        if (paths.isEmpty())
            return;
        QLabel *title = UiKit::themedText(translate(heading), {}, dialog);
        title->setMaximumWidth(UiMetrics::px(560));
        QLabel *list = UiKit::themedText(paths.join(QLatin1Char('\n')), {}, dialog);
        list->setObjectName(name);
        list->setMaximumWidth(UiMetrics::px(560));
        list->setTextInteractionFlags(Qt::TextSelectableByMouse);
        dialog->content()->addWidget(title);
        dialog->content()->addWidget(list);
    };
    BackupDialog::confirm(
        host, translate(QStringLiteral("Confirm Restore")),
        translateWith(QStringLiteral("Are you sure you want to restore %s?"),
                      {{QStringLiteral("%s"), record->user_label}}),
        translate(QStringLiteral("Restore")), BackupDialog::ButtonKind::emphasised,
        [onRestore](BackupDialog *dialog) {
            dialog->close();
            onRestore();
        },
        [record, addList](BackupDialog *dialog) {
            addList(dialog,
                    QStringLiteral("These folders will be replaced with their backed-up contents; what they hold "
                                   "now goes to the Trash:"),
                    record->allowed_folders, QStringLiteral("replacedFolders"));
            addList(dialog, QStringLiteral("These files will be overwritten:"), record->allowed_files,
                    QStringLiteral("replacedFiles"));
        });
}

} // namespace BackupUi
