#pragma once

#include "send/ClipboardAccess.h"

// The system clipboard through QClipboard; on X11 another program's clipboard is read on a
// connection of its own, off the UI thread.
class QtClipboardAccess : public ClipboardAccess
{
public:
    // How long the clipboard's owner may take to answer before the send goes on without its text.
    static constexpr int kAnswerMs = 1000;
    static constexpr qint64 kMaxBytes = qint64(512) * 1024 * 1024;

    std::optional<QString> text() override;
    void readText(QObject *context, TextHandler then) override;
};
