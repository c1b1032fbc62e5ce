#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// Reading project files as text for the chat box.
class FileText
{
public:
    struct ReadResult
    {
        bool missing = false;        // no regular file at the path (a folder counts as missing)
        std::optional<QString> text; // none when missing, unreadable or not valid UTF-8
        QString error;
    };

    // The whole file decoded as strict UTF-8; an empty path gives none, an empty file "".
    static ReadResult readFile(const QString &path);
    // The same read for a path already known to name a regular file: no stat of its own, so a
    // folder walk that has the kinds from its listing reads each file with one open.
    static ReadResult readRegularFile(const QString &path);
    // The undecoded bytes of such a path, into `bytes`, whose buffer is reused: a folder walk reads
    // file after file into one. On failure `error` says why and `missing` whether nothing was there.
    static bool readRegularFileBytes(const QString &path, QByteArray &bytes, QString *error, bool *missing = nullptr);

    // Bytes as strict UTF-8 (a byte-order mark stays); none when they are not.
    static std::optional<QString> decodeUtf8(const QByteArray &bytes);

    static bool isValidFilePath(const QString &path);
    static bool isValidDirectoryPath(const QString &path);
};
