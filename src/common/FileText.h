#pragma once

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

    static bool isValidFilePath(const QString &path);
    static bool isValidDirectoryPath(const QString &path);
};
