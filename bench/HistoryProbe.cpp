// ui-probe history and ui-probe workday: the history panel through the steps a user takes.
#include "HistoryProbe.h"

#include "BenchSupport.h"
#include "GenerateData.h"
#include "TickProbe.h"
#include "account/SignInStatus.h"
#include "apply/ActionHistory.h"
#include "apply/AnswerApplier.h"
#include "apply/ApplyUi.h"
#include "apply/InsertPermission.h"
#include "apply/InsertSettingsStore.h"
#include "apply/ui/ActionHistoryCard.h"
#include "apply/ui/ActionHistoryListing.h"
#include "apply/ui/ActionHistoryPanel.h"
#include "apply/ui/ElidedTextButton.h"
#include "common/DataFolder.h"
#include "send/SendActions.h"
#include "workspace/WorkspaceStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidget>
#include <malloc.h>

using namespace BenchSupport;

namespace {

// Runs `start`, then the event loop until `done()` holds twice in a row (checked every few ms),
// and half a second more for what the end sets off. The probe's keys are named after the step.
struct Steps
{
    Report &report;
    double worstBusyMs = 0;

    bool run(const char *name, const std::function<void()> &start, const std::function<bool()> &done)
    {
        constexpr int settleMs = 500;
        QEventLoop loop;
        TickProbe probe;
        std::optional<Measure> measure;
        std::optional<Sample> sample;
        QTimer poll;
        int heldFor = 0;
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            heldFor = done() ? heldFor + 1 : 0;
            if (heldFor < 2)
                return;
            poll.stop();
            sample = measure->stop();
            QTimer::singleShot(settleMs, &loop, &QEventLoop::quit);
        });
        QTimer::singleShot(20, &loop, [&] {
            measure.emplace();
            start();
            poll.start(5);
        });
        probe.start();
        loop.exec();
        probe.stop();
        report.phase(name, *sample);
        probe.report(report, std::string(name) + "_");
        worstBusyMs = std::max(worstBusyMs, probe.maxBusyMs());
        return true;
    }
};

// The live heap (every arena) and the resident memory, to see what an answer leaves behind.
struct Held
{
    qint64 heapBytes = 0;
    qint64 rssKb = 0;
};
Held heldNow()
{
    const struct mallinfo2 info = mallinfo2();
    return {qint64(info.uordblks + info.hblkhd), Measure::currentRssKb()};
}

// The list's end in view, as a user drags the thumb there.
void scrollToEnd(ActionHistoryPanel &panel)
{
    QScrollBar *bar = panel.scrollArea()->verticalScrollBar();
    bar->setValue(bar->maximum());
}

} // namespace

