#include "send/ContentSender.h"

#include "common/FileText.h"
#include "common/LogCategories.h"
#include "page/ScriptTarget.h"
#include "send/ClipboardAccess.h"
#include "send/ContentTexts.h"
#include "send/FolderStructure.h"
#include "send/NativeRequestChannel.h"
#include "send/PageTextLimit.h"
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

using Sent = ContentSender::Sent;
using Outcome = PasteHandOver::Outcome;

// A path of a clipboard request that was left out while the others went on: the file it stopped
// at (itself, or one inside a folder) and why, or a folder's text refused or not taken.
struct LeftOut
{
    QString path;
    FileText::Stop stop;
    qint64 tooBigBytes = -1;
    Outcome outcome = Outcome::delivered;
};

struct EntityContent
{
    QList<Sent> told;
    QList<LeftOut> leftOut;
};

struct FileSend
{
    bool text = false; // the file's text is in `bytes`: the script needs the clipboard too
    QByteArray bytes;  // UTF-8
    bool handed = false;
    QString error;
    Sent sent;
};

// A send into a tab waits for the earlier sends into that tab only.
template <typename Work, typename Then>
void runInLane(const std::optional<int> &tab, QObject *context, Work &&work, Then &&then)
{
    if (tab)
        SendWorker::runIn(*tab, context, std::forward<Work>(work), std::forward<Then>(then));
    else
        SendWorker::run(context, std::forward<Work>(work), std::forward<Then>(then));
}

PasteHandOver::Destination into(ScriptTarget &target, const std::optional<int> &tab)
{
    return PasteHandOver::Destination(target, tab);
}

// The wording a file's block puts around its content.
qint64 blockWording(const QString &path, const QString &label)
{
    return ContentTexts::fileBlockHead(path).size() + ContentTexts::fileBlockTail(label).size();
}

FileText::Stop outOfMemory(const QString &path)
{
    return {FileText::Failure::outOfMemory, path, QStringLiteral("Not enough memory")};
}

QString failureReason(FileText::Failure failure)
{
    switch (failure) {
    case FileText::Failure::notRegular:
        return translate(QStringLiteral("not a regular file"));
    case FileText::Failure::unreadable:
        return translate(QStringLiteral("cannot be opened"));
    case FileText::Failure::outOfMemory:
        return translate(QStringLiteral("not enough memory"));
    case FileText::Failure::invalidText:
        return translate(QStringLiteral("the file is not UTF-8 text"));
    default:
        return translate(QStringLiteral("the read failed"));
    }
}

