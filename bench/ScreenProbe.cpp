#include "ScreenProbe.h"

#include "BenchSupport.h"
#include "GenerateData.h"
#include "Measure.h"
#include "TickProbe.h"
#include "apply/InsertSettingsStore.h"
#include "apply/ui/InsertPermissionButton.h"
#include "apply/ui/InsertSettingsDialog.h"
#include "backup/BackupCreator.h"
#include "backup/BackupPathStore.h"
#include "backup/BackupStore.h"
#include "backup/ui/BackupHistoryPage.h"
#include "backup/ui/BackupPathTile.h"
#include "backup/ui/BackupPathsScreen.h"
#include "backup/ui/BackupSearchButton.h"
#include "backup/ui/SearchBackupsDialog.h"
#include "browser/BrowserTabModel.h"
#include "browser/FavouritesStore.h"
#include "browser/ui/BrowserAreaServices.h"
#include "browser/ui/BrowserTabManager.h"
#include "browser/ui/TabStrip.h"
#include "common/DataFolder.h"
#include "common/JsonFile.h"
#include "send/SendActions.h"
#include "shell/ui/LazyCardColumn.h"
#include "shell/ui/Navigator.h"
#include "workspace/DriveWatcher.h"
#include "workspace/ProjectConsoleProcesses.h"
#include "workspace/ProjectTreeModel.h"
#include "workspace/ProjectsPanelState.h"
#include "workspace/WorkspaceStore.h"
#include "workspace/ui/EditWorkspacesScreen.h"
#include "workspace/ui/ProjectTreeDelegate.h"
#include "workspace/ui/ProjectsPanel.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <QWheelEvent>

using namespace BenchSupport;

namespace {
// One step of a probe: it starts its action and calls `done` when the screen has settled.
struct Step
{
    QString name;
    std::function<void(std::function<void()> done)> run;
};

// Calls `done` once `ready` holds (checked each turn of the event loop), or after `limitMs`.
void whenReady(std::function<bool()> ready, std::function<void()> done, int limitMs = 120000)
{
    auto *poll = new QTimer;
    auto *clock = new QElapsedTimer;
    clock->start();
    QObject::connect(poll, &QTimer::timeout, poll, [poll, clock, ready, done, limitMs] {
        if (!ready() && clock->elapsed() < limitMs)
            return;
        poll->stop();
        poll->deleteLater();
        delete clock;
        done();
    });
    poll->start(5);
}

// Runs the steps in order under one tick probe, each left to settle before the next; reports the
// time of each and the probe's figures over them all.
bool runSteps(Report &report, const QList<Step> &steps)
{
    TickProbe probe;
    QEventLoop loop;
    qsizetype next = 0;
    std::function<void()> runNext;
    runNext = [&] {
        if (next == steps.size()) {
            QTimer::singleShot(300, &loop, &QEventLoop::quit);
            return;
        }
        const Step &step = steps.at(next++);
        auto measure = std::make_shared<Measure>();
        probe.takeStepBusyMs();
        step.run([&, measure, name = step.name] {
            report.phase(name.toUtf8().constData(), measure->stop());
            report.number((name + QStringLiteral("_max_busy_ms")).toUtf8().constData(), probe.takeStepBusyMs(),
                          QStringLiteral("ms"));
            // A moment between steps, as a user's clicks come.
            QTimer::singleShot(100, &loop, [&] { runNext(); });
        });
    };
    QTimer::singleShot(20, &loop, [&] { runNext(); });
    probe.start();
    loop.exec();
    probe.stop();
    probe.report(report);
    return next == steps.size();
}

// The program has drawn text and icons before any of these screens opens: the fonts are loaded
// and the style is set up before the probe starts.
void warmUp(QVBoxLayout *column)
{
    auto *label = new QLabel(QStringLiteral("Backup History 0123456789"));
    column->addWidget(label);
    column->parentWidget()->show();
    label->repaint();
    QCoreApplication::processEvents();
    delete label;
}

// Counts the frames of a lazily built list that show a gap where a card belongs: between the cards
// in view no more than their spacing, above and below no more than the list's margins.
class BlankFrames : public QObject
{
public:
    BlankFrames(LazyCardColumn *column, QScrollArea *scroll) : m_column(column), m_scroll(scroll)
    {
        column->installEventFilter(this);
    }
    int frames = 0;
    int blank = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::Paint || !m_column)
            return false;
        ++frames;
        const int top = m_scroll->verticalScrollBar()->value();
        const int bottom = top + m_scroll->viewport()->height();
        QList<QRect> shown;
        for (QWidget *card : m_column->builtCards()) {
            if (card->isVisible() && card->geometry().bottom() >= top && card->geometry().top() < bottom)
                shown.append(card->geometry());
        }
        std::sort(shown.begin(), shown.end(), [](const QRect &a, const QRect &b) { return a.top() < b.top(); });
        const int slack = 32; // margins and spacing
        int covered = top;
        for (const QRect &card : std::as_const(shown)) {
            if (card.top() > covered + slack)
                break;
            covered = std::max(covered, card.bottom() + 1);
        }
        if (covered + slack < bottom)
            ++blank;
        return false;
    }

