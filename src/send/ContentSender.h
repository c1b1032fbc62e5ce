#pragma once

#include "common/FileText.h"
#include "send/PasteHandOver.h"
#include "send/SendActions.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class ChannelEndpoint;
class ClipboardAccess;
class ScriptTarget;

// Puts project content into the active tab's chat box: the senders behind the project tree, the
// history panel and the drive watcher, and the handlers of the runner's clipboard requests. Every
// failure is logged and ends the send; what the user asked for and did not get is told once
// (`sendFailed`). `done` always runs, on the UI thread, unless the sender is gone by then. A send
// goes to the tab that is active when it starts, after the sends started earlier for that tab and
// whatever the other tabs' pages do.
class ContentSender : public QObject, public SendActions
{
    Q_OBJECT
public:
    using Done = std::function<void()>;

    // Pages are evaluated through `target`; the clipboard is read through `clipboard`; the runner
    // gives the user's clipboard back when asked through `runnerChannel`, the app's end of its
    // channel.
    ContentSender(ScriptTarget &target, ClipboardAccess &clipboard, ChannelEndpoint &runnerChannel,
                  QObject *parent = nullptr);

    void pasteIntoActiveTab(const QString &literal, bool appendToEnd);
    void pasteContentAtEnd(const QString &text, Done done = {});

    void sendFileToChat(const QString &path, PressedShortCutKeyPurpose purpose) override
    {
        sendFileToChat(path, purpose, {});
    }
    void pastePathIntoChat(const QString &text) override;
    void sendFolderFilesToChat(const QString &folder) override { sendFolderFilesToChat(folder, {}); }
    void sendFolderStructureToChat(const QString &folder) override { sendFolderStructureToChat(folder, {}); }
    void sendAllForFile(const QString &path) override { sendAllForFile(path, {}); }
    void sendSelectedAndAllForFile(const QString &path) override { sendSelectedAndAllForFile(path, {}); }

    void sendFileToChat(const QString &path, PressedShortCutKeyPurpose purpose, Done done);
    void sendFolderFilesToChat(const QString &folder, Done done);
    void sendFolderStructureToChat(const QString &folder, Done done);
    void sendAllForFile(const QString &path, Done done);
    void sendSelectedAndAllForFile(const QString &path, Done done);

    static QStringList splitClipboardPaths(const QString &text);
    // What the user is told when a send stopped at a file, in the UI language.
    static QString stopMessage(const FileText::Stop &stop);
    void handleEntityContentRequest(Done done);
    void handleEntityPathRequest(Done done);
    void handleFolderStructureRequest(Done done);
    // `read` runs once the clipboard has been read (with or without a text), before the paste.
    void handleSnippetsRequest(Done done, Done read = {});

signals:
    // A send that stopped at a file the user asked for: the path names a pipe or a device, the
    // file's text could not be built (no memory for it, a failed read) or is too big for a page,
    // or the page did not take it; for a clipboard request, the paths it left out while the
    // others were sent, each with its reason.
    void sendFailed(const QString &message);

public:
    // How one send ended, for the message the user gets.
    struct Sent
    {
        QString what; // the path, or "" for the selection
        FileText::Stop stop;
        qint64 tooBigBytes = -1;
        qint64 tooBigUnits = -1; // a text in memory
        PasteHandOver::Outcome outcome = PasteHandOver::Outcome::delivered;
    };
    static QString notTakenMessage(const QString &what);

private:
    // The clipboard is read without holding up the UI thread; `then` runs once it has answered.
    void withClipboardText(std::function<void(const std::optional<QString> &)> then);
    void withClipboardPaths(std::function<void(const std::optional<QStringList> &)> then);
    void sendEntityContent(const std::optional<QStringList> &paths, const Done &done);
    bool hasActiveWebView();
    void reportStop(const FileText::Stop &stop);
    void report(const Sent &sent);
    // The tab a send started now goes to; none without a page.
    std::optional<int> sendTab();
    // Runs `paste` in the lane of `tab`; a text too big for memory ends the send with a message
    // naming `path`.
    void pasteOnWorker(const QString &path, std::optional<int> tab, std::function<Sent()> paste, Done done);
    void sendFolderStructures(const QStringList &folders, qsizetype index, const Done &done);

    ScriptTarget &m_target;
    ClipboardAccess &m_clipboard;
    ChannelEndpoint &m_runnerChannel;
    QSet<QString> m_foldersSending;
};
