/*
 * Runs the `history` bench: it generates N entries, times encoding, the program's save (and the
 * part of it spent on the calling thread), and a bare atomic write, then writes a copy of the file
 * with zeroed bytes. Each reading (load, decode, salvage) runs in a child process started as
 * `history-phase`. The child prints its report, and the parent parses only its last output line
 * for the phase sample, resident sizes and entry count. The bench passes when load and decode
 * return every entry and salvage loses no more than the zeroed bytes can cover.
 */
#include "BenchCommands.h"
#include "BenchSupport.h"
#include "GenerateData.h"
#include "apply/ActionHistory.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <unistd.h>

using namespace BenchSupport;

namespace {
// An absent option leaves `*value` as it was and succeeds. A present one must parse as a whole
// number above 0; `*value` is overwritten before that check, so callers should not use it after
// false.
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

// One reading of a history file, measured in a process of its own (`history-phase`).
struct PhaseRun
{
    QString name;
    QString error;
    Sample sample;
    qint64 baselineKb = 0; // resident before the reading
    qint64 afterKb = 0;    // resident once it is done, what it read still held
    qsizetype entries = 0;
};

PhaseRun runPhase(const QString &name, const QString &file)
{
    PhaseRun run;
    run.name = name;
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("history-phase"), name, file});
    if (!child.waitForFinished(-1) || child.exitStatus() != QProcess::NormalExit) {
        run.error = QStringLiteral("the measuring process did not end: ") + child.errorString();
        return run;
    }
    // Only the last line of the trimmed output is parsed, so earlier lines from the child are
    // ignored; empty output gives one empty line, which fails to parse.
    const QList<QByteArray> lines = child.readAllStandardOutput().trimmed().split('\n');
    bool parsed = false;
    const OrderedJson json = JsonFile::parse(lines.value(lines.size() - 1), nullptr, &parsed);
    if (!parsed || !json.is_object() || !json.contains("ok")) {
        run.error = QStringLiteral("the measuring process said nothing readable");
        return run;
    }
    if (!json.value("ok", false)) {
        run.error = QString::fromStdString(json.value("error", std::string("failed")));
        return run;
    }
    // The phase's figures sit under a key equal to the phase name, e.g. "load"; the baseline,
    // after and entry figures sit at the top level.
    const OrderedJson &phase = json.at(stdstr(name));
    run.sample.wallMs = phase.value("wall_ms", 0.0);
    run.sample.cpuMs = phase.value("cpu_ms", 0.0);
    run.sample.peakRssKb = phase.value("peak_rss_kb", qint64(0));
    run.sample.peakOfPhase = phase.value("peak_of_phase", false);
    run.baselineKb = json.value("baseline_rss_kb", qint64(0));
    run.afterKb = json.value("after_rss_kb", qint64(0));
    run.entries = json.value("entries", qint64(0));
    return run;
}

// Resident memory over the process's baseline, per byte of the file: at the phase's peak and
// once it is done.
void reportPhase(Report &report, const PhaseRun &run, qint64 fileBytes)
{
    const QByteArray name = run.name.toUtf8();
    report.phase(name.constData(), run.sample);
    // Converts KB to bytes and divides by the file size. For example, 20480 KB over baseline for a
    // 10485760-byte file gives 20480 * 1024 / 10485760 = 2.0. `qMax` keeps an empty file from
    // dividing by zero.
    const double perByte = 1024.0 / double(qMax<qint64>(1, fileBytes));
    report.number(QByteArray(name + "_peak_per_file_byte").constData(),
                  double(run.sample.peakRssKb - run.baselineKb) * perByte);
    report.number(QByteArray(name + "_after_per_file_byte").constData(), double(run.afterKb - run.baselineKb) * perByte);
}
} // namespace

namespace BenchSupport {
// The int fields are parsed through qint64 temporaries, and `spec` is written only after both
// options pass.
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
    // Encoding is timed with nothing else in the measure, for comparison with the full save below.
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
    // Taken as soon as the future returns, so it covers only the work done before the worker takes
    // over.
    const double uiMs = double(onUiThread.nsecsElapsed()) / 1e6;
    // Waiting before `stop` makes the save sample include the worker's encode and write.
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
    // Writes the same bytes again over the file the save just left.
    if (!JsonFile::writePieces(ActionHistory::actionHistoryFile(), {encoded}).succeeded(&error))
        return report.fail(error);
    report.phase("write", writing.stop());

