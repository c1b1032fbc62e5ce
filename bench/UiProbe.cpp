/*
 * Measures how long the UI thread is held while the program does heavy work, and prints the
 * numbers through a Report. Each local probe first fills the program's stores or files with
 * generated data. It then hands the work to probeWhile, which runs the event loop under a
 * TickProbe until the work signals it is done and records the work's Sample as a named phase. The
 * probes covered are a backup, sending a folder to the chat and showing its chips, and applying a
 * many-file answer, then reopening, scrolling, undoing and saving it from its history card.
 * uiProbe parses the numeric options and the positional words and dispatches to these probes or to
 * the HistoryProbe, PageProbe, ScreenProbe, IconProbe and ReplyProbe ones.
 */
#include "BenchCommands.h"
#include "BenchSupport.h"
#include "GenerateData.h"
#include "HistoryProbe.h"
#include "IconProbe.h"
#include "PageProbe.h"
#include "ReplyProbe.h"
#include "ScreenProbe.h"
#include "TickProbe.h"
#include "account/SignInStatus.h"
#include "apply/ActionHistory.h"
#include "apply/AnswerApplier.h"
#include "apply/ApplyUi.h"
#include "apply/HistoryActions.h"
#include "apply/InsertPermission.h"
#include "apply/InsertSettingsStore.h"
#include "apply/ui/ActionHistoryCard.h"
#include "apply/ui/ActionHistoryPanel.h"
#include "apply/ui/ChangeRowList.h"
#include "backup/BackupCreator.h"
#include "backup/BackupStore.h"
#include "common/DataFolder.h"
#include "page/ScriptTarget.h"
#include "send/ClipboardAccess.h"
#include "send/ContentSender.h"
#include "send/FolderContents.h"
#include "send/NativeChannel.h"
#include "send/SendActions.h"
#include "send/ui/InsertedEntityBar.h"
#include "workspace/WorkspaceStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidget>
#include <algorithm>
#include <vector>

using namespace BenchSupport;