// One path left out of a request, and why, in the UI language: "PATH (REASON)".
QString leftOutLine(const QString &path, const FileText::Stop &stop, qint64 tooBigBytes, bool notTaken)
{
    QString why;
    if (tooBigBytes >= 0)
        why = translate(QStringLiteral("too big for the chat page"));
    else if (notTaken)
        why = translate(QStringLiteral("the chat page did not take it"));
    else if (stop.path != path) // a folder, at a file inside it
        why = translateWith(QStringLiteral("stopped at %v"), {{QStringLiteral("%v"), leftToRight(stop.path)}}) +
              QStringLiteral(": ") + failureReason(stop.failure);
    else
        why = failureReason(stop.failure);
    return leftToRight(path) + QStringLiteral(" (") + why + QLatin1Char(')');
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

QString ContentSender::notTakenMessage(const QString &what)
{
    if (what.isEmpty())
        return translate(QStringLiteral("The selection was not sent: the chat page did not take it"));
    return translateWith(QStringLiteral("%v was not sent: the chat page did not take it"),
                         {{QStringLiteral("%v"), leftToRight(what)}});
}

void ContentSender::report(const Sent &sent)
{
    if (sent.stop) {
        reportStop(sent.stop);
    } else if (sent.tooBigBytes >= 0) {
        emit sendFailed(PageTextLimit::fileMessage(sent.what, sent.tooBigBytes));
    } else if (sent.tooBigUnits >= 0) {
        emit sendFailed(PageTextLimit::selectionMessage(sent.tooBigUnits));
    } else if (sent.outcome == Outcome::notTaken) {
        qCWarning(lcSend).noquote() << QStringLiteral("The page did not take the text of ") +
                                           (sent.what.isEmpty() ? QStringLiteral("the selection") : sent.what);
        emit sendFailed(notTakenMessage(sent.what));
    }
}

std::optional<int> ContentSender::sendTab()
{
    if (!m_target.hasActiveWebView())
        return std::nullopt;
    return m_target.activeTabId();
}

void ContentSender::pasteIntoActiveTab(const QString &literal, bool appendToEnd)
{
    if (!hasActiveWebView())
        return;
    m_target.evaluateInActiveTab(ContentTexts::pasteScript(literal, appendToEnd));
}

void ContentSender::pasteContentAtEnd(const QString &text, Done done)
{
    if (text.size() > PageTextLimit::maxUnits()) {
        report({QString(), {}, -1, text.size()});
        finish(done);
        return;
    }
    // A selection can be a whole big file: it is escaped and handed over in pieces off the UI thread.
    const std::optional<int> tab = sendTab();
    runInLane(
        tab, this,
        [destination = into(m_target, tab), text] {
            Sent sent;
            try {
                sent.outcome = PasteHandOver::pasteText(destination, {text}, true);
            } catch (const std::bad_alloc &) {
                qCWarning(lcSend).noquote() << QStringLiteral("Not enough memory to paste the selection");
            }
            return sent;
        },
        [this, done](const Sent &sent) {
            report(sent);
            finish(done);
        });
}

void ContentSender::sendFileToChat(const QString &path, PressedShortCutKeyPurpose purpose, Done done)
{
    const QString label = ContentTexts::instructionLabel();
    switch (purpose) {
    case PressedShortCutKeyPurpose::snippets:
        handleSnippetsRequest(done);
        return;
    case PressedShortCutKeyPurpose::all:
    case PressedShortCutKeyPurpose::selectedAndAll: {
        // The page call of a whole file is built off the UI thread; one that needs the selection
        // too is built there once the clipboard has been read, after the file.
        const std::optional<int> tab = sendTab();
        runInLane(
            tab, this,
            [destination = into(m_target, tab), path, purpose, label] {
                FileSend send;
                send.sent.what = path;
                try {
                    // A text no page can hold is refused before it is read.
                    send.sent.tooBigBytes =
                        PageTextLimit::refusedBytes({QFile::encodeName(path)}, blockWording(path, label),
                                                    purpose == PressedShortCutKeyPurpose::selectedAndAll ? 1 : 0);
                    if (send.sent.tooBigBytes >= 0)
                        return send;
                    // The file's bytes are escaped straight into the pieces: its text is never
                    // held in UTF-16 as well.
                    FileText::ReadResult read;
                    QByteArray bytes;
                    if (!FileText::readRegularFileBytes(path, bytes, &read.error, &read.failure)) {
                        send.error = read.error;
                        send.sent.stop = stopOf(read, path);
                    } else if (!QByteArrayView(bytes).isValidUtf8()) {
                        send.error = QStringLiteral("the file is not UTF-8 text");
                    } else if (purpose == PressedShortCutKeyPurpose::all) {
                        send.sent.outcome = PasteHandOver::pasteUtf8(destination, {ContentTexts::fileBlockHead(path)},
                                                                     bytes, {ContentTexts::fileBlockTail(label)}, true);
                        send.handed = true;
                    } else {
                        send.bytes = std::move(bytes);
                        send.text = true;
                    }
                } catch (const std::bad_alloc &) {
                    send = FileSend();
                    send.error = QStringLiteral("Not enough memory");
                    send.sent.stop = outOfMemory(path);
                }
                return send;
            },
            [this, path, label, tab, done](const FileSend &send) {
                if (send.handed || send.sent.tooBigBytes >= 0) {
                    report(send.sent);
                    finish(done);
                    return;
                }
                if (!send.text) {
                    qCWarning(lcSend).noquote()
                        << QStringLiteral("347598734 Error: cannot read ") + path + QStringLiteral(": ") + send.error;
                    report(send.sent);
                    finish(done);
                    return;
                }
                withClipboardText(
                    [this, path, text = send.bytes, label, tab, done](const std::optional<QString> &selection) {
                        if (!selection) {
                            finish(done);
                            return;
                        }
                        const qint64 units =
                            1 + selection->size() + PageTextLimit::unitsOfUtf8(text) + blockWording(path, label);
                        if (units > PageTextLimit::maxUnits()) {
                            report({path, {}, -1, units});
                            finish(done);
                            return;
                        }
                        pasteOnWorker(
                            path, tab,
                            [destination = into(m_target, tab), selection = *selection, path, text, label] {
                                Sent sent;
                                sent.what = path;
                                sent.outcome = PasteHandOver::pasteUtf8(
                                    destination, {u"\n", selection, ContentTexts::fileBlockHead(path)}, text,
                                    {ContentTexts::fileBlockTail(label)}, true);
                                return sent;
                            },
                            done);
                    });
            });
        return;
    }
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
    const std::optional<int> tab = sendTab();
    runInLane(
        tab, this,
        [destination = into(m_target, tab), folder, label] {
            return PasteHandOver::pasteFolder(destination, folder, label, false);
        },
        [this, folder, done](const PasteHandOver::FolderOutcome &outcome) {
            m_foldersSending.remove(folder);
            report({folder, outcome.stop, outcome.tooBigBytes, -1, outcome.outcome});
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
    const std::optional<int> tab = sendTab();
    pasteOnWorker(
        folder, tab,
        [destination = into(m_target, tab), folder, label] {
            Sent sent;
            sent.what = folder;
            if (const std::optional<QString> text = FolderStructure::text(folder, label))
                sent.outcome = PasteHandOver::pasteText(destination, {*text}, false);
            return sent;
        },
        done);
}

void ContentSender::pasteOnWorker(const QString &path, std::optional<int> tab, std::function<Sent()> paste, Done done)
{
    runInLane(
        tab, this,
        [paste = std::move(paste)]() -> std::optional<Sent> {
            try {
                return paste();
            } catch (const std::bad_alloc &) {
                return std::nullopt;
            }
        },
        [this, path, done](const std::optional<Sent> &sent) {
            if (sent)
                report(*sent);
            else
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
    const std::optional<int> tab = sendTab();
    runInLane(
        tab, this,
        [destination = into(m_target, tab), paths = *paths, label] {
            EntityContent content;
            QString fileBlocks;
            QString current;
            try {
                // The named files make one text: one a page cannot hold is refused before any is read.
                QList<QByteArray> files;
                QStringList names;
                for (const QString &path : paths) {
                    if (FileText::isValidFilePath(path)) {
                        files.append(QFile::encodeName(path));
                        names.append(path);
                    }
                }
                const qint64 tooBig = PageTextLimit::refusedBytes(files, ContentTexts::fileBlock({}, {}, label).size());
                if (tooBig >= 0) {
                    content.told.append({names.join(QStringLiteral(", ")), {}, tooBig});
                    return content;
                }
                // A path that cannot be sent is left out and the others go on; the user is told
                // which were left out once the rest is pasted. One that names nothing is only logged.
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
                        if (read.failure != FileText::Failure::missing)
                            content.leftOut.append({path, {read.failure, path, read.error}});
                    } else if (FileText::isValidDirectoryPath(path)) {
                        // Folders go in where the page inserts text, as they are read; the named files
                        // follow at the end.
                        const PasteHandOver::FolderOutcome folder =
                            PasteHandOver::pasteFolder(destination, path, label, false);
                        if (folder.stop || folder.tooBigBytes >= 0 || folder.outcome == Outcome::notTaken) {
                            qCWarning(lcSend).noquote() << QStringLiteral("Left out the folder ") + path;
                            content.leftOut.append({path, folder.stop, folder.tooBigBytes, folder.outcome});
                        }
                    } else if (QFileInfo::exists(path)) {
                        qCDebug(lcSend).noquote() << QStringLiteral("Not a regular file: ") + path;
                        content.leftOut.append({path, {FileText::Failure::notRegular, path, QString()}});
                    } else {
                        qCDebug(lcSend).noquote() << QStringLiteral("Not a file or folder: ") + path;
                    }
                }
                if (!fileBlocks.isEmpty()) {
                    Sent sent;
                    sent.what = names.join(QStringLiteral(", "));
                    sent.outcome = PasteHandOver::pasteText(destination, {fileBlocks}, true);
                    content.told.append(sent);
                }
            } catch (const std::bad_alloc &) {
                content.told.append({current, outOfMemory(current)});
            }
            return content;
        },
        [this, done](const EntityContent &content) {
            for (const Sent &sent : content.told)
                report(sent);
            if (!content.leftOut.isEmpty()) {
                QStringList why;
                for (const LeftOut &out : content.leftOut)
                    why.append(leftOutLine(out.path, out.stop, out.tooBigBytes, out.outcome == Outcome::notTaken));
                emit sendFailed(translateWith(QStringLiteral("Left out of the send: %v"),
                                              {{QStringLiteral("%v"), why.join(QStringLiteral("; "))}}));
            }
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

void ContentSender::handleSnippetsRequest(Done done, Done read)
{
    withClipboardText([this, done, read](const std::optional<QString> &selection) {
        // The runner may have the user's clipboard back now: the selection has been read.
        finish(read);
        if (selection)
            pasteContentAtEnd(ContentTexts::snippet(*selection), done);
        else
            finish(done);
    });
}