int HistoryProbe::probeHistoryPanel(Report &report, qint64 entries, qint64 promptKb, qint64 cards)
{
    report.text("while",
                QStringLiteral("the history panel is opened, shows more, expands and collapses all, searches"));
    report.count("entries", entries);
    report.count("prompt_kb", promptKb);
    report.count("cards", cards);
    HistorySpec spec;
    spec.entries = entries;
    spec.promptKb = int(promptKb);
    spec.changesPerEntry = 1;
    spec.fileKb = 2;
    ActionHistory::actionBlocksHistory() = generateHistory(spec);

    PanelWindow w;
    ActionHistoryPanel &panel = *w.panel;
    const qint64 page = std::min<qint64>(50, entries);
    const qint64 wanted = std::min(cards, entries);
    Steps steps{report};
    steps.run(
        "open", [&] { w.window.show(); }, [&] { return panel.isSettled() && panel.listedCount() == page; });
    // Each "More" at the list's end, where the user finds it.
    steps.run(
        "more", [] {},
        [&] {
            if (!panel.isSettled())
                return false;
            if (panel.listedCount() >= wanted || panel.moreText().isEmpty())
                return true;
            if (ElidedTextButton *more = panel.moreButton(); more && more->isVisible())
                more->click();
            else
                scrollToEnd(panel);
            return false;
        });
    report.count("cards_shown", panel.listedCount());
    report.count("cards_made", panel.cardsMade());
    const auto allBuiltAre = [&panel](bool expanded) {
        for (ActionHistoryCard *card : panel.cards()) {
            if (card->isExpanded() != expanded)
                return false;
        }
        return true;
    };
    steps.run(
        "expand_all", [&] { panel.toggleExpandAll(); },
        [&] { return panel.isSettled() && panel.expandedCount() == panel.listedCount() && allBuiltAre(true); });
    // Down the opened list to its end and back to the top, a screen at a time.
    steps.run(
        "scroll_expanded", [] {},
        [&] {
            QScrollBar *bar = panel.scrollArea()->verticalScrollBar();
            if (!panel.isSettled())
                return false;
            if (bar->value() < bar->maximum()) {
                bar->setValue(bar->value() + bar->pageStep());
                return false;
            }
            return true;
        });
    steps.run(
        "collapse_all", [&] { panel.toggleExpandAll(); },
        [&] { return panel.isSettled() && panel.expandedCount() == 0 && allBuiltAre(false); });
    // Found in a few prompts' first lines; every prompt is looked through.
    steps.run(
        "search", [&] { panel.setHistorySearch(QStringLiteral("HANDLER OF REQUEST 99")); },
        [&] { return panel.isSettled() && panel.searchText().size() > 0 && panel.listedCount() >= 1; });
    report.count("search_results", panel.listedCount());
    steps.run(
        "back", [&] { panel.setHistorySearch(QString()); },
        [&] { return panel.isSettled() && panel.listedCount() == page; });
    report.number("max_busy_ms", steps.worstBusyMs, QStringLiteral("ms"));
    return report.finish(panel.listedCount() == page);
}

