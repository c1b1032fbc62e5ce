#pragma once

#include "page/ScriptTarget.h"

#include <QStringList>

// Records what would be evaluated in the active tab.
class FakeScriptTarget : public ScriptTarget
{
public:
    bool hasActiveWebView() const override { return active; }
    void evaluateInActiveTab(const QString &script) override { scripts.append(script); }

    bool active = true;
    QStringList scripts;
};
