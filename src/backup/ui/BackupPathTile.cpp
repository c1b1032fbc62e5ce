#include "backup/ui/BackupPathTile.h"

#include "backup/BackupCreator.h"
#include "backup/BackupPathStore.h"
#include "backup/BackupStore.h"
#include "backup/ui/BackupDialog.h"
#include "backup/ui/BackupPathsScreen.h"
#include "backup/ui/BackupUiKit.h"
#include "shell/Translate.h"
#include "shell/UiMetrics.h"
#include "shell/ui/HomeMessageDialog.h"
#include "shell/ui/MaterialIcon.h"
#include "shell/ui/Theme.h"
#include "shell/ui/UiKit.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QTransform>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace {
constexpr int kTurnMs = 200;
} // namespace

BackupPathTile::BackupPathTile(const BackupPathOption &option, BackupPathsScreen *screen, const BackupStore &store,
                               BackupCreator &creator, QWidget *parent)
    : QWidget(parent), m_option(option), m_screen(screen), m_creator(creator), m_expanded(screen->isExpanded(option.id))
{
    setObjectName(QStringLiteral("backupPathTile"));
    const ThemeData &t = Theme::current();
    const BackupPathSettings *settings = BackupPathStore::backupPathSettings();
    const bool isDefault = settings && settings->defaultOptionId == option.id;

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    auto *row = new QHBoxLayout;
    row->setSpacing(UiMetrics::px(2));
    UiKit::TextOptions titleStyle;
    titleStyle.font = t.bodyLarge;
    titleStyle.font->setBold(true);
    QLabel *title = UiKit::themedText(option.title, titleStyle);
    title->setObjectName(QStringLiteral("tileTitle"));
    row->addWidget(title, 1);

    row->addWidget(action(
        BackupUi::kDeleteIcon, translate(QStringLiteral("Delete")), [this] { requestDelete(); }, "deleteOption"));
    row->addWidget(action(
        QStringLiteral("home"), translate(QStringLiteral("The default URL of the new tab")),
        [this] { toggleDefault(); }, "defaultOption", isDefault));
    row->addWidget(action(
        QStringLiteral("check_circle"),
        translate(isCurrent() ? QStringLiteral("Cancel This For Current Browser Tab")
                              : QStringLiteral("Use This For Current Browser Tab")),
        [this] { useOrCancel(); }, "useOption", isCurrent()));
    row->addWidget(action(
        BackupUi::kEditIcon, translate(QStringLiteral("Edit")), [this] { m_screen->openEditor(m_option.id); },
        "editOption"));
    if (store.processingBackupOptionIds().contains(option.id)) {
        QWidget *spinner = BackupUi::iconSpinner();
        spinner->setObjectName(QStringLiteral("backupRunning"));
        row->addWidget(spinner);
    } else {
        QToolButton *manual = action(
            BackupUi::kBackupIcon, translate(QStringLiteral("Manual Backup")), [this] { manualBackup(); },
            "manualBackup");
        // Any running backup disables every Manual Backup, its icon faded.
        if (store.isAnyBackupRunning()) {
            QColor faded = t.iconColor;
            faded.setAlphaF(0.3f);
            UiKit::setIconButtonIcon(manual, BackupUi::kBackupIcon, faded);
            manual->setEnabled(false);
        }
        row->addWidget(manual);
    }
    m_arrow = action(
        QStringLiteral("expand_more"), QString(), [this] { setExpanded(!m_expanded); }, "expandArrow");
    // Its state is read out as checked: the turning arrow shows it only to the eye.
    UiKit::setShortName(m_arrow, UiKit::entryName(translate(QStringLiteral("Show paths")), option.title));
    m_arrow->setCheckable(true);
    m_arrow->setChecked(m_expanded);
    row->addWidget(m_arrow);
    column->addLayout(row);

    m_paths = new QWidget(this);
    auto *paths = new QVBoxLayout(m_paths);
    paths->setContentsMargins(0, UiMetrics::px(8), 0, 0);
    if (!option.allowed_folders.isEmpty()) {
        paths->addWidget(BackupUi::heading(translate(QStringLiteral("Folders"))));
        for (const QString &folder : option.allowed_folders)
            paths->addWidget(BackupUi::pathText(folder));
    }
    if (!option.allowed_files.isEmpty()) {
        if (!option.allowed_folders.isEmpty())
            paths->addSpacing(UiMetrics::px(8));
        paths->addWidget(BackupUi::heading(translate(QStringLiteral("Files"))));
        for (const QString &file : option.allowed_files)
            paths->addWidget(BackupUi::pathText(file));
    }
    m_paths->setVisible(m_expanded);
    column->addWidget(m_paths);

    // Half a turn of the arrow as the tile opens, back as it closes.
    m_turn = new QVariantAnimation(this);
    m_turn->setDuration(kTurnMs);
    connect(m_turn, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { turnArrow(value.toDouble()); });
    turnArrow(m_expanded ? 180.0 : 0.0);
}

