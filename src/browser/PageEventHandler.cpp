#include "browser/PageEventHandler.h"

#include "browser/AnswerEventParser.h"
#include "browser/PageEventTarget.h"
#include "common/LogCategories.h"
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

// Page text in a printed line: a short prefix at most, so a chat's content never reaches the log.
QString shortened(const QString &text)
{
    constexpr int kMaxChars = 40;
    return text.size() <= kMaxChars ? text : text.left(kMaxChars) + QStringLiteral("...");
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

PageEventHandler::PageEventHandler(PageEventTarget *page, AnswerHandlers &handlers, AnswerBackups backups,
                                   QObject *parent, Clock clock)
    : QObject(parent), m_page(page), m_handlers(handlers),
      m_clock(clock ? std::move(clock) : Clock(steadyMicroseconds)), m_backups(std::move(backups))
{
}

void PageEventHandler::afterBackup(std::function<void()> then)
{
    if (m_backups.whenDone)
        m_backups.whenDone(m_page->tabId(), this, std::move(then));
    else
        then();
}

bool PageEventHandler::isSafeBlockPath(const QString &path)
{
    return PathGuard::judgeAnywhere(path) == PathGuard::Verdict::allowed;
}

void PageEventHandler::handleCall(const QJsonArray &arguments)
{
    handlePreparedCall(PageCall{arguments, std::nullopt, QString()});
}

void PageEventHandler::handlePreparedCall(const PageCall &call)
{
    qCDebug(lcBrowser).noquote() << QStringLiteral("from browser");
    if (!call.unreadable.isEmpty()) {
        // A long call lost on its way is told as an answer that could not be read, and like one it
        // takes the answer slot.
        if (acceptAnswerEvent())
            logDropped(QStringLiteral("answering_or_answered"),
                       QStringLiteral("its text could not be read: ") + call.unreadable);
        return;
    }
    const QJsonArray &arguments = call.arguments;
    if (!arguments.isEmpty() && arguments.first().isObject())
        handlePageEvent(arguments.first().toObject(), call.answer ? &*call.answer : nullptr);
    else
        logDropped(QStringLiteral("a page call"), QStringLiteral("its first argument is not an object"));
}

void PageEventHandler::logDropped(const QString &what, const QString &why) const
{
    qCWarning(lcBrowser).noquote() << QStringLiteral("Dropped ") + what + QStringLiteral(" for tab ") +
                                          QString::number(m_page->tabId()) + QStringLiteral(": ") + why;
}

void PageEventHandler::handlePageEvent(const QJsonObject &message, const PageCall::ReadAnswer *answer)
{
    const BrowserId id = browserIdOf(message);
    if (!id.usable) {
        qCWarning(lcBrowser).noquote() << QStringLiteral("645645");
        return;
    }
    if (!id.value || *id.value != m_page->tabId()) {
        qCWarning(lcBrowser).noquote() << QStringLiteral("browser_id mismatch: ") +
                                              message.value(QLatin1String("browser_id")).toVariant().toString() +
                                              QStringLiteral(" is not ") + QString::number(m_page->tabId());
        return;
    }
    const QJsonValue eventValue = message.value(QLatin1String("event"));
    if (eventValue.isNull() || eventValue.isUndefined()) {
        qCWarning(lcBrowser).noquote() << QStringLiteral("42398 event == null");
        return;
    }
    if (!eventValue.isString()) {
        logDropped(QStringLiteral("a page message"), QStringLiteral("its event is not a text"));
        return;
    }
    const QString event = eventValue.toString();
    if (event == QLatin1String("check_injected"))
        m_page->markInjected();
    else if (event == QLatin1String("answering_or_answered"))
        handleAnswer(message, answer);
    else if (event == QLatin1String("save_button"))
        handleBlockButton(message, true);
    else if (event == QLatin1String("diff_button"))
        handleBlockButton(message, false);
    else if (event == QLatin1String("textarea_value_is_changed"))
        m_page->showInsertedEntities(InsertedEntityEvent::fromMessage(message));
    else
        dropUnknownEvent(message, event);
}

void PageEventHandler::dropUnknownEvent(const QJsonObject &message, const QString &event) const
{
    // The whole message may carry chat text: it is a debug line; what prints names the event only.
    qCDebug(lcBrowser).noquote() << QStringLiteral("534897 cannot match the key ") + compact(message);
    logDropped(QStringLiteral("a page message"), QStringLiteral("unknown event \"") + shortened(event) + u'"');
}

bool PageEventHandler::acceptAnswerEvent()
{
    const qint64 now = m_clock();
    if (!m_lastAnswerEventTime || now - *m_lastAnswerEventTime > kAnswerEventGapUs) {
        m_lastAnswerEventTime = now;
        return true;
    }
    qCDebug(lcBrowser).noquote() << QStringLiteral("throttled answering_or_answered for browser ") +
                                        QString::number(m_page->tabId());
    return false;
}

AnswerTab PageEventHandler::answerTab() const
{
    return {m_page->tabId(), m_page->currentUrl(), m_page->userPrompt(), m_page->context()};
}

void PageEventHandler::handleAnswer(const QJsonObject &message, const PageCall::ReadAnswer *answer)
{
    // The slot is taken before parsing, so a malformed message counts too.
    if (!acceptAnswerEvent())
        return;
    QString error = answer ? answer->error : QString();
    const std::optional<AnswerEvent> event =
        answer ? answer->event : AnswerEventParser::parseAnswerEvent(message, &error);
    if (!event) {
        logDropped(QStringLiteral("answering_or_answered"), error);
        return;
    }
    switch (event->answeringStatus) {
    case AnsweringStatus::answering:
        m_page->setUserPrompt(event->userPrompt);
        m_page->setAnsweringStatus(AnsweringStatus::answering);
        qCDebug(lcBrowser).noquote() << QStringLiteral("answering");
        if (QObject *context = m_page->context(); context && m_backups.start)
            m_backups.start(event->userPrompt, context, m_page->tabId());
        break;
    case AnsweringStatus::answered:
        m_page->setAnsweringStatus(AnsweringStatus::answered);
        qCDebug(lcBrowser).noquote() << QStringLiteral("answered");
        // The entry takes its prompt from the tab's last "answering" event, not from this one. The
        // blocks are written only once the backup that answer started has ended, so it holds the
        // files as they were before.
        afterBackup(
            [this, tab = answerTab(), answered = *event] { m_handlers.autoApplyAnsweredBlocks(tab, answered); });
        break;
    case AnsweringStatus::idle:
        qCDebug(lcBrowser).noquote() << QStringLiteral("idle");
        m_page->setAnsweringStatus(AnsweringStatus::idle);
        break;
    }
}

void PageEventHandler::handleBlockButton(const QJsonObject &message, bool save)
{
    const std::optional<AnswerCodeBlock> block = AnswerEventParser::readCodeBlock(message);
    if (!block) {
        logDropped(save ? QStringLiteral("save_button") : QStringLiteral("diff_button"),
                   QStringLiteral("filePath, targetString and url must be texts"));
        return;
    }
    // The path comes from the chat page: only a plain absolute path may reach the file writer.
    const PathGuard::Verdict verdict = PathGuard::judgeAnywhere(block->filePath);
    if (verdict != PathGuard::Verdict::allowed) {
        qCWarning(lcBrowser).noquote() << QStringLiteral("refused a page button for an unsafe path: ") +
                                              block->filePath;
        m_handlers.refuseBlockPath(block->filePath, PathGuard::reasonText(verdict));
        return;
    }
    if (save) {
        // A block saved by hand also waits for the backup its answer started.
        afterBackup([this, tab = answerTab(), saved = *block] { m_handlers.saveBlockFromPage(tab, saved); });
    } else {
        m_handlers.diffBlockFromPage(answerTab(), *block);
    }
}