int HistoryProbe::probeWorkday(Report &report, qint64 answers)
{
    report.text("while", QStringLiteral("answers of one 2 KB file come one after another with the panel open, then "
                                        "Undo All on the newest"));
    report.count("answers", answers);
    const QString project = QDir::cleanPath(DataFolder::root() + QStringLiteral("/../workday"));
    const qint64 tabId = 5;
    const qint64 setId = 1700000000002;
    QDir().mkpath(project);
    auto workspace = std::make_shared<Workspace>();
    workspace->userCurrentlyUsingThisOne = true;
    workspace->importedProjectFolderPaths = {project};
    WorkspaceStore::userWorkspaces() = {workspace};
    setSignInStatus(201);
    InsertSettings settings;
    settings.allowedPaths.append(AllowedPathSet{setId, QStringLiteral("project"), {project}, {}, {}});
    QString error;
    if (!JsonFile::write(InsertSettingsStore::insertSettingsFile(), settings.toJson()).succeeded(&error))
        return report.fail(error);
    waitFor(InsertSettingsStore::loadInsertSettings());
    TabInsertPermission permission;
    InsertPermission::initInsertPermission(permission, tabId);
    InsertPermission::selectInsertPermission(permission, setId);

    PanelWindow w;
    w.window.show();
    QCoreApplication::processEvents();
    ActionHistoryPanel &panel = *w.panel;
    QObject page;
    TextGen gen(11);
    Steps steps{report};
    qint64 done = 0;
    QFuture<void> applying;
    QString failure;
    // Growth is measured once the panel holds its full page of cards, over the later answers.
    const qint64 from = std::min(answers - 1, std::max<qint64>(ActionHistoryListing::pageSize, answers / 2));
    std::optional<Held> before, after;
    // Each sample waits for a save of its own: saves land in order, so none is under way then.
    std::optional<QFuture<void>> flushed;
    qint64 sampledAt = -1;
    // One answer after another: a file of the project sent (its text is the message), the answer
    // updating it; the next once this one is written and its card shown.
    const auto next = [&] {
        const QString path =
            project + QStringLiteral("/src/file_") + QString::number(done % 10) + QStringLiteral(".cpp");
        QDir().mkpath(QFileInfo(path).path());
        const std::string old = gen.lines(2 * 1024);
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly) || out.write(old.data(), qint64(old.size())) != qint64(old.size())) {
            failure = QStringLiteral("cannot write ") + path;
            return;
        }
        out.close();
        std::string updated = old.substr(0, old.size() / 2) + gen.edited(old.substr(old.size() / 2));
        if (updated.empty() || updated.back() != '\n')
            updated += '\n';
        const QString sent = QString::fromStdString(old);
        const AnswerTab tab{tabId, QStringLiteral("https://chat.example/c/2"), sent, &page};
        const AnswerEvent event{AnsweringStatus::answered,
                                tab.userPrompt,
                                {{path, QString::fromStdString(updated), QStringLiteral("https://chat.example/c/2")}}};
        applying = AnswerApplier::autoApplyAnsweredBlocks(w.ui, tab, event);
        ++done;
    };
    steps.run("answers", next, [&] {
        if (!failure.isEmpty())
            return true;
        if (!applying.isFinished() || !panel.isSettled())
            return false;
        if (const QString why = failureOf(applying); !why.isEmpty()) {
            failure = why;
            return true;
        }
        if ((done == from || done >= answers) && sampledAt != done) {
            if (!flushed)
                flushed = ActionHistory::saveActionHistory();
            if (!flushed->isFinished())
                return false;
            flushed.reset();
            sampledAt = done;
            (done == from ? before : after) = heldNow();
        }
        if (done >= answers)
            return true;
        next();
        return false;
    });
    if (!failure.isEmpty())
        return report.fail(failure);
    report.count("cards", panel.listedCount());
    report.count("cards_expanded", panel.expandedCount());
    report.count("cards_made", panel.cardsMade());
    if (before && after && answers > from) {
        // What the history holds of those answers: their texts, in UTF-16.
        const QList<ActionBlock> &history = ActionHistory::actionBlocksHistory();
        const qint64 count = answers - from;
        qint64 kept = 0;
        for (qsizetype i = std::max<qsizetype>(0, history.size() - count); i < history.size(); ++i)
            kept += qint64(history[i].textSize()) * 2;
        report.count("growth_after_answer", from);
        report.number("heap_growth_per_answer_kb", double(after->heapBytes - before->heapBytes) / count / 1024,
                      QStringLiteral("KB"));
        report.number("rss_growth_per_answer_kb", double(after->rssKb - before->rssKb) / count, QStringLiteral("KB"));
        report.number("history_texts_per_answer_kb", double(kept) / count / 1024, QStringLiteral("KB"));
    }

    ActionHistoryCard *newest = panel.cards().isEmpty() ? nullptr : panel.cards().first();
    auto *undoAll = newest ? newest->findChild<QToolButton *>(QStringLiteral("undoAll")) : nullptr;
    if (!undoAll)
        return report.fail(QStringLiteral("the newest card has no Undo All"));
    const CodeBlockInfoPtr change = newest->rows().first();
    steps.run(
        "undo_all", [&] { undoAll->click(); },
        [&] { return change->buttonOption == ButtonOption::update && panel.isSettled(); });
    // What the history itself holds of an answer: the heap its oldest entries, on no card, give back.
    QList<ActionBlock> &history = ActionHistory::actionBlocksHistory();
    if (const qsizetype old = history.size() - ActionHistoryListing::pageSize; old > 0) {
        waitFor(ActionHistory::saveActionHistory()); // no save holds a copy of them then
        const qint64 held = heldNow().heapBytes;
        history.remove(0, old);
        report.number("history_held_per_answer_kb", double(held - heldNow().heapBytes) / double(old) / 1024,
                      QStringLiteral("KB"));
    }
    InsertPermission::releaseTabInsertPermission(permission);
    WorkspaceStore::userWorkspaces().clear();
    report.number("max_busy_ms", steps.worstBusyMs, QStringLiteral("ms"));
    return report.finish(change->buttonOption == ButtonOption::update);
}
