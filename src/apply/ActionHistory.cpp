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
    QList<ActionBlock> entries; // a copy of its own: later changes to the list belong to later saves
    std::shared_ptr<QPromise<void>> promise;
};

struct State
{
    QList<ActionBlock> history;
    std::deque<PendingSave> saves;
    bool saving = false;
    bool failureTold = false;
    QString damagedCopy; // where a partly read file was kept, until told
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
    bool damaged = false; // some of the file could not be read; `entries` are its whole entries
};

// The whole file at once, as any store reads: its status and message decide what happens to an
// unusable file.
Decoded decodeWholeFile(const QString &path)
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

// A full history is tens of megabytes, so its entries are decoded side by side; anything short of
// a clean read falls back to the whole-file read, and a broken file is judged as before.
Decoded decodeHistory(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return decodeWholeFile(path);
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return decodeWholeFile(path);
    Decoded decoded;
    if (std::optional<QList<ActionBlock>> entries = ActionHistory::decodeEntries(bytes)) {
        decoded.entries = std::move(*entries);
        return decoded;
    }
    // One damaged entry (a file cut short, a bad element) costs only itself.
    bool whole = true;
    QList<ActionBlock> salvaged = ActionHistory::decodeWholeEntries(bytes, &whole);
    if (whole || salvaged.isEmpty())
        return decodeWholeFile(path);
    decoded.entries = std::move(salvaged);
    decoded.damaged = true;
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
            if (!decoded.error.isEmpty()) {
                qCWarning(lcApply).noquote()
                    << QStringLiteral("43534098 Error loading history blocks history: ") + decoded.error;
                createDefaultHistory(actionHistoryFile());
                return;
            }
            if (decoded.damaged) {
                // The file is kept as it was before the entries read from it replace it.
                const QString file = actionHistoryFile();
                QString copy, error;
                if (!JsonFile::keepUnreadableCopy(file, &copy).succeeded(&error)) {
                    qCWarning(lcApply).noquote()
                        << QStringLiteral("43534098 Error loading history blocks history: ") + error;
                    throw std::runtime_error(error.toStdString());
                }
                qCWarning(lcApply).noquote()
                    << QStringLiteral("Part of the action history could not be read; kept as ") + copy;
                state().damagedCopy = copy;
                state().history.append(decoded.entries);
                saveActionHistory();
                return;
            }
            state().history.append(decoded.entries);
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

namespace {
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
} // namespace

QList<ActionBlock> ActionHistory::decodeWholeEntries(const QByteArray &bytes, bool *whole)
{
    *whole = true;
    const std::optional<QList<QByteArrayView>> elements = JsonFile::damagedArrayElements(bytes, whole);
    QList<ActionBlock> entries;
    if (!elements) {
        *whole = false;
        return entries;
    }
    const QList<std::optional<ActionBlock>> decoded = decodeEach(*elements);
    entries.reserve(decoded.size());
    for (const std::optional<ActionBlock> &entry : decoded) {
        if (entry)
            entries.append(*entry);
        else
            *whole = false;
    }
    return entries;
}

QString ActionHistory::takeDamagedCopy()
{
    return std::exchange(state().damagedCopy, QString());
}

std::optional<QList<ActionBlock>> ActionHistory::decodeEntries(const QByteArray &bytes)
{
    const std::optional<QList<QByteArrayView>> elements = JsonFile::arrayElements(bytes);
    if (!elements)
        return std::nullopt;
    const QList<std::optional<ActionBlock>> decoded = decodeEach(*elements);
    QList<ActionBlock> entries;
    entries.reserve(decoded.size());
    for (const std::optional<ActionBlock> &entry : decoded) {
        if (!entry)
            return std::nullopt;
        entries.append(*entry);
    }
    return entries;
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
    s.damagedCopy.clear();
}
