#include "apply/ActionHistory.h"

#include "apply/JsonFields.h"
#include "common/DataFolder.h"
#include "common/DebugLog.h"

#include <QCoreApplication>
#include <QPromise>
#include <QtConcurrent>
#include <deque>
#include <memory>

namespace {

struct PendingSave
{
    OrderedJson entries;
    std::shared_ptr<QPromise<void>> promise;
};

struct State
{
    QList<ActionBlock> history;
    std::deque<PendingSave> saves;
    bool saving = false;
    ActionHistory::Writer writer;
};

State &state()
{
    static State s_state;
    return s_state;
}

const QString kFileName = QStringLiteral("action_blocks_history.json");

struct Decoded
{
    QList<ActionBlock> entries;
    bool missingOrBlank = false;
    QString error;
};

Decoded decodeHistory(const QString &path)
{
    Decoded decoded;
    const JsonFile::ReadResult read = JsonFile::read(path);
    if (read.status == JsonFile::Status::Missing || read.status == JsonFile::Status::Blank) {
        decoded.missingOrBlank = true;
        return decoded;
    }
    if (read.status != JsonFile::Status::Parsed) {
        decoded.error = read.error;
        return decoded;
    }
    try {
        if (!read.json.is_array())
            throw JsonFieldError("the history is not an array");
        for (const OrderedJson &entry : read.json)
            decoded.entries.append(ActionBlock::fromJson(entry));
    } catch (const std::exception &e) {
        decoded.entries.clear();
        decoded.error = QString::fromUtf8(e.what());
    }
    return decoded;
}

QString encodeAndWrite(const OrderedJson &entries, const ActionHistory::Writer &writer)
{
    QString error;
    const QString path = ActionHistory::actionHistoryFile(&error);
    if (path.isEmpty())
        return error;
    QByteArray bytes;
    try {
        bytes = JsonFile::dump(entries);
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    }
    const bool written = writer ? writer(path, bytes, &error) : JsonFile::writeBytes(path, bytes, &error);
    if (!written)
        return error.isEmpty() ? QStringLiteral("write failed: ") + path : error;
    return {};
}

void startNextSave()
{
    State &s = state();
    if (s.saving || s.saves.empty())
        return;
    s.saving = true;
    PendingSave save = std::move(s.saves.front());
    s.saves.pop_front();
    QtConcurrent::run([entries = std::move(save.entries), writer = s.writer]() {
        return encodeAndWrite(entries, writer);
    }).then(QCoreApplication::instance(), [promise = save.promise](const QString &error) {
        if (error.isEmpty()) {
            promise->finish();
        } else {
            debugLog(QStringLiteral("Error saving action history: ") + error);
            promise->setException(std::make_exception_ptr(std::runtime_error(error.toStdString())));
            promise->finish();
        }
        state().saving = false;
        startNextSave();
    });
}

} // namespace

QList<ActionBlock> &ActionHistory::actionBlocksHistory()
{
    return state().history;
}

QString ActionHistory::actionHistoryFile(QString *error)
{
    return appDataFile(kFileName, error);
}

void ActionHistory::createDefaultHistory(const QString &file)
{
    QString error;
    // An unreadable file is kept beside itself before "[]" replaces it.
    if (file.isEmpty() || !JsonFile::replaceWithDefaults(file, QByteArrayLiteral("[]"), &error)) {
        if (file.isEmpty())
            error = QStringLiteral("Unable to get application documents directory");
        debugLog(QStringLiteral("Error creating default history: ") + error);
        throw std::runtime_error(error.toStdString());
    }
    state().history.clear();
}

QFuture<void> ActionHistory::loadActionHistory()
{
    state().history.clear();
    QString error;
    const QString path = actionHistoryFile(&error);
    if (path.isEmpty()) {
        debugLog(QStringLiteral("43534098 Error loading history blocks history: ") + error);
        return QtFuture::makeExceptionalFuture(std::make_exception_ptr(std::runtime_error(error.toStdString())));
    }
    return QtConcurrent::run([path]() { return decodeHistory(path); })
        .then(QCoreApplication::instance(), [](const Decoded &decoded) {
            if (decoded.missingOrBlank) {
                createDefaultHistory(actionHistoryFile());
                return;
            }
            if (!decoded.error.isEmpty()) {
                debugLog(QStringLiteral("43534098 Error loading history blocks history: ") + decoded.error);
                createDefaultHistory(actionHistoryFile());
                return;
            }
            state().history.append(decoded.entries);
        });
}

QFuture<void> ActionHistory::saveActionHistory()
{
    // The copy is taken now: later changes to the list belong to later saves.
    OrderedJson entries = OrderedJson::array();
    for (const ActionBlock &block : std::as_const(state().history))
        entries.push_back(block.toJson());
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QFuture<void> future = promise->future();
    state().saves.push_back(PendingSave{std::move(entries), promise});
    startNextSave();
    return future;
}

QFuture<void> ActionHistory::appendActionBlock(const ActionBlock &block)
{
    state().history.append(block);
    return trimActionHistory();
}

QFuture<void> ActionHistory::trimActionHistory()
{
    QList<ActionBlock> &history = state().history;
    if (history.size() > maxEntries)
        history.remove(0, history.size() - maxEntries);
    return saveActionHistory();
}

void ActionHistory::setWriterForTesting(Writer writer)
{
    state().writer = std::move(writer);
}

void ActionHistory::resetForTesting()
{
    State &s = state();
    s.history.clear();
    s.writer = nullptr;
}
