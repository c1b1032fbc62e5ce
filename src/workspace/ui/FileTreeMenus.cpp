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

namespace {

QMenu *buildMenu(QWidget *parent, const QList<FileTreeMenus::Entry> &entries,
                 void (*handle)(const QString &, const QString &), const QString &path, const QPoint &globalPos)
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
    QObject::connect(menu, &QMenu::triggered, menu,
                     [handle, path](QAction *action) { handle(action->data().toString(), path); });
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

QMenu *FileTreeMenus::fileRowMenu(QWidget *parent, const QString &path, const QPoint &globalPos)
{
    return buildMenu(parent, fileMenuEntries(), &handleFileMenuChoice, path, globalPos);
}

QMenu *FileTreeMenus::folderRowMenu(QWidget *parent, const QString &path, const QPoint &globalPos)
{
    const ProjectsPanelState *state = ProjectsPanelState::current();
    const bool isProject =
        state && state->activeWorkspace() && state->activeWorkspace()->importedProjectFolderPaths.contains(path);
    return buildMenu(parent, folderMenuEntries(isProject), &handleFolderMenuChoice, path, globalPos);
}

void FileTreeMenus::handleFileMenuChoice(const QString &value, const QString &path)
{
    if (value == QLatin1String("pasteFilePath"))
        SendActions::instance().pastePathIntoChat(path);
    else if (value == QLatin1String("pasteContent"))
        SendActions::instance().sendFileToChat(path, PressedShortCutKeyPurpose::all);
    else if (value == QLatin1String("openFile"))
        openWithDefaultApp(path);
}

void FileTreeMenus::handleFolderMenuChoice(const QString &value, const QString &path)
{
    if (!isSignedIn())
        return;
    if (value == QLatin1String("directoryTree")) {
        SendActions::instance().sendFolderStructureToChat(path);
    } else if (value == QLatin1String("fileContents")) {
        SendActions::instance().sendFolderFilesToChat(path);
    } else if (value == QLatin1String("deleteFolder")) {
        if (auto *panel = GlobalKeys::state<ProjectsPanel>(GlobalKeys::projectsPanel))
            panel->deleteProject(path);
    } else if (value == QLatin1String("pasteFolderPath")) {
        SendActions::instance().pastePathIntoChat(path);
    }
}
