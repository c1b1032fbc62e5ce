#include "workspace/ui/WorkspaceScreenKit.h"

#include "shell/ui/SnackBar.h"
#include "shell/ui/Theme.h"
#include "shell/ui/UiKit.h"
#include "workspace/WorkspaceStore.h"

#include <QToolButton>

namespace WorkspaceScreenKit {

QToolButton *backButton(std::function<void()> onPressed, const QString &tooltip)
{
    // The kit turns the arrow in a right-to-left window (turning it here as well undid that).
    QToolButton *button = UiKit::compactIconButton(QStringLiteral("arrow_back"), std::move(onPressed), tooltip);
    button->setObjectName(QStringLiteral("backButton"));
    button->setProperty("pageBack", true); // pressed by Escape and Alt+Left too
    return button;
}

QLabel *pageTitle(const QString &text, bool bold)
{
    UiKit::TextOptions style;
    style.font = Theme::current().titleMedium;
    style.font->setBold(bold);
    style.elide = true;
    return UiKit::themedText(text, style);
}

bool saveWorkspaces()
{
    QString error;
    if (WorkspaceStore::saveWorkspaces(&error))
        return true;
    showErrorSnackBar(WorkspaceStore::saveFailedMessage(error));
    return false;
}

} // namespace WorkspaceScreenKit
