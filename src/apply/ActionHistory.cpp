#include "apply/ActionHistory.h"

#include "apply/JsonFields.h"
#include "common/DataFolder.h"
#include "common/LogCategories.h"

#include <QCoreApplication>
#include <QPromise>
#include <QThread>
#include <QtConcurrent>
#include <deque>
#include <memory>

namespace {

struct PendingSave
{
    // A copy of its own: later changes to the list belong to later saves. None: only the list of
    // unfinished entries is written.
    std::optional<QList<ActionBlock>> entries;
    std::optional<QStringList> unfinished; // written first, when it changed since the last save
    std::shared_ptr<QPromise<void>> promise;
};

struct State
{
    QList<ActionBlock> history;
    std::deque<PendingSave> saves;
    bool saving = false;
    bool failureTold = false;
    QHash<QString, int> unfinished; // entry time -> writes recorded ahead and still running
    bool unfinishedChanged = false;
    ActionHistory::Writer writer;
};

State &state()
{
    static State s_state;
    return s_state;
}

const QString kFileName = QStringLiteral("action_blocks_history.json");
// The entries whose writes were recorded ahead and may not all have landed.
const QString kUnfinishedFileName = QStringLiteral("action_blocks_unfinished.json");

struct Decoded
{
    QList<ActionBlock> entries;
    bool missingOrBlank = false;
    QString error;
    std::optional<JsonFile::Loss> damaged; // some of the file could not be read; `entries` are its whole entries
    QString keepError;                     // an unusable or damaged file could not be kept aside
};

// A history holds whole file texts, an answer of a file of hundreds of megabytes among them.
constexpr qint64 kMaxHistoryBytes = qint64(16) << 30;

QList<std::optional<ActionBlock>> decodeEach(const QList<QByteArrayView> &elements)
{
    return QtConcurrent::blockingMapped(elements, [](QByteArrayView text) -> std::optional<ActionBlock> {
        bool ok = false;
        const OrderedJson json = JsonFile::parse(QByteArray::fromRawData(text.data(), text.size()), nullptr, &ok);
        if (!ok)
            return std::nullopt;
        try {
            return ActionBlock::fromJson(json);
        } catch (const std::exception &) {
            return std::nullopt;
        }
    });
}

// What a history file's bytes hold: every entry when `clean`; otherwise those that still read
// whole, and `loss` counts the ones left out.
struct Reading
{
    QList<ActionBlock> entries;
    bool clean = true;
    JsonFile::Loss loss;
};

// The entries of a damaged stretch of the file, found by the start of each.
void salvageInto(Reading &reading, QByteArrayView text)
{
    reading.clean = false;
    const JsonFile::Salvage salvage = JsonFile::salvageRecords(text, "prompt");
    reading.loss.leftOut += salvage.loss.leftOut;
    reading.loss.atLeast = reading.loss.atLeast || salvage.loss.atLeast;
    if (salvage.records.isEmpty() && salvage.loss.leftOut == 0) {
        // No entry begins there: what stood there may have been one.
        ++reading.loss.leftOut;
        reading.loss.atLeast = true;
    }
    for (std::optional<ActionBlock> &entry : decodeEach(salvage.records)) {
        if (entry)
            reading.entries.append(std::move(*entry));
        else
            ++reading.loss.leftOut;
    }
}

// A full history is hundreds of megabytes, so its entries are decoded side by side, once: where
// the list still splits into its elements, only the stretches of elements that do not read are
// searched again for the entries inside them; otherwise the whole file is.
Reading readEntries(const QByteArray &bytes)
{
    Reading reading;
    const std::optional<QList<QByteArrayView>> elements = JsonFile::arrayElements(bytes);
    if (!elements) {
        salvageInto(reading, bytes);
        return reading;
    }
    QList<std::optional<ActionBlock>> decoded = decodeEach(*elements);
    reading.entries.reserve(decoded.size());
    for (qsizetype i = 0; i < decoded.size();) {
        if (decoded[i]) {
            reading.entries.append(std::move(*decoded[i]));
            decoded[i].reset();
            ++i;
            continue;
        }
        qsizetype end = i;
        while (end < decoded.size() && !decoded[end])
            ++end;
        const QByteArrayView last = (*elements)[end - 1];
        salvageInto(reading, QByteArrayView((*elements)[i].data(), last.data() + last.size()));
        i = end;
    }
    return reading;
}

// A damaged file keeps every entry that still reads whole, wherever the damage lies; one with none
// is judged as a whole, as every store does.
Decoded decodeHistory(const QString &path)
{
    Decoded decoded;
    JsonFile::ReadResult read;
    if (!JsonFile::readBytes(path, kMaxHistoryBytes, read)) {
        decoded.missingOrBlank = read.status == JsonFile::Status::Missing || read.status == JsonFile::Status::Blank;
        decoded.error = read.error;
    } else {
        Reading reading = readEntries(read.bytes);
        read.bytes = QByteArray(); // the file's bytes go before the entries are handed on
        decoded.entries = std::move(reading.entries);
        if (reading.clean)
            return decoded;
        if (decoded.entries.isEmpty())
            decoded.error = QStringLiteral("no entry of the history could be read");
        else
            decoded.damaged = reading.loss;
    }
    // The file as it was is kept (and the user told where) here rather than on the UI thread: it
    // may be hundreds of megabytes.
    if (!decoded.missingOrBlank)
        JsonFile::keepUnreadableCopy(path, nullptr, decoded.damaged).succeeded(&decoded.keepError);
    return decoded;
}

// An entry this large (an answer of a file of many megabytes) is not encoded ahead: its JSON is
// made as it is written, so it is never held whole beside the texts it is made of.
constexpr qsizetype kStreamedChars = 4 * 1024 * 1024;

// The entries' JSON in runs, encoded side by side a few runs ahead of the one taken: the first
// runs are written while later ones are still being encoded, and only a few are held at once.
// Each run is its entries' JSON with the commas between them (a leading one for every run but
// the first), so the file is "[", the runs in order, and "]".
class EncodedRuns
{
public:
    // Takes the next bytes of the file; false stops the write.
    using Sink = std::function<bool(QByteArrayView bytes)>;

