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
#include "shell/Translate.h"

#include <QFileInfo>
#include <memory>
#include <optional>
#include <utility>

namespace {
void finish(const ContentSender::Done &done)
{
    if (done)
        done();
}

struct EntityContent
{
    QList<FileText::Stop> stops;
};

struct FileSend
{
    std::optional<QString> text; // the file's text when the script needs the clipboard too
    bool handed = false;
    QString error;
    FileText::Stop stop;
};

FileText::Stop outOfMemory(const QString &path)
{
    return {FileText::Failure::outOfMemory, path, QStringLiteral("Not enough memory")};
}

// A file that is there but cannot be sent is told to the user; one that is gone is only logged.
FileText::Stop stopOf(const FileText::ReadResult &read, const QString &path)
{
    if (read.failure == FileText::Failure::notRegular || FileText::stopsSend(read.failure))
        return {read.failure, path, read.error};
    return {};
}
} // namespace

ContentSender::ContentSender(ScriptTarget &target, ClipboardAccess &clipboard, ChannelEndpoint &runnerChannel,
                             QObject *parent)
    : QObject(parent), m_target(target), m_clipboard(clipboard), m_runnerChannel(runnerChannel)
{
}

void ContentSender::withClipboardText(std::function<void(const std::optional<QString> &)> then)
{
    m_clipboard.readText(this, [then = std::move(then)](const std::optional<QString> &text) {
        if (!text)
            qCDebug(lcSend).noquote() << QStringLiteral("The clipboard holds no text");
        then(text);
    });
}

