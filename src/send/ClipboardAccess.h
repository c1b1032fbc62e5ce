#pragma once

#include <QString>
#include <functional>
#include <optional>

class QObject;

// The system clipboard's plain text, as the send code reads it. The program hands the UI's one
// to the content sender.
class ClipboardAccess
{
public:
    using TextHandler = std::function<void(const std::optional<QString> &)>;

    virtual ~ClipboardAccess() = default;

    // None when the clipboard holds no text.
    virtual std::optional<QString> text() { return std::nullopt; }

    // Hands the text to `then` on the caller's thread, at once or later (never once `context` is
    // gone): a clipboard owned by another program is asked without holding up the caller.
    virtual void readText(QObject *context, TextHandler then)
    {
        (void)context;
        then(text());
    }
};
