#include "workspace/ui/FileTreeMenus.h"

#include "account/SignInStatus.h"
#include "send/SendActions.h"
#include "shell/Translate.h"
#include "shell/ui/GlobalKeys.h"
#include "shell/ui/MaterialIcon.h"
#include "shell/ui/Theme.h"
#include "shell/ui/UiKit.h"
#include "workspace/ProjectsPanelState.h"
#include "workspace/ui/OpenWithDefaultApp.h"
#include "workspace/ui/ProjectsPanel.h"

#include <QMenu>
#include <functional>

namespace {

QMenu *buildMenu(QWidget *parent, const QList<FileTreeMenus::Entry> &entries,
                 std::function<void(const QString &value)> handle, const QPoint &globalPos)
{
    const ThemeData &theme = Theme::current();
    auto *menu = new QMenu(parent);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    UiKit::styleMenu(menu);
    const int iconSize = qRound(theme.iconSize);
    int widest = 0;
    const QFontMetrics metrics(menu->font());
    for (const FileTreeMenus::Entry &entry : entries) {
        const QString label = translate(entry.label);
        QAction *action = menu->addAction(MaterialIcon::icon(entry.icon, iconSize, theme.iconColor), label);
        action->setData(entry.value);
        widest = qMax(widest, metrics.horizontalAdvance(label));
    }
    menu->setMaximumWidth(int(1.5 * widest) + 5 * iconSize);
    QObject::connect(menu, &QMenu::triggered, menu, [handle](QAction *action) { handle(action->data().toString()); });
    menu->popup(globalPos);
    return menu;
}

} // namespace

QList<FileTreeMenus::Entry> FileTreeMenus::fileMenuEntries()
{
    return {
        {QStringLiteral("pasteContent"), QStringLiteral("Paste File Content (Left click the file icon)"),
         QStringLiteral("content_paste")},
        {QStringLiteral("pasteFilePath"), QStringLiteral("Paste File Path (Right click the file icon)"),
         QStringLiteral("link")},
        {QStringLiteral("openFile"), QStringLiteral("Open (Left click the filename)"), QStringLiteral("open_in_new")},
    };
}

QList<FileTreeMenus::Entry> FileTreeMenus::folderMenuEntries(bool isProjectFolder)
{
    QList<Entry> entries = {
        {QStringLiteral("fileContents"), QStringLiteral("Paste All Files Content to AI Chatroom"),
         QStringLiteral("content_paste")},
        {QStringLiteral("directoryTree"), QStringLiteral("Paste Directory Structure to AI Chatroom"),
         QStringLiteral("account_tree")},
        {QStringLiteral("pasteFolderPath"), QStringLiteral("Paste Folder Path"), QStringLiteral("link")},
    };
    if (isProjectFolder)
        entries.append({QStringLiteral("deleteFolder"), QStringLiteral("Delete Project"), QStringLiteral("delete")});
    return entries;
}

// The menus copy the handlers (the send side outlives every menu), not the tree's FileTreeMenus.
QMenu *FileTreeMenus::fileRowMenu(QWidget *parent, const QString &path, const QPoint &globalPos) const
{
    const FileTreeMenus menus = *this;
    return buildMenu(
        parent, fileMenuEntries(), [menus, path](const QString &value) { menus.handleFileMenuChoice(value, path); },
        globalPos);
}

QMenu *FileTreeMenus::folderRowMenu(QWidget *parent, const QString &path, const QPoint &globalPos) const
{
    const ProjectsPanelState *state = ProjectsPanelState::current();
    const bool isProject =
        state && state->activeWorkspace() && state->activeWorkspace()->importedProjectFolderPaths.contains(path);
    const FileTreeMenus menus = *this;
    return buildMenu(
        parent, folderMenuEntries(isProject),
        [menus, path](const QString &value) { menus.handleFolderMenuChoice(value, path); }, globalPos);
}

void FileTreeMenus::handleFileMenuChoice(const QString &value, const QString &path) const
{
    if (value == QLatin1String("pasteFilePath"))
        m_send.pastePathIntoChat(path);
    else if (value == QLatin1String("pasteContent"))
        m_send.sendFileToChat(path, PressedShortCutKeyPurpose::all);
    else if (value == QLatin1String("openFile"))
        openWithDefaultApp(path);
}

void FileTreeMenus::handleFolderMenuChoice(const QString &value, const QString &path) const
{
    if (!isSignedIn())
        return;
    if (value == QLatin1String("directoryTree")) {
        m_send.sendFolderStructureToChat(path);
    } else if (value == QLatin1String("fileContents")) {
        m_send.sendFolderFilesToChat(path);
    } else if (value == QLatin1String("deleteFolder")) {
        if (auto *panel = GlobalKeys::state<ProjectsPanel>(GlobalKeys::projectsPanel))
            panel->deleteProject(path);
    } else if (value == QLatin1String("pasteFolderPath")) {
        m_send.pastePathIntoChat(path);
    }
}
