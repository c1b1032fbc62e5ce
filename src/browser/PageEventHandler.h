#pragma once

#include "browser/AnswerBackups.h"
#include "browser/PageCall.h"
#include "page/AnswerHandlers.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <functional>
#include <optional>

class PageEventTarget;

// The receiving end of a tab's page script: checks that a message is this tab's, dispatches it by
// "event", lets through at most one answer event every 3 seconds, and hands answers, the page's
// save and diff buttons and the chat box's entities to their subsystems. Nothing goes back to the
// page; a dropped message changes nothing but the answer throttle.
class PageEventHandler : public QObject
{
    Q_OBJECT
public:
    // Monotonic microseconds.
    using Clock = std::function<qint64()>;

    static constexpr qint64 kAnswerEventGapUs = 3000000;

    // An answer starts the tab's backup through `backups` and is handed to `handlers` once it ended.
    PageEventHandler(PageEventTarget *page, AnswerHandlers &handlers, AnswerBackups backups, QObject *parent = nullptr,
                     Clock clock = {});

    // One call of the tab's handler: the first argument, when it is an object, is the message.
    void handleCall(const QJsonArray &arguments);
    // The same, with what was read of it ahead.
    void handlePreparedCall(const PageCall &call);
    void handlePageEvent(const QJsonObject &message, const PageCall::ReadAnswer *answer = nullptr);
    // The answer throttle: true and the slot taken when the last accepted answer event is more
    // than 3 seconds old.
    bool acceptAnswerEvent();

    // A save or diff may only name a path the path guard allows anywhere outside the data folder.
    static bool isSafeBlockPath(const QString &path);

private:
    void handleAnswer(const QJsonObject &message, const PageCall::ReadAnswer *answer);
    void handleBlockButton(const QJsonObject &message, bool save);
    void dropUnknownEvent(const QJsonObject &message, const QString &event) const;
    // One printed line per dropped message: which message, which tab and why.
    void logDropped(const QString &what, const QString &why) const;
    AnswerTab answerTab() const;
    // Runs `then` once the tab's backups have ended.
    void afterBackup(std::function<void()> then);

    PageEventTarget *m_page;
    AnswerHandlers &m_handlers;
    Clock m_clock;
    AnswerBackups m_backups;
    std::optional<qint64> m_lastAnswerEventTime;
};
