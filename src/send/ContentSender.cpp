#include "send/ContentSender.h"

#include "common/FileText.h"
#include "common/LogCategories.h"
#include "page/ScriptTarget.h"
#include "send/ClipboardAccess.h"
#include "send/ContentTexts.h"
#include "send/FolderStructure.h"
#include "send/NativeRequestChannel.h"
#include "send/PasteHandOver.h"
#include "send/SendWorker.h"

#include <memory>
#include <optional>
#include <utility>

namespace {
void finish(const ContentSender::Done &done)
{
    if (done)
        done();
}

struct FileSend
{
    std::optional<QString> text; // the file's text when the paste needs the clipboard too
    bool pasted = false;
    QString error;
};
} // namespace

ContentSender::ContentSender(ScriptTarget &target, ClipboardAccess &clipboard, ChannelEndpoint &runnerChannel,
                             QObject *parent)
    : QObject(parent), m_target(target), m_clipboard(clipboard), m_runnerChannel(runnerChannel)
{
}

std::optional<QString> ContentSender::clipboardText()
{
    std::optional<QString> text = m_clipboard.text();
    if (!text)
        qCDebug(lcSend).noquote() << QStringLiteral("The clipboard holds no text");
    return text;
}

// The clipboard's paths, or none when there is nothing to work with.
std::optional<QStringList> ContentSender::clipboardPaths()
{
    const std::optional<QString> text = clipboardText();
    if (!text || text->isEmpty())
        return std::nullopt;
    const QStringList paths = splitClipboardPaths(*text);
    if (paths.isEmpty()) {
        qCDebug(lcSend).noquote() << QStringLiteral("No path on the clipboard");
        return std::nullopt;
    }
    return paths;
}

bool ContentSender::hasActiveWebView()
{
    if (m_target.hasActiveWebView())
        return true;
    qCDebug(lcSend).noquote() << QStringLiteral("543987 The state is null");
    return false;
}

// One folder after another, each pasted as soon as it is built.
void ContentSender::sendFolderStructures(const QStringList &folders, qsizetype index, const Done &done)
{
    if (index >= folders.size()) {
        finish(done);
        return;
    }
    sendFolderStructureToChat(folders.at(index),
                              [this, folders, index, done] { sendFolderStructures(folders, index + 1, done); });
}

void ContentSender::pasteIntoActiveTab(const QString &literal, bool appendToEnd)
{
    if (!hasActiveWebView())
        return;
    m_target.evaluateInActiveTab(ContentTexts::pasteScript(literal, appendToEnd));
}

void ContentSender::pasteContentAtEnd(const QString &text)
{
    pasteIntoActiveTab(ContentTexts::jsonStringLiteral(text), true);
}

void ContentSender::sendFileToChat(const QString &path, PressedShortCutKeyPurpose purpose, Done done)
{
    const QString label = ContentTexts::instructionLabel();
    switch (purpose) {
    case PressedShortCutKeyPurpose::snippets: {
        const std::optional<QString> selection = clipboardText();
        if (selection)
            pasteContentAtEnd(ContentTexts::snippet(*selection));
        finish(done);
        return;
    }
    case PressedShortCutKeyPurpose::all:
    case PressedShortCutKeyPurpose::selectedAndAll:
        // The text of a whole file is built and handed to the page off the UI thread, in pieces
        // when it is big; one that needs the selection too goes once the clipboard has been read,
        // after the file.
        SendWorker::run(
            this,
            [target = &m_target, path, purpose, label] {
                FileSend send;
                FileText::ReadResult read = FileText::readFile(path);
                if (!read.text) {
                    send.error = read.error;
                } else if (purpose == PressedShortCutKeyPurpose::all) {
                    PasteHandOver::pasteText(*target, ContentTexts::fileBlock(path, *read.text, label), true);
                    send.pasted = true;
                } else {
                    send.text = std::move(read.text);
                }
                return send;
            },
            [this, path, label, done](const FileSend &send) {
                if (!send.pasted && !send.text) {
                    qCWarning(lcSend).noquote()
                        << QStringLiteral("347598734 Error: cannot read ") + path + QStringLiteral(": ") + send.error;
                    finish(done);
                    return;
                }
                if (send.pasted) {
                    finish(done);
                    return;
                }
                const std::optional<QString> selection = clipboardText();
                if (!selection) {
                    finish(done);
                    return;
                }
                SendWorker::run(
                    this,
                    [target = &m_target, selection = *selection, path, text = *send.text, label] {
                        PasteHandOver::pasteText(*target, ContentTexts::selectionAndFile(selection, path, text, label),
                                                 true);
                    },
                    [done] { finish(done); });
            });
        return;
    default:
        qCDebug(lcSend).noquote() << QStringLiteral("347598734 Error: nothing to send for this purpose");
        finish(done);
        return;
    }
}

