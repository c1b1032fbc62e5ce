#pragma once

#include "common/FileResult.h"

#include <QString>
#include <optional>

// The outcome of deleteFile.
struct FileOperationResult
{
    bool success = false;
    std::optional<QString> error;
    std::optional<QString> message;
    std::optional<QString> filePath;
    OsError os; // why the file could not be removed, when the system said

    static FileOperationResult deleted(const QString &path)
    {
        return {true, std::nullopt, QStringLiteral("File deleted successfully"), path, {}};
    }
    static FileOperationResult failed(const QString &error, std::optional<QString> path = std::nullopt,
                                      const OsError &os = {})
    {
        return {false, error, std::nullopt, std::move(path), os};
    }

    // For diagnostics only.
    QString toString() const
    {
        auto shown = [](const std::optional<QString> &v) { return v ? *v : QStringLiteral("null"); };
        return QStringLiteral("FileOperationResult(\n  success: ") + (success ? u"true" : u"false") +
               QStringLiteral(",\n  error: ") + shown(error) + QStringLiteral(",\n  message: ") + shown(message) +
               QStringLiteral(",\n  filePath: ") + shown(filePath) + QStringLiteral("\n)");
    }
};
