#pragma once

#include "send/SendActions.h"

#include <QString>
#include <QStringList>
#include <functional>

// Puts project content into the active tab's chat box: the senders behind the project tree, the
// history panel and the drive watcher, and the handlers of the runner's clipboard requests. Every
// failure is logged and ends the send quietly; `done` always runs, on the UI thread.
class ContentSender
{
public:
    using Done = std::function<void()>;

    // Makes these the program's SendActions.
    static void install();

    static void pasteIntoActiveTab(const QString &literal, bool appendToEnd);
    static void pasteContentAtEnd(const QString &text);

    static void sendFileToChat(const QString &path, PressedShortCutKeyPurpose purpose, Done done = {});
    static void pastePathIntoChat(const QString &text);
    static void sendFolderFilesToChat(const QString &folder, Done done = {});
    static void sendFolderStructureToChat(const QString &folder, Done done = {});
    static void sendAllForFile(const QString &path, Done done = {});
    static void sendSelectedAndAllForFile(const QString &path, Done done = {});

    static QStringList splitClipboardPaths(const QString &text);
    static void handleEntityContentRequest(Done done);
    static void handleEntityPathRequest(Done done);
    static void handleFolderStructureRequest(Done done);
    static void handleSnippetsRequest(Done done);
};
