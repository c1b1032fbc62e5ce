#include "backup/ui/TabBackupButton.h"

#include "backup/BackupPathStore.h"
#include "backup/ui/BackupPathsScreen.h"
#include "backup/ui/BackupUiKit.h"
#include "browser/PinnedTabsStore.h"
#include "shell/Translate.h"
#include "shell/ui/Navigator.h"
#include "shell/ui/Theme.h"
#include "shell/ui/UiKit.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QToolButton>

TabBackupButton::TabBackupButton(BackupStore &store, BackupCreator &creator, qint64 tabId, QWidget *parent)
    : QWidget(parent), m_store(store), m_creator(creator), m_tabId(tabId),
      m_currentOptionId(BackupPathStore::bindTabToDefaultOption(tabId, PinnedTabsStore::isPinnedTab(int(tabId))))
{
    setObjectName(QStringLiteral("tabBackupButton"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    m_button = UiKit::compactIconButton(
        BackupUi::kBackupIcon, [this] { openBackupPaths(); }, translate(QStringLiteral("Create Backup")));
    row->addWidget(m_button);
    rebuild();
}

TabBackupButton::~TabBackupButton()
{
    // A pinned tab still pinned goes away only with the program: it comes back with its option.
    if (!PinnedTabsStore::isPinnedTab(int(m_tabId)))
        BackupPathStore::unbindClosedTab(m_tabId);
}

void TabBackupButton::setCurrentOptionId(std::optional<qint64> id)
{
    m_currentOptionId = id;
    rebuild();
}

void TabBackupButton::rebuild()
{
    const ThemeData &t = Theme::current();
    UiKit::setIconButtonIcon(m_button, BackupUi::kBackupIcon, m_currentOptionId ? t.primary : t.iconColor);
    m_button->setProperty("highlighted", m_currentOptionId.has_value());
}

void TabBackupButton::openBackupPaths()
{
    Navigator *navigator = appNavigator();
    if (!BackupPathStore::backupPathSettings() || !navigator)
        return;
    // The tab may close while the screen is open.
    QPointer<TabBackupButton> self(this);
    navigator->push(
        new BackupPathsScreen(m_store, m_creator, m_tabId, m_currentOptionId, [self](std::optional<qint64> id) {
            if (self)
                self->setCurrentOptionId(id);
        }));
}

QWidget *createTabBackupButton(BackupStore &store, BackupCreator &creator, int tabId, QWidget *parent)
{
    return new TabBackupButton(store, creator, tabId, parent);
}
