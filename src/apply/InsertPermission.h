#pragma once

#include "apply/AllowedPathSet.h"
#include "apply/CodeBlockInfo.h"
#include "apply/PathList.h"
#include "apply/TabInsertPermission.h"
#include "common/WriteScope.h"

#include <optional>

// The per-tab insert permission: how tabs bind to allowed-path sets, and whether an automatic
// write of a change is allowed.
class ApplyUi;

class InsertPermission
{
public:
    // The tab's button is set up: starts from the default and registers the tab's state, which
    // must live until releaseTabInsertPermission. A pinned tab reopened with its stored id keeps
    // the set it is still bound to.
    static void initInsertPermission(TabInsertPermission &state, qint64 tabId, bool reopenedPinnedTab = false);
    // "Use" / "In Use" of AI Provided Path or of a set.
    static void selectInsertPermission(TabInsertPermission &state, qint64 choice);
    static void toggleDefaultAllowedPath(qint64 choice);
    static void deleteAllowedPathSet(TabInsertPermission &state, qint64 setId);
    // A set that another tab than `tabId` uses must not be deleted.
    static bool isUsedByOtherTab(const AllowedPathSet &set, qint64 tabId);
    // The tab's button goes away; a pinned tab that outlives this run keeps its binding, and so does
    // a tab whose id a newer state has registered since.
    static void releaseTabInsertPermission(TabInsertPermission &state, bool keepBinding = false);

    // Whether the answer's change may be written without asking. Decided from the tab's own
    // choice: none refuses silently; AI Provided Path allows any path; a set allows the paths of
    // that set (a set that no longer exists allows nothing). In every case the path must be
    // absolute without "." or ".." segments, must not lead into the program's data folder, and
    // is judged by where its deepest existing ancestor really is, symbolic links followed.
    // Refusals other than "off" show the "Error" dialog.
    static bool canWriteToPath(ApplyUi &ui, qint64 tabId, const CodeBlockInfo &change);

    // The same decision without any dialog, for callers that report many refusals at once.
    // A refusal gives its reason (English) in `reason`.
    enum class Decision { allowed, off, refused };
    static Decision judgeWrite(qint64 tabId, const CodeBlockInfo &change, QString *reason = nullptr);
    // What the tab allows as it stands, to judge many changes with and to travel with their writes;
    // none when automatic insertion is off for the tab.
    static std::optional<WriteScope> writeScope(qint64 tabId);
    static Decision judgeWrite(const std::optional<WriteScope> &scope, const CodeBlockInfo &change,
                               QString *reason = nullptr);
    // The one "Error" dialog for the blocks of an answer that were not written, each path with
    // its own reason.
    static void showRefusal(ApplyUi &ui, const QList<PathList::Refused> &refused);

    static void resetForTesting();
};