namespace {
// Starts `work` once the probe is ticking (so the UI-thread part of starting it is measured too),
// runs the event loop until `work` calls its argument, and keeps probing a little longer for what
// the end of the work sets off (file watchers, queued updates).
Sample probeWhile(TickProbe &probe, const std::function<void(std::function<void()>)> &work)
{
    // After the work calls done, the loop runs this much longer, so the gaps from file watchers
    // and queued updates fall inside the probe; the Sample is taken at done, so this time is not
    // in it.
    constexpr int settleMs = 500;
    QEventLoop loop;
    std::optional<Measure> measure;
    std::optional<Sample> sample;
    // The work starts 20 ms after the loop is running, so the probe already ticks and the
    // UI-thread part of starting the work shows as a gap.
    QTimer::singleShot(20, &loop, [&] {
        measure.emplace();
        work([&] {
            // The loop only quits through the timer set here, so by the time exec returns,
            // `sample` always holds a value, which makes the dereference below hold.
            sample = measure->stop();
            QTimer::singleShot(settleMs, &loop, &QEventLoop::quit);
        });
    });
    // Started before exec, so the first gap runs from here; stop() then records the last gap,
    // which includes the settle time.
    probe.start();
    loop.exec();
    probe.stop();
    return *sample;
}

// Makes one backup of `folder` through BackupCreator while the store watches its backups folder,
// and reports the input size, the phase, the tick figures and the zip's size. It passes only when
// the store then lists exactly one backup.
int probeBackup(Report &report, const QString &folder)
{
    if (!QFileInfo(folder).isDir())
        return report.fail(QStringLiteral("not a folder: ") + folder);
    const TreeSize input = treeSize(folder);
    report.text("while", QStringLiteral("a backup of ") + folder);
    report.count("input_files", input.files);
    report.count("input_bytes", input.bytes, QStringLiteral("bytes"));
    // The backup option allows only the folder under test; its id and title are fixed, since there
    // is just one.
    BackupPathOption option;
    option.id = 1;
    option.title = QStringLiteral("bench");
    option.allowed_folders = {folder};

    // As while the backup history screen is open: it watches the backups for records being written.
    BackupStore store;
    BackupCreator creator(store);
    // Watching starts before the probe, so the watcher's reaction to the new backup lands in the
    // probe's settle time.
    store.watchBackupsFolder();
    report.flag("backups_folder_watched", true);
    TickProbe probe;
    QString failure;
    const Sample sample = probeWhile(probe, [&](std::function<void()> done) {
        // The callback gets a failure text, and an empty one means the backup worked; done is
        // called either way, so the loop always ends.
        creator.createBackup(option, QStringLiteral("bench"), [&failure, done](const QString &f) {
            failure = f;
            done();
        });
    });
    report.phase("backup", sample);
    probe.report(report);
    if (!failure.isEmpty())
        return report.fail(failure);
    const QList<BackupZipPtr> records = store.backupList();
    // The size comes from the last listed backup, or 0 when the list is empty, which the finish
    // below then reports as a failure.
    report.count("zip_bytes", records.isEmpty() ? 0 : records.last()->size, QStringLiteral("bytes"));
    return report.finish(records.size() == 1);
}

// Stands in for the active tab: takes each evaluation and lets it go, as the page does once it has
// run it, and says so on a later turn of the event loop, as the page's answer comes.
class DroppingScriptTarget : public ScriptTarget
{
public:
    bool hasActiveWebView() const override { return true; }
    // Only counts the call and the script's characters; the script itself is dropped.
    void evaluateInActiveTab(const QString &script) override
    {
        ++calls;
        chars += script.size();
    }
    int activeTabId() const override { return 1; }
    void evaluateInTabThen(int tabId, const QString &script, std::function<void(bool taken)> taken) override
    {
        Q_UNUSED(tabId);
        evaluateInActiveTab(script);
        // Posting the answer with a zero timer lets the caller's continuation run on a later turn
        // of the event loop, never inside this call.
        QTimer::singleShot(0, [taken = std::move(taken)] { taken(true); });
    }
    qint64 calls = 0;
    qint64 chars = 0;
};

// The window of a tab as far as the chips go: the page above, the bar below it.
struct ChipWindow
{
    QWidget window;
    InsertedEntityBar *bar;
    bool painted = false;
    // Started only when the page's report is handed to the bar; until then it is invalid, and
    // PaintWatch ignores paints, so the window's first show is not timed.
    QElapsedTimer sinceReport;
    double shownMs = -1;  // the first paint with chips in it
    double placedMs = -1; // every chip has its place
    explicit ChipWindow(ScriptTarget &target)
    {
        window.resize(1280, 800);
        auto *column = new QVBoxLayout(&window);
        column->setContentsMargins(0, 0, 0, 0);
        // The stretch pushes the bar to the bottom of the 1280×800 window, below the empty area
        // that stands for the page.
        column->addStretch();
        bar = new InsertedEntityBar(target, &window);
        column->addWidget(bar);
        window.show();
    }
};

// Sets the window's shownMs at the first paint after the report, and only while the bar is visible
// with a nonzero height. Once shownMs is set, later paints are ignored; the base filter's result
// is returned, so every paint still goes through.
class PaintWatch : public QObject
{
public:
    explicit PaintWatch(ChipWindow &w) : m_w(w) {}
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && m_w.shownMs < 0 && m_w.sinceReport.isValid() && m_w.bar->isVisible() &&
            m_w.bar->height() > 0)
            m_w.shownMs = double(m_w.sinceReport.nsecsElapsed()) / 1e6;
        return QObject::eventFilter(watched, event);
    }

private:
    ChipWindow &m_w;
};