void BackupPathTile::turnArrow(double degrees)
{
    m_arrowAngle = degrees;
    const int side = int(Theme::current().iconSize + 0.5);
    const QPixmap glyph =
        MaterialIcon::pixmap(QStringLiteral("expand_more"), side, Theme::current().iconColor, devicePixelRatioF());
    m_arrow->setIcon(QIcon(glyph.transformed(QTransform().rotate(degrees), Qt::SmoothTransformation)));
}

QToolButton *BackupPathTile::action(const QString &icon, const QString &tooltip, std::function<void()> onPressed,
                                    const char *name, bool highlighted)
{
    QToolButton *button =
        UiKit::compactIconButton(icon, std::move(onPressed), tooltip, this,
                                 highlighted ? std::optional<QColor>(Theme::current().primary) : std::nullopt);
    button->setObjectName(QLatin1String(name));
    button->setProperty("highlighted", highlighted);
    // Every tile has the same buttons: their names say which option they act on.
    if (!tooltip.isEmpty())
        UiKit::setShortName(button, UiKit::entryName(tooltip, m_option.title));
    // The default and in-use toggles report their state as checked, not by colour only.
    if (qstrcmp(name, "defaultOption") == 0 || qstrcmp(name, "useOption") == 0) {
        button->setCheckable(true);
        button->setChecked(highlighted);
    }
    return button;
}

bool BackupPathTile::isCurrent() const
{
    return m_screen->currentOptionId() == m_option.id;
}

void BackupPathTile::setExpanded(bool expanded)
{
    m_expanded = expanded;
    if (m_arrow)
        m_arrow->setChecked(expanded);
    m_screen->setExpanded(m_option.id, expanded);
    m_paths->setVisible(expanded);
    m_turn->stop();
    m_turn->setStartValue(m_arrowAngle);
    m_turn->setEndValue(expanded ? 180.0 : 0.0);
    m_turn->start();
}

void BackupPathTile::requestDelete()
{
    const qint64 tabId = m_screen->tabId();
    if (!BackupPathStore::canDeleteOption(m_option, tabId)) {
        showMessageDialog(
            m_screen, translate(QStringLiteral("Cannot Delete")),
            translate(QStringLiteral("This path cannot be deleted because it is being used by another browser tab.")));
        return;
    }
    const qint64 optionId = m_option.id;
    const bool current = isCurrent();
    BackupPathsScreen *screen = m_screen;
    // Held by the screen: the tile is replaced while the dialog is open.
    BackupDialog::confirm(screen, translate(QStringLiteral("Confirm Delete")),
                          translate(QStringLiteral("Are you sure?")), translate(QStringLiteral("Delete")),
                          BackupDialog::ButtonKind::destructive,
                          [screen, optionId, tabId, current](BackupDialog *dialog) {
                              BackupPathStore::deletePathOption(optionId, tabId, current);
                              if (current)
                                  screen->onCurrentOption(std::nullopt);
                              screen->saveAndReload();
                              dialog->close();
                          });
}

void BackupPathTile::toggleDefault()
{
    BackupPathSettings *settings = BackupPathStore::backupPathSettings();
    if (!settings)
        return;
    if (settings->defaultOptionId == m_option.id)
        settings->defaultOptionId.reset();
    else
        settings->defaultOptionId = m_option.id;
    m_screen->saveAndReload();
}

void BackupPathTile::useOrCancel()
{
    BackupPathStore::bindTabToBackupPathOption(m_screen->tabId(), m_option.id, isCurrent());
    BackupPathsScreen *screen = m_screen;
    const qint64 optionId = m_option.id;
    screen->saveAndReload();
    screen->onCurrentOption(optionId);
}

void BackupPathTile::manualBackup()
{
    // The screen outlives this tile's rebuilds, so it is the one whose closing silences failures.
    m_creator.manualBackup(m_option, m_screen);
}