void ContentSender::pastePathIntoChat(const QString &text)
{
    if (!hasActiveWebView())
        return;
    pasteIntoActiveTab(ContentTexts::jsonStringLiteral(ContentTexts::pathReference(text)), false);
}

void ContentSender::sendFolderFilesToChat(const QString &folder, Done done)
{
    // A second click while the folder is still on its way would paste it twice.
    if (m_foldersSending.contains(folder)) {
        qCDebug(lcSend).noquote() << QStringLiteral("Already sending the folder ") + folder;
        finish(done);
        return;
    }
    m_foldersSending.insert(folder);
    const QString label = ContentTexts::instructionLabel();
    // The page call is built on the worker and handed to the page as it is built; the UI thread
    // only passes each piece on. An empty folder still sends its (empty) text.
    SendWorker::run(
        this, [target = &m_target, folder, label] { PasteHandOver::pasteFolder(*target, folder, label, false); },
        [this, folder, done] {
            m_foldersSending.remove(folder);
            finish(done);
        });
}

void ContentSender::sendFolderStructureToChat(const QString &folder, Done done)
{
    if (!hasActiveWebView()) {
        finish(done);
        return;
    }
    const QString label = ContentTexts::instructionLabel();
    SendWorker::run(
        this,
        [target = &m_target, folder, label] {
            if (const std::optional<QString> text = FolderStructure::text(folder, label))
                PasteHandOver::pasteText(*target, *text, false);
        },
        [done] { finish(done); });
}

void ContentSender::sendAllForFile(const QString &path, Done done)
{
    if (path.isEmpty()) {
        finish(done);
        return;
    }
    sendFileToChat(path, PressedShortCutKeyPurpose::all, done);
}

void ContentSender::sendSelectedAndAllForFile(const QString &path, Done done)
{
    if (path.isEmpty()) {
        finish(done);
        return;
    }
    // The runner left the selection on the clipboard for this send; only now can it have the
    // user's text back.
    sendFileToChat(path, PressedShortCutKeyPurpose::selectedAndAll, [channel = &m_runnerChannel, done] {
        NativeRequestChannel::requestClipboardRestore(*channel, done);
    });
}

QStringList ContentSender::splitClipboardPaths(const QString &text)
{
    QStringList paths;
    for (const QString &piece : text.split(QLatin1Char('\n'))) {
        const QString path = piece.trimmed();
        if (!path.isEmpty())
            paths.append(path);
    }
    return paths;
}

void ContentSender::handleEntityContentRequest(Done done)
{
    const std::optional<QStringList> paths = clipboardPaths();
    if (!paths) {
        finish(done);
        return;
    }
    const QString label = ContentTexts::instructionLabel();
    SendWorker::run(
        this,
        [target = &m_target, paths = *paths, label] {
            QString fileBlocks;
            for (const QString &path : paths) {
                if (FileText::isValidFilePath(path)) {
                    const FileText::ReadResult read = FileText::readFile(path);
                    if (read.text)
                        fileBlocks += ContentTexts::fileBlock(path, *read.text, label);
                    else
                        qCWarning(lcSend).noquote()
                            << QStringLiteral("Error reading file ") + path + QStringLiteral(": ") + read.error;
                } else if (FileText::isValidDirectoryPath(path)) {
                    // Folders go in where the page inserts text, as they are read; the named files
                    // follow at the end.
                    PasteHandOver::pasteFolder(*target, path, label, false);
                } else {
                    qCDebug(lcSend).noquote() << QStringLiteral("Not a file or folder: ") + path;
                }
            }
            if (!fileBlocks.isEmpty())
                PasteHandOver::pasteText(*target, fileBlocks, true);
        },
        [done] { finish(done); });
}

void ContentSender::handleEntityPathRequest(Done done)
{
    const std::optional<QStringList> paths = clipboardPaths();
    if (!paths) {
        finish(done);
        return;
    }
    QStringList valid;
    for (const QString &path : *paths) {
        if (FileText::isValidFilePath(path) || FileText::isValidDirectoryPath(path))
            valid.append(path);
        else
            qCDebug(lcSend).noquote() << QStringLiteral("Not a file or folder: ") + path;
    }
    if (!valid.isEmpty())
        pastePathIntoChat(valid.join(QLatin1Char('\n')));
    finish(done);
}

void ContentSender::handleFolderStructureRequest(Done done)
{
    const std::optional<QStringList> paths = clipboardPaths();
    if (!paths) {
        finish(done);
        return;
    }
    QStringList folders;
    for (const QString &path : *paths) {
        if (FileText::isValidDirectoryPath(path))
            folders.append(path);
        else
            qCDebug(lcSend).noquote() << QStringLiteral("Not a folder: ") + path;
    }
    sendFolderStructures(folders, 0, done);
}

void ContentSender::handleSnippetsRequest(Done done)
{
    sendFileToChat(QString(), PressedShortCutKeyPurpose::snippets, done);
}
