#pragma once

#include "apply/CodeBlockInfo.h"

#include <QList>

// One history entry: one answer, or one single write from the page or the Difference Checker
// (those have an empty prompt and URL).
struct ActionBlock
{
    QString prompt;
    QString url;
    LocalTime time;
    QList<CodeBlockInfoPtr> codeBlockInfos;

    // Appends the entry's JSON as the history file holds it: compact, keys in this order. With a
    // spill, the bytes are handed on as they are made.
    void appendJson(QByteArray &out, const Utf8Json::Spill &spill = {}) const;
    // How many characters its texts hold: about the size of its JSON.
    qsizetype textSize() const;
    // Throws JsonFieldError on a wrong type and on a "time" that is no date.
    static ActionBlock fromJson(const OrderedJson &json);
    // For diagnostics only.
    QString toString() const;
};