// Sends a folder's files to the chat through ContentSender, then feeds the bar the page's report
// of those files. It times the send, the chips until all are placed and painted, and the two
// together. It passes when at least one script was evaluated and the bar holds one entity per
// listed file.
int probeSend(Report &report, const QString &folder)
{
    if (!QFileInfo(folder).isDir())
        return report.fail(QStringLiteral("not a folder: ") + folder);
    const TreeSize input = treeSize(folder);
    report.text("while", QStringLiteral("the contents of ") + folder +
                             QStringLiteral(" are sent to the chat box and the page reports them as chips"));
    report.count("input_files", input.files);
    report.count("input_bytes", input.bytes, QStringLiteral("bytes"));
    DroppingScriptTarget target;
    ClipboardAccess noClipboard;
    NativeChannel noRunner;
    ContentSender sender(target, noClipboard, noRunner.app());
    // What the page reports once the text is in its chat box: every file sent.
    bool listed = false;
    InsertedEntityEvent entities;
    entities.event = QStringLiteral("textarea_value_is_changed");
    // The list of regular files is what the bar is fed; `listed` stays false when the folder
    // cannot be read, and the probe fails before anything is measured.
    entities.inserted_entity_content = FolderContents::regularFilesUnder(folder, &listed);
    if (!listed)
        return report.fail(QStringLiteral("cannot list ") + folder);
    ChipWindow chips(target);
    PaintWatch paints(chips);
    // The filter goes on the bar's viewport because that is the widget whose paints show the
    // chips.
    chips.bar->viewport()->installEventFilter(&paints);
    // Lets the window's first show and paint happen now, while sinceReport is still invalid, so
    // they cannot count as the chips' first paint.
    QCoreApplication::processEvents();

    const qint64 rssBefore = Measure::currentRssKb();
    TickProbe probe;
    std::optional<Measure> barMeasure;
    std::optional<Sample> sendSample, barSample;
    qint64 rssBeforeBar = 0;
    const Sample sample = probeWhile(probe, [&](std::function<void()> done) {
        // Held by a shared pointer because the callback below copies its captures and runs later,
        // after this lambda has returned.
        auto sendMeasure = std::make_shared<Measure>();
        // The bar's part starts only when the send reports it is finished, so the two phases do
        // not overlap.
        sender.sendFolderFilesToChat(folder, [&, sendMeasure, done] {
            sendSample = sendMeasure->stop();
            rssBeforeBar = Measure::currentRssKb();
            barMeasure.emplace();
            chips.sinceReport.start();
            chips.bar->onInsertedEntityEvent(entities);
            // Done once every chip has its place and the bar has been painted with chips.
            auto *poll = new QTimer(&chips.window);
            QObject::connect(poll, &QTimer::timeout, poll, [&, poll, done] {
                if (chips.placedMs < 0 && chips.bar->isVisible() && chips.bar->allPlaced())
                    chips.placedMs = double(chips.sinceReport.nsecsElapsed()) / 1e6;
                // Placement and the first chip paint can come in either order, so the poll waits
                // for both before stopping the measure.
                if (chips.placedMs >= 0 && chips.shownMs >= 0) {
                    poll->deleteLater();
                    barSample = barMeasure->stop();
                    done();
                }
            });
            // A 1 ms poll, so placedMs is exact to about a millisecond plus the time the thread is
            // held.
            poll->start(1);
        });
    });
    report.phase("send", *sendSample);
    report.phase("chips", *barSample);
    // The whole phase starts at the work's start and ends with the chips, so it spans both phases
    // above plus the step between them.
    report.phase("send_and_chips", sample);
    probe.report(report);
    report.count("script_chars", target.chars);
    report.count("evaluations", target.calls);
    report.count("chip_count", chips.bar->model()->entities().size());
    report.count("chip_widgets", chips.bar->findChildren<QWidget *>(QStringLiteral("chip")).size());
    report.number("chips_shown_after_report_ms", chips.shownMs, QStringLiteral("ms"));
    report.number("chips_placed_after_report_ms", chips.placedMs, QStringLiteral("ms"));
    report.count("rss_before_kb", rssBefore, QStringLiteral("KiB"));
    // What the bar holds (the chips' list, their places, the widgets in view) once it is built.
    report.count("chips_rss_kb", Measure::currentRssKb() - rssBeforeBar, QStringLiteral("KiB"));
    // Half a second after the paste (the probe's settling time), the memory the send used is back.
    report.count("rss_after_kb", Measure::currentRssKb(), QStringLiteral("KiB"));
    // The guard skips an empty folder. For example, a 20,480 KiB peak over 10 MiB of input gives
    // 20480 × 1024 / 10485760 = 2.0.
    if (input.bytes > 0)
        report.number("peak_rss_per_input_byte", double(sendSample->peakRssKb) * 1024.0 / double(input.bytes));
    return report.finish(target.calls >= 1 &&
                         chips.bar->model()->entities().size() == entities.inserted_entity_content.size());
}

