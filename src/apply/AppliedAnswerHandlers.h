#pragma once

#include "page/AnswerHandlers.h"

// Hands the page bridge's answers and block buttons to the code that writes files. A save the
// page asks for outside the active workspace's project folders is confirmed by the user first,
// since the page (not the user) names the path.
class ApplyUi;

class AppliedAnswerHandlers : public AnswerHandlers
{
public:
    // What the writes lead to is shown through `ui`, which must outlive these handlers.
    explicit AppliedAnswerHandlers(ApplyUi &ui);

    QFuture<void> autoApplyAnsweredBlocks(const AnswerTab &tab, const AnswerEvent &event) override;
    QFuture<void> saveBlockFromPage(const AnswerTab &tab, const AnswerCodeBlock &block) override;
    QFuture<void> diffBlockFromPage(const AnswerTab &tab, const AnswerCodeBlock &block) override;
    // Shows why in the error snack bar.
    void refuseBlockPath(const QString &path, const QString &reason) override;

    // True when the path lies in one of the active workspace's project folders.
    static bool isInsideProjects(const QString &path);

private:
    ApplyUi &m_ui;
};
