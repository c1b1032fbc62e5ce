#pragma once

#include "common/FileResult.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QFileDevice>
#include <QList>
#include <QString>
#include <QStringView>
#include <functional>

// The outcome of one write: on failure `os` holds the step's error and `error` the system's text.
struct FileWriteResult : FileResult
{
    bool replaced = false; // an existing file was replaced (false for a new one)
    bool refused = false;  // a judged path now leads elsewhere; `error` says so in English
};

// Writes a user's file so that it is never left half-written: the bytes go to a temporary file in
// the target's folder, are flushed to disk, and the temporary file is renamed over the target,
// which keeps the target's permission bits (setuid and setgid included) and, for root, its owner.
// The temporary file is readable by its owner only until it is whole and given those bits (a new
// file's are 0666 less the umask). A symbolic link is written through to the file it points at. A
// failure leaves the original byte for byte and removes the temporary file.
//
// A file with more than one hard link is updated in place instead, so all its names stay one file:
// the new bytes are first written and flushed to the temporary file, then the target's new size is
// reserved (a full disk fails here, with the file untouched), then the bytes are copied over it and
// flushed. That update is not atomic against a crash or power cut during the copy (the file may
// then hold a mix); it never ends half-written for lack of space.
//
// A write may carry the target its path had when the path guard judged it (resolved, no links in
// it). Such a write refuses when the path now leads anywhere else, and it walks to the folder one
// component at a time without following a link, so a link planted after the judgement never takes
// it outside what was judged.
class AtomicFileWriter
{
public:
    enum class Mode {
        replace,   // create the file or replace it
        createNew, // fail with EEXIST when something is already there
    };

    // Sees what a write is about to replace, read through the folder the write reached (following
    // no link) before anything is written: the file's bytes, or null when nothing is there. False
    // leaves everything as it was (the write then reports neither success nor an error).
    using Previous = std::function<bool(const QByteArray *bytes)>;

    static FileWriteResult write(const QString &path, const QByteArray &bytes, Mode mode = Mode::replace,
                                 const QString &judgedTarget = QString(), const Previous &previous = {});
    // The same for a file made of pieces, written one after the other with large gathering
    // writes, so a caller that builds its bytes in parts never joins them first.
    static FileWriteResult write(const QString &path, const QList<QByteArrayView> &pieces, Mode mode = Mode::replace,
                                 const QString &judgedTarget = QString(), const Previous &previous = {});

    // Takes the next pieces of the file, in order; false when they could not be written (the
    // write then fails with the system's error).
    using Sink = std::function<bool(const QList<QByteArrayView> &pieces)>;
    // Makes the file's bytes while it is written: hands each run of pieces to the sink as soon as
    // it is ready, and returns false (with `why`) to leave the target as it was.
    using Producer = std::function<bool(const Sink &sink, QString *why)>;
    // The same atomic write for bytes that are still being made, so the disk works meanwhile.
    static FileWriteResult writeProduced(const QString &path, const Producer &produce, Mode mode = Mode::replace,
                                         const QString &judgedTarget = QString(), const Previous &previous = {});

    // Makes the missing folders of a judged folder (resolved, as the path guard gives it) without
    // following a link on the way.
    static FileResult createFolders(const QString &judgedFolder);
    // Removes the file (or the link) at a path whose folder was judged (`judgedFolder`, resolved):
    // refused when the folder now leads elsewhere, and reached following no link.
    static FileResult removeJudged(const QString &path, const QString &judgedFolder);

    // The temporary files of a write are named ".tavrelune-" + 12 of [0-9a-z] + ".tmp": short, so
    // a name up to the system's limit still has room beside it, and a pattern no one else uses,
    // so leftovers of a crash can be known as ours and removed.
    static bool isTemporaryName(QStringView fileName);
    // Removes the regular file `name` of an open folder, left by an earlier run: not a link, not
    // modified since `beforeNs` (nanoseconds since the epoch, when this run began), and not a name a
    // write of this run is using.
    static bool removeLeftover(int folder, const QByteArray &name, qint64 beforeNs);

    // Holds one path for a read-then-write step: two writers of the same file (two tabs
    // answering at once) take turns, so each sees what the other wrote. Keyed by where the path
    // really leads, so a link and its target share the turn.
    class PathTurn
    {
    public:
        explicit PathTurn(const QString &path);
        ~PathTurn();
        PathTurn(const PathTurn &) = delete;
        PathTurn &operator=(const PathTurn &) = delete;

    private:
        QString m_key;
    };
};