// Writes `files` files of `fileKb` KiB into a project beside the data folder and builds an answer
// that rewrites each one. It saves a history of `historyEntries` entries, allows the project
// through the insert settings and grants tab 4 permission. It then applies the answer with the
// history panel open, reopens and expands the newest card, scrolls it to its end, and runs Undo
// All and Save All from it. It passes only when every step's count reaches `files`.
int probeApply(Report &report, qint64 files, qint64 fileKb, qint64 historyEntries, qint64 promptKb)
{
    report.text("while", QStringLiteral("an answer that updates ") + QString::number(files) + QStringLiteral(" files"));
    report.count("files", files);
    report.count("file_kb", fileKb);
    report.count("history_entries_before", historyEntries);
    report.count("prompt_kb", promptKb);
    const QString project = DataFolder::root() + QStringLiteral("/../project");
    const qint64 tabId = 4;
    const qint64 setId = 1700000000001;

    // The project, the answer that updates every file of it, and a history like a long session's.
    TextGen gen(7);
    QList<AnswerCodeBlock> blocks;
    for (qint64 i = 0; i < files; ++i) {
        // `i % 5` spreads the files over five folders; for example, file_7 goes into part_2.
        const QString path = QDir::cleanPath(project + QStringLiteral("/src/part_") + QString::number(i % 5) +
                                             QStringLiteral("/file_") + QString::number(i) + QStringLiteral(".cpp"));
        const std::string old = gen.lines(std::size_t(fileKb) * 1024);
        QDir().mkpath(QFileInfo(path).path());
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly) || out.write(old.data(), qint64(old.size())) != qint64(old.size()))
            return report.fail(QStringLiteral("cannot write ") + path);
        // Each file's new text is a generated head, the first half of the old text unchanged, and
        // an edited second half; with 8 KiB files, 4,096 bytes stay as they were.
        std::string updated = gen.lines(256) + old.substr(0, old.size() / 2) + gen.edited(old.substr(old.size() / 2));
        if (updated.empty() || updated.back() != '\n')
            updated += '\n'; // else the file keeps its last line break and differs from the block
        blocks.append({path, QString::fromStdString(updated), QStringLiteral("https://chat.example/c/1")});
    }
    HistorySpec spec;
    spec.entries = historyEntries;
    // The message a send of that size puts in the chat; the entries before it hold what one file
    // sent from the tree puts there.
    QString prompt = QStringLiteral("update every file");
    if (promptKb > 0) {
        spec.promptKb = 44;
        prompt += QLatin1Char('\n') + QString::fromStdString(gen.lines(std::size_t(promptKb) * 1024));
    }
    // The history is replaced in memory and then saved, and the save is waited on, so the apply
    // starts from a history already on disk.
    ActionHistory::actionBlocksHistory() = generateHistory(spec);
    const QFuture<void> saved = ActionHistory::saveActionHistory();
    waitFor(saved);
    if (const QString failure = failureOf(saved); !failure.isEmpty())
        return report.fail(QStringLiteral("cannot save the history: ") + failure);

    setSignInStatus(201);
    InsertSettings settings;
    settings.allowedPaths.append(AllowedPathSet{setId, QStringLiteral("project"), {QDir::cleanPath(project)}, {}, {}});
    QString error;
    // The settings are written to their file and loaded back through the store, so the apply sees
    // them as the program would.
    if (!JsonFile::write(InsertSettingsStore::insertSettingsFile(), settings.toJson()).succeeded(&error))
        return report.fail(error);
    waitFor(InsertSettingsStore::loadInsertSettings());
    TabInsertPermission permission;
    // The permission is set up for the tab first, and only then bound to the set written above
    // through the shared setId.
    InsertPermission::initInsertPermission(permission, tabId);
    InsertPermission::selectInsertPermission(permission, setId);

    QObject page;
    // The history panel is open beside the chat, as in the home: its cards are refreshed as the
    // answer is recorded.
    HistoryProbe::PanelWindow panelWindow;
    QWidget &window = panelWindow.window;
    window.show();
    // Lets the panel window show and paint before anything is measured.
    QCoreApplication::processEvents();
    const AnswerTab tab{tabId, QStringLiteral("https://chat.example/c/1"), prompt, &page};
    const AnswerEvent event{AnsweringStatus::answered, tab.userPrompt, blocks};
    // The answer's text is held before it starts (the page's event): the probe's peak less this is
    // what applying it costs.
    const qint64 rssBefore = Measure::currentRssKb();
    TickProbe probe;
    QFuture<void> applied;
    // The watcher is connected before the future is set on it, so its finished signal ends the
    // loop.
    QFutureWatcher<void> watcher;
    const Sample sample = probeWhile(probe, [&](std::function<void()> done) {
        QObject::connect(&watcher, &QFutureWatcherBase::finished, done);
        applied = AnswerApplier::autoApplyAnsweredBlocks(panelWindow.ui, tab, event);
        watcher.setFuture(applied);
    });
    // The tab's permission is released only after the apply has finished.
    InsertPermission::releaseTabInsertPermission(permission);
    report.phase("apply", sample);
    probe.report(report);
    report.count("rss_before_kb", rssBefore, QStringLiteral("KiB"));
    // For example, a 300,000 KiB peak over 250,000 KiB before gives 50,000 KiB of growth; for
    // 425,000 bytes of answer, that is 50000 × 1024 / 425000 ≈ 120.5 bytes per byte.
    report.count("peak_growth_kb", sample.peakRssKb - rssBefore, QStringLiteral("KiB"));
    qint64 answerBytes = 0;
    for (const AnswerCodeBlock &block : std::as_const(blocks))
        answerBytes += utf8Size(block.targetString);
    if (answerBytes > 0)
        report.number("peak_growth_per_answer_byte",
                      double(sample.peakRssKb - rssBefore) * 1024.0 / double(answerBytes));
    if (const QString failure = failureOf(applied); !failure.isEmpty())
        return report.fail(failure);

    qint64 written = 0;
    for (const AnswerCodeBlock &block : std::as_const(blocks)) {
        QFile in(block.filePath);
        // A file counts as written only when its bytes equal the block's target text in UTF-8, so
        // an unreadable file does not count.
        if (in.open(QIODevice::ReadOnly) && in.readAll() == block.targetString.toUtf8())
            ++written;
    }
    report.count("files_written", written);
    const QList<ActionBlock> &history = ActionHistory::actionBlocksHistory();
    // The answer counts as recorded when the newest history entry holds one change per file.
    const bool recorded = !history.isEmpty() && history.last().codeBlockInfos.size() == files;
    report.flag("answer_recorded", recorded);

    // Then the panel closed and opened again, and the newest card closed and expanded.
    ActionHistoryPanel *panel = panelWindow.panel;
    // Hidden and settled first, so the show inside the probe is a fresh open of the panel.
    panel->hide();
    QCoreApplication::processEvents();
    TickProbe openProbe;
    const Sample opened = probeWhile(openProbe, [&](std::function<void()> done) {
        panel->show();
        auto *poll = new QTimer(&window);
        // On the first poll where the panel is settled and has cards, the newest card is collapsed
        // and expanded again, so it is expanded afresh even if it was open; the next settled poll
        // ends the step.
        QObject::connect(poll, &QTimer::timeout, poll, [panel, poll, done, step = 0]() mutable {
            if (!panel->isSettled() || panel->cards().isEmpty())
                return;
            if (step++ == 0) {
                panel->cards().first()->setExpanded(false);
                panel->cards().first()->setExpanded(true);
                return;
            }
            poll->deleteLater();
            done();
        });
        poll->start(5);
    });
    report.phase("open_and_expand", opened);
    openProbe.report(report, "open_and_expand_");
    ActionHistoryCard *newest = panel->cards().isEmpty() ? nullptr : panel->cards().first();
    if (!newest || !newest->isExpanded())
        return report.fail(QStringLiteral("the newest card is not open"));
    // The rows the card has built after only opening, to compare with the count after scrolling.
    report.count("open_and_expand_rows_made", newest->builtRows());

    // Then the card read through to its last row, a screen at a time, as a reader drags it. Only
    // to the card's end: the older cards below it are not this probe's, and the list lets the
    // newest card go once it is scrolled past.
    QScrollArea *list = panel->findChild<QScrollArea *>(QStringLiteral("historyList"));
    QScrollBar *bar = list->verticalScrollBar();
    // The guarded pointer goes null if the list lets the card go while it scrolls; `below` then
    // becomes 0 and the scrolling stops.
    const QPointer<ActionHistoryCard> card(newest);
    TickProbe scrollProbe;
    const Sample scrolled = probeWhile(scrollProbe, [&](std::function<void()> done) {
        auto *step = new QTimer(&window);
        QObject::connect(step, &QTimer::timeout, step, [panel, list, bar, card, step, done] {
            QWidget *view = list->viewport();
            // The pixels of the card's bottom still below the viewport. For example, a bottom at
            // 5,000 in an 800-pixel view leaves 4,200, and each step moves by at most one page
            // step.
            const int below = card ? card->mapTo(view, QPoint(0, card->height())).y() - view->height() : 0;
            // Scrolling stops once the card's end is in view or the bar is at its maximum; the
            // step then waits only for the panel to settle.
            if (below > 0 && bar->value() < bar->maximum()) {
                bar->setValue(bar->value() + qMin(below, bar->pageStep()));
                return;
            }
            if (!panel->isSettled())
                return;
            step->deleteLater();
            done();
        });
        step->start(5);
    });
    report.phase("scroll_to_end", scrolled);
    scrollProbe.report(report, "scroll_to_end_");
    if (!card)
        return report.fail(QStringLiteral("the newest card was let go while it was read"));
    const ChangeRowList *rows = newest->rowList();
    // The last row must exist and be visible; a list with no rows fails this check too.
    const bool lastShown = rows && rows->rowAt(rows->count() - 1) && rows->rowAt(rows->count() - 1)->isVisible();
    report.flag("last_row_shown", lastShown);
    report.count("scroll_to_end_rows_made", newest->builtRows());

    // Then Undo All on the card by its button, and Save All after it: every file judged, read and
    // written again while the window goes on answering; each until the action has ended and the
    // panel has settled. The card is scrolled into view first, as a user's click finds it.
    const CodeBlockInfoPtr firstChange = history.last().codeBlockInfos.value(0);
    const auto answerCard = [panel, firstChange]() -> ActionHistoryCard * {
        for (ActionHistoryCard *card : panel->cards()) {
            if (!card->rows().isEmpty() && card->rows().first() == firstChange)
                return card;
        }
        return nullptr;
    };
    const auto cardAction = [&](const char *name, const QString &button) -> QString {
        // The list goes back to the top, so the answer's card is in view before its button is
        // clicked.
        bar->setValue(0);
        QElapsedTimer shown;
        shown.start();
        // Waits at most 10 seconds, in 10 ms turns of the event loop, for a settled panel that
        // shows the card; if the card is still missing, the button lookup below reports it.
        while (!(panel->isSettled() && answerCard()) && shown.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        ActionHistoryCard *card = answerCard();
        auto *click = card ? card->findChild<QToolButton *>(button) : nullptr;
        if (!click)
            return QStringLiteral("the card has no ") + button;
        // Messages the UI tells the user are cleared first, so any message after this belongs to
        // this action and is returned as its failure.
        panelWindow.ui.told.clear();
        TickProbe actionProbe;
        const Sample acted = probeWhile(actionProbe, [&](std::function<void()> done) {
            click->click();
            auto *poll = new QTimer(&window);
            QObject::connect(poll, &QTimer::timeout, poll, [&panelWindow, panel, poll, done, firstChange] {
                // Keeps polling while the action runs or the panel is unsettled, but any message
                // to the user ends the step at once.
                if ((HistoryActions::isRunning(firstChange) || !panel->isSettled()) && panelWindow.ui.told.isEmpty())
                    return;
                poll->deleteLater();
                done();
            });
            poll->start(5);
        });
        report.phase(name, acted);
        actionProbe.report(report, std::string(name) + "_");
        return panelWindow.ui.told.isEmpty() ? QString() : panelWindow.ui.told.join(QLatin1Char('\n'));
    };
    // With `true`, counts the files holding the answer's text; with `false`, those holding the
    // text from before the answer.
    const auto filesHolding = [&](bool answer) {
        qint64 holding = 0;
        for (const CodeBlockInfoPtr &change : history.last().codeBlockInfos) {
            QFile in(change->filePath);
            const QString expected = answer ? change->targetString : change->oldContent;
            if (in.open(QIODevice::ReadOnly) && in.readAll() == expected.toUtf8())
                ++holding;
        }
        return holding;
    };
    // The project is the active workspace's: its files are written without a question.
    auto workspace = std::make_shared<Workspace>();
    workspace->userCurrentlyUsingThisOne = true;
    workspace->importedProjectFolderPaths = {QDir::cleanPath(project)};
    // This workspace replaces every user workspace for the two actions and is cleared again after
    // them.
    WorkspaceStore::userWorkspaces() = {workspace};
    if (const QString failure = cardAction("undo_all", QStringLiteral("undoAll")); !failure.isEmpty())
        return report.fail(failure);
    const qint64 undone = filesHolding(false);
    report.count("files_undone", undone);
    if (const QString failure = cardAction("save_all", QStringLiteral("saveAll")); !failure.isEmpty())
        return report.fail(failure);
    const qint64 savedAgain = filesHolding(true);
    report.count("files_saved_again", savedAgain);
    WorkspaceStore::userWorkspaces().clear();
    report.count("rss_end_kb", Measure::currentRssKb(), QStringLiteral("KiB"));
    // Every count must equal `files`; the card checks above must have held as well.
    return report.finish(written == files && recorded && lastShown && undone == files && savedAgain == files);
}
} // namespace

