#pragma once

#include "apply/ButtonOption.h"
#include "apply/DiffInfo.h"
#include "apply/UpsertResult.h"
#include "common/LocalTime.h"

#include <memory>

// One file change of an answer, pending or applied. The history actions change `buttonOption`
// and `entityPathExist` in place, so recorded changes are shared (CodeBlockInfoPtr).
struct CodeBlockInfo
{
    QString filePath;             // as the AI gave it
    StoredText targetString;      // the complete new content
    bool entityPathExist = false; // the path existed when built or last written
    QString url;
    LocalTime timeGenerated;
    ButtonOption buttonOption = ButtonOption::none;
    StoredText oldContent; // "" for a creation
    DiffInfo diffInfo;

    // After a successful write: create becomes created (the file now exists), update updated.
    void markWritten();
    // After a successful write of a pending change: records what was really on disk (the file
    // may have appeared, changed or gone since the change was built), then marks it written.
    void recordWrite(const UpsertResult &written);
    // The same, when whether the replaced text equals `oldContent` is already known: comparing
    // a large file's texts is left to a worker.
    void recordWrite(const UpsertResult &written, bool replacedAsRecorded);
    // Whether the write replaced exactly the recorded old content (for a creation: nothing).
    bool replacedAsRecorded(const UpsertResult &written) const;

    // Appends the change's JSON as the history file holds it: compact, keys in this order.
    void appendJson(QByteArray &out, const Utf8Json::Spill &spill = {}) const;
    // A null value gives a change with every default. Throws JsonFieldError on a wrong type.
    static CodeBlockInfo fromJson(const OrderedJson &json);
};

using CodeBlockInfoPtr = std::shared_ptr<CodeBlockInfo>;
