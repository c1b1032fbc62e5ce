#pragma once

#include <QString>
#include <optional>

// The system clipboard's plain text, as the send code reads it. The UI installs the real one.
class ClipboardAccess
{
public:
    virtual ~ClipboardAccess() = default;

    // None when the clipboard holds no text.
    virtual std::optional<QString> text() { return std::nullopt; }

    static ClipboardAccess &instance();
    // Takes ownership.
    static void setInstance(ClipboardAccess *access);
};
