#pragma once

#include "apply/ActionBlock.h"
#include "common/JsonFile.h"

#include <QFuture>
#include <functional>
#include <optional>

// The action history: one process-wide list of entries, oldest first, at most 1000, stored whole
// in "action_blocks_history.json". Only the UI thread touches the list; encoding a save and
// decoding a load run in short-lived workers. Saves are written strictly one after the other,
// each with the list as it was when that save was asked for. A failed future carries the error.
class ActionHistory
{
public:
    static constexpr int maxEntries = 1000;

    static QList<ActionBlock> &actionBlocksHistory();

    // The file's path; creates the data folder. "" with `error` set when there is none.
    static QString actionHistoryFile(QString *error = nullptr);

    static QFuture<void> loadActionHistory();
    static QFuture<void> saveActionHistory();
    static QFuture<void> appendActionBlock(const ActionBlock &block);
    static QFuture<void> trimActionHistory();
    // Takes out the entry that holds `change`: one recorded ahead of a write of its own that then
    // did not happen. The caller saves.
    static void withdrawEntryOf(const CodeBlockInfoPtr &change);
    // The writes recorded ahead for the entry made at `time` may not all land. Until endWrites the
    // entry is named in a file beside the history, written before the next save, so a start after
    // a kill checks its changes against the disk; endWrites comes after the save that says what
    // really happened was asked for, and the name goes after that save.
    static void beginWrites(const LocalTime &time);
    static void endWrites(const LocalTime &time);
    // The times of the entries a previous run left named; forgetting them waits for the saves
    // asked before.
    static QStringList unfinishedAtStart();
    static QFuture<void> forgetUnfinishedAtStart();
    // True once after a save failed, until a save succeeds again: the failure is told only once.
    static bool claimFailureNotice();
    // Writes "[]" and empties the list; throws std::runtime_error when the write fails.
    static void createDefaultHistory(const QString &file);

    // The file's bytes for these entries, as a save writes them, encoded side by side.
    static QByteArray encodeEntries(const QList<ActionBlock> &entries);
    // The entries of a file's bytes, parsed and decoded side by side; none when the bytes are not a
    // clean history (a load then judges the file as a whole, as every store does).
    static std::optional<QList<ActionBlock>> decodeEntries(const QByteArray &bytes);
    // The entries of a damaged file that still read whole, in file order, wherever the damage lies;
    // `loss` counts the ones left out. A load that keeps only these first keeps the file aside.
    static QList<ActionBlock> decodeWholeEntries(const QByteArray &bytes, JsonFile::Loss *loss);

    // Tests replace the file write of saves, and reset the process-wide state.
    using Writer = std::function<bool(const QString &path, const QByteArray &bytes, QString *error)>;
    static void setWriterForTesting(Writer writer);
    static void resetForTesting();
};
