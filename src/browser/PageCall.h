#pragma once

#include "page/AnswerEvent.h"

#include <QJsonArray>
#include <QString>
#include <optional>

// One call of a tab's page handler. A large one can be prepared off the UI thread: its answer
// event, when it is one, is read there, so the UI thread only dispatches it.
struct PageCall
{
    // The answer event read ahead, or why it was refused.
    struct ReadAnswer
    {
        std::optional<AnswerEvent> event;
        QString error;
    };

    QJsonArray arguments;
    std::optional<ReadAnswer> answer;
    // Why a call sent in pieces could not be taken (its arguments are then empty); "" for a call.
    QString unreadable;

    // Plain values only: runs on any thread.
    static PageCall prepared(QJsonArray arguments);
    static PageCall notRead(QString why);
};
