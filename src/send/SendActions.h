#pragma once

#include <QString>

enum class PressedShortCutKeyPurpose { snippets, all, selectedAndAll, scrollToFile, none };

// What the project tree, the drive watcher and the history panel ask of the send side: the
// program's ContentSender, handed to each through its constructor. The base does nothing.
class SendActions
{
public:
    virtual ~SendActions() = default;

    virtual void sendFileToChat(const QString &path, PressedShortCutKeyPurpose purpose)
    {
        Q_UNUSED(path);
        Q_UNUSED(purpose);
    }
    virtual void pastePathIntoChat(const QString &text) { Q_UNUSED(text); }
    virtual void sendFolderFilesToChat(const QString &folder) { Q_UNUSED(folder); }
    virtual void sendFolderStructureToChat(const QString &folder) { Q_UNUSED(folder); }
    virtual void sendAllForFile(const QString &path) { Q_UNUSED(path); }
    virtual void sendSelectedAndAllForFile(const QString &path) { Q_UNUSED(path); }
};
