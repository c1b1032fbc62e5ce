#pragma once

#include "send/ClipboardAccess.h"

// The system clipboard through QClipboard.
class QtClipboardAccess : public ClipboardAccess
{
public:
    std::optional<QString> text() override;
};