    // The generator's entries stay in this process, so each of the program's readings runs in a
    // process of its own, where its memory is the reading's alone.
    const qint64 fileBytes = encoded.size();
    const qsizetype generated = entries.size();
    QByteArray damaged = encoded;
    // Zeroes 4096 bytes from the middle. For a 1 MB file, bytes 524288 to 528383 become zero and
    // the size stays the same. Under 8 KB, only half the file is replaced, but 4096 zeros are
    // still inserted, so the file grows.
    damaged.replace(damaged.size() / 2, qMin<qsizetype>(4096, damaged.size() / 2), QByteArray(4096, '\0'));
    const QString damagedPath = QFileInfo(ActionHistory::actionHistoryFile()).absolutePath() +
                                QStringLiteral("/damaged-history.json");
    if (!JsonFile::writePieces(damagedPath, {damaged}).succeeded(&error))
        return report.fail(error);
    // The damaged copy and the in-memory list are not used again; the children read only from
    // disk.
    damaged = QByteArray();
    ActionHistory::actionBlocksHistory().clear();

    // The runs go one after another. Load and decode read the saved file, and salvage reads the
    // damaged one.
    const PhaseRun load = runPhase(QStringLiteral("load"), ActionHistory::actionHistoryFile());
    const PhaseRun decode = runPhase(QStringLiteral("decode"), ActionHistory::actionHistoryFile());
    const PhaseRun salvage = runPhase(QStringLiteral("salvage"), damagedPath);
    // The first run with an error fails the bench before any later run is reported.
    for (const PhaseRun *run : {&load, &decode, &salvage}) {
        if (!run->error.isEmpty())
            return report.fail(run->name + QStringLiteral(": ") + run->error);
        reportPhase(report, *run, fileBytes);
    }
    const qsizetype back = load.entries;
    const qsizetype salvaged = salvage.entries;
    report.count("loaded_entries", back);
    report.count("salvaged_entries", salvaged);
    report.count("left_out_at_least", generated - salvaged);
    // Salvage may lose 2 entries plus as many as 4096 bytes hold at the average entry size. With
    // 1000 entries in a 2000000-byte file, the average is 2000 bytes, 4096 / 2000 = 2, and so at
    // least 996 entries must come back. `qMax` covers files smaller than the entry count.
    return report.finish(back == generated && decode.entries == generated &&
                         salvaged >= generated - 2 - 4096 / qMax<qsizetype>(1, fileBytes / generated));
}

// The child side of `runPhase`. It reads one file in one named way and reports memory before and
// after, for the parent to parse.
int BenchCommands::historyPhase(Args &args)
{
    Report report(QStringLiteral("history-phase"));
    const std::optional<QStringList> rest = positionals(args, 2, report);
    if (!rest)
        return Report::failed;
    const QString name = (*rest)[0];
    const QString file = QFileInfo((*rest)[1]).absoluteFilePath();
    // Salvage takes the same loading path as load; only the file it is given differs.
    const bool load = name == QLatin1String("load") || name == QLatin1String("salvage");
    if (!load && name != QLatin1String("decode"))
        return report.fail(QStringLiteral("the phase is load, decode or salvage"));
    const qint64 fileBytes = QFileInfo(file).size();
    report.count("file_bytes", fileBytes, QStringLiteral("bytes"));
    // The program reads its history from its data folder: the file is linked there.
    const QString target = ActionHistory::actionHistoryFile();
    if (load) {
        // A hard link cannot replace an existing path, so the target is removed first. If linking
        // fails, for example across file systems, the file is copied instead.
        QFile::remove(target);
        if (::link(QFile::encodeName(file).constData(), QFile::encodeName(target).constData()) != 0 &&
            !QFile::copy(file, target))
            return report.fail(QStringLiteral("cannot put the file in the data folder: ") + target);
    }

    // Taken before the measure starts, so the reading's growth is measured against it.
    const qint64 baseline = Measure::currentRssKb();
    qsizetype entries = 0;
    const Measure measure;
    std::optional<QList<ActionBlock>> decoded;
    if (load) {
        const QFuture<void> loaded = ActionHistory::loadActionHistory();
        waitFor(loaded);
        if (const QString failure = failureOf(loaded); !failure.isEmpty())
            return report.fail(failure);
        entries = ActionHistory::actionBlocksHistory().size();
    } else {
        QFile in(file);
        // A file that cannot be opened decodes from empty bytes.
        QByteArray bytes = in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
        decoded = ActionHistory::decodeEntries(bytes);
        // The raw bytes are released before the measure stops, so the after figure counts the
        // decoded entries and not the file's text.
        bytes = QByteArray();
        // A failed decode counts as 0 entries, which fails the phase at the end.
        entries = decoded ? decoded->size() : 0;
    }
    const Sample sample = measure.stop();
    const qint64 after = Measure::currentRssKb();
    // The parent reads these key names: baseline_rss_kb, after_rss_kb, entries and the phase's own
    // object.
    report.count("baseline_rss_kb", baseline, QStringLiteral("KB"));
    report.phase(name.toUtf8().constData(), sample);
    report.count("after_rss_kb", after, QStringLiteral("KB"));
    report.count("entries", entries);
    // A salvaged history is written again in its worker: that write ends before the process does.
    if (load)
        waitFor(ActionHistory::saveActionHistory());
    // Succeeds whenever at least one entry was read. The exact count is checked by the parent.
    return report.finish(entries > 0);
}
