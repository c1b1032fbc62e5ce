#pragma once

#include "page/ScriptTarget.h"

#include <QStringList>

// Records what would be evaluated in the active tab.
class FakeScriptTarget : public ScriptTarget
{
public:
    bool hasActiveWebView() const override { return active; }
    void evaluateInActiveTab(const QString &script) override { scripts.append(script); }
    bool evaluateInTab(int, const QString &script) override
    {
        scripts.append(script);
        return active;
    }
    int activeTabId() const override { return 1; }
    // A text handed over: each evaluation is taken at once. The mark a hand-over ends each
    // evaluation with is left out of the record.
    void evaluateInTabThen(int, const QString &script, std::function<void(bool)> taken) override
    {
        scripts.append(script.endsWith(QLatin1String("\ntrue")) ? script.chopped(5) : script);
        taken(active && !refuse);
    }

    bool active = true;
    bool refuse = false; // the page throws at every evaluation
    QStringList scripts;
};
