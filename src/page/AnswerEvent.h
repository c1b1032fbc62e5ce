#pragma once

#include "page/AnsweringStatus.h"

#include <QList>
#include <QString>

// One code block of an answer, or the block of a page's save / diff button. Missing or null
// message keys read as "".
struct AnswerCodeBlock
{
    QString filePath;     // the target path as the AI wrote it
    QString targetString; // the complete new content
    QString url;

    bool operator==(const AnswerCodeBlock &other) const = default;
};

// An "answering_or_answered" page event.
struct AnswerEvent
{
    AnsweringStatus answeringStatus = AnsweringStatus::idle;
    QString userPrompt;
    QList<AnswerCodeBlock> blocks; // in the answer's order
};
