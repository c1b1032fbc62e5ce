#pragma once

#include "page/ScriptTarget.h"

// Evaluates scripts in the tabs of the browser area, in the world the page script runs in.
class ActiveTabScriptTarget : public ScriptTarget
{
public:
    bool hasActiveWebView() const override;
    void evaluateInActiveTab(const QString &script) override;
    bool evaluateInTab(int tabId, const QString &script) override;
};
