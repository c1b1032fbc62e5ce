#include "BenchCommands.h"
#include "BenchSupport.h"
#include "GenerateData.h"
#include "apply/ActionHistory.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

using namespace BenchSupport;

namespace {
bool positiveOption(Args &args, const QString &name, qint64 *value, QString *error)
{
    const std::optional<QString> text = args.option(name);
    if (!text)
        return true;
    bool ok = false;
    *value = text->toLongLong(&ok);
    if (!ok || *value <= 0) {
        *error = name + QStringLiteral(" takes a number above 0");
        return false;
    }
    return true;
}
} // namespace

namespace BenchSupport {
bool historySpec(Args &args, HistorySpec *spec, QString *error)
{
    qint64 changes = spec->changesPerEntry;
    qint64 kb = spec->fileKb;
    if (!positiveOption(args, QStringLiteral("--changes"), &changes, error) ||
        !positiveOption(args, QStringLiteral("--file-kb"), &kb, error))
        return false;
    spec->changesPerEntry = int(changes);
    spec->fileKb = int(kb);
    return true;
}
} // namespace BenchSupport

int BenchCommands::history(Args &args)
{
    Report report(QStringLiteral("history"));
    HistorySpec spec;
    QString specError;
    if (!historySpec(args, &spec, &specError))
        return report.fail(specError);
    const std::optional<QStringList> rest = positionals(args, 1, report);
    if (!rest)
        return Report::failed;
    bool ok = false;
    spec.entries = (*rest)[0].toLongLong(&ok);
    if (!ok || spec.entries <= 0)
        return report.fail(QStringLiteral("N must be a number above 0"));
    report.count("entries", spec.entries);
    report.count("changes_per_entry", spec.changesPerEntry);
    report.count("file_kb", spec.fileKb);
    const QList<ActionBlock> entries = generateHistory(spec);

    // Encoding alone, as a save's worker does it.
    const Measure encoding;
    const QByteArray encoded = ActionHistory::encodeEntries(entries);
    const Sample encodedSample = encoding.stop();
    report.count("file_bytes", encoded.size(), QStringLiteral("bytes"));
    report.phase("encode", encodedSample);

    // The program's save: the list is copied on the UI thread, encoded and written in a worker.
    ActionHistory::actionBlocksHistory() = entries;
    const Measure saving;
    QElapsedTimer onUiThread;
    onUiThread.start();
    const QFuture<void> saved = ActionHistory::saveActionHistory();
    const double uiMs = double(onUiThread.nsecsElapsed()) / 1e6;
    waitFor(saved);
    const Sample savedSample = saving.stop();
    if (const QString failure = failureOf(saved); !failure.isEmpty())
        return report.fail(QStringLiteral("save: ") + failure);
    report.phase("save", savedSample);
    report.number("save_ui_thread_ms", uiMs, QStringLiteral("ms"));

    // Writing alone: the atomic write the save uses, over the file the save left (it waits for
    // the disk, and for the old file to go).
    const Measure writing;
    QString error;
    if (!JsonFile::writePieces(ActionHistory::actionHistoryFile(), {encoded}).succeeded(&error))
        return report.fail(error);
    report.phase("write", writing.stop());

    // The program's load: read and decoded in a worker, adopted on the UI thread.
    ActionHistory::actionBlocksHistory().clear();
    const Measure loading;
    const QFuture<void> loaded = ActionHistory::loadActionHistory();
    waitFor(loaded);
    const Sample loadedSample = loading.stop();
    if (const QString failure = failureOf(loaded); !failure.isEmpty())
        return report.fail(QStringLiteral("load: ") + failure);
    report.phase("load", loadedSample);
    const qsizetype back = ActionHistory::actionBlocksHistory().size();
    report.count("loaded_entries", back);

    // Decoding alone: the file read and its entries decoded, as a load's worker does it.
    const Measure decoding;
    QFile file(ActionHistory::actionHistoryFile());
    const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    const std::optional<QList<ActionBlock>> decoded = ActionHistory::decodeEntries(bytes);
    report.phase("decode", decoding.stop());

    // A file with 4 KiB zeroed in its middle: the entries after the damage are found again.
    QByteArray damaged = bytes;
    damaged.replace(damaged.size() / 2, qMin<qsizetype>(4096, damaged.size() / 2), QByteArray(4096, '\0'));
    const Measure salvaging;
    JsonFile::Loss loss;
    const qsizetype salvaged = ActionHistory::decodeWholeEntries(damaged, &loss).size();
    report.phase("salvage", salvaging.stop());
    report.count("salvaged_entries", salvaged);
    report.count("left_out_at_least", loss.leftOut);
    return report.finish(back == entries.size() && decoded && decoded->size() == entries.size() &&
                         salvaged >= entries.size() - 2 - 4096 / qMax<qsizetype>(1, bytes.size() / entries.size()));
}