int BenchCommands::uiProbe(Args &args)
{
    Report report(QStringLiteral("ui-probe"));
    // By default the history starts one entry below ActionHistory::maxEntries, so recording the
    // answer brings it to that maximum.
    qint64 files = 50, fileKb = 8, historyEntries = ActionHistory::maxEntries - 1, promptKb = 0;
    // --entries: history entries for the history probe (1,000 unless given), options for the options probe (500).
    qint64 entries = 0, cards = 1000, answers = 60;
    qint64 records = 2000, count = 100, projects = 1000, rects = 1000, icons = 1, mb = 4, textKb = 0;
    const std::pair<QString, qint64 *> numbers[] = {{QStringLiteral("--files"), &files},
                                                    {QStringLiteral("--file-kb"), &fileKb},
                                                    {QStringLiteral("--history"), &historyEntries},
                                                    {QStringLiteral("--prompt-kb"), &promptKb},
                                                    {QStringLiteral("--entries"), &entries},
                                                    {QStringLiteral("--cards"), &cards},
                                                    {QStringLiteral("--answers"), &answers},
                                                    {QStringLiteral("--records"), &records},
                                                    {QStringLiteral("--count"), &count},
                                                    {QStringLiteral("--projects"), &projects},
                                                    {QStringLiteral("--rects"), &rects},
                                                    {QStringLiteral("--icons"), &icons},
                                                    {QStringLiteral("--text-kb"), &textKb},
                                                    {QStringLiteral("--mb"), &mb}};
    // Records whether --count was given, because tabs with --page uses 20 unless it was, while the
    // other commands use `count` as it stands.
    bool countGiven = false;
    for (const auto &[name, value] : numbers) {
        if (const std::optional<QString> text = args.option(name)) {
            countGiven = countGiven || value == &count;
            bool ok = false;
            *value = text->toLongLong(&ok);
            // --history and --prompt-kb may be 0, while every other number must be at least 1:
            // "--history 0" passes, but "--files 0" fails.
            if (!ok || *value < (value == &historyEntries || value == &promptKb ? 0 : 1))
                return report.fail(name + QStringLiteral(" takes a number above 0"));
        }
    }
    const bool page = args.flag(QStringLiteral("--page"));
    const bool pinned = args.flag(QStringLiteral("--pinned"));
    const QStringList rest = args.positional();
    // Checked after all options and positional words have been read, so a malformed command line
    // stops before any probe runs.
    if (!args.error().isEmpty())
        return report.fail(args.error());
    // The order of the checks matters: send with --page is tested before plain send, and tabs with
    // --page before --pinned and before the plain tab strip.
    if (rest.size() == 2 && rest[0] == QLatin1String("backup"))
        return probeBackup(report, absolutePath(rest[1]));
    if (rest.size() == 2 && rest[0] == QLatin1String("send") && page)
        return PageProbe::probeSendToPage(report, absolutePath(rest[1]));
    if (rest.size() == 2 && rest[0] == QLatin1String("send"))
        return probeSend(report, absolutePath(rest[1]));
    if (rest.size() == 1 && rest[0] == QLatin1String("answer") && page)
        return PageProbe::probeAnswerOnPage(report, files, fileKb);
    if (rest.size() == 1 && rest[0] == QLatin1String("apply"))
        return probeApply(report, files, fileKb, historyEntries, promptKb);
    if (rest.size() == 1 && rest[0] == QLatin1String("history"))
        return HistoryProbe::probeHistoryPanel(report, entries ? entries : ActionHistory::maxEntries, promptKb, cards);
    if (rest.size() == 1 && rest[0] == QLatin1String("workday"))
        return HistoryProbe::probeWorkday(report, answers);
    if (rest.size() == 1 && rest[0] == QLatin1String("backup-history"))
        return ScreenProbe::probeBackupHistory(report, records);
    if (rest.size() == 1 && rest[0] == QLatin1String("options"))
        return ScreenProbe::probeOptions(report, entries ? entries : 500);
    if (rest.size() == 1 && rest[0] == QLatin1String("tabs") && page)
        return PageProbe::probeTabPages(report, countGiven ? count : 20); // each a real web view
    if (rest.size() == 1 && rest[0] == QLatin1String("tabs") && pinned)
        return PageProbe::probePinnedStart(report, count);
    if (rest.size() == 1 && rest[0] == QLatin1String("tabs"))
        return ScreenProbe::probeTabs(report, count);
    if (rest.size() == 1 && rest[0] == QLatin1String("tree"))
        return ScreenProbe::probeTree(report, projects);
    if (rest.size() == 1 && rest[0] == QLatin1String("workspaces"))
        return ScreenProbe::probeWorkspaces(report, count);
    if (rest.size() == 1 && rest[0] == QLatin1String("icons"))
        return IconProbe::probeIcons(report, rects, icons, textKb);
    if (rest.size() == 1 && rest[0] == QLatin1String("replies"))
        return ReplyProbe::probeReplies(report, mb);
    // Any other combination fails with the usage text.
    return report.fail(QStringLiteral(
        "usage: ui-probe backup DIR | ui-probe send DIR | ui-probe send DIR|FILE --page "
        "| ui-probe apply [--files N] [--file-kb K] [--history N] [--prompt-kb K] | ui-probe answer --page "
        "[--files N] [--file-kb K] | ui-probe history [--entries N] [--prompt-kb K] [--cards N] | ui-probe "
        "workday [--answers N] | ui-probe backup-history [--records N] | ui-probe options [--entries N] "
        "| ui-probe tabs [--count N] [--pinned|--page] | ui-probe tree [--projects N] | ui-probe workspaces "
        "[--count N] | ui-probe icons [--rects N] [--text-kb K] [--icons N] | ui-probe replies [--mb N]"));
}