private:
    QPointer<LazyCardColumn> m_column;
    QScrollArea *m_scroll;
};

// The steps every lazily built list takes: the scroll bar's thumb dragged to the bottom and held
// there until it shows the last entry, PageDown held for a second from a control of the page, and
// Home. `page` gives the page when the steps run.
QList<Step> lazyListSteps(Report &report, const QString &prefix, std::function<QWidget *()> page)
{
    struct State
    {
        LazyCardColumn *column = nullptr;
        QScrollArea *scroll = nullptr;
        std::unique_ptr<BlankFrames> blank;
        bool lastShown = false;
    };
    auto state = std::make_shared<State>();
    const auto find = [state, page] {
        state->column = page()->findChild<LazyCardColumn *>();
        state->scroll =
            state->column ? qobject_cast<QScrollArea *>(state->column->parentWidget()->parentWidget()) : nullptr;
        if (state->scroll && !state->blank)
            state->blank = std::make_unique<BlankFrames>(state->column, state->scroll);
        return state->scroll != nullptr;
    };
    const auto showsLast = [state] {
        QScrollBar *bar = state->scroll->verticalScrollBar();
        QWidget *last = state->column->cardAt(state->column->count() - 1);
        return last && last->isVisible() && bar->value() == bar->maximum() &&
               last->geometry().bottom() < bar->value() + state->scroll->viewport()->height();
    };
    return {
        {prefix + QStringLiteral("drag_bottom"),
         [state, find, showsLast](std::function<void()> done) {
             if (!find())
                 return done();
             // The thumb moves down in 20 steps, one per frame, as a hand drags it, then is held.
             QScrollBar *bar = state->scroll->verticalScrollBar();
             bar->setSliderDown(true);
             auto step = std::make_shared<std::function<void(int)>>();
             *step = [state, bar, step, showsLast, done](int at) {
                 if (at <= 20) {
                     bar->setSliderPosition(bar->maximum() * at / 20);
                     QTimer::singleShot(16, [step, at] { (*step)(at + 1); });
                     return;
                 }
                 whenReady(
                     showsLast,
                     [state, bar, showsLast, done] {
                         state->lastShown = showsLast();
                         bar->setSliderDown(false);
                         done();
                     },
                     10000);
             };
             (*step)(1);
         }},
        {prefix + QStringLiteral("page_up_held"),
         [state](std::function<void()> done) {
             if (!state->scroll)
                 return done();
             // Key repeat: 30 a second for a second, to whatever of the page has the focus.
             auto presses = std::make_shared<int>(0);
             auto *repeat = new QTimer;
             QObject::connect(repeat, &QTimer::timeout, repeat, [state, presses, repeat, done] {
                 QWidget *target = QApplication::focusWidget();
                 if (!target || !state->column->window()->isAncestorOf(target))
                     target = state->column;
                 QKeyEvent press(QEvent::KeyPress, Qt::Key_PageUp, Qt::NoModifier, QString(), true);
                 QApplication::sendEvent(target, &press);
                 if (++*presses == 30) {
                     repeat->deleteLater();
                     QTimer::singleShot(100, done);
                 }
             });
             repeat->start(33);
         }},
        {prefix + QStringLiteral("home"),
         [state](std::function<void()> done) {
             if (!state->scroll)
                 return done();
             QKeyEvent press(QEvent::KeyPress, Qt::Key_Home, Qt::NoModifier);
             QApplication::sendEvent(state->column, &press);
             whenReady([state] { return state->scroll->verticalScrollBar()->value() == 0; },
                       [done] { QTimer::singleShot(100, done); }, 10000);
         }},
        {prefix + QStringLiteral("page_down_held"),
         [state, &report, prefix](std::function<void()> done) {
             if (!state->scroll)
                 return done();
             auto presses = std::make_shared<int>(0);
             auto *repeat = new QTimer;
             QObject::connect(repeat, &QTimer::timeout, repeat, [state, presses, repeat, done, &report, prefix] {
                 QKeyEvent press(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier, QString(), true);
                 QApplication::sendEvent(state->column, &press);
                 if (++*presses == 30) {
                     repeat->deleteLater();
                     report.flag((prefix + QStringLiteral("bottom_shows_last")).toUtf8().constData(), state->lastShown);
                     report.count((prefix + QStringLiteral("frames")).toUtf8().constData(),
                                  state->blank ? state->blank->frames : 0);
                     report.count((prefix + QStringLiteral("blank_frames")).toUtf8().constData(),
                                  state->blank ? state->blank->blank : 0);
                     QTimer::singleShot(100, done);
                 }
             });
             repeat->start(33);
         }},
    };
}

