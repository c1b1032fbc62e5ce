#include "apply/ui/InsertPermissionButton.h"

#include "apply/InsertPermission.h"
#include "apply/InsertSettingsStore.h"
#include "apply/ui/InsertSettingsDialog.h"
#include "browser/PinnedTabsStore.h"
#include "shell/Translate.h"
#include "shell/ui/Navigator.h"
#include "shell/ui/Theme.h"
#include "shell/ui/UiKit.h"

#include <QHBoxLayout>
#include <QToolButton>

namespace {
const QString kIcon = QStringLiteral("admin_panel_settings");
}

InsertPermissionButton::InsertPermissionButton(qint64 tabId, PathPickers pickers, QWidget *parent)
    : QWidget(parent), m_pickers(std::move(pickers))
{
    setObjectName(QStringLiteral("insertPermissionButton"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    m_button = UiKit::compactIconButton(
        kIcon, [this] { openInsertSettings(); }, translate(QStringLiteral("Insert Permission")), this);
    row->addWidget(m_button);
    InsertPermission::initInsertPermission(m_state, tabId, PinnedTabsStore::isPinnedTab(int(tabId)));
    rebuild();
}

InsertPermissionButton::~InsertPermissionButton()
{
    // A pinned tab still pinned goes away only with the program: it comes back with its binding.
    InsertPermission::releaseTabInsertPermission(m_state, PinnedTabsStore::isPinnedTab(int(m_state.tabId)));
}

bool InsertPermissionButton::isLit() const
{
    return m_state.selectedPathId.has_value();
}

void InsertPermissionButton::rebuild()
{
    const ThemeData &t = Theme::current();
    UiKit::setIconButtonIcon(m_button, kIcon, isLit() ? t.primary : t.iconColor);
    m_button->setProperty("highlighted", isLit());
    // Checked reports the state that the colour shows.
    m_button->setCheckable(true);
    m_button->setChecked(isLit());
}

void InsertPermissionButton::selectInsertPermission(qint64 choice)
{
    InsertPermission::selectInsertPermission(m_state, choice);
    rebuild();
}

void InsertPermissionButton::deleteAllowedPathSet(qint64 setId)
{
    InsertPermission::deleteAllowedPathSet(m_state, setId);
    rebuild();
}

void InsertPermissionButton::openInsertSettings()
{
    Navigator *navigator = appNavigator();
    if (!InsertSettingsStore::insertSettings() || !navigator)
        return;
    navigator->push(new InsertSettingsDialog(this, m_pickers));
}
