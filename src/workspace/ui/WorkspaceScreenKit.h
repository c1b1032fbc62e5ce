#pragma once

#include <QString>
#include <functional>

class QLabel;
class QToolButton;

// Pieces shared by the workspace editing screens and the Extension Manager.
namespace WorkspaceScreenKit {

// A back arrow that points the way back in either writing direction; no tooltip when empty.
QToolButton *backButton(std::function<void()> onPressed, const QString &tooltip = {});
// A page title, bold or not.
QLabel *pageTitle(const QString &text, bool bold);
// Saves the workspaces; a failure shows its reason in a snack bar and the store holds what the
// file holds again.
bool saveWorkspaces();

} // namespace WorkspaceScreenKit
