#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

class QTimer;

// Keeps a tab's copy of the page script running: evaluates it whenever a load stops and, every
// 10 seconds, asks the page whether it is still alive ("checkIfInjected();"), evaluating it
// again when no "check_injected" arrives within 5 seconds. Ends with its page (its parent).
class PageScriptInjector : public QObject
{
    Q_OBJECT
public:
    // Evaluates a script in the page's script world; `done` runs once the evaluation has ended,
    // and never once the page is gone.
    using Evaluator = std::function<void(const QString &script, std::function<void()> done)>;

    static constexpr int kWatchdogPeriodMs = 10000;
    static constexpr int kAnswerWaitMs = 5000;

    PageScriptInjector(int tabId, QString tabScript, Evaluator evaluate, QObject *parent = nullptr);

    QString tabScript() const { return m_tabScript; }
    bool injected() const { return m_injected; }
    // The page said "check_injected".
    void setInjected(bool injected) { m_injected = injected; }

    // A load stopped: evaluate the script, then restart the watchdog.
    void injectAtLoadStop();
    void startInjectionWatchdog();

    // Shorter watchdog periods for tests; zeros restore the normal ones.
    static void setWatchdogTimingForTesting(int periodMs, int answerWaitMs);

private:
    void checkOnce();

    int m_tabId;
    QString m_tabScript;
    Evaluator m_evaluate;
    bool m_injected = false;
    QPointer<QTimer> m_watchdogTimer;
};
