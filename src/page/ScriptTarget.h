#pragma once

#include <QString>
#include <functional>

// "Evaluate this in the active tab's page": what the send and chip code need of the browser, kept
// as an interface so the core never reaches into web views. The program builds the browser's one
// and hands it to the code that evaluates in tabs.
class ScriptTarget
{
public:
    virtual ~ScriptTarget() = default;

    // True when there is an active tab showing a web view.
    virtual bool hasActiveWebView() const { return false; }
    // Evaluates `script` in the active tab, in the world the page script runs in. No result.
    virtual void evaluateInActiveTab(const QString &script) { Q_UNUSED(script); }
    // Evaluates `script` in a given tab (by tab id); false when no such tab has a web view.
    virtual bool evaluateInTab(int tabId, const QString &script)
    {
        Q_UNUSED(tabId);
        Q_UNUSED(script);
        return false;
    }

    // For a call handed over in several evaluations: the active tab, so that every one of them
    // reaches the same page. Meaningful only while hasActiveWebView().
    virtual int activeTabId() const { return 0; }
    // Evaluates `script` in a given tab and then calls `taken` on the UI thread, true once the page
    // has run it to its end with the value true, false when it threw, the tab has no web view or
    // closes first. `taken` is always called.
    virtual void evaluateInTabThen(int tabId, const QString &script, std::function<void(bool taken)> taken)
    {
        Q_UNUSED(tabId);
        Q_UNUSED(script);
        taken(false);
    }
};
