#pragma once

#include <QWidget>
#include <functional>

class WebViewPage;

// Per-tab widgets that other subsystems supply: the insert permission and backup buttons right of
// the favourite star, and the inserted-entity chip row under the web view. Each factory is empty
// until its subsystem installs it; an empty factory leaves its place empty. The widget is parented
// by the tab and lives as long as the tab's web view.
struct TabWidgetHooks
{
    using Factory = std::function<QWidget *(int tabId, WebViewPage *page)>;
    static inline Factory insertPermissionButton;
    static inline Factory tabBackupButton;
    static inline Factory insertedEntityBar;
};
