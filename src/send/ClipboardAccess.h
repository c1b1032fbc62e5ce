#pragma once

#include <QString>
#include <optional>

// The system clipboard's plain text, as the send code reads it. The program hands the UI's one
// to the content sender.
class ClipboardAccess
{
public:
    virtual ~ClipboardAccess() = default;

    // None when the clipboard holds no text.
    virtual std::optional<QString> text() { return std::nullopt; }
};