// The clipboard's paths, or none when there is nothing to work with.
void ContentSender::withClipboardPaths(std::function<void(const std::optional<QStringList> &)> then)
{
    withClipboardText([then = std::move(then)](const std::optional<QString> &text) {
        if (!text || text->isEmpty()) {
            then(std::nullopt);
            return;
        }
        const QStringList paths = splitClipboardPaths(*text);
        if (paths.isEmpty()) {
            qCDebug(lcSend).noquote() << QStringLiteral("No path on the clipboard");
            then(std::nullopt);
            return;
        }
        then(paths);
    });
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

QString ContentSender::stopMessage(const FileText::Stop &stop)
{
    QString text;
    switch (stop.failure) {
    case FileText::Failure::notRegular:
        text = QStringLiteral("Not a regular file: %v");
        break;
    case FileText::Failure::outOfMemory:
        text = QStringLiteral("Not enough memory to send %v");
        break;
    default:
        text = QStringLiteral("Cannot read %v: nothing was sent");
        break;
    }
    return translateWith(text, {{QStringLiteral("%v"), leftToRight(stop.path)}});
}

void ContentSender::reportStop(const FileText::Stop &stop)
{
    if (!stop)
        return;
    emit sendFailed(stopMessage(stop));
}

void ContentSender::pasteIntoActiveTab(const QString &literal, bool appendToEnd)
{
    if (!hasActiveWebView())
        return;
    m_target.evaluateInActiveTab(ContentTexts::pasteScript(literal, appendToEnd));
}

void ContentSender::pasteContentAtEnd(const QString &text, Done done)
{
    // A selection can be a whole big file: it is escaped and handed over in pieces off the UI thread.
    SendWorker::run(
        this,
        [target = &m_target, text] {
            try {
                return PasteHandOver::pasteText(*target, {text}, true);
            } catch (const std::bad_alloc &) {
                qCWarning(lcSend).noquote() << QStringLiteral("Not enough memory to paste the selection");
                return false;
            }
        },
        [done](bool) { finish(done); });
}

void ContentSender::sendFileToChat(const QString &path, PressedShortCutKeyPurpose purpose, Done done)
{
    const QString label = ContentTexts::instructionLabel();
    switch (purpose) {
    case PressedShortCutKeyPurpose::snippets:
        withClipboardText([this, done](const std::optional<QString> &selection) {
            if (selection)
                pasteContentAtEnd(ContentTexts::snippet(*selection), done);
            else
                finish(done);
        });
        return;
    case PressedShortCutKeyPurpose::all:
    case PressedShortCutKeyPurpose::selectedAndAll:
        // The page call of a whole file is built off the UI thread; one that needs the selection
        // too is built there once the clipboard has been read, after the file.
        SendWorker::run(
            this,
            [target = &m_target, path, purpose, label] {
                FileSend send;
                try {
                    FileText::ReadResult read = FileText::readFile(path);
                    if (!read.text) {
                        send.error = read.error;
                        send.stop = stopOf(read, path);
                    } else if (purpose == PressedShortCutKeyPurpose::all) {
                        PasteHandOver::pasteText(
                            *target,
                            {ContentTexts::fileBlockHead(path), *read.text, ContentTexts::fileBlockTail(label)}, true);
                        send.handed = true;
                    } else {
                        send.text = std::move(read.text);
                    }
                } catch (const std::bad_alloc &) {
                    send = FileSend();
                    send.error = QStringLiteral("Not enough memory");
                    send.stop = outOfMemory(path);
                }
                return send;
            },
            [this, path, label, done](const FileSend &send) {
                if (!send.handed && !send.text) {
                    qCWarning(lcSend).noquote()
                        << QStringLiteral("347598734 Error: cannot read ") + path + QStringLiteral(": ") + send.error;
                    reportStop(send.stop);
                    finish(done);
                    return;
                }
                if (send.handed) {
                    finish(done);
                    return;
                }
                withClipboardText(
                    [this, path, text = *send.text, label, done](const std::optional<QString> &selection) {
                        if (!selection) {
                            finish(done);
                            return;
                        }
                        pasteOnWorker(
                            path,
                            [target = &m_target, selection = *selection, path, text, label] {
                                PasteHandOver::pasteText(*target,
                                                         {u"\n", selection, ContentTexts::fileBlockHead(path), text,
                                                          ContentTexts::fileBlockTail(label)},
                                                         true);
                            },
                            done);
                    });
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
        this, [target = &m_target, folder, label] { return PasteHandOver::pasteFolder(*target, folder, label, false); },
        [this, folder, done](const FileText::Stop &stop) {
            m_foldersSending.remove(folder);
            reportStop(stop);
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
    pasteOnWorker(
        folder,
        [target = &m_target, folder, label] {
            if (const std::optional<QString> text = FolderStructure::text(folder, label))
                PasteHandOver::pasteText(*target, {*text}, false);
        },
        done);
}

void ContentSender::pasteOnWorker(const QString &path, std::function<void()> paste, Done done)
{
    SendWorker::run(
        this,
        [paste = std::move(paste)] {
            try {
                paste();
                return true;
            } catch (const std::bad_alloc &) {
                return false;
            }
        },
        [this, path, done](bool built) {
            if (!built)
                reportStop(outOfMemory(path));
            finish(done);
        });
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
    withClipboardPaths([this, done](const std::optional<QStringList> &paths) { sendEntityContent(paths, done); });
}

void ContentSender::sendEntityContent(const std::optional<QStringList> &paths, const Done &done)
{
    if (!paths) {
        finish(done);
        return;
    }
    const QString label = ContentTexts::instructionLabel();
    SendWorker::run(
        this,
        [target = &m_target, paths = *paths, label] {
            EntityContent content;
            QString fileBlocks;
            QString current;
            try {
                for (const QString &path : paths) {
                    current = path;
                    if (FileText::isValidFilePath(path)) {
                        const FileText::ReadResult read = FileText::readFile(path);
                        if (read.text) {
                            fileBlocks += ContentTexts::fileBlock(path, *read.text, label);
                            continue;
                        }
                        qCWarning(lcSend).noquote()
                            << QStringLiteral("Error reading file ") + path + QStringLiteral(": ") + read.error;
                        if (FileText::stopsSend(read.failure)) {
                            content.stops.append(stopOf(read, path));
                            return content;
                        }
                    } else if (FileText::isValidDirectoryPath(path)) {
                        // Folders go in where the page inserts text, as they are read; the named files
                        // follow at the end.
                        const FileText::Stop stop = PasteHandOver::pasteFolder(*target, path, label, false);
                        if (stop) {
                            content.stops.append(stop);
                            return content;
                        }
                    } else {
                        if (QFileInfo::exists(path))
                            content.stops.append({FileText::Failure::notRegular, path, QString()});
                        qCDebug(lcSend).noquote() << QStringLiteral("Not a file or folder: ") + path;
                    }
                }
                if (!fileBlocks.isEmpty())
                    PasteHandOver::pasteText(*target, {fileBlocks}, true);
            } catch (const std::bad_alloc &) {
                content.stops.append(outOfMemory(current));
            }
            return content;
        },
        [this, done](const EntityContent &content) {
            for (const FileText::Stop &stop : content.stops)
                reportStop(stop);
            finish(done);
        });
}

void ContentSender::handleEntityPathRequest(Done done)
{
    withClipboardPaths([this, done](const std::optional<QStringList> &paths) {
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
    });
}

void ContentSender::handleFolderStructureRequest(Done done)
{
    withClipboardPaths([this, done](const std::optional<QStringList> &paths) {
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
    });
}

void ContentSender::handleSnippetsRequest(Done done)
{
    sendFileToChat(QString(), PressedShortCutKeyPurpose::snippets, done);
}
