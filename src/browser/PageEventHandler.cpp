#include "browser/PageEventHandler.h"

#include "backup/BackupCreator.h"
#include "browser/AnswerEventParser.h"
#include "browser/PageEventTarget.h"
#include "common/DebugLog.h"
#include "common/PathGuard.h"
#include "page/InsertedEntityEvent.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <cmath>

namespace {
qint64 steadyMicroseconds()
{
    static QElapsedTimer s_timer = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return s_timer.nsecsElapsed() / 1000;
}

QString compact(const QJsonObject &message)
{
    return QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact));
}

// What "browser_id" holds. Page scripts are JavaScript, whose numbers are all doubles: a whole
// number counts as an integer, a fraction does not.
struct BrowserId
{
    bool usable = false;
    std::optional<qint64> value; // none for a text that is no decimal integer
};

BrowserId browserIdOf(const QJsonObject &message)
{
    const QJsonValue id = message.value(QLatin1String("browser_id"));
    if (id.isString()) {
        bool ok = false;
        const qint64 value = id.toString().toLongLong(&ok, 10);
        return {true, ok ? std::optional<qint64>(value) : std::nullopt};
    }
    if (id.isDouble()) {
        const double number = id.toDouble();
        if (std::isfinite(number) && std::trunc(number) == number && std::fabs(number) < 9.007199254740992e15)
            return {true, qint64(number)};
    }
    return {};
}
} // namespace

PageEventHandler::PageEventHandler(PageEventTarget *page, AnswerHandlers &handlers, QObject *parent, Clock clock)
    : QObject(parent), m_page(page), m_handlers(handlers), m_clock(clock ? std::move(clock) : Clock(steadyMicroseconds))
{
    m_startBackup = [](const QString &prompt, QObject *context, qint64 tabId) {
        BackupCreator::instance().autoBackupForTab(prompt, context, tabId);
    };
    m_afterBackup = [](qint64 tabId, QObject *context, std::function<void()> then) {
        BackupCreator::instance().whenTabBackupsDone(tabId, context, std::move(then));
    };
}

bool PageEventHandler::isSafeBlockPath(const QString &path)
{
    return PathGuard::judgeAnywhere(path) == PathGuard::Verdict::allowed;
}

void PageEventHandler::handleCall(const QJsonArray &arguments)
{
    debugLog(QStringLiteral("from browser"));
    if (!arguments.isEmpty() && arguments.first().isObject())
        handlePageEvent(arguments.first().toObject());
}

void PageEventHandler::handlePageEvent(const QJsonObject &message)
{
    const BrowserId id = browserIdOf(message);
    if (!id.usable) {
        debugLog(QStringLiteral("645645"));
        return;
    }
    if (!id.value || *id.value != m_page->tabId()) {
        debugLog(QStringLiteral("browser_id mismatch: ") +
                 message.value(QLatin1String("browser_id")).toVariant().toString() + QStringLiteral(" is not ") +
                 QString::number(m_page->tabId()));
        return;
    }
    const QJsonValue eventValue = message.value(QLatin1String("event"));
    if (eventValue.isNull() || eventValue.isUndefined()) {
        debugLog(QStringLiteral("42398 event == null"));
        return;
    }
    if (!eventValue.isString()) {
        debugLog(QStringLiteral("event is not a text"));
        return;
    }
    const QString event = eventValue.toString();
    if (event == QLatin1String("check_injected"))
        m_page->markInjected();
    else if (event == QLatin1String("answering_or_answered"))
        handleAnswer(message);
    else if (event == QLatin1String("save_button"))
        handleBlockButton(message, true);
    else if (event == QLatin1String("diff_button"))
        handleBlockButton(message, false);
    else if (event == QLatin1String("textarea_value_is_changed"))
        m_page->showInsertedEntities(InsertedEntityEvent::fromMessage(message));
    else
        debugLog(QStringLiteral("534897 cannot match the key ") + compact(message));
}

bool PageEventHandler::acceptAnswerEvent()
{
    const qint64 now = m_clock();
    if (!m_lastAnswerEventTime || now - *m_lastAnswerEventTime > kAnswerEventGapUs) {
        m_lastAnswerEventTime = now;
        return true;
    }
    debugLog(QStringLiteral("throttled answering_or_answered for browser ") + QString::number(m_page->tabId()));
    return false;
}

AnswerTab PageEventHandler::answerTab() const
{
    return {m_page->tabId(), m_page->currentUrl(), m_page->userPrompt(), m_page->context()};
}

void PageEventHandler::handleAnswer(const QJsonObject &message)
{
    // The slot is taken before parsing, so a malformed message counts too.
    if (!acceptAnswerEvent())
        return;
    const std::optional<AnswerEvent> event = AnswerEventParser::parseAnswerEvent(message);
    if (!event)
        return;
    switch (event->answeringStatus) {
    case AnsweringStatus::answering:
        m_page->setUserPrompt(event->userPrompt);
        m_page->setAnsweringStatus(AnsweringStatus::answering);
        debugLog(QStringLiteral("answering"));
        if (QObject *context = m_page->context())
            m_startBackup(event->userPrompt, context, m_page->tabId());
        break;
    case AnsweringStatus::answered:
        m_page->setAnsweringStatus(AnsweringStatus::answered);
        debugLog(QStringLiteral("answered"));
        // The entry takes its prompt from the tab's last "answering" event, not from this one. The
        // blocks are written only once the backup that answer started has ended, so it holds the
        // files as they were before.
        m_afterBackup(m_page->tabId(), this, [this, tab = answerTab(), answered = *event] {
            m_handlers.autoApplyAnsweredBlocks(tab, answered);
        });
        break;
    case AnsweringStatus::idle:
        debugLog(QStringLiteral("idle"));
        m_page->setAnsweringStatus(AnsweringStatus::idle);
        break;
    }
}

void PageEventHandler::handleBlockButton(const QJsonObject &message, bool save)
{
    const std::optional<AnswerCodeBlock> block = AnswerEventParser::readCodeBlock(message);
    if (!block)
        return;
    // The path comes from the chat page: only a plain absolute path may reach the file writer.
    const PathGuard::Verdict verdict = PathGuard::judgeAnywhere(block->filePath);
    if (verdict != PathGuard::Verdict::allowed) {
        debugLog(QStringLiteral("refused a page button for an unsafe path: ") + block->filePath);
        m_handlers.refuseBlockPath(block->filePath, PathGuard::reasonText(verdict));
        return;
    }
    if (save) {
        // A block saved by hand also waits for the backup its answer started.
        m_afterBackup(m_page->tabId(), this, [this, tab = answerTab(), saved = *block] {
            m_handlers.saveBlockFromPage(tab, saved);
        });
    } else {
        m_handlers.diffBlockFromPage(answerTab(), *block);
    }
}
