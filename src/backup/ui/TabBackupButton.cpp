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
#include <QHash>
#include <QPointer>
#include <QToolButton>

namespace {
// The live button of each tab id. A page rebuilt for the same id (the spare renewed) builds its
// button before the old one goes; the binding is then the new button's, so only it may unbind.
QHash<qint64, const TabBackupButton *> &owners()
{
    static QHash<qint64, const TabBackupButton *> s_owners;
    return s_owners;
}
} // namespace

TabBackupButton::TabBackupButton(BackupStore &store, BackupCreator &creator, qint64 tabId, PathPickers pickers,
                                 QWidget *parent)
    : QWidget(parent), m_store(store), m_creator(creator), m_tabId(tabId), m_pickers(std::move(pickers)),
      m_currentOptionId(BackupPathStore::bindTabToDefaultOption(tabId, PinnedTabsStore::isPinnedTab(int(tabId))))
{
    setObjectName(QStringLiteral("tabBackupButton"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    m_button = UiKit::compactIconButton(
        BackupUi::kBackupIcon, [this] { openBackupPaths(); }, translate(QStringLiteral("Create Backup")));
    row->addWidget(m_button);
    owners().insert(m_tabId, this);
    rebuild();
}

TabBackupButton::~TabBackupButton()
{
    if (owners().value(m_tabId) != this)
        return;
    owners().remove(m_tabId);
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
    // Checked reports the state that the colour shows.
    m_button->setCheckable(true);
    m_button->setChecked(m_currentOptionId.has_value());
}

void TabBackupButton::openBackupPaths()
{
    Navigator *navigator = appNavigator();
    if (!BackupPathStore::backupPathSettings() || !navigator)
        return;
    // The tab may close while the screen is open.
    QPointer<TabBackupButton> self(this);
    navigator->push(new BackupPathsScreen(
        m_store, m_creator, m_tabId, m_currentOptionId,
        [self](std::optional<qint64> id) {
            if (self)
                self->setCurrentOptionId(id);
        },
        m_pickers));
}

QWidget *createTabBackupButton(BackupStore &store, BackupCreator &creator, int tabId, const PathPickers &pickers,
                               QWidget *parent)
{
    return new TabBackupButton(store, creator, tabId, pickers, parent);
}
