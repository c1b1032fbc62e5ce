#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// Reading project files as text for the chat box.
class FileText
{
public:
    enum class Failure {
        none,
        missing,     // nothing at the path
        notRegular,  // a folder, pipe, device or socket
        unreadable,  // cannot be opened
        outOfMemory, // too big to hold
        readError,   // the system failed in the middle of reading
        invalidText, // not valid UTF-8
    };

    // Why a send stopped at a file; no failure while it went through.
    struct Stop
    {
        Failure failure = Failure::none;
        QString path;
        QString reason;
        explicit operator bool() const { return failure != Failure::none; }
    };

    struct ReadResult
    {
        bool missing = false; // no regular file at the path (a folder counts as missing)
        Failure failure = Failure::none;
        std::optional<QString> text; // none when missing, unreadable or not valid UTF-8
        QString error;
    };

    // The whole file decoded as strict UTF-8; an empty path gives none, an empty file "".
    static ReadResult readFile(const QString &path);
    // The same read for a path already known to name a regular file: no stat of its own, so a
    // folder walk that has the kinds from its listing reads each file with one open.
    static ReadResult readRegularFile(const QString &path);
    // The undecoded bytes of such a path, into `bytes`, whose buffer is reused: a folder walk reads
    // file after file into one. On failure `error` says why and `failure` what went wrong. The
    // native path is the file's own bytes, which need not be UTF-8. A file past `maxBytes` (when
    // not negative) is too big to hold: it is not read.
    static bool readRegularFileBytes(const QString &path, QByteArray &bytes, QString *error, Failure *failure = nullptr,
                                     qint64 maxBytes = -1);
    static bool readRegularFileBytes(const QByteArray &nativePath, QByteArray &bytes, QString *error,
                                     Failure *failure = nullptr, qint64 maxBytes = -1);
    // A failure that ends a whole send rather than leaving one file out: the file is there but
    // its text cannot be had.
    static bool stopsSend(Failure failure) { return failure == Failure::outOfMemory || failure == Failure::readError; }

    // Bytes as strict UTF-8 (a byte-order mark stays); none when they are not.
    static std::optional<QString> decodeUtf8(const QByteArray &bytes);

    static bool isValidFilePath(const QString &path);
    static bool isValidDirectoryPath(const QString &path);
};
