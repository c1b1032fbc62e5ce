#pragma once

#include "page/ScriptTarget.h"

#include <QStringList>

// Records what would be evaluated in the active tab.
class FakeScriptTarget : public ScriptTarget
{
public:
    bool hasActiveWebView() const override { return active; }
    void evaluateInActiveTab(const QString &script) override { scripts.append(script); }
    int activeTabId() const override { return 1; }
    // A text handed over in pieces: each piece is taken at once.
    void evaluateInTabThen(int, const QString &script, std::function<void(bool)> taken) override
    {
        scripts.append(script);
        taken(active);
    }

    bool active = true;
    QStringList scripts;
};
