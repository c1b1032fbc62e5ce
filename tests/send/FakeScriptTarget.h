#pragma once

#include "page/ScriptTarget.h"

#include <QRegularExpression>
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
    // A text handed over: each evaluation is taken at once. What a hand-over puts around its calls
    // (the mark it ends each evaluation with, the time limit of the paste) is left out of the record.
    void evaluateInTabThen(int, const QString &script, std::function<void(bool)> taken) override
    {
        scripts.append(plainCall(script));
        taken(active && !refuse);
    }
    static QString plainCall(QString script)
    {
        static const QRegularExpression guard(QStringLiteral("if \\(Date\\.now\\(\\) <= \\d+\\) \\{\\n"));
        static const QRegularExpression orElse(QStringLiteral("\\ntrue\\} else (false|\\{.*; false\\})$"));
        if (script.contains(guard))
            return script.remove(guard).remove(orElse);
        return script.endsWith(QLatin1String("\ntrue")) ? script.chopped(5) : script;
    }

    bool active = true;
    bool refuse = false; // the page throws at every evaluation
    QStringList scripts;
};
