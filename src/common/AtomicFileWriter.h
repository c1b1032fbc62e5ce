#pragma once

#include "common/FileResult.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QFileDevice>
#include <QList>
#include <QString>
#include <functional>

// The outcome of one write: on failure `os` holds the step's error and `error` the system's text.
struct FileWriteResult : FileResult
{
    bool replaced = false; // an existing file was replaced (false for a new one)
};

// Writes a user's file so that it is never left half-written: the bytes go to a temporary file in
// the target's folder, are flushed to disk, and the temporary file is renamed over the target,
// which keeps the target's permission bits. A symbolic link is written through to the file it
// points at. A failure leaves the original byte for byte and removes the temporary file.
class AtomicFileWriter
{
public:
    enum class Mode {
        replace,   // create the file or replace it
        createNew, // fail with EEXIST when something is already there
    };

    static FileWriteResult write(const QString &path, const QByteArray &bytes, Mode mode = Mode::replace);
    // The same for a file made of pieces, written one after the other with large gathering
    // writes, so a caller that builds its bytes in parts never joins them first.
    static FileWriteResult write(const QString &path, const QList<QByteArrayView> &pieces, Mode mode = Mode::replace);

    // Takes the next pieces of the file, in order; false when they could not be written (the
    // write then fails with the system's error).
    using Sink = std::function<bool(const QList<QByteArrayView> &pieces)>;
    // Makes the file's bytes while it is written: hands each run of pieces to the sink as soon as
    // it is ready, and returns false (with `why`) to leave the target as it was.
    using Producer = std::function<bool(const Sink &sink, QString *why)>;
    // The same atomic write for bytes that are still being made, so the disk works meanwhile.
    static FileWriteResult writeProduced(const QString &path, const Producer &produce, Mode mode = Mode::replace);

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
