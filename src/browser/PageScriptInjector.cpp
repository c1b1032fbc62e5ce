#include "browser/PageScriptInjector.h"

#include "common/LogCategories.h"

#include <QTimer>

namespace {
int s_periodMs = 0;
int s_answerWaitMs = 0;

int periodMs()
{
    return s_periodMs > 0 ? s_periodMs : PageScriptInjector::kWatchdogPeriodMs;
}

int answerWaitMs()
{
    return s_answerWaitMs > 0 ? s_answerWaitMs : PageScriptInjector::kAnswerWaitMs;
}
} // namespace

PageScriptInjector::PageScriptInjector(int tabId, QString tabScript, Evaluator evaluate, QObject *parent)
    : QObject(parent), m_tabId(tabId), m_tabScript(std::move(tabScript)), m_evaluate(std::move(evaluate))
{
}

void PageScriptInjector::setWatchdogTimingForTesting(int period, int answerWait)
{
    s_periodMs = period;
    s_answerWaitMs = answerWait;
}

void PageScriptInjector::injectAtLoadStop()
{
    QPointer<PageScriptInjector> self(this);
    m_evaluate(m_tabScript, [self] {
        if (self)
            self->startInjectionWatchdog();
    });
}

void PageScriptInjector::startInjectionWatchdog()
{
    delete m_watchdogTimer;
    m_watchdogTimer = new QTimer(this);
    // Checks are not chained: a slow check does not delay the next one.
    connect(m_watchdogTimer, &QTimer::timeout, this, &PageScriptInjector::checkOnce);
    m_watchdogTimer->start(periodMs());
}

void PageScriptInjector::checkOnce()
{
    m_injected = false;
    QPointer<PageScriptInjector> self(this);
    m_evaluate(QStringLiteral("checkIfInjected();"), [self] {
        if (!self)
            return;
        QTimer::singleShot(answerWaitMs(), self, [self] {
            if (self->m_injected)
                return;
            qCDebug(lcBrowser).noquote() << QStringLiteral("JS not responding \u2013 re-injecting for browser ") +
                                                QString::number(self->m_tabId);
            self->m_evaluate(self->m_tabScript, [] {});
        });
    });
}