// The probe's window, shown with the fonts warm; the screen goes into the column it gives.
QVBoxLayout *showProbeWindow(QWidget &window, int width, int height)
{
    window.resize(width, height);
    auto *column = new QVBoxLayout(&window);
    column->setContentsMargins(0, 0, 0, 0);
    warmUp(column);
    window.show();
    return column;
}

QPushButton *buttonTitled(QWidget *in, const QString &text)
{
    for (QPushButton *b : in->findChildren<QPushButton *>()) {
        if (b->text() == text && b->isVisible())
            return b;
    }
    return nullptr;
}
} // namespace

namespace ScreenProbe {

int probeBackupHistory(Report &report, qint64 records)
{
    report.text("while",
                QStringLiteral("Backup History over ") + QString::number(records) +
                    QStringLiteral(" backups is opened, one is starred, searched, the search left and the page left"));
    report.count("records", records);
    const QString root = BackupStore::backupsRootFolder();
    TextGen gen(11);
    for (qint64 i = 0; i < records; ++i) {
        const QString folder = root + QStringLiteral("/v") + QString::number(i) + QStringLiteral(" backup");
        QDir().mkpath(folder);
        BackupZip record;
        record.file_name = QStringLiteral("backup") + QString::number(i) + QStringLiteral(".zip");
        record.user_label = record.file_name;
        record.file_path = folder + QLatin1Char('/') + record.file_name;
        LocalTime::parseIso(QStringLiteral("2025-01-01T00:00:00.000"), &record.created_time);
        record.created_time = LocalTime::fromUsecsSinceEpoch(record.created_time.usecsSinceEpoch() + i * 60000000);
        record.size = 4096 + i;
        // A prompt as a send from the tree puts there: a file of some kilobytes.
        record.user_prompt = QString::fromStdString(gen.lines(2048));
        record.allowed_folders = {QStringLiteral("/home/me/project")};
        QFile zip(record.file_path);
        if (!zip.open(QIODevice::WriteOnly) || zip.write("zip") != 3 ||
            !JsonFile::write(folder + QStringLiteral("/backup.json"), record.toJson()).succeeded(nullptr))
            return report.fail(QStringLiteral("cannot write ") + folder);
    }
    // What a crash leaves besides: folders of backups that never got a record, which the first
    // load removes.
    const qint64 leftovers = records / 10;
    for (qint64 i = 0; i < leftovers; ++i)
        QDir().mkpath(root + QStringLiteral("/v") + QString::number(records + i) + QStringLiteral(" cut short"));
    report.count("unfinished_folders", leftovers);

    BackupStore store;
    QWidget window;
    QVBoxLayout *column = showProbeWindow(window, 1000, 800);
    // The page comes and goes on the app's page stack, as from the Backup History button.
    auto *navigator = new Navigator(&window);
    navigator->addWidget(new QWidget);
    column->addWidget(navigator);
    QPointer<BackupHistoryPage> page;
    SearchBackupsDialog *dialog = nullptr;
    qsizetype shown = 0;
    qsizetype built = 0;
    QList<Step> steps{
        // The load a start makes at "Continue": the unfinished folders removed, the records read.
        {QStringLiteral("start"),
         [&](std::function<void()> done) {
             store.loadBackups();
             whenReady([&] { return !store.isLoadingBackups(); }, done);
         }},
        {QStringLiteral("open"),
         [&](std::function<void()> done) {
             page = new BackupHistoryPage(store);
             navigator->push(page);
             QTimer::singleShot(200, done);
         }},
    };
    steps.append(lazyListSteps(report, {}, [&]() -> QWidget * { return page; }));
    steps += QList<Step>{
        {QStringLiteral("star"),
         [&](std::function<void()> done) {
             page->toggleCollected(page->shownList().first());
             whenReady([&] { return store.pendingRecordReads() == 0; }, [done] { QTimer::singleShot(300, done); });
         }},
        {QStringLiteral("search"),
         [&](std::function<void()> done) {
             dialog = page->searchButton()->openDialog();
             dialog->field()->setPlainText(QStringLiteral("a"));
             dialog->search();
             whenReady([&] { return !page->isSearching(); }, [done] { QTimer::singleShot(100, done); });
         }},
        {QStringLiteral("back"),
         [&](std::function<void()> done) {
             dialog = page->searchButton()->openDialog();
             dialog->clearSearch();
             whenReady([&] { return !page->isSearching(); }, [done] { QTimer::singleShot(100, done); });
         }},
        {QStringLiteral("leave"),
         [&](std::function<void()> done) {
             shown = page->shownList().size();
             built = page->builtCards().size();
             // The back arrow: the page is dropped and its folder watch let go.
             navigator->pop();
             whenReady([&] { return !page; }, [done] { QTimer::singleShot(100, done); });
         }},
    };
    const bool ran = runSteps(report, steps);
    report.count("cards_built", built);
    const qsizetype left = QDir(root).entryList({QStringLiteral("* cut short")}, QDir::Dirs).size();
    return report.finish(ran && !page && !store.isWatchingBackupsFolder() && shown == records && left == 0);
}

int probeOptions(Report &report, qint64 entries)
{
    report.text("while", QStringLiteral("Insert Settings and Backup Paths with ") + QString::number(entries) +
                             QStringLiteral(" entries each are opened and a Use and a default clicked"));
    report.count("entries", entries);
    InsertSettings settings;
    BackupPathSettings paths;
    for (qint64 i = 0; i < entries; ++i) {
        const qint64 id = 1700000000000 + i;
        const QStringList folders{QStringLiteral("/home/me/project") + QString::number(i),
                                  QStringLiteral("/home/me/shared")};
        settings.allowedPaths.append(AllowedPathSet{id, QStringLiteral("set ") + QString::number(i), folders, {}, {}});
        BackupPathOption option;
        option.id = id;
        option.title = QStringLiteral("option ") + QString::number(i);
        option.allowed_folders = folders;
        paths.options.append(option);
    }
    QString error;
    if (!JsonFile::write(InsertSettingsStore::insertSettingsFile(), settings.toJson()).succeeded(&error) ||
        !JsonFile::write(BackupPathStore::filePath(), paths.toJson()).succeeded(&error))
        return report.fail(error);
    waitFor(InsertSettingsStore::loadInsertSettings());
    if (!BackupPathStore::loadBackupPathSettings(&error))
        return report.fail(error);

    BackupStore store;
    BackupCreator creator(store);
    QWidget window;
    QVBoxLayout *column = showProbeWindow(window, 1000, 800);
    const qint64 tabId = 3;
    auto *button = new InsertPermissionButton(tabId, {}, &window);
    button->hide();
    QPointer<InsertSettingsDialog> insert;
    QPointer<BackupPathsScreen> backups;
    const auto settle = [](std::function<void()> done) { QTimer::singleShot(200, done); };
    QList<Step> steps{
        {QStringLiteral("insert_open"),
         [&](std::function<void()> done) {
             insert = new InsertSettingsDialog(button, {});
             column->addWidget(insert);
             settle(done);
         }},
    };
    steps += lazyListSteps(report, QStringLiteral("insert_"), [&]() -> QWidget * { return insert; });
    steps += QList<Step>{
        {QStringLiteral("insert_use"),
         [&](std::function<void()> done) {
             insert->selectInsertPermission(1700000000000 + 1);
             settle(done);
         }},
        {QStringLiteral("insert_default"),
         [&](std::function<void()> done) {
             insert->toggleDefaultAllowedPath(1700000000000 + 1);
             settle(done);
         }},
        {QStringLiteral("paths_open"),
         [&](std::function<void()> done) {
             delete insert;
             backups = new BackupPathsScreen(store, creator, tabId, std::nullopt, {}, {});
             column->addWidget(backups);
             settle(done);
         }},
    };
    steps += lazyListSteps(report, QStringLiteral("paths_"), [&]() -> QWidget * { return backups; });
    steps += QList<Step>{
        {QStringLiteral("paths_use"),
         [&](std::function<void()> done) {
             if (auto *tile = backups->findChild<BackupPathTile *>())
                 tile->useOrCancel();
             settle(done);
         }},
        {QStringLiteral("paths_default"),
         [&](std::function<void()> done) {
             if (auto *tile = backups->findChild<BackupPathTile *>())
                 tile->toggleDefault();
             settle(done);
         }},
    };
    const bool ran = runSteps(report, steps);
    report.count("tiles_built", backups ? backups->findChildren<BackupPathTile *>().size() : 0);
    return report.finish(ran && backups);
}

int probeTabs(Report &report, qint64 count)
{
    FavouritesStore favourites;
    const auto plainPage = [](const BrowserTab &tab, BrowserTabManager *) -> QWidget * {
        return new QLabel(tab.initialUrl);
    };
    report.count("tabs", count);
    report.text("while", QStringLiteral("a strip of ") + QString::number(count) +
                             QStringLiteral(" tabs is scrolled, one selected, one added (pages are plain widgets)"));
    BrowserTabManager manager(BrowserAreaServices{favourites}, nullptr, plainPage);
    manager.resize(1280, 800);
    manager.show();
    BrowserTabModel *model = manager.model();
    QEventLoop loading;
    whenReady([&] { return !model->isLoading() && model->spareTab().has_value(); }, [&] { loading.quit(); });
    loading.exec();
    while (model->tabs().size() < count)
        model->addTab();
    QCoreApplication::processEvents();
    QWidget *viewport = manager.tabStrip()->scrollArea()->viewport();
    const QList<Step> steps{
        {QStringLiteral("wheel"),
         [&](std::function<void()> done) {
             for (int i = 0; i < 5; ++i) {
                 QWheelEvent wheel(QPointF(50, 20), viewport->mapToGlobal(QPointF(50, 20)), {}, {0, -120}, Qt::NoButton,
                                   Qt::NoModifier, Qt::NoScrollPhase, false);
                 QApplication::sendEvent(viewport, &wheel);
                 viewport->repaint();
             }
             QTimer::singleShot(200, done);
         }},
        {QStringLiteral("select"),
         [&](std::function<void()> done) {
             model->selectTab(model->tabs().at(model->tabs().size() / 2).id);
             QTimer::singleShot(400, done);
         }},
        {QStringLiteral("add"),
         [&](std::function<void()> done) {
             manager.tabStrip()->addButton()->click();
             QTimer::singleShot(400, done);
         }},
    };
    const bool ran = runSteps(report, steps);
    return report.finish(ran && model->tabs().size() == count + 1);
}

int probeTree(Report &report, qint64 projects)
{
    report.text("while", QStringLiteral("the projects panel starts with ") + QString::number(projects) +
                             QStringLiteral(" projects, each with its console shell, and its tree is scrolled from "
                                            "top to end"));
    report.count("projects", projects);
    const QString base = DataFolder::root() + QStringLiteral("/../projects");
    QStringList paths;
    for (qint64 i = 0; i < projects; ++i) {
        const QString path = QDir::cleanPath(base + QStringLiteral("/project") + QString::number(i));
        QDir().mkpath(path + QStringLiteral("/src"));
        paths.append(path);
    }
    auto workspace = std::make_shared<Workspace>();
    workspace->datetimeID = QStringLiteral("2024-01-01T00:00:00.000");
    workspace->userCurrentlyUsingThisOne = true;
    workspace->label = QStringLiteral("Projects");
    workspace->importedProjectFolderPaths = paths;
    workspace->monitoredFolderPaths = paths;
    OrderedJson top = OrderedJson::object();
    top["workspaces"] = OrderedJson::array({workspace->toJson()});
    if (!JsonFile::write(DataFolder::file(QStringLiteral("workspaces.json")), top).succeeded(nullptr))
        return report.fail(QStringLiteral("cannot write the workspaces"));

    SendActions send;
    DriveWatcher watcher(send); // told the monitored folders; not started
    QWidget window;
    QVBoxLayout *column = showProbeWindow(window, 360, 800);
    std::unique_ptr<ProjectsPanel> panel;
    QTreeView *view = nullptr;
    const QList<Step> steps{{QStringLiteral("start"),
                             [&](std::function<void()> done) {
                                 // As after "Continue": the panel loads the workspace on its next turn and asks for
                                 // one shell per project.
                                 panel = std::make_unique<ProjectsPanel>(watcher, send, PathPickers{}, 360, 800);
                                 column->addWidget(panel.get());
                                 whenReady(
                                     [&] {
                                         return !panel->state()->loading() &&
                                                ProjectConsoleProcesses::waitingCount() == 0 &&
                                                ProjectConsoleProcesses::processesFor(paths.constLast()).size() == 1;
                                     },
                                     done);
                             }},
                            {QStringLiteral("scroll"), [&](std::function<void()> done) {
                                 view = panel->findChild<QTreeView *>();
                                 auto step = std::make_shared<std::function<void()>>();
                                 *step = [&, step, done] {
                                     QScrollBar *bar = view->verticalScrollBar();
                                     if (bar->value() >= bar->maximum()) {
                                         done();
                                         return;
                                     }
                                     bar->setValue(bar->value() + view->viewport()->height() / 2);
                                     view->viewport()->repaint();
                                     QTimer::singleShot(1, *step);
                                 };
                                 (*step)();
                             }}};
    const bool ran = runSteps(report, steps);
    qint64 shells = 0;
    for (const QString &path : std::as_const(paths))
        shells += ProjectConsoleProcesses::processesFor(path).size();
    report.count("shells", shells);
    const bool whole = view && view->model()->rowCount() == projects && shells == projects;
    panel.reset(); // ends the shells
    return report.finish(ran && whole);
}

int probeWorkspaces(Report &report, qint64 count)
{
    report.text("while", QStringLiteral("Edit Workspaces with ") + QString::number(count) +
                             QStringLiteral(" workspaces of 3 projects each is opened, one used, one renamed to the "
                                            "list's other end, one expanded, one deleted and one added"));
    report.count("workspaces", count);
    OrderedJson list = OrderedJson::array();
    for (qint64 i = 0; i < count; ++i) {
        Workspace w;
        w.datetimeID = QStringLiteral("2024-01-01T00:00:00.") + QString::number(i).rightJustified(6, QLatin1Char('0'));
        w.userCurrentlyUsingThisOne = i == 0;
        w.label = QStringLiteral("workspace ") + QString::number(i).rightJustified(4, QLatin1Char('0'));
        for (int p = 0; p < 3; ++p)
            w.importedProjectFolderPaths.append(QStringLiteral("/home/me/work") + QString::number(i) +
                                                QStringLiteral("/project") + QString::number(p));
        w.monitoredFolderPaths = w.importedProjectFolderPaths;
        list.push_back(w.toJson());
    }
    OrderedJson top = OrderedJson::object();
    top["workspaces"] = list;
    QString error;
    if (!JsonFile::write(DataFolder::file(QStringLiteral("workspaces.json")), top).succeeded(&error))
        return report.fail(error);
    WorkspaceStore::loadWorkspaces();
    if (WorkspaceStore::userWorkspaces().size() != count)
        return report.fail(QStringLiteral("the workspaces were not read back"));
    const auto idOf = [](qint64 i) -> QString {
        return QStringLiteral("2024-01-01T00:00:00.") + QString::number(i).rightJustified(6, QLatin1Char('0'));
    };

    QWidget window;
    QVBoxLayout *column = showProbeWindow(window, 1000, 800);
    QPointer<EditWorkspacesScreen> screen;
    // Each action as a click leaves it, then a moment for the screen to settle.
    const std::pair<QString, std::function<void()>> actions[] = {
        {QStringLiteral("open"),
         [&] {
             screen = new EditWorkspacesScreen({});
             column->addWidget(screen);
         }},
        {QStringLiteral("use"), [&] { screen->activateWorkspace(idOf(2)); }},
        {QStringLiteral("rename"), [&] { screen->renameWorkspace(idOf(1), QStringLiteral("zz last")); }},
        {QStringLiteral("expand"), [&] { screen->setExpanded(idOf(0), true); }},
        {QStringLiteral("delete"), [&] { screen->deleteWorkspace(idOf(3)); }},
        {QStringLiteral("add"), [&] { screen->addWorkspace(); }},
    };
    QList<Step> steps;
    for (const auto &[name, action] : actions) {
        steps.append({name, [action](std::function<void()> done) {
                          action();
                          QTimer::singleShot(200, done);
                      }});
    }
    const bool ran = runSteps(report, steps);
    const qsizetype tiles = screen ? screen->findChildren<QWidget *>(QStringLiteral("workspaceTile")).size() : 0;
    report.count("tiles_built", tiles);
    return report.finish(ran && screen && WorkspaceStore::userWorkspaces().size() == count);
}

} // namespace ScreenProbe