    explicit EncodedRuns(const QList<ActionBlock> &entries) : m_entries(entries)
    {
        const int threads = std::max(1, QThread::idealThreadCount());
        m_count = std::min<qsizetype>(entries.size(), 16 * threads);
        m_ahead = 2 * threads;
        m_runs.reserve(m_count);
        while (m_runs.size() < std::min(m_count, m_ahead))
            startNext();
    }
    // Runs not started yet are not needed; the running ones hold their own copy of the entries.
    ~EncodedRuns()
    {
        for (QFuture<Encoded> &run : m_runs)
            run.cancel();
    }
    EncodedRuns(const EncodedRuns &) = delete;
    EncodedRuns &operator=(const EncodedRuns &) = delete;

    qsizetype count() const { return m_count; }
    // Hands run `i` to `sink` once it is encoded, its large entries encoded on the way; runs are
    // written in order, each once.
    bool write(qsizetype i, const Sink &sink)
    {
        const Encoded run = m_runs[i].result();
        m_runs[i] = QFuture<Encoded>();
        if (m_runs.size() < m_count)
            startNext();
        for (qsizetype part = 0; part < run.parts.size(); ++part) {
            if (!sink(run.parts[part]))
                return false;
            if (part < run.streamed.size() && !writeStreamed(m_entries[run.streamed[part]], sink))
                return false;
        }
        return true;
    }

private:
    // The bytes of a run, with the large entries left out between them: parts[k], then the
    // entry streamed[k], and so on.
    struct Encoded
    {
        QList<QByteArray> parts;
        QList<qsizetype> streamed;
    };

    static bool writeStreamed(const ActionBlock &entry, const Sink &sink)
    {
        bool written = true;
        QByteArray out;
        entry.appendJson(out, [&](QByteArray &bytes) {
            written = written && sink(bytes);
            bytes.clear();
        });
        return written && sink(out);
    }

    void startNext()
    {
        const qsizetype r = m_runs.size();
        const qsizetype from = m_entries.size() * r / m_count;
        const qsizetype to = m_entries.size() * (r + 1) / m_count;
        m_runs.append(QtConcurrent::run([entries = m_entries, from, to]() {
            Encoded run;
            QByteArray out;
            for (qsizetype i = from; i < to; ++i) {
                if (i > 0)
                    out += ',';
                if (entries[i].textSize() >= kStreamedChars) {
                    run.parts.append(std::exchange(out, QByteArray()));
                    run.streamed.append(i);
                } else {
                    entries[i].appendJson(out);
                }
            }
            run.parts.append(out);
            return run;
        }));
    }

    const QList<ActionBlock> m_entries;
    qsizetype m_count = 0;
    qsizetype m_ahead = 0;
    QList<QFuture<Encoded>> m_runs;
};

FileResult writeEntries(const QString &path, const QList<ActionBlock> &entries)
{
    EncodedRuns runs(entries);
    return JsonFile::writeProduced(path, [&runs](const AtomicFileWriter::Sink &sink, QString *) {
        if (!sink({"["}))
            return false;
        const EncodedRuns::Sink bytes = [&sink](QByteArrayView piece) { return sink({piece}); };
        for (qsizetype i = 0; i < runs.count(); ++i) {
            if (!runs.write(i, bytes))
                return false;
        }
        return sink({"]"});
    });
}

QString encodeAndWrite(const QList<ActionBlock> &entries, const ActionHistory::Writer &writer)
{
    QString error;
    const QString path = ActionHistory::actionHistoryFile(&error);
    if (path.isEmpty())
        return error;
    bool written = false;
    try {
        if (writer)
            written = writer(path, ActionHistory::encodeEntries(entries), &error);
        else
            written = writeEntries(path, entries).succeeded(&error);
    } catch (const std::exception &e) {
        // Out of memory while encoding: the file stays as it was.
        return QString::fromUtf8(e.what());
    }
    if (!written)
        return error.isEmpty() ? QStringLiteral("write failed: ") + path : error;
    return {};
}

// Durable before the history that claims their writes is written: a kill in between leaves the
// entries named for the next start to check.
QString writeUnfinished(const QStringList &times)
{
    QString error;
    const QString path = appDataFile(kUnfinishedFileName, &error);
    if (path.isEmpty())
        return error;
    if (times.isEmpty()) {
        QFile file(path);
        return !file.exists() || file.remove() ? QString() : file.errorString();
    }
    OrderedJson list = OrderedJson::array();
    for (const QString &time : times)
        list.push_back(stdstr(time));
    JsonFile::write(path, list).succeeded(&error);
    return error;
}

void startNextSave()
{
    State &s = state();
    if (s.saving || s.saves.empty())
        return;
    s.saving = true;
    PendingSave save = std::move(s.saves.front());
    s.saves.pop_front();
    const bool carried = save.unfinished.has_value();
    const bool history = save.entries.has_value();
    QtConcurrent::run([entries = std::move(save.entries), unfinished = std::move(save.unfinished),
                       writer = s.writer]() {
        if (unfinished) {
            if (QString error = writeUnfinished(*unfinished); !error.isEmpty())
                return error;
        }
        return entries ? encodeAndWrite(*entries, writer) : QString();
    }).then(QCoreApplication::instance(), [promise = save.promise, carried, history](const QString &error) {
        if (!error.isEmpty() && carried)
            state().unfinishedChanged = true; // the next save writes the list again
        if (error.isEmpty()) {
            if (history) // a failed history save is told until the history is saved again
                state().failureTold = false;
            promise->finish();
        } else {
            qCWarning(lcApply).noquote() << QStringLiteral("Error saving action history: ") + error;
            promise->setException(std::make_exception_ptr(std::runtime_error(error.toStdString())));
            promise->finish();
        }
        state().saving = false;
        startNextSave();
    });
}

std::optional<QStringList> takeUnfinishedChange()
{
    State &s = state();
    if (!std::exchange(s.unfinishedChanged, false))
        return std::nullopt;
    return QStringList(s.unfinished.keyBegin(), s.unfinished.keyEnd());
}

QFuture<void> enqueueUnfinishedOnly()
{
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QFuture<void> future = promise->future();
    state().saves.push_back(PendingSave{std::nullopt, takeUnfinishedChange(), promise});
    startNextSave();
    return future;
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
    if (file.isEmpty() || !JsonFile::replaceWithDefaults(file, QByteArrayLiteral("[]")).succeeded(&error)) {
        if (file.isEmpty())
            error = QStringLiteral("Unable to get application documents directory");
        qCWarning(lcApply).noquote() << QStringLiteral("Error creating default history: ") + error;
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
        qCWarning(lcApply).noquote() << QStringLiteral("43534098 Error loading history blocks history: ") + error;
        return QtFuture::makeExceptionalFuture(std::make_exception_ptr(std::runtime_error(error.toStdString())));
    }
    return QtConcurrent::run([path]() { return decodeHistory(path); })
        .then(QCoreApplication::instance(), [](const Decoded &decoded) {
            if (decoded.missingOrBlank) {
                createDefaultHistory(actionHistoryFile());
                return;
            }
            if (!decoded.error.isEmpty())
                qCWarning(lcApply).noquote()
                    << QStringLiteral("43534098 Error loading history blocks history: ") + decoded.error;
            // A file that could not be kept is left as it is, and nothing replaces it.
            if (!decoded.keepError.isEmpty()) {
                qCWarning(lcApply).noquote()
                    << QStringLiteral("43534098 Error loading history blocks history: ") + decoded.keepError;
                throw std::runtime_error(decoded.keepError.toStdString());
            }
            if (!decoded.error.isEmpty()) {
                QString error;
                if (!JsonFile::writeBytes(actionHistoryFile(), QByteArrayLiteral("[]")).succeeded(&error)) {
                    qCWarning(lcApply).noquote() << QStringLiteral("Error creating default history: ") + error;
                    throw std::runtime_error(error.toStdString());
                }
                return;
            }
            state().history.append(decoded.entries);
            if (decoded.damaged)
                saveActionHistory(); // what was read takes the place of the file kept aside
        });
}

QFuture<void> ActionHistory::saveActionHistory()
{
    // The copy is taken now, and only copied here: the history actions change recorded changes in
    // place, so each is copied (its texts are shared), and encoding a long history is left to the worker.
    QList<ActionBlock> entries = state().history;
    for (ActionBlock &entry : entries) {
        for (CodeBlockInfoPtr &change : entry.codeBlockInfos)
            change = std::make_shared<CodeBlockInfo>(*change);
    }
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QFuture<void> future = promise->future();
    state().saves.push_back(PendingSave{std::move(entries), takeUnfinishedChange(), promise});
    startNextSave();
    return future;
}

void ActionHistory::beginWrites(const LocalTime &time)
{
    State &s = state();
    if (s.unfinished[time.toIsoString()]++ == 0)
        s.unfinishedChanged = true;
}

void ActionHistory::endWrites(const LocalTime &time)
{
    State &s = state();
    const QString key = time.toIsoString();
    const auto it = s.unfinished.find(key);
    if (it == s.unfinished.end() || --*it > 0)
        return;
    s.unfinished.erase(it);
    s.unfinishedChanged = true;
    // After every save asked so far, so the entry stays named until the history says what happened.
    enqueueUnfinishedOnly();
}

QStringList ActionHistory::unfinishedAtStart()
{
    const QString path = appDataFile(kUnfinishedFileName);
    if (path.isEmpty())
        return {};
    const JsonFile::ReadResult read = JsonFile::read(path);
    QStringList times;
    if (read.status == JsonFile::Status::Parsed && read.json.is_array()) {
        for (const OrderedJson &time : read.json) {
            if (time.is_string())
                times.append(qstr(time.get<std::string>()));
        }
    } else if (read.status != JsonFile::Status::Missing) {
        qCWarning(lcApply).noquote() << QStringLiteral("The list of unfinished writes could not be read: ") + path;
    }
    return times;
}

QFuture<void> ActionHistory::forgetUnfinishedAtStart()
{
    state().unfinishedChanged = true;
    return enqueueUnfinishedOnly();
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

void ActionHistory::withdrawEntryOf(const CodeBlockInfoPtr &change)
{
    state().history.removeIf([&change](const ActionBlock &entry) { return entry.codeBlockInfos.contains(change); });
}

QByteArray ActionHistory::encodeEntries(const QList<ActionBlock> &entries)
{
    EncodedRuns runs(entries);
    QByteArray bytes("[");
    for (qsizetype i = 0; i < runs.count(); ++i) {
        runs.write(i, [&bytes](QByteArrayView piece) {
            bytes += piece;
            return true;
        });
    }
    bytes += ']';
    return bytes;
}

QList<ActionBlock> ActionHistory::decodeWholeEntries(const QByteArray &bytes, JsonFile::Loss *loss)
{
    Reading reading = readEntries(bytes);
    *loss = reading.loss;
    return std::move(reading.entries);
}

std::optional<QList<ActionBlock>> ActionHistory::decodeEntries(const QByteArray &bytes)
{
    Reading reading = readEntries(bytes);
    if (!reading.clean)
        return std::nullopt;
    return std::move(reading.entries);
}

bool ActionHistory::claimFailureNotice()
{
    return !std::exchange(state().failureTold, true);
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
    s.failureTold = false;
    s.unfinished.clear();
    s.unfinishedChanged = false;
}
